// Any bytes as what the bench instruments answer: a scripted port answers
// each write with parts taken from the input, each after a delay, with
// failing queue looks and line errors mixed in. The probes of the options
// form and the protocol readers of the measurements run against it in
// virtual time.
#include "bench/core/bench_context.h"
#include "bench/core/bench_state.h"
#include "bench/link/port_probes.h"
#include "bench/instruments/instrument_protocols.h"
#include "bench/instruments/meter_reading_parser.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "tests/support/sim_instrument_port.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace qm::bench;
using qm::test::ScriptedInstrumentPort;

// The probes open the scripted port whatever name they ask for.
class ScriptedProbes final : public PortProbes {
public:
    ScriptedProbes(BenchContext& context, std::shared_ptr<ScriptedInstrumentPort> port)
        : PortProbes(context), port_(std::move(port))
    {
    }

protected:
    std::shared_ptr<qm::platform::SerialPort> OpenPort(const std::string&) override { return port_; }

private:
    std::shared_ptr<ScriptedInstrumentPort> port_;
};

// What the instrument sends after one write: up to three parts, each after
// its own delay, and sometimes failing queue looks or line errors.
void Answer(FuzzedDataProvider& in, ScriptedInstrumentPort& port)
{
    if (in.remaining_bytes() == 0)
        return; // the instrument has fallen silent
    const auto shape = in.ConsumeIntegral<std::uint8_t>();
    const int parts = shape & 0x03;
    for (int p = 0; p < parts; ++p) {
        const auto delay = in.ConsumeIntegralInRange<std::int64_t>(0, 1600);
        const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 600);
        const auto bytes = in.ConsumeBytes<std::uint8_t>(length);
        port.sendAfter(delay, bytes);
    }
    if (shape & 0x04)
        port.failingLooks = (shape >> 3) & 0x03;
    if (shape & 0x20)
        port.pendingLineErrors = (shape >> 6) | 0x08;
}

// QM_FUZZ_TRACE=1 prints what each operation gave (for writing seeds).
void Trace(const std::string& text)
{
    static const bool on = std::getenv("QM_FUZZ_TRACE") != nullptr;
    if (on)
        std::fprintf(stderr, "%s\n", text.c_str());
}

void CheckReport(const PortReport& report, const DevcRS232& record)
{
    Trace("probe: " + report.status);
    FUZZ_CHECK(report.panel == 1);
    FUZZ_CHECK(!report.status.empty());
    FUZZ_CHECK(report.ok == record.Opened);
    // A refused instrument leaves no port behind.
    FUZZ_CHECK(report.ok || !record.Port);
}

void CheckScratch(const BenchState& state)
{
    FUZZ_CHECK(state.Serial.BytesRead <= kSerialScratchSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // One context for all runs (its state holds half a megabyte of capture
    // buffer); what the instrument exchanges use is reset for every run.
    static qm::platform::VirtualClock clock;
    static qm::platform::CountingEventPump pump;
    static NullStatusSink status;
    static BenchContext context(clock, pump, status);
    clock = qm::platform::VirtualClock();
    clock.setIdleStep(in.ConsumeIntegralInRange<std::int64_t>(1, 64));
    BenchState& state = context.state;
    const auto forgetPorts = [&] {
        state.ChamberPort = DevcRS232{};
        state.FlukePort = DevcRS232{};
        state.PowerPort = DevcRS232{};
        state.MeterPorts.fill(DevcRS232{});
    };
    state.Serial = SerialScratch{};
    forgetPorts();

    auto port = std::make_shared<ScriptedInstrumentPort>(clock);
    port->setResponder([&in](ScriptedInstrumentPort& p, const ScriptedInstrumentPort::Write&) { Answer(in, p); });
    // Whatever the instrument sent before it was asked anything.
    Answer(in, *port);

    ScriptedProbes probes(context, port);
    InstrumentProtocols protocols(context);

    for (int operation = 0; operation < 4 && in.remaining_bytes() > 0; ++operation) {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            CheckReport(probes.SelectFluke(in.ConsumeIntegralInRange<int>(0, 15)), state.FlukePort);
            break;
        case 1:
            CheckReport(probes.SelectPower(in.ConsumeIntegralInRange<int>(0, 15)), state.PowerPort);
            break;
        case 2:
            CheckReport(probes.SelectChamber(in.ConsumeIntegralInRange<int>(0, 15)), state.ChamberPort);
            break;
        case 3: {
            const int meter = in.ConsumeIntegralInRange<int>(0, kMeterCount - 1);
            state.MeterPorts[static_cast<std::size_t>(meter)].Port = port;
            bool error = false;
            std::uint8_t flagA = 0;
            std::uint8_t flagB = 0;
            try {
                const double value = protocols.ReadMeter(meter, error, flagA, flagB);
                Trace("meter: " + std::to_string(value) + (error ? " error" : ""));
                FUZZ_CHECK(std::isfinite(value));
                FUZZ_CHECK(!error || value == 0.0);
                MeterUnitText(flagA, flagB);
            } catch (const MeterReadingError& e) {
                Trace(std::string("meter: ") + e.what());
                // A reply whose exponent is no digit ends the caller's run.
            }
            break;
        }
        case 4: {
            state.ChamberPort.Port = port;
            const int count = in.ConsumeIntegralInRange<int>(0, 99);
            const auto address = in.ConsumeIntegral<std::uint16_t>();
            const bool answered = protocols.ReadChamberWords(address, count);
            Trace("chamber read: " + std::to_string(answered));
            if (answered)
                for (int i = 0; i <= count; ++i)
                    Trace("  word " + std::to_string(protocols.ChamberReplyWord(i)));
            break;
        }
        case 5: {
            state.ChamberPort.Port = port;
            std::array<std::int32_t, 4> values{};
            for (auto& v : values)
                v = in.ConsumeIntegralInRange<std::int32_t>(-32768, 65535);
            const auto address = in.ConsumeIntegral<std::uint16_t>();
            const auto count = in.ConsumeIntegralInRange<std::size_t>(0, 4);
            Trace("chamber write: "
                + std::to_string(protocols.WriteChamberWords(address, std::span<const std::int32_t>(values.data(), count))));
            break;
        }
        case 6: {
            state.FlukePort.Port = port;
            const int length = protocols.ReadLine(state.FlukePort);
            Trace("line: " + protocols.LineText(length));
            FUZZ_CHECK(length >= 0 && length < kSerialScratchSize);
            FUZZ_CHECK(protocols.LineText(length).size() == static_cast<std::size_t>(length));
            break;
        }
        case 7: {
            state.PowerPort.Port = port;
            std::string reply = "unchanged";
            const bool answered = protocols.SendQuery(state.PowerPort, "*IDN?", reply);
            Trace("query: " + reply);
            if (!answered)
                FUZZ_CHECK(reply == "unchanged");
            else
                FUZZ_CHECK(!reply.empty());
            break;
        }
        }
        CheckScratch(state);
    }
    // The port answers from this run's input: no record keeps it.
    forgetPorts();
    return 0;
}
