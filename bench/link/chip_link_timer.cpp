#include "bench/link/chip_link_timer.h"

#include "bench/core/bench_state.h"

namespace qm::bench {

namespace {

constexpr std::int32_t kContinuousReadyMs = 2;

} // namespace

std::int32_t scaledAdcResult(std::uint8_t high, std::uint8_t middle, std::uint8_t low, std::int32_t divisor)
{
    std::int32_t v = high * 65536 + middle * 256 + low;
    if (v >= 0x800000)
        v -= 0x1000000;
    // Before the output bits are applied the divisor is still 0.
    if (divisor == 0)
        return v;
    return v / divisor;
}

ChipLinkTimer::ChipLinkTimer(BenchContext& context, ChipLink& link, Qm7200Commands& commands,
                             ChipLinkDefinitions& definitions)
    : context_(context), link_(link), commands_(commands), definitions_(definitions)
{
}

void ChipLinkTimer::tick()
{
    BenchState& state = context_.state;
    // The tick's link work is the program's own: while a wait handles events
    // it is skipped without a word, and a check that falls due then runs on
    // the first tick after the wait.
    const LinkTurn turn = state.Busy.take(LinkAsker::Background);
    if (++checkTicks_ >= kUsbCheckTicks) {
        const auto kind = state.ChipState.InterfaceKind;
        const bool usb = kind == kLinkSpi || kind == kLinkSpecial || kind == kLinkUart || kind == kLinkQm7200;
        if (usb && turn)
            link_.CheckUsb();
        if (!usb || turn)
            checkTicks_ = 0;
    }

    if (state.Acq.AdcContinuous && turn)
        continuousReading();

    if (++chartTicks_ > kChartEveryTicks) {
        if (state.Acq.ChartLive && analysis_ != nullptr) {
            const int samples = analysis_->sampleCount();
            if (samples > 1)
                analysis_->ChartFun(samples);
        }
        chartTicks_ = 0;
    }
}

void ChipLinkTimer::continuousReading()
{
    const std::uint8_t code = adcReadCode(definitions_.field(LinkField::CH).Value);
    if (commands_.WaitAdcReady(kContinuousReadyMs) != 0)
        return;
    if (commands_.ReadAdcData(code, definitions_.field(LinkField::SDOH).Value) != 0)
        return;
    // The reading just set the three value bytes to the bytes it stored in
    // the image; they are used even for fields no definition placed.
    const std::int32_t v = scaledAdcResult(definitions_.field(LinkField::ADCOH).Value,
                                           definitions_.field(LinkField::ADCOM).Value,
                                           definitions_.field(LinkField::ADCOL).Value,
                                           context_.state.Acq.AdcDivisor);
    if (adcSink_ != nullptr)
        adcSink_->showAdcResult(std::to_string(v));
}

} // namespace qm::bench
