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
    pen.setWidth(0);
    pen.setStyle(style);
    return pen;
}

// Text placed by its top-left corner.
void TextAt(QPainter& p, int x, int y, const QString& text)
{
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

// Points far outside the window are drawn at a bounded distance, which keeps
// the line arithmetic of the painter in range.
constexpr std::int64_t kFarAway = 100000;

int Bounded(std::int64_t v)
{
    return static_cast<int>(v < -kFarAway ? -kFarAway : v > kFarAway ? kFarAway : v);
}

// Walks the points the curve joins: the first point at or right of the pan
// starts the line; later points right of the plot area are skipped without
// breaking it. `visit` gets each point of the line in order, at its screen
// position (as PlotView::ScreenX and ScreenY give it).
template <typename Visit>
void WalkCurve(const PlotView& view, int width, Visit&& visit)
{
    const PlotPoints& pts = view.points();
    if (pts.count == 0 || pts.readIndex == pts.lastIndex)
        return;
    const std::int64_t pan = view.panX();
    const std::int64_t plotWidth = width - kPlotMargins;
    const std::int64_t bottom = (view.timeStrip() ? view.height() - kTimeStrip : view.height()) + std::int64_t {view.panY()};
    const std::uint32_t* px = pts.pixelXData();
    const std::int32_t* py = pts.pixelYData();
    bool started = false;
    const auto walk = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) {
            const std::int64_t x = px[i];
            if (x < pan)
                continue;
            if (started && x - pan > plotWidth)
                continue;
            started = true;
            visit(QPoint(Bounded(x - pan + kPlotLeft), Bounded(bottom - py[i])));
        }
    };
    // The ring in at most two straight pieces.
    if (pts.readIndex < pts.lastIndex) {
        walk(pts.readIndex, pts.lastIndex);
    } else {
        walk(pts.readIndex, PlotPoints::kCapacity);
        walk(0, pts.lastIndex);
    }
}

// Collects a run of points in one pixel column and gives back the few that
// draw the same pixels.
class ColumnRun {
public:
    bool empty() const { return count_ == 0; }
    int x() const { return first_.x(); }
    const QPoint& last() const { return last_; }

    void Start(const QPoint& p)
    {
        first_ = last_ = p;
        low_ = high_ = p.y();
        lowFirst_ = true;
        count_ = 1;
    }

    void Add(const QPoint& p)
    {
        if (p.y() < low_) {
            low_ = p.y();
            lowFirst_ = false; // the lowest comes after the highest so far
        }
        if (p.y() > high_) {
            high_ = p.y();
            lowFirst_ = true;
        }
        last_ = p;
        ++count_;
    }

    // The lines inside the column: first, lowest and highest in the order
    // they came, last. A run of equal points keeps its one zero-length line.
    void Emit(std::vector<QLine>& lines) const
    {
        if (count_ < 2)
            return;
        const int x = first_.x();
        // First, the extreme reached first, the other one, last.
        const int ys[4] = {first_.y(), lowFirst_ ? low_ : high_, lowFirst_ ? high_ : low_, last_.y()};
        int prev = ys[0];
        bool any = false;
        for (int k = 1; k < 4; ++k) {
            if (ys[k] == prev)
                continue;
            lines.emplace_back(x, prev, x, ys[k]);
            prev = ys[k];
            any = true;
        }
        if (!any)
            lines.emplace_back(first_, first_);
    }

private:
    QPoint first_, last_;
    int low_ = 0, high_ = 0;
    bool lowFirst_ = true;
    int count_ = 0;
};

} // namespace

void FullCurve(const PlotView& view, int width, std::vector<QLine>& lines)
{
    bool started = false;
    QPoint from;
    WalkCurve(view, width, [&](const QPoint& at) {
        if (started)
            lines.emplace_back(from, at);
        from = at;
        started = true;
    });
}

void ReduceCurve(const PlotView& view, int width, std::vector<QLine>& lines)
{
    ColumnRun run;
    WalkCurve(view, width, [&](const QPoint& at) {
        if (run.empty()) {
            run.Start(at);
        } else if (at.x() == run.x()) {
            run.Add(at);
        } else {
            run.Emit(lines);
            lines.emplace_back(run.last(), at);
            run.Start(at);
        }
    });
    run.Emit(lines);
}

PlotRenderer::PlotRenderer()
    : curvePen_(CosmeticPen(PlotColours::kCurve, Qt::SolidLine)),
      axisPen_(CosmeticPen(PlotColours::kAxis, Qt::SolidLine)),
      gridPen_(CosmeticPen(PlotColours::kGrid, Qt::DotLine)),
      labelFont_(QString::fromUtf8("宋体"))
{
    labelFont_.setPixelSize(11);
    labelFont_.setWeight(QFont::Normal);
    labelFont_.setStyleHint(QFont::SansSerif);
}

