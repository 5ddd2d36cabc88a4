#include "bench/core/bench_context.h"

#include "bench/core/bench_state.h"

namespace qm::bench {

BenchContext::BenchContext(platform::Clock& clock, platform::EventPump& pump, StatusSink& status)
    : ownedState_(std::make_unique<BenchState>()), state(*ownedState_), waits(clock, pump, &state.Busy),
      status(&status)
{
    // Refused link commands are reported in the status bar of the moment.
    state.Busy.setReporter([this](const std::string& text) {
        if (this->status != nullptr)
            this->status->setStatusText(0, text);
    });
}

BenchContext::~BenchContext() = default;

} // namespace qm::bench
