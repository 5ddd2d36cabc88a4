#include "viewer/plot/plot_view.h"

#include "viewer/plot/pixel_mapping.h"
#include "viewer/plot/plot_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qm::viewer {

namespace {

// A pan that has reached the end of its range stays there.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = std::int64_t {a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

constexpr double kZoomStep = 1.05;
// Drags of this many pixels or fewer do not pan.
constexpr int kHandDeadZone = 10;

} // namespace

PlotView::PlotView() = default;

// Too narrow or too low windows still get a positive divisor, so the scales
// stay finite until the window gets its real size.
int PlotView::PlotWidth() const
{
    return std::max(width_ - kPlotMargins, 1);
}

int PlotView::PlotHeight() const
{
    return std::max(timeStrip_ ? height_ - kTimeStrip : height_, 1);
}

void PlotView::SetClientSize(int width, int height)
{
    ResolveMapping();
    width_ = width;
    height_ = height;
    ComputeScales();
    MapAll();
}

void PlotView::SetDpi(int dpiX, int dpiY)
{
    dpiX_ = dpiX > 0 ? dpiX : 96;
    dpiY_ = dpiY > 0 ? dpiY : 96;
}

void PlotView::ComputeScales()
{
    MapWaitingAppends();
    ++mappingEpoch_;
    const double oldX = static_cast<float>(xscale_);
    xscale_ = static_cast<double>(static_cast<std::int64_t>(xmax_) - xmin_) / PlotWidth();
    if (panX_ > 0 && xscale_ != 0.0)
        panX_ = TruncToInt(panX_ * oldX / xscale_);

    const ValueGrid& grid = CurrentValueGrid();
    const double oldY = yscale_;
    yscale_ = static_cast<double>(static_cast<std::int64_t>(ymax_) - ymin_) / grid.height * grid.factor;
    if (panY_ > 0 && yscale_ != 0.0)
        panY_ = TruncToInt(panY_ * oldY / yscale_);
}

const PlotView::ValueGrid& PlotView::CurrentValueGrid()
{
    ValueGrid& g = valueGrid_;
    // Only the geometry decides it: a stream that keeps moving a value bound
    // rescales often, and finds it here.
    if (g.width == width_ && g.clientHeight == height_ && g.timeStrip == timeStrip_ && g.dpiX == dpiX_
        && g.dpiY == dpiY_)
        return g;
    g.width = width_;
    g.clientHeight = height_;
    g.timeStrip = timeStrip_;
    g.dpiX = dpiX_;
    g.dpiY = dpiY_;
    const int gridStep = std::max((width_ - kPlotMargins) / 10, 1);
    g.height = PlotHeight();
    const double step = GridStepHeight(gridStep, dpiX_, dpiY_);
    const int m = QuarterSteps(g.height, gridStep, dpiX_, dpiY_);
    // The value range spans m quarter steps; a plot too low for one quarter
    // step spreads the range over its whole height.
    g.factor = m > 0 ? static_cast<float>(4.0 * g.height / (m * step)) : 1.0f;
    return g;
}

void PlotView::MapPoint(std::uint32_t i)
{
    MapSlots(i, 1, false);
}

void PlotView::MapSlots(std::uint32_t from, std::uint32_t count, bool clampBelow) const
{
    const PixelScales scales {xmin_, ymin_, xscale_, yscale_, clampBelow};
    while (count > 0) {
        const std::uint32_t end = std::min(from + count, PlotPoints::kCapacity);
        MapToPixels(scales, points_.timeData() + from, points_.valueData() + from, points_.pixelXData() + from,
            points_.pixelYData() + from, end - from);
        count -= end - from;
        from = 0;
    }
}

void PlotView::MapRange(std::uint32_t from, std::uint32_t count)
{
    MapWaitingAppends();
    ++mappingEpoch_;
    MapSlots(from, count, false);
}

std::uint32_t PlotView::WalkLength(std::uint32_t from, std::uint32_t last)
{
    return (last + PlotPoints::kCapacity - from) % PlotPoints::kCapacity;
}

void PlotView::MapAll()
{
    remapPending_ = false;
    if (points_.count == 0)
        return;
    // The walked points and the newest one: the next sample is drawn from
    // it, so it must not keep the pixels of the old scales.
    MapRange(points_.readIndex, WalkLength(points_.readIndex, points_.lastIndex) + 1);
}

