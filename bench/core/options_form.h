#pragma once
// TOption, the options dialog "選項": the chip list and the chip link choices.
// Filled by the chip definition and port work; this holds the entry points
// the main window calls.
#include "bench/core/bench_form.h"

class QComboBox;

namespace qm::bench {

class TOption : public BenchForm {
    Q_OBJECT
public:
    TOption(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Seam: reads the chip list into CbSeluP.
    void FormCreate() override;
    // Seam: loads the definition file of the selected chip; true when loaded.
    virtual bool GetSELUP();
    // After a USB connection: shows the stored chip and link choices (without
    // running their change handlers), sets the link kind to QM7200 and reloads
    // the chip definition.
    virtual bool ChennalComChange();
    // The link list's change handler: the link is always the QM7200 one.
    void SelLPTChange();

    // Text of chip list item `index`; empty when there is no such item.
    QString ChipText(int index) const;
    // Shows the dialog modally: returns when it is closed or hidden.
    virtual void ShowModal();

    QComboBox* CbSeluP = nullptr;
    QComboBox* SelLPT = nullptr;

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;
};

} // namespace qm::bench
