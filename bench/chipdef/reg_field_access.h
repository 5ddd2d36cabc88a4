#pragma once
// The bit-field panel's mechanics over the register image: refresh a field
// from the image, and write it through the chip link as a toggle, a choice
// list or a selector button. The panel gives the two link operations; a
// refused write leaves the image, so the next refresh shows the old value.
#include "bench/core/chip_definition.h"

#include <cstdint>
#include <functional>

namespace qm::bench {

class RegFieldAccess {
public:
    using ImageReader = std::function<std::uint8_t(int address)>;
    using ByteWriter = std::function<bool(int address, std::uint8_t value)>;

    RegFieldAccess(ImageReader readImage, ByteWriter writeByte);

    // Value := the field's bits of its image byte; returns it. A field outside
    // the image reads 0.
    std::uint8_t Refresh(TRegField& field) const;

    // Writes v into the field's register, the other bits as the image holds
    // them. False, with nothing sent, for a field no definition named (it
    // would otherwise write register 0) or one outside the image; false too
    // when the link refused.
    bool Write(const TRegField& field, std::uint8_t v);

    // One-bit toggle: Value := 1 when it was 0, else 0, then written.
    bool Toggle(TRegField& field);

    // Choice list: an item within the field becomes its Value; an item past
    // the field's mask leaves Value. Value is written either way; returns the
    // item the list must show.
    int Choose(TRegField& field, int itemIndex);

    // Selector click: Value + 1, back to 0 past the mask, written.
    bool SelectNext(TRegField& field);

private:
    ImageReader readImage_;
    ByteWriter writeByte_;
};

} // namespace qm::bench
