// Any bytes as "Register.txt" followed, after a 0x1E byte, by "Delay.txt"
// (no 0x1E: there is no delay file). Loaded as "Download Reg" loads them into
// a table of an input-chosen step count, then saved and loaded again: every
// address, register cell and delay in use reads back the same, and the files
// written after the reload are the files written before it. (With no
// address column the step lines hold nothing, so no row is in use after the
// reload; the delays still come back.)
#include "bench/files/step_table_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

using namespace qm::bench;

// A table left over from earlier use: loading must replace what it holds.
RegisterStepTable UsedTable(std::size_t steps)
{
    RegisterStepTable table;
    table.Steps.resize(steps);
    for (int c = 1; c < RegisterStepTable::kColumnCount; ++c)
        table.Header[c] = "7" + std::to_string(c);
    for (std::size_t r = 0; r < steps; ++r)
        for (int c = 1; c < RegisterStepTable::kColumnCount; ++c)
            table.Steps[r][c] = "E" + std::to_string(c);
    return table;
}

std::vector<std::string> Reread(const std::vector<std::string>& lines)
{
    return qm::platform::splitTextLines(qm::fuzz::JoinLines(lines, qm::platform::kCrLf));
}

// Loads as the menu command does: registers, then delays when there is a file.
void Load(RegisterStepTable& table, const std::vector<std::string>& registers,
    const std::optional<std::vector<std::string>>& delays)
{
    int progressCalls = 0;
    ApplyRegisterLines(table, registers, [&progressCalls](int done) { FUZZ_CHECK(done == ++progressCalls); });
    FUZZ_CHECK(static_cast<std::size_t>(progressCalls) == std::min(registers.size(), table.Steps.size() + 1));
    if (delays)
        ApplyDelayLines(table, *delays, RegisterRowsInUse(table));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\x1e');
    const auto registers = qm::platform::splitTextLines(input.substr(0, split));
    std::optional<std::vector<std::string>> delays;
    if (split != std::string_view::npos)
        delays = qm::platform::splitTextLines(input.substr(split + 1));
    // The temperature test's step count: 48 unless the user changed it.
    const std::size_t steps = size % 5 == 0 ? 48 : size % 61;

    RegisterStepTable table = UsedTable(steps);
    Load(table, registers, delays);
    const int columns = RegisterColumnsInUse(table);
    const int rows = RegisterRowsInUse(table);
    FUZZ_CHECK(rows >= 0 && static_cast<std::size_t>(rows) <= steps);

    const RegisterStepLines written = FormatRegisterSteps(table);
    FUZZ_CHECK(written.Register.size() == static_cast<std::size_t>(rows) + 1);
    FUZZ_CHECK(written.Delay.size() == static_cast<std::size_t>(rows));

    RegisterStepTable again = UsedTable(steps);
    Load(again, Reread(written.Register), Reread(written.Delay));
    FUZZ_CHECK(RegisterColumnsInUse(again) == columns);
    // Without an address column the step lines are blank: no row is in use.
    const int rowsAgain = columns > 0 ? rows : 0;
    FUZZ_CHECK(RegisterRowsInUse(again) == rowsAgain);
    for (int c = 1; c <= columns; ++c)
        FUZZ_CHECK_TEXT_EQ(table.Header[c], again.Header[c]);
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c <= columns; ++c)
            FUZZ_CHECK_TEXT_EQ(table.Steps[r][c], again.Steps[r][c]);
        FUZZ_CHECK_TEXT_EQ(table.Steps[r][RegisterStepTable::kDelayColumn], again.Steps[r][RegisterStepTable::kDelayColumn]);
    }
    if (columns > 0) {
        const RegisterStepLines rewritten = FormatRegisterSteps(again);
        FUZZ_CHECK(rewritten.Register == written.Register);
        FUZZ_CHECK(rewritten.Delay == written.Delay);
    }
    return 0;
}
