// Frames built from the last one: only the pixels that differ are written.
#include "viewer/plot/plot_canvas.h"

#include <algorithm>
#include <utility>

namespace qm::viewer {

namespace {

// More lines apart from the columns than this, and the next frame is built
// whole: restoring each one's box would cost more.
constexpr std::size_t kMostMarks = 32;

struct Rows {
    int first = 0, last = -1; // empty when last < first
};

Rows ColumnRows(const std::vector<int>& top, const std::vector<unsigned>& rows, int x)
{
    const auto c = static_cast<std::size_t>(x);
    if (c >= top.size() || top[c] < 0)
        return {};
    return {top[c], top[c] + static_cast<int>(rows[c])};
}

} // namespace

template <typename Visit>
void PlotCanvas::ForEachProbe(const QImage& target, QPoint offset, int width, int height, Visit visit)
{
    // The edges hold backdrop on every row: a clear, a new image or another
    // widget's pixels are seen there.
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(target.constScanLine(y + offset.y())) + offset.x();
        visit(row[0]);
        visit(row[width - 1]);
    }
}

bool PlotCanvas::ComposeChanges(QImage& target, QPoint offset, const PlotFrame& frame)
{
    const Shown& s = shown_;
    if (!s.valid || backdropRedrawn_ || target.format() != QImage::Format_RGB32 ||
        (target.cacheKey() >> 32) != s.serial || target.constBits() != s.bits || target.bytesPerLine() != s.stride ||
        target.size() != s.size || offset != s.offset || frame.width != s.width || frame.height != s.height ||
        s.spanTop.size() != spanTop_.size())
        return false;
    std::size_t probe = 0;
    bool same = true;
    ForEachProbe(target, offset, s.width, s.height, [&](QRgb pixel) { same = same && pixel == s.probes[probe++]; });
    if (!same)
        return false;

    const QRgb colour = PlotColours::kCurve.rgb();
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto pixel = [&](int x, int y) {
        return reinterpret_cast<QRgb*>(bits + (y + offset.y()) * stride) + offset.x() + x;
    };
    const auto paint = [&](int x, int from, int to) {
        for (int y = from; y <= to; ++y)
            *pixel(x, y) = colour;
    };
    const auto restore = [&](int x, int from, int to) {
        for (int y = from; y <= to; ++y)
            *pixel(x, y) = reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y))[x];
    };
    // Each column's span against the last frame's: the rows only one of
    // them covers change.
    const int left = std::min(s.columnsLeft, columnsLeft_);
    const int right = std::max(s.columnsRight, columnsRight_);
    for (int x = left; x <= right; ++x) {
        const Rows was = ColumnRows(s.spanTop, s.spanRows, x);
        const Rows now = ColumnRows(spanTop_, spanRows_, x);
        if (was.first == now.first && was.last == now.last)
            continue;
        if (was.last < was.first || now.last < now.first || was.last < now.first || now.last < was.first) {
            restore(x, was.first, was.last);
            paint(x, now.first, now.last);
            continue;
        }
        // Overlapping: the ends differ.
        if (now.first < was.first)
            paint(x, now.first, was.first - 1);
        else
            restore(x, was.first, now.first - 1);
        if (now.last > was.last)
            paint(x, was.last + 1, now.last);
        else
            restore(x, now.last + 1, was.last);
    }
    // The backdrop's new bands and the last frame's other lines, built whole.
    const QRect whole(0, 0, frame.width, frame.height);
    for (const std::vector<QRect>* rects : {&std::as_const(backdropBands_), &s.marks}) {
        for (const QRect& rect : *rects) {
            const QRect area = rect & whole;
            if (!area.isEmpty())
                Compose(target, offset, area);
        }
    }
    // This frame's vertical lines apart from the spans, over everything.
    for (const QLine& line : extraColumns_)
        paint(line.x1(), std::max(line.y1(), 0), std::min(line.y2(), frame.height - 1));
    ++framesChanged_;
    return true;
}

void PlotCanvas::RememberShown(const QImage& target, QPoint offset, const PlotFrame& frame, bool whole)
{
    backdropBands_.clear();
    backdropRedrawn_ = false;
    Shown& s = shown_;
    s.valid = false;
    // The cross line's pixels are not followed; a frame with many other
    // lines is as quick to build whole.
    if (!whole || frame.cross != QPoint(0, 0) || target.format() != QImage::Format_RGB32 ||
        extraColumns_.size() + slanted_.size() > kMostMarks || frame.width <= 0 || frame.height <= 0)
        return;
    s.marks.clear();
    for (const QLine& line : extraColumns_)
        s.marks.emplace_back(QPoint(line.x1(), line.y1()), QPoint(line.x2(), line.y2()));
    for (const QLine& line : slanted_) {
        // The painter keeps an aliased line within its ends' box; one pixel
        // more on each side for good measure.
        const QRect box = QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1);
        s.marks.push_back(box);
    }
    s.serial = target.cacheKey() >> 32;
    s.bits = target.constBits();
    s.stride = target.bytesPerLine();
    s.size = target.size();
    s.offset = offset;
    s.width = frame.width;
    s.height = frame.height;
    s.spanTop = spanTop_;
    s.spanRows = spanRows_;
    s.columnsLeft = columnsLeft_;
    s.columnsRight = columnsRight_;
    s.probes.clear();
    ForEachProbe(target, offset, frame.width, frame.height, [&](QRgb pixel) { s.probes.push_back(pixel); });
    s.valid = true;
}

} // namespace qm::viewer
