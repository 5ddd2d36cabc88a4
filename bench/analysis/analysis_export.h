#pragma once
// The analysis export "QmADC.CSV": one line per complete group of 16 kept
// samples (each grid value followed by ", "), a header line and the line of
// seven figures, every line ended by CR LF. The header's first word (the
// mean) is written in Big5, as the files have always carried it.
#include "bench/core/chip_state.h"

#include <functional>
#include <string>
#include <string_view>

namespace qm::bench {

inline constexpr char kAnalysisExportName[] = "QmADC.CSV";

// A grid text read as an integer: an optional sign and the digits before the
// first other character; no digit at all reads as 0.
long long LeadingInteger(std::string_view text);

// The file's bytes. `cellText(i)` is the text of grid cell i (16 a row).
std::string AnalysisExportText(const std::function<std::string(int)>& cellText, int keptCount,
                               const ResultSlotArray& slots);

} // namespace qm::bench
