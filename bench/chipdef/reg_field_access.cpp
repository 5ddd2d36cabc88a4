/*
 * Binds the field helpers to the panel's two link callbacks: Refresh pulls Value from the image;
 * Toggle, Choose and SelectNext change Value, then Write composes and sends the whole register
 * byte.
 */
#include "bench/chipdef/reg_field_access.h"

#include "bench/chipdef/reg_field.h"

namespace qm::bench {

RegFieldAccess::RegFieldAccess(ImageReader readImage, ByteWriter writeByte)
    : readImage_(std::move(readImage)), writeByte_(std::move(writeByte))
{
}

std::uint8_t RegFieldAccess::Refresh(TRegField& field) const
{
    // Checked before the reader runs, so the callback never sees an out-of-map address.
    const std::uint8_t byte = field.Address < kAddressMapSize ? readImage_(field.Address) : 0;
    field.Value = ReadFieldValue(field, byte);
    return field.Value;
}

bool RegFieldAccess::Write(const TRegField& field, std::uint8_t v)
{
    if (!FieldWritable(field, kAddressMapSize))
        return false;
    const std::uint8_t byte = ComposeFieldWrite(field, readImage_(field.Address), v);
    return writeByte_(field.Address, byte);
}

bool RegFieldAccess::Toggle(TRegField& field)
{
    field.Value = ToggledValue(field.Value);
    return Write(field, field.Value);
}

int RegFieldAccess::Choose(TRegField& field, int itemIndex)
{
    if (const auto value = ChoiceListValue(field, itemIndex))
        field.Value = *value;
    // Sent even for a refused index, so the kept Value is rewritten; the link's answer is dropped
    // here.
    Write(field, field.Value);
    return field.Value;
}

bool RegFieldAccess::SelectNext(TRegField& field)
{
    field.Value = NextSelectorValue(field, field.Value);
    return Write(field, field.Value);
}

} // namespace qm::bench
