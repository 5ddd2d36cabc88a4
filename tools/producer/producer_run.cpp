/*
 * Drives one run of the substitute producer over a StreamProducer. It sends a window-handle
 * request, then retries the run-start message until a viewer takes it. Every 10 ms it sends each
 * channel the samples due at the speed class's rate, drawn from a per-channel synthetic signal.
 * Channel 0's samples are kept and reduced to seven noise figures, which are sent just before the
 * run end. Viewer messages are drained between packets and tallied in a ProducerReport.
 */
#include "tools/producer/producer_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace qm::tools {

namespace {

// Wait per packet for the viewer to take the previous record; a packet that times out is counted
// as unsent and not retried.
constexpr auto kSendTimeout = std::chrono::milliseconds(200);
// The figures and run end get a longer wait, as they close the run and are sent only once.
constexpr auto kClosingTimeout = std::chrono::milliseconds(3000);
constexpr int kPacketMs = 10;
constexpr double kFullScale = 16777216.0; // 24-bit codes
// One code is 2.5 V over 2^23 codes, about 298 nV, which turns code spreads into nanovolts.
constexpr double kVoltsPerCode = 2.5 / 8388608.0;

// Base-10 only; `out` is left untouched on failure. The empty test is needed because strtol leaves
// `end` at the terminator for "", which would otherwise pass.
bool ParseInt(const std::string& text, int low, int high, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

// A slow sine over a DC level plus a few codes of noise, so that the viewer
// has both a curve and noise figures to show.
class SignalSource {
public:
    // The multiplier is odd, so channels 0 to 4 get distinct seeds and distinct noise sequences.
    explicit SignalSource(int channel) : state_(0x9E3779B9u * static_cast<std::uint32_t>(channel + 1)), channel_(channel) {}

    std::int32_t Next(double t)
    {
        state_ = state_ * 1664525u + 1013904223u;
        // The top four bits give 0 to 15, so the noise spans -8 to +7 codes.
        const int noise = static_cast<int>(state_ >> 28) - 8;
        // Each channel sits on its own DC level, e.g. channel 2 at 300000 codes, with a 2000-code
        // sine of period 2 s.
        const double level = 100000.0 * (channel_ + 1) + 2000.0 * std::sin(2.0 * 3.14159265358979 * 0.5 * t);
        return static_cast<std::int32_t>(level) + noise;
    }

private:
    std::uint32_t state_;
    int channel_;
};

// Only the first Receive may wait up to `wait`; after that, wait is zero, so the loop drains
// queued messages without blocking again. A window-handle reply shorter than 4 bytes is logged as
// a generic message.
void ReadViewer(StreamProducer& producer, ProducerReport& report, std::ostream& log, std::chrono::milliseconds wait)
{
    while (auto m = producer.Receive(wait)) {
        wait = std::chrono::milliseconds(0);
        if (m->type() == viewer::kLinkClick) {
            ++report.clicks;
            log << "viewer: click\n";
        } else if (m->type() == viewer::kLinkWindowHandle && m->payloadLength() >= 4) {
            ++report.handleReplies;
            report.lastHandle = viewer::ReadLe32(m->payload());
            log << "viewer: window handle " << report.lastHandle << "\n";
        } else {
            log << "viewer: message of type " << int(m->type()) << "\n";
        }
    }
    log.flush();
}

} // namespace

// Doubles per class: class 0 gives 5 samples/s, class 5 gives 160, class 10 gives 5120.
double SampleRate(int speedClass)
{
    return 5.0 * std::pow(2.0, speedClass);
}

std::string ProducerUsage()
{
    return "usage: enob_producer [--channels 1-5] [--speed 0-10] [--seconds S] [--stay] [--prefix P]\n";
}

// Arguments are handled in order, so a repeated flag overrides the earlier one. On failure,
// options may already be partly changed. The `value` lambda consumes the next argument and sets
// its own error, which the range checks keep.
bool ParseProducerOptions(const std::vector<std::string>& args, ProducerOptions& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--stay") {
            options.stay = true;
        } else if (a == "--channels") {
            if (!value(v) || !ParseInt(v, 1, 5, options.channels)) {
                error = error.empty() ? "--channels takes 1 to 5" : error;
                return false;
            }
        } else if (a == "--speed") {
            if (!value(v) || !ParseInt(v, 0, 10, options.speedClass)) {
                error = error.empty() ? "--speed takes 0 to 10" : error;
                return false;
            }
        } else if (a == "--seconds") {
            if (!value(v))
                return false;
            char* end = nullptr;
            options.seconds = std::strtod(v.c_str(), &end);
            // The negated comparison also rejects NaN.
            if (v.empty() || *end != '\0' || !(options.seconds >= 0.0) || options.seconds > 1e6) {
                error = "--seconds takes a number of seconds";
                return false;
            }
        } else if (a == "--prefix") {
            if (!value(v))
                return false;
            if (v.find('/') != std::string::npos) {
                error = "--prefix may not contain '/'";
                return false;
            }
            options.prefix = v;
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    return true;
}

// All zeros for an empty block. RMS is the population deviation about the mean, floored at 1e-9,
// and peak-to-peak is floored at 1 code, so the logarithms stay finite for a constant block.
// Example: rms 4 codes gives Nrms = log2(2^24/4) = 22 bits and ENOB ≈ 22 − 1.79 = 20.21; pp 16
// gives CNFREE 20.
void ComputeFigures(const std::vector<std::int32_t>& codes, double (&figures)[7])
{
    std::fill(std::begin(figures), std::end(figures), 0.0);
    if (codes.empty())
        return;
    double sum = 0;
    std::int32_t lo = codes.front();
    std::int32_t hi = codes.front();
    for (std::int32_t c : codes) {
        sum += c;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    const double mean = sum / static_cast<double>(codes.size());
    double sq = 0;
    for (std::int32_t c : codes)
        sq += (c - mean) * (c - mean);
    const double rms = std::max(std::sqrt(sq / static_cast<double>(codes.size())), 1e-9);
    const double pp = std::max(static_cast<double>(hi) - lo, 1.0);
    figures[0] = pp * kVoltsPerCode * 1e9;            // VPP, nV
    figures[1] = rms * kVoltsPerCode * 1e9;           // VRMS, nV
    figures[2] = std::log2(kFullScale / rms);         // Nrms, bits
    figures[3] = std::log2(kFullScale / (rms * std::sqrt(12.0))); // ENOB
    figures[4] = rms;                                 // CRMS, codes
    figures[5] = pp;                                  // CNrs, codes
    figures[6] = std::log2(kFullScale / pp);          // CNFREE, bits
}

ProducerReport RunProducer(StreamProducer& producer, const ProducerOptions& options, const std::atomic<bool>& stop,
    std::ostream& log, std::vector<SentSample>* sent)
{
    using clock = std::chrono::steady_clock;
    ProducerReport report;
    auto send = [&](const viewer::LinkMessage& m) {
        if (producer.Send(m, kSendTimeout))
            return true;
        ++report.packetsUnsent;
        return false;
    };

    // The run starts once a viewer has taken the window-handle request, so
    // that the run start is not lost on a viewer started after us.
    send(*MakeHandleRequestMessage(viewer::MonotonicTickMs()));
    log << "waiting for the viewer\n" << std::flush;
    const auto runStart = MakeRunStartMessage(static_cast<std::uint8_t>(options.speedClass), 0);
    for (;;) {
        // Stopping before any viewer connects returns without sending run start, figures or run
        // end.
        if (stop.load())
            return report;
        // The time is refreshed on each retry, so the taken message carries the time of the
        // attempt that succeeded.
        runStart->setTime(viewer::MonotonicTickMs());
        if (producer.Send(*runStart, kSendTimeout))
            break;
    }
    log << "viewer connected, run started\n" << std::flush;

    std::vector<SignalSource> sources;
    for (int c = 0; c < options.channels; ++c)
        sources.emplace_back(c);
    // Fractional samples are carried per channel. At speed 0 each packet adds 0.05, so a sample
    // goes out every 20 packets. At speed 5 it adds 1.6, giving counts of 1, 2, 1, 2, 2….
    std::vector<double> due(static_cast<std::size_t>(options.channels), 0.0);
    std::vector<std::int32_t> channel0;
    const double perPacket = SampleRate(options.speedClass) * kPacketMs / 1000.0;
    const auto start = clock::now();
    // Deadlines advance in fixed 10 ms steps from the start, so a slow pass does not add drift;
    // sleep_until returns at once until the loop catches up.
    auto next = start;
    std::vector<std::int32_t> values;
    std::uint64_t produced = 0;
    while (!stop.load()) {
        const double t = std::chrono::duration<double>(clock::now() - start).count();
        if (t >= options.seconds)
            break;
        for (int c = 0; c < options.channels; ++c) {
            due[static_cast<std::size_t>(c)] += perPacket;
            const auto count = static_cast<std::size_t>(due[static_cast<std::size_t>(c)]);
            if (count == 0)
                continue;
            due[static_cast<std::size_t>(c)] -= static_cast<double>(count);
            values.clear();
            for (std::size_t i = 0; i < count; ++i)
                values.push_back(sources[static_cast<std::size_t>(c)].Next(t + static_cast<double>(produced++) * 1e-9));
            // Channel 0 is kept whether or not the packet is taken, so the figures cover generated
            // samples.
            if (c == 0)
                channel0.insert(channel0.end(), values.begin(), values.end());
            if (send(*MakeSamplesMessage(static_cast<std::uint8_t>(c), values.data(), values.size(),
                    viewer::MonotonicTickMs()))) {
                ++report.packetsSent;
                report.samplesSent += count;
                // Only packets the viewer took reach `sent`.
                if (sent)
                    for (std::int32_t v : values)
                        sent->push_back({c, v});
            }
        }
        ReadViewer(producer, report, log, std::chrono::milliseconds(0));
        next += std::chrono::milliseconds(kPacketMs);
        std::this_thread::sleep_until(next);
    }

    double figures[7];
    ComputeFigures(channel0, figures);
    // Figures go before run end; each failure adds to packetsUnsent.
    for (const auto& m : {MakeFiguresMessage(figures, viewer::MonotonicTickMs()), MakeRunEndMessage(viewer::MonotonicTickMs())}) {
        if (!producer.Send(*m, kClosingTimeout))
            ++report.packetsUnsent;
    }
    log << "run ended: " << report.packetsSent << " packets, " << report.samplesSent << " samples sent, "
        << report.packetsUnsent << " messages not taken\n";
    // With --stay, keep answering in 100 ms waits until stopped; the last drain catches messages
    // that came with the stop.
    while (options.stay && !stop.load())
        ReadViewer(producer, report, log, std::chrono::milliseconds(100));
    ReadViewer(producer, report, log, std::chrono::milliseconds(0));
    return report;
}

} // namespace qm::tools
