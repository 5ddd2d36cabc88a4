// Any bytes as "ACM.txt", loaded into the reference-voltage column of a
// register-step table with an input-chosen number of rows in use, then saved
// and loaded again: every value in use reads back as the same text, and the
// file written after the reload is the file written before it.
#include "bench/files/step_table_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

#include <cstdint>
#include <string_view>

namespace {

using namespace qm::bench;

// Step rows 1 to `rows` in use (one address column, a register value in
// column 1 of each), the others empty, over leftovers of earlier use.
RegisterStepTable TableInUse(std::size_t steps, std::size_t rows)
{
    RegisterStepTable table;
    table.Steps.resize(steps);
    table.Header[1] = "10";
    for (std::size_t r = 0; r < steps; ++r) {
        table.Steps[r][1] = r < rows ? "1" : "";
        table.Steps[r][RegisterStepTable::kAcmColumn] = "9.75";
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The temperature test's step count: 48 unless the user changed it.
    const std::size_t steps = size % 5 == 0 ? 48 : size % 61;
    const std::size_t rows = steps == 0 ? 0 : size % (steps + 1);

    RegisterStepTable table = TableInUse(steps, rows);
    ApplyAcmLines(table, qm::platform::splitTextLines(text), static_cast<int>(rows));
    FUZZ_CHECK(RegisterRowsInUse(table) == static_cast<int>(rows));

    const RegisterStepLines written = FormatRegisterSteps(table);
    FUZZ_CHECK(written.Acm.size() == rows);

    RegisterStepTable again = TableInUse(steps, rows);
    ApplyAcmLines(again, qm::platform::splitTextLines(qm::fuzz::JoinLines(written.Acm, qm::platform::kCrLf)),
        static_cast<int>(rows));
    for (std::size_t r = 0; r < rows; ++r)
        FUZZ_CHECK_TEXT_EQ(table.Steps[r][RegisterStepTable::kAcmColumn], again.Steps[r][RegisterStepTable::kAcmColumn]);
    FUZZ_CHECK(FormatRegisterSteps(again).Acm == written.Acm);
    return 0;
}
