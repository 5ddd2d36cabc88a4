#pragma once
// Mapping stored points to pixels: pixel x = trunc((time - xmin) / xscale),
// the difference taken as unsigned 32-bit, and pixel y = trunc((value -
// ymin) / yscale), each limited to its 32-bit range (not a number gives 0).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm::viewer {

struct PixelScales {
    std::int32_t xmin = 0;
    std::int32_t ymin = 0;
    double xscale = 1.0;
    double yscale = 1.0;
    // A point below the plot maps to its bottom edge (pixel y 0).
    bool clampBelow = false;
};

// Truncation of a mapped x: below 0 and not a number give 0.
inline std::uint32_t PixelX(double v)
{
    double c = v > 0.0 ? v : 0.0;
    c = c < 4294967295.0 ? c : 4294967295.0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(c));
}

// Truncation of a mapped y, no lower than `low`; not a number gives 0.
inline std::int32_t PixelY(double v, double low)
{
    double c = v == v ? v : 0.0;
    c = c > low ? c : low;
    c = c < 2147483647.0 ? c : 2147483647.0;
    return static_cast<std::int32_t>(c);
}

// Maps points one at a time with few divisions, for points that come in
// time order with many to a pixel column and values in a narrow range (a
// sampled signal): it remembers the times that map to the last column and
// the row of each value offset it has met, under the scales it was last
// given. Every result equals the division's.
class PixelCache {
public:
    // Values within this offset of ymin have their rows remembered.
    static constexpr std::uint32_t kRememberedRows = 8192;

    PixelCache() : rows_(kRememberedRows) {}

    // The row remembered for a value offset, in the epoch it was met in.
    struct Row {
        std::uint32_t epoch = 0;
        std::int32_t row = 0; // below the bottom not limited
    };

    // The scales of the points that follow; a change forgets what was kept.
    void Use(const PixelScales& scales);
    std::uint32_t X(std::uint32_t time) { return Lookup(*this).X(time); }
    std::int32_t Y(std::int32_t value) { return Lookup(*this).Y(value); }

    // The cache for a loop over many points: what each point needs is held in
    // locals, which stay in registers while the loop stores pixels and
    // samples (a store to a member might be to any of them).
    class Lookup {
    public:
        explicit Lookup(PixelCache& cache)
            : cache_(cache), xmin_(cache.xmin_), ymin_(cache.scales_.ymin), rows_(cache.rows_.data()),
              epoch_(cache.epoch_), low_(cache.scales_.clampBelow ? 0 : std::numeric_limits<std::int32_t>::min())
        {
            LoadColumn();
        }
        std::uint32_t X(std::uint32_t time)
        {
            const std::uint32_t offset = time - xmin_;
            if (haveColumn_ && offset - columnFirst_ <= columnSpan_)
                return column_;
            const std::uint32_t column = cache_.NewColumn(offset);
            LoadColumn();
            return column;
        }
        std::int32_t Y(std::int32_t value)
        {
            // Wraps for values far from ymin, which then miss the table.
            const std::uint32_t offset = static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(ymin_);
            const std::int32_t row = offset < kRememberedRows && rows_[offset].epoch == epoch_
                ? rows_[offset].row
                : cache_.NewRow(value, offset);
            return row < low_ ? low_ : row;
        }

    private:
        void LoadColumn()
        {
            haveColumn_ = cache_.haveColumn_;
            columnFirst_ = cache_.columnFirst_;
            columnSpan_ = cache_.columnSpan_;
            column_ = cache_.column_;
        }

        PixelCache& cache_;
        std::uint32_t xmin_;
        std::int32_t ymin_;
        const Row* rows_;
        std::uint32_t epoch_;
        std::int32_t low_; // rows below the bottom edge, when limited, are the edge
        bool haveColumn_ = false;
        std::uint32_t columnFirst_ = 0, columnSpan_ = 0, column_ = 0;
    };

private:
    std::uint32_t NewColumn(std::uint32_t offset);
    std::int32_t NewRow(std::int32_t value, std::uint32_t offset);
    std::uint32_t Column(std::uint32_t offset) const { return PixelX(static_cast<double>(offset) / scales_.xscale); }

    PixelScales scales_ {0, 0, 0.0, 0.0, false};
    std::uint32_t xmin_ = 0;
    // Offsets columnFirst_ to columnFirst_ + columnSpan_ map to column_.
    bool haveColumn_ = false;
    std::uint32_t columnFirst_ = 0, columnSpan_ = 0, column_ = 0;
    std::uint32_t lastColumn_ = 0; // of the last offset divided

    std::vector<Row> rows_; // by offset from ymin; rows of other epochs are forgotten
    std::uint32_t epoch_ = 1;
};

// Maps n points, the same divisions for each as one at a time, two points
// at a time where the processor divides two numbers in one instruction (for
// mapping the whole ring again).
void MapToPixels(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value, std::uint32_t* px,
                 std::int32_t* py, std::size_t n);
// One point at a time: the reference the above must match.
void MapToPixelsOneByOne(const PixelScales& scales, const std::uint32_t* time, const std::int32_t* value,
                         std::uint32_t* px, std::int32_t* py, std::size_t n);

} // namespace qm::viewer
