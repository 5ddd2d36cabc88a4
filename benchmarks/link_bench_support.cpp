/*
 * Chooses and pins CPUs, builds each trial's records, runs and prints the rounds, and reads
 * per-thread CPU use from /proc. RunRounds drives it. SizeTrials first probes the bare path to
 * pick a record count for each placement. Each round then builds fresh records with
 * MakeRoundRecords and calls the caller's Trial four times: bare and link, on one CPU and on two.
 * Two StreamState values, one per path, carry sequence numbers and stamps from trial to trial.
 */
#include "benchmarks/link_bench_support.h"

#include "tools/producer/stream_producer.h"
#include "viewer/objects/named_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <sched.h>

namespace qm::bench {

std::optional<CpuPair> ChooseCpus(std::string& error)
{
    // QM_BENCH_CPUS, when set, wins over the process's own CPUs. Its two numbers must differ and
    // lie in 0 to CPU_SETSIZE - 1.
    if (const char* env = std::getenv("QM_BENCH_CPUS")) {
        CpuPair p;
        if (std::sscanf(env, "%d,%d", &p.producer, &p.other) != 2 || p.producer < 0 || p.other < 0
            || p.producer == p.other || p.producer >= CPU_SETSIZE || p.other >= CPU_SETSIZE) {
            error = "QM_BENCH_CPUS must name two different CPUs, as in QM_BENCH_CPUS=2,3";
            return std::nullopt;
        }
        return p;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        error = "cannot read this process's CPUs";
        return std::nullopt;
    }
    std::vector<int> cpus;
    // Otherwise the two lowest-numbered CPUs this process may run on are taken, and the first goes
    // to the producer.
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
        if (CPU_ISSET(c, &set))
            cpus.push_back(c);
    if (cpus.size() < 2) {
        error = "needs two CPUs (run it under taskset -c A,B, or set QM_BENCH_CPUS=A,B)";
        return std::nullopt;
    }
    return CpuPair {cpus[0], cpus[1]};
}

const char* PlacementName(Placement p)
{
    return p == Placement::OneCpu ? "one CPU" : "two CPUs";
}

int ConsumerCpu(const CpuPair& cpus, Placement p)
{
    return p == Placement::OneCpu ? cpus.producer : cpus.other;
}

namespace {

bool Pin(pid_t tid, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(tid, sizeof set, &set) == 0;
}

} // namespace

bool PinThisThread(int cpu)
{
    // A thread id of 0 makes sched_setaffinity apply to the calling thread.
    return Pin(0, cpu);
}

bool PinProcess(pid_t pid, int cpu)
{
    // Each entry of the task directory is a thread id, and pid 0 means this process. The result is
    // true only when every pin succeeded and the directory opened.
    const std::string tasks = pid == 0 ? "/proc/self/task" : "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    bool all = true;
    // Threads started meanwhile inherit the CPU of the thread that starts
    // them, which is pinned by then or in the next pass.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : std::filesystem::directory_iterator(tasks, ec))
            all = Pin(static_cast<pid_t>(std::stol(entry.path().filename().string())), cpu) && all;
    return all && !ec;
}

RoundRecords MakeRoundRecords(int count, int perRecord, StreamState& state)
{
    RoundRecords out;
    out.records.reserve(static_cast<std::size_t>(count + count * perRecord / kSamplesPerRun + 1));
    std::vector<std::int32_t> values(static_cast<std::size_t>(perRecord));
    // Starting full makes the first record a run start. A new run start comes before any record
    // that would take the run past kSamplesPerRun samples. It also clears lastRun, so lastRun
    // counts each channel's samples since the last run start.
    std::int64_t inRun = kSamplesPerRun; // a run start comes first
    for (int m = 0; m < count; ++m) {
        if (inRun + perRecord > kSamplesPerRun) {
            out.records.push_back(tools::MakeRunStartMessage(5, state.stamp));
            inRun = 0;
            std::fill(std::begin(out.lastRun), std::end(out.lastRun), 0);
        }
        // Records go to the channels in turn, and the stamp moves on by 60 once per turn, at
        // channel 0. state keeps the per-channel sequence numbers and the stamp for the next call,
        // so successive trials continue the stream.
        const int channel = m % kStreamChannels;
        for (auto& v : values)
            v = StreamValue(channel, state.next[channel]++);
        if (channel == 0)
            state.stamp += 60;
        out.records.push_back(
            tools::MakeSamplesMessage(static_cast<std::uint8_t>(channel), values.data(), values.size(), state.stamp));
        inRun += perRecord;
        out.lastRun[channel] += perRecord;
        out.samples += perRecord;
    }
    return out;
}

double RoundFigures::BareBest() const
{
    return std::max(bareRate[0], bareRate[1]);
}

double RoundFigures::RealBest() const
{
    return std::max(realRate[0], realRate[1]);
}

namespace {

int BetterPlacement(const double (&rate)[2])
{
    // A tie counts for the one-CPU placement.
    return rate[0] >= rate[1] ? 0 : 1;
}

std::string Rate(double recordsPerSecond)
{
    char text[32];
    // Records a second are shown in thousands with one decimal, so 12345 prints as 12.3k.
    std::snprintf(text, sizeof text, "%.1fk", recordsPerSecond / 1000.0);
    return text;
}

} // namespace

void PrintRound(int round, const RoundFigures& f)
{
    const int bare = BetterPlacement(f.bareRate);
    const int real = BetterPlacement(f.realRate);
    const auto name = [](int p) { return PlacementName(static_cast<Placement>(p)); };
    // Each path shows its faster placement first, then the other placement and its rate.
    std::printf("round %2d: bare %s records/s (%s; %s %s) | link %s records/s (%s; %s %s) | ratio %.2f\n", round,
        Rate(f.bareRate[bare]).c_str(), name(bare), name(1 - bare), Rate(f.bareRate[1 - bare]).c_str(),
        Rate(f.realRate[real]).c_str(), name(real), name(1 - real), Rate(f.realRate[1 - real]).c_str(), f.Ratio());
    std::fflush(stdout);
}

TrialSizes SizeTrials(const Trial& trial, int perRecord, StreamState& bareState)
{
    constexpr int kProbe = 4000;
    constexpr double kTargetSeconds = 0.5;
    TrialSizes sizes;
    std::string fault;
    for (const Placement placement : {Placement::OneCpu, Placement::TwoCpus}) {
        double fastest = 0;
        for (int i = 0; i < 2; ++i) {
            // Both probes build fresh records from bareState, and a failed probe is ignored; the
            // faster of the two times is kept.
            const RoundRecords probe = MakeRoundRecords(kProbe, perRecord, bareState);
            if (auto t = trial(false, placement, probe, fault); t && (fastest == 0 || *t < fastest))
                fastest = *t;
        }
        int count = kProbe;
        if (fastest > 0)
            count = std::clamp(static_cast<int>(kProbe * kTargetSeconds / fastest), 2000, 1000000);
        // Rounding down to a whole number of channel turns gives every channel the same number of
        // records.
        sizes.records[static_cast<int>(placement)] = count - count % kStreamChannels;
    }
    return sizes;
}

bool RunRounds(const char* program, const char* what, int perRecord, int rounds, const Trial& trial)
{
    StreamState bareState;
    StreamState realState;
    realState.stamp = viewer::MonotonicTickMs() + 1000000u; // every record a flush
    const TrialSizes sizes = SizeTrials(trial, perRecord, bareState);
    std::printf("\n%d sample%s a record, %d records a trial on one CPU, %d on two (a run start every %lld "
                "samples)\n",
        perRecord, perRecord == 1 ? "" : "s", sizes.records[0], sizes.records[1],
        static_cast<long long>(kSamplesPerRun));
    std::vector<RoundFigures> figures;
    for (int round = 1; round <= rounds; ++round) {
        RoundFigures f;
        const bool realFirst = round % 2 == 0;
        for (int k = 0; k < 4; ++k) {
            // The order of the four trials repeats every four rounds. Round 1 runs bare then link
            // on one CPU, then on two. Round 2 runs link then bare on two CPUs, then on one. Round
            // 3 runs bare then link on two, then on one. Round 4 runs link then bare on one, then
            // on two.
            const bool real = (k % 2 == 0) == realFirst;
            const auto placement = static_cast<Placement>((k / 2 + round / 2) % 2);
            const int count = sizes.records[static_cast<int>(placement)];
            const RoundRecords records = MakeRoundRecords(count, perRecord, real ? realState : bareState);
            // The trial may replace this text with its own. It is printed only when the trial
            // returns no time, which ends the rounds with no summary.
            std::string fault = real ? "no answer after the records" : "the bare handshake lost records";
            const auto seconds = trial(real, placement, records, fault);
            if (!seconds) {
                std::fprintf(stderr, "%s: round %d (%s, %s): %s\n", program, round, real ? "link" : "bare",
                    PlacementName(placement), fault.c_str());
                return false;
            }
            (real ? f.realRate : f.bareRate)[static_cast<int>(placement)] = count / *seconds;
        }
        PrintRound(round, f);
        figures.push_back(f);
    }
    PrintSummary(what, perRecord, figures);
    return true;
}

std::optional<BenchOptions> ReadBenchOptions(const char* program, int argc, char** argv)
{
    BenchOptions o;
    // At most one argument is taken, a whole number from 1 to 100; text that is not a number reads
    // as 0 and is refused.
    if (argc > 1)
        o.sizes = {std::atoi(argv[1])};
    if (argc > 2 || o.sizes.front() < 1 || o.sizes.front() > 100) {
        std::fprintf(stderr, "usage: %s [samples per record, 1 to 100]\n", program);
        return std::nullopt;
    }
    if (const char* rounds = std::getenv("QM_LINK_ROUNDS"))
        o.rounds = std::max(1, std::atoi(rounds));
    std::string error;
    const auto cpus = ChooseCpus(error);
    if (!cpus) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return std::nullopt;
    }
    o.cpus = *cpus;
    std::printf("%s: CPUs %d and %d, load average %s\n", program, o.cpus.producer, o.cpus.other,
        LoadAverage().c_str());
    return o;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // An even count gives the mean of the two middle values.
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void PrintSummary(const char* what, int perRecord, const std::vector<RoundFigures>& rounds)
{
    std::vector<double> ratios, bare, real;
    for (const RoundFigures& f : rounds) {
        ratios.push_back(f.Ratio());
        bare.push_back(f.BareBest());
        real.push_back(f.RealBest());
    }
    // The min ratio shows as 0 when there are no rounds.
    std::printf("%s, %d sample%s a record, %zu rounds: bare median %s records/s, link median %s records/s, "
                "ratio min %.2f median %.2f\n",
        what, perRecord, perRecord == 1 ? "" : "s", rounds.size(), Rate(Median(bare)).c_str(),
        Rate(Median(real)).c_str(), ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()),
        Median(ratios));
    std::fflush(stdout);
}

