#include "viewer/plot/label_texts.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>


namespace qm::viewer {

const LabelTexts::Laid& LabelTexts::Get(const QString& text, const QPaintDevice* device)
{
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    const qreal ratio = device ? device->devicePixelRatio() : 0;
    if (dpiX != dpiX_ || dpiY != dpiY_ || ratio != ratio_ || laid_.size() >= kKept) {
        laid_.clear();
        dpiX_ = dpiX;
        dpiY_ = dpiY;
        ratio_ = ratio;
        ascent_ = QFontMetrics(font_, device).ascent();
    }
    auto at = laid_.find(text);
    if (at != laid_.end())
        return *at;
    // Laid out as drawText lays out a single line.
    QTextLayout layout(text, font_, const_cast<QPaintDevice*>(device));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Laid laid;
    laid.runs = layout.glyphRuns();
    laid.advance = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
    laid.ascent = line.isValid() ? line.ascent() : 0;
    return *laid_.insert(text, laid);
}

int LabelTexts::Advance(const QString& text, const QPaintDevice* device)
{
    return Get(text, device).advance;
}

void LabelTexts::Draw(QPainter& painter, int x, int y, const QString& text)
{
    const Laid& laid = Get(text, painter.device());
    const QPointF origin(x, y + ascent_ - laid.ascent);
    for (const QGlyphRun& run : laid.runs)
        painter.drawGlyphRun(origin, run);
}

} // namespace qm::viewer
