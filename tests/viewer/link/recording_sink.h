#pragma once
// Records what the decoder hands to the main view, from any thread, and lets
// a test wait (with a generous bound) until enough has arrived.
#include "viewer/link/link_sink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

struct LiveSample {
    std::int32_t value;
    std::int32_t time;
    int channel;
    bool operator==(const LiveSample&) const = default;
};

class RecordingSink final : public viewer::LinkSink {
public:
    void OnLiveSample(std::int32_t value, std::int32_t time, int channel) override
    {
        Settle();
        Add([&] { samples.push_back({value, time, channel}); events.push_back("sample"); });
    }
    // With `reserving` set, flushes are written into room this sink gives
    // (as the window's hand-over takes them) and recorded at the next call
    // or Settle.
    viewer::LiveSample* ReserveLiveSamples(int channel, std::size_t count) override
    {
        if (!reserving)
            return nullptr;
        Settle();
        room.assign(count, viewer::LiveSample {-1, -1});
        roomChannel = channel;
        return room.data();
    }
    void Settle()
    {
        if (room.empty())
            return;
        const std::vector<viewer::LiveSample> filled = std::move(room);
        room.clear();
        for (const viewer::LiveSample& s : filled)
            Add([&] { samples.push_back({s.value, s.time, roomChannel}); events.push_back("sample"); });
    }
    void OnRunStart(std::uint8_t speedClass) override
    {
        Settle();
        Add([&] { events.push_back("start " + std::to_string(speedClass)); });
    }
    void OnRunEnd() override
    {
        Settle();
        Add([&] { events.push_back("end"); });
    }
    void SetFigures(const viewer::EnobFigures& f) override
    {
        Settle();
        Add([&] { figures.push_back(f); events.push_back("figures"); });
    }
    std::uint32_t WindowHandle() const override { return handle; }

    // Waits until `done` holds (checked under the lock); false after the bound.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, bound, done);
    }

    template <typename T>
    T Read(const std::function<T()>& read)
    {
        std::lock_guard lock(mutex);
        return read();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LiveSample> samples;
    std::vector<viewer::EnobFigures> figures;
    std::vector<std::string> events;
    std::uint32_t handle = 0;
    bool reserving = false;

private:
    std::vector<viewer::LiveSample> room; // the calling thread's own
    int roomChannel = 0;

    template <typename F>
    void Add(F f)
    {
        {
            std::lock_guard lock(mutex);
            f();
        }
        changed.notify_all();
    }
};

} // namespace qm::test
