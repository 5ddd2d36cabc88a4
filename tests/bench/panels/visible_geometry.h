#pragma once
// What of a window the user cannot see: controls cut off by the window or by
// the box they sit in, texts wider than their control, grid columns and rows
// outside the grid's view or narrower than their texts. Each problem is one
// line naming the control, so a failing test says what is hidden.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>

#include <string>
#include <vector>

namespace qm::bench::testing_support {

// Room a grid cell keeps beside its text (margins on both sides).
inline constexpr int kCellTextMargins = 6;

enum class GridRows { AllVisible, MayScroll };

inline std::string nameOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    return name.toStdString();
}

// Columns (and, unless they may scroll, rows) of a grid inside its view, no
// horizontal scrolling, and every cell text as narrow as its column.
inline void gridProblems(const QTableWidget* grid, GridRows rows, std::vector<std::string>& out)
{
    const std::string name = nameOf(grid);
    // Columns or rows: no scrolling, and each one wholly inside the view.
    auto inside = [&](const char* what, const QScrollBar* bar, int count, int viewLength, auto start, auto length) {
        if (bar->maximum() > 0)
            out.push_back(name + ": scrolls along its " + what + "s");
        for (int i = 0; i < count; ++i)
            if (start(i) < 0 || start(i) + length(i) > viewLength)
                out.push_back(name + ": " + what + " " + std::to_string(i) + " outside the view");
    };
    const QSize view = grid->viewport()->size();
    inside("column", grid->horizontalScrollBar(), grid->columnCount(), view.width(),
        [grid](int c) { return grid->columnViewportPosition(c); }, [grid](int c) { return grid->columnWidth(c); });
    if (rows == GridRows::AllVisible)
        inside("row", grid->verticalScrollBar(), grid->rowCount(), view.height(),
            [grid](int r) { return grid->rowViewportPosition(r); }, [grid](int r) { return grid->rowHeight(r); });
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* cell = grid->item(r, c);
            if (!cell || cell->text().isEmpty())
                continue;
            const QFontMetrics metrics(cell->font());
            if (metrics.horizontalAdvance(cell->text()) + kCellTextMargins > grid->columnWidth(c)
                || metrics.height() > grid->rowHeight(r))
                out.push_back(name + ": \"" + cell->text().toStdString() + "\" cut in column " + std::to_string(c));
        }
}

// The text a control shows needs this much room inside it.
inline QSize textRoom(const QWidget* w)
{
    const QFontMetrics metrics(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty())
            return {};
        return {metrics.horizontalAdvance(label->text()), metrics.height()};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint(); // indicator, spacing and text
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty())
            return {};
        return {metrics.horizontalAdvance(button->text()) + 4, metrics.height()};
    }
    return {};
}

inline QRect textArea(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->contentsRect();
    if (const auto* list = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        option.frame = list->hasFrame();
        return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    }
    return w->rect();
}

// Every problem of the window, its own controls and its grids.
inline std::vector<std::string> hiddenParts(const QWidget* window, GridRows rows = GridRows::AllVisible)
{
    std::vector<std::string> out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        // The insides of a grid are the grid's own business.
        bool insideView = false;
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            insideView = insideView || qobject_cast<const QAbstractItemView*>(p) != nullptr;
        if (insideView || qobject_cast<const QScrollBar*>(w))
            continue;
        // Inside the window and inside every box on the way to it.
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect at(w->mapTo(p, QPoint(0, 0)), w->size());
            if (!p->rect().contains(at))
                out.push_back(nameOf(w) + ": cut off by " + nameOf(p));
            if (p == window)
                break;
        }
        if (const auto* list = qobject_cast<const QComboBox*>(w)) {
            const QFontMetrics metrics(list->font());
            const QRect field = textArea(list);
            for (int i = 0; i < list->count(); ++i)
                if (metrics.horizontalAdvance(list->itemText(i)) > field.width())
                    out.push_back(nameOf(w) + ": item \"" + list->itemText(i).toStdString() + "\" cut");
        } else if (const QSize need = textRoom(w); need.isValid() && !need.isEmpty()) {
            const QRect area = textArea(w);
            if (need.width() > area.width() || need.height() > area.height())
                out.push_back(nameOf(w) + ": text cut");
        }
        if (const auto* grid = qobject_cast<const QTableWidget*>(w))
            gridProblems(grid, rows, out);
    }
    return out;
}

} // namespace qm::bench::testing_support
