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

#include <optional>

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
        qreal exactAdvance = 0; // unrounded
    };
    const Laid& Get(const QString& text, const QPaintDevice* device);
    static Laid LayOut(const QString& text, const QFont& font, const QPaintDevice* device);
    // A number's layout put together from its characters' own; false when
    // a character is not one of kJoinable or the font gives it no glyph run
    // of its own.
    bool Join(const QString& text, const QPaintDevice* device, Laid& joined);
    const Laid* Character(QChar c, const QPaintDevice* device);
    // Whether, in this font on this device, every pair of joinable
    // characters lies as its two characters alone would.
    bool JoiningHolds(const QPaintDevice* device);

    QFont font_;
    // Layouts depend on the device's resolution: kept for one at a time.
    int dpiX_ = 0, dpiY_ = 0;
    qreal ratio_ = -1; // none yet
    int ascent_ = 0; // the font's on that device
    QHash<QString, Laid> laid_;
    // Numbers change with every frame (the time labels move with the data)
    // and laying one out costs as much as drawing it: in a font that kerns
    // none of their characters they are joined from the characters' layouts.
    static constexpr char kJoinable[] = "0123456789,-";
    std::optional<bool> joining_; // tried once a device
    QHash<QChar, Laid> characters_;
};

} // namespace qm::viewer
