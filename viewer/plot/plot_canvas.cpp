#include "viewer/plot/plot_canvas.h"

#include "viewer/plot/plot_scale.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::viewer {

int PlotCanvas::ValueLabelsRight(const PlotRenderer& renderer, const std::vector<std::int32_t>& ticks) const
{
    // Written from x 5 on, with a few pixels to spare for glyphs that reach
    // past their advance.
    constexpr int kLabelLeft = 5;
    constexpr int kSpare = 3;
    int right = 0;
    for (const std::int32_t tick : ticks)
        right = std::max(right, kLabelLeft + renderer.LabelAdvance(QString::number(tick), &backdrop_) + kSpare);
    return right;
}

void PlotCanvas::DrawBand(const PlotRenderer& renderer, const PlotFrame& frame, const QRect& band,
                          const QString& xTitle, const QString& yTitle, const QFont& titleFont)
{
    // Everything that reaches into the band is drawn again there, on black.
    QPainter p(&backdrop_);
    p.fillRect(band, Qt::black);
    renderer.DrawBackdrop(frame, p, xTitle, yTitle, titleFont, &band);
    backdropBands_.push_back(band);
}

void PlotCanvas::UpdateBackdrop(const PlotRenderer& renderer, const PlotFrame& frame, const QString& xTitle,
                                const QString& yTitle, const QFont& titleFont)
{
    Key key {&renderer, frame.width, frame.height, frame.timeStrip, frame.areaBox,
        frame.areaBox ? frame.area : QRect(), frame.quarterSteps, frame.quarterStep, xTitle, yTitle, titleFont};
    const bool sameTimes = std::equal(std::begin(xTicks_), std::end(xTicks_), std::begin(frame.xTicks));
    const bool sameValues = yTicks_ == frame.yTicks;
    const bool kept = valid_ && key == key_;
    if (kept && (sameTimes || !frame.timeStrip) && sameValues)
        return;
    std::copy(std::begin(frame.xTicks), std::end(frame.xTicks), std::begin(xTicks_));
    if (kept && !sameValues) {
        // The value labels changed: the margin left of the y axis, and as far
        // right as the old or the new ones reach, is drawn again.
        const int right = ValueLabelsRight(renderer, frame.yTicks);
        DrawBand(renderer, frame, QRect(0, 0, std::max({kPlotLeft, right, valueLabelsRight_}), frame.height), xTitle,
            yTitle, titleFont);
        ++bandBackdrops_;
        yTicks_ = frame.yTicks;
        valueLabelsRight_ = right;
    }
    if (kept) {
        // The time labels moved: the strip under the x axis, where they are.
        if (!sameTimes && frame.timeStrip) {
            const int oy = frame.height - kTimeStrip;
            DrawBand(renderer, frame, QRect(0, oy + 1, frame.width, frame.height - oy - 1), xTitle, yTitle, titleFont);
            ++bandBackdrops_;
        }
        return;
    }
    if (backdrop_.size() != QSize(frame.width, frame.height))
        backdrop_ = QImage(frame.width, frame.height, QImage::Format_RGB32);
    key_ = std::move(key);
    yTicks_ = frame.yTicks;
    valueLabelsRight_ = ValueLabelsRight(renderer, frame.yTicks);
    DrawWhole(renderer, frame, xTitle, yTitle, titleFont);
}

void PlotCanvas::DrawWhole(const PlotRenderer& renderer, const PlotFrame& frame, const QString& xTitle,
                           const QString& yTitle, const QFont& titleFont)
{
    backdrop_.fill(Qt::black);
    QPainter p(&backdrop_);
    renderer.DrawBackdrop(frame, p, xTitle, yTitle, titleFont, nullptr);
    valid_ = true;
    backdropRedrawn_ = true;
    ++wholeBackdrops_;
}

void PlotCanvas::CollectColumns(const PlotFrame& frame)
{
    // A vertical line of the curve pen covers its column from one end to the
    // other, both included, within the curve's clip; the painter draws the
    // others.
    const QRect clip = PlotRenderer::CurveClip(frame);
    slanted_.clear();
    extraColumns_.clear();
    spanTop_.assign(static_cast<std::size_t>(std::max(clip.width(), 0)), -1);
    spanRows_.assign(spanTop_.size(), 0);
    columnsLeft_ = clip.right() + 1;
    columnsRight_ = clip.left() - 1;
    spansTop_ = clip.bottom() + 1;
    spansBottom_ = clip.top() - 1;
    for (const QLine& line : frame.curve) {
        if (line.x1() != line.x2()) {
            slanted_.push_back(line);
            continue;
        }
        const int x = line.x1();
        const int top = std::max(std::min(line.y1(), line.y2()), clip.top());
        const int bottom = std::min(std::max(line.y1(), line.y2()), clip.bottom());
        if (x < clip.left() || x > clip.right() || top > bottom)
            continue;
        const auto c = static_cast<std::size_t>(x - clip.left());
        if (spanTop_[c] >= 0) {
            // A second span in the column: joined when the two touch.
            const int oldBottom = spanTop_[c] + static_cast<int>(spanRows_[c]);
            if (top > oldBottom + 1 || bottom < spanTop_[c] - 1) {
                extraColumns_.emplace_back(x, top, x, bottom);
                continue;
            }
            const int joinedTop = std::min(top, spanTop_[c]);
            spanRows_[c] = static_cast<unsigned>(std::max(bottom, oldBottom) - joinedTop);
            spanTop_[c] = joinedTop;
        } else {
            spanTop_[c] = top;
            spanRows_[c] = static_cast<unsigned>(bottom - top);
        }
        columnsLeft_ = std::min(columnsLeft_, x);
        columnsRight_ = std::max(columnsRight_, x);
        spansTop_ = std::min(spansTop_, spanTop_[c]);
        spansBottom_ = std::max(spansBottom_, spanTop_[c] + static_cast<int>(spanRows_[c]));
    }
}

