/*
 * Declares the grid widget, which owns both the CVirtualGrid and its title tip. The public part
 * forwards the owner's calls to the grid. The IGridView overrides are private, so the grid reaches
 * them through the view pointer it receives from AttachWindow in the constructor, not through
 * outside callers.
 */
#pragma once
// The virtual grid window: shows a CVirtualGrid (layout, scroll state, owner
// queries) in a scroll area and paints the cells in view from the owner's
// answers. The grid stores no cell data.
#include "viewer/grid/title_tip.h"
#include "viewer/grid/virtual_grid.h"

#include <QAbstractScrollArea>

namespace qm::viewer {

class CVirtualGridCtrl : public QAbstractScrollArea, private IGridView {
    Q_OBJECT
public:
    // controlId is handed to the grid, which puts it into every notification as the identifier.
    explicit CVirtualGridCtrl(QWidget* parent = nullptr, std::uint32_t controlId = 1000);
    ~CVirtualGridCtrl() override;

    CVirtualGrid& Grid() { return grid_; }
    CTitleTip& TitleTip() { return tip_; }
    const CVirtualGrid& Grid() const { return grid_; }

    // The operations the owner dialog uses.
    int AddColumn(const QString& caption, int width, int alignment) { return grid_.AddColumn(caption, width, alignment); }
    void SetRowCount(std::int32_t count) { grid_.SetRowCount(count); }
    // Nothing repaints here; call UpdateAll later to bring the scroll bars and view up to date.
    void SetRowCountNoUpdate(std::int32_t count) { grid_.SetRowCountNoUpdate(count); }
    void SetRowHeight(std::int32_t height) { grid_.SetRowHeight(height); }
    void SetFixedCount(int count) { grid_.SetFixedCount(count); }
    void SetAllowEdit(bool allow) { grid_.SetAllowEdit(allow); }
    void SetCellDataCallback(GridCellDataCallback callback) { grid_.SetCellDataCallback(std::move(callback)); }
    void SetNotifyHandler(GridNotifyHandler handler) { grid_.SetNotifyHandler(std::move(handler)); }
    void UpdateAll() { grid_.UpdateAll(); }
    CGridHeader& GetHeader() { return grid_.GetHeader(); }
    CGridColumns& GetColumns() { return grid_.GetColumns(); }
    CGridColumn* GetColumn(int index) const { return grid_.GetColumn(index); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void InvalidateAll() override;
    void InvalidateRect(const GridRect& rect) override;
    void ScrollBarsChanged() override;
    bool TakeFocus() override;
    void HideTitleTip() override { tip_.Hide(); }
    void ShowTitleTip(const GridRect& rect, const QString& text, const GridRect& hover) override
    {
        // The tip uses the grid's font rather than the widget's, so it measures the text as the
        // grid draws it by default.
        tip_.Show(rect, text, hover, grid_.GetFont());
    }
    // Left empty: while a button is held, Qt already sends the mouse events to the widget it was
    // pressed on.
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    void DrawDragLine(int x, int top) override;

    void OnHorzAction(int action);
    void OnVertAction(int action);
    void SyncClientRect();
    void UpdateCursor(const QPoint& p);

    // grid_ is built before tip_ and destroyed after it.
    CVirtualGrid grid_;
    CTitleTip tip_;
    // syncing_ marks a ScrollBarsChanged run in progress; resyncPending_ asks that run for one
    // more round.
    bool syncing_ = false;
    bool resyncPending_ = false;
    // Column resize drag line currently shown (x < 0: none).
    int dragLineX_ = -1;
    int dragLineTop_ = 0;
};

} // namespace qm::viewer