ThreadUses ReadThreadUse(pid_t pid)
{
    const std::string tasks = pid == 0 ? "/proc/self/task" : "/proc/" + std::to_string(pid) + "/task";
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    ThreadUses uses;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The thread name sits in parentheses and may itself hold spaces or parentheses, so it
        // runs from the first '(' to the last ')'.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        // Fields are counted from 3, the one after the name. Fields 14 and 15 are user and system
        // time in clock ticks, which _SC_CLK_TCK turns into seconds.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        std::ifstream status(entry.path() / "status");
        long switches = 0;
        // The voluntary and nonvoluntary ctxt_switches lines are added together.
        while (std::getline(status, line))
            if (line.find("ctxt_switches") != std::string::npos)
                switches += std::atol(line.substr(line.find(':') + 1).c_str());
        // Threads with the same name are merged, with their time and switches added, in the order
        // they are first met.
        auto it = std::find_if(uses.begin(), uses.end(), [&](const auto& u) { return u.first == name; });
        if (it == uses.end())
            it = uses.insert(uses.end(), {name, ThreadUse {}});
        it->second.seconds += static_cast<double>(utime + stime) / tick;
        it->second.switches += switches;
    }
    return uses;
}

void PrintThreadUse(const char* what, const ThreadUses& before, const ThreadUses& after, int records)
{
    std::printf("    %s:", what);
    for (const auto& [name, use] : after) {
        ThreadUse was;
        for (const auto& [n, u] : before)
            if (n == name)
                was = u;
        // Time and switches are the growth between the two readings divided by the records, so
        // 0.01 s more over 10000 records is 1 us a record. A thread that grew by less than 0.05 in
        // both is not printed.
        const double us = (use.seconds - was.seconds) * 1e6 / records;
        const double sw = static_cast<double>(use.switches - was.switches) / records;
        if (us >= 0.05 || sw >= 0.05)
            std::printf("  %s %.2f us %.2f sw", name.c_str(), us, sw);
    }
    std::printf("  (a record)\n");
}

bool DetailWanted()
{
    return std::getenv("QM_LINK_DETAIL") != nullptr;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace qm::bench
