#pragma once
// Every sample value the grid page has received, live or played back, in
// arrival order. Values are appended from the user-interface thread (live
// samples) and the playback thread while the window reads them to paint and
// export, so each operation takes the list's lock.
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
    // Empties the list and gives its storage back.
    void Clear();
    std::size_t Count() const;
    std::optional<std::int32_t> At(std::size_t index) const;
    std::vector<std::int32_t> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::int32_t> values_;
};

} // namespace qm::viewer
