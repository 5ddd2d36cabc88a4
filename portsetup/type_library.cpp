/*
 * Converts a type library's attributes to and from their text form. Serializing writes the fixed
 * first line and then every attribute in a set order. Parsing splits the text into key=value lines
 * and rejects a wrong header, a line without '=' or a repeated key. It then checks and converts
 * the required attributes and leaves unknown keys unused. The kind name table serves both
 * directions, so its order must follow the SystemKind values.
 */
#include "portsetup/type_library.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>

namespace corvanta {

namespace {

constexpr std::string_view kFirstLine = "TYPELIB 1";
constexpr std::array<std::string_view, 4> kKindNames = {"win16", "win32", "mac", "win64"};

// Succeeds only when the whole text is one number in range for T: empty text, trailing characters
// ("12a"), a sign on an unsigned type or an overflow such as "70000" for uint16_t all give no
// value.
template <typename T>
std::optional<T> parseNumber(std::string_view text, int base)
{
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

bool operator==(const TypeLibrary& a, const TypeLibrary& b)
{
    return a.libId == b.libId && a.name == b.name && a.helpString == b.helpString
        && a.majorVersion == b.majorVersion && a.minorVersion == b.minorVersion && a.locale == b.locale
        && a.systemKind == b.systemKind && a.flags == b.flags;
}

std::string_view systemKindName(SystemKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    // An out-of-range value, possible only through a cast, is written as "win32", the struct's
    // default kind.
    return index < kKindNames.size() ? kKindNames[index] : std::string_view("win32");
}

std::string serializeTypeLibrary(const TypeLibrary& lib)
{
    // Large enough for the longest expansion: two five-digit versions, eight hex lcid digits and
    // the fixed labels come to under 45 bytes.
    char numbers[64];
    std::string text(kFirstLine);
    text += "\nlibid=" + formatGuid(lib.libId);
    text += "\nname=" + lib.name;
    text += "\nhelpstring=" + lib.helpString;
    // The version goes out in decimal here, so 2.10 is written as "version=2.10", and locale 0x409
    // as "lcid=409" with no prefix, which is what parseTypeLibrary reads back.
    std::snprintf(numbers, sizeof numbers, "\nversion=%u.%u\nlcid=%x\nsyskind=", unsigned{lib.majorVersion},
        unsigned{lib.minorVersion}, static_cast<unsigned>(lib.locale));
    text += numbers;
    text += systemKindName(lib.systemKind);
    text += "\nflags=" + std::to_string(lib.flags) + "\n";
    return text;
}

std::optional<TypeLibrary> parseTypeLibrary(std::string_view text)
{
    // std::less<> lets take() look keys up by string_view without building a std::string.
    std::map<std::string, std::string, std::less<>> values;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line without LF is still read; a trailing LF leaves the text empty and ends the
        // loop without an extra empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (first) {
            // Compared exactly, so a CR before the LF or a leading space makes the whole text
            // fail.
            if (line != kFirstLine)
                return std::nullopt;
            first = false;
            continue;
        }
        // Blank lines between attributes are allowed.
        if (line.empty())
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        // Every key is stored, unknown ones included, so a repeated unknown key is rejected as
        // well as a repeated known one. The value is everything after the first '=', so it may
        // itself hold '='.
        if (!values.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))).second)
            return std::nullopt;
    }
    // Empty input never reached the header check, so it is rejected here.
    if (first)
        return std::nullopt;

    auto take = [&](std::string_view key) -> const std::string* {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };
    const std::string* libId = take("libid");
    const std::string* name = take("name");
    const std::string* version = take("version");
    const std::string* locale = take("lcid");
    const std::string* kind = take("syskind");
    // helpstring and flags may be absent; the other five must be present and the name non-empty.
    if (!libId || !name || !version || !locale || !kind || name->empty())
        return std::nullopt;

    TypeLibrary lib;
    const auto guid = parseGuid(*libId);
    if (!guid)
        return std::nullopt;
    lib.libId = *guid;
    lib.name = *name;
    if (const std::string* help = take("helpstring"))
        lib.helpString = *help;

    const std::string_view versionText = *version;
    // Split at the first dot: "1.0" gives 1 and 0. "1.2.3" fails because "2.3" is not a whole
    // number, and "1." fails on the empty minor.
    const auto dot = versionText.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto major = parseNumber<std::uint16_t>(versionText.substr(0, dot), 10);
    const auto minor = parseNumber<std::uint16_t>(versionText.substr(dot + 1), 10);
    // The locale is hex without prefix: "409" is 1033, and "0x409" fails at the 'x'.
    const auto lcid = parseNumber<std::uint32_t>(*locale, 16);
    if (!major || !minor || !lcid)
        return std::nullopt;
    lib.majorVersion = *major;
    lib.minorVersion = *minor;
    lib.locale = *lcid;

    bool kindKnown = false;
    // Exact, case-sensitive match against the four names; the matching index becomes the enum
    // value.
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (*kind == kKindNames[i]) {
            lib.systemKind = static_cast<SystemKind>(i);
            kindKnown = true;
        }
    }
    if (!kindKnown)
        return std::nullopt;

    // Absent flags keep 0; present ones must be a decimal uint16_t.
    if (const std::string* flags = take("flags")) {
        const auto value = parseNumber<std::uint16_t>(*flags, 10);
        if (!value)
            return std::nullopt;
        lib.flags = *value;
    }
    return lib;
}

} // namespace corvanta
