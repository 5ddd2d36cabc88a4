#pragma once
// TOption, the options dialog "選項": the chip list, the chip link choices
// and the instrument ports. Choosing a chip loads its definition file from
// the program's INCLUDE folder; the port work is done by PortProbes and the
// form shows its outcome in the status bar and, for an instrument that did
// not identify, in a message box.
#include "bench/forms/bench_form.h"
#include "bench/chipdef/chip_list.h"
#include "bench/core/link_busy.h"
#include "bench/link/port_probes.h"
#include "bench/main_window/window_definition_sink.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qm::bench {

class TOption : public BenchForm {
    Q_OBJECT
public:
    TOption(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Notes the INCLUDE folder and fills CbSeluP from its chip list (or the
    // default texts), item 0; no chip-link port counts as open; CLPT item 0
    // and disabled. Loads no definition.
    void FormCreate() override;
    // Loads the definition file of chip ChipState.ChipIndex; true when the
    // file was found and read.
    virtual bool GetSELUP();
    // CbSeluP's change handler: the chosen chip becomes ChipIndex and its
    // definition is loaded.
    void CbSeluPChange();
    // After a USB connection: shows the stored chip and link choices (without
    // running their change handlers), sets the link kind to QM7200 and reloads
    // the chip definition.
    virtual bool ChennalComChange();
    // The link list's change handler: "RS232" puts the chip on the serial
    // link and frees its port, baud and parity lists; any other item is the
    // QM7200 link. The item already shown changes nothing. Like the chip,
    // port, baud and parity handlers, refused (and the list put back) while
    // the link is in use.
    void SelLPTChange();
    // The link list shows the link kind the chip is on. No handler runs.
    void ShowLinkKind();

    // After a settings file was applied the chip link's port, baud, parity
    // and parallel-port lists show the applied (forced) values and are fixed
    // for the run. No change handler runs: nothing is opened here.
    void DisableLinkLists();

    // The chip link's port list handler: opens (once) and sets up the chosen
    // port with the chosen baud rate and parity; status panel 0 tells.
    void TXCOMChange();
    void TXBaudChange();
    void TXParityChange();
    // The instrument lists' change handlers: the choice is what the row's
    // "Select" opens next; the list alone opens nothing. Refused (and the
    // list put back) while the link is in use.
    void FlukeCOMChange();
    void PowerCOMChange();
    void ChamberCOMChange();
    // The instrument probes on the port chosen in the instrument's list;
    // status panel 1 tells, a port that opened but did not identify also
    // gets a message box. Refused while the link is in use: the instrument's
    // port is left as it is.
    void FlukeSelectClick();
    void PowerSelectClick();
    void ChamberSelectClick();
    // Closes the dialog (a modal one ends with the cancel result).
    void BtCloseClick();

    // The port work; tests put one with simulated instruments in its place.
    void UsePortProbes(std::unique_ptr<PortProbes> probes);
    PortProbes& Probes() { return *probes_; }

    // Text of chip list item `index`; empty when there is no such item.
    QString ChipText(int index) const;
    // Shows the dialog modally: returns when it is closed or hidden.
    virtual void ShowModal();

    // The program folder's INCLUDE folder; set by FormCreate.
    std::filesystem::path IncludeDir;
    // The last load's outcome (why nothing was read, when it was not).
    const ChipLoadResult& LastLoad() const { return lastLoad_; }

    QComboBox* CbSeluP = nullptr;
    QComboBox* SelLPT = nullptr;
    QCheckBox* Photo = nullptr;
    QRadioButton* SelIOLPT = nullptr;
    QComboBox* TXCOM = nullptr;
    QComboBox* TXBaud = nullptr;
    QComboBox* TXParity = nullptr;
    QComboBox* CLPT = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* FlukeCOM = nullptr;
    QPushButton* FlukeSelect = nullptr;
    QLabel* Label13 = nullptr;
    QComboBox* PowerCOM = nullptr;
    QPushButton* PowerSelect = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* ChamberCOM = nullptr;
    QPushButton* ChamberSelect = nullptr;
    QPushButton* BtClose = nullptr;

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // One instrument's port list, its probe, and the item the list shows as
    // chosen.
    struct InstrumentRow {
        QComboBox* list = nullptr;
        std::string instrument;
        PortReport (PortProbes::*select)(int) = nullptr;
        int shown = 0;
    };
    enum InstrumentRowIndex { kFlukeRow, kPowerRow, kChamberRow, kInstrumentRowCount };

    void tell(const PortReport& report);
    void choosePort(InstrumentRow& row);
    // Runs one instrument probe with the wait shown.
    void probe(InstrumentRow& row);
    void useQm7200Link();
    // Notes what the port, baud and parity lists show as in force.
    void notePortLists();
    // True for a granted turn; a refused one puts the lists back.
    bool portChangeTaken(const LinkTurn& turn);

    WindowDefinitionSink sink_;
    std::unique_ptr<PortProbes> probes_;
    ChipLoadResult lastLoad_;
    bool linkListsFixed_ = false; // by an applied settings file
    std::array<int, 3> shownPort_{}; // TXCOM, TXBaud, TXParity
    std::array<InstrumentRow, kInstrumentRowCount> instruments_;
};

} // namespace qm::bench
