/*
 * Counts the leading register columns and step rows of a register-step table in use; each count
 * stops at the first cell that fails its test.
 */
#include "bench/files/step_table_records.h"

#include "bench/core/number_text.h"

#include <algorithm>
#include <cctype>

namespace qm::bench {

namespace {
bool HasHexDigit(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}
} // namespace

int RegisterColumnsInUse(const RegisterStepTable& table)
{
    int columns = 0;
    // Headers "10", "0", "20" give 1: the zero stops the count before column 3.
    while (columns < RegisterStepTable::kRegisterColumns && HexStrToInt(table.Header[columns + 1]) != 0)
        ++columns;
    return columns;
}

int RegisterRowsInUse(const RegisterStepTable& table)
{
    int rows = 0;
    while (rows < static_cast<int>(table.Steps.size()) && HasHexDigit(table.Steps[rows][1]))
        ++rows;
    return rows;
}

} // namespace qm::bench
