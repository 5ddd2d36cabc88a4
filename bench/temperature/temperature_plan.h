#pragma once
// The plain rules of the temperature test that need no window: the plan of
// chamber temperatures, the step-row count, which step rows and columns are
// in use, the chamber's temperature reply, and the meter value kept from four
// readings.
#include "bench/files/step_table_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

// Step rows when the mode-count text is no usable count.
inline constexpr int kDefaultStepRows = 48;
inline constexpr int kMaxStepRows = 10000;
// The result tables hold plan rows 1..30 and steps 1..10001.
inline constexpr int kMaxPlanRows = 30;
inline constexpr int kMaxRunSteps = 10001;
// The chamber cannot go above this many degrees.
inline constexpr double kPlanCeiling = 150.0;

// A decimal integer with optional blanks around and an optional sign.
std::optional<int> ParseInteger(std::string_view text);

// The plan's temperature count for a start and step: 0 becomes 1, and while
// the last temperature would lie above 150 degrees the count shrinks.
int FitPlanCount(int count, double start, double step);

// Columns 1 to 4 of plan row i (1-based): start + (i - 1) * step, humidity
// 0, temperature slope 0, humidity slope 5, each with two decimals.
using PlanRowTexts = std::array<std::string, 4>;
std::vector<PlanRowTexts> BuildPlanRows(int count, double start, double step);

// The step-row count of the mode-count text: 48 for a text that is no
// integer, for 0, for a negative count and for one above 10000.
struct ModeCount {
    int Rows = kDefaultStepRows;
    bool Replaced = false; // the text did not hold a usable count
};
ModeCount ParseModeCount(std::string_view text);

// Leading header columns 1..10 of the register-step table that hold a text.
int RegisterColumnCount(const RegisterStepTable::Row& header);
// Leading step rows (up to `rows`) whose column 1 holds a hexadecimal digit.
int StepRowCount(const std::vector<RegisterStepTable::Row>& steps, int rows);
// A calibrator or power-supply step is in use when its marker reads as a
// non-zero hexadecimal number.
bool InstrumentStepInUse(const std::string& marker);

// True when `text` begins with `prefix`, letters in either case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The calibrator echoes each line it takes: true when its reply line, blanks
// at either end aside, begins with the text sent (letters in either case).
// Any other line ("?") is its refusal.
bool CalibratorEchoes(std::string_view line, std::string_view sent);

// The present temperature (tenths of a degree, signed) from the chamber's
// answer to a read of two words at 0x0001. Only a whole, well-formed answer
// counts: STX first, "OK" at bytes 7 and 8, at least 21 bytes, and four
// hexadecimal digits for each word; anything else is no reading.
std::optional<int> ChamberTemperatureTenths(std::span<const std::uint8_t> reply);

// Four meter readings sorted; the mean of the middle two.
double MiddleMean(std::array<double, 4> readings);

// Seconds as a clock time "hh:mm:ss".
std::string ClockText(std::int64_t seconds);

} // namespace qm::bench
