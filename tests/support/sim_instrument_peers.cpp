/*
 * Byte-level simulators of four instruments. Each feed() appends the new bytes to pending_, cuts
 * out every complete frame or line, logs it in a public field and returns the answers for all of
 * them together. An unfinished tail waits for the next call. The chamber controller keeps a word
 * map that write frames fill and read frames report. The meter ignores what it is sent and answers
 * each eight bytes with the reply built by MeterReplyBytes.
 */
#include "tests/support/sim_instrument_peers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qm::test {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kDle = 0x10;

void appendText(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Parses hex digits up to the first non-hex character; text with none gives 0, and larger values
// are cut to 16 bits.
std::uint16_t hexWord(const std::string& text)
{
    return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
}

} // namespace

std::vector<std::uint8_t> SimChamberController::feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> reply;
    for (;;) {
        // Anything before the first STX is dropped; with no STX at all the whole buffer is
        // emptied, so the check below returns.
        const auto stx = std::find(pending_.begin(), pending_.end(), kStx);
        pending_.erase(pending_.begin(), stx); // noise before a frame
        const auto lf = std::find(pending_.begin(), pending_.end(), std::uint8_t{'\n'});
        if (pending_.empty() || lf == pending_.end())
            return reply;
        // The text starts after the STX and stops before the LF: STX "01RSD,02,0100" CR LF gives
        // "01RSD,02,0100" once the CR is popped.
        std::string frame(pending_.begin() + 1, lf);
        pending_.erase(pending_.begin(), lf + 1);
        if (!frame.empty() && frame.back() == '\r')
            frame.pop_back();
        frames.push_back(frame);
        // Silent or short frames are still logged but get no answer; 13 characters is the shortest
        // frame holding the command, count and four-digit address read below.
        if (silent || frame.size() < 13)
            continue;
        // Fixed columns: command at 0..5, decimal count at 6..7, hex address at 9..12; the
        // separators are not checked, and an unknown command is answered with nothing.
        const std::string command = frame.substr(0, 6);
        const int count = std::atoi(frame.substr(6, 2).c_str());
        const std::uint16_t address = hexWord(frame.substr(9, 4));
        if (command == "01WSD,") {
            // Word i is read from column 14 + 5i and needs the frame to reach column 18 + 5i, so
            // "01WSD,02,0100,1234,5678" (23 characters) stores 0x1234 at 0x0100 and 0x5678 at
            // 0x0101; words a short frame lacks are not stored, and addresses wrap past 0xFFFF.
            for (int i = 0; i < count && frame.size() >= 18 + 5 * static_cast<std::size_t>(i); ++i)
                words[static_cast<std::uint16_t>(address + i)] = hexWord(frame.substr(14 + 5 * static_cast<std::size_t>(i), 4));
            reply.push_back(kStx);
            appendText(reply, "01WSD," + writeAnswer + "\r\n");
        } else if (command == "01RSD,") {
            reply.push_back(kStx);
            appendText(reply, "01RSD,OK");
            for (int i = 0; i < count; ++i) {
                char word[8];
                // Reading through operator[] answers 0000 for an address never written and adds it
                // to words as 0.
                std::snprintf(word, sizeof word, ",%04X", static_cast<unsigned>(words[static_cast<std::uint16_t>(address + i)]));
                appendText(reply, word);
            }
            appendText(reply, "\r\n");
        }
    }
}

std::vector<std::uint8_t> SimCalibrator::feed(std::span<const std::uint8_t> bytes)
{
    pending_.append(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> reply;
    // Only CR ends a line; an LF sent after the CR stays in pending_ and becomes the first
    // character of the next line.
    for (auto cr = pending_.find('\r'); cr != std::string::npos; cr = pending_.find('\r')) {
        const std::string line = pending_.substr(0, cr);
        pending_.erase(0, cr + 1);
        lines.push_back(line);
        if (!silent)
            appendText(reply, (answer.empty() ? line : answer) + "\r\n");
    }
    return reply;
}

std::vector<std::uint8_t> SimPowerSupply::feed(std::span<const std::uint8_t> bytes)
{
    pending_.append(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> reply;
    for (auto end = pending_.find("\r\n"); end != std::string::npos; end = pending_.find("\r\n")) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        commands.push_back(line);
        // Only the exact line "*IDN?" gets an answer; every line is logged either way.
        if (line == "*IDN?")
            appendText(reply, identity + "\r\n");
    }
    return reply;
}

std::vector<std::uint8_t> MeterReplyBytes(const std::string& display, std::uint8_t flagA, std::uint8_t flagB,
                                          char exponentSign, char exponentDigit)
{
    // Bytes not set below (2, 3, 6, 7, 16 and 19) stay zero.
    std::vector<std::uint8_t> reply(22, 0x00);
    reply[0] = kDle;
    reply[1] = kStx;
    reply[4] = flagA;
    reply[5] = flagB;
    for (std::size_t i = 0; i < 8; ++i)
        reply[8 + i] = static_cast<std::uint8_t>(i < display.size() ? display[i] : ' ');
    reply[17] = static_cast<std::uint8_t>(exponentSign);
    reply[18] = static_cast<std::uint8_t>(exponentDigit);
    reply[20] = kDle;
    reply[21] = kEtx;
    return reply;
}

std::vector<std::uint8_t> SimMeter::feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> out;
    while (pending_.size() >= 8) {
        // The request content is never looked at: 20 bytes give two replies and leave four bytes
        // waiting.
        pending_.erase(pending_.begin(), pending_.begin() + 8);
        ++requests;
        out.insert(out.end(), reply.begin(), reply.end());
    }
    return out;
}

} // namespace qm::test
