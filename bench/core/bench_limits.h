#pragma once
// Sizes the bench program and its measurements share.

namespace qm::bench {

// Multimeters of the temperature test (ports and reading tables).
inline constexpr int kMeterCount = 6;
// Largest sample block of a capture.
inline constexpr int kMaxSamples = 65536;

} // namespace qm::bench
