#pragma once
// Everything a plot window knows apart from its drawing: the point ring, the
// x and y ranges with their scales and pans, zoom history and mouse modes.
// Not thread-safe on its own; the window serialises access to it.
#include "viewer/plot/pixel_mapping.h"
#include "viewer/plot/plot_points.h"
#include "viewer/plot/sample_stretch.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qm::viewer {

// One saved view, restored by UndoZoom.
struct PlotViewEntry {
    std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::int32_t panX = 0, panY = 0;
    std::uint32_t readIndex = 0, writeIndex = 0, lastIndex = 0;
    double yscale = 0.0, xscale = 0.0;
    float zoomFactorY = 1.0f, zoomFactorX = 1.0f;
    std::int32_t zoomLevel = 0;
};

enum class PlotMode { None, Area, Zoom, Hand };

// One sample for the plot: time in 100-microsecond units, value.
struct PlotSample {
    std::uint32_t time;
    float value;
};

struct PlotAreaSelection {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool finished = false; // waits to be applied at the next paint
    bool frozen = false;   // the box is no longer drawn
};

class PlotView {
public:
    static constexpr int kHistorySize = 200;
    // Value range of AutoSize before any point is looked at.
    static constexpr std::int32_t kAutoMin = 8388607;
    static constexpr std::int32_t kAutoMax = -8388607;

    PlotView();

    // Data. A value that moves a range bound rescales at once but maps the
    // stored points again only when they are next needed (a paint, or any
    // other operation), so a range that keeps widening costs one remap per
    // frame instead of one per point; appended points too are mapped when
    // first needed, so a plot that is not shown maps none.
    void AddPoint(std::uint32_t time, float value);
    // The same as AddPoint for each sample in turn, with the work that only
    // the last sample's result needs done once.
    void AddPoints(std::span<const PlotSample> samples);
    // The same for samples of another type with `time` and `value` members
    // (the live stream's, read where they lie). A whole-number value
    // between the bounds is stored as it is, which is what its float gives
    // while the bounds lie within 2^24; any other goes through AddPoint's
    // float.
    template <typename Sample>
    void AddSamples(std::span<const Sample> samples)
    {
        Appending batch;
        batch.firstSlot = points_.writeIndex;
        std::size_t i = 0;
        while (i < samples.size()) {
            i += AppendInRange(samples.subspan(i), batch);
            if (i < samples.size()) {
                Append(static_cast<std::uint32_t>(samples[i].time), static_cast<float>(samples[i].value), batch);
                ++i;
            }
        }
        MapAppended(batch);
        ApplyPanFollow(batch);
    }
    // Maps the points left waiting by AddPoint; every other operation does
    // this first on its own.
    void ResolveMapping();
    bool mappingPending() const { return remapPending_; }
    void ClearData();
    // `axis` "x" sets the time range; any other text the value range.
    void SetRange(double low, double high, std::string_view axis);
    void AutoSize();

    // Geometry: the client size and the device's logical pixels per inch.
    // SetClientSize recomputes the scales and maps every point again.
    void SetClientSize(int width, int height);
    void SetDpi(int dpiX, int dpiY);
    void SetTimeStrip(bool on)
    {
        MapWaitingAppends(); // they are mapped as the strip was when they came
        timeStrip_ = on;
    }
    // Where the last paint put the axis crossing; the area zoom needs it.
    void SetOrigin(int ox, int oy)
    {
        originX_ = ox;
        originY_ = oy;
    }

    // Modes and mouse gestures (pixel positions in client coordinates).
    void SetAreaMode();
    void SetZoomMode();
    void SetHandMode();
    void LeftButtonDown(int x, int y);
    void MouseMoved(int x, int y);
    // Returns true when the window must be repainted.
    bool LeftButtonUp(int x, int y);
    // Restores the last saved view: 1, or 0 when there is none.
    int UndoZoom();
    // Applies a finished area selection; false when there is none to apply.
    bool ApplyAreaSelection();

    // Cross line under the pointer; (0, 0) means none.
    void SetCrossLine(int x, int y)
    {
        crossX_ = x;
        crossY_ = y;
    }
    // Moves the cross line to the pointer, or clears it when the pointer is
    // over the value labels or the time strip (then returns false).
    bool TrackCrossLine(int x, int y);

