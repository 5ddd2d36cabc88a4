/*
 * Works out the analog gain in front of the ADC from the chip's registers. GetGain reads the chip
 * first: registers 60 and 61 on most links, or registers 0 and 1 copied into the image on the
 * QM7200 link. ImageGain uses the image bytes as they stand. Both end in RegisterGain or
 * Qm7200Gain.
 */
#include "bench/capture/noise_gain.h"

#include "bench/chipdef/reg_field.h"
#include "bench/core/bench_state.h"

namespace qm::bench {
namespace {

// Indexed by bits 0-2 of register 60; codes 6 and 7 both give 16.
constexpr double kPgaGains[8] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 16.0};
constexpr double kAdcGains[4] = {1.0, 2.0, 4.0, 8.0};
constexpr std::uint8_t kUnreadR60 = 2;
constexpr std::uint8_t kUnreadR61 = 0;

std::uint8_t FieldValue(const ChipDefinition& definition, AdcField which,
                        const std::array<std::uint8_t, kImageSize>& image)
{
    const TRegField& field = definition.field(which);
    return ReadFieldValue(field, FieldImageByte(field, image));
}

std::uint8_t ReadRegister(BenchState& state, const GainChipAccess& chip, std::uint16_t address,
                          std::uint8_t unread)
{
    // Also covers a ReadBytes that was never wired.
    if (!chip.ReadBytes || !chip.ReadBytes(address, 1))
        return unread;
    return state.UsbBuf[0];
}

} // namespace

double Qm7200Gain(const ChipDefinition& definition, const std::array<std::uint8_t, kImageSize>& image)
{
    // Any nonzero FRB doubles the product of the two table gains.
    const double frb = FieldValue(definition, AdcField::FRB, image) != 0 ? 2.0 : 1.0;
    return frb * definition.pgaGain(FieldValue(definition, AdcField::PGA, image)) *
           definition.adgnGain(FieldValue(definition, AdcField::ADGN, image));
}

double RegisterGain(std::uint8_t r60, std::uint8_t r61)
{
    // Example: r60 = 0x1B has bits 0-2 = 3 (2.0) and bits 3-4 = 3 (8.0), so the gain is 16. Bit 3
    // set in r61 makes it 32.
    const double gain = kPgaGains[r60 & 0x07] * kAdcGains[(r60 >> 3) & 0x03];
    return (r61 & 0x08) != 0 ? gain * 2.0 : gain;
}

double GetGain(BenchState& state, const GainChipAccess& chip)
{
    if (state.ChipState.InterfaceKind != kLinkQm7200) {
        const std::uint8_t r60 = ReadRegister(state, chip, 60, kUnreadR60);
        const std::uint8_t r61 = ReadRegister(state, chip, 61, kUnreadR61);
        return RegisterGain(r60, r61);
    }
    const auto& stage = state.Acq.AdcStage;
    if (chip.ReadBytes && chip.ReadBytes(0, 1) && chip.SetImage)
        chip.SetImage(0, stage[0]);
    // One reply fills image bytes 1 and 2 from the first two staged bytes.
    if (chip.ReadBytes && chip.ReadBytes(1, 1) && chip.SetImage) {
        chip.SetImage(1, stage[0]);
        chip.SetImage(2, stage[1]);
    }
    if (chip.RefreshAdcPanel)
        chip.RefreshAdcPanel();
    // Reads the image after the copies, so a failed read leaves the older bytes in the gain.
    return Qm7200Gain(state.Definition, state.ChipState.RegImage);
}

double ImageGain(const BenchState& state)
{
    const auto& image = state.ChipState.RegImage;
    // Uses image bytes 60 and 61 directly, with no read.
    if (state.ChipState.InterfaceKind != kLinkQm7200)
        return RegisterGain(image[60], image[61]);
    return Qm7200Gain(state.Definition, image);
}

} // namespace qm::bench
