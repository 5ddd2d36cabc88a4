#pragma once
// The plot's curve as the lines a frame draws, reduced to what reaches the
// pixels: each run of consecutive points that share a pixel column becomes
// one vertical line from its lowest to its highest point, which covers
// exactly the pixels of the run's own segments, and the segments between
// runs are kept where the columns do not already cover them, so the picture
// is the same as with every point drawn.
#include <QLine>

#include <cstdint>
#include <vector>

namespace qm::viewer {

class PlotView;

// Appends the reduced curve's lines for the walked points.
void ReduceCurve(const PlotView& view, int width, std::vector<QLine>& lines);
// The same curve with a line for every walked point (the reference the
// reduction must match).
void FullCurve(const PlotView& view, int width, std::vector<QLine>& lines);

// The reduced curve of one plot, kept between frames: as long as points have
// only been appended since the last frame, with the same mapping, value pan
// and size, a frame walks the new points alone. While the points' pixel
// columns only grow, the columns are kept as the points map, before the
// pan: a frame then takes the columns inside the plot area, however the pan
// moved (it moves with every frame while the view follows the data).
// Otherwise they are kept as the pan places them, for as long as it stays.
// Used with the plot's state held.
class CurveReduction {
public:
    // Appends the curve's lines to `lines`.
    void Update(const PlotView& view, int width, std::vector<QLine>& lines);

    // Whether the columns are kept before the pan (for tests).
    bool keptBeforePan() const { return inOrder_; }

private:
    // Consecutive points in one pixel column: its own segments cover the
    // column from its lowest to its highest point.
    struct Run {
        std::int64_t x = 0;
        int first = 0, last = 0, low = 0, high = 0;
        int count = 0;
        void Start(std::int64_t at, int y)
        {
            x = at;
            first = last = low = high = y;
            count = 1;
        }
        void Add(int y)
        {
            low = y < low ? y : low;
            high = y > high ? y : high;
            last = y;
            ++count;
        }
        bool Covers(int y) const { return count >= 2 && y >= low && y <= high; }
    };
    struct Key {
        std::uint64_t epoch = 0;
        std::int32_t panY = 0;
        int width = 0, height = 0;
        bool timeStrip = true;
        std::uint32_t readIndex = 0;
        bool operator==(const Key&) const = default;
    };

    void Reset(bool inOrder);
    // Adds the points from ring index `from` up to `to`: false when one of
    // them lies left of the column before it.
    bool AddInOrder(const PlotView& view, std::uint32_t from, std::uint32_t to);
    void AddPanned(const PlotView& view, int width, std::uint32_t from, std::uint32_t to);
    void AddPoint(std::int64_t x, int y);
    // The lines of runs [begin, end), moved right by `shift`.
    static void Emit(const Run* begin, const Run* end, std::int64_t shift, std::vector<QLine>& lines);

    Key key_;
    bool valid_ = false;
    bool inOrder_ = true;          // runs_ hold pixel columns before the pan
    std::int32_t pannedAt_ = 0;    // otherwise, the pan their screen columns are for
    bool started_ = false;         // the panned walk has found its first point
    std::uint32_t walkedLength_ = 0; // points walked from the read index
    std::uint32_t walkedCount_ = 0;  // the ring's point count then
    std::vector<Run> runs_;
};

} // namespace qm::viewer
