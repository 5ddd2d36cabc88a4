#pragma once
// TADCForm, the ADC panel "ADC": the converter's bit fields and its result.
#include "bench/core/bench_form.h"

namespace qm::bench {

class TADCForm : public BenchForm {
    Q_OBJECT
public:
    TADCForm(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Seam: re-reads every field of the panel from the image and redraws.
    virtual void DataUpdate();
};

} // namespace qm::bench
