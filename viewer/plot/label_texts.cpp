/*
 * Lays out label texts as glyph runs, caches them and draws them with drawGlyphRun. Get clears
 * every cache when the device's logical DPI or pixel ratio changes. On a miss it joins
 * per-character layouts, but only once JoiningHolds has shown for this device that joining matches
 * a whole layout; otherwise it uses a full QTextLayout.
 */
#include "viewer/plot/label_texts.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cstring>
#include <string_view>

namespace qm::viewer {

LabelTexts::Laid LabelTexts::LayOut(const QString& text, const QFont& font, const QPaintDevice* device)
{
    // Laid out as drawText lays out a single line.
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Laid laid;
    laid.runs = layout.glyphRuns();
    // Advance and ascent are 0 when no valid line was made.
    laid.exactAdvance = line.isValid() ? line.horizontalAdvance() : 0;
    laid.advance = qRound(laid.exactAdvance);
    laid.ascent = line.isValid() ? line.ascent() : 0;
    return laid;
}

const LabelTexts::Laid* LabelTexts::Character(QChar c, const QPaintDevice* device)
{
    auto at = characters_.find(c);
    if (at == characters_.end())
        at = characters_.insert(c, LayOut(QString(c), font_, device));
    // Only a character laid out as exactly one glyph at one position can be joined; the layout is
    // cached either way, so a refused character is not laid out again.
    const bool single = at->runs.size() == 1 && at->runs.front().glyphIndexes().size() == 1 &&
        at->runs.front().positions().size() == 1;
    return single ? &*at : nullptr;
}

bool LabelTexts::Join(const QString& text, const QPaintDevice* device, Laid& joined)
{
    if (text.isEmpty())
        return false;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    QRectF bounds;
    const Laid* first = nullptr;
    qreal x = 0;
    for (const QChar c : text) {
        // NUL is refused explicitly because strchr would find the string's terminator for it; any
        // non-ASCII character or one outside kJoinable also refuses the join.
        if (c.unicode() == 0 || c.unicode() > 127 || !std::strchr(kJoinable, c.toLatin1()))
            return false;
        const Laid* one = Character(c, device);
        if (!one)
            return false;
        const QGlyphRun& run = one->runs.front();
        // All glyphs go into one run copied from the first character's, so each must share its
        // font, flags and ascent.
        if (first && (one->ascent != first->ascent || run.rawFont() != first->runs.front().rawFont() ||
                         run.flags() != first->runs.front().flags()))
            return false;
        if (!first)
            first = one;
        glyphs.append(run.glyphIndexes().front());
        // Each glyph sits at its own offset plus the summed exact advances before it: with
        // advances 6.4 and 5.8, the third glyph starts at 12.2.
        positions.append(run.positions().front() + QPointF(x, 0));
        bounds |= run.boundingRect().translated(x, 0);
        x += one->exactAdvance;
    }
    QGlyphRun run = first->runs.front();
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setBoundingRect(bounds);
    joined.runs = {run};
    joined.exactAdvance = x;
    joined.advance = qRound(x);
    joined.ascent = first->ascent;
    return true;
}

bool LabelTexts::JoiningHolds(const QPaintDevice* device)
{
    if (joining_)
        return *joining_;
    // Every ordered pair of the characters, laid out whole and joined.
    QString probe;
    for (const char a : std::string_view(kJoinable)) {
        for (const char b : std::string_view(kJoinable)) {
            probe += QLatin1Char(a);
            probe += QLatin1Char(b);
        }
    }
    const Laid whole = LayOut(probe, font_, device);
    Laid joined;
    // Joining is used for this device only if the probe of every ordered pair comes out as a
    // single run matching the whole layout in glyphs, positions, font, flags, advance and ascent,
    // so any pair laid out differently together makes it fail.
    joining_ = Join(probe, device, joined) && whole.runs.size() == 1 &&
        whole.runs.front().glyphIndexes() == joined.runs.front().glyphIndexes() &&
        whole.runs.front().positions() == joined.runs.front().positions() &&
        whole.runs.front().rawFont() == joined.runs.front().rawFont() &&
        whole.runs.front().flags() == joined.runs.front().flags() && whole.exactAdvance == joined.exactAdvance &&
        whole.ascent == joined.ascent;
    return *joining_;
}

const LabelTexts::Laid& LabelTexts::Get(const QString& text, const QPaintDevice* device)
{
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    const qreal ratio = device ? device->devicePixelRatio() : 0;
    if (dpiX != dpiX_ || dpiY != dpiY_ || ratio != ratio_) {
        laid_.clear();
        characters_.clear();
        joining_.reset();
        dpiX_ = dpiX;
        dpiY_ = dpiY;
        ratio_ = ratio;
        ascent_ = QFontMetrics(font_, device).ascent();
    }
    // Once the cache reaches kKept texts, it is emptied whole rather than trimmed.
    if (laid_.size() >= kKept)
        laid_.clear();
    auto at = laid_.find(text);
    if (at != laid_.end())
        return *at;
    Laid laid;
    if (!JoiningHolds(device) || !Join(text, device, laid))
        laid = LayOut(text, font_, device);
    return *laid_.insert(text, laid);
}

int LabelTexts::Advance(const QString& text, const QPaintDevice* device)
{
    return Get(text, device).advance;
}

void LabelTexts::Draw(QPainter& painter, int x, int y, const QString& text)
{
    const Laid& laid = Get(text, painter.device());
    // Shifting by the font's ascent less the text's own puts every label's baseline at the same
    // depth below y, whichever way it was laid out.
    const QPointF origin(x, y + ascent_ - laid.ascent);
    for (const QGlyphRun& run : laid.runs)
        painter.drawGlyphRun(origin, run);
}

} // namespace qm::viewer
