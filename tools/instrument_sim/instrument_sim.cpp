// Simulated bench instruments for trying the temperature test without
// hardware: a calibrator, a power supply and a temperature chamber, each on a
// pseudo-terminal that <program folder>/ports/COMn leads to. The chamber's
// temperature moves towards its set point while it runs.
//
//   instrument_sim [program folder] [--rate degrees-per-minute]
//
// COM3 calibrator, COM4 power supply, COM5 chamber. Ctrl+C removes the links.
#include "tools/sim/linked_pty.h"

#include <cmath>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using qm::tools::PtyPair;

volatile std::sig_atomic_t stopping = 0;

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
    return out;
}

// Answers every line ended by CR with the line and CR LF, as the calibrator
// echoes what it is sent.
struct Calibrator {
    std::string pending;
    void feed(const std::string& bytes, PtyPair& pty)
    {
        pending += bytes;
        for (auto cr = pending.find('\r'); cr != std::string::npos; cr = pending.find('\r')) {
            const std::string line = pending.substr(0, cr);
            pending.erase(0, cr + 1);
            std::printf("calibrator  <- %s\n", printable(line).c_str());
            pty.send(line + "\r\n");
        }
    }
};

// Lines end with CR LF; only the identity query is answered.
struct PowerSupply {
    std::string pending;
    void feed(const std::string& bytes, PtyPair& pty)
    {
        pending += bytes;
        for (auto end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            std::printf("power       <- %s\n", printable(line).c_str());
            if (line == "*IDN?")
                pty.send("HEWLETT-PACKARD,E3631A,0,2.1-5.0-1.0\r\n");
        }
    }
};

// The chamber controller's word frames: STX "01WSD,nn,AAAA,VVVV..." CR LF
// and STX "01RSD,nn,AAAA" CR LF. Word 0x0001 is the present temperature in
// tenths, 0x0102 the set point, 0x0101 the run (1) or stop (4) command.
struct Chamber {
    std::string pending;
    std::map<unsigned, unsigned> words{{0x0001, 250}, {0x0101, 4}};
    double present = 25.0;

    static unsigned hex(const std::string& text) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 16)); }

    void feed(const std::string& bytes, PtyPair& pty)
    {
        pending += bytes;
        for (;;) {
            const auto stx = pending.find('\x02');
            if (stx == std::string::npos) {
                pending.clear();
                return;
            }
            const auto lf = pending.find('\n', stx);
            if (lf == std::string::npos)
                return;
            std::string frame = pending.substr(stx + 1, lf - stx - 1);
            pending.erase(0, lf + 1);
            if (!frame.empty() && frame.back() == '\r')
                frame.pop_back();
            std::printf("chamber     <- %s\n", printable(frame).c_str());
            if (frame.size() < 13)
                continue;
            const int count = std::atoi(frame.substr(6, 2).c_str());
            const unsigned address = hex(frame.substr(9, 4));
            if (frame.rfind("01WSD,", 0) == 0) {
                for (int i = 0; i < count && frame.size() >= 18 + 5 * static_cast<std::size_t>(i); ++i)
                    words[address + static_cast<unsigned>(i)] = hex(frame.substr(14 + 5 * static_cast<std::size_t>(i), 4));
                pty.send("\x02" "01WSD,OK\r\n");
            } else if (frame.rfind("01RSD,", 0) == 0) {
                std::string reply = "\x02" "01RSD,OK";
                for (int i = 0; i < count; ++i) {
                    char word[8];
                    std::snprintf(word, sizeof word, ",%04X", words[address + static_cast<unsigned>(i)] & 0xFFFF);
                    reply += word;
                }
                pty.send(reply + "\r\n");
            }
        }
    }

    // While running, the temperature moves towards the set point.
    void tick(double seconds, double degreesPerMinute)
    {
        if (words[0x0101] != 1)
            return;
        const double target = static_cast<std::int16_t>(words[0x0102] & 0xFFFF) / 10.0;
        const double step = degreesPerMinute / 60.0 * seconds;
        if (std::abs(target - present) <= step)
            present = target;
        else
            present += target > present ? step : -step;
        words[0x0001] = static_cast<unsigned>(static_cast<std::int16_t>(present * 10.0)) & 0xFFFF;
    }
};

void onSignal(int)
{
    stopping = 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder = std::filesystem::current_path();
    double rate = 60.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rate" && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s [program folder] [--rate degrees-per-minute]\n", argv[0]);
            return 0;
        } else
            folder = arg;
    }
    struct Entry {
        const char* name;
        int com;
        std::unique_ptr<qm::tools::LinkedPty> port;
    };
    Entry entries[] = {{"calibrator", 3, {}}, {"power supply", 4, {}}, {"chamber", 5, {}}};
    try {
        for (Entry& e : entries) {
            e.port = std::make_unique<qm::tools::LinkedPty>(folder, e.com);
            std::printf("%-12s COM%d -> %s\n", e.name, e.com, e.port->pty().slavePath().c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "instrument_sim: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    Calibrator calibrator;
    PowerSupply power;
    Chamber chamber;
    auto last = std::chrono::steady_clock::now();
    while (!stopping) {
        pollfd fds[3];
        for (int i = 0; i < 3; ++i)
            fds[i] = {entries[i].port->pty().masterFd(), POLLIN, 0};
        poll(fds, 3, 100);
        for (int i = 0; i < 3; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            PtyPair& pty = entries[i].port->pty();
            const std::vector<std::uint8_t> received = pty.receiveAvailable();
            if (received.empty())
                continue;
            const std::string bytes(received.begin(), received.end());
            if (i == 0)
                calibrator.feed(bytes, pty);
            else if (i == 1)
                power.feed(bytes, pty);
            else
                chamber.feed(bytes, pty);
        }
        const auto now = std::chrono::steady_clock::now();
        chamber.tick(std::chrono::duration<double>(now - last).count(), rate);
        last = now;
        std::fflush(stdout);
    }
    return 0;
}
