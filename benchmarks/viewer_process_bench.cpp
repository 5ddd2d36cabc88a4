// Stream link throughput as users run it: the producer in a process of its
// own (this one) and the real ENOB program as another, against the bare
// handshake between two processes, interleaved round by round.
//
// Real path: this process writes sample records with the substitute
// producer's link code; ENOB (started as a child on the offscreen platform,
// with ENOB_LINK_PREFIX naming objects of its own) receives, decodes and
// shows them. A trial ends at the decoder's reply: after its records the
// producer asks for the window handle, and the viewer's process thread
// answers once it has decoded every record before the request. The window
// thread's share is in the time as far as it ran meanwhile (on one CPU it
// competes for the same processor); viewer_link_bench follows every sample
// into the dialog and checks it there.
//
// Anchor: this program again as the child, copying each record straight out
// of a mapping of its own with the same handshake and answering the request
// the same way, and nothing else.
//
// Each round runs both with both processes on one CPU and with the producer
// on one CPU and the child on another, and compares the better trial of each
// side. The CPUs are the first two the program may use (taskset -c A,B), or
// QM_BENCH_CPUS=A,B. ENOB is looked for beside the build's benchmarks
// (../bin/ENOB) or at QM_ENOB.
//
//   viewer_process_bench [1|100]  samples per record; both when not given
//   QM_LINK_ROUNDS=N              rounds per size (12)
#include "benchmarks/link_bench_support.h"
#include "tools/producer/stream_producer.h"
#include "viewer/link/link_threads.h"
#include "viewer/objects/named_objects.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace qm::bench;
using qm::viewer::LinkNames;

constexpr auto kReplyLimit = 60s;
constexpr const char* kBareFlag = "--bare-consumer";

qm::tools::ProducerSizes Sizes()
{
    qm::tools::ProducerSizes s;
    s.toViewer = qm::viewer::kLinkHeaderSize + 4 * 100;
    return s;
}

// ---- the anchor's child ----

