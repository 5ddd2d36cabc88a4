#pragma once
// TFPower, the power-supply step table "Power Supply" of the temperature
// test: row k holds the power-supply command of step k.
#include "bench/step_tables/instrument_step_form.h"

namespace qm::bench {

class TFPower : public InstrumentStepForm {
    Q_OBJECT
public:
    TFPower(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    platform::StringGrid* PowerGd = nullptr;
};

} // namespace qm::bench
