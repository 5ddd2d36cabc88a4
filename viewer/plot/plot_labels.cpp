/*
 * Places the plot's time labels and the rotated unit title. PlaceTimeLabels walks the ticks left
 * to right, pulls each label back inside `right`, and drops any that would come within kLabelGap
 * of the last label it kept. The font-metrics overload forwards to the one that takes an advance
 * function. PlaceUnitTitle shortens the title to fit above the axis and centres it in the right
 * margin.
 */
#include "viewer/plot/plot_labels.h"

#include <QFontMetrics>

#include <algorithm>

namespace qm::viewer {

namespace {
// Room left above the x axis for its arrow head.
constexpr int kUnitAboveAxis = 8;
} // namespace

std::vector<PlacedLabel> PlaceTimeLabels(const std::vector<QString>& texts, const std::vector<int>& tickX,
    const QFontMetrics& metrics, int right)
{
    return PlaceTimeLabels(texts, tickX, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        right);
}

std::vector<PlacedLabel> PlaceTimeLabels(const std::vector<QString>& texts, const std::vector<int>& tickX,
    const std::function<int(const QString&)>& advance, int right)
{
    std::vector<PlacedLabel> placed;
    const std::size_t n = std::min(texts.size(), tickX.size());
    for (std::size_t i = 0; i < n; ++i) {
        PlacedLabel label {tickX[i], advance(texts[i]), texts[i]};
        // Example: a tick at 390 with width 30 and right 400 gives min(390, 370) = 370. The max
        // with 0 makes a label wider than `right` start at 0.
        label.left = std::max(std::min(label.left, right - label.width), 0);
        // A skipped label never becomes placed.back(), so each label is checked against the last
        // one kept. Example: if that one spans 0..39, the next must start at 44 or later.
        if (!placed.empty() && label.left < placed.back().left + placed.back().width + kLabelGap)
            continue;
        placed.push_back(std::move(label));
    }
    return placed;
}

QRect PlaceUnitTitle(const QString& text, const QFontMetrics& metrics, int areaRight, int right, int axisY,
    QString& shown)
{
    const int bottom = axisY - kUnitAboveAxis;
    // The text runs upward from `bottom`, so a length of at most bottom - 2 keeps its top at y 2
    // or below.
    const int room = std::max(bottom - 2, 0);
    shown = metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room);
    const int length = metrics.horizontalAdvance(shown);
    const int thickness = metrics.height();
    // Centred across the margin, and at least one pixel right of areaRight when the margin is
    // narrower than the text's thickness.
    const int left = areaRight + std::max((right - areaRight - thickness) / 2, 1);
    return QRect(left, bottom - length, thickness, length);
}

} // namespace qm::viewer
