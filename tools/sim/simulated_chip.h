#pragma once
// The chip simulator's chip: an RS232 chip whose converter reads a signal set
// on the command line (a constant level, Gaussian noise of a given sigma and
// a slow ramp), at a given conversion rate.
#include "tools/sim/serial_chip.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace qm::tools {

struct AdcSignalSettings {
    double level = 0.0;         // code
    double sigma = 0.0;         // codes, standard deviation of the noise
    double rampPerSecond = 0.0; // codes per second of conversions
    double rate = 1000.0;       // conversions per second
    std::uint32_t seed = 1;
};

// Conversion k reads level + ramp x k / rate plus noise, rounded to the
// nearest code and kept within the 24-bit range. The noise is drawn in
// conversion order from a generator seeded once, so the same seed gives the
// same conversions.
class AdcSignal {
public:
    static constexpr std::int32_t kLowest = -8388608;
    static constexpr std::int32_t kHighest = 8388607;

    explicit AdcSignal(const AdcSignalSettings& settings);
    std::int32_t operator()(std::uint64_t k);

private:
    AdcSignalSettings settings_;
    std::mt19937 generator_;
    std::normal_distribution<double> noise_;
};

struct ChipSimOptions {
    std::filesystem::path programFolder = std::filesystem::current_path();
    int com = 1; // the chip's port is <program folder>/ports/COMn
    AdcSignalSettings signal;
};

// Parses the command line; false with a message in `error` on bad input.
bool ParseChipSimOptions(const std::vector<std::string>& args, ChipSimOptions& options, std::string& error);
std::string ChipSimUsage();

// The chip as the simulator starts it: its converter reads the signal, and
// register 60 holds 02 (programmable gain 1, converter gain 1), so that
// the bench program scales counts to volts with a gain of 1.
void PrepareSimulatedChip(SerialChip& chip, const AdcSignalSettings& signal);

// Records the converter has made `seconds` after the stream began, beyond
// the `made` ones already queued, as many as the link can announce at once.
int RecordsDue(double seconds, std::uint64_t made, double rate);

} // namespace qm::tools
