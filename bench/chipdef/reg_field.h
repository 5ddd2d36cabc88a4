#pragma once
// Reading and writing a named bit field of a register image byte. All
// arithmetic is on the 8-bit byte: bits shifted above bit 7 are lost, and
// widths and shifts beyond the byte are handled without undefined shifts.
#include "bench/core/chip_definition.h"

#include <cstdint>
#include <optional>

namespace qm::bench {

// 2^Width - 1, kept to the 8 bits a register has.
std::uint8_t FieldMask(const TRegField& field);

// (byte >> Shift) AND mask.
std::uint8_t ReadFieldValue(const TRegField& field, std::uint8_t imageByte);

// The register byte after writing v into the field: the field's bits replaced,
// the other bits as the image holds them. v is cut to the field's width so
// that a value too large for the field never spills into its neighbours.
std::uint8_t ComposeFieldWrite(const TRegField& field, std::uint8_t imageByte, std::uint8_t v);

// Whether a control of this field may write at all: a field no definition
// named (address 0, width 0) and a field outside the image must never write.
bool FieldWritable(const TRegField& field, int imageSize = 1024);

// The byte to send for writing v into the field, or nothing when the field
// must not be written (see FieldWritable).
std::optional<std::uint8_t> PlanFieldWrite(const TRegField& field, std::uint8_t imageByte, std::uint8_t v);

// The image byte of the field's register, 0 when the address is outside the image.
template <class Image>
std::uint8_t FieldImageByte(const TRegField& field, const Image& image)
{
    return field.Address < image.size() ? image[field.Address] : 0;
}

// Value after a click on a selector row: one up, back to 0 past the mask.
std::uint8_t NextSelectorValue(const TRegField& field, std::uint8_t value);

// Selector buttons a field of this width drives, never more than the panel has.
int SelectorButtonCount(std::uint8_t width, int available);

// One-bit toggle: 1 when it was 0, else 0.
inline std::uint8_t ToggledValue(std::uint8_t value) { return value == 0 ? 1 : 0; }

// Choice list rule: the field value an item index stands for, or nothing when
// the index does not fit the field (the list then goes back to the value).
std::optional<std::uint8_t> ChoiceListValue(const TRegField& field, int itemIndex);

} // namespace qm::bench
