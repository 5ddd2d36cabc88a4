// The temperature test's plain rules: the plan, the step-row count, the rows
// and columns in use, the chamber's temperature answer and the meter value.
#include "bench/temperature/temperature_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

// With a start of -40 and a step of 10, 20 temperatures end at -40 + 19 * 10 = 150; 25 would pass
// 150, so the count shrinks to 20. A count of 0 becomes 1, and 5 stays 5.
TEST(TemperaturePlan, CountShrinksUntilTheLastTemperatureIsAtMost150)
{
    EXPECT_EQ(FitPlanCount(25, -40.0, 10.0), 20);
    EXPECT_EQ(FitPlanCount(0, -40.0, 10.0), 1);
    EXPECT_EQ(FitPlanCount(5, -40.0, 10.0), 5);
    const auto rows = BuildPlanRows(2, -40.0, 10.0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (PlanRowTexts{"-30.00", "0.00", "0.00", "5.00"}));
}

// Any text that is not a whole number from 1 to 10000 after trimming spaces gives 48 and sets
// Replaced. That covers 0, -5, 20000, letters, trailing junk and empty text.
TEST(TemperaturePlan, ModeCountThatIsNoUsableCountGives48)
{
    for (const char* text : {"0", "abc", "20000", "-5", "", "12x"}) {
        const ModeCount mode = ParseModeCount(text);
        EXPECT_EQ(mode.Rows, 48) << text;
        EXPECT_TRUE(mode.Replaced) << text;
    }
    EXPECT_EQ(ParseModeCount(" 100 ").Rows, 100);
    EXPECT_EQ(ParseModeCount("10000").Rows, 10000);
}

// StepRowCount counts leading rows, up to the limit, whose column 1 holds a hex digit. "zz f"
// counts because of its "f", and the empty third row ends the count, so row four is ignored.
// RegisterColumnCount counts header columns from 1 until the first empty one: "40" and "41" give
// 2, and "43" after the gap is not counted.
TEST(TemperaturePlan, StepRowsEndAtTheFirstRowWithoutAHexDigit)
{
    std::vector<RegisterStepTable::Row> steps(5);
    steps[0][1] = "1";
    steps[1][1] = "zz f";
    steps[3][1] = "4"; // after the empty third row: not counted
    EXPECT_EQ(StepRowCount(steps, 5), 2);
    EXPECT_EQ(StepRowCount(steps, 1), 1);

    RegisterStepTable::Row header;
    header[1] = "40";
    header[2] = "41";
    header[4] = "43";
    EXPECT_EQ(RegisterColumnCount(header), 2);
}

// "1F" counts as a step in use, but "0" and empty text do not. StartsWithNoCase compares only the
// prefix and ignores case.
TEST(TemperaturePlan, StepMarkersAndCommandPrefixes)
{
    EXPECT_TRUE(InstrumentStepInUse("1F"));
    EXPECT_FALSE(InstrumentStepInUse("0"));
    EXPECT_FALSE(InstrumentStepInUse(""));
    EXPECT_TRUE(StartsWithNoCase("outp off;VOLT 1", "OUTP OFF"));
    EXPECT_FALSE(StartsWithNoCase("OUTP ON", "OUTP OFF"));
    EXPECT_TRUE(StartsWithNoCase("stby", "STBY"));
}

// The calibrator took a command when its echoed line matches the command sent, ignoring case,
// leading spaces and a trailing space. A "?", a cut-short echo or a different command counts as
// not taken.
TEST(TemperaturePlan, CalibratorTookWhatItEchoes)
{
    const struct {
        const char* line;
        const char* sent;
        bool took;
    } cases[] = {
        {"STBY", "STBY", true},
        {"OUT 100 mV ,0 Hz ", "OUT 100 mV ,0 Hz ", true},
        {"  out 100 mv ,0 hz", "OUT 100 mV ,0 Hz ", true},
        {"?", "STBY", false},
        {"STB", "STBY", false},
        {"OPER", "STBY", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibratorEchoes(c.line, c.sent), c.took) << '"' << c.line << "\" to \"" << c.sent << '"';
}

// Builds an answer as the chamber sends it: the STX byte 0x02 first, then the text.
std::vector<std::uint8_t> bytes(const std::string& text)
{
    std::vector<std::uint8_t> out(text.size() + 1, 0x02);
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

// The first word after OK is read as a signed 16-bit hex number in tenths: 0x00FA = 250, and
// 0xFE70 = 65136 - 65536 = -400. An NG answer, missing words, a word cut to two digits, a non-hex
// digit or a first byte other than STX gives no reading.
TEST(TemperaturePlan, OnlyAWellFormedChamberAnswerIsAReading)
{
    EXPECT_EQ(ChamberTemperatureTenths(bytes("01RSD,OK,00FA,0000\r\n")), 250);
    EXPECT_EQ(ChamberTemperatureTenths(bytes("01RSD,OK,FE70,0000\r\n")), -400);
    struct Bad {
        std::vector<std::uint8_t> reply;
        const char* why;
    };
    std::vector<std::uint8_t> noStx = bytes("01RSD,OK,00FA,0000\r\n");
    noStx[0] = 'x';
    const Bad bad[] = {
        {bytes("01RSD,NG,0000\r\n"), "error answer"},
        {bytes("01RSD,OK\r\n"), "no words"},
        {bytes("01RSD,OK,00FA,00\r\n"), "cut short"},
        {bytes("01RSD,OK,00G1,0000\r\n"), "no hexadecimal digits"},
        {noStx, "no start byte"},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(ChamberTemperatureTenths(b.reply)) << b.why;
}

// MiddleMean sorts 1, 5, 2, 3 into 1, 2, 3, 5 and averages the middle two: (2 + 3) / 2 = 2.5.
// ClockText writes 3725 s as 1 h, 2 min, 5 s.
TEST(TemperaturePlan, MeterValueIsTheMeanOfTheMiddleTwo)
{
    EXPECT_DOUBLE_EQ(MiddleMean({1.0, 5.0, 2.0, 3.0}), 2.5);
    EXPECT_EQ(ClockText(3725), "01:02:05");
}

} // namespace
} // namespace qm::bench
