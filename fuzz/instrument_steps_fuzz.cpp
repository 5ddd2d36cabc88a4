// Any bytes as "Fluke.txt" or "Power.txt", loaded by both rules into a table
// of an input-chosen step count: every row written is read back into the
// same place with the same step and command, and the file written after
// that reload is the file written before it.
#include "bench/files/step_table_files.h"
#include "bench/core/number_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

#include <cstdint>
#include <string_view>

namespace {

using namespace qm::bench;

// A table left over from earlier use: loading must replace all of it.
InstrumentStepTable UsedTable(std::size_t rows)
{
    InstrumentStepTable table;
    table.Rows.resize(rows);
    for (std::size_t r = 0; r < rows; ++r)
        table.Rows[r] = {std::to_string(r + 7), "OLD " + std::to_string(r)};
    return table;
}

void RoundTrip(const std::vector<std::string>& lines, std::size_t rows, InstrumentLoadRule rule)
{
    InstrumentStepTable table = UsedTable(rows);
    ApplyInstrumentLines(table, lines, rule);
    FUZZ_CHECK(table.Rows.size() == rows);
    for (const auto& row : table.Rows)
        FUZZ_CHECK(row.Step.size() <= 4);

    const auto written = FormatInstrumentSteps(table);
    InstrumentStepTable again = UsedTable(rows);
    ApplyInstrumentLines(again, qm::platform::splitTextLines(qm::fuzz::JoinLines(written, qm::platform::kCrLf)), rule);

    // The rows that were written, in their order, fill the reloaded table from row 1.
    std::size_t next = 0;
    for (const auto& row : table.Rows) {
        if (HexStrToInt(row.Step) == 0)
            continue;
        FUZZ_CHECK(next < again.Rows.size());
        FUZZ_CHECK_TEXT_EQ(row.Step, again.Rows[next].Step);
        FUZZ_CHECK_TEXT_EQ(row.Command, again.Rows[next].Command);
        ++next;
    }
    for (; next < again.Rows.size(); ++next)
        FUZZ_CHECK(again.Rows[next].Step.empty() && again.Rows[next].Command.empty());
    FUZZ_CHECK(FormatInstrumentSteps(again) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = qm::platform::splitTextLines(text);
    // The temperature test's step count: 48 unless the user changed it.
    const std::size_t rows = size % 5 == 0 ? 48 : 1 + size % 61;
    RoundTrip(lines, rows, InstrumentLoadRule::SkipEmptySteps);
    RoundTrip(lines, rows, InstrumentLoadRule::LineByLine);
    return 0;
}