namespace {

// Sets the pixels of row y, columns [left, right], whose span holds the row:
// 0 <= y - top[x] <= rows[x] (an empty column's top of -1 and no rows never
// do).
void PaintSpans(QRgb* out, int y, int left, int right, const int* top, const unsigned* rows, QRgb colour)
{
    int x = left;
#if defined(__SSE2__)
    // Four columns at a time; SSE2 has no unsigned comparison, so both sides
    // are moved down by 2^31 and compared signed.
    const __m128i row = _mm_set1_epi32(y);
    const __m128i paint = _mm_set1_epi32(static_cast<int>(colour));
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    for (; x + 3 <= right; x += 4) {
        const __m128i below = _mm_sub_epi32(row, _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x)));
        const __m128i outside = _mm_cmpgt_epi32(_mm_xor_si128(below, bias),
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + x)), bias));
        auto* at = reinterpret_cast<__m128i*>(out + x);
        const __m128i was = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(outside, was), _mm_andnot_si128(outside, paint)));
    }
#endif
    for (; x <= right; ++x) {
        if (static_cast<unsigned>(y - top[x]) <= rows[x])
            out[x] = colour;
    }
}

} // namespace

void PlotCanvas::SortHoles()
{
    // Column x has a hole in row y when y lies above its span (top > y) or
    // below it (bottom < y; an empty column's bottom of -1 is below every
    // row). Rows are composed top down: the columns with their top below the
    // row are a tail of `byTop_`, those with their bottom above it a head of
    // `byBottom_`.
    byTop_.clear();
    byBottom_.clear();
    std::int64_t covered = 0;
    for (int x = columnsLeft_; x <= columnsRight_; ++x) {
        byTop_.push_back(x);
        byBottom_.push_back(x);
        if (spanTop_[static_cast<std::size_t>(x)] >= 0)
            covered += static_cast<std::int64_t>(spanRows_[static_cast<std::size_t>(x)]) + 1;
    }
    const std::int64_t area = static_cast<std::int64_t>(byTop_.size()) * (spansBottom_ - spansTop_ + 1);
    // Filled and then mended only while the holes are few: a dense curve.
    mostlyCovered_ = !byTop_.empty() && 4 * (area - covered) <= area;
    if (!mostlyCovered_)
        return;
    const auto top = [this](int x) { return spanTop_[static_cast<std::size_t>(x)]; };
    const auto bottom = [this](int x) {
        return spanTop_[static_cast<std::size_t>(x)] + static_cast<int>(spanRows_[static_cast<std::size_t>(x)]);
    };
    std::sort(byTop_.begin(), byTop_.end(), [&](int a, int b) { return top(a) < top(b); });
    std::sort(byBottom_.begin(), byBottom_.end(), [&](int a, int b) { return bottom(a) < bottom(b); });
}

