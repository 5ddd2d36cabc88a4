#pragma once
// Draws one frame of a plot: grid, axes, labels, titles, the curve and the
// cross line. A frame is taken from the plot's state in a short step (under
// the plot's lock) and drawn afterwards without it, so samples appended from
// other threads never wait for a frame to be drawn.
#include <QColor>
#include <QFont>
#include <QLine>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QImage;
class QPainter;

namespace qm::viewer {

class PlotPoints;
class PlotView;

struct PlotColours {
    static inline const QColor kCurve{255, 255, 0};
    static inline const QColor kAxis{0, 255, 0};
    static inline const QColor kGrid{0, 255, 255};
    static inline const QColor kLabelText{255, 255, 255};
    static inline const QColor kCrossLine{0, 255, 255};
    static inline const QColor kAreaOutline{122, 30, 200};
    static inline const QColor kAreaFill{0, 0, 0};
};

// Everything one frame draws, copied out of the plot's state.
struct PlotFrame {
    int width = 0;
    int height = 0;
    bool timeStrip = true;
    bool areaBox = false;
    QRect area;
    std::int32_t xTicks[11] {};
    int quarterSteps = 0;
    int quarterStep = 0; // pixels
    std::vector<std::int32_t> yTicks;
    // The curve as line segments, already reduced to what reaches the pixels.
    std::vector<QLine> curve;
    QPoint cross;
};

// Appends the lines the curve draws for the walked points: each run of
// consecutive points that share a pixel column becomes one vertical line
// from its lowest to its highest point, which covers exactly the pixels of
// the run's own segments, and the segments between runs are kept where the
// columns do not already cover them, so the picture is the same as with
// every point drawn.
void ReduceCurve(const PlotView& view, int width, std::vector<QLine>& lines);
// The same curve with a line for every walked point (the reference the
// reduction must match).
void FullCurve(const PlotView& view, int width, std::vector<QLine>& lines);

// The reduced curve of one plot (as ReduceCurve gives it), kept between
// frames: as long as points have only been appended since the last frame,
// with the same mapping, pans and size, a frame walks the new points alone
// and the columns they reach. Used with the plot's state held.
class CurveReduction {
public:
    // Appends the curve's lines to `lines`.
    void Update(const PlotView& view, int width, std::vector<QLine>& lines);

private:
    // Consecutive points in one pixel column: its own segments cover the
    // column from its lowest to its highest point.
    struct Run {
        int x = 0;
        int first = 0, last = 0, low = 0, high = 0;
        int count = 0;
        void Start(const QPoint& p);
        void Add(int y);
        bool Covers(int y) const { return count >= 2 && y >= low && y <= high; }
    };
    struct Key {
        std::uint64_t epoch = 0;
        std::int32_t panX = 0, panY = 0;
        int width = 0, height = 0;
        bool timeStrip = true;
        std::uint32_t readIndex = 0;
        bool operator==(const Key&) const = default;
    };

    static void Close(const Run& run, Run& previous, bool& any, std::vector<QLine>& lines);

    Key key_;
    bool valid_ = false;
    std::uint32_t walkedLength_ = 0; // points walked from the read index
    std::uint32_t walkedCount_ = 0;  // the ring's point count then
    bool started_ = false;
    Run open_;     // the run the next point may extend
    Run previous_; // the last closed run
    bool anyClosed_ = false;
    std::vector<QLine> closed_; // the lines of the closed runs
};

class PlotRenderer {
public:
    // The pens and the label font are made once.
    PlotRenderer();

    // Takes the frame of a client area of width x height: applies a finished
    // area selection and pending point mapping, and records the axis
    // crossing in the view. Call with the plot's state held.
    static void TakeFrame(PlotView& view, int width, int height, PlotFrame& frame);
    // The same, reducing the curve with the plot's kept reduction.
    static void TakeFrame(PlotView& view, int width, int height, PlotFrame& frame, CurveReduction& reduction);
    // Draws a frame on a painter whose device the caller has filled black;
    // `titleFont` is the window's own font.
    void Draw(const PlotFrame& frame, QPainter& painter, const QString& xTitle, const QString& yTitle,
              const QFont& titleFont) const;

    // Both steps into an image of the frame's size (filled black by the caller).
    void Render(PlotView& view, QImage& image, const QString& xTitle, const QString& yTitle,
                const QFont& titleFont) const;

private:
    QPen curvePen_;
    QPen axisPen_;
    QPen gridPen_;
    QFont labelFont_;
};

} // namespace qm::viewer
