#pragma once
// TQm_RAM, the RAM panel "記憶體": one 256-byte bank of the memory image as a
// 16 x 16 grid of hexadecimal bytes. Bytes that changed since they were last
// shown are highlighted; the user marks cells with colours, edits a byte with
// the hex keypad or the keyboard (every edit is a chip write through the
// chip link), and saves and loads the first 512 bytes with marks and hints
// as a ".ram" file. The panel never reads the chip: it draws the image.
#include "bench/forms/bench_form.h"
#include "bench/files/ram_cell_notes.h"

#include <QColor>
#include <QPoint>

#include <array>
#include <cstdint>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class RamGridModel;

class TQm_RAM : public BenchForm {
    Q_OBJECT
public:
    TQm_RAM(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TQm_RAM() override;

    void FormCreate() override;
    void FormShow();

    // Refills the grid from the image (firstFill: without change marks).
    virtual void DataUpdate(bool firstFill);

    // Bank selectors (menu items RAMBANK0..4 and panels PBank0..4).
    void SelectBank(int bank);

    // Grid events.
    void SGDMouseDown(QPoint viewportPoint);
    void SGDDblClick();
    // A key typed in the current cell; false when it is dropped.
    bool SGDKeyPress(char& key);
    void SGDSelectCell(int col, int row);
    void FormDeactivate();
    void SGDDrawCell(int col, int row);

    // Pop-up menu items.
    void SetMarkClick();
    void SetMarkNewColorClick();
    void ResetMarkClick();
    void ResetAllMarkClick();
    void SetHintClick() {}
    void ResetHintClick();
    void ResetAllHintClick();
    void LoadRAMDataClick();
    void SaveRAMDataClick();
    void Excel1Click();

    // The ".ram" file; false (and a message box) when it cannot be written or read.
    bool SaveRamFile(const std::string& fileName);
    bool LoadRamFile(const std::string& fileName);

    // Where a cell is drawn, in the grid viewport's coordinates.
    QRect CellRect(int col, int row) const;
    // The grid cell (col, row) under a viewport point; (-1, -1) outside.
    QPoint CellAt(QPoint viewportPoint) const;
    const RamCellNotes& Notes() const { return notes_; }
    QColor DialogColor() const { return dialogColor_; }
    bool PendingEdit() const { return pending_; }

    platform::StringGrid* SGD = nullptr;
    std::array<QToolButton*, 5> PBank{};
    std::array<QAction*, 5> RAMBANK{};
    QMenu* PopupMenu = nullptr;
    QAction* SetMark = nullptr;
    QAction* SetMarkNewColor = nullptr;
    QAction* ResetMark = nullptr;
    QAction* ResetAllMark = nullptr;
    QAction* SetHint = nullptr;
    QAction* ResetHint = nullptr;
    QAction* ResetAllHint = nullptr;
    QAction* LoadRAMData = nullptr;
    QAction* SaveRAMData = nullptr;
    QAction* SaveToExcel = nullptr;
    QWidget* PnlHint = nullptr;
    QLabel* LHint = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Made when the grid's table is: how it looks and what the panel hears of it.
    void setUpGridTable(QTableWidget* table);
    int bank() const;
    RamGridModel model();
    // The address of the data cell under the last mouse-down point, when it exists; else -1.
    int targetAddress() const;
    int existingAddress(int col, int row) const;
    void writeShownValue(int col, int row);
    void recolourBankPanels();
    void writeHeaders();
    void applyMark(int address, bool mark);
    void redrawAll();
    bool ask(const QString& text);
    void report(const QString& text);

    RamCellNotes notes_{};
    QColor dialogColor_{128, 128, 128};
    QPoint lastMouse_{-1, -1};
    bool pending_ = false;
    int pendingCol_ = 0;
    int pendingRow_ = 0;
};

} // namespace qm::bench
