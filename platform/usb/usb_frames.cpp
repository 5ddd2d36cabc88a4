/*
 * Converts between program values and the byte layouts the USB backends exchange. HID reports are
 * padded or given a leading id byte, and the HID report descriptor is walked item by item to find
 * the largest input, output and feature report. The bulk driver's descriptor and pipe table
 * buffers are filled and read back at fixed offsets. Multi-byte fields are little-endian
 * throughout, so unpackPipeEntry returns what packPipeTable stored for each kept entry.
 */
#include "platform/usb/usb_frames.h"

#include <algorithm>

namespace qm::platform {

namespace {

// Low byte first: 0x1234 is stored as 34 12.
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<std::uint8_t> packHidOutputReport(const std::uint8_t* frame, std::size_t frameSize,
                                              std::uint16_t outputReportLength)
{
    // The vector starts zeroed, so bytes past the frame stay as padding, and a length of 0 gives
    // an empty report. Example: length 65 with a 10-byte frame gives id 0, the 10 bytes, then 54
    // zeros; a 100-byte frame is cut to 64.
    std::vector<std::uint8_t> report(outputReportLength, 0);
    if (report.empty())
        return report;
    report[0] = 0; // report id
    const std::size_t n = std::min<std::size_t>(frameSize, report.size() - 1);
    if (frame != nullptr)
        std::copy_n(frame, n, report.begin() + 1);
    return report;
}

std::vector<std::uint8_t> normaliseHidInput(const std::uint8_t* raw, std::size_t size,
                                            bool numberedReports)
{
    std::vector<std::uint8_t> report;
    report.reserve(size + 1);
    // Unnumbered input arrives without its id byte, so a 0 is put in front; numbered input is
    // copied unchanged.
    if (!numberedReports)
        report.push_back(0);
    report.insert(report.end(), raw, raw + size);
    return report;
}

HidReportLayout parseHidReportDescriptor(const std::uint8_t* data, std::size_t size)
{
    // Only the global items that size reports matter here: report size,
    // report count and report id (with push/pop of the global state); the
    // main items input, output and feature add bits to the current report.
    struct Globals {
        std::uint32_t reportSize = 0;
        std::uint32_t reportCount = 0;
        std::uint32_t reportId = 0;
    };
    struct Bits {
        std::uint32_t id;
        std::uint64_t input = 0, output = 0, feature = 0;
    };
    HidReportLayout layout;
    Globals g;
    std::vector<Globals> stack;
    std::vector<Bits> reports;
    auto current = [&]() -> Bits& {
        for (auto& r : reports)
            if (r.id == g.reportId)
                return r;
        // Reports are keyed by report id; main items before any report id item count toward id 0.
        reports.push_back(Bits{g.reportId});
        return reports.back();
    };

    // A short item is a prefix byte whose low two bits select 0, 1, 2 or 4 little-endian data
    // bytes; an item running past size returns the layout with valid still false.
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t prefix = data[i];
        if (prefix == 0xFE) { // long item: skip it
            if (i + 2 >= size)
                return layout;
            // A long item's second byte is its data length, and the whole item is three bytes
            // longer.
            i += 3 + data[i + 1];
            continue;
        }
        static constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
        const std::size_t len = kSizes[prefix & 0x03];
        if (i + 1 + len > size)
            return layout;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < len; ++k)
            value |= static_cast<std::uint32_t>(data[i + 1 + k]) << (8 * k);
        const std::uint8_t tag = prefix & 0xFC;
        // Taken from the globals before this item applies; a main item adds size times count, e.g.
        // size 8 and count 64 add 512 bits.
        const std::uint64_t bits = static_cast<std::uint64_t>(g.reportSize) * g.reportCount;
        switch (tag) {
        case 0x74: g.reportSize = value; break;
        case 0x94: g.reportCount = value; break;
        case 0x84:
            g.reportId = value;
            layout.numberedReports = true;
            break;
        case 0xA4: stack.push_back(g); break;
        case 0xB4:
            // A pop with nothing pushed leaves the globals as they are.
            if (!stack.empty()) {
                g = stack.back();
                stack.pop_back();
            }
            break;
        case 0x80: current().input += bits; break;
        case 0x90: current().output += bits; break;
        case 0xB0: current().feature += bits; break;
        default: break;
        }
        i += 1 + len;
    }
    // Bits round up to whole bytes per report, and the largest report of each kind is kept: 512
    // bits give 64 bytes, 9 bits give 2.
    for (const auto& r : reports) {
        layout.inputBytes = std::max<std::size_t>(layout.inputBytes, (r.input + 7) / 8);
        layout.outputBytes = std::max<std::size_t>(layout.outputBytes, (r.output + 7) / 8);
        layout.featureBytes = std::max<std::size_t>(layout.featureBytes, (r.feature + 7) / 8);
    }
    layout.valid = true;
    return layout;
}

