#pragma once
// The work of the chip link's 100 ms tick: the 5-minute adapter check, the
// continuous ADC reading and the analysis form's live chart.
#include "bench/link/chip_link.h"
#include "bench/link/qm7200_commands.h"

#include <cstdint>
#include <string>

namespace qm::bench {

constexpr std::uint32_t kUsbCheckTicks = 3000; // 5 minutes of 100 ms ticks
constexpr std::int32_t kChartEveryTicks = 25;  // chart on the tick after the 25th

class ChipLinkTimer {
public:
    ChipLinkTimer(BenchContext& context, ChipLink& link, Qm7200Commands& commands,
                  ChipLinkDefinitions& definitions);

    void setAdcSink(AdcResultSink* sink) { adcSink_ = sink; }
    void setAnalysis(AnalysisChartHook* analysis) { analysis_ = analysis; }

    void ResetCheckTicks() { checkTicks_ = 0; }
    void tick();

    std::uint32_t checkTicks() const { return checkTicks_; }
    std::int32_t chartTicks() const { return chartTicks_; }

private:
    void continuousReading();

    BenchContext& context_;
    ChipLink& link_;
    Qm7200Commands& commands_;
    ChipLinkDefinitions& definitions_;
    AdcResultSink* adcSink_ = nullptr;
    AnalysisChartHook* analysis_ = nullptr;
    std::uint32_t checkTicks_ = 0;
    std::int32_t chartTicks_ = 0;
};

// The ADC result of the three result bytes, high first, as a signed 24-bit
// value divided by the output-bits divisor (truncating toward zero). A divisor
// not yet set (0) leaves the value undivided.
std::int32_t scaledAdcResult(std::uint8_t high, std::uint8_t middle, std::uint8_t low, std::int32_t divisor);

} // namespace qm::bench