    // Screen position of a mapped point.
    std::int64_t ScreenX(std::uint32_t i) const;
    std::int64_t ScreenY(std::uint32_t i) const;
    // Label value i (0..10 for x, 0..nq for y) of an axis; `quarterSteps` is
    // the number of value divisions the paint shows.
    double TickValueX(int i) const;
    double TickValueY(int i, int quarterSteps) const;

    // The stored points, every one mapped (those that waited are mapped
    // here: a read needs the same serialising as a change).
    const PlotPoints& points() const
    {
        MapWaitingAppends();
        return points_;
    }
    // Changes whenever stored points may have been mapped again, the scales
    // recomputed or the ring emptied or cropped; appends alone leave it.
    std::uint64_t mappingEpoch() const { return mappingEpoch_; }
    std::int32_t xmin() const { return xmin_; }
    std::int32_t xmax() const { return xmax_; }
    std::int32_t ymin() const { return ymin_; }
    std::int32_t ymax() const { return ymax_; }
    double xscale() const { return xscale_; }
    double yscale() const { return yscale_; }
    std::int32_t panX() const { return panX_; }
    std::int32_t panY() const { return panY_; }
    std::int32_t zoomLevel() const { return zoomLevel_; }
    float zoomFactorX() const { return zoomFactorX_; }
    float zoomFactorY() const { return zoomFactorY_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }
    bool timeStrip() const { return timeStrip_; }
    PlotMode mode() const { return mode_; }
    const PlotAreaSelection& area() const { return area_; }
    int historyCount() const { return historyCount_; }
    int crossX() const { return crossX_; }
    int crossY() const { return crossY_; }
    int handX() const { return handX_; }
    int handY() const { return handY_; }

private:
    // Points being added together: those stored but not mapped yet, and the
    // pan that follows the data, worked out when it is needed.
    struct Appending {
        std::uint32_t firstSlot = 0; // of the points not mapped yet
        std::uint32_t unmapped = 0;
        bool panPending = false;
        std::uint32_t panDt = 0; // newest time less the time at the read index
    };
    void Append(std::uint32_t time, float value, Appending& batch);
    // Appends the first samples that move no bound; returns how many. What
    // Append does for each, in passes over the stretch: how far it goes, the
    // pan its last sample past the x range asks for, then the stores, with
    // the stretch left to be mapped with the scales in force (as
    // MapAppended would). Stops before the first sample that needs more
    // (and at once while a minimum of 0 counts as unset).
    template <typename Sample>
    std::size_t AppendInRange(std::span<const Sample> samples, Appending& batch)
    {
        using Value = decltype(Sample::value);
        Value low {}, high {};
        if (!StretchBounds(low, high))
            return 0;
        const std::size_t most = BeginStretch(samples.size(), batch);
        const auto xmax = static_cast<std::uint32_t>(xmax_);
        constexpr std::uint32_t cap = PlotPoints::kCapacity;
        std::uint32_t* time = points_.timeData();
        std::int32_t* value = points_.valueData();
        const std::uint32_t read = points_.readIndex;
        const std::uint32_t first = points_.writeIndex;
        // How many lie between the bounds: a new bound, or not a number,
        // ends the stretch.
        const std::size_t n = CountInRange(samples.data(), most, low, high);
        // The pan follows the last sample past the x range, measured from
        // the time at the read index as it is when that sample comes: a
        // sample of the stretch before it may have been stored there.
        std::size_t past = n;
        while (past > 0 && !(static_cast<std::uint32_t>(samples[past - 1].time) > xmax))
            --past;
        const bool panPending = past > 0;
        std::uint32_t panDt = 0;
        if (panPending) {
            const std::size_t onRead = (read + cap - first) % cap;
            const std::uint32_t atRead =
                onRead + 1 < past ? static_cast<std::uint32_t>(samples[onRead].time) : time[read];
            panDt = static_cast<std::uint32_t>(samples[past - 1].time) - atRead;
        }
        // Stored in one or two plain runs, split at the ring's end.
        std::uint32_t write = first;
        for (std::size_t i = 0; i < n;) {
            const std::size_t run = std::min<std::size_t>(n - i, cap - write);
            SplitStretch(samples.data() + i, run, time + write, value + write);
            i += run;
            write = static_cast<std::uint32_t>((write + run) % cap);
        }
        const std::uint32_t last = n > 0 ? (write + cap - 1) % cap : points_.lastIndex;
        const Stretch s {write, last, panPending, panDt};
        EndStretch(n, s, batch);
        return n;
    }
    // Where the stored values of a stretch lie: between the bounds, as the
    // samples' own type compares them. False when no stretch may be taken.
    bool StretchBounds(float& low, float& high) const;
    bool StretchBounds(std::int32_t& low, std::int32_t& high) const;
    // Maps what waits first; how many of `count` samples may be stored.
    std::size_t BeginStretch(std::size_t count, Appending& batch);
    struct Stretch {
        std::uint32_t write, last;
        bool panPending = false;
        std::uint32_t panDt = 0;
    };
    void EndStretch(std::size_t n, const Stretch& s, Appending& batch);
    // Hands the batch's stored points over to MapWaitingAppends.
    void MapAppended(Appending& batch);
    // Maps the appended points that wait (the newest ones), as they would
    // have been mapped when they came: with the scales in force, a point
    // below the plot on its bottom edge with the time strip. Whatever may
    // change the scales, the strip, the ring's indices, or reads a pixel,
    // has them mapped first; a plot that is never drawn never maps them.
    void MapWaitingAppends() const;
    void ApplyPanFollow(Appending& batch);
    // The value axis' share of the scale computation, which depends on the
    // geometry only: plot height and the factor that fits the range to whole
    // quarter steps.
    struct ValueGrid {
        int width = -1, clientHeight = -1, dpiX = 0, dpiY = 0;
        bool timeStrip = false;
        int height = 1;
        float factor = 1.0f;
    };
    const ValueGrid& CurrentValueGrid();
    void ComputeScales();
    void MapPoint(std::uint32_t i);
    // Maps `count` slots from `from` on, wrapping at the ring's end; with
    // `clampBelow` a point below the plot maps to its bottom edge.
    void MapSlots(std::uint32_t from, std::uint32_t count, bool clampBelow) const;
    void MapAll();
    // Maps `count` points from `from` on, in ring order.
    void MapRange(std::uint32_t from, std::uint32_t count);
    // Points from `from` up to, not including, `last`.
    static std::uint32_t WalkLength(std::uint32_t from, std::uint32_t last);
    bool PendingRange(std::uint32_t& from, std::uint32_t& count) const;
    void MarkRemapPending();
    void SaveView();
    void RestoreView(const PlotViewEntry& e);
    void ZoomClick();
    bool HandPan(int x, int y);
    void CropToXRange();
    int PlotWidth() const;
    int PlotHeight() const;

