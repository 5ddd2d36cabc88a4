#include "bench/files/step_table_files.h"

#include "bench/core/number_text.h"
#include "platform/number_format.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <optional>

namespace qm::bench {

namespace {

constexpr std::size_t kStepFieldWidth = 4;
constexpr std::size_t kRegisterFieldWidth = 4;
constexpr std::size_t kDelayFieldWidth = 6;

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The characters of `text` that `keep` accepts, in order.
template <typename Keep>
std::string Kept(std::string_view text, Keep keep)
{
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), keep);
    return out;
}

std::string_view Field(std::string_view line, std::size_t start, std::size_t width)
{
    if (start >= line.size())
        return {};
    return line.substr(start, width);
}

std::optional<long long> DecimalInteger(const std::string& digits)
{
    long long value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A real number as the reference-voltage cell shows it: shortest form,
// up to 15 significant digits, C locale. The file keeps only the first six
// characters, and of them only '.' and hexadecimal digits, so a negative
// exponent ("1e-05") would come back as a huge number and "0.12345" would
// lose its last digit: small values are written out in full, and a leading
// zero is dropped where the text would not fit (".00001", ".12345").
std::string RealText(double value)
{
    std::string text = platform::formatC("%.15g", value);
    if (const std::size_t e = text.find("e-"); e != std::string::npos) {
        // The reader keeps only '.' and hexadecimal digits, so a small value
        // is written out in full, to the same fifteen digits.
        const int exponent = std::atoi(text.c_str() + e + 2);
        text = platform::formatC("%.*f", std::min(exponent + 15, 340), value);
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text.size() > kDelayFieldWidth && text.rfind("0.", 0) == 0)
        text.erase(0, 1);
    return text;
}

struct FileRead {
    StepFileStatus status = StepFileStatus::Missing;
    std::vector<std::string> lines;
};

FileRead ReadStepFile(const std::filesystem::path& file, std::string* errorText)
{
    FileRead result;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return result;
    auto lines = platform::readTextLines(file, errorText);
    if (!lines) {
        result.status = StepFileStatus::Unreadable;
        return result;
    }
    result.status = StepFileStatus::Loaded;
    result.lines = std::move(*lines);
    return result;
}

} // namespace

std::string RightAligned(const std::string& text, std::size_t width)
{
    if (text.size() >= width)
        return text;
    return std::string(width - text.size(), ' ') + text;
}

// ---- Calibrator and power-supply tables --------------------------------

std::vector<std::string> FormatInstrumentSteps(const InstrumentStepTable& table)
{
    std::vector<std::string> lines;
    for (const auto& row : table.Rows)
        if (HexStrToInt(row.Step) != 0)
            lines.push_back(RightAligned(row.Step, kStepFieldWidth) + row.Command);
    return lines;
}

void ApplyInstrumentLines(InstrumentStepTable& table, const std::vector<std::string>& lines, InstrumentLoadRule rule)
{
    for (auto& row : table.Rows)
        row = {};
    std::size_t next = 0;
    for (const auto& line : lines) {
        if (next >= table.Rows.size())
            break;
        const std::string step = Kept(Field(line, 0, kStepFieldWidth), IsHexDigit);
        const std::string command(Field(line, kStepFieldWidth, std::string::npos));
        // Step markers are hexadecimal in the grid, so "A" is kept like "10":
        // a saved table always loads back whole.
        if (rule == InstrumentLoadRule::SkipEmptySteps && HexStrToInt(step) == 0)
            continue;
        table.Rows[next++] = {step, command};
    }
}

bool SaveInstrumentSteps(const std::filesystem::path& file, const InstrumentStepTable& table, std::string* errorText)
{
    return platform::writeTextLines(file, FormatInstrumentSteps(table), platform::kCrLf, errorText);
}

StepFileStatus LoadInstrumentSteps(const std::filesystem::path& file, InstrumentStepTable& table,
    InstrumentLoadRule rule, std::string* errorText)
{
    const FileRead read = ReadStepFile(file, errorText);
    switch (read.status) {
    case StepFileStatus::Missing:
        ApplyInstrumentLines(table, {}, rule);
        break;
    case StepFileStatus::Loaded:
        ApplyInstrumentLines(table, read.lines, rule);
        break;
    case StepFileStatus::Unreadable:
        break;
    }
    return read.status;
}

// ---- Register-step table -----------------------------------------------

RegisterStepLines FormatRegisterSteps(const RegisterStepTable& table)
{
    const int columns = RegisterColumnsInUse(table);
    const int rows = RegisterRowsInUse(table);
    auto registerLine = [columns](const RegisterStepTable::Row& row) {
        std::string line;
        for (int c = 1; c <= RegisterStepTable::kRegisterColumns; ++c)
            line += c <= columns ? RightAligned(row[c], kRegisterFieldWidth) : std::string(kRegisterFieldWidth, ' ');
        return line;
    };
    RegisterStepLines out;
    out.Register.push_back(registerLine(table.Header));
    for (int r = 0; r < rows; ++r) {
        const auto& row = table.Steps[r];
        out.Register.push_back(registerLine(row));
        out.Delay.push_back(RightAligned(row[RegisterStepTable::kDelayColumn], kDelayFieldWidth));
        out.Acm.push_back(RightAligned(row[RegisterStepTable::kAcmColumn], kDelayFieldWidth));
    }
    return out;
}

