/*
 * Tests formatFixed, formatC and parseDouble, which convert numbers to and from text the same way
 * in any locale. Parameter tables give exact expected strings for rounding, signs, zero, huge and
 * tiny values, NaN and infinities, and list the input texts that are accepted and rejected. A
 * round trip checks that parseDouble reads back what formatFixed wrote. The CommaLocale fixture
 * switches the process to a locale with a decimal comma, builds one with localedef under
 * QM_TEST_LOCALE_DIR when none is installed, and restores the locale and LOCPATH afterwards.
 */
#include "platform/number_format.h"

#include <ostream>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <limits>
#include <string>

namespace qm::platform {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* expected;
};
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.value << " with " << c.decimals << " decimals"; }

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, Writes)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

// -0.001 with 2 decimals gives "0.00", so a result that rounds to zero drops its sign. -0.6 with 0
// decimals gives "-1", and -3 decimals act like 0. 0.1 with 20 decimals expects 17 digits after
// the point, fewer than the 20 asked for.
INSTANTIATE_TEST_SUITE_P(Cases, FormatFixedTest,
    ::testing::Values(FixedCase{0.0, 2, "0.00"}, FixedCase{1.5, 2, "1.50"}, FixedCase{-1.5, 2, "-1.50"},
        FixedCase{1234567.891, 2, "1234567.89"}, // no digit grouping
        FixedCase{2.675, 2, "2.67"},             // 2.675 is stored just below the half
        FixedCase{0.125, 2, "0.12"},             // exact half: printf rounds to even
        FixedCase{0.375, 2, "0.38"}, FixedCase{9.999, 2, "10.00"}, FixedCase{-0.001, 2, "0.00"},
        FixedCase{-0.0, 2, "0.00"}, FixedCase{-0.004, 0, "0"}, FixedCase{-0.6, 0, "-1"},
        FixedCase{3.14159265, 6, "3.141593"}, FixedCase{42.0, 0, "42"}, FixedCase{1e20, 1, "100000000000000000000.0"},
        FixedCase{-1e-7, 6, "0.000000"}, FixedCase{1.5, -3, "2"}, FixedCase{0.1, 20, "0.10000000000000001"},
        FixedCase{std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        FixedCase{std::numeric_limits<double>::infinity(), 2, "inf"},
        FixedCase{-std::numeric_limits<double>::infinity(), 2, "-inf"}));

TEST(FormatFixed, WritesTheLargestDoubleWhole)
{
    const std::string text = formatFixed(std::numeric_limits<double>::max(), 2);
    // The largest double has 309 digits before the point; adding ".00" makes 312 characters.
    EXPECT_EQ(text.size(), 309u + 3u);
    EXPECT_EQ(text.substr(0, 5), "17976");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

TEST(FormatC, FormatsLikePrintf)
{
    EXPECT_EQ(formatC("%f", 1.5), "1.500000");
    EXPECT_EQ(formatC("%.2f, %d, %s", -2.5, 42, "x"), "-2.50, 42, x");
    // %04X pads 0x1A (26) to four upper-case hex digits, "001A".
    EXPECT_EQ(formatC("%04X", 0x1A), "001A");
    EXPECT_EQ(formatC("%s", ""), "");
}

TEST(FormatC, WritesTextsLongerThanItsFirstBuffer)
{
    const std::string longText(1000, 'a');
    // The whole 1000-character text must come back, not one cut at the size of the first buffer.
    EXPECT_EQ(formatC("<%s>%d", longText.c_str(), 7), "<" + longText + ">7");
}

struct ParseCase {
    const char* text;
    bool ok;
    double value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class ParseDoubleTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDoubleTest, Reads)
{
    const auto& c = GetParam();
    const auto value = parseDouble(c.text);
    ASSERT_EQ(value.has_value(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_DOUBLE_EQ(*value, c.value) << '"' << c.text << '"';
    }
}

// Blanks around the number are allowed, but inner blanks, a comma, a trailing unit, hex, NaN,
// infinity, letters and an exponent out of range such as "1e999" are all rejected.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDoubleTest,
    ::testing::Values(ParseCase{"1.5", true, 1.5}, ParseCase{"-1.2345", true, -1.2345}, ParseCase{"+3", true, 3},
        ParseCase{"  2.25\t", true, 2.25}, ParseCase{".5", true, 0.5}, ParseCase{"5.", true, 5},
        ParseCase{"1e3", true, 1000}, ParseCase{"1.5E-2", true, 0.015}, ParseCase{"-0", true, 0},
        ParseCase{"0012.50", true, 12.5}, ParseCase{"1,5", false, 0}, ParseCase{"1.2.3", false, 0},
        ParseCase{"", false, 0}, ParseCase{"   ", false, 0}, ParseCase{"-", false, 0}, ParseCase{".", false, 0},
        ParseCase{"+-1", false, 0}, ParseCase{"--1", false, 0}, ParseCase{"1e", false, 0},
        ParseCase{"nan", false, 0}, ParseCase{"inf", false, 0}, ParseCase{"-inf", false, 0},
        ParseCase{"0x10", false, 0}, ParseCase{"1 2", false, 0}, ParseCase{"12V", false, 0},
        ParseCase{"1e999", false, 0}, ParseCase{"O.L", false, 0}));

TEST(ParseDouble, ReadsBackWhatFormatFixedWrote)
{
    // Ten decimals keep each value within 1e-10; for example 1/3 comes back as 0.3333333333.
    for (const double v : {0.0, 1.0 / 3.0, -273.15, 1e9 + 0.25, 6.02e-5})
        EXPECT_NEAR(*parseDouble(formatFixed(v, 10)), v, 1e-10) << v;
}

// The user may run the programs in a locale that writes "1,5": numbers in
// files and on screen must not change with it.
constexpr char kCommaLocale[] = "de_DE.ISO-8859-1";

// Where no installed locale writes a decimal comma, one is made once per
// build tree (localedef comes with the C library's locale sources). An
// 8-bit one holds all the number format needs and builds far faster than a
// UTF-8 one.
bool MakeCommaLocale(const std::filesystem::path& folder)
{
    // A locale built by an earlier run is reused.
    if (std::filesystem::exists(folder / kCommaLocale / "LC_NUMERIC"))
        return true;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The locale is built in a fresh folder and moved into place only once it is whole, so no run
    // sees a half-built one.
    std::string partial = (folder / ".making-XXXXXX").string();
    if (!::mkdtemp(partial.data()))
        return false;
    const std::string command = std::string("localedef -i de_DE -f ISO-8859-1 '") + partial + "/" + kCommaLocale
        + "' >/dev/null 2>&1";
    // localedef warns (exit status 1) about things the number format never uses.
    const int status = std::system(command.c_str());
    // system returns -1 when no shell could run. The build counts as made only if LC_NUMERIC
    // exists as well.
    const bool made = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1
        && std::filesystem::exists(std::filesystem::path(partial) / kCommaLocale / "LC_NUMERIC");
    // Another test run may have finished it first: either copy will do.
    if (made)
        std::filesystem::rename(std::filesystem::path(partial) / kCommaLocale, folder / kCommaLocale, ec);
    std::filesystem::remove_all(partial, ec);
    // Checked again, so success also counts when another run's copy is the one in place.
    return std::filesystem::exists(folder / kCommaLocale / "LC_NUMERIC");
}

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setlocale returns storage that later calls may overwrite, so the name is copied into a
        // string at once.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // Installed locales are tried first; SetUp returns at the first one setlocale accepts.
        for (const char* installed : {"de_DE.UTF-8", "de_DE.ISO-8859-1", "de_DE"})
            if (std::setlocale(LC_ALL, installed))
                return;
        if (!MakeCommaLocale(QM_TEST_LOCALE_DIR))
            GTEST_SKIP() << "no locale with a decimal comma could be made (localedef and de_DE sources needed)";
        // Records whether LOCPATH was set at all, so TearDown can unset it instead of leaving an
        // empty value.
        const char* old = std::getenv("LOCPATH");
        if (old)
            savedLocPath_ = old;
        hadLocPath_ = old != nullptr;
        ::setenv("LOCPATH", QM_TEST_LOCALE_DIR, 1);
        // With LOCPATH set, setlocale finds the locale name in the folder that was built.
        if (!std::setlocale(LC_ALL, kCommaLocale))
            GTEST_SKIP() << "the generated locale with a decimal comma could not be selected";
    }

    void TearDown() override
    {
        // Restores the locale name copied in SetUp.
        std::setlocale(LC_ALL, saved_.c_str());
        if (hadLocPath_)
            ::setenv("LOCPATH", savedLocPath_.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }

private:
    std::string saved_;
    std::string savedLocPath_;
    bool hadLocPath_ = false;
};

TEST_F(CommaLocale, NumbersKeepTheDecimalPoint)
{
    // Show that the locale is really in force for plain printf first.
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    // An ASSERT, so a locale that still writes a point stops the test instead of letting the
    // checks below pass without meaning.
    ASSERT_STREQ(plain, "1,5");

    EXPECT_EQ(formatFixed(1234.5, 2), "1234.50");
    // %.3e rounds 12345.678 to 1.235e+04 and keeps the point, as the C locale writes it.
    EXPECT_EQ(formatC("%f;%.3e;%g", 1.5, 12345.678, 0.25), "1.500000;1.235e+04;0.25");
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_FALSE(parseDouble("1,5").has_value());

    // The caller's locale is back after formatting.
    std::snprintf(plain, sizeof plain, "%.1f", 2.5);
    EXPECT_STREQ(plain, "2,5");
}

} // namespace
} // namespace qm::platform
