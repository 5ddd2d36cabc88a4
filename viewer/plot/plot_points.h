#pragma once
// Fixed ring of plot samples: time, value and the pixel offsets they map to.
// Sized once at construction; appending never allocates.
#include <cstdint>
#include <vector>

namespace qm::viewer {

class PlotPoints {
public:
    static constexpr std::uint32_t kCapacity = 0x20000;

    PlotPoints();

    static std::uint32_t Next(std::uint32_t i) { return (i + 1) % kCapacity; }
    static std::uint32_t Prev(std::uint32_t i) { return (i + kCapacity - 1) % kCapacity; }

    // Stores one sample at the write index and advances it; the stored slot
    // becomes the last index. Returns that slot.
    std::uint32_t Append(std::uint32_t time, std::int32_t value)
    {
        const std::uint32_t slot = writeIndex;
        time_[slot] = time;
        value_[slot] = value;
        ++count;
        lastIndex = slot;
        writeIndex = Next(slot);
        return slot;
    }
    // Empties the ring (indices and count); stored slots are left as they are.
    void Clear();

    std::uint32_t time(std::uint32_t i) const { return time_[i]; }
    std::int32_t value(std::uint32_t i) const { return value_[i]; }
    std::uint32_t pixelX(std::uint32_t i) const { return pixelX_[i]; }
    std::int32_t pixelY(std::uint32_t i) const { return pixelY_[i]; }
    const std::uint32_t* pixelXData() const { return pixelX_.data(); }
    const std::int32_t* pixelYData() const { return pixelY_.data(); }
    // The arrays whole, for loops over many slots at once.
    std::uint32_t* pixelXData() { return pixelX_.data(); }
    std::int32_t* pixelYData() { return pixelY_.data(); }
    const std::uint32_t* timeData() const { return time_.data(); }
    const std::int32_t* valueData() const { return value_.data(); }
    void SetPixel(std::uint32_t i, std::uint32_t x, std::int32_t y)
    {
        pixelX_[i] = x;
        pixelY_[i] = y;
    }

    // Every walk runs from readIndex up to, not including, lastIndex.
    std::uint32_t readIndex = 0;
    std::uint32_t writeIndex = 0;
    std::uint32_t lastIndex = 0;
    // Points added since the last clear; not capped by the ring size.
    std::uint32_t count = 0;

private:
    std::vector<std::uint32_t> pixelX_;
    std::vector<std::int32_t> pixelY_;
    std::vector<std::uint32_t> time_;
    std::vector<std::int32_t> value_;
};

} // namespace qm::viewer
