/*
 * Sends the adapter's own commands over the USB transport and turns converter replies into
 * register-image bytes. Each public method first takes a link turn from the transport; a refused
 * turn makes it return failure without touching the shared buffer, and the converter commands also
 * pass the link-kind check in onAdapterLink. The private helpers take a turn already held, so
 * SingleAdcReading can chain entering command mode, ready polling, a data read and leaving command
 * mode under one turn. Every exchange writes its request into state_.UsbBuf and reads the reply
 * back into the same buffer, so reply bytes must be copied out before the next command.
 */
#include "bench/link/qm7200_commands.h"

#include "bench/core/bench_state.h"

#include <algorithm>

namespace qm::bench {

namespace {

// Pause between ready polls, passed to waits.DelayMs.
constexpr std::int32_t kReadyPollMs = 2;
// Ready timeout SingleAdcReading gives waitAdcReady.
constexpr std::int32_t kSingleReadingReadyMs = 1000;
// The code readAdcData treats as temperature: it selects 0x10 as the fourth request byte and the
// two-byte signed reply layout.
constexpr std::uint8_t kTemperatureCode = 6;

} // namespace

Qm7200Commands::Qm7200Commands(BenchContext& context, UsbTransport& usb, ChipLinkDefinitions& definitions)
    : context_(context), state_(context.state), usb_(usb), definitions_(definitions)
{
}

// Reads back into UsbBuf only when the write succeeded. The reply length is not checked here;
// callers that use reply bytes check replyHas themselves.
bool Qm7200Commands::shortCommand(const LinkTurn& turn, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                  int readLength)
{
    // A refused command leaves the shared buffer to the command that holds the link.
    if (!turn)
        return false;
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    buf[0] = b0;
    buf[1] = b1;
    buf[2] = b2;
    return usb_.UsbWrite(turn, dev, 3) && usb_.UsbRead(turn, dev, readLength);
}

// A refused turn returns false without telling the user; only a granted turn on a link kind
// without the adapter produces kStatusAdapterLinkOnly.
bool Qm7200Commands::onAdapterLink(const LinkTurn& turn)
{
    if (!turn)
        return false;
    // On the serial link these would reach the chip by another way than
    // the one chosen, or not at all.
    if (linkUsesAdapter(state_.ChipState.InterfaceKind))
        return true;
    turn.tell(kStatusAdapterLinkOnly);
    return false;
}

bool Qm7200Commands::OnAdapterLink() { return onAdapterLink(usb_.take()); }

// The four reply bytes are read but never inspected, so only a failed transfer makes this false.
bool Qm7200Commands::commandMode(const LinkTurn& turn, bool enter)
{
    return shortCommand(turn, 0xC4, 0x05, enter ? 0x05 : 0x00, 4);
}

// The link check runs first, so nothing is sent on a serial link.
bool Qm7200Commands::EnterCmdMode()
{
    const LinkTurn turn = usb_.take();
    return onAdapterLink(turn) && commandMode(turn, true);
}

bool Qm7200Commands::LeaveCmdMode()
{
    const LinkTurn turn = usb_.take();
    return onAdapterLink(turn) && commandMode(turn, false);
}

// kAdcReadFailed when the turn is refused or the link does not use the adapter.
std::uint8_t Qm7200Commands::WaitAdcReady(std::int32_t ms)
{
    const LinkTurn turn = usb_.take();
    return onAdapterLink(turn) ? waitAdcReady(turn, ms) : kAdcReadFailed;
}

// Polls with request C4 06 until the first reply byte is 0 or `ms` has passed on the context
// clock. A close request or a failed poll returns kAdcReadFailed at once. With ms of 0 or less the
// loop never runs and the result is kAdcReadFailed.
std::uint8_t Qm7200Commands::waitAdcReady(const LinkTurn& turn, std::int32_t ms)
{
    platform::Clock& clock = context_.waits.clock();
    const std::int64_t start = clock.nowMs();
    std::uint8_t last = kAdcReadFailed;
    while (clock.nowMs() - start < ms) {
        if (context_.waits.closeRequested())
            return kAdcReadFailed;
        if (!shortCommand(turn, 0xC4, 0x06, 0x00, 4) || !usb_.replyHas(1))
            return kAdcReadFailed;
        // Take the answer before the wait: handlers run meanwhile (their
        // link commands are refused while it lasts).
        last = state_.UsbBuf[0];
        // The pause runs even after a ready reply, so a 0 is returned only once the pause is over.
        context_.waits.DelayMs(kReadyPollMs);
        if (last == 0)
            return 0;
    }
    // Non-zero here: a 0 reply returns inside the loop.
    return last;
}

// The int parameter is unused; `mode` goes out as the third request byte.
bool Qm7200Commands::SendModeCommand(std::uint8_t mode, int)
{
    const LinkTurn turn = usb_.take();
    return onAdapterLink(turn) && shortCommand(turn, 0xC4, 0x03, mode, 4);
}

// Sends only the two bytes C4 04 and reads 64 bytes; the first reply byte is returned and the rest
// stay in UsbBuf for the caller.
std::uint8_t Qm7200Commands::ReadAdcStream(int)
{
    const LinkTurn turn = usb_.take();
    if (!onAdapterLink(turn))
        return 0;
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    buf[0] = 0xC4;
    buf[1] = 0x04;
    if (!usb_.UsbWrite(turn, dev, 2) || !usb_.UsbRead(turn, dev, 64) || !usb_.replyHas(1))
        return 0;
    return buf[0];
}

std::uint8_t Qm7200Commands::ReadAdcData(std::uint8_t code, std::uint8_t value, int)
{
    const LinkTurn turn = usb_.take();
    return onAdapterLink(turn) ? readAdcData(turn, code, value) : kAdcReadFailed;
}

// Sends C4 02, the code, a code-dependent byte, 0 and `value`. A first reply byte of FA marks a
// good reading; any other first byte is returned as it is.
std::uint8_t Qm7200Commands::readAdcData(const LinkTurn& turn, std::uint8_t code, std::uint8_t value)
{
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    buf[0] = 0xC4;
    buf[1] = 0x02;
    buf[2] = code;
    buf[3] = code == kTemperatureCode ? 0x10 : 0x18;
    buf[4] = 0x00;
    buf[5] = value;
    if (!usb_.UsbWrite(turn, dev, 6) || !usb_.UsbRead(turn, dev, 4))
        return kAdcReadFailed;
    if (!usb_.replyHas(1))
        return kAdcReadFailed;
    if (buf[0] != 0xFA)
        return buf[0];
    // A reply cut short must not put older buffer bytes into the image.
    if (!usb_.replyHas(code == kTemperatureCode ? 3 : 4))
        return kAdcReadFailed;
    std::uint8_t high = 0;
    std::uint8_t middle = 0;
    std::uint8_t low = 0;
    if (code == kTemperatureCode) {
        // Sign-extends the two-byte temperature value into three bytes: with reply bytes 9C 40,
        // high becomes FF, middle 9C and low 40.
        high = buf[1] >= 0x80 ? 0xFF : 0x00;
        middle = buf[1];
        low = buf[2];
    } else {
        high = buf[1];
        middle = buf[2];
        low = buf[3];
    }
    const std::pair<LinkField, std::uint8_t> parts[3] = {
        {LinkField::ADCOH, high}, {LinkField::ADCOM, middle}, {LinkField::ADCOL, low}};
    // Each byte becomes the field's value and, when the field has an address inside the image, the
    // image byte there too.
    for (const auto& [which, byte] : parts) {
        definitions_.setFieldValue(which, byte);
        // A field no chip definition named has no address of its own.
        const LinkFieldDescriptor f = definitions_.field(which);
        if (f.Defined != 0 && f.Address < kImageSize)
            state_.ChipState.RegImage[f.Address] = byte;
    }
    return 0;
}

// No link-kind check runs here. Four reply bytes are needed; the status is reply bytes 1 to 3, and
// byte 0 is not returned.
bool Qm7200Commands::ReadAdapterStatus(std::uint8_t& a, std::uint8_t& b, std::uint8_t& c)
{
    // The third byte goes out as the buffer holds it.
    if (!shortCommand(usb_.take(), 0xB5, 0x07, state_.UsbBuf[2], 4) || !usb_.replyHas(4))
        return false;
    a = state_.UsbBuf[1];
    b = state_.UsbBuf[2];
    c = state_.UsbBuf[3];
    return true;
}

// No link-kind check runs here. The request is F9 05 padded with zeros to eight bytes, and a full
// eight-byte reply is needed. The text keeps all eight bytes, including any zero bytes.
bool Qm7200Commands::ReadFirmwareName(std::string& text)
{
    const LinkTurn turn = usb_.take();
    if (!turn)
        return false;
    Devc& dev = state_.ChipState.UsbDev;
    auto& buf = state_.UsbBuf;
    std::fill_n(buf.begin(), 8, 0);
    buf[0] = 0xF9;
    buf[1] = 0x05;
    if (!usb_.UsbWrite(turn, dev, 8) || !usb_.UsbRead(turn, dev, 8) || !usb_.replyHas(8))
        return false;
    text.assign(reinterpret_cast<const char*>(buf.data()), 8);
    return true;
}

// Drives the third byte to 1, then 0, then 1, waiting 0.1 s, 0.1 s and 2 s after each step; a
// failed step skips the rest.
void Qm7200Commands::ResetTarget()
{
    const LinkTurn turn = usb_.take();
    const std::pair<std::uint8_t, double> steps[3] = {{0x01, 0.1}, {0x00, 0.1}, {0x01, 2.0}};
    for (const auto& [level, seconds] : steps) {
        if (!shortCommand(turn, 0xB5, 0x01, level, 1))
            return;
        context_.waits.WaitDays(secondsToDays(seconds));
    }
}

void Qm7200Commands::CloseUsb()
{
    // Refused, the adapter stays open: another command is using it.
    const LinkTurn turn = usb_.take();
    Devc& dev = state_.ChipState.UsbDev;
    if (!turn || !isOpenHandle(dev.Handle) || !dev.Opened)
        return;
    // The sign-off's result is ignored: once the turn is granted and the device is open, it is
    // closed either way.
    std::uint16_t word = 0xFFFF;
    usb_.UsbAdapterCommand(turn, dev, 1, word);
    usb_.CloseUsbDevice(dev);
}

// The channel comes from the CH field and the read value from SDOH. Command mode is left even
// after a failed reading, and both mode commands' results are ignored. The panel refreshes only
// when a reading was stored and a panel was given.
bool Qm7200Commands::SingleAdcReading(AdcResultSink* panel)
{
    const LinkTurn turn = usb_.take();
    if (!onAdapterLink(turn))
        return false;
    const std::uint8_t code = adcReadCode(definitions_.field(LinkField::CH).Value);
    commandMode(turn, true);
    bool stored = false;
    if (waitAdcReady(turn, kSingleReadingReadyMs) == 0
        && readAdcData(turn, code, definitions_.field(LinkField::SDOH).Value) == 0) {
        stored = true;
        if (panel != nullptr)
            panel->refreshAdcPanel();
    }
    commandMode(turn, false);
    return stored;
}

// For example, a CH value of 0 gives 2, and 1 or 7 gives 4.
std::uint8_t adcReadCode(std::uint8_t channelValue) { return channelValue == 0 ? 2 : 4; }

} // namespace qm::bench
