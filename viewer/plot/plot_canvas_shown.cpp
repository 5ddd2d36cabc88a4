// Frames built from the last one: only the pixels that differ are written.
#include "viewer/plot/plot_canvas.h"

#include <algorithm>
#include <climits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Sets row y's pixels in [left, right] where exactly one of the two frames'
// spans holds the row: the curve's colour where the new one does, the
// backdrop where only the old one did.
void PaintSpanChanges(QRgb* out, const QRgb* backdrop, int y, int left, int right, const int* oldTop,
    const unsigned* oldRows, const int* newTop, const unsigned* newRows, QRgb colour)
{
    int x = left;
#if defined(__SSE2__)
    // As PaintSpans: unsigned comparisons made signed by moving both sides.
    const __m128i row = _mm_set1_epi32(y);
    const __m128i paint = _mm_set1_epi32(static_cast<int>(colour));
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    const auto outside = [&](const int* top, const unsigned* rows) {
        const __m128i below = _mm_sub_epi32(row, _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x)));
        return _mm_cmpgt_epi32(_mm_xor_si128(below, bias),
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + x)), bias));
    };
    for (; x + 3 <= right; x += 4) {
        const __m128i wasOutside = outside(oldTop, oldRows);
        const __m128i nowOutside = outside(newTop, newRows);
        const __m128i changed = _mm_xor_si128(wasOutside, nowOutside);
        if (_mm_movemask_epi8(changed) == 0)
            continue;
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(backdrop + x));
        const __m128i want = _mm_or_si128(_mm_and_si128(nowOutside, from), _mm_andnot_si128(nowOutside, paint));
        auto* at = reinterpret_cast<__m128i*>(out + x);
        const __m128i was = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(changed, want), _mm_andnot_si128(changed, was)));
    }
#endif
    for (; x <= right; ++x) {
        const bool was = static_cast<unsigned>(y - oldTop[x]) <= oldRows[x];
        const bool now = static_cast<unsigned>(y - newTop[x]) <= newRows[x];
        if (was != now)
            out[x] = now ? colour : backdrop[x];
    }
}

} // namespace

template <typename Visit>
void PlotCanvas::ForEachProbe(const QImage& target, QPoint offset, int width, int height, Visit visit)
{
    // The edges hold backdrop on every row; a few rows spread over the
    // frame are enough to see a clear, a new image or another widget's
    // pixels, and cost a few reads.
    constexpr int kProbedRows = 8;
    for (int i = 0; i < kProbedRows; ++i) {
        const int y = height == 1 ? 0 : i * (height - 1) / (kProbedRows - 1);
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

    // The rows where some column's span begins or ends elsewhere than in the
    // last frame (counted by a running sum of starts and ends)...
    changedRows_.assign(static_cast<std::size_t>(frame.height) + 1, 0);
    const auto mark = [this](int from, int to) {
        if (from > to)
            return;
        ++changedRows_[static_cast<std::size_t>(from)];
        --changedRows_[static_cast<std::size_t>(to) + 1];
    };
    const int left = std::min(s.columnsLeft, columnsLeft_);
    const int right = std::max(s.columnsRight, columnsRight_);
    for (int x = left; x <= right; ++x) {
        const Rows was = ColumnRows(s.spanTop, s.spanRows, x);
        const Rows now = ColumnRows(spanTop_, spanRows_, x);
        if (was.first == now.first && was.last == now.last)
            continue;
        if (was.last < was.first || now.last < now.first || was.last < now.first || now.last < was.first) {
            mark(was.first, was.last);
            mark(now.first, now.last);
            continue;
        }
        mark(std::min(was.first, now.first), std::max(was.first, now.first) - 1);
        mark(std::min(was.last, now.last) + 1, std::max(was.last, now.last));
    }
    // ...are gone through row by row: a frame is far larger than the
    // processor's caches, and a row is read in one sweep.
    const QRgb colour = PlotColours::kCurve.rgb();
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + (y + offset.y()) * stride) + offset.x(); };
    int open = 0;
    for (int y = 0; y < frame.height; ++y) {
        open += changedRows_[static_cast<std::size_t>(y)];
        if (open > 0)
            PaintSpanChanges(row(y), reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y)), y, left, right,
                s.spanTop.data(), s.spanRows.data(), spanTop_.data(), spanRows_.data(), colour);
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
    for (const QLine& line : extraColumns_) {
        for (int y = std::max(line.y1(), 0); y <= std::min(line.y2(), frame.height - 1); ++y)
            row(y)[line.x1()] = colour;
    }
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
