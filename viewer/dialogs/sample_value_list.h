#pragma once
// Every sample value the grid page has received, live or played back, in
// arrival order. Values are appended from the user-interface thread (live
// samples) and the playback thread while the window reads them to paint and
// export, so each operation takes the list's lock.
#include "viewer/dialogs/fill_later_allocator.h"
#include "viewer/link/link_sink.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace qm::viewer {

class SampleValueList {
public:
    // Returns the new count.
    std::size_t Append(std::int32_t value);
    // The values of many samples, in order, under one lock; the new count.
    std::size_t AppendValues(std::span<const LiveSample> samples);
    // Empties the list. Storage for up to kKeptCapacity values is kept for
    // the next run, so that a run does not grow its list again from nothing
    // (copying and touching fresh pages at every step); more is given back.
    void Clear();
    static constexpr std::size_t kKeptCapacity = std::size_t {1} << 20;
    std::size_t capacity() const;
    std::size_t Count() const;
    std::optional<std::int32_t> At(std::size_t index) const;
    std::vector<std::int32_t> Snapshot() const;

private:
    mutable std::mutex mutex_;
    // Grown and written in one go by AppendValues.
    std::vector<std::int32_t, FillLaterAllocator<std::int32_t>> values_;
};

} // namespace qm::viewer
