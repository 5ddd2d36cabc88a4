/*
 * Tests the QM7200 command set against the emulated USB adapter that ChipLinkFixture sets up. They
 * check the exact frames on the wire, how replies land in the field definitions and the register
 * image, and what a failed transfer does to the adapter. WaitAdcReady runs on the fixture's
 * virtual clock and counting event pump, so its two-millisecond polling is counted without real
 * waiting, and a handler can run between polls. Handlers that call back into the link during that
 * wait are refused, and the tests check that the shared UsbBuf and the wire stay untouched.
 */
#include "bench/link/qm7200_commands.h"

#include "tests/bench/link/chip_link_fixture.h"

#include <gtest/gtest.h>

namespace qm::bench::test {
namespace {

using platform::TransferFault;

class Qm7200CommandsTest : public ChipLinkFixture {
protected:
    // Places the three result fields at 0x40 to 0x42, eight bits each, so that ReadAdcData has
    // image addresses to store into.
    void defineResultFields()
    {
        definitions.define(LinkField::ADCOH, 0x40, 8, 0);
        definitions.define(LinkField::ADCOM, 0x41, 8, 0);
        definitions.define(LinkField::ADCOL, 0x42, 8, 0);
    }
    // Field values in high, middle, low order.
    std::array<std::uint8_t, 3> values() const
    {
        return {definitions.field(LinkField::ADCOH).Value, definitions.field(LinkField::ADCOM).Value,
                definitions.field(LinkField::ADCOL).Value};
    }
};

TEST_F(Qm7200CommandsTest, EachCommandSendsItsFrame)
{
    connect(false, kLinkQm7200);
    // Three buffered records make ReadAdcStream return 3.
    chip().streamRecords = {1, 2, 3};
    const struct {
        const char* name;
        std::function<bool(Qm7200Commands&, BenchState&)> run;
        Bytes frame;
    } cases[] = {
        {"enter command mode", [](auto& c, auto&) { return c.EnterCmdMode(); }, {0xC4, 0x05, 0x05}},
        {"leave command mode", [](auto& c, auto&) { return c.LeaveCmdMode(); }, {0xC4, 0x05, 0x00}},
        {"conversion mode", [](auto& c, auto&) { return c.SendModeCommand(0x37); }, {0xC4, 0x03, 0x37}},
        {"buffered results", [](auto& c, auto&) { return c.ReadAdcStream() == 3; }, {0xC4, 0x04}},
        {"channel 0 result", [](auto& c, auto&) { return c.ReadAdcData(2, 1) == 0; },
         {0xC4, 0x02, 0x02, 0x18, 0x00, 0x01}},
        {"temperature result", [](auto& c, auto&) { return c.ReadAdcData(6, 0) == 0; },
         {0xC4, 0x02, 0x06, 0x10, 0x00, 0x00}},
        {"adapter status keeps the buffer's third byte",
         [](auto& c, auto& st) {
             // ReadAdapterStatus sends the buffer's current third byte as the frame's third byte,
             // so 0x5C must appear on the wire. The emulator answers 0x11, 0x22, 0x33.
             st.UsbBuf[2] = 0x5C;
             std::uint8_t a = 0, b = 0, d = 0;
             return c.ReadAdapterStatus(a, b, d) && a == 0x11 && b == 0x22 && d == 0x33;
         },
         {0xB5, 0x07, 0x5C}},
        {"firmware name",
         [](auto& c, auto&) {
             std::string text;
             return c.ReadFirmwareName(text) && text == "ENOB7200";
         },
         {0xF9, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    // Clearing the wire before each case leaves only that command's frame to compare. From the
    // table, ReadAdcData(2, 1) sends code 2, then 0x18, 0x00 and the second argument 1, while code
    // 6 is followed by 0x10 instead of 0x18.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usb.clearWire();
        EXPECT_TRUE(c.run(commands, state()));
        EXPECT_EQ(frames(), std::vector<Bytes>{c.frame});
    }
    // The emulator kept the mode code that SendModeCommand sent.
    EXPECT_EQ(chip().conversionMode, 0x37);
}

TEST_F(Qm7200CommandsTest, FirmwareNameKeepsZeroBytes)
{
    // The adapter is plugged and found directly, with a name holding zero bytes and a 0x01. The
    // comparison and the size check fail if the name is cut at its first zero.
    auto candidate = platform::EmulatedCandidate::bulkAdapter();
    candidate.firmwareName = std::string("EN\0B\0\0\0\x01", 8);
    usb.plugBulk(0, candidate);
    ASSERT_TRUE(transport.FindUsbDevice(transport.take(), dev()));
    std::string text;
    ASSERT_TRUE(commands.ReadFirmwareName(text));
    EXPECT_EQ(text, candidate.firmwareName);
    EXPECT_EQ(text.size(), 8u);
}

TEST_F(Qm7200CommandsTest, WaitAdcReadyPollsEveryTwoMillisecondsUntilTheTimeIsUp)
{
    connect(false, kLinkQm7200);
    // A ready reply is 0, so a default of 0x01 never ends the wait. When the time runs out,
    // WaitAdcReady returns the last reply.
    chip().readyDefault = 0x01;
    const auto before = clock.nowMs();
    EXPECT_EQ(commands.WaitAdcReady(1000), 0x01);
    const auto elapsed = clock.nowMs() - before;
    // At one poll per 2 ms, 1000 ms gives about 500 polls; the lower bound of 490 allows a few
    // fewer, and the elapsed time may overrun by less than 10 ms.
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 1010);
    EXPECT_GE(chip().readyPolls, 490);
    EXPECT_LE(chip().readyPolls, 500);
    EXPECT_GE(pump.count, chip().readyPolls); // every poll pumps events
    for (const auto& f : frames())
        EXPECT_EQ(f, (Bytes{0xC4, 0x06, 0x00}));
}

TEST_F(Qm7200CommandsTest, WaitAdcReadyEndsAtTheFirstReadyReply)
{
    connect(false, kLinkQm7200);
    // Replies 0x01 and 0x03 both mean not ready. 0x00 on the third poll ends the wait at once, so
    // readyDefault is never used.
    chip().readyReplies = {0x01, 0x03, 0x00};
    chip().readyDefault = 0x01;
    EXPECT_EQ(commands.WaitAdcReady(1000), 0);
    EXPECT_EQ(chip().readyPolls, 3);
}

TEST_F(Qm7200CommandsTest, WaitAdcReadyOnAClosedAdapterIsNotReady)
{
    // With no adapter open, the wait returns nonzero without sending anything. A late read on an
    // open adapter also returns nonzero and closes the adapter.
    EXPECT_NE(commands.WaitAdcReady(1000), 0);
    EXPECT_TRUE(usb.wire().empty());
    connect(false, kLinkQm7200);
    failFramesStartingWith({0xC4, 0x06}, TransferFault::LateRead);
    EXPECT_NE(commands.WaitAdcReady(1000), 0);
    EXPECT_FALSE(dev().Opened);
}

TEST_F(Qm7200CommandsTest, WaitAdcReadyTakesTheReplyBeforeHandlersReuseTheBuffer)
{
    connect(false, kLinkQm7200);
    chip().readyDefault = 0x01;
    // The handler zeroes UsbBuf[0] at every pump, yet the result stays 0x01. So the reply byte is
    // copied out before events are pumped.
    pump.handler = [this] { state().UsbBuf[0] = 0x00; };
    EXPECT_EQ(commands.WaitAdcReady(20), 0x01);
}

TEST_F(Qm7200CommandsTest, HandlersPumpedDuringTheWaitSendNoCommand)
{
    connect(false, kLinkQm7200);
    chip().readyReplies = {0x01, 0x01, 0x00};
    std::vector<bool> nested;
    std::vector<bool> bufferKept;
    // Each pushed value is true only if the nested call went through. ReadAdcData is compared with
    // 0 because 0 is its success result, and ReadAdcStream with nonzero because a nonzero count
    // means it ran.
    pump.handler = [&] {
        // The wait's command owns the shared buffer: a refused command must not write it.
        const auto before = state().UsbBuf;
        nested.push_back(commands.EnterCmdMode());
        nested.push_back(commands.SendModeCommand(3, 0));
        nested.push_back(commands.ReadAdcStream(0) != 0);
        std::uint8_t a = 0, b = 0, c = 0;
        nested.push_back(commands.ReadAdapterStatus(a, b, c));
        bufferKept.push_back(state().UsbBuf == before);
        nested.push_back(link.WriteByte(0, 0x12));
        nested.push_back(commands.ReadAdcData(2, 0) == 0);
        nested.push_back(commands.EnterCmdMode());
        nested.push_back(link.ReadBytes(0, 0));
        nested.push_back(link.USBConnect());
        link.CheckUsb();
        // The sign-off is refused: the adapter must not be closed under the wait.
        commands.CloseUsb();
        commands.ResetTarget();
    };
    EXPECT_EQ(commands.WaitAdcReady(1000), 0);
    EXPECT_FALSE(nested.empty());
    for (bool ran : nested)
        EXPECT_FALSE(ran);
    EXPECT_FALSE(bufferKept.empty());
    for (bool kept : bufferKept)
        EXPECT_TRUE(kept);
    // Only the wait's own ready polls reached the wire.
    for (const auto& f : frames())
        EXPECT_EQ(f, (Bytes{0xC4, 0x06, 0x00}));
    // GetImage(0) giving 0 and the adapter staying open show that the nested reads and the
    // CloseUsb sign-off were refused as well.
    EXPECT_EQ(link.GetImage(0), 0);
    EXPECT_TRUE(dev().Opened);
    // The user learns why the click did nothing.
    EXPECT_EQ(status.statusText(0), kStatusLinkBusy);
    // Once the wait is over, commands go out again.
    EXPECT_TRUE(commands.EnterCmdMode());
}

// code is the request code, result the three bytes the emulator returns, and status its status
// byte. expectedReturn is ReadAdcData's result, and stored says whether the image gets
// expectedValues or keeps 0xAA, 0xBB, 0xCC.
struct AdcCase {
    const char* name;
    std::uint8_t code;
    std::array<std::uint8_t, 3> result;
    std::uint8_t status;
    std::uint8_t expectedReturn;
    std::array<std::uint8_t, 3> expectedValues;
    bool stored;
};

TEST_F(Qm7200CommandsTest, ReadAdcDataStoresTheResultBytes)
{
    // Code 6 moves the first two result bytes into the middle and low fields. It fills the high
    // field with the sign of the first byte (0x80 gives 0xFF, 0x7F gives 0x00) and drops the third
    // byte. Codes 2 and 4 store all three bytes as sent. Status 0xFA gives 0, while status 0x5A is
    // returned and nothing is stored.
    const AdcCase cases[] = {
        {"temperature, negative", 6, {0x80, 0x12, 0x99}, 0xFA, 0, {0xFF, 0x80, 0x12}, true},
        {"temperature, positive", 6, {0x7F, 0x34, 0x99}, 0xFA, 0, {0x00, 0x7F, 0x34}, true},
        {"channel 0", 2, {0x01, 0x02, 0x03}, 0xFA, 0, {0x01, 0x02, 0x03}, true},
        {"channel 1", 4, {0xFF, 0xFF, 0xFE}, 0xFA, 0, {0xFF, 0xFF, 0xFE}, true},
        {"refused", 2, {0x01, 0x02, 0x03}, 0x5A, 0x5A, {0xAA, 0xBB, 0xCC}, false},
    };
    connect(false, kLinkQm7200);
    defineResultFields();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields and image start at 0xAA, 0xBB, 0xCC, so a byte left untouched can be told apart
        // from one that was written.
        for (auto [f, v] : {std::pair{LinkField::ADCOH, 0xAA}, {LinkField::ADCOM, 0xBB}, {LinkField::ADCOL, 0xCC}}) {
            definitions.setFieldValue(f, static_cast<std::uint8_t>(v));
            state().ChipState.RegImage[definitions.field(f).Address] = static_cast<std::uint8_t>(v);
        }
        chip().adcResults[c.code] = c.result;
        chip().adcStatus = c.status;
        host.calls.clear();
        EXPECT_EQ(commands.ReadAdcData(c.code, 0), c.expectedReturn);
        EXPECT_EQ(values(), c.expectedValues);
        const auto& image = state().ChipState.RegImage;
        const std::array<std::uint8_t, 3> untouched{0xAA, 0xBB, 0xCC};
        const std::array<std::uint8_t, 3> stored{image[0x40], image[0x41], image[0x42]};
        EXPECT_EQ(stored, c.stored ? c.expectedValues : untouched);
        EXPECT_TRUE(host.calls.empty()); // no panel refresh here
    }
}

TEST_F(Qm7200CommandsTest, ReadAdcDataFailuresLeaveTheImage)
{
    const struct {
        const char* name;
        TransferFault fault;
        bool closes;
    } cases[] = {
        {"frame refused", TransferFault::FailWrite, true},
        {"no reply", TransferFault::NoReply, true},
        {"reply cut short", TransferFault::ShortRead, false},
    };
    // Each case starts from a freshly connected adapter, since two of the faults close it. The
    // buffer is filled with 0x77 so that stale bytes stored by mistake would show. All three
    // faults return kAdcReadFailed and leave the image as it was; a refused frame or a missing
    // reply closes the adapter, and a short reply leaves it open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usb.unplugAll();
        transport.CloseUsbDevice(dev());
        connect(false, kLinkQm7200);
        defineResultFields();
        state().UsbBuf.fill(0x77); // stale bytes
        state().ChipState.RegImage[0x40] = 0x01;
        chip().adcResults[2] = {0x10, 0x20, 0x30};
        failFramesStartingWith({0xC4, 0x02}, c.fault);
        EXPECT_EQ(commands.ReadAdcData(2, 0), kAdcReadFailed);
        EXPECT_EQ(state().ChipState.RegImage[0x40], 0x01);
        EXPECT_EQ(state().ChipState.RegImage[0x41], 0x00);
        EXPECT_EQ(dev().Opened, !c.closes);
        // Removes the fault before the next case reconnects.
        usb.faultFor = nullptr;
    }
}

TEST_F(Qm7200CommandsTest, UndefinedResultFieldsDoNotWriteAddressZero)
{
    connect(false, kLinkQm7200);
    state().ChipState.RegImage[0] = 0x5D;
    definitions.define(LinkField::ADCOL, 0x42, 8, 0); // only the low byte is placed
    chip().adcResults[2] = {0x10, 0x20, 0x30};
    // Fields without a place still take their values, but nothing is written to image address 0
    // for them; only 0x42, the placed field, gets its byte.
    ASSERT_EQ(commands.ReadAdcData(2, 0), 0);
    EXPECT_EQ(state().ChipState.RegImage[0], 0x5D);
    EXPECT_EQ(state().ChipState.RegImage[0x42], 0x30);
    EXPECT_EQ(values(), (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
}

TEST_F(Qm7200CommandsTest, ResetTargetTogglesTheLevelWithBusyWaits)
{
    connect(false, kLinkQm7200);
    const auto before = clock.nowMs();
    // Sends three level frames, high, low, high, taking at least 2200 ms of virtual time in all.
    // The pump count stays 0, so the waits do not pump events.
    commands.ResetTarget();
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xB5, 0x01, 0x01}, {0xB5, 0x01, 0x00}, {0xB5, 0x01, 0x01}}));
    EXPECT_GE(clock.nowMs() - before, 2200);
    EXPECT_EQ(pump.count, 0);
}

