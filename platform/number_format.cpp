/*
 * Converts numbers to and from text regardless of the user's locale. formatFixed and parseDouble
 * use std::to_chars and std::from_chars, which never consult the locale, and add their own rules
 * for signs, blanks and non-finite values. formatC runs vsnprintf while CLocaleScope switches the
 * calling thread to one shared C locale.
 */
#include "platform/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace qm::platform {

namespace {

// Created once and never changed afterwards, so every thread may use it.
locale_t cLocale()
{
    // A function-local static is initialised only once, even when several threads make the first
    // call together.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope {
public:
    // uselocale returns the thread's previous setting, which the destructor puts back even on
    // formatC's early return.
    CLocaleScope() : previous_(::uselocale(cLocale())) {}
    ~CLocaleScope() { ::uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string formatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    decimals = std::clamp(decimals, 0, 17);
    // Up to 309 integer digits, a sign, a point and the decimals.
    std::array<char, 400> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    std::string text(buf.data(), result.ptr);
    // Drops the sign of a negative value that rounds to zero: -0.004 with 2 decimals gives
    // "-0.00", which becomes "0.00".
    if (!text.empty() && text.front() == '-'
        && std::all_of(text.begin() + 1, text.end(), [](char c) { return c == '0' || c == '.'; }))
        text.erase(text.begin());
    return text;
}

std::string formatC(const char* format, ...)
{
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    // vsnprintf consumes a va_list, so a copy is kept for the second pass when the text does not
    // fit in 256 bytes.
    va_list again;
    va_copy(again, args);
    std::array<char, 256> small{};
    const int needed = std::vsnprintf(small.data(), small.size(), format, args);
    va_end(args);
    std::string text;
    if (needed < 0) {
        va_end(again);
        return text;
    }
    if (static_cast<std::size_t>(needed) < small.size()) {
        text.assign(small.data(), static_cast<std::size_t>(needed));
    } else {
        // needed excludes the terminating NUL, hence the extra byte.
        std::vector<char> big(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        text.assign(big.data(), static_cast<std::size_t>(needed));
    }
    va_end(again);
    return text;
}

std::optional<double> parseDouble(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // from_chars rejects a leading '+', so one is stripped here; "+-5" and "++5" are still
    // rejected.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return std::nullopt;
    }
    // from_chars would take "inf" and "nan"; only plain decimal numbers count.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    if (!plain)
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // An out-of-range value sets ec, and leftovers such as the "e" of "1e" leave ptr short of the
    // end; both give nothing.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace qm::platform
