#pragma once
// Where the plot's time labels and its time unit go, so that every label
// stays inside the window and none runs into another or into the unit.
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QFontMetrics;

namespace qm::viewer {

struct PlacedLabel {
    int left = 0;  // left edge of the text
    int width = 0; // its advance
    QString text;
};

// Pixels kept free between two labels.
constexpr int kLabelGap = 4;

// Time labels for the ticks at tickX (left to right). Each starts at its
// tick; one that would cross `right` (the window's width) ends there
// instead, and one that would then touch the label before it is left out.
std::vector<PlacedLabel> PlaceTimeLabels(const std::vector<QString>& texts, const std::vector<int>& tickX,
    const QFontMetrics& metrics, int right);
// The same with each text's advance from `advance`.
std::vector<PlacedLabel> PlaceTimeLabels(const std::vector<QString>& texts, const std::vector<int>& tickX,
    const std::function<int(const QString&)>& advance, int right);

// The time unit written upwards in the margin right of the plot area (from
// `areaRight` to the window's `right`), ending a little above the x axis at
// `axisY`: below it the time labels need the whole strip. The rectangle is
// in screen pixels; `shown` is the text, shortened when the plot is too low.
QRect PlaceUnitTitle(const QString& text, const QFontMetrics& metrics, int areaRight, int right, int axisY,
    QString& shown);

} // namespace qm::viewer
