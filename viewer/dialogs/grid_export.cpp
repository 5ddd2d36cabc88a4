/*
 * Builds the grid page's export text in memory and hands it to the platform's atomic file writer.
 * FormatGridExport writes a header of column numbers, then the values twenty to a line with a row
 * number in front of each line, then a blank line, the captions and the figures in fixed point.
 * WriteGridExport adds only the write.
 */
#include "viewer/dialogs/grid_export.h"

#include "platform/text_file.h"

#include <charconv>

namespace qm::viewer {

namespace {

constexpr std::size_t kPerLine = 20;

void PutInt(std::string& out, std::int64_t v)
{
    // 24 characters hold any int64 in decimal (at most 20 with the sign), so to_chars cannot run
    // out of room and r.ptr always ends the number.
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

// Fixed point with six decimals, independent of the locale.
void PutFixed(std::string& out, double v)
{
    // Fixed notation spells out every integer digit, so a double near its maximum needs over 300
    // characters; 400 leaves room for the sign and six decimals.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    out.append(text, r.ptr);
}

} // namespace

std::string FormatGridExport(std::span<const std::int32_t> values, const EnobFigures& figures)
{
    // The header's first cell is blank above the row numbers. Its columns are numbered 1 to 20,
    // and the last one is followed by the line end instead of a tab.
    std::string out = "  \t";
    for (std::size_t i = 1; i < kPerLine; ++i) {
        PutInt(out, static_cast<std::int64_t>(i));
        out += '\t';
    }
    PutInt(out, kPerLine);
    out += "\r\n";
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t column = k % kPerLine;
        if (column == 0) {
            PutInt(out, static_cast<std::int64_t>(k / kPerLine + 1));
            out += '\t';
        }
        PutInt(out, values[k]);
        // A last line of fewer than twenty values ends with its tab.
        out += column == kPerLine - 1 ? "\r\n" : "\t";
    }
    out += "\r\n\r\n";
    out += "VPP\tVRMS\tNrms\tENOB\tCRMS\tCNrs\tCNFREE\r\n";
    for (std::size_t i = 0; i < figures.size(); ++i) {
        PutFixed(out, figures[i]);
        out += i + 1 < figures.size() ? "\t" : "\r\n";
    }
    return out;
}

bool WriteGridExport(const std::filesystem::path& path, std::span<const std::int32_t> values,
                     const EnobFigures& figures, std::string* reason)
{
    return platform::writeFileAtomically(path, FormatGridExport(values, figures), reason);
}

} // namespace qm::viewer
