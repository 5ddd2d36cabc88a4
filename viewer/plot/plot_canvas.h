#pragma once
// Builds a plot's frames in an image of the window's size, with the same
// pixels as PlotRenderer::Draw, in a fraction of its time:
// - everything under the curve (axes, grid, labels, titles) is kept from
//   frame to frame and drawn again only where it changed: wholly when the
//   size, the grid, the titles or the area box change; otherwise just the
//   time strip when the time labels change (they move with every frame while
//   the view follows the data) and just the margin left of the y axis, as
//   far as the value labels reach, when they do (as the value range
//   widens);
// - the curve's vertical lines, almost all of it once the reduction has
//   made one line of each pixel column, are written into the image
//   directly, row by row while the backdrop is copied in: a painter takes
//   several times as long for a column of pixels as for a row, and a frame
//   is too large to stay in the processor's caches between two passes;
// - once a whole frame has been built in an image, the next one built in the
//   same image changes only the pixels that differ: the ends of the columns
//   that moved, the backdrop's redrawn bands and where the last frame's
//   other lines lay. The plot repaints a hundred times a second, and
//   writing every pixel of it each time cost the window thread more than
//   taking in the stream's samples.
#include "viewer/plot/plot_renderer.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;
class QRegion;
#include <QString>

#include <cstdint>
#include <vector>

namespace qm::viewer {

class PlotCanvas {
public:
    // Builds the frame in `image` (made the frame's size in Format_RGB32).
    void Paint(const PlotRenderer& renderer, const PlotFrame& frame, QImage& image, const QString& xTitle,
               const QString& yTitle, const QFont& titleFont);
    // Builds the frame's parts inside `region` (frame coordinates) straight
    // in the image `painter` draws on, where the frame's top left corner
    // lies where the painter puts (0, 0), and draws the rest with the
    // painter; one copy of each pixel fewer than building it apart and then
    // drawing it. False (and nothing done) when the painter's device is not
    // such an image.
    bool PaintOnto(const PlotRenderer& renderer, const PlotFrame& frame, QPainter& painter, const QRegion& region,
                   const QString& xTitle, const QString& yTitle, const QFont& titleFont);

    // Frames built straight in a painter's image.
    std::uint64_t framesInPlace() const { return framesInPlace_; }
    // Times the kept backdrop was drawn wholly, and a band of it alone.
    std::uint64_t wholeBackdrops() const { return wholeBackdrops_; }
    std::uint64_t bandBackdrops() const { return bandBackdrops_; }
    // Frames built by changing the last one's pixels.
    std::uint64_t framesChanged() const { return framesChanged_; }

    // The image the last frame went into may hold other pixels now (the
    // widget was hidden, shown, moved or resized): the next frame is built
    // whole.
    void ForgetShown() { shown_.valid = false; }

private:
    // What the backdrop shows apart from the time and value labels.
    struct Key {
        const PlotRenderer* renderer = nullptr;
        int width = 0, height = 0;
        bool timeStrip = true;
        bool areaBox = false;
        QRect area;
        int quarterSteps = 0, quarterStep = 0;
        QString xTitle, yTitle;
        QFont titleFont;
        bool operator==(const Key&) const = default;
    };

    void UpdateBackdrop(const PlotRenderer& renderer, const PlotFrame& frame, const QString& xTitle,
                        const QString& yTitle, const QFont& titleFont);
    void DrawWhole(const PlotRenderer& renderer, const PlotFrame& frame, const QString& xTitle, const QString& yTitle,
                   const QFont& titleFont);
    void DrawBand(const PlotRenderer& renderer, const PlotFrame& frame, const QRect& band, const QString& xTitle,
                  const QString& yTitle, const QFont& titleFont);
    // Where the value labels end (and a little more).
    int ValueLabelsRight(const PlotRenderer& renderer, const std::vector<std::int32_t>& ticks) const;
    // Sorts the curve's lines: vertical ones into one span per column where
    // they make one, the others (and further spans) aside.
    void CollectColumns(const PlotFrame& frame);
    // Brings the backdrop up to date and sorts the curve; false for a frame
    // of no pixels.
    bool Prepare(const PlotRenderer& renderer, const PlotFrame& frame, const QString& xTitle, const QString& yTitle,
                 const QFont& titleFont);
    // Whether the spans leave few holes, and the columns ordered to find
    // them row by row.
    void SortHoles();
    // Copies the backdrop's `area` into `target` at `offset` with the
    // columns' spans on it.
    void Compose(QImage& target, QPoint offset, const QRect& area) const;
    // The curve's other lines and the cross line.
    void DrawOverlay(const PlotRenderer& renderer, const PlotFrame& frame, QPainter& painter) const;

    // What the last whole frame left in the image it was built in.
    struct Shown {
        bool valid = false;
        // The image: its data (a serial number Qt gives each), place and form.
        qint64 serial = 0;
        const uchar* bits = nullptr;
        qsizetype stride = 0;
        QSize size;
        QPoint offset;
        int width = 0, height = 0; // the frame's
        std::vector<int> spanTop;
        std::vector<unsigned> spanRows;
        int columnsLeft = 0, columnsRight = -1;
        std::vector<QRect> marks;   // where other lines lie over the backdrop
        std::vector<QRgb> probes;   // a few rows' left and right edge pixels, as left
    };
    // Builds the frame in `target`, where the last frame lies, by changing
    // what differs; false (and nothing done) when that image may no longer
    // hold the last frame.
    bool ComposeChanges(QImage& target, QPoint offset, const PlotFrame& frame);
    // Reads back what the frame just built left in `target`, or forgets it
    // when the frame was not built whole or is not worth changing later.
    void RememberShown(const QImage& target, QPoint offset, const PlotFrame& frame, bool whole);
    // The pixels RememberShown probes, in the order it reads them.
    template <typename Visit>
    static void ForEachProbe(const QImage& target, QPoint offset, int width, int height, Visit visit);

    // Per column from columnsLeft_: the first row of its span and the rows
    // below it (an empty column starts at row -1 with none below).
    std::vector<int> spanTop_;
    std::vector<unsigned> spanRows_;
    int columnsLeft_ = 0, columnsRight_ = -1; // the columns with a span
    int spansTop_ = 0, spansBottom_ = -1;     // the rows they reach
    std::vector<QLine> extraColumns_;         // vertical lines in a column that has a span apart
    bool mostlyCovered_ = false;
    std::vector<int> byTop_, byBottom_;       // columns with a span, by its top and by its bottom
    std::vector<QRgb> rowBuffer_;

    QImage backdrop_;
    Key key_;
    bool valid_ = false;
    std::int32_t xTicks_[11] {};
    std::vector<std::int32_t> yTicks_;
    int valueLabelsRight_ = 0;
    std::vector<QLine> slanted_; // the curve's other lines, reused
    std::uint64_t framesInPlace_ = 0;
    std::uint64_t wholeBackdrops_ = 0;
    std::uint64_t bandBackdrops_ = 0;
    std::uint64_t framesChanged_ = 0;
    // The backdrop's parts drawn again since the last frame was built.
    std::vector<QRect> backdropBands_;
    std::vector<int> changedRows_; // ComposeChanges' own
    bool backdropRedrawn_ = false;
    Shown shown_;
};

} // namespace qm::viewer
