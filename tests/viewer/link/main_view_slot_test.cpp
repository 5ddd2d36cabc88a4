// The process thread's way to the main view: a batch holds the slot from
// its begin to its end, so that its calls need no lock of their own, and
// still no call reaches a view once it has been detached.
#include "viewer/link/main_view_slot.h"

#include "tests/viewer/link/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qm::viewer {
namespace {

// Counts the calls it gets and notes any that came after its detach.
class WatchedView final : public LinkSink {
public:
    void OnLiveSample(std::int32_t, std::int32_t, int) override { Note(); }
    void OnLiveSamples(int, std::span<const LiveSample>) override { Note(); }
    void OnBatchBegin() override { ++begins; }
    void OnBatchEnd() override { ++ends; }
    void OnRunStart(std::uint8_t) override { Note(); }
    void OnRunEnd() override { Note(); }
    void SetFigures(const EnobFigures&) override { Note(); }
    std::uint32_t WindowHandle() const override { return 77; }
    LiveSample* ReserveLiveSamples(int, std::size_t count) override
    {
        room.resize(count);
        return room.data();
    }
    std::vector<LiveSample> room;

    std::atomic<bool> detached {false};
    std::atomic<int> calls {0};
    std::atomic<int> callsAfterDetach {0};
    std::atomic<int> begins {0};
    std::atomic<int> ends {0};

private:
    void Note()
    {
        ++calls;
        if (detached.load())
            ++callsAfterDetach;
    }
};

TEST(MainViewSlot, CallsInsideABatchReachTheViewAndTheWindowHandleIsAnswered)
{
    MainViewSlot slot;
    WatchedView view;
    slot.Attach(&view);
    const LiveSample sample {5, 10};
    // Room for a flush only inside a batch, which keeps the view attached
    // until the flush is written.
    EXPECT_EQ(slot.ReserveLiveSamples(0, 4), nullptr);
    slot.OnBatchBegin();
    const LiveSample* room = slot.ReserveLiveSamples(0, 4);
    EXPECT_EQ(room, view.room.data());
    slot.OnLiveSamples(0, std::span(&sample, 1));
    slot.OnRunEnd();
    EXPECT_EQ(slot.WindowHandle(), 77u); // asked while the batch holds the slot
    slot.OnBatchEnd();
    EXPECT_EQ(view.calls.load(), 2);
    EXPECT_EQ(view.begins.load(), 1);
    EXPECT_EQ(view.ends.load(), 1);
    // Outside a batch each call takes the slot on its own.
    slot.OnRunStart(3);
    EXPECT_EQ(view.calls.load(), 3);
    slot.Detach(&view);
    slot.OnRunEnd();
    EXPECT_EQ(slot.WindowHandle(), 0u);
    EXPECT_EQ(view.calls.load(), 3);
}

TEST(MainViewSlot, ADetachDuringABatchWaitsForItsEndAndNoCallFollows)
{
    MainViewSlot slot;
    WatchedView view;
    slot.Attach(&view);
    std::atomic<bool> going {true};
    std::thread process([&] {
        const LiveSample sample {1, 2};
        for (int batch = 0; going.load(); ++batch) {
            slot.OnBatchBegin();
            for (int i = 0; i < 2000; ++i)
                slot.OnLiveSamples(batch % 5, std::span(&sample, 1));
            slot.OnBatchEnd();
        }
    });
    ASSERT_TRUE(test::WaitFor([&] { return view.calls.load() > 3000; }));
    slot.Detach(&view);
    view.detached.store(true);
    const int callsAtDetach = view.calls.load();
    // The process thread goes on with batches the view no longer sees.
    ASSERT_TRUE(test::WaitFor([&] { return view.ends.load() >= 1; }));
    going.store(false);
    process.join();
    EXPECT_EQ(view.callsAfterDetach.load(), 0);
    EXPECT_EQ(view.calls.load(), callsAtDetach);
    // Every batch the view saw begin, it saw end.
    EXPECT_EQ(view.begins.load(), view.ends.load());
}

} // namespace
} // namespace qm::viewer
