// The RS232 link kind against the chip's serial protocol: a real
// pseudo-terminal with a simulated chip at its far end, and a scripted port
// for the line errors a pseudo-terminal cannot produce.
#include "bench/link/chip_link.h"

#include "platform/close_request.h"
#include "platform/serial_port.h"
#include "tests/bench/link/chip_link_fixture.h"
#include "tests/support/serial_chip_port.h"
#include "tools/sim/pty_pair.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace qm::bench::test {
namespace {

// Answers each write from a script and reports the line errors it is told to.
class ScriptedPort final : public platform::SerialPort {
public:
    // One scripted reply per write: `reply` is appended to the read queue, and `lineErrors` is
    // OR-ed into the pending mask that `takeLineErrors` later hands out.
    struct Answer {
        Bytes reply;
        std::uint32_t lineErrors = 0;
    };
    bool configure(const platform::SerialSettings&) override { return true; }
    bool setDtr(bool) override { return true; }
    bool setRts(bool) override { return true; }
    // Records every written buffer in `written` and takes at most one Answer per write, whatever
    // the bytes are. Once `answers` is empty, writes still report full success but queue nothing,
    // so the port behaves like a silent chip.
    int write(const std::uint8_t* data, std::size_t size, int) override
    {
        written.emplace_back(data, data + size);
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            queue.insert(queue.end(), a.reply.begin(), a.reply.end());
            errors |= a.lineErrors;
        }
        return static_cast<int>(size);
    }
    // Drains up to `size` queued bytes in order and ignores the timeout. It returns 0 at once when
    // the queue is empty and never blocks, so any waiting is done by the link's own timing.
    int read(std::uint8_t* data, std::size_t size, int) override
    {
        std::size_t n = 0;
        while (n < size && !queue.empty()) {
            data[n++] = queue.front();
            queue.pop_front();
        }
        return static_cast<int>(n);
    }
    int bytesQueued() override { return static_cast<int>(queue.size()); }
    // Returns the errors gathered since the last call and clears them, so each error is reported
    // once. Errors from several answers taken in between are combined by OR.
    std::uint32_t takeLineErrors() override
    {
        const auto e = errors;
        errors = 0;
        return e;
    }
    // Drops only the queued reply bytes; pending line errors and unused answers survive a purge.
    void purge() override { queue.clear(); }
    int handle() const override { return 7; }

    // Public so tests can script replies and inspect what was sent.
    std::deque<Answer> answers;
    std::deque<std::uint8_t> queue;
    std::uint32_t errors = 0;
    std::vector<Bytes> written;
};

class ChipLinkRs232Test : public ChipLinkFixture {
protected:
    // Puts the port into the chip link state and marks it opened. It then selects the RS232 kind
    // so the link routes reads and writes through this port. `Port` must be assigned before
    // `handle()` is called on it.
    void usePort(std::shared_ptr<platform::SerialPort> port)
    {
        auto& link232 = state().ChipState.ChipLink;
        link232.Port = std::move(port);
        link232.Handle = link232.Port->handle();
        link232.Opened = true;
        state().ChipState.InterfaceKind = kLinkRs232;
    }
};

