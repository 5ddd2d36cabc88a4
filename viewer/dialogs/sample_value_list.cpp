/*
 * Keeps the grid page's values in one vector behind a mutex. Every member holds the lock for the
 * whole call, so counts, reads and snapshots always see each append whole.
 */
#include "viewer/dialogs/sample_value_list.h"

#include "viewer/link/sample_lanes.h"

namespace qm::viewer {

std::size_t SampleValueList::Append(std::int32_t value)
{
    std::lock_guard lock(mutex_);
    values_.push_back(value);
    return values_.size();
}

std::size_t SampleValueList::AppendValues(std::span<const LiveSample> samples)
{
    std::lock_guard lock(mutex_);
    const std::size_t start = values_.size();
    // The allocator leaves the new slots unset. Each one is written below before the lock is
    // released, so no reader sees an unset slot.
    values_.resize(start + samples.size());
    std::int32_t* out = values_.data() + start;
    const LiveSample* in = samples.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // With SSE2, samples go four at a time: LoadFourSamples splits them into values and times, and
    // only the values are stored. For example, 10 samples take two rounds here and the last 2 go
    // through the plain loop.
    for (; i + 4 <= samples.size(); i += 4) {
        __m128i values, times;
        LoadFourSamples(in + i, values, times);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), values);
    }
#endif
    for (; i < samples.size(); ++i)
        out[i] = in[i].value;
    return values_.size();
}

void SampleValueList::Clear()
{
    // Declared before the lock so that, after a swap, the large buffer is freed when released is
    // destroyed, which happens after the lock is let go.
    decltype(values_) released;
    std::lock_guard lock(mutex_);
    if (values_.capacity() > kKeptCapacity)
        values_.swap(released);
    else
        values_.clear();
}

std::size_t SampleValueList::capacity() const
{
    std::lock_guard lock(mutex_);
    return values_.capacity();
}

std::size_t SampleValueList::Count() const
{
    std::lock_guard lock(mutex_);
    return values_.size();
}

std::optional<std::int32_t> SampleValueList::At(std::size_t index) const
{
    std::lock_guard lock(mutex_);
    if (index >= values_.size())
        return std::nullopt;
    return values_[index];
}

std::vector<std::int32_t> SampleValueList::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return {values_.begin(), values_.end()};
}

} // namespace qm::viewer
