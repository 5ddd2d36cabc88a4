#pragma once
// A string grid addressed as Cells(col, row), with the fixed (title) rows and
// columns counted as ordinary cells as the bench program's grids expect.
// Qt's own header sections are hidden; fixed cells are drawn like titles and
// cannot be edited. Setting a cell from code never emits cellEdited: that
// signal is for the user's edits only.
#include <QString>
#include <QTableWidget>

namespace qm::platform {

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(int colCount = 5, int rowCount = 5, QWidget* parent = nullptr);

    // Out-of-range cells read as empty text and ignore writes.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    // Shrinking drops the cells beyond the new size; growing adds empty ones.
    void SetColCount(int count);
    void SetRowCount(int count);

    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    // Clamped to the grid's size at the moment of the call.
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    void SetDefaultRowHeight(int height);

    // Whether the user may edit the non-fixed cells (off by default).
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }

    // The current cell; -1 when there is none.
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    // Moves the current cell without running cell-change handlers.
    void SetCurrentCellQuietly(int col, int row);

    // Empties every cell, fixed ones included.
    void ClearCells();

signals:
    void cellEdited(int col, int row);

private:
    QTableWidgetItem* ensureItem(int col, int row);
    void refreshCellKinds();
    void applyKind(QTableWidgetItem* item, int col, int row) const;

    int fixedCols_ = 1;
    int fixedRows_ = 1;
    bool editable_ = false;
    int programmatic_ = 0; // >0 while code (not the user) changes cells
};

} // namespace qm::platform