bool PlotView::PendingRange(std::uint32_t& from, std::uint32_t& count) const
{
    if (!remapPending_)
        return false;
    // The stored points as they were at the last bound change, the newest
    // of them included, less those that appends have overwritten since
    // (they were mapped on their own).
    const std::uint32_t cap = PlotPoints::kCapacity;
    const std::uint32_t read = points_.readIndex;
    const std::uint32_t length = WalkLength(read, remapLast_) + 1;
    const std::uint32_t untilRead = (read + cap - remapFirstWrite_) % cap;
    const std::uint32_t overwritten = remapWrites_ > untilRead ? remapWrites_ - untilRead : 0;
    if (overwritten >= length)
        return false;
    from = (read + overwritten) % cap;
    count = length - overwritten;
    return true;
}

void PlotView::MapWaitingAppends() const
{
    if (appendsWaiting_ == 0)
        return;
    const std::uint32_t n = appendsWaiting_;
    appendsWaiting_ = 0;
    MapSlots((points_.writeIndex + PlotPoints::kCapacity - n) % PlotPoints::kCapacity, n, timeStrip_);
}

void PlotView::ResolveMapping()
{
    MapWaitingAppends();
    std::uint32_t from = 0, count = 0;
    const bool any = PendingRange(from, count);
    remapPending_ = false;
    if (any)
        MapRange(from, count);
}

void PlotView::MarkRemapPending()
{
    // The points so far were appended under the scales about to change.
    MapWaitingAppends();
    // A pending range that the new one does not cover (the ring has wrapped
    // since) is mapped now, with the scales it was waiting for.
    std::uint32_t from = 0, count = 0;
    const std::uint32_t read = points_.readIndex;
    if (PendingRange(from, count) && WalkLength(read, remapLast_) > WalkLength(read, points_.lastIndex))
        MapRange(from, count);
    remapPending_ = true;
    remapLast_ = points_.lastIndex;
    remapFirstWrite_ = points_.writeIndex;
    remapWrites_ = 0;
}

void PlotView::ApplyPanFollow(Appending& batch)
{
    // Follow the data: the point lands at the right end of the plot.
    if (batch.panPending)
        panX_ = TruncToInt(static_cast<double>(batch.panDt) / xscale_ - (width_ - kPlotMargins));
    batch.panPending = false;
}

void PlotView::AddPoint(std::uint32_t time, float value)
{
    const PlotSample one {time, value};
    AddPoints(std::span(&one, 1));
}

void PlotView::AddPoints(std::span<const PlotSample> samples)
{
    AddSamples(samples);
}

bool PlotView::StretchBounds(float& low, float& high) const
{
    high = static_cast<float>(ymax_);
    low = static_cast<float>(ymin_);
    // Values between the bounds convert to whole numbers by a plain cast
    // (as TruncToInt does) while both bounds lie inside the 32-bit range.
    return points_.count > 0 && ymin_ != 0 && high < 2147483648.0f && low >= -2147483648.0f;
}

bool PlotView::StretchBounds(std::int32_t& low, std::int32_t& high) const
{
    // Bounds within 2^24 are floats as they are, and so is every whole
    // number between them: such a value is stored as its float would be.
    constexpr std::int32_t kExact = 1 << 24;
    low = ymin_;
    high = ymax_;
    return points_.count > 0 && ymin_ != 0 && low >= -kExact && high <= kExact;
}

std::size_t PlotView::BeginStretch(std::size_t count, Appending& batch)
{
    // The points left unmapped so far come first. A whole ring at most is
    // stored before it is mapped: more would map slots twice.
    MapAppended(batch);
    return std::min<std::size_t>(count, PlotPoints::kCapacity);
}

void PlotView::EndStretch(std::size_t n, const Stretch& s, Appending& batch)
{
    if (n == 0)
        return;
    if (s.panPending) {
        batch.panPending = true;
        batch.panDt = s.panDt;
    }
    points_.writeIndex = s.write;
    points_.lastIndex = s.last;
    points_.count += static_cast<std::uint32_t>(n);
    batch.unmapped = static_cast<std::uint32_t>(n);
    MapAppended(batch);
    if (remapPending_)
        remapWrites_ = static_cast<std::uint32_t>(std::min<std::size_t>(remapWrites_ + n, PlotPoints::kCapacity));
}

