/*
 * Reads and writes the settings file: a version line, then a fixed sequence of lines holding
 * right-aligned numbers, TRUE/FALSE flags or free text. ReadSettingsText walks the lines through a
 * LineReader, group by group, writing straight into the caller's QmSettings and noting a problem
 * for each number line that falls short, then forces the values every applied file must have.
 * WriteSettingsText emits the same layout with CR LF ends, and LoadSettingsFile runs it through
 * LoadOrCreateFile.
 */
#include "bench/files/settings_file.h"

#include "platform/text_file.h"

#include <functional>

namespace qm::bench {

namespace {

bool parseInteger(std::string_view text, std::int64_t& value)
{
    if (text.empty())
        return false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-')
        i = 1;
    if (i >= text.size())
        return false;
    std::int64_t v = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (c < '0' || c > '9')
            return false;
        // Refuses a value once one more digit could pass INT64_MAX, checked before each multiply;
        // the sign is applied only at the end.
        if (v > (INT64_MAX - 9) / 10)
            return false;
        v = v * 10 + (c - '0');
    }
    value = text[0] == '-' ? -v : v;
    return true;
}

std::vector<std::string_view> blankTokens(std::string_view line)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        // Blanks here are spaces and tabs; runs of them make no empty tokens.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        tokens.push_back(line.substr(begin, i - begin));
    }
    return tokens;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::int32_t to32(std::int64_t v)
{
    // Out-of-range values are pinned, not wrapped: 3000000000 becomes 2147483647.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::string upper(std::string_view text)
{
    std::string out(text);
    // Only ASCII letters are raised; other bytes pass unchanged.
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// One line of the file and what the record takes from it.
struct LineReader {
    const std::vector<std::string>& lines;
    std::size_t next = 1; // line 0 is the version text
    SettingsReadResult& result;

    bool atEnd() const { return next >= lines.size(); }

    // Reads `targets.size()` integers of the given width from the next line
    // into the targets; unreadable ones keep their values.
    void integers(int width, std::initializer_list<std::function<void(std::int64_t)>> targets)
    {
        const std::size_t lineNo = next + 1;
        const std::string& line = lines[next++];
        bool complete = false;
        const auto values = ReadFixedWidthIntegers(line, width, targets.size(), &complete);
        std::size_t i = 0;
        for (const auto& set : targets) {
            if (i < values.size())
                set(values[i]);
            ++i;
        }
        // Each short line adds one problem but never stops the read.
        if (!complete)
            result.problems.push_back(std::string(kSettingsFileName) + " line " + std::to_string(lineNo) + ": expected "
                + std::to_string(targets.size()) + " numbers in \"" + line + "\"");
    }

    std::string text() { return lines[next++]; }
};

} // namespace

// Reads blank-separated tokens up to `expected`, stopping at the first non-number. If fewer were
// found and the line is at least width times expected long, it reads fixed columns, the last
// taking the rest of the line, and uses them only if every column parses; otherwise the token
// values stand.
std::vector<std::int64_t> ReadFixedWidthIntegers(std::string_view line, int width, std::size_t expected, bool* complete)
{
    std::vector<std::int64_t> values;
    const auto tokens = blankTokens(line);
    for (const auto token : tokens) {
        std::int64_t v = 0;
        if (!parseInteger(token, v))
            break;
        values.push_back(v);
        if (values.size() == expected)
            break;
    }
    if (values.size() < expected && width > 0 && line.size() >= static_cast<std::size_t>(width) * expected) {
        // Numbers that filled their fields run into each other: read the columns.
        std::vector<std::int64_t> columns;
        for (std::size_t k = 0; k < expected; ++k) {
            // Width 4, two expected, "12345678": the one token 12345678 is too few, so the columns
            // give 1234 and 5678.
            const std::string_view field = trimBlanks(line.substr(k * static_cast<std::size_t>(width),
                k + 1 == expected ? std::string_view::npos : static_cast<std::size_t>(width)));
            std::int64_t v = 0;
            if (!parseInteger(field, v))
                break;
            columns.push_back(v);
        }
        if (columns.size() == expected)
            values = std::move(columns);
    }
    if (complete)
        *complete = values.size() == expected;
    return values;
}

void AppendFixedWidthInteger(std::string& line, std::int64_t value, int width, bool first)
{
    const std::string digits = std::to_string(value);
    // 7 at width 4 gives "   7"; a value filling its field or wider, such as 12345, gets one blank
    // first unless it starts the line. Width 0 only puts blanks between values.
    if (static_cast<int>(digits.size()) < width)
        line.append(static_cast<std::size_t>(width) - digits.size(), ' ');
    else if (!first)
        line.push_back(' ');
    line += digits;
}

std::int32_t SpikeThresholdValue(const std::string& text)
{
    std::int64_t v = 0;
    // Blanks are trimmed; a non-number or a value outside int32 gives kDefaultSpikeThreshold.
    if (!parseInteger(trimBlanks(text), v) || v > INT32_MAX || v < INT32_MIN)
        return kDefaultSpikeThreshold;
    return static_cast<std::int32_t>(v);
}

SettingsReadResult ReadSettingsText(std::string_view text, QmSettings& s)
{
    SettingsReadResult result;
    const std::vector<std::string> lines = platform::splitTextLines(text);
    // An empty text or another version leaves every setting untouched, with versionMatched false
    // and no groups read.
    if (lines.empty() || lines[0] != kSettingsVersion)
        return result;
    result.versionMatched = true;

    LineReader in{lines, 1, result};
    // Each makes a setter bound to one field: i32 pins to int32, u8 keeps the low 8 bits, so 300
    // stores 44.
    auto i32 = [](std::int32_t& target) { return [&target](std::int64_t v) { target = to32(v); }; };
    auto u8 = [](std::uint8_t& target) { return [&target](std::int64_t v) { target = static_cast<std::uint8_t>(v); }; };

    // Each group reads its lines while the file has them; a group cut short
    // keeps the values of the lines it lacks.
    const std::array<std::function<bool()>, kSettingsGroupCount> groups = {
        [&] {
            // COM, baud and parity are read past and dropped; the forced values below take their
            // place.
            std::int32_t ignoredCom = 0, ignoredBaud = 0, ignoredParity = 0;
            in.integers(4, {i32(s.ChipIndex), i32(s.InterfaceKind), i32(ignoredCom), i32(ignoredBaud), i32(ignoredParity)});
            return true;
        },
        [&] {
            for (int k = 0; k < kSettingsFlagCount; ++k) {
                if (in.atEnd())
                    return false;
                // Each flag has its own line; only TRUE in any letter case, blanks aside, sets it.
                // A file ending inside the flags leaves the group uncounted.
                s.Flags[static_cast<std::size_t>(k)] = upper(trimBlanks(in.text())) == "TRUE";
            }
            return true;
        },
        [&] {
            in.integers(2, {i32(s.RegPage)});
            // A group cut short returns false, so groupsRead counts only groups read whole.
            if (in.atEnd())
                return false;
            in.integers(2, {i32(s.RamBank)});
            return true;
        },
        [&] {
            in.integers(1, {i32(s.AdcOutMode)});
            if (in.atEnd())
                return false;
            in.integers(1, {i32(s.AdcOutBitsIndex)});
            return true;
        },
        [&] {
            in.integers(4, {i32(s.NPointIndex), i32(s.ScaleIndex)});
            if (in.atEnd())
                return false;
            (void)in.text(); // the capture flag is read and never restored
            return true;
        },
        [&] { in.integers(4, {i32(s.CFunADCIndex)}); return true; },
        [&] { in.integers(4, {i32(s.LptIndex)}); return true; },
        [&] { in.integers(8, {i32(s.CalReference), i32(s.CalReading)}); return true; },
        [&] {
            auto& a = s.ScaleRegSet;
            in.integers(4, {u8(a[0]), u8(a[1]), u8(a[2]), u8(a[3]), u8(a[4]), u8(a[5])});
            if (in.atEnd())
                return false;
            auto& b = s.DmmRegSet;
            in.integers(4, {u8(b[0]), u8(b[1]), u8(b[2]), u8(b[3]), u8(b[4]), u8(b[5])});
            return true;
        },
        [&] {
            in.integers(4, {i32(s.ComFunIndex)});
            if (in.atEnd())
                return false;
            in.integers(4, {i32(s.ADShiftIndex)});
            return true;
        },
        [&] {
            // This line holds the opto-coupler field, which is read past since OptoCoupler is
            // forced true below.
            std::int32_t ignored = 0;
            in.integers(4, {i32(ignored)});
            return true;
        },
        [&] { s.RefVoltText = in.text(); return true; },
        [&] { in.integers(4, {i32(s.AvrIndex)}); return true; },
        [&] {
            // Seeded from the current value so an unreadable field leaves it as it was.
            std::int32_t full = s.FullFile ? 1 : 0;
            in.integers(4, {i32(full)});
            s.FullFile = full != 0;
            return true;
        },
        [&] {
            std::int32_t threshold = SpikeThresholdValue(s.SpikeThresholdText);
            std::int32_t temperature = s.TemperatureChannel ? 1 : 0;
            in.integers(6, {i32(threshold), i32(temperature)});
            // The text is rewritten from the number: a current text that is no number and a line
            // that gives none leave the default's digits.
            s.SpikeThresholdText = std::to_string(threshold);
            s.TemperatureChannel = temperature == 1;
            return true;
        },
    };
    for (const auto& readGroup : groups) {
        // Once the lines run out the remaining groups are skipped and keep their values.
        if (in.atEnd())
            break;
        if (readGroup())
            ++result.groupsRead;
    }

    // Rules of every applied file, whatever it holds.
    s.BaudIndex = kForcedBaudIndex;
    s.ComIndex = kForcedComIndex;
    s.ParityIndex = kForcedParityIndex;
    s.CaptureFlag = false;
    s.OptoCoupler = true;
    // A zero in either calibration value resets both: reference 0 with reading 5000 gives both
    // defaults.
    if (s.CalReference == 0 || s.CalReading == 0) {
        s.CalReference = kDefaultCalReference;
        s.CalReading = kDefaultCalReading;
    }
    return result;
}

std::string WriteSettingsText(const QmSettings& s)
{
    std::string out;
    auto endLine = [&out](std::string& line) {
        out += line;
        out += "\r\n";
        line.clear();
    };
    auto ints = [&](int width, std::initializer_list<std::int64_t> values) {
        std::string line;
        bool first = true;
        for (const auto v : values) {
            AppendFixedWidthInteger(line, v, width, first);
            first = false;
        }
        endLine(line);
    };
    auto textLine = [&](std::string_view text) {
        // A text line must stay one line: anything from a line break on is dropped.
        std::string line(text.substr(0, text.find_first_of("\r\n")));
        endLine(line);
    };

    textLine(kSettingsVersion);
    // These COM, baud and parity fields are written but ignored on reading, where forced values
    // replace them.
    ints(4, {s.ChipIndex, s.InterfaceKind, s.ComIndex, s.BaudIndex, s.ParityIndex});
    for (const bool flag : s.Flags)
        textLine(flag ? "TRUE" : "FALSE");
    ints(2, {s.RegPage});
    ints(2, {s.RamBank});
    // Width 0: the single value is written with no padding.
    ints(0, {s.AdcOutMode});
    ints(0, {s.AdcOutBitsIndex});
    ints(4, {s.NPointIndex, s.ScaleIndex});
    textLine(s.CaptureFlag ? "TRUE" : "FALSE");
    ints(4, {s.CFunADCIndex});
    ints(4, {s.LptIndex});
    ints(8, {s.CalReference, s.CalReading});
    const auto& a = s.ScaleRegSet;
    ints(4, {a[0], a[1], a[2], a[3], a[4], a[5]});
    const auto& b = s.DmmRegSet;
    ints(4, {b[0], b[1], b[2], b[3], b[4], b[5]});
    ints(4, {s.ComFunIndex});
    ints(4, {s.ADShiftIndex});
    ints(4, {s.OptoCoupler ? 1 : 0});
    textLine(s.RefVoltText);
    ints(4, {s.AvrIndex});
    ints(4, {s.FullFile ? 1 : 0});
    // The threshold is written as a number, so a text that is no number writes the default.
    ints(6, {SpikeThresholdValue(s.SpikeThresholdText), s.TemperatureChannel ? 1 : 0});
    return out;
}

SettingsFileResult LoadSettingsFile(const std::filesystem::path& path, QmSettings& settings)
{
    SettingsFileResult result;
    // The reader runs inside LoadOrCreateFile and fills content; the assignment afterwards
    // replaces only the base part, so content survives.
    static_cast<LoadOrCreateResult&>(result) = LoadOrCreateFile(
        path, [&settings] { return WriteSettingsText(settings); },
        [&](std::string_view text) { result.content = ReadSettingsText(text, settings); });
    // Only a file read with another version line gets this problem; ReadSettingsText left its
    // settings untouched.
    if (result.read && !result.content.versionMatched)
        // Without its folder: the text fits the status bar's first third.
        result.problem = path.filename().string() + " is not \"" + std::string(kSettingsVersion) + "\"; not applied";
    return result;
}

bool SaveSettingsFile(const std::filesystem::path& path, const QmSettings& settings, std::string* problem)
{
    return platform::writeFileAtomically(path, WriteSettingsText(settings), problem);
}

} // namespace qm::bench
