#pragma once
// The step-table files of the File menu: "Fluke.txt" and "Power.txt" for the
// calibrator and power-supply tables, "Register.txt", "Delay.txt" and
// "ACM.txt" for the register-step table. Fixed-width text fields, CR LF line
// ends, files replaced atomically so a failed save keeps the old file.
#include "bench/files/step_table_records.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm::bench {

inline constexpr char kFlukeStepFile[] = "Fluke.txt";
inline constexpr char kPowerStepFile[] = "Power.txt";
inline constexpr char kRegisterStepFile[] = "Register.txt";
inline constexpr char kDelayStepFile[] = "Delay.txt";
inline constexpr char kAcmStepFile[] = "ACM.txt";

inline constexpr char kDefaultStepDelay[] = "15";
inline constexpr char kDefaultStepAcm[] = "2.4";

// Status panel 0 while "Download Reg" runs: the progress text is followed by
// the number of lines read; the done text follows a load that read "ACM.txt".
inline constexpr char kRegisterDownloadProgress[] = "Download Register Value - ";
inline constexpr char kRegisterDownloadDone[] = "Download Register Value OK !!!";

// Blank-padded on the left to `width`; a longer text is kept whole.
std::string RightAligned(const std::string& text, std::size_t width);

enum class StepFileStatus {
    Loaded,     // read and applied
    Missing,    // no such file
    Unreadable, // exists but could not be read; the table was left as it was
};

// How a loaded instrument file fills the table.
enum class InstrumentLoadRule {
    // Calibrator: lines whose step field is not a positive number are skipped,
    // the others fill rows 1, 2, ... in turn.
    SkipEmptySteps,
    // Power supply: line k fills row k whatever its step field holds.
    LineByLine,
};

// ---- Calibrator and power-supply tables --------------------------------

// One line per row whose step marker is a non-zero hexadecimal number.
std::vector<std::string> FormatInstrumentSteps(const InstrumentStepTable& table);
// Empties every row, then fills rows from the lines.
void ApplyInstrumentLines(InstrumentStepTable& table, const std::vector<std::string>& lines, InstrumentLoadRule rule);

bool SaveInstrumentSteps(const std::filesystem::path& file, const InstrumentStepTable& table,
    std::string* errorText = nullptr);
// A missing file empties the table; an unreadable one leaves it as it was.
StepFileStatus LoadInstrumentSteps(const std::filesystem::path& file, InstrumentStepTable& table,
    InstrumentLoadRule rule, std::string* errorText = nullptr);

// ---- Register-step table -----------------------------------------------

struct RegisterStepLines {
    std::vector<std::string> Register;
    std::vector<std::string> Delay;
    std::vector<std::string> Acm;
};
RegisterStepLines FormatRegisterSteps(const RegisterStepTable& table);

// Writes "Register.txt", "Delay.txt" and "ACM.txt" into the folder, in this
// order; stops at the first file that cannot be written.
bool SaveRegisterSteps(const std::filesystem::path& folder, const RegisterStepTable& table,
    std::string* errorText = nullptr);

// Called after each line of "Register.txt" with the number of lines done.
using RegisterLineProgress = std::function<void(int linesDone)>;

// Fills the table from the lines of "Register.txt": line 0 the addresses,
// line i the cells of step row i, up to the step count.
void ApplyRegisterLines(RegisterStepTable& table, const std::vector<std::string>& lines,
    const RegisterLineProgress& progress = {});
// Column 11 from the lines of "Delay.txt"; rows after the last line, up to
// `rowsInUse`, get the default delay.
void ApplyDelayLines(RegisterStepTable& table, const std::vector<std::string>& lines, int rowsInUse);
// Column 12 from the lines of "ACM.txt"; rows after the last line, up to
// `rowsInUse`, get the default reference text.
void ApplyAcmLines(RegisterStepTable& table, const std::vector<std::string>& lines, int rowsInUse);

struct RegisterLoadResult {
    StepFileStatus Register = StepFileStatus::Missing;
    StepFileStatus Delay = StepFileStatus::Missing;
    StepFileStatus Acm = StepFileStatus::Missing;
    int Columns = 0; // register columns in use after the load
    int Rows = 0;    // step rows in use after the load
    std::string ErrorText;
};

// Reads the three register files from the folder. Without a readable
// "Register.txt" the table is left as it was and the other two files are not
// read (their rows belong to the register rows).
RegisterLoadResult LoadRegisterSteps(const std::filesystem::path& folder, RegisterStepTable& table,
    const RegisterLineProgress& progress = {});

} // namespace qm::bench
