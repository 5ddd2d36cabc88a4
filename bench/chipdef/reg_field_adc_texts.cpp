/*
 * Builds the ADC panel's texts from field values and the register image; each table lookup clamps
 * or falls back on an out-of-range value, so no input indexes past a table.
 */
#include "bench/chipdef/reg_field_adc_texts.h"

#include "bench/core/number_text.h"

#include <algorithm>

namespace qm::bench {

namespace {
std::uint8_t imageByte(const std::array<std::uint8_t, 1024>& image, const TRegField& field)
{
    return field.Address < image.size() ? image[field.Address] : 0;
}

template <std::size_t N>
std::string pick(const std::array<const char*, N>& texts, int value, int fallback)
{
    // A negative or too large value picks the fallback entry; for example LdoText(5) shows
    // texts[0].
    const int i = value >= 0 && value < static_cast<int>(N) ? value : fallback;
    return texts[static_cast<std::size_t>(i)];
}
} // namespace

std::int32_t AdcResultValue(const ChipDefinition& def, const std::array<std::uint8_t, 1024>& image)
{
    const TRegField& h = def.field(AdcField::ADCOH);
    const TRegField& m = def.field(AdcField::ADCOM);
    const TRegField& l = def.field(AdcField::ADCOL);
    if (h.Defined) {
        // The three bytes form a 24-bit code, high byte first; bit 23 set (0x800000 and up) marks
        // a negative result.
        const std::int32_t raw = imageByte(image, h) * 65536 + imageByte(image, m) * 256 + imageByte(image, l);
        if (raw < 0x800000)
            return raw;
        // The negative value is taken from the fields' stored Value bytes, not the image, and
        // sign-extended by subtracting 2^24: Values FF FF FE give 0xFFFFFE - 0x1000000 = -2.
        return h.Value * 65536 + m.Value * 256 + l.Value - 0x1000000;
    }
    return imageByte(image, m) * 256 + imageByte(image, l);
}

std::optional<std::string> AdcResultText(std::int32_t result, std::int32_t divisor, int outMode)
{
    const std::int32_t d = divisor == 0 ? 1 : divisor;
    // INT32_MIN / -1 overflows, so that one case keeps the result as it is.
    const std::int32_t q = (d == -1 && result == INT32_MIN) ? result : result / d;
    if (outMode == 0) {
        if (q == 0)
            return std::string("0");
        std::string text;
        // A negative quotient is passed as its 32-bit two's complement pattern.
        IntToHexText(static_cast<std::uint32_t>(q), text);
        return text;
    }
    if (outMode == 1)
        return std::to_string(q);
    return std::nullopt;
}

std::string DcOffsetText(int value)
{
    static constexpr std::array<const char*, 16> kTexts = {"0*VRE", "+1/8*VRE", "+1/4*VRE", "+3/8*VRE", "+1/2*VRE",
        "+4/8*VRE", "+3/4*VRE", "+7/8*VRE", "0*VRE", "-1/8*VRE", "-1/4*VRE", "-3/8*VRE", "-1/2*VRE", "-4/8*VRE",
        "-3/4*VRE", "-7/8*VRE"};
    return pick(kTexts, std::min(value, 15), 0);
}

std::string LdoText(int value)
{
    static constexpr std::array<const char*, 4> kTexts = {"3.3V", "3.0V", "2.7V", "2.4V"};
    return pick(kTexts, value, 0);
}

std::string OsrText(int value)
{
    static constexpr std::array<const char*, 4> kTexts = {
        "ADC_CK = 10sps", "ADC_CK = 80sps", "ADC_CK = 640sps", "ADC_CK = 2560sps"};
    return pick(kTexts, value, 0);
}

std::string PgaGainText(const ChipDefinition& definition, int value)
{
    // Reads the table directly, so unlike pgaGain an entry still 0 before any load shows as "x 0".
    return "x " + std::to_string(definition.PgaGainTable[static_cast<std::size_t>(std::clamp(value, 0, 7))]);
}

std::string AdgnGainText(const ChipDefinition& definition, int value)
{
    return "ADGN = " + std::to_string(definition.AdgnGainTable[static_cast<std::size_t>(std::clamp(value, 0, 3))]);
}

std::string FrbText(int value) { return value == 1 ? "FRb = 1/2" : "FRb = full"; }
std::string InoscText(int value) { return value == 1 ? "Internal" : "External"; }
std::string RefosText(int value) { return value == 1 ? "1.5V" : "OFF"; }

} // namespace qm::bench
