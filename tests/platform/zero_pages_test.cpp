#include "platform/zero_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm::platform {
namespace {

// The elements are not written by the vector, so the zeros must come from
// the allocation itself, also when the block is one that was used before.
TEST(ZeroPagesVector, StartsAsZerosAlsoInReusedMemory)
{
    for (std::size_t n : {std::size_t {64}, std::size_t {1000}, std::size_t {65536}}) {
        for (int round = 0; round < 3; ++round) {
            ZeroPagesVector<double> v(n);
            ASSERT_EQ(v.size(), n);
            EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; })) << n << " " << round;
            std::fill(v.begin(), v.end(), -1.5);
        }
    }
    ZeroPagesVector<double> grown(3);
    grown[1] = 7.0;
    grown.resize(2000);
    EXPECT_EQ(grown[1], 7.0);
    EXPECT_EQ(grown[1999], 0.0);
}

} // namespace
} // namespace qm::platform
