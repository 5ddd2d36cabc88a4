#pragma once
// The small pop-up in which the grid shows the whole text of a cell or
// header section that is cut off. It lets every mouse event through to the
// grid below it, so the grid keeps the pointer and the keys.
#include "viewer/grid/grid_types.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace qm::viewer {

class CTitleTip : public QWidget {
    Q_OBJECT
public:
    // grid: the widget whose client coordinates Show receives.
    explicit CTitleTip(QWidget* grid);

    // Whether text (with a blank either side) is wider than rect.
    static bool IsClipped(const GridRect& rect, const QString& text, const QFont& font);
    // Shows the text over rect when it is clipped there; nothing happens for
    // an empty rect or while the tip is already up. Returns true when shown.
    bool Show(const GridRect& rect, const QString& text, const GridRect& hover, const QFont& font);
    void Hide();
    // Whether the point (grid client coordinates) is inside the hover area.
    bool InHover(int x, int y) const { return hover_.Contains(x, y); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* grid_;
    QString text_;
    GridRect hover_;
};

} // namespace qm::viewer
