// Stream link throughput, producer to the main view, against the protocol's
// own limit on this machine, measured in the same run.
//
// Real path: the substitute producer's link code writes sample records; the
// viewer's receive thread copies them out, the process thread decodes them,
// the decoded flushes cross to the window thread in queued calls, and the
// main dialog (shown on the offscreen platform) takes every sample through
// its per-sample entry point, where it is counted.
//
// Anchor: the same producer code and the same handshake (copy event, mutex,
// copy out, empty event) with a consumer thread that does nothing else.
//
// Each round sends the same number of records along both, one after the
// other (the order alternating), and the round's ratio is the anchor's time
// over the real path's, i.e. samples per second reaching the view against
// samples per second the bare handshake carries. Every record is stamped
// 60 ms after the one before on its channel, so each is a decoder flush of
// its own: the most flushes the decoder can be made to do. A round counts
// only when every sample arrived, once and in order.
#include "tools/producer/stream_producer.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/link/enob_app.h"
#include "viewer/link/named_objects.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qm::viewer::LinkMessagePtr;
using qm::viewer::LinkNames;

constexpr int kRounds = 12;
constexpr auto kRoundTarget = 300ms; // length of a bare round; the real path's 10 ms batching tick is small beside it
constexpr int kChannels = 2;

LinkNames UniqueNames(const char* what)
{
    static int counter = 0;
    return LinkNames::WithPrefix("qmbench" + std::to_string(::getpid()) + "_" + what + std::to_string(counter++) + "_");
}

qm::tools::ProducerSizes Sizes()
{
    qm::tools::ProducerSizes s;
    s.toViewer = qm::viewer::kLinkHeaderSize + 4 * 100;
    return s;
}

// `count` records of `perMessage` samples, channels taking turns, values
// counting up per channel from `firstValue`, stamps 60 ms apart per channel.
std::vector<LinkMessagePtr> Records(int count, int perMessage, std::uint32_t& stamp, std::int32_t (&next)[kChannels])
{
    std::vector<LinkMessagePtr> out;
    out.reserve(static_cast<std::size_t>(count));
    std::vector<std::int32_t> values(static_cast<std::size_t>(perMessage));
    for (int m = 0; m < count; ++m) {
        const int channel = m % kChannels;
        for (auto& v : values)
            v = next[channel]++;
        if (channel == 0)
            stamp += 60;
        out.push_back(qm::tools::MakeSamplesMessage(static_cast<std::uint8_t>(channel), values.data(), values.size(),
            stamp));
    }
    return out;
}

bool SendAll(qm::tools::StreamProducer& producer, const std::vector<LinkMessagePtr>& records)
{
    for (const auto& r : records)
        if (!producer.Send(*r, 10s))
            return false;
    return true;
}

// The main dialog, counting at its entry point and checking the order.
class CountingView final : public qm::viewer::CDlgENOBView {
public:
    using CDlgENOBView::CDlgENOBView;

    void OnLiveSample(std::int32_t value, std::int32_t time, int channel) override
    {
        CDlgENOBView::OnLiveSample(value, time, channel);
        if (channel < 0 || channel >= kChannels || value != next_[channel]++)
            inOrder_ = false;
        if (++count_ == target_) {
            reachedAt_ = Clock::now();
            if (loop_)
                loop_->quit();
        }
    }
    void OnRunStart(std::uint8_t speedClass) override
    {
        CDlgENOBView::OnRunStart(speedClass);
        started_ = true;
    }

    // Runs the window thread's event loop until `target` samples in all have
    // arrived (or a generous bound passed); the time the last one arrived.
    std::optional<Clock::time_point> RunUntil(std::int64_t target)
    {
        target_ = target;
        if (count_ < target_) {
            QEventLoop loop;
            loop_ = &loop;
            QTimer::singleShot(60s, &loop, &QEventLoop::quit);
            loop.exec();
            loop_ = nullptr;
        }
        if (count_ != target_)
            return std::nullopt;
        return reachedAt_;
    }
    bool started() const { return started_; }
    bool inOrder() const { return inOrder_; }
    std::int64_t count() const { return count_; }
    // Queued calls the window thread has run for this dialog.
    std::uint64_t queuedCalls() const { return queuedCalls_; }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++queuedCalls_;
        return CDlgENOBView::event(e);
    }

private:
    std::int64_t count_ = 0;
    std::int64_t target_ = -1;
    std::int32_t next_[kChannels] = {};
    bool started_ = false;
    bool inOrder_ = true;
    std::uint64_t queuedCalls_ = 0;
    QEventLoop* loop_ = nullptr;
    Clock::time_point reachedAt_;
};

