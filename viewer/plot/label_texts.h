#pragma once
// The plot's label texts, each laid out once: drawing a laid-out text gives
// the pixels QPainter::drawText gives, in a fraction of its time, and its
// advance comes with it. A text is laid out twice otherwise (measured to be
// placed, then drawn), and every frame draws some thirty of them; value
// labels recur whenever the value range comes back to one seen before, so
// the last few hundred are kept.
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

class QPaintDevice;
class QPainter;

namespace qm::viewer {

class LabelTexts {
public:
    static constexpr int kKept = 512;

    explicit LabelTexts(const QFont& font) : font_(font) {}

    // The text's advance in the font on `device`.
    int Advance(const QString& text, const QPaintDevice* device);
    // Draws the text in the font with its top left corner at (x, y), in the
    // painter's pen, as drawText at the baseline x, y + ascent would.
    void Draw(QPainter& painter, int x, int y, const QString& text);

private:
    struct Laid {
        QList<QGlyphRun> runs;
        int advance = 0;
        qreal ascent = 0; // of the laid-out line
    };
    const Laid& Get(const QString& text, const QPaintDevice* device);

    QFont font_;
    // Layouts depend on the device's resolution: kept for one at a time.
    int dpiX_ = 0, dpiY_ = 0;
    qreal ratio_ = -1; // none yet
    int ascent_ = 0; // the font's on that device
    QHash<QString, Laid> laid_;
};

} // namespace qm::viewer
