/*
 * Takes a frame from a PlotView and then draws it in three layers: backdrop, curve lines, cross
 * line. Taking a frame brings the view's mapping and area selection up to date, then copies the
 * ticks, the reduced curve and the cross point. DrawBackdrop can be limited to a rectangle: it
 * skips items whose boxes miss it and shortens straight lines, so only that part is repainted.
 * Title placement is cached in titles_ across frames, and label text goes through labels_. Render
 * runs both steps into one image.
 */
#include "viewer/plot/plot_renderer.h"

#include "viewer/plot/plot_labels.h"
#include "viewer/plot/plot_scale.h"
#include "viewer/plot/plot_view.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace qm::viewer {

namespace {

QPen CosmeticPen(const QColor& colour, Qt::PenStyle style)
{
    QPen pen(colour);
    // Width 0 makes a cosmetic pen, one pixel wide whatever the painter's transform.
    pen.setWidth(0);
    pen.setStyle(style);
    return pen;
}

QFont LabelFont()
{
    QFont font(QString::fromUtf8("宋体"));
    // A pixel size rather than a point size keeps the label height the same on any screen
    // resolution.
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Text placed by its top-left corner.
void TextAt(QPainter& p, int x, int y, const QString& text)
{
    // drawText takes the baseline, so adding the ascent puts the text's top at y.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

} // namespace

PlotRenderer::PlotRenderer()
    : curvePen_(CosmeticPen(PlotColours::kCurve, Qt::SolidLine)),
      axisPen_(CosmeticPen(PlotColours::kAxis, Qt::SolidLine)),
      gridPen_(CosmeticPen(PlotColours::kGrid, Qt::DotLine)), labelFont_(LabelFont()), labels_(labelFont_)
{
}

void PlotRenderer::TakeFrame(PlotView& view, int width, int height, PlotFrame& frame)
{
    // A fresh reduction used for this one frame only, so nothing carries over from earlier frames.
    CurveReduction once;
    TakeFrame(view, width, height, frame, once);
}

void PlotRenderer::TakeFrame(PlotView& view, int width, int height, PlotFrame& frame, CurveReduction& reduction)
{
    // The view's pending changes are applied before any of its state is copied into the frame.
    view.ResolveMapping();
    view.ApplyAreaSelection();

    frame.width = width;
    frame.height = height;
    frame.timeStrip = view.timeStrip();
    const PlotAreaSelection& area = view.area();
    // The box is shown only in Area mode while the selection is not frozen and x1 is nonzero.
    // Normalizing gives a positive size whichever way the corners were dragged.
    frame.areaBox = view.mode() == PlotMode::Area && !area.frozen && area.x1 != 0;
    frame.area = QRect(QPoint(area.x1, area.y1), QPoint(area.x2, area.y2)).normalized();

    const int ox = kPlotLeft;
    const int ex = width - kPlotRight;
    // With the strip shown, the x axis sits kTimeStrip pixels above the bottom.
    const int oy = frame.timeStrip ? height - kTimeStrip : height;
    view.SetOrigin(ox, oy);
    // Eleven ticks, i = 0..10, one for each slot of xTicks.
    for (int i = 0; i <= 10; ++i)
        frame.xTicks[i] = TruncToInt(view.TickValueX(i));

    // Ten grid columns span ox..ex. The max keeps the step at least 1 on very narrow plots.
    const int gridStep = std::max((ex - ox) / 10, 1);
    const int hs = frame.timeStrip ? height - 28 : height - 3;
    frame.quarterSteps = QuarterSteps(hs, gridStep, view.dpiX(), view.dpiY());
    // A quarter of a grid step scaled by the pixel aspect, whole pixels.
    frame.quarterStep = std::max(gridStep * view.dpiY() / view.dpiX(), 1) / 4;
    frame.yTicks.clear();
    // quarterSteps + 1 values, the origin included; DrawBackdrop indexes all of them.
    for (int i = 0; i <= frame.quarterSteps; ++i)
        frame.yTicks.push_back(TruncToInt(view.TickValueY(i, frame.quarterSteps)));

    frame.curve.clear();
    // The curve is cleared first, so the reduction fills an empty list.
    reduction.Update(view, width, frame.curve);
    frame.cross = QPoint(view.crossX(), view.crossY());
}

void PlotRenderer::Draw(const PlotFrame& frame, QPainter& p, const QString& xTitle, const QString& yTitle,
                        const QFont& titleFont) const
{
    // The whole backdrop comes first (no `only`), then the curve and the cross line drawn aliased.
    DrawBackdrop(frame, p, xTitle, yTitle, titleFont, nullptr);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawCurveLines(frame, p, frame.curve.data(), frame.curve.size());
    DrawCrossLine(frame, p);
    p.restore();
}

void PlotRenderer::DrawBackdrop(const PlotFrame& frame, QPainter& p, const QString& xTitle, const QString& yTitle,
                                const QFont& titleFont, const QRect* only) const
{
    // Frame coordinates, with the origin at the top-left.
    const int L = 0, T = 0, R = frame.width, B = frame.height;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    // Clipping keeps items that cross the rectangle from changing pixels outside it.
    if (only)
        p.setClipRect(*only);
    // With `only`, what lies wholly outside it is left out.
    const auto wanted = [only](const QRect& box) { return !only || box.intersects(*only); };
    const auto lineBox = [](int x1, int y1, int x2, int y2) {
        // Built from inclusive corners, so a horizontal or vertical line gets a box one pixel
        // thick rather than an empty one.
        return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
    };
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (!wanted(lineBox(x1, y1, x2, y2)))
            return;
        if (only) {
            // A straight line is cut short a pixel past the far side of
            // `only`: from the same start it draws the same pixels there,
            // dotted ones included, without walking the rest of its length.
            if (y1 == y2)
                x2 = x1 <= x2 ? std::min(x2, only->right() + 1) : std::max(x2, only->left() - 1);
            else if (x1 == x2)
                y2 = y1 <= y2 ? std::min(y2, only->bottom() + 1) : std::max(y2, only->top() - 1);
        }
        p.drawLine(x1, y1, x2, y2);
    };

    // Widened by a pixel on each side so the outline's pixels count as inside.
    if (frame.areaBox && wanted(frame.area.adjusted(-1, -1, 1, 1))) {
        p.setPen(CosmeticPen(PlotColours::kAreaOutline, Qt::SolidLine));
        p.setBrush(PlotColours::kAreaFill);
        p.drawRect(frame.area);
        p.setBrush(Qt::NoBrush);
    }

    // Axes, grid and labels.
    const bool strip = frame.timeStrip;
    const int ox = L + kPlotLeft;
    const int ex = R - kPlotRight;
    const int oy = strip ? B - kTimeStrip : B;
    const int gridStep = std::max((ex - ox) / 10, 1);

    p.setFont(labelFont_);
    const int labelHeight = p.fontMetrics().height();
    // Room around a text's box for glyphs that reach past it.
    constexpr int kTextMargin = 2;
    // A text is taken to reach anywhere right of its start: measuring it
    // would take as long as drawing it.
    const auto text = [&](int x, int y, const QString& t) {
        // The box runs from x to the right edge R and is one label high, with the margin all
        // round.
        if (wanted(QRect(x - kTextMargin, y - kTextMargin, R - x + 2 * kTextMargin, labelHeight + 2 * kTextMargin)))
            labels_.Draw(p, x, y, t);
    };
    p.setPen(axisPen_);
    line(ox, T, ox, oy);
    if (strip) {
        line(ox, oy, ex, oy);
        p.setPen(PlotColours::kLabelText);
        std::vector<QString> texts;
        std::vector<int> ticks;
        for (int i = 0; i <= 10; ++i) {
            // One label per grid step, from that tick's time value.
            texts.push_back(QString::fromStdString(FormatTimeLabel(frame.xTicks[i])));
            ticks.push_back(ox + i * gridStep);
        }
        const auto advance = [&](const QString& t) { return labels_.Advance(t, p.device()); };
        // Crowded labels have already been dropped; the text starts 3 pixels below the axis.
        for (const PlacedLabel& label : PlaceTimeLabels(texts, ticks, advance, R))
            text(label.left, oy + 3, label.text);
        p.setPen(axisPen_);
        // 21 tick marks at half steps: 10 pixels long on grid steps, 5 between. Example: gridStep
        // 50 puts them at ox, ox + 25, ox + 50 and so on.
        for (int i = 0; i <= 20; ++i) {
            const int x = ox + (i * gridStep) / 2;
            line(x, oy, x, oy + (i % 2 == 0 ? 10 : 5));
        }
        p.setPen(gridPen_);
        // Dotted vertical grid lines at the same half steps, from the top down to the axis.
        for (int i = 0; i <= 20; ++i) {
            const int x = ox + (i * gridStep) / 2;
            line(x, 0, x, oy);
        }
        p.setPen(axisPen_);
        // The x axis's arrow head, at its right end; it is drawn only with the strip.
        line(ex - 5, oy - 5, ex, oy);
        line(ex, oy, ex - 5, oy + 5);
    }
    p.setPen(axisPen_);
    // The y axis's arrow head, at its top.
    line(ox - 5, T + 5, ox, T);
    line(ox, T, ox + 5, T + 5);

    const int nq = frame.quarterSteps;
    const double qs = frame.quarterStep;
    p.setPen(PlotColours::kLabelText);
    for (int i = 0; i <= nq; ++i)
        text(5, TruncToInt(oy - i * qs - 3), QString::number(frame.yTicks[static_cast<std::size_t>(i)]));
    p.setPen(axisPen_);
    for (int i = 0; i < nq; ++i) {
        const int y = TruncToInt(oy - i * qs);
        // Tick marks end alternately at x 35 and x 40.
        line(kPlotLeft, y, i % 2 == 0 ? 35 : 40, y);
    }
    p.setPen(gridPen_);
    // Starts at 1, so no grid line lies over the x axis.
    for (int i = 1; i <= nq; ++i) {
        const int y = TruncToInt(oy - i * qs);
        line(kPlotLeft, y, ex, y);
    }

    // Axis titles, in the window's own font.
    p.setFont(titleFont);
    p.setPen(PlotColours::kLabelText);
    // Measured again only when a title, the font or the sizes change.
    const TitlePlaces& titles = PlaceTitles(xTitle, yTitle, titleFont, ex, R, oy);
    // A title may be any text: a little more room for its glyphs.
    constexpr int titleMargin = 2 * kTextMargin;
    if (!xTitle.isEmpty()) {
        // Upwards in the right margin: the strip below belongs to the time labels.
        const QRect& box = titles.xBox;
        if (wanted(box.adjusted(-titleMargin, -titleMargin, titleMargin, titleMargin))) {
            p.save();
            // Turned by -90 degrees, the text runs upward from the box's bottom. TextAt's top-left
            // placement lays the text's top along the box's left edge.
            p.translate(box.left(), box.bottom() + 1);
            p.rotate(-90);
            TextAt(p, 0, 0, titles.xShown);
            p.restore();
        }
    }
    if (!yTitle.isEmpty()) {
        const int length = titles.yLength;
        if (wanted(QRect(L + 3, T + 10, titles.height, length).adjusted(-titleMargin, -titleMargin, titleMargin,
                titleMargin))) {
            p.save();
            // The y title also runs upward and ends 10 pixels below the top.
            p.translate(L + 3, T + 10 + length);
            p.rotate(-90);
            TextAt(p, 0, 0, yTitle);
            p.restore();
        }
    }
    p.restore();
}

const PlotRenderer::TitlePlaces& PlotRenderer::PlaceTitles(const QString& xTitle, const QString& yTitle,
                                                           const QFont& font, int areaRight, int right,
                                                           int axisY) const
{
    // Reused only when all six inputs match the cached ones.
    if (titles_ && titles_->xTitle == xTitle && titles_->yTitle == yTitle && titles_->areaRight == areaRight &&
        titles_->right == right && titles_->axisY == axisY && titles_->font == font)
        return *titles_;
    TitlePlaces places {xTitle, yTitle, font, areaRight, right, axisY, {}, {}, 0, 0};
    const QFontMetrics fm(font);
    if (!xTitle.isEmpty())
        places.xBox = PlaceUnitTitle(xTitle, fm, areaRight, right, axisY, places.xShown);
    if (!yTitle.isEmpty())
        places.yLength = fm.horizontalAdvance(yTitle);
    places.height = fm.height();
    // Replaces any earlier entry and returns the stored one.
    return titles_.emplace(std::move(places));
}

QRect PlotRenderer::CurveClip(const PlotFrame& frame)
{
    // The curve never draws into the bottom strip, shown or not.
    return QRect(0, 0, frame.width, std::max(frame.height - kTimeStrip, 0));
}

void PlotRenderer::DrawCurveLines(const PlotFrame& frame, QPainter& p, const QLine* lines, std::size_t count) const
{
    if (count == 0)
        return;
    p.setClipRect(CurveClip(frame));
    p.setPen(curvePen_);
    p.drawLines(lines, static_cast<int>(count));
    // Clipping is dropped so the cross line that follows is not limited to the curve's area.
    p.setClipping(false);
}

void PlotRenderer::DrawCrossLine(const PlotFrame& frame, QPainter& p)
{
    // A cross at (0, 0) means no cross line is shown.
    if (frame.cross == QPoint(0, 0))
        return;
    const int R = frame.width, B = frame.height;
    p.setPen(CosmeticPen(PlotColours::kCrossLine, Qt::SolidLine));
    p.drawLine(kPlotLeft, frame.cross.y(), R - kPlotRight, frame.cross.y());
    // The vertical line stops at the x axis when the strip is shown.
    p.drawLine(frame.cross.x(), 0, frame.cross.x(), frame.timeStrip ? B - kTimeStrip : B);
}

void PlotRenderer::Render(PlotView& view, QImage& image, const QString& xTitle, const QString& yTitle,
                          const QFont& titleFont) const
{
    PlotFrame frame;
    // The frame is sized from the image, so it fills the whole image.
    TakeFrame(view, image.width(), image.height(), frame);
    QPainter p(&image);
    Draw(frame, p, xTitle, yTitle, titleFont);
}

} // namespace qm::viewer