void PlotCanvas::Compose(QImage& target, QPoint offset, const QRect& area) const
{
    constexpr int kNarrowArea = 64;
    const QRgb colour = PlotColours::kCurve.rgb();
    const auto rowBytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
    // Columns from the frame's first one on (the clip starts there too).
    const int* top = spanTop_.data();
    const unsigned* rows = spanRows_.data();
    const int left = std::max(columnsLeft_, area.left());
    const int right = std::min(columnsRight_, area.right());
    const int first = spansTop_, last = spansBottom_;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto row = [&](int y) {
        // The frame's row y, shifted so that frame column x is at out[x].
        return reinterpret_cast<QRgb*>(bits + (y + offset.y()) * stride) + offset.x();
    };
    std::size_t topFrom = 0;  // byTop_[topFrom...] have their top below the row
    std::size_t bottomTo = 0; // byBottom_[...bottomTo) have their bottom above it
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* out = row(y);
        const auto* from = reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y));
        if (y < first || y > last || left > right) {
            std::memcpy(out + area.left(), from + area.left(), rowBytes);
            continue;
        }
        // A narrow area (a band or a line's box) is quicker column by column.
        if (!mostlyCovered_ || area.width() < kNarrowArea) {
            std::memcpy(out + area.left(), from + area.left(), rowBytes);
            PaintSpans(out, y, left, right, top, rows, colour);
            continue;
        }
        // The curve's columns filled, the backdrop copied beside them and
        // into the holes.
        std::memcpy(out + area.left(), from + area.left(), static_cast<std::size_t>(left - area.left()) * sizeof(QRgb));
        std::fill(out + left, out + right + 1, colour);
        std::memcpy(out + right + 1, from + right + 1, static_cast<std::size_t>(area.right() - right) * sizeof(QRgb));
        while (topFrom < byTop_.size() && top[byTop_[topFrom]] <= y)
            ++topFrom;
        while (bottomTo < byBottom_.size() &&
               top[byBottom_[bottomTo]] + static_cast<int>(rows[byBottom_[bottomTo]]) < y)
            ++bottomTo;
        const auto mend = [&](int x) {
            if (x >= left && x <= right)
                out[x] = from[x];
        };
        for (std::size_t i = topFrom; i < byTop_.size(); ++i)
            mend(byTop_[i]);
        for (std::size_t i = 0; i < bottomTo; ++i)
            mend(byBottom_[i]);
    }
    for (const QLine& line : extraColumns_) {
        if (!area.contains(line.x1(), area.top()))
            continue;
        for (int y = std::max(line.y1(), area.top()); y <= std::min(line.y2(), area.bottom()); ++y)
            row(y)[line.x1()] = colour;
    }
}

bool PlotCanvas::Prepare(const PlotRenderer& renderer, const PlotFrame& frame, const QString& xTitle,
                         const QString& yTitle, const QFont& titleFont)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    UpdateBackdrop(renderer, frame, xTitle, yTitle, titleFont);
    CollectColumns(frame);
    SortHoles();
    return true;
}

void PlotCanvas::DrawOverlay(const PlotRenderer& renderer, const PlotFrame& frame, QPainter& painter) const
{
    if (slanted_.empty() && frame.cross == QPoint(0, 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    renderer.DrawCurveLines(frame, painter, slanted_.data(), slanted_.size());
    PlotRenderer::DrawCrossLine(frame, painter);
    painter.restore();
}

void PlotCanvas::Paint(const PlotRenderer& renderer, const PlotFrame& frame, QImage& image, const QString& xTitle,
                       const QString& yTitle, const QFont& titleFont)
{
    if (!Prepare(renderer, frame, xTitle, yTitle, titleFont)) {
        image = QImage();
        return;
    }
    if (image.size() != backdrop_.size() || image.format() != backdrop_.format())
        image = QImage(backdrop_.size(), backdrop_.format());
    if (!ComposeChanges(image, QPoint(0, 0), frame))
        Compose(image, QPoint(0, 0), image.rect());
    {
        QPainter p(&image);
        DrawOverlay(renderer, frame, p);
    }
    RememberShown(image, QPoint(0, 0), frame, true);
}

bool PlotCanvas::PaintOnto(const PlotRenderer& renderer, const PlotFrame& frame, QPainter& painter,
                           const QRegion& region, const QString& xTitle, const QString& yTitle, const QFont& titleFont)
{
    // Only a raster painter on an image of whole 32-bit pixels at the
    // frame's own scale, moved by whole pixels, is written to in place.
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image || painter.device()->devicePixelRatio() != 1)
        return false;
    auto& target = *static_cast<QImage*>(engine->paintDevice());
    const QTransform toDevice = painter.deviceTransform();
    const QPoint offset(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy()));
    if ((target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied) ||
        target.devicePixelRatio() != 1 || !target.isDetached() || toDevice.type() > QTransform::TxTranslate ||
        toDevice.dx() != offset.x() || toDevice.dy() != offset.y())
        return false;
    if (!Prepare(renderer, frame, xTitle, yTitle, titleFont))
        return true;
    // The region's parts inside both the frame and the image.
    const QRect whole(0, 0, frame.width, frame.height);
    const QRect inImage = target.rect().translated(-offset) & whole;
    // Only a frame wholly in the image and wholly repainted (the refresh
    // timer's) is built from the last one, and only such a frame is kept
    // for the next.
    const bool wholeFrame = inImage == whole && QRegion(whole).subtracted(region).isEmpty();
    if (!wholeFrame || !ComposeChanges(target, offset, frame)) {
        for (const QRect& part : region) {
            const QRect area = part & inImage;
            if (!area.isEmpty())
                Compose(target, offset, area);
        }
    }
    DrawOverlay(renderer, frame, painter);
    RememberShown(target, offset, frame, wholeFrame);
    ++framesInPlace_;
    return true;
}

} // namespace qm::viewer
