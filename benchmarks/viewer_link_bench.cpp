// Stream link throughput inside one process: the producer's link code on a
// thread of its own, and the viewer's whole way to the main dialog, against
// the bare handshake, interleaved round by round.
//
// Real path: the substitute producer's link code writes sample records; the
// viewer's receive thread copies each one out through the object's
// descriptor, the process thread decodes it, the decoded flushes cross to
// the window thread, and the "ENOB View" dialog (shown on the offscreen
// platform) feeds the grid, the record store and the plots. A trial ends
// when the last sample has reached the dialog's entry point; it counts only
// when every sample arrived there once and in order, and the grid, the
// store and both plots hold every sample of the run that is open at its end.
//
// Anchor: the same producer code and the same handshake (copy event, mutex,
// copy out of the mapping, empty event) with a thread that does nothing
// else, at its best: copying straight out of a mapping of its own.
//
// Each round runs both with both ends on one CPU and with the producer on
// one CPU and the consumer (the bare thread, or all the viewer's threads) on
// another, and compares the better trial of each side. The CPUs are the
// first two the program may use (taskset -c A,B), or QM_BENCH_CPUS=A,B.
//
//   viewer_link_bench [1|100]     samples per record; both when not given
//   QM_LINK_ROUNDS=N              rounds per size (12)
#include "benchmarks/link_bench_support.h"
#include "tools/producer/stream_producer.h"
#include "viewer/app/dlg_enob_view.h"
#include "viewer/dialogs/dlg_curve_display.h"
#include "viewer/dialogs/dlg_enob_grid.h"
#include "viewer/plot/data_show.h"
#include "viewer/link/enob_app.h"
#include "viewer/link/sample_lanes.h"
#include "viewer/objects/named_objects.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace qm::bench;
using qm::viewer::LinkMessagePtr;
using qm::viewer::LinkNames;

constexpr auto kTrialLimit = 60s;

