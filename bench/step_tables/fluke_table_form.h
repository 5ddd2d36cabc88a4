#pragma once
// TFLUKE, the calibrator step table "FLUKE-5500" of the temperature test:
// row k holds the calibrator command of step k.
#include "bench/step_tables/instrument_step_form.h"

namespace qm::bench {

class TFLUKE : public InstrumentStepForm {
    Q_OBJECT
public:
    TFLUKE(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // After the temperature test's mode count changed to n: n steps, the
    // grid laid out again and column 0 renumbered 1..n.
    void INI(int modeCount);

    platform::StringGrid* FlukeGd = nullptr;
};

} // namespace qm::bench
