#pragma once
// What both stream-link benchmarks share: the two CPUs they place threads
// on, the record stream they send, and the round-by-round report.
//
// Each trial runs with one of two placements on the same pair of CPUs: both
// ends of the link on one CPU, or the producer on one and the consumer on
// the other. A round runs the anchor (the bare handshake) and the real path
// with both placements each and compares the better of each pair, so that
// neither side is judged at a placement that happens to suit it badly.
#include "viewer/objects/link_message.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::bench {

inline constexpr int kStreamChannels = 2;

// The two CPUs: QM_BENCH_CPUS=a,b, else the first two this process may use.
struct CpuPair {
    int producer = 0; // the producer's CPU in both placements
    int other = 1;    // the consumer's in the two-CPU placement
};
std::optional<CpuPair> ChooseCpus(std::string& error);

enum class Placement { OneCpu, TwoCpus };
const char* PlacementName(Placement p);
// The CPU a consumer runs on under `p`.
int ConsumerCpu(const CpuPair& cpus, Placement p);

// Pins the calling thread to `cpu`.
bool PinThisThread(int cpu);
// Pins every thread of process `pid` (0: this process) to `cpu`.
bool PinProcess(pid_t pid, int cpu);

// Sample `index` of a channel: a level with a thousand codes of noise on it,
// as an ADC channel gives, and known in advance, so that the receiving end
// can check each sample's place in the stream.
inline constexpr std::uint32_t kStreamNoiseStep = 2654435761u;
inline constexpr int kStreamNoiseShift = 22;
inline std::int32_t StreamNoise(std::int32_t index)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(index) * kStreamNoiseStep) >> kStreamNoiseShift);
}
inline std::int32_t StreamValue(int channel, std::int32_t index)
{
    return 100000 * (channel + 1) + StreamNoise(index) - 512;
}

// A round's records: a run start first and again whenever the run would
// pass kSamplesPerRun samples (so that the recorder and the plots take
// every sample), then `count` sample records of `perRecord` samples, the
// two channels taking turns, sample values as StreamValue gives them, every
// record stamped 60 ms after the last one of its channel, so each is a
// decoder flush of its own: the most flushes the decoder can be made to do.
struct StreamState {
    std::uint32_t stamp = 0;
    std::int32_t next[kStreamChannels] = {}; // index of each channel's next sample
};
struct RoundRecords {
    std::vector<viewer::LinkMessagePtr> records;
    std::int64_t samples = 0; // sample count of all of them
    // Samples per channel after the last run start.
    std::int64_t lastRun[kStreamChannels] = {};
};
RoundRecords MakeRoundRecords(int count, int perRecord, StreamState& state);
inline constexpr std::int64_t kSamplesPerRun = 131072;

// One round's figures, records per second of each side at each placement;
// the ratio compares the better placement of each side.
struct RoundFigures {
    double bareRate[2] = {}; // per Placement
    double realRate[2] = {};
    double BareBest() const;
    double RealBest() const;
    double Ratio() const { return RealBest() / BareBest(); }
};
// Prints the round's line: the anchor's records per second at its best
// placement (and the other), the real path's, the ratio.
void PrintRound(int round, const RoundFigures& f);
// Prints the medians of the rounds, last.
void PrintSummary(const char* what, int perRecord, const std::vector<RoundFigures>& rounds);

// One trial of one side: seconds for `records`, or nothing when it failed
// (`fault` then says why).
using Trial = std::function<std::optional<double>(bool real, Placement placement, const RoundRecords& records,
    std::string& fault)>;

// Records per trial at each placement: as many as the bare handshake
// carries there in half a second, at the better of two tries, so that the
// pipeline's last hand-over is small beside the trial.
struct TrialSizes {
    int records[2] = {};
};
TrialSizes SizeTrials(const Trial& trial, int perRecord, StreamState& bareState);

// The rounds of one record size: each runs both sides at both placements,
// in an order that changes from round to round, and prints its line; the
// summary comes last. False (said on the standard error) when a trial failed.
bool RunRounds(const char* program, const char* what, int perRecord, int rounds, const Trial& trial);

// Command line and environment of both benchmarks: [1|100], QM_LINK_ROUNDS,
// the CPUs. Nothing (said on the standard error) when they are wrong.
struct BenchOptions {
    std::vector<int> sizes {1, 100};
    int rounds = 12;
    CpuPair cpus;
};
std::optional<BenchOptions> ReadBenchOptions(const char* program, int argc, char** argv);

// Processor time and context switches of each thread of process `pid` (0:
// this one), summed by thread name, for QM_LINK_DETAIL=1.
struct ThreadUse {
    double seconds = 0;
    long switches = 0;
};
using ThreadUses = std::vector<std::pair<std::string, ThreadUse>>;
ThreadUses ReadThreadUse(pid_t pid);
// Prints what each thread spent between two readings, per record.
void PrintThreadUse(const char* what, const ThreadUses& before, const ThreadUses& after, int records);
bool DetailWanted();

std::string LoadAverage();
double Median(std::vector<double> v);

} // namespace qm::bench
