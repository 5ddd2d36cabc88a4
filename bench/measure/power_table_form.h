#pragma once
// TFPower, the power-supply step table "Power Supply" of the temperature test.
#include "bench/core/bench_form.h"

namespace qm::bench {

class TFPower : public BenchForm {
    Q_OBJECT
public:
    TFPower(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
};

} // namespace qm::bench
