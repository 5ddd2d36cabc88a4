#pragma once
// TQmPopSelHex, the hex keypad pop-up the RAM and register panels open to
// enter one hexadecimal value.
#include "bench/core/bench_form.h"

namespace qm::bench {

class TQmPopSelHex : public BenchForm {
    Q_OBJECT
public:
    TQmPopSelHex(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
};

} // namespace qm::bench