void PlotRenderer::TakeFrame(PlotView& view, int width, int height, PlotFrame& frame)
{
    view.ResolveMapping();
    view.ApplyAreaSelection();

    frame.width = width;
    frame.height = height;
    frame.timeStrip = view.timeStrip();
    const PlotAreaSelection& area = view.area();
    frame.areaBox = view.mode() == PlotMode::Area && !area.frozen && area.x1 != 0;
    frame.area = QRect(QPoint(area.x1, area.y1), QPoint(area.x2, area.y2)).normalized();

    const int ox = kPlotLeft;
    const int ex = width - kPlotRight;
    const int oy = frame.timeStrip ? height - kTimeStrip : height;
    view.SetOrigin(ox, oy);
    for (int i = 0; i <= 10; ++i)
        frame.xTicks[i] = TruncToInt(view.TickValueX(i));

    const int gridStep = std::max((ex - ox) / 10, 1);
    const int hs = frame.timeStrip ? height - 28 : height - 3;
    frame.quarterSteps = QuarterSteps(hs, gridStep, view.dpiX(), view.dpiY());
    // A quarter of a grid step scaled by the pixel aspect, whole pixels.
    frame.quarterStep = std::max(gridStep * view.dpiY() / view.dpiX(), 1) / 4;
    frame.yTicks.clear();
    for (int i = 0; i <= frame.quarterSteps; ++i)
        frame.yTicks.push_back(TruncToInt(view.TickValueY(i, frame.quarterSteps)));

    frame.curve.clear();
    ReduceCurve(view, width, frame.curve);
    frame.cross = QPoint(view.crossX(), view.crossY());
}

void PlotRenderer::Draw(const PlotFrame& frame, QPainter& p, const QString& xTitle, const QString& yTitle,
                        const QFont& titleFont) const
{
    const int L = 0, T = 0, R = frame.width, B = frame.height;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);

    if (frame.areaBox) {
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
    p.setPen(axisPen_);
    p.drawLine(ox, T, ox, oy);
    if (strip) {
        p.drawLine(ox, oy, ex, oy);
        p.setPen(PlotColours::kLabelText);
        std::vector<QString> texts;
        std::vector<int> ticks;
        for (int i = 0; i <= 10; ++i) {
            texts.push_back(QString::fromStdString(FormatTimeLabel(frame.xTicks[i])));
            ticks.push_back(ox + i * gridStep);
        }
        for (const PlacedLabel& label : PlaceTimeLabels(texts, ticks, p.fontMetrics(), R))
            TextAt(p, label.left, oy + 3, label.text);
        p.setPen(axisPen_);
        for (int i = 0; i <= 20; ++i) {
            const int x = ox + (i * gridStep) / 2;
            p.drawLine(x, oy, x, oy + (i % 2 == 0 ? 10 : 5));
        }
        p.setPen(gridPen_);
        for (int i = 0; i <= 20; ++i) {
            const int x = ox + (i * gridStep) / 2;
            p.drawLine(x, 0, x, oy);
        }
        p.setPen(axisPen_);
        p.drawLine(ex - 5, oy - 5, ex, oy);
        p.drawLine(ex, oy, ex - 5, oy + 5);
    }
    p.setPen(axisPen_);
    p.drawLine(ox - 5, T + 5, ox, T);
    p.drawLine(ox, T, ox + 5, T + 5);

    const int nq = frame.quarterSteps;
    const double qs = frame.quarterStep;
    p.setPen(PlotColours::kLabelText);
    for (int i = 0; i <= nq; ++i)
        TextAt(p, 5, TruncToInt(oy - i * qs - 3), QString::number(frame.yTicks[static_cast<std::size_t>(i)]));
    p.setPen(axisPen_);
    for (int i = 0; i < nq; ++i) {
        const int y = TruncToInt(oy - i * qs);
        p.drawLine(kPlotLeft, y, i % 2 == 0 ? 35 : 40, y);
    }
    p.setPen(gridPen_);
    for (int i = 1; i <= nq; ++i) {
        const int y = TruncToInt(oy - i * qs);
        p.drawLine(kPlotLeft, y, ex, y);
    }

    // Axis titles, in the window's own font.
    p.setFont(titleFont);
    p.setPen(PlotColours::kLabelText);
    const QFontMetrics fm(titleFont);
    if (!xTitle.isEmpty()) {
        // Upwards in the right margin: the strip below belongs to the time labels.
        QString shown;
        const QRect box = PlaceUnitTitle(xTitle, fm, ex, R, oy, shown);
        p.save();
        p.translate(box.left(), box.bottom() + 1);
        p.rotate(-90);
        TextAt(p, 0, 0, shown);
        p.restore();
    }
    if (!yTitle.isEmpty()) {
        p.save();
        p.translate(L + 3, T + 10 + fm.horizontalAdvance(yTitle));
        p.rotate(-90);
        TextAt(p, 0, 0, yTitle);
        p.restore();
    }

    // The curve never draws into the bottom strip, shown or not.
    p.setClipRect(QRect(0, 0, R, std::max(B - kTimeStrip, 0)));
    if (!frame.curve.empty()) {
        p.setPen(curvePen_);
        p.drawLines(frame.curve.data(), static_cast<int>(frame.curve.size()));
    }
    p.setClipping(false);

    if (frame.cross != QPoint(0, 0)) {
        p.setPen(CosmeticPen(PlotColours::kCrossLine, Qt::SolidLine));
        p.drawLine(L + kPlotLeft, frame.cross.y(), R - kPlotRight, frame.cross.y());
        p.drawLine(frame.cross.x(), T, frame.cross.x(), strip ? B - kTimeStrip : B);
    }
    p.restore();
}

void PlotRenderer::Render(PlotView& view, QImage& image, const QString& xTitle, const QString& yTitle,
                          const QFont& titleFont) const
{
    PlotFrame frame;
    TakeFrame(view, image.width(), image.height(), frame);
    QPainter p(&image);
    Draw(frame, p, xTitle, yTitle, titleFont);
}

} // namespace qm::viewer
