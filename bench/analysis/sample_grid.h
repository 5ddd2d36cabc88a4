#pragma once
// The analysis form's sample grid: 17 columns (one header column) and as many
// rows as the sample block needs, addressed as Cells(col, row) with the header
// row and column counted as ordinary cells. A table model keeps the texts, so
// a block of 65536 samples (or 2 x 65536 in the pair capture) costs one string
// per filled cell and no widget item at all.
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

#include <vector>

namespace qm::bench {

class SampleGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 17;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override;

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // Rows beyond the new count are dropped; new rows start empty. The views
    // see one reset, however many rows come or go.
    void setRows(int rows);

    // Characters of the longest text held (it may be longer than the texts
    // left after cells were emptied, until the next remeasure()).
    int widestText() const { return widest_; }
    void remeasure();

private:
    int rows_ = 0;
    int widest_ = 0;
    std::vector<QString> cells_; // row-major
};

// Every column is as wide as the owner asks, and never narrower than the
// longest text the grid holds: a value is shown whole (the grid then scrolls
// sideways), and anything cut is cut visibly, with an ellipsis.
class SampleGrid final : public QTableView {
    Q_OBJECT
public:
    explicit SampleGrid(QWidget* parent = nullptr);

    // Out-of-range cells read as empty text and ignore writes.
    QString Cells(int col, int row) const { return model_.cell(col, row); }
    void SetCells(int col, int row, const QString& text);
    int RowCount() const { return model_.rowCount(); }
    int ColCount() const { return SampleGridModel::kColumns; }
    void SetRowCount(int rows);
    // The width the owner asks for; the columns may be wider (see above).
    void SetDefaultColWidth(int width);
    int DefaultColWidth() const { return askedColWidth_; }
    // The width the columns have.
    int ColWidth() const;
    // Columns fitted again to the texts held now (after many were emptied).
    void FitColumnsToText();
    void SetDefaultRowHeight(int height);

    // Sample i lives in column i mod 16 + 1, row i div 16 + 1.
    QString SampleText(int index) const;
    void SetSampleText(int index, const QString& text);

    // Pixels a column needs to show `text` whole in the grid's font.
    int WidthNeededFor(const QString& text) const;

    // The view takes its model when first shown (handing a model to a view
    // is much of the cost of a table view); the texts and widths are kept
    // all along. Earlier, for what asks the view itself about cells.
    void AttachModel();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyColWidth();

    SampleGridModel model_;
    int askedColWidth_ = 1;
};

} // namespace qm::bench
