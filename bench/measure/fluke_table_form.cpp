/*
 * Manages the FLUKE-5500 calibrator grid: three columns and one row more than the step count, so
 * StepCount is read back as the row count minus one. FormCreate restores the default step count
 * and numbering. INI resizes and renumbers the grid for a new mode count. Steps and SetSteps move
 * the rows to and from an InstrumentStepTable.
 */
#include "bench/measure/fluke_table_form.h"

#include "bench/measure/instrument_step_grid.h"
#include "platform/qt/string_grid.h"

#include <algorithm>

namespace qm::bench {

TFLUKE::TFLUKE(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("FLUKE"));
    setWindowTitle(QStringLiteral("FLUKE-5500"));
    // Row 0 is the extra row beyond the steps, so the default grid has kDefaultInstrumentSteps + 1
    // rows.
    FlukeGd = new platform::StringGrid(3, kDefaultInstrumentSteps + 1, this);
    FlukeGd->setObjectName(QStringLiteral("FlukeGd"));
    LayoutInstrumentStepGrid(*FlukeGd);
    resize(kInstrumentGridWidth, kInstrumentGridHeight);
}

void TFLUKE::FormCreate()
{
    FlukeGd->SetRowCount(kDefaultInstrumentSteps + 1);
    LayoutInstrumentStepGrid(*FlukeGd);
    NumberInstrumentStepRows(*FlukeGd, kDefaultInstrumentSteps);
}

void TFLUKE::INI(int modeCount)
{
    SetStepCount(modeCount);
    LayoutInstrumentStepGrid(*FlukeGd);
    NumberInstrumentStepRows(*FlukeGd, StepCount());
}

void TFLUKE::SetStepCount(int count)
{
    // A negative count is treated as zero, leaving only the extra row; 10 steps give 11 rows.
    FlukeGd->SetRowCount(std::max(count, 0) + 1);
}

int TFLUKE::StepCount() const
{
    return FlukeGd->RowCount() - 1;
}

InstrumentStepTable TFLUKE::Steps() const
{
    return InstrumentStepsOf(*FlukeGd);
}

void TFLUKE::SetSteps(const InstrumentStepTable& table)
{
    ShowInstrumentSteps(*FlukeGd, table);
}

} // namespace qm::bench
