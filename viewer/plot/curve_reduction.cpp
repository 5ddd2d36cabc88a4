#include "viewer/plot/curve_reduction.h"

#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <QPoint>

#include <algorithm>

namespace qm::viewer {

namespace {

// Points far outside the window are drawn at a bounded distance, which keeps
// the line arithmetic of the painter in range.
constexpr std::int64_t kFarAway = 100000;

int Bounded(std::int64_t v)
{
    return static_cast<int>(v < -kFarAway ? -kFarAway : v > kFarAway ? kFarAway : v);
}

// Screen row of pixel y with the view's value pan.
std::int64_t CurveBottom(const PlotView& view)
{
    return (view.timeStrip() ? view.height() - kTimeStrip : view.height()) + std::int64_t {view.panY()};
}

// Calls piece(begin, end) for the ring slots from `from` up to, not
// including, `to`: at most two straight pieces.
template <typename Piece>
void ForSlots(std::uint32_t from, std::uint32_t to, Piece&& piece)
{
    if (from <= to) {
        piece(from, to);
    } else {
        piece(from, PlotPoints::kCapacity);
        piece(0, to);
    }
}

// Walks the points the curve joins from ring index `from` up to, not
// including, `to`: the first point at or right of the pan starts the line
// (`started` carries that from one stretch to the next); later points right
// of the plot area are skipped without breaking it. `visit` gets each point
// of the line in order, at its screen position (as PlotView::ScreenX and
// ScreenY give it).
template <typename Visit>
void WalkCurve(const PlotView& view, int width, std::uint32_t from, std::uint32_t to, bool& started, Visit&& visit)
{
    const PlotPoints& pts = view.points();
    const std::int64_t pan = view.panX();
    const std::int64_t plotWidth = width - kPlotMargins;
    const std::int64_t bottom = CurveBottom(view);
    const std::uint32_t* px = pts.pixelXData();
    const std::int32_t* py = pts.pixelYData();
    ForSlots(from, to, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::int64_t x = px[i];
            if (x < pan)
                continue;
            if (started && x - pan > plotWidth)
                continue;
            started = true;
            visit(QPoint(Bounded(x - pan + kPlotLeft), Bounded(bottom - py[i])));
        }
    });
}

// The points the curve joins: from the read index up to the last index.
template <typename Visit>
void WalkCurve(const PlotView& view, int width, Visit&& visit)
{
    const PlotPoints& pts = view.points();
    if (pts.count == 0 || pts.readIndex == pts.lastIndex)
        return;
    bool started = false;
    WalkCurve(view, width, pts.readIndex, pts.lastIndex, started, visit);
}

} // namespace

void FullCurve(const PlotView& view, int width, std::vector<QLine>& lines)
{
    bool started = false;
    QPoint from;
    WalkCurve(view, width, [&](const QPoint& at) {
        if (started)
            lines.emplace_back(from, at);
        from = at;
        started = true;
    });
}

void ReduceCurve(const PlotView& view, int width, std::vector<QLine>& lines)
{
    CurveReduction().Update(view, width, lines);
}

// Each run gives the segment from the run before unless the two columns
// already cover it, and its own column. (A segment between neighbouring
// columns touches only rows between its two ends, and both ends lie in both
// columns' spans.)
void CurveReduction::Emit(const Run* begin, const Run* end, std::int64_t shift, std::vector<QLine>& lines)
{
    for (const Run* run = begin; run != end; ++run) {
        const int x = static_cast<int>(run->x + shift);
        if (run != begin) {
            const Run& previous = run[-1];
            const bool neighbours = run->x == previous.x + 1 || run->x == previous.x - 1;
            if (!(neighbours && previous.Covers(run->first) && previous.Covers(previous.last) &&
                  run->Covers(previous.last) && run->Covers(run->first)))
                lines.emplace_back(static_cast<int>(previous.x + shift), previous.last, x, run->first);
        }
        if (run->count >= 2)
            lines.emplace_back(x, run->low, x, run->high);
    }
}

