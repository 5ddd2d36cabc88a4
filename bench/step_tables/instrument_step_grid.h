#pragma once
// The grid of an instrument step form (calibrator or power supply): row k
// holds step k of the temperature test, column 1 its hexadecimal step marker
// and column 2 the instrument command. Shared by TFLUKE and TFPower.
#include "bench/files/step_table_records.h"

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

// Steps of the temperature test before its mode count is changed.
inline constexpr int kDefaultInstrumentSteps = 48;

inline constexpr int kInstrumentGridWidth = 338;
inline constexpr int kInstrumentGridHeight = 622;

// Three columns with their titles and widths, one fixed row and column,
// editable, at its design size. Leaves the row count and the cells alone.
void LayoutInstrumentStepGrid(platform::StringGrid& grid);
// Writes 1..count into column 0 of rows 1..count (rows the grid lacks are skipped).
void NumberInstrumentStepRows(platform::StringGrid& grid, int count);

// The step rows (grid rows 1 to the last) as a table, one row per step.
InstrumentStepTable InstrumentStepsOf(const platform::StringGrid& grid);
// Fills columns 1 and 2 of the step rows from the table; steps the grid has
// no row for are dropped, grid rows beyond the table are emptied.
void ShowInstrumentSteps(platform::StringGrid& grid, const InstrumentStepTable& table);

} // namespace qm::bench
