#include "viewer/curve/curve_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qm::viewer {
namespace {

// The process thread records while the user saves: every sample ends up in
// exactly one saved file or is still in the store, in arrival order.
TEST(CurveRecorderThreads, SavesDuringARunLoseNoSample)
{
    test::TempDir dir;
    CurveRecorder recorder;
    constexpr int kSamples = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kSamples; ++i)
            ASSERT_TRUE(recorder.Append(i, i, i % 5));
        done = true;
    });
    std::vector<CurveRecord> saved;
    for (int n = 0; !done || recorder.Count() > 0; ++n) {
        const auto path = dir.file("part" + std::to_string(n) + ".ccf");
        ASSERT_EQ(recorder.SaveTo(path), CurveFileStatus::Ok);
        std::vector<CurveRecord> part;
        ASSERT_EQ(ReadCurveFile(path, part), CurveFileStatus::Ok);
        saved.insert(saved.end(), part.begin(), part.end());
    }
    producer.join();
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(kSamples));
    for (int i = 0; i < kSamples; ++i)
        ASSERT_EQ(saved[i], (CurveRecord{i % 5, i, i})) << i;
}

} // namespace
} // namespace qm::viewer
