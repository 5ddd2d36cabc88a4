/*
 * Maps the pace of a run's first samples to a speed class 0 to 10, and a class to a plot span and
 * a slider range, all from fixed steps.
 */
#include "viewer/curve/curve_rate_class.h"

#include <array>

namespace qm::viewer {

std::uint8_t EstimateRateClass(std::span<const CurveRecord> records)
{
    if (records.size() < 101)
        return 0;
    // 64-bit: the difference of two 32-bit stamps may not fit in 32 bits.
    const std::int64_t d = std::int64_t{records[100].time} - records[0].time;
    if (d <= 0)
        return 0;
    // rate is 100000 / d: d = 1000 gives 100, which passes the bounds 20, 40 and 80 for class 3,
    // while d = 5 gives 20000 and the top class, 10.
    const double rate = 100.0 / (static_cast<double>(d) / 1000.0);
    const auto a = static_cast<std::int64_t>(rate);
    static constexpr std::array<std::int64_t, 10> kBounds{20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240};
    std::uint8_t rateClass = 0;
    for (std::int64_t bound : kBounds)
        if (a >= bound)
            ++rateClass;
    return rateClass;
}

std::int32_t XSpanForClass(std::uint8_t rateClass)
{
    if (rateClass <= 5)
        return 250000;
    if (rateClass <= 8)
        return 200000;
    if (rateClass == 9)
        return 160000;
    if (rateClass == 10)
        return 80000;
    return 250000;
}

std::int32_t SliderMaxForClass(std::uint8_t rateClass)
{
    if (rateClass <= 4)
        return 50;
    if (rateClass <= 6)
        return 120;
    if (rateClass <= 8)
        return 350;
    if (rateClass <= 10)
        return 600;
    return 400;
}

double XSpanForSlider(std::uint8_t rateClass, int position)
{
    const int middle = SliderMaxForClass(rateClass) / 2;
    const double span = XSpanForClass(rateClass);
    if (position == middle)
        return span;
    const int distance = position > middle ? position - middle : middle - position;
    // Close to the middle the factor stays 1: distance 1 gives 0.8, which is raised to 1, so the
    // span first changes at distance 2 (factor 1.2).
    float f = static_cast<float>(distance + 1) * 0.4f;
    if (f < 1.0f)
        f = 1.0f;
    return position > middle ? span / f : span * f;
}

} // namespace qm::viewer
