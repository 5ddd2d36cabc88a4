#pragma once
// TAnxADC, the ADC noise analysis form "Analyse ADC".
#include "bench/core/forms/bench_form.h"

namespace qm::bench {

class TAnxADC : public BenchForm {
    Q_OBJECT
public:
    TAnxADC(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
};

} // namespace qm::bench
