/*
 * Tests ChipLinkTimer, driven one `tick()` at a time: the adapter check cadence for each link
 * kind, the live chart cadence, and continuous ADC reading on a QM7200 link. The ticker shares the
 * fixture's context, link, commands and definitions, and it gets a recording ADC sink and the
 * analysis stub before any tick. `checkTicks()` and `chartTicks()` expose its counters. The free
 * function scaledAdcResult is checked on its own.
 */
#include "bench/link/chip_link_timer.h"

#include "tests/bench/link/chip_link_fixture.h"

#include <gtest/gtest.h>

namespace qm::bench::test {
namespace {

class ChipLinkTimerTest : public ChipLinkFixture {
protected:
    ChipLinkTimerTest() : ticker(context, link, commands, definitions)
    {
        ticker.setAdcSink(&adc);
        ticker.setAnalysis(&analysis);
    }
    void ticks(int n)
    {
        for (int k = 0; k < n; ++k)
            ticker.tick();
    }
    ChipLinkTimer ticker;
    RecordingAdcSink adc;
};

// The check runs on the 3000th tick only for SPI, Special, UART and QM7200. Its counter returns to
// 0 on every kind. No adapter is plugged, so a check shows the not-connected text.
TEST_F(ChipLinkTimerTest, AdapterCheckRunsEvery3000TicksOnUsbKindsOnly)
{
    const struct {
        std::uint16_t kind;
        bool checks;
    } cases[] = {{kLinkRs232, false}, {kLinkSpi, true},  {kLinkSpecial, true},
                 {kLinkParallel, false}, {kLinkUart, true}, {kLinkQm7200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        state().ChipState.InterfaceKind = c.kind;
        status.setStatusText(0, "");
        ticker.ResetCheckTicks();
        const int before = usb.bulkOpenTries();
        ticks(2999);
        EXPECT_EQ(usb.bulkOpenTries(), before);
        EXPECT_EQ(ticker.checkTicks(), 2999u);
        ticks(1);
        EXPECT_EQ(ticker.checkTicks(), 0u); // back to 0 on every kind
        EXPECT_EQ(usb.bulkOpenTries() > before, c.checks);
        EXPECT_EQ(status.statusText(0), c.checks ? "USB not Connect !!!" : "");
    }
}

TEST_F(ChipLinkTimerTest, ResetCheckTicksPostponesTheCheck)
{
    state().ChipState.InterfaceKind = kLinkQm7200;
    ticks(2000);
    // Resetting after 2000 ticks restarts the count, so the check needs a full 3000 more ticks.
    ticker.ResetCheckTicks();
    ticks(2999);
    EXPECT_EQ(usb.bulkOpenTries(), 0);
    ticks(1);
    EXPECT_EQ(usb.bulkOpenTries(), 32);
}

// The three bytes form a 24-bit two's-complement value that is divided toward zero. FF FF FE is
// -2, and -2 / 256 gives 0, not -1. FF FE FF is -257, which gives -1. Divisor 0 returns the raw
// value.
TEST(ScaledAdcResult, SignExtendsTheResultAndDividesTowardZero)
{
    const struct {
        std::uint8_t h, m, l;
        std::int32_t divisor;
        std::int32_t expected;
    } cases[] = {
        {0xFF, 0xFF, 0xFE, 1, -2},      {0xFF, 0xFF, 0xFE, 256, 0},   {0x7F, 0xFF, 0xFF, 1, 8388607},
        {0x80, 0x00, 0x00, 1, -8388608}, {0xFF, 0xFF, 0x00, 256, -1}, {0x01, 0x00, 0x00, 65536, 1},
        {0xFF, 0xFE, 0xFF, 256, -1},     {0x00, 0x01, 0x00, 0, 256},  {0xFF, 0xFF, 0xFF, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaledAdcResult(c.h, c.m, c.l, c.divisor), c.expected)
            << int(c.h) << " " << int(c.m) << " " << int(c.l) << " / " << c.divisor;
}

TEST_F(ChipLinkTimerTest, ContinuousReadingShowsTheScaledResultInDecimal)
{
    connect(false, kLinkQm7200);
    state().Acq.AdcContinuous = true;
    definitions.define(LinkField::ADCOH, 0x40, 8, 0);
    definitions.define(LinkField::ADCOM, 0x41, 8, 0);
    definitions.define(LinkField::ADCOL, 0x42, 8, 0);
    definitions.setFieldValue(LinkField::CH, 1);
    definitions.setFieldValue(LinkField::SDOH, 1);
    chip().adcResults[4] = {0xFF, 0xFF, 0xFE};
    state().Acq.AdcDivisor = 1;
    ticks(1);
    // One tick sends a status frame and then a result request. The result -2 goes to the sink in
    // decimal, and its low byte lands in the image at ADCOL's address 0x42.
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xC4, 0x06, 0x00}, {0xC4, 0x02, 0x04, 0x18, 0x00, 0x01}}));
    EXPECT_EQ(adc.results, std::vector<std::string>{"-2"});
    EXPECT_EQ(state().ChipState.RegImage[0x42], 0xFE);
    state().Acq.AdcDivisor = 256;
    ticks(1);
    EXPECT_EQ(adc.results.back(), "0");
}

