#pragma once
// TOption, the options dialog "選項": the chip list and the chip link choices.
// Choosing a chip loads its definition file from the program's INCLUDE
// folder; the instrument ports are filled by the port work.
#include "bench/core/bench_form.h"
#include "bench/core/chip_list.h"
#include "bench/core/window_definition_sink.h"

#include <filesystem>
#include <memory>

class QCheckBox;
class QComboBox;

namespace qm::bench {

class TOption : public BenchForm {
    Q_OBJECT
public:
    TOption(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Notes the INCLUDE folder and fills CbSeluP from its chip list (or the
    // default texts), item 0. Loads no definition.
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
    // The link list's change handler: the link is always the QM7200 one.
    void SelLPTChange();

    // After a settings file was applied the chip link's port, baud, parity
    // and parallel-port lists are fixed for the run.
    void DisableLinkLists();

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

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    WindowDefinitionSink sink_;
    ChipLoadResult lastLoad_;
};

} // namespace qm::bench
