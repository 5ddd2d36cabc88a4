/*
 * Tests the byte layouts the USB backends share. It covers HID output reports and input made to
 * start with the report id, report lengths read from HID report descriptors, the device descriptor
 * buffer, and the pipe table. Each test packs known values and reads them back at fixed offsets.
 */
#include "platform/usb/usb_frames.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qm::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HidOutputReport, PutsReportIdZeroFirstAndFitsTheFrameToTheReportLength)
{
    Bytes frame(64);
    std::iota(frame.begin(), frame.end(), std::uint8_t{1});
    const struct {
        std::size_t frameSize;
        std::uint16_t reportLength;
        std::size_t copied;
    } cases[] = {{64, 65, 64}, {3, 65, 3}, {64, 33, 32}, {64, 1, 0}, {64, 0, 0}, {64, 80, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reportLength);
        const Bytes report = packHidOutputReport(frame.data(), c.frameSize, c.reportLength);
        ASSERT_EQ(report.size(), c.reportLength);
        if (report.empty())
            continue;
        EXPECT_EQ(report[0], 0);
        for (std::size_t k = 1; k < report.size(); ++k)
            EXPECT_EQ(report[k], k - 1 < c.copied ? frame[k - 1] : 0) << k;
    }
}

TEST(HidInput, AlwaysStartsWithTheReportId)
{
    const Bytes raw = {0xFA, 1, 2};
    // Without numbered reports a 0 id is put in front. With them the first byte already is the id,
    // and the input comes back unchanged.
    EXPECT_EQ(normaliseHidInput(raw.data(), raw.size(), false), (Bytes{0x00, 0xFA, 1, 2}));
    const Bytes numbered = {0x03, 0xFA, 1};
    EXPECT_EQ(normaliseHidInput(numbered.data(), numbered.size(), true), numbered);
}

TEST(HidReportDescriptor, ReportLengthsIncludeTheIdByte)
{
    // Vendor page, 64-byte input and output reports, no report ids.
    const Bytes plain = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                         0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01,
                         0x91, 0x02, 0xC0};
    // Two numbered reports of 8 and 20 input bytes, one 16-byte output report.
    const Bytes numbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x08,
                            0x81, 0x02, 0x85, 0x02, 0x95, 0x14, 0x81, 0x02, 0x95, 0x10, 0x91, 0x02, 0xC0};
    // Push/pop around a bit field: 7 bits + 1 padding bit input, state restored after.
    const Bytes pushed = {0x75, 0x08, 0x95, 0x02, 0xA4, 0x75, 0x01, 0x95, 0x07, 0x81, 0x02,
                          0xB4, 0x75, 0x01, 0x95, 0x01, 0x81, 0x03, 0x95, 0x02, 0x75, 0x08, 0xB1, 0x02};
    // Input and output lengths pass through reportLengthWithId, which adds the id byte to a
    // nonzero count and leaves 0 as 0. So 64 gives 65, the larger numbered input of 20 gives 21,
    // and the pushed case shows no output report. A descriptor cut short is invalid, while an
    // empty one is valid and has no reports.
    const struct {
        const char* name;
        Bytes descriptor;
        bool numberedReports;
        std::uint16_t input, output;
        std::size_t feature;
        bool valid;
    } cases[] = {
        {"64-byte reports", plain, false, 65, 65, 0, true},
        {"numbered reports", numbered, true, 21, 17, 0, true},
        {"push and pop", pushed, false, 2, 0, 2, true},
        {"cut inside an item", Bytes{0x75, 0x08, 0x96, 0x40}, false, 0, 0, 0, false},
        {"empty", Bytes{}, false, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HidReportLayout layout = parseHidReportDescriptor(c.descriptor.data(), c.descriptor.size());
        EXPECT_EQ(layout.valid, c.valid);
        EXPECT_EQ(layout.numberedReports, c.numberedReports);
        EXPECT_EQ(reportLengthWithId(layout.inputBytes), c.input);
        EXPECT_EQ(reportLengthWithId(layout.outputBytes), c.output);
        EXPECT_EQ(layout.featureBytes, c.feature);
    }
}

TEST(HidReportDescriptor, SkipsLongItems)
{
    const Bytes d = {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02};
    const auto layout = parseHidReportDescriptor(d.data(), d.size());
    // The long item's data is passed over, and only the items after it set the 4 input bytes.
    EXPECT_TRUE(layout.valid);
    EXPECT_EQ(layout.inputBytes, 4u);
}

TEST(DeviceDescriptorBuffer, KeepsTheStandardOffsets)
{
    const Bytes standard = {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64, 0x47, 0x05, 0x04, 0x10, 0x27, 0x07, 1, 2, 3, 1};
    const DescriptorBuffer buffer = packDeviceDescriptor(standard.data(), standard.size());
    // Words are little-endian: bytes 0x47 and 0x05 at offsets 8 and 9 read as 0x0547.
    EXPECT_EQ(descriptorWord(buffer, 8), 0x0547);
    EXPECT_EQ(descriptorWord(buffer, 10), 0x1004);
    EXPECT_EQ(descriptorWord(buffer, 12), 0x0727);
    // Bytes past the 18 copied stay 0.
    EXPECT_EQ(buffer[18], 0);
    EXPECT_EQ(descriptorWord(buffer, 147), 0); // past the end
}

TEST(PipeTable, EntriesRoundTripInTheDriverLayout)
{
    const std::vector<PipeEntry> pipes = {{64, 0x82, 0, 2, 1, 4096, 0}, {512, 0x02, 1, 2, 2, 65536, 7},
                                          {8, 0x83, 10, 3, 3, 8, 0}};
    const PipeTableBuffer table = packPipeTable(0, pipes);
    // The first two bytes hold the table length, low byte first: a 16-byte header plus 20 bytes
    // per entry, 16 + 3 * 20 = 76. Entry 1 therefore starts at 16 + 20.
    EXPECT_EQ(table[0] | (table[1] << 8), 16 + 3 * 20);
    EXPECT_EQ(pipeTableCount(table), 3u);
    for (std::size_t k = 0; k < pipes.size(); ++k)
        EXPECT_EQ(unpackPipeEntry(table, k), pipes[k]) << k;
    // An index past the stored entries reads back as an empty PipeEntry.
    EXPECT_EQ(unpackPipeEntry(table, 3), PipeEntry{});
    // Entry 1 sits at byte 36: packet size, then the endpoint address.
    EXPECT_EQ(table[36] | (table[37] << 8), 512);
    EXPECT_EQ(table[38], 0x02);
}

TEST(PipeTable, HoldsAtMostSeventeenEntries)
{
    // Twenty entries are offered, but only 17 are stored, and entry 17 reads back empty.
    const std::vector<PipeEntry> pipes(20, PipeEntry{64, 0x81, 0, 2, 1, 64, 0});
    const PipeTableBuffer table = packPipeTable(1, pipes);
    EXPECT_EQ(pipeTableCount(table), 17u);
    EXPECT_EQ(unpackPipeEntry(table, 16).endpointAddress, 0x81);
    EXPECT_EQ(unpackPipeEntry(table, 17), PipeEntry{});
}

} // namespace
} // namespace qm::platform
