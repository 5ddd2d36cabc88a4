#pragma once
// TQm_RAM, the RAM panel "記憶體": one bank of the memory image as a grid.
#include "bench/core/bench_form.h"

namespace qm::bench {

class TQm_RAM : public BenchForm {
    Q_OBJECT
public:
    TQm_RAM(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Seam: refills the grid from the image (firstFill: without change marks).
    virtual void DataUpdate(bool firstFill);
};

} // namespace qm::bench
