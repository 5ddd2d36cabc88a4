#pragma once
// Draws one frame of a plot into an off-screen image: grid, axes, labels,
// titles, the curve and the cross line.
#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

class QImage;

namespace qm::viewer {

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

class PlotRenderer {
public:
    // The pens and the label font are made once.
    PlotRenderer();

    // Paints a frame of the image's size into `image`, which the caller has
    // filled black. Applies a finished area selection first, and records the
    // axis crossing in the view. `titleFont` is the window's own font.
    void Render(PlotView& view, QImage& image, const QString& xTitle, const QString& yTitle,
                const QFont& titleFont) const;

private:
    QPen curvePen_;
    QPen axisPen_;
    QPen gridPen_;
    QFont labelFont_;
};

} // namespace qm::viewer