// The real application path, kept open across the rounds of one argument.
class RealPath {
public:
    RealPath() : producer_(UniqueNames("real"), Sizes()), app_(clock_, producer_.names())
    {
        ok_ = producer_.Create();
        view_ = std::make_unique<CountingView>(&app_);
        view_->show();
        ok_ = ok_ && app_.OpenLink();
        if (!ok_)
            return;
        std::thread start([&] { producer_.Send(*qm::tools::MakeRunStartMessage(5, qm::viewer::MonotonicTickMs()), 10s); });
        const auto deadline = Clock::now() + 20s;
        while (!view_->started() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        start.join();
        ok_ = view_->started();
        stamp_ = qm::viewer::MonotonicTickMs() + 1000000u;
    }
    ~RealPath()
    {
        view_.reset(); // closes the link first
        producer_.Remove();
    }
    bool ok() const { return ok_; }

    // Seconds for `count` records from the first write to the last sample in
    // the view; nothing when a sample was lost, repeated or out of order.
    std::optional<double> Round(int count, int perMessage)
    {
        const auto records = Records(count, perMessage, stamp_, next_);
        expected_ += static_cast<std::int64_t>(count) * perMessage;
        const std::uint64_t handOversBefore = view_->queuedCalls();
        const std::uint64_t batchesBefore = app_.processThread()->batches();
        Clock::time_point begin;
        bool sent = false;
        std::thread writer([&] {
            begin = Clock::now();
            sent = SendAll(producer_, records);
            writtenAt = Clock::now();
        });
        const long switchesBefore = MainSwitches();
        const auto end = view_->RunUntil(expected_);
        lastMainSwitches = MainSwitches() - switchesBefore;
        writer.join();
        // Anything past the expected count would be a duplicate: let it show.
        QCoreApplication::processEvents();
        if (!sent || !end || view_->count() != expected_ || !view_->inOrder())
            return std::nullopt;
        lastHandOvers = view_->queuedCalls() - handOversBefore;
        lastWriteSeconds = std::chrono::duration<double>(writtenAt - begin).count();
        lastBatches = app_.processThread()->batches() - batchesBefore;
        return std::chrono::duration<double>(*end - begin).count();
    }

    std::uint64_t lastHandOvers = 0;
    long lastMainSwitches = 0;
    static long MainSwitches()
    {
        std::ifstream in("/proc/thread-self/status");
        std::string line;
        long total = 0;
        while (std::getline(in, line))
            if (line.find("ctxt_switches") != std::string::npos)
                total += std::atol(line.substr(line.find(':') + 1).c_str());
        return total;
    }
    double lastWriteSeconds = 0;
    Clock::time_point writtenAt;
    std::uint64_t lastBatches = 0;

private:
    qm::platform::SystemClock clock_;
    qm::tools::StreamProducer producer_;
    qm::viewer::CENOBApp app_;
    std::unique_ptr<CountingView> view_;
    bool ok_ = false;
    std::uint32_t stamp_ = 0;
    std::int32_t next_[kChannels] = {};
    std::int64_t expected_ = 0;
};

// The anchor: the same handshake, consumed by a thread that does nothing else.
class BarePath {
public:
    BarePath() : producer_(UniqueNames("bare"), Sizes())
    {
        ok_ = producer_.Create();
        const LinkNames& n = producer_.names();
        copy_ = qm::viewer::NamedEvent::Open(n.dcCopyEvent);
        empty_ = qm::viewer::NamedEvent::Open(n.dcEmptyEvent);
        mutex_ = qm::viewer::NamedMutex::Open(n.dcMutex);
        mapping_ = qm::viewer::SharedMapping::Open(n.dcMapping);
        ok_ = ok_ && copy_ && empty_ && mutex_ && mapping_;
        if (ok_)
            consumer_ = std::thread([this] { Consume(); });
    }
    ~BarePath()
    {
        stop_.store(true);
        if (consumer_.joinable())
            consumer_.join();
        producer_.Remove();
    }
    bool ok() const { return ok_; }

    std::optional<double> Round(int count, int perMessage)
    {
        const auto records = Records(count, perMessage, stamp_, next_);
        const std::uint64_t target = taken_.load() + static_cast<std::uint64_t>(count);
        {
            std::lock_guard lock(doneMutex_);
            reached_ = false;
        }
        target_.store(target);
        Clock::time_point begin;
        bool sent = false;
        std::thread writer([&] {
            begin = Clock::now();
            sent = SendAll(producer_, records);
        });
        writer.join();
        {
            // Blocks like the window thread does, so that it takes no core from the two sides.
            std::unique_lock lock(doneMutex_);
            if (!done_.wait_for(lock, 60s, [&] { return reached_; }))
                return std::nullopt;
        }
        if (!sent || taken_.load() != target)
            return std::nullopt;
        return std::chrono::duration<double>(reachedAt_ - begin).count();
    }

private:
    void Consume()
    {
        std::vector<std::uint8_t> copy(Sizes().toViewer);
        while (!stop_.load(std::memory_order_relaxed)) {
            if (!copy_->Wait(50ms))
                continue;
            copy_->Reset();
            if (!mutex_->Lock(2000ms))
                continue;
            const std::size_t length = qm::viewer::ReadLe16(mapping_->data() + 6);
            std::memcpy(copy.data(), mapping_->data(), qm::viewer::kLinkHeaderSize + length);
            mutex_->Unlock();
            empty_->Set();
            if (taken_.fetch_add(1) + 1 == target_.load()) {
                std::lock_guard lock(doneMutex_);
                reachedAt_ = Clock::now();
                reached_ = true;
                done_.notify_all();
            }
        }
    }

