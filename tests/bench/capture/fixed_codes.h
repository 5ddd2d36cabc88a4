#pragma once
// Blocks of whole-number codes for the statistics tests: spread evenly over
// level +- spread by a fixed generator, the same on every machine.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::bench {

inline std::vector<double> FixedCodes(std::uint32_t seed, double level, int spread, std::size_t n)
{
    std::vector<double> v(n);
    std::uint32_t x = seed;
    for (double& c : v) {
        x = x * 1664525u + 1013904223u;
        c = level + static_cast<double>(static_cast<int>(x >> 8) % (2 * spread + 1) - spread);
    }
    return v;
}

} // namespace qm::bench
