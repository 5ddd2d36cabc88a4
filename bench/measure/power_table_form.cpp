/*
 * Manages the Power Supply step grid the same way as the calibrator grid: three columns and one
 * row more than the step count, with StepCount derived back from the row count. FormCreate
 * restores the default steps, numbered. Steps and SetSteps convert the rows to and from an
 * InstrumentStepTable.
 */
#include "bench/measure/power_table_form.h"

#include "bench/measure/instrument_step_grid.h"
#include "platform/qt/string_grid.h"

#include <algorithm>

namespace qm::bench {

TFPower::TFPower(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("FPower"));
    setWindowTitle(QStringLiteral("Power Supply"));
    PowerGd = new platform::StringGrid(3, kDefaultInstrumentSteps + 1, this);
    PowerGd->setObjectName(QStringLiteral("PowerGd"));
    LayoutInstrumentStepGrid(*PowerGd);
    resize(kInstrumentGridWidth, kInstrumentGridHeight);
}

void TFPower::FormCreate()
{
    PowerGd->SetRowCount(kDefaultInstrumentSteps + 1);
    LayoutInstrumentStepGrid(*PowerGd);
    NumberInstrumentStepRows(*PowerGd, kDefaultInstrumentSteps);
}

void TFPower::SetStepCount(int count)
{
    // Negative counts clamp to zero steps, that is, a single row.
    PowerGd->SetRowCount(std::max(count, 0) + 1);
}

int TFPower::StepCount() const
{
    return PowerGd->RowCount() - 1;
}

InstrumentStepTable TFPower::Steps() const
{
    return InstrumentStepsOf(*PowerGd);
}

void TFPower::SetSteps(const InstrumentStepTable& table)
{
    ShowInstrumentSteps(*PowerGd, table);
}

} // namespace qm::bench
