#include "viewer/curve/curve_recorder.h"

#include <span>

namespace qm::viewer {

CurveRecorder::CurveRecorder() : records_(kCapacity) {}

bool CurveRecorder::Append(std::int32_t value, std::int32_t time, std::int32_t channel)
{
    std::lock_guard lock(mutex_);
    if (count_ >= kCapacity)
        return false;
    records_[count_++] = CurveRecord{channel, value, time};
    return true;
}

std::size_t CurveRecorder::Append(const LiveFlushes& flushes)
{
    std::lock_guard lock(mutex_);
    const std::size_t taken = std::min(flushes.samples.size(), kCapacity - count_);
    CurveRecord* out = records_.data() + count_;
    flushes.ForEachRun(
        [&](int channel, std::span<const LiveSample> samples) {
            for (const LiveSample& s : samples)
                *out++ = CurveRecord {channel, s.value, s.time};
        },
        taken);
    count_ += taken;
    return taken;
}

std::size_t CurveRecorder::Count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

bool CurveRecorder::IsFull() const
{
    std::lock_guard lock(mutex_);
    return count_ >= kCapacity;
}

std::vector<CurveRecord> CurveRecorder::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count_)};
}

void CurveRecorder::Clear()
{
    std::lock_guard lock(mutex_);
    count_ = 0;
}

CurveFileStatus CurveRecorder::SaveTo(const std::filesystem::path& path, std::string* reason)
{
    // Held across the write so that no sample appended meanwhile is dropped
    // by the reset below.
    std::lock_guard lock(mutex_);
    const CurveFileStatus status = WriteCurveFile(path, std::span<const CurveRecord>(records_.data(), count_), reason);
    if (status == CurveFileStatus::Ok)
        count_ = 0;
    return status;
}

} // namespace qm::viewer
