// The chip simulator's parts: its command line, the ADC signal, the RS232
// chip's stream, its pacing, and the port link it leaves for the program.
#include "tools/sim/linked_pty.h"
#include "tools/sim/simulated_chip.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::tools {
namespace {

// Fields after ok are the values a successful parse must give; failing cases leave them at
// defaults the test never reads.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    int com = 1;
    double level = 0;
    double sigma = 0;
    double ramp = 0;
    double rate = 1000;
};

class ChipSimOptionCases : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ChipSimOptionCases, Parse)
{
    const OptionCase& c = GetParam();
    ChipSimOptions options;
    std::string error;
    // The result must match ok; a failure must come with an error message, and a success must give
    // every field exactly.
    ASSERT_EQ(ParseChipSimOptions(c.args, options, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options.com, c.com);
    EXPECT_EQ(options.signal.level, c.level);
    EXPECT_EQ(options.signal.sigma, c.sigma);
    EXPECT_EQ(options.signal.rampPerSecond, c.ramp);
    EXPECT_EQ(options.signal.rate, c.rate);
}

// "everything" shows a bare first argument is accepted, and "two folders" that a second is not;
// level may reach 8388607, that is 2^23 − 1, and one more is refused.
INSTANTIATE_TEST_SUITE_P(Table, ChipSimOptionCases,
    ::testing::Values(OptionCase{"defaults", {}, true, 1, 0, 0, 0, 1000},
        OptionCase{"everything", {"bin", "--com", "7", "--level", "-812345", "--sigma", "2.5", "--ramp", "-3",
                                     "--rate", "250"},
            true, 7, -812345, 2.5, -3, 250},
        OptionCase{"full scale", {"--level", "8388607"}, true, 1, 8388607, 0, 0, 1000},
        OptionCase{"beyond full scale", {"--level", "8388608"}, false},
        OptionCase{"port 17", {"--com", "17"}, false},
        OptionCase{"port not whole", {"--com", "2.5"}, false},
        OptionCase{"negative sigma", {"--sigma", "-1"}, false},
        OptionCase{"rate 0", {"--rate", "0"}, false},
        OptionCase{"not a number", {"--sigma", "four"}, false},
        OptionCase{"not finite", {"--ramp", "nan"}, false},
        OptionCase{"missing value", {"--level"}, false},
        OptionCase{"two folders", {"a", "b"}, false},
        OptionCase{"unknown", {"--noise", "3"}, false}),
    [](const auto& info) {
        // GoogleTest names may hold only letters, digits and underscores, so "full scale" becomes
        // "full_scale".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(AdcSignalTest, NoiseHasTheSigmaGivenAroundTheLevel)
{
    AdcSignalSettings s;
    s.level = 812345;
    s.sigma = 4;
    AdcSignal signal(s);
    double sum = 0;
    double squares = 0;
    // Mean and variance over 65536 conversions, the variance as the mean of squares less the
    // squared mean.
    constexpr int n = 65536;
    for (int k = 0; k < n; ++k) {
        const double v = signal(static_cast<std::uint64_t>(k));
        sum += v;
        squares += v * v;
    }
    const double mean = sum / n;
    const double sigma = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 812345.0, 0.1);
    // Rounding to whole codes adds 1/12 of a code squared.
    EXPECT_NEAR(sigma, std::sqrt(16.0 + 1.0 / 12.0), 0.1);
}

TEST(AdcSignalTest, TheSameSeedGivesTheSameConversions)
{
    AdcSignalSettings s;
    s.sigma = 100;
    AdcSignal first(s);
    AdcSignal second(s);
    for (std::uint64_t k = 0; k < 100; ++k)
        ASSERT_EQ(first(k), second(k)) << k;
    // other uses seed 2; again is built from settings with only sigma set, an assignment that also
    // resets s; more than half of 100 conversions must differ.
    s.seed = 2;
    AdcSignal other(s);
    AdcSignal again(s = AdcSignalSettings{.sigma = 100});
    int differ = 0;
    for (std::uint64_t k = 0; k < 100; ++k)
        differ += other(k) != again(k);
    EXPECT_GT(differ, 50);
}

TEST(AdcSignalTest, RampClimbsPerSecondOfConversionsAndStopsAtFullScale)
{
    // At 50 conversions per second, conversion 50 is one second in and adds 100, conversion 75 is
    // 1.5 s and adds 150; far later the value stops at 8388607, and a falling ramp stops at
    // -8388608.
    AdcSignal ramp(AdcSignalSettings{.level = 8388000, .rampPerSecond = 100, .rate = 50});
    EXPECT_EQ(ramp(0), 8388000);
    EXPECT_EQ(ramp(50), 8388100);
    EXPECT_EQ(ramp(75), 8388150);
    EXPECT_EQ(ramp(1000000), 8388607);
    AdcSignal down(AdcSignalSettings{.level = -8388000, .rampPerSecond = -1000});
    EXPECT_EQ(down(1000000), -8388608);
}

// The chip as the RS232 link meets it.
class SerialChipTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> send(std::vector<std::uint8_t> bytes) { return chip.feed(bytes); }
    // A register write frame, as the memory test below shows: 0x40, address low byte then high
    // byte (register 240), count 1, then 0x02 for on or 0 for off.
    void setStreamBit(bool on) { send({0x40, 240, 0, 1, static_cast<std::uint8_t>(on ? 0x02 : 0x00)}); }

    SerialChip chip;
};

TEST_F(SerialChipTest, StreamsOnlyWhileTheStreamBitIsSetAndStartsAfreshEachTime)
{
    // Conversion k reads k − 2, so the first records are -2, -1, 0.
    chip.chip.adcWave = [](std::uint64_t k) { return static_cast<std::int32_t>(k) - 2; };
    chip.recordsPerPoll = 3;
    EXPECT_EQ(send({0x81}), std::vector<std::uint8_t>{0}) << "nothing streams before the bit is set";

    setStreamBit(true);
    // 0x55 is answered with 0xAA; the poll 0x81 then answers 9, three records of three bytes.
    EXPECT_EQ(send({0x55, 0x81}), (std::vector<std::uint8_t>{0xAA, 9}));
    // Three records, low byte first: -2, -1, 0.
    EXPECT_EQ(send({0x82, 6}), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Only two records were fetched, by asking for 6 bytes.
    EXPECT_EQ(chip.recordsSent, 2u);

    setStreamBit(false);
    EXPECT_EQ(send({0x81}), std::vector<std::uint8_t>{0}) << "the record not fetched is dropped";
    setStreamBit(true);
    EXPECT_EQ(chip.recordsSent, 0u);
    // Restarting resets recordsSent but not the conversion count: conversions 0..2 were used
    // before, so the first new record is conversion 3, and 3 − 2 = 1 is sent as 01 00 00.
    EXPECT_EQ(send({0x81, 0x82, 3}), (std::vector<std::uint8_t>{9, 1, 0, 0})) << "conversion 3 reads 1";
}

TEST_F(SerialChipTest, CountsNeverPassWhatTheCountByteCanAnnounce)
{
    chip.chip.adcWave = [](std::uint64_t) { return 5; };
    chip.recordsPerPoll = 1000;
    setStreamBit(true);
    // 255 is the largest count byte, 85 records of three bytes, and no conversions are made beyond
    // kMaxRecordsWaiting.
    EXPECT_EQ(send({0x81}), std::vector<std::uint8_t>{255});
    EXPECT_EQ(chip.chip.conversions, static_cast<std::uint64_t>(SerialChip::kMaxRecordsWaiting));
}

TEST_F(SerialChipTest, RegisterFramesReachTheEmulatedChipsMemory)
{
    chip.chip.memory[0x123] = 0xDE;
    // Read frame: 0xC0, address 0x23 then 0x01 for 0x123, count 1; the answer is the stored byte.
    EXPECT_EQ(send({0xC0, 0x23, 0x01, 1}), std::vector<std::uint8_t>{0xDE});
    // Write frame of two bytes from 0x40, answered with 0xAA.
    EXPECT_EQ(send({0x40, 0x40, 0x00, 2, 0x11, 0x22}), std::vector<std::uint8_t>{0xAA});
    EXPECT_EQ(chip.chip.memory[0x40], 0x11);
    EXPECT_EQ(chip.chip.memory[0x41], 0x22);
    EXPECT_EQ(chip.frames.size(), 2u);
}

TEST(SimulatedChipTest, StartsWithAGainOfOneAndTheSignalGiven)
{
    SerialChip chip;
    PrepareSimulatedChip(chip, AdcSignalSettings{.level = -77});
    EXPECT_EQ(chip.chip.memory[60], 0x02);
    ASSERT_TRUE(chip.chip.adcWave);
    EXPECT_EQ(chip.chip.adcWave(0), -77);
}

TEST(SimulatedChipTest, RecordsComeAtTheRateAndAtMostWhatOneAnswerHolds)
{
    struct Case {
        double seconds;
        std::uint64_t made;
        int due;
    } cases[] = {{0.0, 0, 0}, {0.05, 0, 50}, {0.05, 50, 0}, {0.0999, 40, 59}, {1.0, 0, 85}, {-1.0, 0, 0}, {0.01, 20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RecordsDue(c.seconds, c.made, 1000.0), c.due) << c.seconds << " s, " << c.made << " made";
}

TEST(LinkedPtyTest, LinksThePortIntoTheProgramFolderAndRemovesItAfterwards)
{
    test::TempDir folder;
    const std::filesystem::path link = folder.path() / "ports" / "COM2";
    {
        std::filesystem::create_directories(link.parent_path());
        // A stale link pointing nowhere is already there, and the constructor must replace it with
        // one to the slave.
        std::filesystem::create_symlink("/dev/null-left-by-an-earlier-run", link);
        LinkedPty port(folder.path(), 2);
        EXPECT_EQ(port.link(), link);
        EXPECT_EQ(std::filesystem::read_symlink(link), port.pty().slavePath());
    }
    // Leaving the block destroys the port, which removes the link.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

} // namespace
} // namespace qm::tools
