#pragma once
// Draws one frame of a plot: grid, axes, labels, titles, the curve and the
// cross line. A frame is taken from the plot's state in a short step (under
// the plot's lock) and drawn afterwards without it, so samples appended from
// other threads never wait for a frame to be drawn.
#include "viewer/plot/curve_reduction.h"
#include "viewer/plot/label_texts.h"

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QImage;
class QPaintDevice;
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
    // `titleFont` is the window's own font. Every line of the curve is drawn
    // by the painter: the reference that faster ways of drawing it match.
    void Draw(const PlotFrame& frame, QPainter& painter, const QString& xTitle, const QString& yTitle,
              const QFont& titleFont) const;

    // Draw in parts, in this order: everything under the curve (with `only`,
    // just its pixels inside that rectangle, the rest left as it is), the
    // curve's lines, the cross line.
    void DrawBackdrop(const PlotFrame& frame, QPainter& painter, const QString& xTitle, const QString& yTitle,
                      const QFont& titleFont, const QRect* only) const;
    void DrawCurveLines(const PlotFrame& frame, QPainter& painter, const QLine* lines, std::size_t count) const;
    static void DrawCrossLine(const PlotFrame& frame, QPainter& painter);
    // Where the curve may draw.
    static QRect CurveClip(const PlotFrame& frame);
    const QFont& labelFont() const { return labelFont_; }
    // A label's advance in the label font on `device`.
    int LabelAdvance(const QString& text, const QPaintDevice* device) const { return labels_.Advance(text, device); }

    // Both steps into an image of the frame's size (filled black by the caller).
    void Render(PlotView& view, QImage& image, const QString& xTitle, const QString& yTitle,
                const QFont& titleFont) const;

private:
    // The axis titles' places, measured again only when a title, the font
    // or the plot's size changes: the time strip is drawn again every frame
    // while the view follows the data, and measuring a title costs more than
    // the rest of it.
    struct TitlePlaces {
        QString xTitle, yTitle;
        QFont font;
        int areaRight = -1, right = -1, axisY = -1;
        QRect xBox;
        QString xShown;
        int yLength = 0;
        int height = 0;
    };
    const TitlePlaces& PlaceTitles(const QString& xTitle, const QString& yTitle, const QFont& font, int areaRight,
                                   int right, int axisY) const;

    QPen curvePen_;
    QPen axisPen_;
    QPen gridPen_;
    QFont labelFont_;
    mutable LabelTexts labels_; // user-interface thread only
    mutable std::optional<TitlePlaces> titles_; // likewise
};

} // namespace qm::viewer
