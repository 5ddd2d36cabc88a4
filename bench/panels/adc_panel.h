#pragma once
// TADCForm, the ADC panel "ADC": a block drawing of the chip's converter path
// whose controls each stand for one named register bit field of the loaded
// chip definition, plus the converter result shown in hexadecimal or decimal
// and the single, temperature and continuous readings.
#include "bench/forms/bench_form.h"
#include "bench/core/chip_definition.h"
#include "bench/link/chip_link_services.h"
#include "bench/chipdef/reg_field_access.h"

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace qm::bench {

class ClickableLabel;
class StatePanel;

class TADCForm : public BenchForm, public AdcResultSink {
    Q_OBJECT
public:
    TADCForm(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TADCForm() override;

    void FormCreate() override;
    void FormClose() override;

    // Re-reads every field of the panel from the image and redraws it, then
    // shows the converter result.
    virtual void DataUpdate();

    // The settings file's output choice: mode and output-bits index go to
    // the two lists, then the output-bits handler sets the divisor.
    void ApplyOutputChoice(int outMode, int outBitsIndex);

    // AdcResultSink: the chip link's readings.
    void showAdcResult(const std::string& text) override;
    void refreshAdcPanel() override;

    // User actions (the controls' handlers).
    // A click on the state panel of a one-bit field (INOSC, REFOS and Label8,
    // ENLDO, ENRB and its four images, FRB, ADCEN, SDOH, TS): toggle it.
    void ToggleClick(AdcField f);
    // A choice in the list of a field (INX, LDO, PGA, ADGN, DCSET, OSR).
    void ListChange(AdcField f);
    void ChannelClick(int pair); // CH: 0 for PVINP1/PVINN1, 1 for PVINP2/PVINN2
    void INXButtonClick();       // the visible input-selector button
    void TXADCObitChange();
    void TXADCOMDChange();
    void BRDADCClick();
    void BADCReadClick();
    void BTempReadClick();

    // 0 hexadecimal, 1 decimal (mirrors TXADCOMD).
    int OutMode = 0;
    // Index of TXADCObit: 8 + index output bits.
    int OutBitsIndex = 7;

    // Controls, by their names.
    StatePanel* PEXOSC = nullptr;
    ClickableLabel* Label8 = nullptr;
    StatePanel* PREFOS = nullptr;
    QLabel* TXREFOS = nullptr;
    StatePanel* ENLDO = nullptr;
    QComboBox* TXLDO = nullptr;
    QLabel* LLDO = nullptr;
    StatePanel* PENRB = nullptr;
    QToolButton* VERBUFFon0 = nullptr;
    QToolButton* VERBUFFon1 = nullptr;
    QToolButton* VERBUFFoff0 = nullptr;
    QToolButton* VERBUFFoff1 = nullptr;
    StatePanel* PFRb = nullptr;
    QLabel* TXFRb = nullptr;
    StatePanel* PENADC = nullptr;
    StatePanel* PSDOH = nullptr;
    StatePanel* PVINP1 = nullptr;
    StatePanel* PVINN1 = nullptr;
    StatePanel* PVINP2 = nullptr;
    StatePanel* PVINN2 = nullptr;
    StatePanel* PTemp = nullptr;
    StatePanel* PENDi = nullptr;
    QComboBox* TXINX = nullptr;
    std::array<QToolButton*, 4> INXButtons{}; // INX00, INX01, INX10, INX11
    QComboBox* TXPGAGN = nullptr;
    QLabel* TXPGAGNS = nullptr;
    QToolButton* OneGain0on = nullptr;
    QToolButton* OneGain1on = nullptr;
    QToolButton* OneGain0off = nullptr;
    QToolButton* OneGain1off = nullptr;
    QComboBox* TXADGN = nullptr;
    QLabel* TXADGNS = nullptr;
    QComboBox* TXDCSET = nullptr;
    QLabel* TXDCSETS = nullptr;
    QComboBox* COMOSR = nullptr;
    QLabel* TXOSR = nullptr;
    QLabel* TXADC = nullptr;
    QComboBox* TXADCObit = nullptr;
    QComboBox* TXADCOMD = nullptr;
    QPushButton* BRDADC = nullptr;
    QPushButton* BADCRead = nullptr;
    QPushButton* BTempRead = nullptr;

private:
    void buildControls();
    TRegField& field(AdcField f);
    RegFieldAccess access();
    // Reads a field from the image (Value := its bits).
    std::uint8_t refresh(AdcField f);
    // The list that shows a field's value; null for a field without one.
    QComboBox* listOf(AdcField f) const;
    // Draws a field's value on its controls.
    void draw(AdcField f, int v);
    // The handlers' common end: the field's controls, then the whole panel.
    void redraw(AdcField f);

    void drawInosc(int v);
    void drawRefos(int v);
    void drawLdo(int v);
    void drawEnrb(int v);
    void drawEnrbImages(int v);
    void drawFrb(int v);
    void drawAdcen(int v);
    void drawChannel(int v);
    void drawInx(int v);
    void drawPga(int v);
    void drawAdgn(int v);
    void drawDcset(int v);
    void drawOsr(int v);
    void showResult();
};

} // namespace qm::bench