void PlotView::MapAppended(Appending& batch)
{
    // They are the newest points: they join those waiting to be mapped.
    appendsWaiting_ = std::min(appendsWaiting_ + batch.unmapped, PlotPoints::kCapacity);
    batch.firstSlot = points_.writeIndex;
    batch.unmapped = 0;
}

void PlotView::Append(std::uint32_t time, float value, Appending& batch)
{
    const std::int32_t v = TruncToInt(value);
    if (points_.count == 0) {
        ymin_ = v;
        ymax_ = v;
        ComputeScales();
    } else {
        bool changed = false;
        if (value > static_cast<float>(ymax_)) {
            changed = ymax_ != v;
            ymax_ = v;
        } else if (ymin_ == 0 || value < static_cast<float>(ymin_)) {
            // A minimum of 0 counts as unset.
            changed = ymin_ != v;
            ymin_ = v;
        }
        if (changed) {
            // Only a bound that really moved rescales; the stored points are
            // mapped again once, when they are next needed. The points
            // before this one are mapped with the scales they came under, and
            // the rescale works on the pan as they left it.
            MapAppended(batch);
            ApplyPanFollow(batch);
            MarkRemapPending();
            ComputeScales();
        }
    }

    // The pan that follows the data is worked out once it is needed: only
    // the last one before a rescale or the end of the points counts, and the
    // scale it divides by does not change in between.
    if (time > static_cast<std::uint32_t>(xmax_) && points_.count > 0) {
        batch.panPending = true;
        batch.panDt = time - points_.time(points_.readIndex);
    }

    // Mapped with the next bound change or at the end of the points, with
    // the scales in force now; a whole ring of them at most, so that none is
    // overwritten unmapped.
    points_.Append(time, v);
    if (++batch.unmapped == PlotPoints::kCapacity)
        MapAppended(batch);
    if (remapPending_ && remapWrites_ < PlotPoints::kCapacity)
        ++remapWrites_;
}

void PlotView::ClearData()
{
    // Points never mapped are no longer walked, nor drawn: they stay so.
    appendsWaiting_ = 0;
    ++mappingEpoch_;
    remapPending_ = false;
    zoomFactorX_ = 1.0f;
    zoomFactorY_ = 1.0f;
    points_.Clear();
    historyCount_ = 0;
    zoomLevel_ = 0;
    panX_ = 0;
    panY_ = 0;
    mode_ = PlotMode::None;
    area_.finished = false;
}

void PlotView::SetRange(double low, double high, std::string_view axis)
{
    ResolveMapping();
    if (axis == "x") {
        if (points_.count > 0) {
            const double s0 = static_cast<double>(static_cast<std::int64_t>(xmax_) - xmin_);
            const double s1 = high - low;
            bool moved = false;
            double pan = 0.0;
            if (s1 > s0) {
                // Wider span: keep the centre where it was.
                pan = std::max(std::trunc(panX_ * xscale_ - (s1 - s0) / 2), 0.0);
                moved = true;
            } else if (s1 < s0) {
                const double d = points_.time(points_.lastIndex) - points_.time(points_.readIndex);
                if (d > s1) {
                    pan = std::trunc(panX_ * xscale_ + (s0 - s1) / 2);
                    pan = std::min(std::max(pan, 0.0), d - s1);
                    moved = true;
                }
            }
            if (moved)
                panX_ = TruncToInt(pan / xscale_);
        }
        xmin_ = TruncToInt(low);
        xmax_ = TruncToInt(high);
    } else {
        ymin_ = TruncToInt(low);
        ymax_ = TruncToInt(high);
    }
    ComputeScales();
    MapAll();
}

void PlotView::AutoSize()
{
    ResolveMapping();
    xmin_ = 0;
    xmax_ = static_cast<std::int32_t>(points_.time(points_.lastIndex));
    // The stored values from the start of the array up to the last index.
    ymin_ = kAutoMin;
    ymax_ = kAutoMax;
    for (std::uint32_t i = 0; i < points_.lastIndex; ++i) {
        ymin_ = std::min(ymin_, points_.value(i));
        ymax_ = std::max(ymax_, points_.value(i));
    }
    zoomFactorX_ = 1.0f;
    zoomFactorY_ = 1.0f;
    panX_ = 0;
    panY_ = 0;
    zoomLevel_ = 0;
    area_.finished = false;
    mode_ = PlotMode::None;
    ComputeScales();
    MapAll();
}

