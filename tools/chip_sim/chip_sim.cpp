// A simulated QM720x chip for trying the bench program without hardware: the
// chip's RS232 link on a pseudo-terminal that <program folder>/ports/COMn
// leads to, with an ADC whose signal is set here.
//
//   chip_sim [program folder] [--com N] [--level CODE] [--sigma CODES]
//            [--ramp CODES-PER-SECOND] [--rate CONVERSIONS-PER-SECOND] [--seed N]
//
// It prints the register reads and writes it receives and how many records
// each capture fetched. Ctrl+C removes the link.
#include "tools/sim/linked_pty.h"
#include "tools/sim/simulated_chip.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <poll.h>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;

extern "C" void onSignal(int)
{
    stopping = 1;
}

void printFrame(const std::vector<std::uint8_t>& frame)
{
    const unsigned address = frame[1] | (frame[2] << 8);
    if (frame[0] == 0xC0) {
        std::printf("read  %03X, %u byte(s)\n", address, frame[3]);
        return;
    }
    std::printf("write %03X <-", address);
    for (std::size_t k = 4; k < frame.size(); ++k)
        std::printf(" %02X", frame[k]);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::printf("%s", qm::tools::ChipSimUsage().c_str());
            return 0;
        }
    qm::tools::ChipSimOptions options;
    std::string error;
    if (!qm::tools::ParseChipSimOptions(args, options, error)) {
        std::fprintf(stderr, "chip_sim: %s\n%s", error.c_str(), qm::tools::ChipSimUsage().c_str());
        return 2;
    }

    qm::tools::SerialChip chip;
    qm::tools::PrepareSimulatedChip(chip, options.signal);
    try {
        qm::tools::LinkedPty port(options.programFolder, options.com);
        const qm::tools::AdcSignalSettings& s = options.signal;
        std::printf("chip        COM%d -> %s\n", options.com, port.pty().slavePath().c_str());
        std::printf("ADC: level %.0f, sigma %g, ramp %g per second, %g conversions per second\n", s.level, s.sigma,
            s.rampPerSecond, s.rate);
        std::fflush(stdout);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);

        using Clock = std::chrono::steady_clock;
        Clock::time_point streamStart;
        std::uint64_t conversionsAtStart = 0;
        bool streaming = false;
        std::size_t framesShown = 0;
        while (!stopping) {
            pollfd p{port.pty().masterFd(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const std::vector<std::uint8_t> bytes = port.pty().receiveAvailable();
            if (bytes.empty())
                continue;
            // The converter makes its records in real time while the stream runs.
            const double seconds = std::chrono::duration<double>(Clock::now() - streamStart).count();
            chip.recordsPerPoll =
                qm::tools::RecordsDue(seconds, chip.chip.conversions - conversionsAtStart, s.rate);
            port.pty().send(chip.feed(bytes));

            for (; framesShown < chip.frames.size(); ++framesShown)
                printFrame(chip.frames[framesShown]);
            if (chip.streamingNow() != streaming) {
                streaming = chip.streamingNow();
                if (streaming) {
                    streamStart = Clock::now();
                    conversionsAtStart = chip.chip.conversions;
                    std::printf("stream on\n");
                } else {
                    std::printf("stream off: %llu records fetched\n",
                        static_cast<unsigned long long>(chip.recordsSent));
                }
            }
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chip_sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
