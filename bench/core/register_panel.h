#pragma once
// TQm_Reg2, the register panel "暫存器": the chip's named registers.
#include "bench/core/bench_form.h"

namespace qm::bench {

class TQm_Reg2 : public BenchForm {
    Q_OBJECT
public:
    TQm_Reg2(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Seam: refreshes every register view from the image.
    virtual void DataUpdate(bool firstFill);
};

} // namespace qm::bench