void PlotView::SetAreaMode()
{
    ResolveMapping();
    mode_ = PlotMode::Area;
    zoomLevel_ = 0;
    zoomFactorX_ = 1.0f;
    zoomFactorY_ = 1.0f;
    area_.finished = false;
    area_.frozen = false;
    area_.x1 = 0;
}

void PlotView::SetZoomMode()
{
    ResolveMapping();
    mode_ = PlotMode::Zoom;
    area_.finished = false;
}

void PlotView::SetHandMode()
{
    ResolveMapping();
    mode_ = PlotMode::Hand;
    area_.finished = false;
}

void PlotView::LeftButtonDown(int x, int y)
{
    if (mode_ == PlotMode::Area) {
        area_.x1 = area_.x2 = x;
        area_.y1 = area_.y2 = y;
        area_.finished = false;
        area_.frozen = false;
    } else if (mode_ == PlotMode::Hand) {
        handX_ = x;
        handY_ = y;
        SetCrossLine(x, y);
    }
}

void PlotView::MouseMoved(int x, int y)
{
    if (mode_ == PlotMode::Area && !area_.finished) {
        area_.x2 = x;
        area_.y2 = y;
    }
}

bool PlotView::LeftButtonUp(int x, int y)
{
    ResolveMapping();
    switch (mode_) {
    case PlotMode::Area:
        area_.finished = true;
        area_.frozen = true;
        return true;
    case PlotMode::Zoom:
        ZoomClick();
        return true;
    case PlotMode::Hand:
        return HandPan(x, y);
    case PlotMode::None:
        break;
    }
    return false;
}

void PlotView::ZoomClick()
{
    SaveView();
    ++zoomLevel_;
    xscale_ /= kZoomStep;
    yscale_ /= kZoomStep;
    panX_ = TruncToInt(panX_ * kZoomStep);
    panY_ = TruncToInt(panY_ * kZoomStep);
    zoomFactorX_ = static_cast<float>(zoomFactorX_ * kZoomStep);
    zoomFactorY_ = static_cast<float>(zoomFactorY_ * kZoomStep);
    MapAll();
}

bool PlotView::HandPan(int x, int y)
{
    const int dx = std::abs(x - handX_);
    const int dy = std::abs(y - handY_);
    if (dx > dy) {
        if (x > handX_ + kHandDeadZone) {
            if (panX_ <= 0)
                return false;
            panX_ = std::max(SaturatingAdd(panX_, -dx), 0);
            return true;
        }
        if (x < handX_ - kHandDeadZone) {
            panX_ = SaturatingAdd(panX_, dx);
            return true;
        }
        return false;
    }
    if (y > handY_ + kHandDeadZone) {
        panY_ = SaturatingAdd(panY_, dy);
        return true;
    }
    if (y < handY_ - kHandDeadZone) {
        panY_ = std::max(SaturatingAdd(panY_, -dy), 0);
        return true;
    }
    return false;
}

void PlotView::SaveView()
{
    ResolveMapping();
    // A full history forgets its oldest view.
    if (historyCount_ == kHistorySize) {
        std::move(history_.begin() + 1, history_.end(), history_.begin());
        --historyCount_;
    }
    PlotViewEntry& e = history_[historyCount_++];
    e.xmin = xmin_;
    e.xmax = xmax_;
    e.ymin = ymin_;
    e.ymax = ymax_;
    e.panX = panX_;
    e.panY = panY_;
    e.readIndex = points_.readIndex;
    e.writeIndex = points_.writeIndex;
    e.lastIndex = points_.lastIndex;
    e.yscale = yscale_;
    e.xscale = xscale_;
    e.zoomFactorY = zoomFactorY_;
    e.zoomFactorX = zoomFactorX_;
    e.zoomLevel = zoomLevel_;
}

