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

// Walks the points the curve joins from ring index `from` up to, not
// including, `to`: the first point at or right of the pan starts the line
// (`started` carries that from one stretch to the next); later points right
// of the plot area are skipped without breaking it. `visit` gets each point
// of the line in order, at its screen position (as PlotView::ScreenX and
// ScreenY give it).
template <typename Visit>
void WalkCurve(const PlotView& view, int width, std::uint32_t from, std::uint32_t to, bool& started, Visit&& visit)
{
    const PlotPoints& pts = view.points();
    const std::int64_t pan = view.panX();
    const std::int64_t plotWidth = width - kPlotMargins;
    const std::int64_t bottom = (view.timeStrip() ? view.height() - kTimeStrip : view.height()) + std::int64_t {view.panY()};
    const std::uint32_t* px = pts.pixelXData();
    const std::int32_t* py = pts.pixelYData();
    const auto walk = [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t i = begin; i < end; ++i) {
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
    if (from <= to) {
        walk(from, to);
    } else {
        walk(from, PlotPoints::kCapacity);
        walk(0, to);
    }
}

// The points the curve joins: from the read index up to the last index.
template <typename Visit>
void WalkCurve(const PlotView& view, int width, Visit&& visit)
{
    const PlotPoints& pts = view.points();
    if (pts.count == 0 || pts.readIndex == pts.lastIndex)
        return;
    bool started = false;
    WalkCurve(view, width, pts.readIndex, pts.lastIndex, started, visit);
}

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
    CurveReduction().Update(view, width, lines);
}

void CurveReduction::Run::Start(const QPoint& p)
{
    x = p.x();
    first = last = low = high = p.y();
    count = 1;
}

void CurveReduction::Run::Add(int y)
{
    low = std::min(low, y);
    high = std::max(high, y);
    last = y;
    ++count;
}

// The lines of one run once it has ended: the segment from the run before
// unless the two columns already cover it, and the run's own column. (A
// segment between neighbouring columns touches only rows between its two
// ends, and both ends lie in both columns' spans.)
void CurveReduction::Close(const Run& run, Run& previous, bool& any, std::vector<QLine>& lines)
{
    if (any) {
        const bool neighbours = run.x == previous.x + 1 || run.x == previous.x - 1;
        if (!(neighbours && previous.Covers(run.first) && previous.Covers(previous.last) &&
              run.Covers(previous.last) && run.Covers(run.first)))
            lines.emplace_back(previous.x, previous.last, run.x, run.first);
    }
    if (run.count >= 2)
        lines.emplace_back(run.x, run.low, run.x, run.high);
    previous = run;
    any = true;
}

void CurveReduction::Update(const PlotView& view, int width, std::vector<QLine>& lines)
{
    const PlotPoints& pts = view.points();
    const Key key {view.mappingEpoch(), view.panX(), view.panY(), width, view.height(), view.timeStrip(), pts.readIndex};
    const std::uint32_t cap = PlotPoints::kCapacity;
    const std::uint32_t length = pts.count == 0 ? 0 : (pts.lastIndex + cap - pts.readIndex) % cap;
    // Carry on only when the walked points are the ones walked before plus
    // appended ones (as many as the ring has grown by).
    const bool carryOn = valid_ && key == key_ && length >= walkedLength_ && pts.count >= walkedCount_ &&
        pts.count - walkedCount_ == length - walkedLength_;
    if (!carryOn) {
        closed_.clear();
        started_ = false;
        open_ = Run {};
        previous_ = Run {};
        anyClosed_ = false;
        walkedLength_ = 0;
    }
    if (length > walkedLength_) {
        WalkCurve(view, width, (pts.readIndex + walkedLength_) % cap, pts.lastIndex, started_, [&](const QPoint& at) {
            if (open_.count == 0) {
                open_.Start(at);
            } else if (at.x() == open_.x) {
                open_.Add(at.y());
            } else {
                Close(open_, previous_, anyClosed_, closed_);
                open_.Start(at);
            }
        });
    }
    key_ = key;
    valid_ = true;
    walkedLength_ = length;
    walkedCount_ = pts.count;

    lines.insert(lines.end(), closed_.begin(), closed_.end());
    if (open_.count > 0) {
        Run previous = previous_;
        bool any = anyClosed_;
        Close(open_, previous, any, lines);
    }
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
    CurveReduction once;
    TakeFrame(view, width, height, frame, once);
}

void PlotRenderer::TakeFrame(PlotView& view, int width, int height, PlotFrame& frame, CurveReduction& reduction)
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
    reduction.Update(view, width, frame.curve);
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