bool SaveRegisterSteps(const std::filesystem::path& folder, const RegisterStepTable& table, std::string* errorText)
{
    const RegisterStepLines lines = FormatRegisterSteps(table);
    return platform::writeTextLines(folder / kRegisterStepFile, lines.Register, platform::kCrLf, errorText)
        && platform::writeTextLines(folder / kDelayStepFile, lines.Delay, platform::kCrLf, errorText)
        && platform::writeTextLines(folder / kAcmStepFile, lines.Acm, platform::kCrLf, errorText);
}

void ApplyRegisterLines(RegisterStepTable& table, const std::vector<std::string>& lines,
    const RegisterLineProgress& progress)
{
    for (auto& row : table.Steps)
        std::fill(row.begin() + 1, row.end(), std::string());
    // A shorter file must not leave older addresses above empty columns.
    std::fill(table.Header.begin() + 1, table.Header.begin() + 1 + RegisterStepTable::kRegisterColumns,
        std::string());

    const std::size_t stepCount = table.Steps.size();
    for (std::size_t i = 0; i < lines.size() && i <= stepCount; ++i) {
        auto& row = i == 0 ? table.Header : table.Steps[i - 1];
        for (int f = 0; f < RegisterStepTable::kRegisterColumns; ++f) {
            const std::string digits = Kept(Field(lines[i], static_cast<std::size_t>(f) * kRegisterFieldWidth,
                                                 kRegisterFieldWidth),
                IsHexDigit);
            if (!digits.empty())
                row[f + 1] = digits;
        }
        if (progress)
            progress(static_cast<int>(i + 1));
    }
}

void ApplyDelayLines(RegisterStepTable& table, const std::vector<std::string>& lines, int rowsInUse)
{
    const std::size_t rows = table.Steps.size();
    std::size_t r = 0;
    for (; r < lines.size() && r < rows; ++r) {
        const auto value = DecimalInteger(Kept(Field(lines[r], 0, kDelayFieldWidth), IsHexDigit));
        // A field that is no decimal number leaves the cell empty rather than invent a delay.
        table.Steps[r][RegisterStepTable::kDelayColumn] = value ? std::to_string(*value) : std::string();
    }
    for (; r < rows && static_cast<int>(r) < rowsInUse; ++r)
        table.Steps[r][RegisterStepTable::kDelayColumn] = kDefaultStepDelay;
}

// The value of an "ACM.txt" line: right-aligned in six characters, but a
// wider text took the room it needed when it was written, so the field runs
// on to the end of its word rather than cutting the value short.
std::string_view AcmField(std::string_view line)
{
    std::size_t end = line.find_first_not_of(' ');
    if (end != std::string_view::npos)
        end = line.find(' ', end);
    return line.substr(0, std::max<std::size_t>(kDelayFieldWidth, end == std::string_view::npos ? line.size() : end));
}

void ApplyAcmLines(RegisterStepTable& table, const std::vector<std::string>& lines, int rowsInUse)
{
    const std::size_t rows = table.Steps.size();
    std::size_t r = 0;
    for (; r < lines.size() && r < rows; ++r) {
        const std::string kept
            = Kept(AcmField(lines[r]), [](char c) { return c == '.' || IsHexDigit(c); });
        const auto value = platform::parseDouble(kept);
        table.Steps[r][RegisterStepTable::kAcmColumn] = value ? RealText(*value) : std::string();
    }
    for (; r < rows && static_cast<int>(r) < rowsInUse; ++r)
        table.Steps[r][RegisterStepTable::kAcmColumn] = kDefaultStepAcm;
}

RegisterLoadResult LoadRegisterSteps(const std::filesystem::path& folder, RegisterStepTable& table,
    const RegisterLineProgress& progress)
{
    RegisterLoadResult result;
    const FileRead reg = ReadStepFile(folder / kRegisterStepFile, &result.ErrorText);
    result.Register = reg.status;
    if (reg.status == StepFileStatus::Loaded) {
        ApplyRegisterLines(table, reg.lines, progress);
        const int rows = RegisterRowsInUse(table);
        const FileRead delay = ReadStepFile(folder / kDelayStepFile, &result.ErrorText);
        result.Delay = delay.status;
        if (delay.status == StepFileStatus::Loaded) {
            ApplyDelayLines(table, delay.lines, rows);
            const FileRead acm = ReadStepFile(folder / kAcmStepFile, &result.ErrorText);
            result.Acm = acm.status;
            if (acm.status == StepFileStatus::Loaded)
                ApplyAcmLines(table, acm.lines, rows);
        }
    }
    result.Columns = RegisterColumnsInUse(table);
    result.Rows = RegisterRowsInUse(table);
    return result;
}

} // namespace qm::bench
