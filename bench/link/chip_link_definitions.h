#pragma once
// The chip link's view of the loaded chip definition: product name and the
// CH, SDOH and ADC result fields of the program-wide descriptor table.
#include "bench/core/chip_definition.h"
#include "bench/link/chip_link_services.h"

namespace qm::bench {

class ChipDefinitionLinkFields final : public ChipLinkDefinitions {
public:
    explicit ChipDefinitionLinkFields(ChipDefinition& definition) : definition_(definition) {}

    std::string productName() const override { return definition_.ProductName; }
    LinkFieldDescriptor field(LinkField which) const override;
    void setFieldValue(LinkField which, std::uint8_t value) override;

    static AdcField adcFieldOf(LinkField which);

private:
    ChipDefinition& definition_;
};

} // namespace qm::bench