    qm::tools::StreamProducer producer_;
    std::unique_ptr<qm::viewer::NamedEvent> copy_;
    std::unique_ptr<qm::viewer::NamedEvent> empty_;
    std::unique_ptr<qm::viewer::NamedMutex> mutex_;
    std::unique_ptr<qm::viewer::SharedMapping> mapping_;
    bool ok_ = false;
    std::thread consumer_;
    std::atomic<bool> stop_ {false};
    std::atomic<std::uint64_t> taken_ {0};
    std::atomic<std::uint64_t> target_ {0};
    std::mutex doneMutex_;
    std::condition_variable done_;
    Clock::time_point reachedAt_; // guarded by doneMutex_
    bool reached_ = false;        // guarded by doneMutex_
    std::uint32_t stamp_ = 0;
    std::int32_t next_[kChannels] = {};
};

std::map<int, std::vector<double>> gRatios; // per samples-per-message

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_LinkToViewAgainstBareHandshake(benchmark::State& state)
{
    const int perMessage = static_cast<int>(state.range(0));
    BarePath bare;
    RealPath real;
    if (!bare.ok() || !real.ok()) {
        state.SkipWithError("cannot set up the link objects or the viewer");
        return;
    }
    // Records per round: as many as the bare handshake carries in the target
    // time, at the better of two tries (a busy machine slows one down).
    int count = 2000;
    double fastest = 0;
    for (int i = 0; i < 2; ++i)
        if (auto t = bare.Round(count, perMessage); t && (fastest == 0 || *t < fastest))
            fastest = *t;
    if (fastest > 0)
        count = std::clamp(static_cast<int>(count * (std::chrono::duration<double>(kRoundTarget).count() / fastest)),
            500, 200000);
    count -= count % kChannels;

    std::vector<double> ratios;
    double handOvers = 0;
    double batches = 0;
    double bareSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        std::optional<double> r;
        std::optional<double> b;
        if (round++ % 2 == 0) {
            r = real.Round(count, perMessage);
            b = bare.Round(count, perMessage);
        } else {
            b = bare.Round(count, perMessage);
            r = real.Round(count, perMessage);
        }
        if (!r || !b) {
            state.SkipWithError(!r ? "samples were lost, repeated or reordered on the way to the view"
                                   : "the bare handshake lost records");
            return;
        }
        state.SetIterationTime(*r);
        ratios.push_back(*b / *r);
        // QM_BENCH_ROUNDS=1 shows each round (how much of the real path's time
        // the handshake itself took, and how much came after it).
        if (std::getenv("QM_BENCH_ROUNDS"))
            std::fprintf(stderr, "round %d: records written in %.1f ms, all samples in the view at %.1f ms; bare %.1f ms; "
                                 "%llu window calls, %llu process wake-ups, %ld window-thread switches\n",
                round, real.lastWriteSeconds * 1e3, *r * 1e3, *b * 1e3,
                static_cast<unsigned long long>(real.lastHandOvers), static_cast<unsigned long long>(real.lastBatches), real.lastMainSwitches);
        handOvers += static_cast<double>(real.lastHandOvers);
        batches += static_cast<double>(real.lastBatches);
        bareSeconds += *b;
    }
    const double rounds = static_cast<double>(ratios.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(rounds * count * perMessage));
    state.counters["records_per_round"] = count;
    state.counters["bare_samples_per_s"] = rounds * count * perMessage / bareSeconds;
    state.counters["process_wakeups_per_round"] = batches / rounds;
    state.counters["window_calls_per_round"] = handOvers / rounds;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = Median(ratios);
    gRatios[perMessage] = ratios;
}
BENCHMARK(BM_LinkToViewAgainstBareHandshake)
    ->Arg(1)
    ->Arg(100)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [perMessage, ratios] : gRatios) {
        if (ratios.empty())
            continue;
        std::printf("viewer link / bare handshake, %d sample%s per record, %zu rounds: min %.2f  median %.2f\n",
            perMessage, perMessage == 1 ? "" : "s", ratios.size(), *std::min_element(ratios.begin(), ratios.end()),
            Median(ratios));
    }
    return 0;
}
