#pragma once
// GetGain: the analog gain in front of the ADC, which scales counts to volts
// in every nanovolt figure. On the QM7200 link it comes from the FRB, PGA and
// ADGN fields and the definition's gain tables; on the other links from the
// PGA and ADC gain bits of chip registers 60 and 61.
#include "bench/core/chip_definition.h"
#include "bench/core/chip_state.h"

#include <cstdint>
#include <functional>

namespace qm::bench {

struct BenchState;

// The chip operations the gain lookup needs; the analysis form wires them to
// TQm_UP and the ADC panel.
struct GainChipAccess {
    // TQm_UP.ReadBytes: true when the reply (UsbBuf, or AdcStage on the QM7200
    // link) holds the register.
    std::function<bool(std::uint16_t address, std::uint16_t count)> ReadBytes;
    // TQm_UP.SetImage.
    std::function<void(int address, std::uint8_t value)> SetImage;
    // TADCForm.DataUpdate; may be left empty.
    std::function<void()> RefreshAdcPanel;
};

// QM7200 gain: (2 when FRB is not 0, else 1) x PGA table x ADGN table, the
// field values read from the image. Table entries still 0 count as 1.
double Qm7200Gain(const ChipDefinition& definition, const std::array<std::uint8_t, kImageSize>& image);

// Gain of the other links from register 60 (PGA bits 0-2: 0.25 to 16; ADC
// gain bits 3-4: 1, 2, 4, 8) and register 61 (bit 3 doubles it).
double RegisterGain(std::uint8_t r60, std::uint8_t r61);

// Reads what the link kind needs and returns the gain. On the QM7200 link
// registers 0 and 1 are read and copied into the image (a failed read leaves
// its image bytes alone) and the ADC panel is refreshed; on the other links a
// failed read of register 60 counts as 2 and of register 61 as 0.
double GetGain(BenchState& state, const GainChipAccess& chip);

// The gain as the image holds it (the last bytes read from or written to the
// chip), for when the chip is known not to answer.
double ImageGain(const BenchState& state);

} // namespace qm::bench