void CurveReduction::AddPoint(std::int64_t x, int y)
{
    if (!runs_.empty() && runs_.back().x == x)
        runs_.back().Add(y);
    else
        runs_.emplace_back().Start(x, y);
}

bool CurveReduction::AddInOrder(const PlotView& view, std::uint32_t from, std::uint32_t to)
{
    const PlotPoints& pts = view.points();
    const std::int64_t bottom = CurveBottom(view);
    const std::uint32_t* px = pts.pixelXData();
    const std::int32_t* py = pts.pixelYData();
    // The open run is worked on in a local and stored back when a new one
    // starts, so a column's points run through registers.
    Run open;
    if (!runs_.empty()) {
        open = runs_.back();
        runs_.pop_back();
    }
    bool inOrder = true;
    ForSlots(from, to, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::int64_t x = px[i];
            const int y = Bounded(bottom - py[i]);
            if (open.count > 0 && x == open.x) {
                open.Add(y);
                continue;
            }
            if (open.count > 0 && x < open.x) {
                inOrder = false;
                return;
            }
            if (open.count > 0)
                runs_.push_back(open);
            open.Start(x, y);
        }
    });
    if (open.count > 0)
        runs_.push_back(open);
    return inOrder;
}

void CurveReduction::AddPanned(const PlotView& view, int width, std::uint32_t from, std::uint32_t to)
{
    WalkCurve(view, width, from, to, started_, [&](const QPoint& at) { AddPoint(at.x(), at.y()); });
}

void CurveReduction::Reset(bool inOrder)
{
    runs_.clear();
    inOrder_ = inOrder;
    started_ = false;
    walkedLength_ = 0;
}

void CurveReduction::Update(const PlotView& view, int width, std::vector<QLine>& lines)
{
    const PlotPoints& pts = view.points();
    const Key key {view.mappingEpoch(), view.panY(), width, view.height(), view.timeStrip(), pts.readIndex};
    const std::uint32_t cap = PlotPoints::kCapacity;
    const std::uint32_t length = pts.count == 0 ? 0 : (pts.lastIndex + cap - pts.readIndex) % cap;
    const std::int64_t plotWidth = width - kPlotMargins;
    // Carry on only when the walked points are the ones walked before plus
    // appended ones (as many as the ring has grown by), and columns placed
    // by the pan are still where it placed them.
    const bool carryOn = valid_ && key == key_ && length >= walkedLength_ && pts.count >= walkedCount_ &&
        pts.count - walkedCount_ == length - walkedLength_ && (inOrder_ || pannedAt_ == view.panX());
    if (!carryOn) {
        // Columns before the pan are shifted onto the screen without
        // bounding: only for plot areas far narrower than the bound.
        Reset(plotWidth + kPlotLeft < kFarAway);
    }
    const std::uint32_t from = (pts.readIndex + walkedLength_) % cap;
    if (length > walkedLength_ && inOrder_ && !AddInOrder(view, from, pts.lastIndex)) {
        // A point went back: the columns are placed by the pan from now on.
        Reset(false);
    }
    if (length > walkedLength_ && !inOrder_)
        AddPanned(view, width, (pts.readIndex + walkedLength_) % cap, pts.lastIndex);
    key_ = key;
    valid_ = true;
    pannedAt_ = view.panX();
    walkedLength_ = length;
    walkedCount_ = pts.count;

    if (!inOrder_) {
        Emit(runs_.data(), runs_.data() + runs_.size(), 0, lines);
        return;
    }
    // As the panned walk would go: the first point at or right of the pan
    // starts the line, and the line goes on through the plot area. A start
    // right of the area draws nothing.
    const std::int64_t pan = view.panX();
    const auto byX = [](const Run& run, std::int64_t x) { return run.x < x; };
    const Run* all = runs_.data();
    const Run* begin = std::lower_bound(all, all + runs_.size(), pan, byX);
    const Run* end = std::lower_bound(begin, all + runs_.size(), pan + plotWidth + 1, byX);
    Emit(begin, end, kPlotLeft - pan, lines);
}

} // namespace qm::viewer
