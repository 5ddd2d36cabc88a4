#pragma once
// TFLUKE, the calibrator step table "FLUKE-5500" of the temperature test.
#include "bench/core/bench_form.h"

namespace qm::bench {

class TFLUKE : public BenchForm {
    Q_OBJECT
public:
    TFLUKE(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
};

} // namespace qm::bench
