#pragma once
// TQm_Reg2, the register panel "暫存器": the chip's named registers as the
// chip definition lists them. A header shows Work and the two FSR/IND pairs;
// three grids show the bit registers of the current page, the byte registers
// and the 16-bit registers. Values come from the image, values that changed
// at the last refresh are highlighted, and every change the user makes is a
// chip write through TQm_UP::WriteByte.
#include "bench/forms/bench_form.h"
#include "bench/panels/register_grid_model.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class TQm_Reg2 : public BenchForm {
    Q_OBJECT
public:
    TQm_Reg2(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TQm_Reg2() override;

    void FormCreate() override;

    // Refreshes every register view from the image; firstFill draws the
    // header without change marks (the grids mark changes either way).
    virtual void DataUpdate(bool firstFill);
    // Rebuilds the bit grid for the current page, then DataUpdate(true).
    void SWSREG();
    // First and end entry of the current page in the bit list.
    void rkrr(int& first, int& end) const;
    // Opens the keypad under the control; true when a value was confirmed.
    bool PopHexAt(QWidget* control, const QString& caption, std::uint32_t& value, const QString& maximum,
                  const QString& range, const QRect& cell = QRect());
    // Changed: white on blue; unchanged: blue on white.
    static void ColorPanel(QLabel* panel, bool changed);

    // Page tabs (0..3).
    void PageTabClick(int page);

    // Header clicks and their menu items.
    void RegPanelClick(QWidget* panel);
    void IndPanelClick(int pair);
    void PMRegModifyClick();
    void PMIND_INDClick();
    void PMIND_FSRClick();

    // Bit grid: mouse-down point (viewport coordinates), double-click, menu items.
    void SREGMouseDown(QPoint viewportPoint);
    void SREGDblClick();
    void PMBitSetClick();
    void PMBitClrClick();

    // Byte and word grids.
    void SByteRegMouseDown(QPoint viewportPoint) { MouseDown(SByteReg, viewportPoint); }
    void SWordRegMouseDown(QPoint viewportPoint) { MouseDown(SWordReg, viewportPoint); }
    void SByteRegDblClick() { ValueGridDblClick(SByteReg); }
    void SWordRegDblClick() { ValueGridDblClick(SWordReg); }
    // A key typed on the grid's current cell; false when it is dropped.
    bool SByteRegKeyPress(char key) { return ValueGridKeyPress(SByteReg, key); }
    bool SWordRegKeyPress(char key) { return ValueGridKeyPress(SWordReg, key); }
    // The user moved the grid's current cell.
    void ValueGridCellMoved(platform::StringGrid* grid);

    QRect CellRect(platform::StringGrid* grid, int col, int row) const;
    QPoint CellAt(platform::StringGrid* grid, QPoint viewportPoint) const;

    const RegisterHeaderModel& Header() const { return header_; }
    int IndSelect() const { return indSelect_; }
    int BitAddress() const { return bitAddress_; }
    int BitIndex() const { return bitIndex_; }
    bool EditPending() const { return editPending_; }

    QFrame* PnlIND0_B = nullptr;
    QLabel* Panel10 = nullptr;
    QLabel* PnlIND0_1 = nullptr;
    QLabel* Panel13 = nullptr;
    QLabel* PnlIND0_2 = nullptr;
    QFrame* PnlIND1_B = nullptr;
    QLabel* Panel2 = nullptr;
    QLabel* PnlIND1_1 = nullptr;
    QLabel* Panel5 = nullptr;
    QLabel* PnlIND1_2 = nullptr;
    QFrame* PnlWork_B = nullptr;
    QLabel* PnlWork = nullptr;
    QLabel* PnlPC = nullptr;
    QLabel* PnlCycle = nullptr;
    platform::StringGrid* SREG = nullptr;
    platform::StringGrid* SByteReg = nullptr;
    platform::StringGrid* SWordReg = nullptr;
    QLabel* Panel1 = nullptr;
    QLabel* Panel3 = nullptr;
    std::array<QToolButton*, 4> PPage{};
    QMenu* PMenuIND = nullptr;
    QAction* PMIND_IND = nullptr;
    QAction* PMIND_FSR = nullptr;
    QMenu* PMenuBit = nullptr;
    QAction* PMBitSet = nullptr;
    QAction* PMBitClr = nullptr;
    QMenu* PMenuReg = nullptr;
    QAction* PMRegModify = nullptr;
    QToolButton* BtMore = nullptr;
    QWidget* TBar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows a pop-up menu (tests replace it to avoid a real pop-up).
    virtual void OpenMenu(QMenu* menu, QPoint globalPos);

private:
    RegisterLists* lists() const;
    RegisterGridModel model(RegisterLists& lists);
    const RegisterImage& image() const;
    bool write(int address, std::uint8_t value);
    void paintBitGrid(RegisterGridModel& m, RegisterLists& lists);
    void paintValueGrid(platform::StringGrid* grid, RegisterGridModel& m, int count, bool words);
    void paintTabs();
    void MouseDown(platform::StringGrid* grid, QPoint viewportPoint);
    void ValueGridDblClick(platform::StringGrid* grid);
    bool ValueGridKeyPress(platform::StringGrid* grid, char key);
    // Reads a value cell's text as hex and writes it to its entry.
    void commitValueCell(platform::StringGrid* grid, int col, int row);
    // The entry index of a cell of an existing byte/word entry; -1 otherwise.
    int existingEntry(platform::StringGrid* grid, int col, int row) const;
    QPoint lowerLeft(QWidget* control) const;
    // Sizes the columns of the three grids to the texts they hold; a hidden
    // panel grows so that all nine columns show when it opens.
    void fitColumns();
    // Made when a grid's table is: the panel hears its keys and clicks.
    void setUpGridTable(QTableWidget* table);
    void fitTableColumns(QTableWidget* table) const;

    RegisterHeaderModel header_;
    int indSelect_ = 0;
    QWidget* indPanel_ = nullptr;
    QWidget* regPanel_ = nullptr;
    int bitAddress_ = 0;
    int bitIndex_ = 0;
    QWidget* bitMenuOwner_ = nullptr;
    QPoint mouse_{-1, -1};
    platform::StringGrid* mouseGrid_ = nullptr;
    bool editPending_ = false;
    int columnWidth_ = 0; // every column's least width, from the texts the grids hold
    platform::StringGrid* editGrid_ = nullptr;
    int editCol_ = 0;
    int editRow_ = 0;
};

} // namespace qm::bench
