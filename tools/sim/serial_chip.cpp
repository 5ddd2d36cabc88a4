/*
 * Turns bytes from the link into the chip's replies. feed appends incoming bytes to a pending
 * buffer and consumes whole commands from its front; a frame that is only partly here stays there
 * until a later feed completes it. Handshakes, count queries, fetches, read frames and write
 * frames act on chip.memory and on a queue of streamed record bytes, which countQuery fills from
 * chip.adcWave and the fetch command drains. Each pass of the loop first compares the stream bit
 * with its last seen value, so a write frame that toggles the bit resets the queue before the next
 * command is read.
 */
#include "tools/sim/serial_chip.h"

#include <algorithm>

namespace qm::tools {

bool SerialChip::streamingNow() const
{
    return (chip.memory[kStreamRegister] & kStreamBit) != 0;
}

void SerialChip::countQuery(std::vector<std::uint8_t>& reply)
{
    if (streamingNow()) {
        // room is 85 records × 3 = 255 bytes, the most one count byte can announce, and target is
        // capped the same way; a negative recordsPerPoll counts as zero. With recordsPerPoll 10
        // the queue is topped up to 30 bytes, so records still waiting from the last query are not
        // made again.
        const std::size_t room = static_cast<std::size_t>(kMaxRecordsWaiting) * 3;
        const std::size_t target = std::min(room, static_cast<std::size_t>(std::max(recordsPerPoll, 0)) * 3);
        while (stream_.size() < target) {
            // Only the low 24 bits are kept, so a negative code goes out in two's complement: -1
            // is sent as FF FF FF. chip.conversions advances once per record made.
            const auto v = static_cast<std::uint32_t>(chip.adcWave(chip.conversions++)) & 0xFFFFFF;
            stream_.push_back(static_cast<std::uint8_t>(v));
            stream_.push_back(static_cast<std::uint8_t>(v >> 8));
            stream_.push_back(static_cast<std::uint8_t>(v >> 16));
        }
    }
    reply.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(stream_.size(), 255)));
}

std::vector<std::uint8_t> SerialChip::feed(std::span<const std::uint8_t> bytes)
{
    // Bytes that arrive while vanished are counted and dropped and never reach pending_.
    if (vanished) {
        bytesWhileVanished += bytes.size();
        return {};
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> reply;
    for (;;) {
        // The stream starts afresh each time the bit is set.
        if (streamingNow() != wasStreaming_) {
            wasStreaming_ = streamingNow();
            stream_.clear();
            if (wasStreaming_)
                recordsSent = 0;
        }
        if (pending_.empty())
            return reply;
        const std::uint8_t head = pending_[0];
        if (head == 0x55) {
            ++handshakes;
            pending_.erase(pending_.begin());
            reply.push_back(refusedHandshakes > 0 ? 0x55 : 0xAA);
            if (refusedHandshakes > 0)
                --refusedHandshakes;
            continue;
        }
        // Without a wave, 81 and 82 fall through to the noise branch below and are dropped
        // unanswered.
        if (head == 0x81 && chip.adcWave) {
            pending_.erase(pending_.begin());
            countQuery(reply);
            continue;
        }
        if (head == 0x82 && chip.adcWave) {
            // A fetch whose count byte has not come yet waits in pending_ for the next feed.
            if (pending_.size() < 2)
                return reply;
            // Asking for more than waits sends only what waits: [82 30] with 9 bytes queued sends
            // 9 and adds 3 to recordsSent. A count that is not a multiple of 3 can split a record,
            // and n / 3 rounds down.
            const std::size_t n = std::min<std::size_t>(pending_[1], stream_.size());
            pending_.erase(pending_.begin(), pending_.begin() + 2);
            reply.insert(reply.end(), stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(n));
            stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(n));
            recordsSent += n / 3;
            continue;
        }
        // Any other byte at the head is dropped, so the parser resynchronises on the next byte
        // that starts a known command.
        if (head != 0xC0 && head != 0x40) {
            pending_.erase(pending_.begin()); // noise: dropped
            continue;
        }
        if (pending_.size() < 4)
            return reply;
        auto& memory = chip.memory;
        // The address comes low byte first, then high, and is wrapped to the memory size. The
        // bytes that are read or written also wrap past the end back to address 0.
        const std::size_t address = (pending_[1] | (pending_[2] << 8)) % memory.size();
        const std::size_t count = pending_[3];
        if (head == 0xC0) {
            frames.emplace_back(pending_.begin(), pending_.begin() + 4);
            pending_.erase(pending_.begin(), pending_.begin() + 4);
            // A silent or short reply still logs and consumes the frame, so the next command is
            // parsed as usual.
            if (silentToReads)
                continue;
            const std::size_t n = shortReply >= 0 ? static_cast<std::size_t>(shortReply) : count;
            for (std::size_t k = 0; k < n; ++k)
                reply.push_back(memory[(address + k) % memory.size()]);
            continue;
        }
        // A write frame is acted on only once all of its count data bytes are here; the logged
        // frame includes them.
        if (pending_.size() < 4 + count)
            return reply;
        frames.emplace_back(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(4 + count));
        for (std::size_t k = 0; k < count; ++k)
            memory[(address + k) % memory.size()] = pending_[4 + k];
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(4 + count));
        reply.push_back(writeAck);
    }
}

} // namespace qm::tools