std::uint8_t* MapObject(const std::string& name, std::size_t size)
{
    const int fd = ::shm_open(qm::viewer::PosixObjectName(name).c_str(), O_RDWR, 0);
    if (fd < 0)
        return nullptr;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

// The bare handshake's consumer: copies each record out and answers a
// window-handle request, until the parent ends it.
int BareConsumerMain(const std::string& prefix)
{
    const LinkNames n = LinkNames::WithPrefix(prefix);
    auto copy = qm::viewer::NamedEvent::Open(n.dcCopyEvent);
    auto empty = qm::viewer::NamedEvent::Open(n.dcEmptyEvent);
    auto mutex = qm::viewer::NamedMutex::Open(n.dcMutex);
    auto replyCopy = qm::viewer::NamedEvent::Open(n.pcmCopyEvent);
    auto replyEmpty = qm::viewer::NamedEvent::Open(n.pcmEmptyEvent);
    std::uint8_t* in = MapObject(n.dcMapping, Sizes().toViewer);
    std::uint8_t* out = MapObject(n.pcmMapping, Sizes().fromViewer);
    if (!copy || !empty || !mutex || !replyCopy || !replyEmpty || !in || !out)
        return 1;
    const qm::viewer::LinkMessagePtr reply = qm::viewer::MakeWindowHandleReply(1);
    std::vector<std::uint8_t> record(Sizes().toViewer);
    for (;;) {
        if (!copy->Wait(1000ms)) {
            if (::getppid() == 1)
                return 0; // the benchmark has gone
            continue;
        }
        copy->Reset();
        if (!mutex->Lock(2000ms))
            continue;
        const std::size_t length = qm::viewer::ReadLe16(in + qm::viewer::link_offset::kLength);
        std::memcpy(record.data(), in, std::min(record.size(), qm::viewer::kLinkHeaderSize + length));
        mutex->Unlock();
        empty->Set();
        if (record[qm::viewer::link_offset::kType] == qm::viewer::kLinkWindowHandle && replyEmpty->Wait(2000ms)) {
            std::memcpy(out, reply->data(), reply->size());
            replyCopy->Set();
        }
    }
}

// ---- the benchmark ----

class Child {
public:
    Child(const std::string& program, std::vector<std::string> args, std::vector<std::string> env)
    {
        std::vector<char*> argv {const_cast<char*>(program.c_str())};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Ends the child as the user's session would (SIGTERM); its exit code.
    int Stop()
    {
        if (pid_ <= 0)
            return status_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// One side: a producer of its own and the child it feeds.
class Side {
public:
    Side(const char* what, const std::string& program, std::vector<std::string> args, bool viewer)
        : producer_(LinkNames::WithPrefix(Prefix(what)), Sizes())
    {
        if (!producer_.Create())
            return;
        std::vector<std::string> env;
        if (viewer) {
            env.push_back("ENOB_LINK_PREFIX=" + Prefix(what));
            env.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            args.push_back(Prefix(what));
        }
        child_ = std::make_unique<Child>(program, std::move(args), std::move(env));
        // Connected once it answers.
        ok_ = child_->pid() > 0 && AskAndWait(30s);
    }
    ~Side()
    {
        child_.reset();
        producer_.Remove();
    }
    bool ok() const { return ok_; }
    int Stop() { return child_ ? child_->Stop() : -1; }

    // Seconds from the first write to the answer to the request after the last record.
    std::optional<double> Trial(const RoundRecords& round, const CpuPair& cpus, Placement placement)
    {
        PinProcess(child_->pid(), ConsumerCpu(cpus, placement));
        const ThreadUses before = DetailWanted() ? ReadThreadUse(child_->pid()) : ThreadUses {};
        std::atomic<bool> sent {false};
        Clock::time_point begin;
        std::thread writer([&] {
            PinThisThread(cpus.producer);
            begin = Clock::now();
            for (const auto& r : round.records)
                if (!producer_.Send(*r, 10s))
                    return;
            sent.store(producer_.Send(*qm::tools::MakeHandleRequestMessage(qm::viewer::MonotonicTickMs()), 10s));
        });
        auto reply = producer_.Receive(kReplyLimit);
        const auto end = Clock::now();
        writer.join();
        if (DetailWanted())
            PrintThreadUse(PlacementName(placement), before, ReadThreadUse(child_->pid()),
                static_cast<int>(round.records.size()));
        if (!sent.load() || !reply || reply->type() != qm::viewer::kLinkWindowHandle)
            return std::nullopt;
        return std::chrono::duration<double>(end - begin).count();
    }

private:
    static std::string Prefix(const char* what)
    {
        return "qmbenchp" + std::to_string(::getpid()) + "_" + what + "_";
    }

    bool AskAndWait(std::chrono::milliseconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (!producer_.Send(*qm::tools::MakeHandleRequestMessage(qm::viewer::MonotonicTickMs()), 1s))
                continue;
            if (auto r = producer_.Receive(2s); r && r->type() == qm::viewer::kLinkWindowHandle) {
                while (producer_.Receive(200ms)) {
                } // answers to earlier requests
                return true;
            }
        }
        return false;
    }

    qm::tools::StreamProducer producer_;
    std::unique_ptr<Child> child_;
    bool ok_ = false;
};

bool RunSize(int perRecord, int rounds, const CpuPair& cpus, const std::string& self, const std::string& enob)
{
    Side bare("bare", self, {kBareFlag}, false);
    Side real("real", enob, {}, true);
    if (!bare.ok() || !real.ok()) {
        std::fprintf(stderr, "viewer_process_bench: the %s did not answer\n", !bare.ok() ? "bare consumer" : "viewer");
        return false;
    }
    const bool ran = RunRounds("viewer_process_bench",
        "ENOB (own process, to the decoder's reply) / bare handshake between processes", perRecord, rounds,
        [&](bool isReal, Placement placement, const RoundRecords& records, std::string&) {
            return (isReal ? real : bare).Trial(records, cpus, placement);
        });
    const int code = real.Stop();
    std::printf("ENOB closed with exit code %d\n", code);
    return ran && code == 0;
}

std::string FindEnob()
{
    if (const char* env = std::getenv("QM_ENOB"))
        return env;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "bin" / "ENOB").string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kBareFlag) == 0)
        return BareConsumerMain(argv[2]);
    const auto options = ReadBenchOptions("viewer_process_bench", argc, argv);
    if (!options)
        return 2;
    const std::string enob = FindEnob();
    if (::access(enob.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "viewer_process_bench: no ENOB program at %s (set QM_ENOB)\n", enob.c_str());
        return 2;
    }
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // The thread that waits for the answers stays off the child's CPU.
    PinThisThread(options->cpus.producer);
    bool ok = true;
    for (int perRecord : options->sizes)
        ok = RunSize(perRecord, options->rounds, options->cpus, self, enob) && ok;
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}
