/*
 * Holds the window-free rules of the temperature test: parsing the mode count and other integers,
 * sizing and filling the plan of chamber temperatures, counting the register columns and step rows
 * in use, recognising calibrator echoes and chamber replies, and formatting a meter average and a
 * clock time. The functions keep no state between calls.
 */
#include "bench/temperature/temperature_plan.h"

#include "bench/core/number_text.h"
#include "platform/number_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qm::bench {

namespace {

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Only blanks and tabs are stripped. Any other whitespace, such as a line end, stays, and
// ParseInteger then refuses the text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<int> ParseInteger(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most nine digits may follow the sign, so the largest value, 999999999, fits in an int and
    // the loop cannot overflow. A "+" or "-" with nothing after it leaves an empty text and is
    // refused.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // For example, " -42 " gives -42, while "1e3" and "12.0" give no value.
    return negative ? -value : value;
}

int FitPlanCount(int count, double start, double step)
{
    if (count == 0)
        count = 1;
    // For example, with start 100, step 10 and count 8, the test gives 190 > 150. Then 170 gives a
    // count of 7, 160 gives 6, and 150 stops the loop, so the plan runs 100 to 150 in 6
    // temperatures.
    if (start + (count + 1) * step > kPlanCeiling) {
        for (int round = count; round > 0; --round) {
            if (start + (count - 1) * step > kPlanCeiling)
                --count;
            else
                break;
        }
    }
    return count;
}

std::vector<PlanRowTexts> BuildPlanRows(int count, double start, double step)
{
    std::vector<PlanRowTexts> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({platform::formatFixed(start + (i - 1) * step, 2), platform::formatFixed(0.0, 2),
            platform::formatFixed(0.0, 2), platform::formatFixed(5.0, 2)});
    return rows;
}

ModeCount ParseModeCount(std::string_view text)
{
    const std::optional<int> n = ParseInteger(text);
    // "abc", "0", "-5" and "10001" each give 48 rows with Replaced set; "100" gives 100 rows.
    if (!n || *n <= 0 || *n > kMaxStepRows)
        return {kDefaultStepRows, true};
    return {*n, false};
}

int RegisterColumnCount(const RegisterStepTable::Row& header)
{
    int columns = 0;
    // Column 0 is not looked at. Counting stops at the first empty cell, so texts in columns 1, 2
    // and 4 give 2.
    for (int c = 1; c <= RegisterStepTable::kRegisterColumns; ++c) {
        if (header[static_cast<std::size_t>(c)].empty())
            break;
        columns = c;
    }
    return columns;
}

int StepRowCount(const std::vector<RegisterStepTable::Row>& steps, int rows)
{
    int count = 0;
    const int limit = std::min(rows, static_cast<int>(steps.size()));
    for (int r = 0; r < limit; ++r) {
        const std::string& cell = steps[static_cast<std::size_t>(r)][1];
        // A cell passes if any of its characters is a hexadecimal digit, in any position. The
        // first row that fails ends the count, so rows after a gap are not counted.
        if (std::none_of(cell.begin(), cell.end(), isHexDigit))
            break;
        count = r + 1;
    }
    return count;
}

bool InstrumentStepInUse(const std::string& marker)
{
    return HexStrToInt(marker) != 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool CalibratorEchoes(std::string_view line, std::string_view sent)
{
    // Unlike trimmed above, this strips spaces only, not tabs.
    const auto trimmed = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos)
            return std::string_view();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    // For example, the reply "  OUT 1V  " echoes "out 1v". An empty prefix matches any line, so
    // sending only spaces counts as echoed.
    return StartsWithNoCase(trimmed(line), trimmed(sent));
}

std::optional<int> ChamberTemperatureTenths(std::span<const std::uint8_t> reply)
{
    constexpr std::size_t kReplyLength = 21; // two words
    if (reply.size() < kReplyLength || reply[0] != 0x02 || reply[7] != 'O' || reply[8] != 'K')
        return std::nullopt;
    for (std::size_t word = 0; word < 2; ++word) {
        // Word 0's digits are bytes 10 to 13 and word 1's are bytes 15 to 18. Both words must be
        // hexadecimal, but only word 0 gives the temperature.
        for (std::size_t i = 10 + 5 * word; i < 14 + 5 * word; ++i) {
            if (!isHexDigit(static_cast<char>(reply[i])))
                return std::nullopt;
        }
    }
    const std::string digits(reply.begin() + 10, reply.begin() + 14);
    const int value = static_cast<int>(HexStrToInt(digits));
    // The four digits read as a 16-bit two's-complement value. "00FA" is 250 (25.0 degrees), and
    // "FF9C" is 65436, which becomes -100 (-10.0 degrees).
    return value > 32768 ? value - 65536 : value;
}

double MiddleMean(std::array<double, 4> readings)
{
    // The array is a copy, so the caller's order is kept. For example, {5, 1, 3, 9} sorts to 1, 3,
    // 5, 9 and gives (3 + 5) / 2 = 4, which drops the lowest and highest reading.
    std::sort(readings.begin(), readings.end());
    return (readings[1] + readings[2]) / 2.0;
}

std::string ClockText(std::int64_t seconds)
{
    // Hours do not wrap at 24: 90061 seconds gives "25:01:01". A negative count shows as
    // "00:00:00".
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace qm::bench
