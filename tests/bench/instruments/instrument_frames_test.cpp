/*
 * Tests the builders and parsers for two instrument protocols. The chamber protocol uses text
 * frames of STX, body and CR LF. Writes carry up to four 16-bit values as four upper-case hex
 * digits each, and reads take a count from 0 to 99. An empty frame means the request was refused.
 * Replies are accepted on STX plus "OK" and split into words at fixed places. The meter protocol
 * has a fixed DLE-framed request, and ContainsPair finds two adjacent bytes in order.
 */
#include "bench/instruments/instrument_frames.h"

#include <ostream>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::bench {
namespace {

std::string framed(const std::string& body)
{
    // Wraps a body in STX and CR LF, the framing every chamber frame and reply uses.
    return std::string(1, '\x02') + body + "\r\n";
}

std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct WriteFrameCase {
    const char* name;
    std::uint16_t address;
    std::vector<std::int32_t> values;
    std::string expected; // empty: refused
};
// gtest prints this name for a failing parameter instead of dumping the struct's bytes.
void PrintTo(const WriteFrameCase& c, std::ostream* os) { *os << c.name; }

class ChamberWriteFrame : public ::testing::TestWithParam<WriteFrameCase> {};

TEST_P(ChamberWriteFrame, BytesAndLength)
{
    const auto& c = GetParam();
    const auto frame = BuildChamberWriteFrame(c.address, c.values);
    EXPECT_EQ(asText(frame), c.expected);
    if (!c.expected.empty()) {
        // Length: 9 bytes for STX, "01WSD," and the two-digit count, then 5 bytes (",XXXX") for
        // the address and each value, then 2 for CR LF. For {-400, 0} that is 9 + 15 + 2 = 26.
        EXPECT_EQ(frame.size(), 9 + 5 * (c.values.size() + 1) + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChamberWriteFrame,
    ::testing::Values(
        WriteFrameCase{"SetPointsNegative", 0x0102, {-400, 0}, framed("01WSD,02,0102,FE70,0000")},
        WriteFrameCase{"RunCommand", 0x0101, {1}, framed("01WSD,01,0101,0001")},
        WriteFrameCase{"UpperCaseHex", 0x0ABC, {0xBEEF}, framed("01WSD,01,0ABC,BEEF")},
        WriteFrameCase{"Extremes", 0xFFFF, {-1, 32767, -32768, 65535}, framed("01WSD,04,FFFF,FFFF,7FFF,8000,FFFF")},
        WriteFrameCase{"NoValues", 0x0001, {}, framed("01WSD,00,0001")},
        WriteFrameCase{"FiveValuesRefused", 0x0001, {1, 2, 3, 4, 5}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChamberFrames, SetPointFrameIsTwentySixBytes)
{
    const std::vector<std::int32_t> values{-400, 0};
    EXPECT_EQ(BuildChamberWriteFrame(0x0102, values).size(), 26u);
    const std::vector<std::int32_t> one{0};
    EXPECT_EQ(BuildChamberWriteFrame(0x0200, one).size(), 21u);
}

TEST(ChamberFrames, ReadFrames)
{
    struct Case {
        std::uint16_t address;
        int count;
        std::string expected;
    };
    // A read frame is always 1 + 6 + 2 + 5 + 2 = 16 bytes. The count is two decimal digits, so 99
    // is the largest accepted and 100 and -1 are refused.
    const Case cases[] = {
        {0x0001, 2, framed("01RSD,02,0001")},
        {0x0010, 1, framed("01RSD,01,0010")},
        {0xA0F0, 99, framed("01RSD,99,A0F0")},
        {0x0001, 100, ""},
        {0x0001, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto frame = BuildChamberReadFrame(c.address, c.count);
        EXPECT_EQ(asText(frame), c.expected);
        if (!c.expected.empty()) {
            EXPECT_EQ(frame.size(), 16u);
        }
    }
    // A reply is 11 bytes (STX, "01RSD,OK", CR LF) plus 5 per word, so 2 words give 21 and 1 word
    // gives 16.
    EXPECT_EQ(ChamberReadReplyLength(2), 21);
    EXPECT_EQ(ChamberReadReplyLength(1), 16);
}

TEST(ChamberFrames, WriteAcceptedNeedsStxAndOk)
{
    struct Case {
        std::string reply;
        bool accepted;
    };
    // Only the leading STX and an upper-case "OK" after the five-character header decide
    // acceptance. The last case shows that the header and any trailing bytes are not checked.
    const Case cases[] = {
        {framed("01WSD,OK"), true},
        {"X01WSD,OK\r\n", false},       // OK in place, no STX
        {framed("01WSD,NG"), false},
        {framed("01WSD,ok"), false},
        {std::string("\x02") + "01WSD,O", false}, // cut short
        {"", false},
        {framed("99XXX,OKgarbage"), true}, // nothing else is looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ChamberWriteAccepted(bytesOf(c.reply)), c.accepted);
    }
}

TEST(ChamberFrames, ReplyWords)
{
    // Words are read at fixed offsets, and lower-case hex such as "00fa" is accepted. An index
    // outside the reply, or a word that is not hex, gives 0.
    const auto reply = bytesOf(framed("01RSD,OK,FE70,00fa"));
    ASSERT_EQ(reply.size(), static_cast<std::size_t>(ChamberReadReplyLength(2)));
    EXPECT_EQ(ChamberReplyWord(reply, 0), 0xFE70);
    EXPECT_EQ(ChamberReplyWord(reply, 1), 0x00FA);
    EXPECT_EQ(ChamberReplyWord(reply, 2), 0) << "past the reply";
    EXPECT_EQ(ChamberReplyWord(reply, -1), 0);
    EXPECT_EQ(ChamberReplyWord(bytesOf(framed("01RSD,OK,12G4")), 0), 0) << "not hexadecimal";
}

TEST(MeterFrames, RequestAndPairs)
{
    // The request is DLE STX, four zero bytes, then DLE ETX.
    EXPECT_EQ(BuildMeterRequest(), (std::vector<std::uint8_t>{0x10, 0x02, 0, 0, 0, 0, 0x10, 0x03}));
    const std::vector<std::uint8_t> split{0x00, 0x10};
    // ContainsPair matches only when the two bytes are adjacent and in the given order. An empty
    // buffer never matches.
    EXPECT_FALSE(ContainsPair(split, 0x10, 0x03));
    const std::vector<std::uint8_t> reversed{0x03, 0x10};
    EXPECT_FALSE(ContainsPair(reversed, 0x10, 0x03));
    const std::vector<std::uint8_t> inside{0x41, 0x10, 0x03, 0x41};
    EXPECT_TRUE(ContainsPair(inside, 0x10, 0x03));
    EXPECT_FALSE(ContainsPair(std::vector<std::uint8_t>{}, 0x10, 0x02));
}

} // namespace
} // namespace qm::bench
