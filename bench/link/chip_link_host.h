#pragma once
// What the chip link needs of the windows around it: the follow-up after a
// USB connection and the refresh of the panels after the image changed.

namespace qm::bench {

class ChipLinkHost {
public:
    virtual ~ChipLinkHost() = default;
    // After the adapter was found and identified.
    virtual void USBClient() = 0;
    // The image changed: redraw the RAM, register and ADC panels, in this order.
    virtual void RefreshPanelsFromImage() = 0;
};

} // namespace qm::bench
