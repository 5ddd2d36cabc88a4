/*
 * Checks ParseMeterReply and MeterUnitText on replies built by MeterReplyBytes from a display
 * text, two flag bytes and an exponent sign and digit. The exponent scales the display in tenfold
 * steps, multiplying when the sign is '+' and dividing otherwise. A letter or blank in the first
 * digit place reads as 0 without error, while a second point or junk after a digit is an error. A
 * short reply yields an error with everything zeroed, and a non-digit exponent throws
 * MeterReadingError.
 */
#include "bench/instruments/meter_reading_parser.h"

#include "tests/support/sim_instrument_peers.h"

#include <ostream>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qm::bench {
namespace {

using qm::test::MeterReplyBytes;

struct ReadingCase {
    const char* name;
    std::string display;
    char exponentSign;
    char exponentDigit;
    double expected;
    bool error;
};
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class MeterReadingParse : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(MeterReadingParse, ValueAndErrorFlag)
{
    const auto& c = GetParam();
    const auto reply = MeterReplyBytes(c.display, 0x12, 0x34, c.exponentSign, c.exponentDigit);
    const MeterReading reading = ParseMeterReply(reply);
    // The tolerance is relative to the expected value, so the cases expecting 0.0 need an exact
    // zero.
    EXPECT_NEAR(reading.value, c.expected, std::abs(c.expected) * 1e-12);
    EXPECT_EQ(reading.error, c.error);
    // The flag bytes 0x12 and 0x34 are passed through unchanged whatever the display holds.
    EXPECT_EQ(reading.flagA, 0x12);
    EXPECT_EQ(reading.flagB, 0x34);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeterReadingParse,
    ::testing::Values(
        ReadingCase{"NegativeScaledDown", "-1.2345", '-', '3', -0.0012345, false},
        ReadingCase{"NegativeUnscaled", "-1.2345", '+', '0', -1.2345, false},
        ReadingCase{"PositiveScaledUp", " 2.5000 ", '+', '3', 2500.0, false},
        ReadingCase{"BlanksInsideDropped", " 1 2.3 4", '+', '0', 12.34, false},
        ReadingCase{"ExponentSignOtherThanPlusDivides", " 5.0    ", ' ', '1', 0.5, false},
        ReadingCase{"PlusSign", "+0.0100 ", '+', '0', 0.01, false},
        ReadingCase{"OverloadLetterReadsZeroNoError", " OL     ", '+', '0', 0.0, false},
        ReadingCase{"BlankFirstDigitReadsZeroNoError", "  .1234 ", '+', '0', 0.0, false},
        ReadingCase{"TwoPointsIsAnError", " 1.2.3  ", '+', '0', 0.0, true},
        ReadingCase{"LetterAfterDigitIsAnError", " 1.2A   ", '+', '2', 0.0, true},
        ReadingCase{"WordAfterDigitIsAnError", " 1nan   ", '+', '0', 0.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterReadingParse, ScalingIsRepeatedTenfoldSteps)
{
    // Repeated division, not a power of ten: the stored figures follow it.
    double expected = -1.2345;
    // Exact equality holds only if the parser also divides by 10 three times rather than
    // multiplying by 1e-3: -1.2345 / 10 / 10 / 10.
    for (int i = 0; i < 3; ++i)
        expected /= 10.0;
    EXPECT_EQ(ParseMeterReply(MeterReplyBytes("-1.2345", 0, 0, '-', '3')).value, expected);
}

TEST(MeterReadingParse, ShortReplyIsAnError)
{
    auto reply = MeterReplyBytes(" 1.0000 ", 0xFF, 0xFF, '+', '0');
    // 21 bytes, one short of a full reply, gives value 0, the error flag and both flags cleared.
    reply.resize(21);
    const MeterReading reading = ParseMeterReply(reply);
    EXPECT_TRUE(reading.error);
    EXPECT_EQ(reading.value, 0.0);
    EXPECT_EQ(reading.flagA, 0);
    EXPECT_EQ(reading.flagB, 0);
}

TEST(MeterReadingParse, ExponentThatIsNoDigitThrows)
{
    EXPECT_THROW(ParseMeterReply(MeterReplyBytes(" 1.0000 ", 0, 0, '+', 'E')), MeterReadingError);
    EXPECT_THROW(ParseMeterReply(MeterReplyBytes(" OL     ", 0, 0, '+', ' ')), MeterReadingError);
}

TEST(MeterUnitText, FlagBitsInOrder)
{
    struct Case {
        std::uint8_t a;
        std::uint8_t b;
        std::string text;
    };
    // Each set bit in byte A or B adds its piece of text in a fixed order. The last case, 0xFF
    // with 0x2E, shows all of them together.
    const Case cases[] = {
        {0x00, 0x00, ""},
        {0x06, 0x00, "DC V"},
        {0x05, 0x00, "AC V"},
        {0x20, 0x00, "\u2103"},
        {0x40, 0x00, "\u2109"},
        {0x80, 0x00, "\u03A9"},
        {0x08, 0x00, "F"},
        {0x10, 0x00, "D"},
        {0x02, 0x02, "DC A"},
        {0x00, 0x04, "Hz"},
        {0x00, 0x08, "%"},
        {0x00, 0x20, "dB"},
        {0x00, 0xD1, ""}, // bits 0, 4, 6, 7 of byte B add nothing
        {0xFF, 0x2E, "AC DC VFD\u2103\u2109\u03A9AHz%dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a) << "/" << int(c.b));
        EXPECT_EQ(MeterUnitText(c.a, c.b), c.text);
    }
}

} // namespace
} // namespace qm::bench
