#pragma once
// One run of the substitute producer: run start, sample packets for each
// channel at the speed class's rate, the seven figures of channel 0, run end;
// viewer messages are read and reported all along.
#include "tools/producer/stream_producer.h"

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qm::tools {

struct ProducerOptions {
    int channels = 1;     // 1 to 5
    int speedClass = 5;   // 0 to 10
    double seconds = 10.0;
    bool stay = false;    // keep answering the viewer after the run until stopped
    std::string prefix;   // prepended to every object name
};

// Parses the command line; false with a message in `error` on bad input.
bool ParseProducerOptions(const std::vector<std::string>& args, ProducerOptions& options, std::string& error);
std::string ProducerUsage();

// Samples per second and channel at a speed class.
double SampleRate(int speedClass);

// VPP, VRMS, Nrms, ENOB, CRMS, CNrs, CNFREE of a block of 24-bit codes.
void ComputeFigures(const std::vector<std::int32_t>& codes, double (&figures)[7]);

struct ProducerReport {
    std::uint64_t packetsSent = 0;
    std::uint64_t samplesSent = 0;
    std::uint64_t packetsUnsent = 0; // no viewer took them in time
    std::uint64_t clicks = 0;
    std::uint64_t handleReplies = 0;
    std::uint32_t lastHandle = 0;
};

// One sample the viewer has taken.
struct SentSample {
    int channel = 0;
    std::int32_t value = 0;
};

// With `sent`, every sample of every packet the viewer took is added to it,
// in sending order.
ProducerReport RunProducer(StreamProducer& producer, const ProducerOptions& options, const std::atomic<bool>& stop,
    std::ostream& log, std::vector<SentSample>* sent = nullptr);

} // namespace qm::tools
