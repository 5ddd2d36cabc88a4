#pragma once
// A serial port that forwards to a pseudo-terminal slave and, after each
// write, hands the bytes to a simulated peer at the master end and waits
// until the peer's answer is queued for the slave. The code under test then
// finds the answer on its first look, so its waits can run in virtual time.
#include "platform/serial_port.h"
#include "tools/sim/pty_pair.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qm::test {

class SyncedPtyPort : public platform::SerialPort {
public:
    using Answer = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)>;

    SyncedPtyPort(std::shared_ptr<platform::SerialPort> inner, tools::PtyPair& pair, Answer answer)
        : inner_(std::move(inner)), pair_(pair), answer_(std::move(answer))
    {
    }

    bool configure(const platform::SerialSettings& s) override { return inner_->configure(s); }
    bool setDtr(bool on) override { return inner_->setDtr(on); }
    bool setRts(bool on) override { return inner_->setRts(on); }
    int write(const std::uint8_t* data, std::size_t size, int timeoutMs) override;
    int read(std::uint8_t* data, std::size_t size, int timeoutMs) override { return inner_->read(data, size, timeoutMs); }
    int bytesQueued() override { return inner_->bytesQueued(); }
    std::uint32_t takeLineErrors() override { return inner_->takeLineErrors(); }
    void purge() override { inner_->purge(); }
    int handle() const override { return inner_->handle(); }
    bool failed() override { return inner_->failed(); }

private:
    std::shared_ptr<platform::SerialPort> inner_;
    tools::PtyPair& pair_;
    Answer answer_;
};

} // namespace qm::test
