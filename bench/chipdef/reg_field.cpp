/*
 * Reads and writes a bit field inside one byte of a register image, placed by TRegField's width
 * and shift. It also derives selector stepping, button counts and choice-list limits from the
 * field's width.
 */
#include "bench/chipdef/reg_field.h"

namespace qm::bench {

std::uint8_t FieldMask(const TRegField& field)
{
    if (field.Width >= 8)
        return 0xFF;
    // Width 3 gives 0x07; widths of 8 or more give 0xFF.
    return static_cast<std::uint8_t>((1u << field.Width) - 1u);
}

std::uint8_t ReadFieldValue(const TRegField& field, std::uint8_t imageByte)
{
    if (field.Shift >= 8)
        return 0;
    // Bits moved past bit 7 are dropped. Width 3, shift 5 and byte 0xA5 give the mask 0xE0 and the
    // value 5.
    const unsigned inPlace = (static_cast<unsigned>(FieldMask(field)) << field.Shift) & 0xFFu;
    return static_cast<std::uint8_t>((imageByte & inPlace) >> field.Shift);
}

std::uint8_t ComposeFieldWrite(const TRegField& field, std::uint8_t imageByte, std::uint8_t v)
{
    if (field.Shift >= 8)
        return imageByte;
    const unsigned mask = FieldMask(field);
    const unsigned inPlace = (mask << field.Shift) & 0xFFu;
    const unsigned bits = ((static_cast<unsigned>(v) & mask) << field.Shift) & 0xFFu;
    // With byte 0xA5, width 3, shift 5 and v 2, the other bits 0x05 are kept and 0x40 is added,
    // giving 0x45. Bits of v above the width are ignored.
    return static_cast<std::uint8_t>((imageByte & ~inPlace & 0xFFu) | bits);
}

bool FieldWritable(const TRegField& field, int imageSize)
{
    return field.Defined != 0 && field.Width > 0 && field.Shift < 8 && field.Address < imageSize;
}

std::optional<std::uint8_t> PlanFieldWrite(const TRegField& field, std::uint8_t imageByte, std::uint8_t v)
{
    if (!FieldWritable(field))
        return std::nullopt;
    return ComposeFieldWrite(field, imageByte, v);
}

std::uint8_t NextSelectorValue(const TRegField& field, std::uint8_t value)
{
    const unsigned next = static_cast<unsigned>(value) + 1u;
    // Values wrap: for width 2, value 3 steps to 0.
    return next > FieldMask(field) ? 0 : static_cast<std::uint8_t>(next);
}

int SelectorButtonCount(std::uint8_t width, int available)
{
    if (available <= 0)
        return 0;
    // Widths of 16 and above are not shifted. Otherwise the count is 2 to the power of width,
    // capped at available.
    if (width >= 16)
        return available;
    const long long wanted = 1LL << width;
    return wanted > available ? available : static_cast<int>(wanted);
}

std::optional<std::uint8_t> ChoiceListValue(const TRegField& field, int itemIndex)
{
    if (itemIndex < 0 || itemIndex > FieldMask(field))
        return std::nullopt;
    return static_cast<std::uint8_t>(itemIndex);
}

} // namespace qm::bench
