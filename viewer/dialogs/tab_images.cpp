/*
 * Paints one tab picture in code. It is a transparent 95 by 36 image with an outline whose top
 * corners are rounded, filled with a vertical gradient from the look's top colour to its bottom
 * colour and edged in the look's edge colour.
 */
#include "viewer/dialogs/tab_images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qm::viewer {

QImage MakeTabImage(TabLook look)
{
    QImage image(kTabWidth, kTabHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top, bottom, edge;
    switch (look) {
    case TabLook::Selected:
        top = QColor(255, 250, 200);
        bottom = QColor(234, 222, 0); // the pages' own colour: the chosen tab joins its page
        edge = QColor(90, 80, 0);
        break;
    case TabLook::Unselected:
        top = QColor(225, 230, 245);
        bottom = QColor(160, 170, 210);
        edge = QColor(60, 60, 120);
        break;
    case TabLook::Disabled:
        top = QColor(210, 210, 210);
        bottom = QColor(170, 170, 170);
        edge = QColor(120, 120, 120);
        break;
    }
    QPainterPath path;
    // The outline is left open at the bottom, where the tab meets its page. The half-pixel offsets
    // put the one-pixel antialiased edge on pixel centres.
    path.moveTo(0.5, kTabHeight);
    path.lineTo(0.5, 8);
    // Each top corner is a quadratic curve with its control point at the corner itself, rounding
    // it over about 7.5 pixels.
    path.quadTo(0.5, 0.5, 8, 0.5);
    path.lineTo(kTabWidth - 9, 0.5);
    path.quadTo(kTabWidth - 1.5, 0.5, kTabWidth - 1.5, 8);
    path.lineTo(kTabWidth - 1.5, kTabHeight);
    QLinearGradient shade(0, 0, 0, kTabHeight);
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    p.fillPath(path, shade);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
    return image;
}

} // namespace qm::viewer
