#pragma once
// A string grid addressed as Cells(col, row), with the fixed (title) rows and
// columns counted as ordinary cells as the bench program's grids expect.
// Qt's own header sections are hidden; fixed cells are drawn like titles and
// cannot be edited. Setting a cell from code never emits cellEdited: that
// signal is for the user's edits only.
//
// Most grids sit on forms that are created at start and may never be opened,
// so the table widget that draws the grid is built only when table() is
// first asked for (the forms ask just before they are first shown), or at
// the latest when the grid itself is shown. Until then the grid keeps its
// texts, sizes and settings itself; the table starts from them, and from then
// on it holds them.
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

namespace qm::platform {

class StringGrid : public QWidget {
    Q_OBJECT
public:
    explicit StringGrid(int colCount = 5, int rowCount = 5, QWidget* parent = nullptr);
    ~StringGrid() override;

    // Out-of-range cells read as empty text and ignore writes.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // Shrinking drops the cells beyond the new size; growing adds empty ones.
    void SetColCount(int count);
    void SetRowCount(int count);

    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    // Clamped to the grid's size at the moment of the call.
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    // The width the table gives the column (0 for a column the grid does
    // not have); asking builds the table.
    int ColWidth(int col);
    void SetColWidth(int col, int width);
    void SetDefaultRowHeight(int height);
    // The last column takes the width the others leave.
    void SetStretchLastCol(bool stretch);

    // Whether the user may edit the non-fixed cells (off by default).
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }

    // The current cell; -1 when there is none.
    int Col() const;
    int Row() const;
    // Moves the current cell without running cell-change handlers.
    void SetCurrentCellQuietly(int col, int row);

    // Empties every cell, fixed ones included.
    void ClearCells();

    // Colours and alignment of one cell, as its owner paints it. A change of
    // the grid's size, its fixed cells or its editing gives every cell the
    // colours of its kind again (title colours for fixed cells, none for the
    // others); the alignment stays.
    void PaintCell(int col, int row, const QColor& background, const QColor& text, Qt::Alignment alignment);

    // Shows the cells' present texts (a repaint of the table once it exists).
    void Repaint();

    // The table widget itself (built here when it is not yet), for what the
    // grid's own calls do not cover: cell colours, geometry, the viewport.
    QTableWidget* table();
    bool IsBuilt() const { return table_ != nullptr; }
    // The table and its viewport once built, else null: for telling them
    // apart from other widgets without building them.
    QTableWidget* TableIfBuilt() { return table_; }
    const QTableWidget* TableIfBuilt() const { return table_; }
    const QWidget* ViewportIfBuilt() const;
    // The width of the table's frame, built or not.
    int FrameWidth() const;

signals:
    // The table has just been made, before it takes the grid's cells and
    // sizes: what the owner sets on it here holds for them too.
    void tableBuilt(QTableWidget* table);
    void cellEdited(int col, int row);
    // Only from the user: a click on a cell, a move of the current cell.
    void cellClicked(int col, int row);
    void currentCellChanged(int col, int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QTableWidgetItem* ensureItem(int col, int row);
    void refreshCellKinds();
    void applyKind(QTableWidgetItem* item, int col, int row) const;
    // Before the table exists: the kept cells and widths follow a new size.
    void resizeKept(int cols, int rows);
    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col < cols_ && row < rows_; }

    QTableWidget* table_ = nullptr;
    int cols_ = 0;
    int rows_ = 0;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    bool editable_ = false;
    int programmatic_ = 0; // >0 while code (not the user) changes cells

    // Kept until the table is built.
    struct CellLook {
        std::optional<QColor> background;
        std::optional<QColor> text;
        std::optional<Qt::Alignment> alignment;
    };
    std::vector<QString> keptCells_; // row-major
    std::vector<CellLook> keptLooks_; // row-major
    std::vector<int> keptColWidths_; // -1: the default width
    int keptRowHeight_ = -1;         // -1: the default height
    bool keptStretchLast_ = false;
    int keptCol_ = -1;
    int keptRow_ = -1;
};

} // namespace qm::platform
