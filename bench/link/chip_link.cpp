/*
 * Implements the chip link's byte traffic for the Special and kLinkQm7200 link kinds, plus the
 * entry points shared by every kind. Each public command first takes a LinkTurn from the USB
 * transport and returns at once if the turn is refused; readBytes and writeBytes then dispatch on
 * the chip state's InterfaceKind. Frames are built in the shared state_.UsbBuf, and the reply is
 * read back from buf[0] of that same buffer, so a caller finds the bytes read there. WriteByte
 * writes, reads back and only then stores the byte through UpdateByte, which changes the image and
 * asks the host to redraw its panels. CheckUsb and USBConnect report their outcome in status panel
 * 0.
 */
#include "bench/link/chip_link.h"

#include "bench/core/bench_state.h"

#include <algorithm>

namespace qm::bench {

namespace {

// The pause after each Special read or write before the next frame may go out, converted to days
// for WaitDays.
constexpr double kSpecialSettleSeconds = 0.05;
// The wait between the write and the read-back of registers 49 and 50.
constexpr double kPairedWriteSeconds = 1.0;

// Low and high byte of a 16-bit value, e.g. 0x1234 gives 0x34 and 0x12.
std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

// Register widths in bits as the QM7200 takes them.
std::uint8_t qmReadWidth(std::uint16_t reg)
{
    if (reg == 0)
        return 0x08;
    if (reg == 1 || reg == 6)
        return 0x10;
    // Every other register, e.g. 2 or 4, reads as 24 bits.
    return 0x18;
}

// Write widths differ from read widths: 0 is 8 bits, 2 and 4 are 24, and every other register,
// including 6, is 16.
std::uint8_t qmWriteWidth(std::uint16_t reg)
{
    switch (reg) {
    case 0: return 0x08;
    case 2:
    case 4: return 0x18;
    default: return 0x10;
    }
}

} // namespace

ChipLink::ChipLink(BenchContext& context, UsbTransport& usb, ChipLinkDefinitions& definitions)
    : context_(context), state_(context.state), usb_(usb), definitions_(definitions)
{
}

// Does nothing when the context has no status sink.
void ChipLink::setStatus(int panel, const char* text)
{
    if (context_.status != nullptr)
        context_.status->setStatusText(panel, text);
}

// The device argument is ignored, and addresses outside 0..kImageSize-1 read as 0 instead of
// indexing past the image.
std::uint8_t ChipLink::GetImage(int address, int) const
{
    if (address < 0 || address >= kImageSize)
        return 0;
    return state_.ChipState.RegImage[static_cast<std::size_t>(address)];
}

// Out-of-range addresses are dropped without a word.
void ChipLink::SetImage(int address, std::uint8_t value, int)
{
    if (address < 0 || address >= kImageSize)
        return;
    state_.ChipState.RegImage[static_cast<std::size_t>(address)] = value;
}

// Unlike SetImage alone, each change made here triggers the host's full panel refresh.
void ChipLink::UpdateByte(int address, std::uint8_t value, int device)
{
    SetImage(address, value, device);
    if (host_ != nullptr)
        host_->RefreshPanelsFromImage();
}

// The two products named here take fixed control bytes in Special frames (0xC0 to read, 0x40 to
// write) instead of address bits from the high byte.
bool ChipLink::productTakesLowAddress() const
{
    const std::string product = definitions_.productName();
    return product == "52R40" || product == "52R60";
}

// The turn covers this one command, and a refused turn sends nothing. On success the bytes read
// are in state_.UsbBuf from index 0.
bool ChipLink::ReadBytes(std::uint16_t address, std::uint16_t count, int)
{
    const LinkTurn turn = usb_.take();
    return turn && readBytes(turn, address, count);
}

bool ChipLink::WriteBytes(std::uint16_t address, std::uint16_t count, int)
{
    const LinkTurn turn = usb_.take();
    return turn && writeBytes(turn, address, count);
}

// The kLinkQm7200 branch ignores count and always moves one register through the three AdcStage
// bytes. Unknown kinds fail.
bool ChipLink::readBytes(const LinkTurn& turn, std::uint16_t address, std::uint16_t count)
{
    switch (state_.ChipState.InterfaceKind) {
    case kLinkRs232: return readRs232(turn, address, count);
    case kLinkSpecial: return readSpecial(turn, address, count);
    case kLinkQm7200: return readQm7200(turn, address);
    default: return false;
    }
}

bool ChipLink::writeBytes(const LinkTurn& turn, std::uint16_t address, std::uint16_t count)
{
    switch (state_.ChipState.InterfaceKind) {
    case kLinkRs232: return writeRs232(turn, address, count);
    case kLinkSpecial: return writeSpecial(turn, address, count);
    case kLinkQm7200: return writeQm7200(turn, address);
    default: return false;
    }
}

// Read frame [BE ctl low n n]: ctl sets bit 7 and carries the high address byte times four, masked
// to 0x7C. For example, 0x0312 gives 0x80 | (0x03*4 & 0x7C) = 0x8C, then 0x12. High bytes above
// 0x1F lose their upper bits, and only the low byte of count is sent.
bool ChipLink::readSpecial(const LinkTurn& turn, std::uint16_t address, std::uint16_t count)
{
    Devc& dev = state_.ChipState.UsbDev;
    // Without an opened device the command is told why, and nothing is sent.
    if (!dev.Opened) {
        turn.tell(kStatusNoAdapter);
        return false;
    }
    const std::uint8_t n = lo(count);
    auto& buf = state_.UsbBuf;
    buf[0] = 0xBE;
    buf[1] = productTakesLowAddress() ? 0xC0 : static_cast<std::uint8_t>(0x80 | ((hi(address) * 4) & 0x7C));
    buf[2] = lo(address);
    buf[3] = n;
    buf[4] = n;
    // The n reply bytes land in state_.UsbBuf from index 0.
    if (!usb_.UsbWrite(turn, dev, 5) || !usb_.UsbRead(turn, dev, n))
        return false;
    // Fewer bytes than asked would leave older buffer bytes looking like chip data.
    if (!usb_.replyHas(n))
        return false;
    context_.waits.WaitDays(secondsToDays(kSpecialSettleSeconds));
    return true;
}

// The write frame matches the read frame with bit 7 clear. The n data bytes must already be at
// buf[5] onward, where WriteByte puts them, and the one-byte reply is read but not examined.
bool ChipLink::writeSpecial(const LinkTurn& turn, std::uint16_t address, std::uint16_t count)
{
    Devc& dev = state_.ChipState.UsbDev;
    const std::uint8_t n = lo(count);
    auto& buf = state_.UsbBuf;
    buf[0] = 0xBE;
    buf[1] = productTakesLowAddress() ? 0x40 : static_cast<std::uint8_t>((hi(address) * 4) & 0x7C);
    buf[2] = lo(address);
    buf[3] = n;
    buf[4] = n;
    if (!usb_.UsbWrite(turn, dev, n + 5) || !usb_.UsbRead(turn, dev, 1))
        return false;
    context_.waits.WaitDays(secondsToDays(kSpecialSettleSeconds));
    return true;
}

// Enters or leaves command mode with [C4 05 05] or [C4 05 00] and reads a 4-byte reply whose
// content is not examined.
bool ChipLink::qmCommandMode(const LinkTurn& turn, bool enter)
{
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    buf[0] = 0xC4;
    buf[1] = 0x05;
    buf[2] = enter ? 0x05 : 0x00;
    return usb_.UsbWrite(turn, dev, 3) && usb_.UsbRead(turn, dev, 4);
}

// The register command [C4 00 reg dir width]: direction 1 reads, 0 writes.
void ChipLink::fillQm7200RegisterFrame(std::uint16_t reg, std::uint8_t direction, std::uint8_t width)
{
    auto& buf = state_.UsbBuf;
    buf[0] = 0xC4;
    buf[1] = 0x00;
    buf[2] = lo(reg);
    buf[3] = direction;
    buf[4] = width;
}

// A read is accepted only if 4 bytes came back and the first is 0xFA; bytes 1..3 then become the
// three AdcStage bytes.
bool ChipLink::readQm7200(const LinkTurn& turn, std::uint16_t reg)
{
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    if (!qmCommandMode(turn, true))
        return false;
    fillQm7200RegisterFrame(reg, 0x01, qmReadWidth(reg));
    if (!usb_.UsbWrite(turn, dev, 5) || !usb_.UsbRead(turn, dev, 4))
        return false;
    bool ok = false;
    if (usb_.replyHas(4) && buf[0] == 0xFA) {
        std::copy_n(buf.begin() + 1, 3, state_.Acq.AdcStage.begin());
        ok = true;
    }
    // Command mode is left even when the reply was rejected, and the result of leaving does not
    // change ok.
    qmCommandMode(turn, false);
    return ok;
}

// The three AdcStage bytes follow the 5-byte frame at buf[5..7], 8 bytes in all. Success is a
// reply that starts with 0xFA.
bool ChipLink::writeQm7200(const LinkTurn& turn, std::uint16_t reg)
{
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    if (!qmCommandMode(turn, true))
        return false;
    fillQm7200RegisterFrame(reg, 0x00, qmWriteWidth(reg));
    std::copy_n(state_.Acq.AdcStage.begin(), 3, buf.begin() + 5);
    if (!usb_.UsbWrite(turn, dev, 8) || !usb_.UsbRead(turn, dev, 4))
        return false;
    const bool ok = usb_.replyHas(1) && buf[0] == 0xFA;
    qmCommandMode(turn, false);
    return ok;
}

// On this kind, register 1 holds image bytes 1 and 2 together. Address 1 pairs the new value with
// image[2], and address 2 pairs image[1] with the new value, so the other byte keeps its image
// value. After the write the register is read back into AdcStage.
bool ChipLink::writeByteQm7200(const LinkTurn& turn, int address, std::uint8_t value)
{
    auto& stage = state_.Acq.AdcStage;
    const auto& image = state_.ChipState.RegImage;
    std::uint16_t reg = 0;
    switch (address) {
    case 0: stage[0] = value; break;
    case 1:
        stage[0] = value;
        stage[1] = image[2];
        reg = 1;
        break;
    case 2:
        stage[0] = image[1];
        stage[1] = value;
        reg = 1;
        break;
    default:
        // Only registers 0 and 1 exist on this kind: nothing goes out.
        turn.tell(kStatusNoQm7200Register);
        return false;
    }
    if (!writeQm7200(turn, reg) || !readQm7200(turn, reg))
        return false;
    // The stored byte is the read-back stage byte that matches the address. For example, writing
    // 0x5A to address 2 stores stage[1] as read back, not 0x5A itself.
    UpdateByte(address, address == 2 ? stage[1] : stage[0]);
    return true;
}

// The device argument is unused. The data byte is placed at buf[5], where the Special write frame
// and writeRs232 pick it up.
bool ChipLink::WriteByte(int address, std::uint8_t value, int)
{
    // The image and the panels change only after the chip has answered.
    const LinkTurn turn = usb_.take();
    if (!turn)
        return false;
    if (state_.ChipState.InterfaceKind == kLinkQm7200)
        return writeByteQm7200(turn, address, value);
    // The address must fit the 16-bit frame field; negative or larger values fail before anything
    // is sent.
    if (address < 0 || address > 0xFFFF)
        return false;
    auto& buf = state_.UsbBuf;
    const auto a = static_cast<std::uint16_t>(address);
    buf[5] = value;
    std::uint8_t stored = 0;
    if (address == 49 || address == 50) {
        // These registers need a second before they read back.
        writeBytes(turn, a, 1);
        context_.waits.WaitDays(secondsToDays(kPairedWriteSeconds));
        if (!readBytes(turn, a, 1))
            return false;
        // The read-back reply starts at buf[0], overwriting the frame.
        stored = buf[0];
    } else if (address == 27) {
        // Registers 26 and 27 only take a write as a pair; 27 does not read back.
        buf[5] = state_.ChipState.RegImage[26];
        buf[6] = value;
        if (!writeBytes(turn, 26, 2))
            return false;
        // With no read-back, the image byte for 27 becomes 0, not the value written.
        stored = 0;
    } else {
        if (!writeBytes(turn, a, 1) || !readBytes(turn, a, 1))
            return false;
        stored = buf[0];
    }
    UpdateByte(address, stored);

    // Addresses 60 to 64 and 48 are also kept in the scale or DMM register set, chosen by the
    // analysis form. Addresses 60..64 go to slots 0..4 and 48 to slot 5, so 62 lands in slot 2.
    // The value written is kept, not the read-back, and any other choice records nothing.
    const bool remembered = (address >= 60 && address <= 64) || address == 48;
    if (remembered && analysis_ != nullptr) {
        const std::size_t slot = address == 48 ? 5 : static_cast<std::size_t>(address - 60);
        const int choice = analysis_->comFunChoice();
        if (choice == 0)
            state_.Acq.ScaleRegSet[slot] = value;
        else if (choice == 1)
            state_.Acq.DmmRegSet[slot] = value;
    }
    return true;
}

// Runs only on a granted turn; a failed find also closes the device record.
void ChipLink::CheckUsb()
{
    const LinkTurn turn = usb_.take();
    if (!turn)
        return;
    Devc& dev = state_.ChipState.UsbDev;
    if (usb_.FindUsbDevice(turn, dev)) {
        setStatus(0, kStatusUsbOnLine);
    } else {
        usb_.CloseUsbDevice(dev);
        setStatus(0, kStatusUsbNotConnected);
    }
}

// Both the find and the identity check must succeed before panel 0 shows on line and the host's
// follow-up runs.
bool ChipLink::USBConnect()
{
    const LinkTurn turn = usb_.take();
    if (!turn)
        return false; // the user can scan again once the wait is over
    Devc& dev = state_.ChipState.UsbDev;
    if (usb_.FindUsbDevice(turn, dev) && usb_.CheckUsbIdentity(turn, dev)) {
        setStatus(0, kStatusUsbOnLine);
        if (host_ != nullptr)
            host_->USBClient();
        return true;
    }
    setStatus(0, kStatusUsbNotConnected);
    return false;
}

} // namespace qm::bench
