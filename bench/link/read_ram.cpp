/*
 * Builds a list of reads covering the chip's memory for each link kind and runs it, copying each
 * reply into the image. ReadRamPlan chooses the list from the interface kind and the chip
 * definition. ReadRam walks it in order: it calls the link's ReadBytes for each entry, then takes
 * the bytes from UsbBuf or, for QM7200 register entries, from the ADC stage bytes. Store drops
 * bytes outside the image, and the panels are refreshed only after every read succeeded.
 */
#include "bench/link/read_ram.h"

#include "bench/core/bench_state.h"

#include <algorithm>

namespace qm::bench {

namespace {

constexpr std::uint16_t kUsbBlock = 64;
// The RS232 frame carries its count in one byte: a bank half of up to 255
// bytes is one frame, a longer one is read in several.
constexpr std::uint16_t kRs232MaxRead = 255;

// Splits `count` bytes into entries of at most `block` bytes; first 64, count 192, block 64 gives
// (64,64), (128,64), (192,64). A count of 0 adds nothing.
void AddBytes(std::vector<RamRead>& plan, std::uint32_t first, std::uint32_t count, std::uint32_t block)
{
    while (count > 0) {
        const std::uint32_t n = std::min(count, block);
        plan.push_back({RamRead::Kind::Bytes, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(n)});
        first += n;
        count -= n;
    }
}

// The optional areas are gated by the definition's ranges but read at fixed addresses, not at the
// ranges' own bounds.
std::vector<RamRead> SpecialPlan(const ChipDefinition& d)
{
    std::vector<RamRead> plan;
    AddBytes(plan, 0, 26, kUsbBlock); // 26 and 27 are not read
    AddBytes(plan, 28, 36, kUsbBlock);
    AddBytes(plan, 64, 192, kUsbBlock);
    if (d.RamBankRange[1].exists())
        AddBytes(plan, 256, 128, kUsbBlock);
    if (d.Reg1Range.exists())
        AddBytes(plan, 384, 128, kUsbBlock);
    if (d.RamBankRange[2].exists())
        AddBytes(plan, 512, 256, kUsbBlock);
    if (d.RamBankRange[3].exists())
        AddBytes(plan, 768, 256, kUsbBlock);
    if (d.RamBankRange[4].exists())
        AddBytes(plan, 1024, 256, kUsbBlock); // beyond the image: read, then dropped
    return plan;
}

std::vector<RamRead> Rs232Plan(const ChipDefinition& d)
{
    std::vector<RamRead> plan;
    AddBytes(plan, 0, 26, kRs232MaxRead);
    // Addresses 28 to 127 as one frame of 100 bytes.
    AddBytes(plan, 28, 100, kRs232MaxRead);
    AddBytes(plan, 128, 128, kRs232MaxRead);
    const AddressRange ranges[] = {d.RamBankRange[1], d.RamBankRange[2], d.Reg1Range, d.RamBankRange[3],
        d.RamBankRange[4]};
    for (const AddressRange& r : ranges) {
        if (!r.exists())
            continue;
        // Bounds are inclusive, and an odd size puts the extra byte in the second half: First 256,
        // Last 384 gives size 129, read as (256,64) then (320,65). A half over 255 bytes is split
        // further by AddBytes.
        const std::uint32_t size = static_cast<std::uint32_t>(r.Last) - r.First + 1;
        const std::uint32_t half = size / 2;
        AddBytes(plan, r.First, half, kRs232MaxRead);
        AddBytes(plan, r.First + half, size - half, kRs232MaxRead);
    }
    return plan;
}

// Negative addresses and addresses at or past kImageSize are dropped.
void Store(RamReadLink& link, int address, std::uint8_t value)
{
    if (address >= 0 && address < kImageSize)
        link.SetImage(address, value);
}

} // namespace

// An unknown kind gives an empty plan, which ReadRam reports as NotReadable.
std::vector<RamRead> ReadRamPlan(std::uint16_t interfaceKind, const ChipDefinition& definition)
{
    switch (interfaceKind) {
    case kLinkSpecial: return SpecialPlan(definition);
    case kLinkRs232: return Rs232Plan(definition);
    case kLinkQm7200:
        // Register 0 then register 1; Count 0 marks them as register reads.
        return {{RamRead::Kind::Qm7200Register, 0, 0}, {RamRead::Kind::Qm7200Register, 1, 0}};
    default: return {};
    }
}

ReadRamResult ReadRam(BenchState& state, RamReadLink& link, ChipLinkHost& host)
{
    const auto plan = ReadRamPlan(state.ChipState.InterfaceKind, state.Definition);
    if (plan.empty())
        return ReadRamResult::NotReadable;
    for (const RamRead& read : plan) {
        if (!link.ReadBytes(read.Address, read.Count))
            return ReadRamResult::ReadFailed;
        if (read.What == RamRead::Kind::Bytes) {
            // Copies at most the buffer's size, so a longer Count stores only that many bytes.
            const std::size_t n = std::min<std::size_t>(read.Count, state.UsbBuf.size());
            for (std::size_t i = 0; i < n; ++i)
                Store(link, read.Address + static_cast<int>(i), state.UsbBuf[i]);
        } else if (read.Address == 0) {
            Store(link, 0, state.Acq.AdcStage[0]);
        } else {
            Store(link, 1, state.Acq.AdcStage[0]);
            Store(link, 2, state.Acq.AdcStage[1]);
        }
    }
    // Not reached after a failed read: bytes stored before it stay in the image, but the panels
    // are not refreshed.
    host.RefreshPanelsFromImage();
    return ReadRamResult::Done;
}

} // namespace qm::bench
