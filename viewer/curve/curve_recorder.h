#pragma once
// The live record store of the curve page: every live sample of a run, up to
// 131072 records, until it is saved, cleared or a new run starts. The process
// thread appends while the user-interface thread saves, so every operation
// takes the store's lock.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/curve/curve_file.h"
#include "viewer/link/link_sink.h"

namespace qm::viewer {

class CurveRecorder {
public:
    static constexpr std::size_t kCapacity = 131072;

    CurveRecorder();

    // False (and nothing stored) once the store is full.
    bool Append(std::int32_t value, std::int32_t time, std::int32_t channel);
    // Stores the samples of the flushes in order while there is room, under
    // one lock. Returns how many were stored: a first part of them, the rest
    // being dropped as a full store drops every further sample.
    std::size_t Append(const LiveFlushes& flushes);
    std::size_t Count() const;
    bool IsFull() const;
    std::vector<CurveRecord> Snapshot() const;
    void Clear();
    // Writes the records in use to `path` and empties the store. When the file
    // cannot be created or written, the records are kept for another try and
    // `reason` says why.
    CurveFileStatus SaveTo(const std::filesystem::path& path, std::string* reason = nullptr);

private:
    mutable std::mutex mutex_;
    std::vector<CurveRecord> records_; // kCapacity records, allocated once
    std::size_t count_ = 0;
};

} // namespace qm::viewer
