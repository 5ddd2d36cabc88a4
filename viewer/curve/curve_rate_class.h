#pragma once
// The speed class (0 to 10) of a run and what it chooses for the curve page:
// the plots' time span and the slider's range.
#include <cstdint>
#include <span>

#include "viewer/curve/curve_file.h"

namespace qm::viewer {

// From the first 100 intervals of a loaded file: 0 with fewer than 101 records.
std::uint8_t EstimateRateClass(std::span<const CurveRecord> records);

// Time span of the plots in 100-us units.
std::int32_t XSpanForClass(std::uint8_t rateClass);
std::int32_t SliderMaxForClass(std::uint8_t rateClass);
// The plot span for a slider position: stretched right of the middle,
// compressed left of it, by (distance + 1) * 0.4, at least 1.
double XSpanForSlider(std::uint8_t rateClass, int position);

} // namespace qm::viewer