TEST_F(Qm7200CommandsTest, ResetTargetStopsAtTheFirstFailedTransfer)
{
    connect(false, kLinkQm7200);
    // The first frame gets no reply: no further frame goes out and the adapter is closed.
    failFramesStartingWith({0xB5, 0x01, 0x01}, TransferFault::NoReply);
    commands.ResetTarget();
    EXPECT_EQ(frames().size(), 1u);
    EXPECT_FALSE(dev().Opened);
}

TEST_F(Qm7200CommandsTest, CloseUsbSignsOffOnlyAnOpenAdapter)
{
    // On a closed adapter, nothing is sent.
    commands.CloseUsb();
    EXPECT_TRUE(usb.wire().empty());
    connect(true, kLinkQm7200);
    commands.CloseUsb();
    // An open adapter gets the sign-off frame. It is then closed, its handle is reset to
    // kNoHandle, and no device is left open in the emulator.
    EXPECT_EQ(frames(4), (std::vector<Bytes>{{0xF9, 0x01, 0xFF, 0xFF}}));
    EXPECT_FALSE(dev().Opened);
    EXPECT_EQ(dev().Handle, kNoHandle);
    EXPECT_EQ(usb.openDevices(), 0);
}

TEST_F(Qm7200CommandsTest, SingleReadingUsesTheChannelAndSdohValuesAndRefreshesThePanel)
{
    connect(false, kLinkQm7200);
    defineResultFields();
    // CH 1 selects code 4, where channel 0 used code 2 above, and SDOH 1 becomes the last byte of
    // the read frame.
    definitions.setFieldValue(LinkField::CH, 1);
    definitions.setFieldValue(LinkField::SDOH, 1);
    chip().adcResults[4] = {0x00, 0x12, 0x34};
    chip().readyReplies = {0x01, 0x00};
    RecordingAdcSink panel;
    EXPECT_TRUE(commands.SingleAdcReading(&panel));
    // Command mode is entered, the ready poll runs twice (0x01 then 0x00), the result is read and
    // command mode is left, in that order.
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xC4, 0x05, 0x05},
                                            {0xC4, 0x06, 0x00},
                                            {0xC4, 0x06, 0x00},
                                            {0xC4, 0x02, 0x04, 0x18, 0x00, 0x01},
                                            {0xC4, 0x05, 0x00}}));
    EXPECT_EQ(panel.refreshes, 1);
    EXPECT_EQ(state().ChipState.RegImage[0x42], 0x34);
}

TEST_F(Qm7200CommandsTest, SingleReadingThatNeverGetsReadyStillLeavesCommandMode)
{
    connect(false, kLinkQm7200);
    // The chip is never ready, so the reading fails without a result request and the panel is not
    // refreshed. Leaving command mode is still the last frame.
    chip().readyDefault = 0x01;
    RecordingAdcSink panel;
    EXPECT_FALSE(commands.SingleAdcReading(&panel));
    EXPECT_EQ(panel.refreshes, 0);
    EXPECT_EQ(frames().back(), (Bytes{0xC4, 0x05, 0x00}));
    for (const auto& f : frames())
        EXPECT_NE(f[1], 0x02);
}

} // namespace
} // namespace qm::bench::test
