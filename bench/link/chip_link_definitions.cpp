/*
 * Adapts the loaded ChipDefinition to the link's field interface. Each LinkField maps one-to-one
 * onto the AdcField of the same name, and a field read copies that entry's address, width, shift,
 * value and defined flag.
 */
#include "bench/link/chip_link_definitions.h"

namespace qm::bench {

AdcField ChipDefinitionLinkFields::adcFieldOf(LinkField which)
{
    switch (which) {
    case LinkField::CH: return AdcField::CH;
    case LinkField::SDOH: return AdcField::SDOH;
    case LinkField::ADCOH: return AdcField::ADCOH;
    case LinkField::ADCOM: return AdcField::ADCOM;
    case LinkField::ADCOL: return AdcField::ADCOL;
    }
    return AdcField::CH;
}

LinkFieldDescriptor ChipDefinitionLinkFields::field(LinkField which) const
{
    const TRegField& f = definition_.field(adcFieldOf(which));
    return {f.Address, f.Width, f.Shift, f.Value, f.Defined};
}

void ChipDefinitionLinkFields::setFieldValue(LinkField which, std::uint8_t value)
{
    definition_.field(adcFieldOf(which)).Value = value;
}

} // namespace qm::bench
