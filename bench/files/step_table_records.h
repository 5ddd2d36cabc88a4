#pragma once
// The instrument and register step tables of the temperature test as plain
// rows of cell texts. The step forms keep their grids in step with these;
// the File menu saves and loads them through step_table_files.h.
#include <array>
#include <string>
#include <vector>

namespace qm::bench {

// The calibrator and power-supply tables: one row per step of the test.
struct InstrumentStepRow {
    std::string Step;    // grid column 1: step marker, hexadecimal text
    std::string Command; // grid column 2: the instrument command
};

struct InstrumentStepTable {
    // Rows[0] is step 1; the number of rows is the test's step count.
    std::vector<InstrumentStepRow> Rows;
};

// The register-step grid: row 0 holds the register addresses, rows 1..n the
// steps. Cells are indexed by grid column: 1 to 10 register values, 11 the
// trigger delay, 12 the reference-voltage text.
struct RegisterStepTable {
    static constexpr int kRegisterColumns = 10;
    static constexpr int kDelayColumn = 11;
    static constexpr int kAcmColumn = 12;
    static constexpr int kColumnCount = 13;
    using Row = std::array<std::string, kColumnCount>;

    Row Header;              // grid row 0
    std::vector<Row> Steps;  // Steps[0] is grid row 1; the size is the step count
};

// Leading header columns 1 to 10 whose address is a non-zero hexadecimal number.
int RegisterColumnsInUse(const RegisterStepTable& table);
// Leading step rows whose column 1 holds at least one hexadecimal digit.
int RegisterRowsInUse(const RegisterStepTable& table);

} // namespace qm::bench
