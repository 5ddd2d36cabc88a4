#include "platform/big5_text.h"

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

TEST(Big5Text, TitlesOfTheResultFilesAndWhatBig5Lacks)
{
    const struct {
        const char* utf8;
        const char* big5;
    } cases[] = {
        {"平均值, VPP(nV)", "\xA5\xAD\xA7\xA1\xAD\xC8, VPP(nV)"},
        {"比較值", "\xA4\xF1\xB8\xFB\xAD\xC8"},
        {"溫度, 濕度", "\xB7\xC5\xAB\xD7, \xC0\xE3\xAB\xD7"},
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"", ""},
        {"a\xED\x95\x9C" "b", "a?b"},        // a Hangul syllable has no Big5 code
        {"\xF0\x9F\x98\x80!", "?!"},          // nor has an emoji
        {"x\xE5\xB9" "y", "x??y"},            // a cut sequence: each byte is one '?'
        {"\xFF\xC0\x80", "???"},             // bytes that are no UTF-8 at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToBig5(c.utf8), c.big5) << c.utf8;
}

} // namespace
} // namespace qm::platform
