/*
 * Trims each entry's texts to the lengths the register lists allow; PagedRegisterList::Add runs
 * these on every stored copy.
 */
#include "bench/chipdef/register_lists.h"

namespace qm::bench {

namespace {
void cut(std::string& text, std::size_t max)
{
    if (text.size() > max)
        text.resize(max);
}
} // namespace

void BitRegisterEntry::clampTexts()
{
    cut(Name, kRegNameMax);
    cut(Description, kRegTextMax);
    for (auto& bit : Bits) {
        cut(bit.Name, kRegNameMax);
        cut(bit.Description, kBitDescriptionMax);
    }
}

void ByteRegisterEntry::clampTexts()
{
    // Byte register names get the longer 160-character limit.
    cut(Name, kRegTextMax);
}

void WordRegisterEntry::clampTexts()
{
    cut(Name, kRegTextMax);
}

} // namespace qm::bench