void PlotView::RestoreView(const PlotViewEntry& e)
{
    xmin_ = e.xmin;
    xmax_ = e.xmax;
    ymin_ = e.ymin;
    ymax_ = e.ymax;
    panX_ = e.panX;
    panY_ = e.panY;
    points_.readIndex = e.readIndex;
    points_.writeIndex = e.writeIndex;
    points_.lastIndex = e.lastIndex;
    yscale_ = e.yscale;
    xscale_ = e.xscale;
    zoomFactorY_ = e.zoomFactorY;
    zoomFactorX_ = e.zoomFactorX;
    zoomLevel_ = e.zoomLevel;
}

int PlotView::UndoZoom()
{
    ResolveMapping();
    if (historyCount_ == 0)
        return 0;
    RestoreView(history_[--historyCount_]);
    if (zoomLevel_ == 0)
        ComputeScales();
    MapAll();
    return 1;
}

bool PlotView::ApplyAreaSelection()
{
    ResolveMapping();
    PlotAreaSelection& a = area_;
    if (!a.finished || a.x1 == a.x2 || a.y1 == a.y2)
        return false;
    if (a.x1 > a.x2)
        std::swap(a.x1, a.x2);
    if (a.y1 > a.y2)
        std::swap(a.y1, a.y2);
    SaveView();

    const double x0 = xmin_ + panX_ * xscale_;
    const double y0 = ymin_ + panY_ * yscale_;
    xmin_ = TruncToInt(x0 + (a.x1 - originX_) * xscale_);
    xmax_ = TruncToInt(x0 + (a.x2 - originX_) * xscale_);
    ymin_ = TruncToInt(y0 + std::abs(a.y2 - originY_) * yscale_);
    ymax_ = TruncToInt(y0 + std::abs(a.y1 - originY_) * yscale_);

    ComputeScales();
    CropToXRange();
    a.finished = false;
    a.x1 = a.y1 = a.x2 = a.y2 = 0;
    return true;
}

void PlotView::CropToXRange()
{
    ++mappingEpoch_;
    panX_ = 0;
    panY_ = 0;
    const auto lo = static_cast<std::uint32_t>(xmin_);
    const auto hi = static_cast<std::uint32_t>(xmax_);
    for (std::uint32_t i = points_.readIndex; i != points_.lastIndex; i = PlotPoints::Next(i)) {
        const std::uint32_t t = points_.time(i);
        if (t < lo) {
            points_.readIndex = PlotPoints::Next(i);
        } else if (t > hi) {
            // The following samples overwrite the points beyond the selection.
            // With nothing inside it the walked range becomes empty rather
            // than wrapping round the whole ring.
            points_.lastIndex = i == points_.readIndex ? i : PlotPoints::Prev(i);
            points_.writeIndex = i;
            return;
        } else {
            MapPoint(i);
        }
    }
    // The walk stops short of the newest point; it is mapped too.
    if (points_.count > 0)
        MapPoint(points_.lastIndex);
}

bool PlotView::TrackCrossLine(int x, int y)
{
    const bool outside =
        x < kPlotLeft || (timeStrip_ ? y > height_ - kTimeStrip : y >= height_);
    SetCrossLine(outside ? 0 : x, outside ? 0 : y);
    return !outside;
}

std::int64_t PlotView::ScreenX(std::uint32_t i) const
{
    return static_cast<std::int64_t>(points().pixelX(i)) - panX_ + kPlotLeft;
}

std::int64_t PlotView::ScreenY(std::uint32_t i) const
{
    const std::int64_t bottom = timeStrip_ ? height_ - kTimeStrip : height_;
    return bottom - points().pixelY(i) + panY_;
}

double PlotView::TickValueX(int i) const
{
    const std::int64_t step = (static_cast<std::int64_t>(xmax_) - xmin_) / 10;
    double v = xmin_ + panX_ * xscale_ + static_cast<double>(i) * static_cast<double>(step);
    if (zoomLevel_ > 0)
        v /= zoomFactorX_;
    return v;
}

double PlotView::TickValueY(int i, int quarterSteps) const
{
    double step = 0.0;
    if (quarterSteps > 0) {
        const std::int64_t span = static_cast<std::int64_t>(ymax_) - ymin_;
        step = static_cast<double>(span / quarterSteps);
        if (step == 0.0)
            step = static_cast<double>(span) / quarterSteps;
    }
    double v = ymin_ + panY_ * yscale_ + i * step;
    if (zoomLevel_ > 0)
        v /= zoomFactorY_;
    return v;
}

} // namespace qm::viewer
