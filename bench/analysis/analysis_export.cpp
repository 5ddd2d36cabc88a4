/*
 * Builds the bytes of the analysis export: the kept samples as rows of 16 grid texts, then a
 * header line and one line of seven result-slot figures. Each grid text is cut to its leading
 * integer, so text after the number never reaches the file.
 */
#include "bench/analysis/analysis_export.h"

#include "bench/capture/noise_figures.h"

namespace qm::bench {

namespace {

constexpr char kLineEnd[] = "\r\n";
// "平均值" in Big5, then the other titles.
constexpr char kHeaderLine[] = "\xA5\xAD\xA7\xA1\xAD\xC8, VPP(nV), RMS Noise(nV), Enob, VPP(count), "
                               "RMS Noise(count), Noise Free";
constexpr int kFigureSlots[] = {4, 6, 7, 8, 9, 10, 11};

} // namespace

long long LeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value passes 10^14 any further digits are dropped, so the next multiply by 10
        // cannot overflow a long long. For example, "-12.5x" reads as -12 and "abc" reads as 0.
        if (value > 100000000000000LL) // far beyond any sample: stop growing
            break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string AnalysisExportText(const std::function<std::string(int)>& cellText, int keptCount,
                               const ResultSlotArray& slots)
{
    std::string out;
    // Only complete rows are written. With keptCount 40 the test passes for rows 0 and 1 (16 ≤ 40,
    // 32 ≤ 40) and fails at row 2 (48 > 40), so cells 32 to 39 are left out.
    for (int row = 0; (row + 1) * 16 <= keptCount; ++row) {
        for (int c = 0; c < 16; ++c) {
            out += std::to_string(LeadingInteger(cellText(row * 16 + c)));
            out += ", ";
        }
        out += kLineEnd;
    }
    out += kHeaderLine;
    out += kLineEnd;
    bool first = true;
    for (const int slot : kFigureSlots) {
        if (!first)
            out += ",";
        first = false;
        out += FigureText(slots[slot]);
    }
    out += kLineEnd;
    return out;
}

} // namespace qm::bench
