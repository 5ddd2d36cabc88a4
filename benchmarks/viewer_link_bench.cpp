// Throughput of the producer-to-viewer link: messages per second from a
// producer's write to decoded samples reaching the main view, with no loss,
// beside a bare ping-pong of the same handshake that does nothing else (the
// limit of the protocol on this machine).
#include "viewer/link/enob_app.h"
#include "viewer/link/link_message.h"
#include "viewer/link/named_objects.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using qm::viewer::LinkNames;

constexpr std::size_t kMappingSize = 12 + 4096;
constexpr int kBatch = 500; // messages per timed batch

bool WaitSem(sem_t* sem, int ms)
{
    timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    deadline.tv_sec += ms / 1000 + deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    while (::sem_clockwait(sem, CLOCK_MONOTONIC, &deadline) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

void SetFlag(sem_t* sem)
{
    int v = 0;
    ::sem_getvalue(sem, &v);
    if (v == 0)
        ::sem_post(sem);
}

// The producer's eight objects, made with plain POSIX calls.
class BenchProducer {
public:
    BenchProducer()
        : names_(LinkNames::WithPrefix("qmbench" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + "_"))
    {
        dc_ = Map(names_.dcMapping);
        pcm_ = Map(names_.pcmMapping);
        dcMutex = Sem(names_.dcMutex, 1);
        dcCopy = Sem(names_.dcCopyEvent, 0);
        dcEmpty = Sem(names_.dcEmptyEvent, 1);
        pcmMutex = Sem(names_.pcmMutex, 1);
        pcmCopy = Sem(names_.pcmCopyEvent, 0);
        pcmEmpty = Sem(names_.pcmEmptyEvent, 1);
    }
    ~BenchProducer()
    {
        ::munmap(dc_, kMappingSize);
        ::munmap(pcm_, kMappingSize);
        for (sem_t* s : {dcMutex, dcCopy, dcEmpty, pcmMutex, pcmCopy, pcmEmpty})
            ::sem_close(s);
        for (const std::string* n : {&names_.dcMapping, &names_.pcmMapping})
            ::shm_unlink(("/" + *n).c_str());
        for (const std::string* n : {&names_.dcMutex, &names_.dcCopyEvent, &names_.dcEmptyEvent, &names_.pcmMutex,
                 &names_.pcmCopyEvent, &names_.pcmEmptyEvent})
            ::sem_unlink(("/" + *n).c_str());
    }

    bool ok() const { return dc_ && pcm_ && dcMutex != SEM_FAILED && pcmEmpty != SEM_FAILED; }
    const LinkNames& names() const { return names_; }
    std::uint8_t* dc() { return dc_; }

    bool Send(const std::uint8_t* record, std::size_t size)
    {
        if (!WaitSem(dcEmpty, 10000) || !WaitSem(dcMutex, 10000))
            return false;
        std::memcpy(dc_, record, size);
        ::sem_post(dcMutex);
        SetFlag(dcCopy);
        return true;
    }

    sem_t* dcMutex;
    sem_t* dcCopy;
    sem_t* dcEmpty;
    sem_t* pcmMutex;
    sem_t* pcmCopy;
    sem_t* pcmEmpty;

private:
    std::uint8_t* Map(const std::string& name)
    {
        const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return nullptr;
        if (::ftruncate(fd, kMappingSize) != 0) {
            ::close(fd);
            return nullptr;
        }
        void* p = ::mmap(nullptr, kMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    static sem_t* Sem(const std::string& name, unsigned value)
    {
        return ::sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, value);
    }

    static inline std::atomic<int> counter_ {0};
    LinkNames names_;
    std::uint8_t* dc_;
    std::uint8_t* pcm_;
};

std::vector<std::uint8_t> SampleRecord(std::size_t samples)
{
    std::vector<std::uint8_t> r(12 + 4 * samples, 0);
    r[4] = qm::viewer::kLinkSamples;
    qm::viewer::WriteLe16(r.data() + 6, static_cast<std::uint16_t>(4 * samples));
    for (std::size_t i = 0; i < samples; ++i)
        qm::viewer::WriteLe32(r.data() + 12 + 4 * i, static_cast<std::uint32_t>(i));
    return r;
}

class CountingView final : public qm::viewer::LinkSink {
public:
    void OnLiveSample(std::int32_t, std::int32_t, int) override { samples.fetch_add(1, std::memory_order_relaxed); }
    void OnRunStart(std::uint8_t) override { starts.fetch_add(1); }
    void OnRunEnd() override {}
    void SetFigures(const qm::viewer::EnobFigures&) override {}
    std::uint32_t WindowHandle() const override { return 0; }
    std::atomic<std::uint64_t> samples {0};
    std::atomic<int> starts {0};
};

// Producer write -> receive thread -> process queue -> decoder -> view.
void BM_ProducerToDecodedSamples(benchmark::State& state)
{
    const auto perMessage = static_cast<std::size_t>(state.range(0));
    BenchProducer producer;
    if (!producer.ok()) {
        state.SkipWithError("cannot create the link objects");
        return;
    }
    qm::platform::SystemClock clock;
    CountingView view;
    qm::viewer::CENOBApp app(clock, producer.names());
    app.mainView().Attach(&view);
    if (!app.OpenLink()) {
        state.SkipWithError("viewer did not connect");
        return;
    }
    std::vector<std::uint8_t> start(12, 0);
    start[4] = qm::viewer::kLinkRunStart;
    producer.Send(start.data(), start.size());
    while (view.starts.load() == 0)
        std::this_thread::yield();

    // Stamps 60 ms apart from well after the run start: every packet is past
    // its channel's 50 ms window and is delivered at once. A batch counts as
    // done only when every one of its samples has been decoded.
    std::uint32_t stamp = qm::viewer::MonotonicTickMs() + 1000;
    std::vector<std::uint8_t> record = SampleRecord(perMessage);
    std::uint64_t messages = 0;
    bool complete = true;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            stamp += 60;
            qm::viewer::WriteLe32(record.data() + 8, stamp);
            complete = producer.Send(record.data(), record.size()) && complete;
        }
        messages += kBatch;
        const std::uint64_t expected = messages * perMessage;
        const auto deadline = begin + std::chrono::seconds(30);
        while (view.samples.load() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        complete = complete && view.samples.load() == expected;
    }
    app.CloseLink();
    app.mainView().Detach(&view);
    if (!complete)
        state.SkipWithError("samples were lost");
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(messages * perMessage), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProducerToDecodedSamples)->Arg(1)->Arg(100)->UseManualTime();

// The same handshake and copy, consumed by a thread that does nothing else.
void BM_BarePingPong(benchmark::State& state)
{
    const auto perMessage = static_cast<std::size_t>(state.range(0));
    BenchProducer producer;
    if (!producer.ok()) {
        state.SkipWithError("cannot create the link objects");
        return;
    }
    std::atomic<bool> stop {false};
    std::atomic<std::uint64_t> taken {0};
    std::thread consumer([&] {
        std::vector<std::uint8_t> copy(kMappingSize);
        while (!stop.load(std::memory_order_relaxed)) {
            if (!WaitSem(producer.dcCopy, 50))
                continue;
            while (::sem_trywait(producer.dcCopy) == 0) {
            }
            if (!WaitSem(producer.dcMutex, 2000))
                continue;
            const std::size_t length = qm::viewer::ReadLe16(producer.dc() + 6);
            std::memcpy(copy.data(), producer.dc(), 12 + length);
            ::sem_post(producer.dcMutex);
            SetFlag(producer.dcEmpty);
            taken.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::vector<std::uint8_t> record = SampleRecord(perMessage);
    std::uint64_t messages = 0;
    bool complete = true;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            complete = producer.Send(record.data(), record.size()) && complete;
        messages += kBatch;
        const auto deadline = begin + std::chrono::seconds(30);
        while (taken.load() < messages && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        complete = complete && taken.load() == messages;
    }
    stop.store(true);
    consumer.join();
    if (!complete)
        state.SkipWithError("messages were lost");
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
}
BENCHMARK(BM_BarePingPong)->Arg(1)->Arg(100)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
