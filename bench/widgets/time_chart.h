#pragma once
// The analysis form's chart: one red line series over a bottom axis with a
// manual range, a left axis fitted to the values, a chart title and two axis
// titles. It paints itself; the trace is drawn through the column reduction
// of chart_trace.h, so a redraw of 65536 values stays quick.
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

namespace qm::bench {

struct ChartScale;

class TimeChart final : public QWidget {
    Q_OBJECT
public:
    explicit TimeChart(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_; }
    // Clears the one series.
    void clearSeries();
    void appendPoint(double x, double y) { points_.push_back({x, y}); }
    void setPoints(std::vector<QPointF> points);
    const std::vector<QPointF>& points() const { return points_; }
    // Manual bottom axis: range and the wished distance between labels.
    void setBottomAxis(double minimum, double maximum, double increment);
    double bottomMinimum() const { return bottomMin_; }
    double bottomMaximum() const { return bottomMax_; }
    double bottomIncrement() const { return bottomStep_; }
    void setAxisTitles(const QString& bottom, const QString& left);
    QString bottomTitle() const { return bottomTitle_; }
    QString leftTitle() const { return leftTitle_; }

    // Where and at what scale the series is drawn at the current size.
    ChartScale scale() const;
    // Repaints now (the live chart is redrawn from a timer).
    void redraw() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString bottomTitle_;
    QString leftTitle_;
    std::vector<QPointF> points_;
    double bottomMin_ = 0.0;
    double bottomMax_ = 1.0;
    double bottomStep_ = 0.0;
};

} // namespace qm::bench
