/*
 * Serial port in virtual time: sendAfter keeps scheduled_ sorted by arrival time, and each read or
 * queue look first moves every chunk whose time has come into queued_. Bytes therefore appear only
 * once the clock has passed their time. write logs each write and lets the responder schedule the
 * answer.
 */
#include "tests/support/sim_instrument_port.h"

#include <algorithm>

namespace qm::test {

void ScriptedInstrumentPort::sendAfter(std::int64_t delayMs, std::span<const std::uint8_t> bytes)
{
    scheduled_.push_back({clock_.nowMs() + delayMs, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    // Keep arrival order by time; equal times keep the order they were sent in.
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Chunk& a, const Chunk& b) { return a.atMs < b.atMs; });
}

void ScriptedInstrumentPort::sendAfter(std::int64_t delayMs, const std::string& text)
{
    sendAfter(delayMs, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ScriptedInstrumentPort::deliverDue()
{
    const std::int64_t now = clock_.nowMs();
    auto due = scheduled_.begin();
    // Because scheduled_ is sorted, the first chunk not yet due ends the scan.
    while (due != scheduled_.end() && due->atMs <= now) {
        queued_.insert(queued_.end(), due->bytes.begin(), due->bytes.end());
        ++due;
    }
    scheduled_.erase(scheduled_.begin(), due);
}

int ScriptedInstrumentPort::write(const std::uint8_t* data, std::size_t size, int)
{
    writes.push_back({clock_.nowMs(), std::vector<std::uint8_t>(data, data + size)});
    if (responder_)
        responder_(*this, writes.back());
    // Every write reports all bytes sent; the timeout is ignored here as in read.
    return static_cast<int>(size);
}

int ScriptedInstrumentPort::read(std::uint8_t* data, std::size_t size, int)
{
    deliverDue();
    // read never waits: with nothing due it returns 0.
    const std::size_t n = std::min(size, queued_.size());
    std::copy_n(queued_.begin(), n, data);
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

int ScriptedInstrumentPort::bytesQueued()
{
    ++queueLooks;
    // A failing look still counts in queueLooks and delivers nothing.
    if (failingLooks > 0) {
        --failingLooks;
        return -1;
    }
    deliverDue();
    return static_cast<int>(queued_.size());
}

std::uint32_t ScriptedInstrumentPort::takeLineErrors()
{
    const std::uint32_t errors = pendingLineErrors;
    pendingLineErrors = 0;
    return errors;
}

void ScriptedInstrumentPort::purge()
{
    // Only bytes already due are dropped; chunks still scheduled arrive later as planned.
    queued_.clear();
}

} // namespace qm::test