double ThreadCpuSeconds()
{
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

LinkNames UniqueNames(const char* what)
{
    return LinkNames::WithPrefix("qmbench" + std::to_string(::getpid()) + "_" + what + "_");
}

qm::tools::ProducerSizes Sizes()
{
    qm::tools::ProducerSizes s;
    s.toViewer = qm::viewer::kLinkHeaderSize + 4 * 100;
    return s;
}

// Writes every record on a thread pinned to the producer's CPU; the time the
// first write began.
std::optional<Clock::time_point> SendAll(qm::tools::StreamProducer& producer, const RoundRecords& round, int cpu,
    std::thread& writer)
{
    std::optional<Clock::time_point> begin;
    std::atomic<bool> started {false};
    writer = std::thread([&producer, &round, cpu, &begin, &started] {
        ::pthread_setname_np(::pthread_self(), "producer");
        PinThisThread(cpu);
        begin = Clock::now();
        started.store(true);
        for (const auto& r : round.records)
            if (!producer.Send(*r, 10s))
                return;
    });
    while (!started.load())
        std::this_thread::yield();
    return begin;
}

// The main dialog, counting at its entry point and checking the order.
class CountingView final : public qm::viewer::CDlgENOBView {
public:
    using CDlgENOBView::CDlgENOBView;

    void OnLiveFlushes(const qm::viewer::LiveFlushes& flushes) override
    {
        ++handOvers_;
        // Timed only when asked: reading a thread's processor time is a
        // system call, which would otherwise weigh on every hand-over.
        if (timeIntake_) {
            const double cpuBefore = ThreadCpuSeconds();
            CDlgENOBView::OnLiveFlushes(flushes);
            intakeSeconds_ += ThreadCpuSeconds() - cpuBefore;
        } else {
            CDlgENOBView::OnLiveFlushes(flushes);
        }
        flushes.ForEachRun([&](int channel, std::span<const qm::viewer::LiveSample> run) {
            if (channel < 0 || channel >= kStreamChannels) {
                inOrder_ = false;
                return;
            }
            // Every sample compared with StreamValue, without a branch or a
            // multiplication per sample: its noise term grows by a constant
            // from one index to the next. Four at a time, so that the check
            // weighs on the window thread as little as it can.
            std::uint32_t hash = static_cast<std::uint32_t>(next_[channel]) * kStreamNoiseStep;
            const std::int32_t level = StreamValue(channel, 0) - StreamNoise(0);
            std::size_t i = 0;
            __m128i differ4 = _mm_setzero_si128();
            const __m128i level4 = _mm_set1_epi32(level);
            const __m128i step4 = _mm_set1_epi32(static_cast<std::int32_t>(4 * kStreamNoiseStep));
            __m128i hash4 = _mm_setr_epi32(static_cast<std::int32_t>(hash),
                static_cast<std::int32_t>(hash + kStreamNoiseStep), static_cast<std::int32_t>(hash + 2 * kStreamNoiseStep),
                static_cast<std::int32_t>(hash + 3 * kStreamNoiseStep));
            for (; i + 4 <= run.size(); i += 4) {
                __m128i values, times;
                qm::viewer::LoadFourSamples(&run[i], values, times);
                const __m128i expected = _mm_add_epi32(level4, _mm_srli_epi32(hash4, kStreamNoiseShift));
                differ4 = _mm_or_si128(differ4, _mm_xor_si128(values, expected));
                hash4 = _mm_add_epi32(hash4, step4);
            }
            hash += static_cast<std::uint32_t>(i) * kStreamNoiseStep;
            std::int32_t differ = _mm_movemask_epi8(_mm_cmpeq_epi32(differ4, _mm_setzero_si128())) != 0xFFFF;
            for (; i < run.size(); ++i) {
                differ |= run[i].value ^ (level + static_cast<std::int32_t>(hash >> kStreamNoiseShift));
                hash += kStreamNoiseStep;
            }
            next_[channel] += static_cast<std::int32_t>(run.size());
            inOrder_ = inOrder_ && differ == 0;
        });
        count_ += static_cast<std::int64_t>(flushes.samples.size());
        if (count_ >= target_ && loop_) {
            reachedAt_ = Clock::now();
            loop_->quit();
        }
    }
    void OnRunStart(std::uint8_t speedClass) override
    {
        CDlgENOBView::OnRunStart(speedClass);
        ++runStarts_;
    }

    // Runs the window thread's event loop until `target` samples in all have
    // arrived (or the limit passed); the time the last one arrived.
    std::optional<Clock::time_point> RunUntil(std::int64_t target)
    {
        target_ = target;
        if (count_ < target_) {
            QEventLoop loop;
            loop_ = &loop;
            QTimer::singleShot(kTrialLimit, &loop, &QEventLoop::quit);
            loop.exec();
            loop_ = nullptr;
        }
        if (count_ != target_)
            return std::nullopt;
        return reachedAt_;
    }
    bool inOrder() const { return inOrder_; }
    // Processor time the dialog's intake of samples took so far.
    double intakeSeconds() const { return intakeSeconds_; }
    // Hand-overs of samples the dialog took so far.
    std::int64_t handOvers() const { return handOvers_; }
    std::int64_t count() const { return count_; }
    int runStarts() const { return runStarts_; }

private:
    std::int64_t count_ = 0;
    std::int64_t target_ = -1;
    std::int32_t next_[kStreamChannels] = {};
    bool inOrder_ = true;
    int runStarts_ = 0;
    double intakeSeconds_ = 0;
    const bool timeIntake_ = DetailWanted();
    std::int64_t handOvers_ = 0;
    QEventLoop* loop_ = nullptr;
    Clock::time_point reachedAt_;
};

// The real application path, kept open across the rounds of one size.
class RealPath {
public:
    RealPath() : producer_(UniqueNames("real"), Sizes()), app_(clock_, producer_.names())
    {
        ok_ = producer_.Create();
        view_ = std::make_unique<CountingView>(&app_);
        view_->show();
        ok_ = ok_ && app_.OpenLink();
    }
    ~RealPath()
    {
        view_.reset(); // closes the link first
        producer_.Remove();
    }
    bool ok() const { return ok_; }

    // Seconds from the first write to the last sample in the dialog; nothing
    // (and `fault` says why) when a sample was lost, repeated or reordered or
    // a consumer missed one.
    std::optional<double> Trial(const RoundRecords& round, const CpuPair& cpus, Placement placement, std::string& fault)
    {
        PinProcess(0, ConsumerCpu(cpus, placement));
        const ThreadUses before = DetailWanted() ? ReadThreadUse(0) : ThreadUses {};
        const double intakeBefore = view_->intakeSeconds();
        const std::int64_t handOversBefore = view_->handOvers();
        expected_ += round.samples;
        std::thread writer;
        const auto begin = SendAll(producer_, round, cpus.producer, writer);
        const auto end = view_->RunUntil(expected_);
        writer.join();
        // Anything past the expected count would be a duplicate: let it show.
        QCoreApplication::processEvents();
        if (DetailWanted()) {
            PrintThreadUse(PlacementName(placement), before, ReadThreadUse(0), static_cast<int>(round.records.size()));
            const auto records = static_cast<double>(round.records.size());
            std::printf("    of which the dialog's intake of samples %.2f us a record, in %.1f records a hand-over\n",
                (view_->intakeSeconds() - intakeBefore) * 1e6 / records,
                records / static_cast<double>(std::max<std::int64_t>(1, view_->handOvers() - handOversBefore)));
        }
        if (!end || view_->count() != expected_ || !view_->inOrder()) {
            fault = "samples were lost, repeated or reordered on the way to the dialog";
            return std::nullopt;
        }
        if (!ConsumersHoldTheLastRun(round)) {
            fault = "the grid, the record store or a plot missed samples of the run";
            return std::nullopt;
        }
        return std::chrono::duration<double>(*end - *begin).count();
    }

private:
    bool ConsumersHoldTheLastRun(const RoundRecords& round)
    {
        const std::int64_t run = round.lastRun[0] + round.lastRun[1];
        const auto plotted = [&](int channel) {
            return static_cast<std::int64_t>(view_->curveDialog()->plot(channel)->WithView(
                [](const qm::viewer::PlotView& v) { return v.points().count; }));
        };
        return static_cast<std::int64_t>(view_->gridDialog()->values().Count()) == run
            && static_cast<std::int64_t>(view_->curveDialog()->liveStore().Count()) == run
            && plotted(0) == round.lastRun[0] && plotted(1) == round.lastRun[1];
    }

    qm::platform::SystemClock clock_;
    qm::tools::StreamProducer producer_;
    qm::viewer::CENOBApp app_;
    std::unique_ptr<CountingView> view_;
    bool ok_ = false;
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
        const int fd = ::shm_open(qm::viewer::PosixObjectName(n.dcMapping).c_str(), O_RDWR, 0);
        if (fd >= 0) {
            void* p = ::mmap(nullptr, Sizes().toViewer, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ::close(fd);
            mapping_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
        }
        ok_ = ok_ && copy_ && empty_ && mutex_ && mapping_;
        if (ok_)
            consumer_ = std::thread([this] { Consume(); });
        while (ok_ && consumerTid_.load() == 0)
            std::this_thread::yield();
    }
    ~BarePath()
    {
        stop_.store(true);
        if (consumer_.joinable())
            consumer_.join();
        if (mapping_)
            ::munmap(mapping_, Sizes().toViewer);
        producer_.Remove();
    }
    bool ok() const { return ok_; }

    std::optional<double> Trial(const RoundRecords& round, const CpuPair& cpus, Placement placement)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(ConsumerCpu(cpus, placement), &set);
        ::sched_setaffinity(consumerTid_.load(), sizeof set, &set);
        const std::uint64_t target = taken_.load() + round.records.size();
        {
            std::lock_guard lock(doneMutex_);
            reached_ = false;
        }
        target_.store(target);
        const ThreadUses before = DetailWanted() ? ReadThreadUse(0) : ThreadUses {};
        std::thread writer;
        const auto begin = SendAll(producer_, round, cpus.producer, writer);
        writer.join();
        if (DetailWanted())
            PrintThreadUse(PlacementName(placement), before, ReadThreadUse(0), static_cast<int>(round.records.size()));
        {
            // Blocks like the window thread does, so that it takes no CPU from the two sides.
            std::unique_lock lock(doneMutex_);
            if (!done_.wait_for(lock, kTrialLimit, [&] { return reached_; }))
                return std::nullopt;
        }
        if (taken_.load() != target)
            return std::nullopt;
        return std::chrono::duration<double>(reachedAt_ - *begin).count();
    }

private:
    void Consume()
    {
        ::pthread_setname_np(::pthread_self(), "bare consumer");
        consumerTid_.store(::gettid());
        std::vector<std::uint8_t> copy(Sizes().toViewer);
        while (!stop_.load(std::memory_order_relaxed)) {
            if (!copy_->Wait(50ms))
                continue;
            copy_->Reset();
            if (!mutex_->Lock(2000ms))
                continue;
            const std::size_t length = qm::viewer::ReadLe16(mapping_ + qm::viewer::link_offset::kLength);
            std::memcpy(copy.data(), mapping_, qm::viewer::kLinkHeaderSize + length);
            mutex_->Unlock();
            empty_->Set();
            if (taken_.fetch_add(1) + 1 == target_.load()) {
                const auto now = Clock::now();
                std::lock_guard lock(doneMutex_);
                reachedAt_ = now;
                reached_ = true;
                done_.notify_all();
            }
        }
    }

    qm::tools::StreamProducer producer_;
    std::unique_ptr<qm::viewer::NamedEvent> copy_;
    std::unique_ptr<qm::viewer::NamedEvent> empty_;
    std::unique_ptr<qm::viewer::NamedMutex> mutex_;
    std::uint8_t* mapping_ = nullptr;
    bool ok_ = false;
    std::thread consumer_;
    std::atomic<pid_t> consumerTid_ {0};
    std::atomic<bool> stop_ {false};
    std::atomic<std::uint64_t> taken_ {0};
    std::mutex doneMutex_;
    std::condition_variable done_;
    std::atomic<std::uint64_t> target_ {0};
    Clock::time_point reachedAt_; // guarded by doneMutex_
    bool reached_ = false;         // guarded by doneMutex_
};

bool RunSize(int perRecord, int rounds, const CpuPair& cpus)
{
    BarePath bare;
    RealPath real;
    if (!bare.ok() || !real.ok()) {
        std::fprintf(stderr, "viewer_link_bench: cannot set up the link objects or the viewer\n");
        return false;
    }
    return RunRounds("viewer_link_bench", "viewer link (in one process, to the dialog) / bare handshake", perRecord,
        rounds, [&](bool isReal, Placement placement, const RoundRecords& records, std::string& fault) {
            return isReal ? real.Trial(records, cpus, placement, fault) : bare.Trial(records, cpus, placement);
        });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::pthread_setname_np(::pthread_self(), "window");
    const auto options = ReadBenchOptions("viewer_link_bench", argc, argv);
    if (!options)
        return 2;
    bool ok = true;
    for (int perRecord : options->sizes)
        ok = RunSize(perRecord, options->rounds, options->cpus) && ok;
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}