TEST_F(ChipLinkTimerTest, ContinuousReadingBeforeTheOutputBitsAreSetDoesNotDivideByZero)
{
    connect(false, kLinkQm7200);
    state().Acq.AdcContinuous = true;
    state().Acq.AdcDivisor = 0;
    // Divisor 0 is the state before the output bits are set; the raw 256 is shown.
    chip().adcResults[2] = {0x00, 0x01, 0x00};
    ticks(1);
    EXPECT_EQ(adc.results, std::vector<std::string>{"256"});
}

TEST_F(ChipLinkTimerTest, ContinuousReadingSkipsATickWhenTheConverterIsNotReady)
{
    connect(false, kLinkQm7200);
    state().Acq.AdcContinuous = true;
    state().Acq.AdcDivisor = 1;
    // While the chip reports not ready, only status frames go out and no result is produced. A
    // status value of 0x33 also produces none.
    chip().readyDefault = 0x01;
    ticks(1);
    EXPECT_TRUE(adc.results.empty());
    for (const auto& f : frames())
        EXPECT_EQ(f, (Bytes{0xC4, 0x06, 0x00}));
    chip().readyDefault = 0x00;
    chip().adcStatus = 0x33;
    ticks(1);
    EXPECT_TRUE(adc.results.empty());
}

TEST_F(ChipLinkTimerTest, NoReadingWhileContinuousReadingIsOff)
{
    connect(false, kLinkQm7200);
    ticks(10);
    EXPECT_TRUE(usb.wire().empty());
}

// With ChartLive set, the chart refreshes on every 26th tick, passing the sample count, but only
// when there is more than one sample. When charting is off, the counter stays at 0.
TEST_F(ChipLinkTimerTest, LiveChartIsRefreshedEvery26thTick)
{
    state().Acq.ChartLive = true;
    analysis.samples = 2;
    ticks(25);
    EXPECT_TRUE(analysis.charted.empty());
    ticks(1);
    EXPECT_EQ(analysis.charted, std::vector<int>{2});
    ticks(26);
    EXPECT_EQ(analysis.charted, (std::vector<int>{2, 2}));

    analysis.samples = 1; // one sample is no chart
    ticks(26);
    EXPECT_EQ(analysis.charted.size(), 2u);
    state().Acq.ChartLive = false;
    analysis.samples = 100;
    ticks(26);
    EXPECT_EQ(analysis.charted.size(), 2u);
    EXPECT_EQ(ticker.chartTicks(), 0);
}

} // namespace
} // namespace qm::bench::test