std::uint16_t reportLengthWithId(std::size_t reportBytes)
{
    if (reportBytes == 0)
        return 0;
    // Example: 64 report bytes give 65; anything at or above 0xFFFF after adding the id byte is
    // capped there.
    return static_cast<std::uint16_t>(std::min<std::size_t>(reportBytes + 1, 0xFFFF));
}

DescriptorBuffer packDeviceDescriptor(const std::uint8_t* standard, std::size_t size)
{
    DescriptorBuffer buffer{};
    if (standard != nullptr)
        std::copy_n(standard, std::min(size, buffer.size()), buffer.begin());
    return buffer;
}

std::uint16_t descriptorWord(const DescriptorBuffer& buffer, std::size_t offset)
{
    // An offset whose second byte would fall outside the buffer gives 0.
    if (offset + 1 >= buffer.size())
        return 0;
    return get16(buffer.data() + offset);
}

PipeTableBuffer packPipeTable(std::uint8_t interfaceNumber, const std::vector<PipeEntry>& pipes)
{
    PipeTableBuffer table{};
    // Extra pipes are dropped; both the length field (header plus count entries) and the count at
    // offset 12 use the kept number.
    const std::size_t count = std::min(pipes.size(), kMaxPipeEntries);
    put16(table.data(), static_cast<std::uint16_t>(kPipeTableHeaderSize + count * kPipeEntrySize));
    table[2] = interfaceNumber;
    put32(table.data() + 12, static_cast<std::uint32_t>(count));
    for (std::size_t k = 0; k < count; ++k) {
        // Entry layout: packet size at 0, endpoint at 2, interval at 3, then 32-bit type, handle,
        // transfer size and flags at 4, 8, 12 and 16.
        std::uint8_t* e = table.data() + kPipeTableHeaderSize + k * kPipeEntrySize;
        const PipeEntry& p = pipes[k];
        put16(e, p.maximumPacketSize);
        e[2] = p.endpointAddress;
        e[3] = p.interval;
        put32(e + 4, p.pipeType);
        put32(e + 8, p.pipeHandle);
        put32(e + 12, p.maximumTransferSize);
        put32(e + 16, p.pipeFlags);
    }
    return table;
}

std::uint32_t pipeTableCount(const PipeTableBuffer& table)
{
    // Capped so a larger stored count never indexes past the buffer's entries.
    return std::min<std::uint32_t>(get32(table.data() + 12), kMaxPipeEntries);
}

PipeEntry unpackPipeEntry(const PipeTableBuffer& table, std::size_t index)
{
    PipeEntry p;
    // An index at or past the count gives an all-zero entry.
    if (index >= pipeTableCount(table))
        return p;
    const std::uint8_t* e = table.data() + kPipeTableHeaderSize + index * kPipeEntrySize;
    p.maximumPacketSize = get16(e);
    p.endpointAddress = e[2];
    p.interval = e[3];
    p.pipeType = get32(e + 4);
    p.pipeHandle = get32(e + 8);
    p.maximumTransferSize = get32(e + 12);
    p.pipeFlags = get32(e + 16);
    return p;
}

} // namespace qm::platform
