/*
 * Keeps a three-column step grid whose row 0 is a header, so a grid of n+1 rows holds n steps. The
 * step count and the reads and writes of the step table all go through that one grid.
 */
#include "bench/step_tables/instrument_step_form.h"

#include "bench/step_tables/instrument_step_grid.h"
#include "platform/qt/string_grid.h"

#include <algorithm>

namespace qm::bench {

InstrumentStepForm::InstrumentStepForm(BenchContext& context, BenchForms& forms, const QString& gridName,
    QWidget* parent)
    : BenchForm(context, forms, parent)
{
    // Three columns, plus a header row above the default number of steps.
    grid_ = new platform::StringGrid(3, kDefaultInstrumentSteps + 1, this);
    grid_->setObjectName(gridName);
    LayoutInstrumentStepGrid(*grid_);
    resize(kInstrumentGridWidth, kInstrumentGridHeight);
}

void InstrumentStepForm::FormCreate()
{
    grid_->SetRowCount(kDefaultInstrumentSteps + 1);
    LayoutInstrumentStepGrid(*grid_);
    NumberInstrumentStepRows(*grid_, kDefaultInstrumentSteps);
}

void InstrumentStepForm::SetStepCount(int count)
{
    // A negative count is clamped to zero. For example, -2 gives one row and StepCount() returns
    // 0.
    grid_->SetRowCount(std::max(count, 0) + 1);
}

int InstrumentStepForm::StepCount() const
{
    return grid_->RowCount() - 1;
}

InstrumentStepTable InstrumentStepForm::Steps() const
{
    return InstrumentStepsOf(*grid_);
}

void InstrumentStepForm::SetSteps(const InstrumentStepTable& table)
{
    ShowInstrumentSteps(*grid_, table);
}

void InstrumentStepForm::SetStepsEditable(bool editable)
{
    // Whether the steps can be edited follows the grid's enabled state.
    grid_->setEnabled(editable);
}

} // namespace qm::bench