TEST_F(ChipLinkRs232Test, LineErrorsShowInStatusPanelOne)
{
    const struct {
        const char* name;
        std::uint32_t handshakeErrors;
        std::uint32_t replyErrors;
        const char* shown;
    } cases[] = {
        {"clean read clears the panel", 0, 0, ""},
        {"parity error on the reply", 0, platform::kLineErrorParity, "Parity Fail"},
        {"overrun on the reply", 0, platform::kLineErrorOverrun, "Other Err"},
        {"framing error on the reply", 0, platform::kLineErrorFrame, "Other Err"},
        {"parity and framing together", 0, platform::kLineErrorParity | platform::kLineErrorFrame, "Other Err"},
        {"parity error on the handshake, clean reply", platform::kLineErrorParity, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = std::make_shared<ScriptedPort>();
        // The first write gets the one-byte reply 0xAA with the handshake errors, and the second
        // write, the read frame, gets 0x12 0x34 with the reply errors. The expectations show that
        // only the reply's errors reach ErrorWord and panel one.
        port->answers = {{{0xAA}, c.handshakeErrors}, {{0x12, 0x34}, c.replyErrors}};
        usePort(port);
        // Presetting the panel makes a clean read prove that it actively clears the text.
        status.setStatusText(1, "Data Empty");
        EXPECT_TRUE(link.ReadBytes(0x0102, 2));
        EXPECT_EQ(status.statusText(1), c.shown);
        EXPECT_EQ(state().Serial.ErrorWord, c.replyErrors);
        // Read frame layout is 0xC0, address low byte, address high byte, count: 0x0102 with count
        // 2 gives C0 02 01 02.
        EXPECT_EQ(port->written.at(1), (Bytes{0xC0, 0x02, 0x01, 0x02}));
    }
}

TEST_F(ChipLinkRs232Test, ACloseRequestEndsABusyLinkWithinATenthOfASecond)
{
    platform::CloseRequest request;
    context.waits.setCloseRequest(&request);
    // The request fires once virtual time reaches 250 ms past the start. It is never cleared
    // between cases, so the second operation must also end within 100 ms of that same instant.
    const std::int64_t requestAt = clock.nowMs() + 250;
    clock.addListener([&](std::int64_t now) {
        if (now >= requestAt)
            request.request();
    });
    const struct {
        const char* name;
        std::function<bool()> operation;
    } cases[] = {
        {"read from a silent chip", [&] { return link.ReadBytes(0, 16); }},
        {"write to a silent chip", [&] { return link.WriteBytes(0x10, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A port with no answers accepts every write but never replies.
        usePort(std::make_shared<ScriptedPort>()); // never answers
        EXPECT_FALSE(c.operation());
        EXPECT_LE(clock.nowMs(), requestAt + 100) << "gave up " << clock.nowMs() - requestAt << " ms late";
    }
}

TEST_F(ChipLinkRs232Test, ParityErrorOnTheHandshakeIsShown)
{
    auto port = std::make_shared<ScriptedPort>();
    // Three writes each get 0x55, which the read does not accept, so it fails. The parity error on
    // the first reply still shows on panel one.
    port->answers = {{{0x55}, platform::kLineErrorParity}, {{0x55}, 0}, {{0x55}, 0}};
    usePort(port);
    EXPECT_FALSE(link.ReadBytes(0, 1));
    EXPECT_EQ(status.statusText(1), "Parity Fail");
}

TEST_F(ChipLinkRs232Test, WriteShowsParityFailOnTheAcknowledgement)
{
    auto port = std::make_shared<ScriptedPort>();
    // The handshake is answered cleanly, and the write frame's one-byte acknowledgement carries a
    // parity error. The write still succeeds, but the panel reports the error.
    port->answers = {{{0xAA}, 0}, {{0xAA}, platform::kLineErrorParity}};
    usePort(port);
    // Write data comes from UsbBuf starting at offset 5. The frame is 0x40, address low, address
    // high, count, then the data: 40 10 00 01 99.
    state().UsbBuf[5] = 0x99;
    EXPECT_TRUE(link.WriteBytes(0x10, 1));
    EXPECT_EQ(status.statusText(1), "Parity Fail");
    EXPECT_EQ(port->written.at(1), (Bytes{0x40, 0x10, 0x00, 0x01, 0x99}));
}

TEST_F(ChipLinkRs232Test, SilentChipAfterTheReadFrameShowsDataEmpty)
{
    auto port = std::make_shared<ScriptedPort>();
    // Only the handshake is answered, so the read frame waits out both timeouts.
    port->answers = {{{0xAA}, 0}};
    usePort(port);
    const auto before = clock.nowMs();
    EXPECT_FALSE(link.ReadBytes(0, 1));
    EXPECT_EQ(status.statusText(1), "Data Empty");
    EXPECT_GE(clock.nowMs() - before, 4000 + 4000); // reply wait, then the failure wait
}

TEST_F(ChipLinkRs232Test, ClosedPortFailsWithoutSending)
{
    auto port = std::make_shared<ScriptedPort>();
    usePort(port);
    // The port stays installed but the opened flag is false; the link must check the flag and send
    // nothing.
    state().ChipState.ChipLink.Opened = false;
    EXPECT_FALSE(link.ReadBytes(0, 1));
    EXPECT_FALSE(link.WriteBytes(0, 1));
    EXPECT_TRUE(port->written.empty());
}

// The chip behind a pseudo-terminal.
class ChipLinkPtyTest : public ChipLinkRs232Test {
protected:
    // Opens the pseudo-terminal's slave end by path like a real device, then wraps it so the
    // simulated chip answers in step with virtual time. If the open fails, SetUp stops and prints
    // the error.
    void SetUp() override
    {
        std::string error;
        auto inner = platform::openSerialDevice(pty.slavePath(), &error);
        ASSERT_NE(inner, nullptr) << error;
        usePort(std::make_shared<qm::test::SyncedPeerPort>(inner, pty, peer));
    }
    qm::tools::PtyPair pty;
    qm::tools::SerialChip peer;
};

TEST_F(ChipLinkPtyTest, ReadFrameBringsTheChipBytes)
{
    peer.chip.memory[0x123] = 0xDE;
    peer.chip.memory[0x124] = 0xAD;
    peer.chip.memory[0x125] = 0xBE;
    status.setStatusText(1, "Data Empty");
    const auto before = clock.nowMs();
    ASSERT_TRUE(link.ReadBytes(0x123, 3));
    EXPECT_EQ(peer.frames, (std::vector<Bytes>{{0xC0, 0x23, 0x01, 0x03}}));
    EXPECT_EQ(peer.handshakes, 1);
    EXPECT_EQ(Bytes(state().UsbBuf.begin(), state().UsbBuf.begin() + 3), (Bytes{0xDE, 0xAD, 0xBE}));
    EXPECT_EQ(status.statusText(1), ""); // a good read clears the panel
    // Virtual-time bounds for one handshake plus a read: at least 100 ms, under 400 ms.
    EXPECT_GE(clock.nowMs() - before, 100);
    EXPECT_LT(clock.nowMs() - before, 400);
}

TEST_F(ChipLinkPtyTest, HandshakeIsRetriedFourSecondsApartWithNoPauseAfterTheLastTry)
{
    const struct {
        int refused;
        bool ok;
        int handshakes;
        std::int64_t minimumMs;
    } cases[] = {{0, true, 1, 0}, {1, true, 2, 4000}, {2, true, 3, 8000}, {3, false, 3, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        peer.refusedHandshakes = c.refused;
        // The peer keeps its counters across loop iterations, so each case resets them.
        peer.handshakes = 0;
        peer.frames.clear();
        peer.chip.memory[7] = 0x70;
        const auto before = clock.nowMs();
        EXPECT_EQ(link.ReadBytes(7, 1), c.ok);
        EXPECT_EQ(peer.handshakes, c.handshakes);
        EXPECT_EQ(peer.frames.size(), c.ok ? 1u : 0u); // no frame without a handshake
        EXPECT_GE(clock.nowMs() - before, c.minimumMs);
        EXPECT_LT(clock.nowMs() - before, c.minimumMs + 1000);
    }
}

TEST_F(ChipLinkPtyTest, WriteFrameMovesTheDataDownBehindTheHeader)
{
    state().UsbBuf[5] = 0x11;
    state().UsbBuf[6] = 0x22;
    ASSERT_TRUE(link.WriteBytes(0x0201, 2));
    EXPECT_EQ(peer.frames, (std::vector<Bytes>{{0x40, 0x01, 0x02, 0x02, 0x11, 0x22}}));
    EXPECT_EQ(peer.chip.memory[0x201], 0x11);
    EXPECT_EQ(peer.chip.memory[0x202], 0x22);
}

TEST_F(ChipLinkPtyTest, WriteTriesTheHandshakeOnceAndNeedsTheAcknowledgement)
{
    // A single refusal fails the write after one 4000 ms wait, with no retry and no frame sent.
    peer.refusedHandshakes = 1;
    auto before = clock.nowMs();
    EXPECT_FALSE(link.WriteBytes(3, 1));
    EXPECT_EQ(peer.handshakes, 1);
    EXPECT_TRUE(peer.frames.empty());
    EXPECT_GE(clock.nowMs() - before, 4000);

    // The one refusal is already used up, so the handshake passes and the frame is sent. The
    // acknowledgement value 0x00 makes the write fail after at least 4000 ms.
    peer.writeAck = 0x00;
    before = clock.nowMs();
    EXPECT_FALSE(link.WriteBytes(3, 1));
    EXPECT_EQ(peer.frames.size(), 1u);
    EXPECT_GE(clock.nowMs() - before, 4000);
}

TEST_F(ChipLinkPtyTest, WriteByteStoresWhatTheChipReadsBack)
{
    peer.chip.memory[0x30] = 0x00;
    host.calls.clear();
    // WriteByte sends a write frame and then a one-byte read-back frame for the same address. It
    // stores the read-back byte in the image and refreshes the host once.
    ASSERT_TRUE(link.WriteByte(0x30, 0x6B));
    EXPECT_EQ(peer.frames, (std::vector<Bytes>{{0x40, 0x30, 0x00, 0x01, 0x6B}, {0xC0, 0x30, 0x00, 0x01}}));
    EXPECT_EQ(link.GetImage(0x30), 0x6B);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Refresh"});
}

TEST_F(ChipLinkPtyTest, ShortReplyDoesNotReachTheImage)
{
    // With either shortReply setting the operation fails. The image keeps 0x44 rather than the
    // 0xEE filler in UsbBuf.
    peer.shortReply = 0;
    state().ChipState.RegImage[0x31] = 0x44;
    state().UsbBuf.fill(0xEE);
    EXPECT_FALSE(link.WriteByte(0x31, 0x01));
    EXPECT_EQ(link.GetImage(0x31), 0x44);
    EXPECT_EQ(status.statusText(1), "Data Empty");

    peer.shortReply = 1;
    EXPECT_FALSE(link.ReadBytes(0x31, 2));
}

} // namespace
} // namespace qm::bench::test
