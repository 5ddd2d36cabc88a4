/*
 * Checks how the ADC result bytes are joined into a signed value and turned into text, and checks
 * the per-field text helpers. defineResult gives the result fields addresses, optionally without
 * the high byte. store writes the same bytes both to the image and to each field's Value, so a
 * test can make the two differ on purpose.
 */
#include "bench/chipdef/reg_field_adc_texts.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

class AdcResultTest : public ::testing::Test {
protected:
    void defineResult(bool withHigh)
    {
        auto define = [this](AdcField f, std::uint16_t address) {
            def.field(f).Address = address;
            def.field(f).Defined = 1;
        };
        if (withHigh)
            define(AdcField::ADCOH, 0x34);
        define(AdcField::ADCOM, 0x35);
        define(AdcField::ADCOL, 0x36);
    }
    void store(std::uint8_t h, std::uint8_t m, std::uint8_t l)
    {
        image[0x34] = h;
        image[0x35] = m;
        image[0x36] = l;
        def.field(AdcField::ADCOH).Value = h;
        def.field(AdcField::ADCOM).Value = m;
        def.field(AdcField::ADCOL).Value = l;
    }
    ChipDefinition def;
    std::array<std::uint8_t, 1024> image{};
};

struct ResultCase {
    bool withHigh;
    std::uint8_t h, m, l;
    std::int32_t divisor;
    const char* hex;
    const char* dec;
};

TEST_F(AdcResultTest, TextsInBothModes)
{
    // With the high byte, 0xFFFFFE reads as -2, so the three bytes are sign-extended from bit 23.
    // Without it, 0x00FFFF stays 65535. Hex mode prints the 32-bit pattern, and a divisor of 0
    // leaves the value undivided. Example: 0x800000 is -8388608, and -8388608 / 256 = -32768,
    // printed as FFFF8000.
    const ResultCase cases[] = {
        {true, 0x12, 0x34, 0x56, 1, "123456", "1193046"},
        {true, 0xFF, 0xFF, 0xFE, 1, "FFFFFFFE", "-2"},
        {true, 0xFF, 0xFF, 0xFF, 256, "0", "0"}, // -1 / 256 truncates to 0
        {true, 0x80, 0x00, 0x00, 256, "FFFF8000", "-32768"},
        {false, 0x00, 0xFF, 0xFF, 1, "FFFF", "65535"},
        {true, 0x01, 0x00, 0x00, 0, "10000", "65536"}, // no output bits applied yet
    };
    for (const auto& c : cases) {
        def = ChipDefinition{};
        defineResult(c.withHigh);
        store(c.h, c.m, c.l);
        const std::int32_t result = AdcResultValue(def, image);
        EXPECT_EQ(AdcResultText(result, c.divisor, 0), c.hex) << c.hex;
        EXPECT_EQ(AdcResultText(result, c.divisor, 1), c.dec) << c.dec;
        // Mode 2 yields no text at all.
        EXPECT_FALSE(AdcResultText(result, c.divisor, 2).has_value());
    }
}

TEST_F(AdcResultTest, NegativeResultsComeFromTheResultBytesCopies)
{
    defineResult(true);
    store(0xFF, 0xFF, 0xFE);
    // Value and image now differ. The expected -3 shows that the result is built from the fields'
    // Value copies rather than from the image.
    def.field(AdcField::ADCOL).Value = 0xFD; // the reading's own copy wins
    EXPECT_EQ(AdcResultValue(def, image), -3);
}

TEST(AdcFieldTexts, FieldTexts)
{
    EXPECT_EQ(DcOffsetText(5), "+4/8*VRE");
    EXPECT_EQ(DcOffsetText(8), "0*VRE");
    EXPECT_EQ(DcOffsetText(200), "-7/8*VRE");
    EXPECT_EQ(LdoText(3), "2.4V");
    EXPECT_EQ(LdoText(4), "3.3V");
    EXPECT_EQ(OsrText(2), "ADC_CK = 640sps");
    EXPECT_EQ(OsrText(9), "ADC_CK = 10sps");
    ChipDefinition def;
    def.PgaGainTable = {1, 2, 4, 8, 16, 32, 64, 128};
    def.AdgnGainTable = {1, 2, 4, 8};
    // Index 9 is past the eight-entry table and is clamped to its last gain.
    EXPECT_EQ(PgaGainText(def, 9), "x 128");
    EXPECT_EQ(AdgnGainText(def, 1), "ADGN = 2");
    EXPECT_EQ(FrbText(1), "FRb = 1/2");
    EXPECT_EQ(FrbText(0), "FRb = full");
    EXPECT_EQ(InoscText(0), "External");
    EXPECT_EQ(RefosText(1), "1.5V");
}

} // namespace
} // namespace qm::bench
