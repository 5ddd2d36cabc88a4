/*
 * Builds the calibrator step table on the shared step form and resizes it to a new mode count.
 */
#include "bench/step_tables/fluke_table_form.h"

#include "bench/step_tables/instrument_step_grid.h"

namespace qm::bench {

TFLUKE::TFLUKE(BenchContext& context, BenchForms& forms, QWidget* parent)
    : InstrumentStepForm(context, forms, QStringLiteral("FlukeGd"), parent)
{
    setObjectName(QStringLiteral("FLUKE"));
    setWindowTitle(QStringLiteral("FLUKE-5500"));
    // FlukeGd and grid_ name the same grid.
    FlukeGd = grid_;
}

void TFLUKE::INI(int modeCount)
{
    // The row count is set first, so the layout and the numbering cover the new rows.
    SetStepCount(modeCount);
    LayoutInstrumentStepGrid(*FlukeGd);
    NumberInstrumentStepRows(*FlukeGd, StepCount());
}

} // namespace qm::bench
