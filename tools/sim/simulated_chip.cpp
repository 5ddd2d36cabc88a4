/*
 * Builds the simulator's signal source and reads its command line. AdcSignal computes each
 * conversion from its index and draws its noise in call order. ParseChipSimOptions fills
 * ChipSimOptions from the arguments, and PrepareSimulatedChip installs the signal in a SerialChip
 * and sets its gain register. RecordsDue tells a loop running in real time how many records the
 * elapsed time allows beyond those already made, capped at what one count byte can announce.
 */
#include "tools/sim/simulated_chip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qm::tools {

namespace {

constexpr std::uint16_t kGainRegister = 60;
constexpr std::uint8_t kUnityGain = 0x02; // programmable gain 1 (bits 0-2), converter gain 1 (bits 3-4)

// Only a string that strtod reads to its end, finite and within [low, high], is accepted; "12x",
// "" and "inf" fail. On failure out is left untouched.
bool ParseNumber(const std::string& text, double low, double high, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < low || v > high)
        return false;
    out = v;
    return true;
}

} // namespace

// A negative sigma becomes zero for the distribution. operator() draws nothing while sigma is not
// above zero, so no generator values are used.
AdcSignal::AdcSignal(const AdcSignalSettings& settings)
    : settings_(settings), generator_(settings.seed), noise_(0.0, std::max(settings.sigma, 0.0))
{
}

std::int32_t AdcSignal::operator()(std::uint64_t k)
{
    // With level 100, a ramp of 50 codes per second and a rate of 1000, conversion 2000 reads 100
    // + 50 × 2000 / 1000 = 200 before noise.
    double v = settings_.level + settings_.rampPerSecond * static_cast<double>(k) / settings_.rate;
    if (settings_.sigma > 0.0)
        v += noise_(generator_);
    // The value is rounded and then clamped to the 24-bit signed range, so 9e6 becomes 8388607.
    return static_cast<std::int32_t>(std::clamp(std::lround(v), long{kLowest}, long{kHighest}));
}

std::string ChipSimUsage()
{
    return "usage: chip_sim [program folder] [--com 1-16] [--level CODE] [--sigma CODES] [--ramp CODES-PER-SECOND]\n"
           "                [--rate CONVERSIONS-PER-SECOND] [--seed N]\n";
}

bool ParseChipSimOptions(const std::vector<std::string>& args, ChipSimOptions& options, std::string& error)
{
    bool folderGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An argument without a leading "--" is the program folder, and at most one is taken.
        if (a.rfind("--", 0) != 0) {
            if (folderGiven) {
                error = "one program folder only: " + a;
                return false;
            }
            options.programFolder = a;
            folderGiven = true;
            continue;
        }
        // Every option takes the following argument as its value, so a trailing option is an
        // error.
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        AdcSignalSettings& s = options.signal;
        double number = 0.0;
        // --com and --seed also need a whole number: 2.5 parses but fails the floor check and ends
        // in the bad-value branch.
        if (a == "--com" && ParseNumber(v, 1, 16, number) && number == std::floor(number)) {
            options.com = static_cast<int>(number);
        } else if (a == "--level" && ParseNumber(v, AdcSignal::kLowest, AdcSignal::kHighest, number)) {
            s.level = number;
        } else if (a == "--sigma" && ParseNumber(v, 0, 1e6, number)) {
            s.sigma = number;
        } else if (a == "--ramp" && ParseNumber(v, -1e7, 1e7, number)) {
            s.rampPerSecond = number;
        } else if (a == "--rate" && ParseNumber(v, 1, 1e5, number)) {
            s.rate = number;
        } else if (a == "--seed" && ParseNumber(v, 0, 4294967295.0, number) && number == std::floor(number)) {
            s.seed = static_cast<std::uint32_t>(number);
        } else if (a == "--com" || a == "--level" || a == "--sigma" || a == "--ramp" || a == "--rate" || a == "--seed") {
            error = "bad value for " + a + ": " + v;
            return false;
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    return true;
}

void PrepareSimulatedChip(SerialChip& chip, const AdcSignalSettings& signal)
{
    chip.chip.memory[kGainRegister] = kUnityGain;
    chip.chip.adcWave = AdcSignal(signal);
}

int RecordsDue(double seconds, std::uint64_t made, double rate)
{
    // After 0.5 s at 1000 per second with 480 made, floor(500) - 480 = 20 are due. Negative
    // seconds count as 0, and the result is clamped to 0..85.
    const double due = std::floor(std::max(seconds, 0.0) * rate) - static_cast<double>(made);
    return static_cast<int>(std::clamp(due, 0.0, static_cast<double>(SerialChip::kMaxRecordsWaiting)));
}

} // namespace qm::tools