    // Mutable for the pixels of appended points, filled in when first needed.
    mutable PlotPoints points_;
    // The newest this many stored points wait to be mapped (a ring at most).
    mutable std::uint32_t appendsWaiting_ = 0;

    std::int32_t xmin_ = 0, xmax_ = 350, ymin_ = 0, ymax_ = 500;
    double xscale_ = 0.7, yscale_ = 1.0;
    std::int32_t panX_ = 0, panY_ = 0;
    std::int32_t zoomLevel_ = 0;
    float zoomFactorX_ = 1.0f, zoomFactorY_ = 1.0f;
    int width_ = 0, height_ = 0;
    int dpiX_ = 96, dpiY_ = 96;
    int originX_ = 0, originY_ = 0;
    bool timeStrip_ = true;

    PlotMode mode_ = PlotMode::None;
    PlotAreaSelection area_;
    int handX_ = 0, handY_ = 0;
    int crossX_ = 0, crossY_ = 0;

    // Points [readIndex, remapLast_] in walk order wait to be mapped again;
    // remapWrites_ counts the appends since, whose slots were mapped singly.
    bool remapPending_ = false;
    std::uint32_t remapLast_ = 0;
    std::uint32_t remapFirstWrite_ = 0;
    std::uint32_t remapWrites_ = 0;

    ValueGrid valueGrid_;
    std::uint64_t mappingEpoch_ = 0;

    std::array<PlotViewEntry, kHistorySize> history_{};
    int historyCount_ = 0;
};

} // namespace qm::viewer
