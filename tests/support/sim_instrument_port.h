#pragma once
// A serial port scripted in virtual time, for instrument exchanges a
// pseudo-terminal cannot show: replies that arrive late or in parts, silence
// for exact spans, failing queue looks and line errors. Each write is logged
// with the virtual time it happened at and handed to an optional responder,
// which schedules what the instrument sends and when.
#include "platform/clock.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qm::test {

class ScriptedInstrumentPort final : public platform::SerialPort {
public:
    struct Write {
        std::int64_t atMs;
        std::vector<std::uint8_t> bytes;
    };
    using Responder = std::function<void(ScriptedInstrumentPort& port, const Write& write)>;

    explicit ScriptedInstrumentPort(platform::Clock& clock) : clock_(clock) {}

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    // Bytes that become readable `delayMs` after now.
    void sendAfter(std::int64_t delayMs, std::span<const std::uint8_t> bytes);
    void sendAfter(std::int64_t delayMs, const std::string& text);

    // Everything written, with times.
    std::vector<Write> writes;
    // The next `failingLooks` queue looks report a port error.
    int failingLooks = 0;
    // Reported (once) by the next line-error query.
    std::uint32_t pendingLineErrors = 0;
    int queueLooks = 0;

    bool configure(const platform::SerialSettings&) override { return true; }
    bool setDtr(bool) override { return true; }
    bool setRts(bool) override { return true; }
    int write(const std::uint8_t* data, std::size_t size, int timeoutMs) override;
    int read(std::uint8_t* data, std::size_t size, int timeoutMs) override;
    int bytesQueued() override;
    std::uint32_t takeLineErrors() override;
    void purge() override;
    int handle() const override { return 3; }

private:
    struct Chunk {
        std::int64_t atMs;
        std::vector<std::uint8_t> bytes;
    };
    void deliverDue();

    platform::Clock& clock_;
    Responder responder_;
    std::vector<Chunk> scheduled_;
    std::deque<std::uint8_t> queued_;
};

} // namespace qm::test
