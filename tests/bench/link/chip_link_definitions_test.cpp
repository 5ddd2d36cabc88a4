/*
 * Checks that ChipDefinitionLinkFields reads and writes through to the ChipDefinition it wraps.
 * Each LinkField reaches the AdcField of the same name, a descriptor reflects the definition's
 * current contents, and setFieldValue changes that one field's Value only.
 */
#include "bench/link/chip_link_definitions.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

TEST(ChipDefinitionLinkFields, ReadsAndWritesTheProgramWideDescriptors)
{
    const struct {
        LinkField link;
        AdcField adc;
    } cases[] = {{LinkField::CH, AdcField::CH},       {LinkField::SDOH, AdcField::SDOH},
                 {LinkField::ADCOH, AdcField::ADCOH}, {LinkField::ADCOM, AdcField::ADCOM},
                 {LinkField::ADCOL, AdcField::ADCOL}};
    ChipDefinition definition;
    definition.ProductName = "52R40";
    ChipDefinitionLinkFields fields(definition);
    EXPECT_EQ(fields.productName(), "52R40");
    std::uint16_t address = 0x30;
    for (const auto& c : cases) {
        // Each field gets a different address, starting at 0x30, so a mapping to the wrong field
        // would show up as a wrong Address or Value.
        TRegField& f = definition.field(c.adc);
        f = {address, 3, 2, 0, 1};
        const LinkFieldDescriptor seen = fields.field(c.link);
        EXPECT_EQ(seen.Address, address);
        EXPECT_EQ(seen.Width, 3);
        EXPECT_EQ(seen.Shift, 2);
        EXPECT_EQ(seen.Defined, 1);
        fields.setFieldValue(c.link, static_cast<std::uint8_t>(address + 1));
        EXPECT_EQ(f.Value, address + 1);
        ++address;
    }
    // Only its own field changed each time.
    EXPECT_EQ(definition.field(AdcField::PGA).Value, 0);
}

} // namespace
} // namespace qm::bench
