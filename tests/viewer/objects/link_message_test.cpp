/*
 * Checks the link record format and its copying. A new message is all zeros except its length
 * field, and the header setters write fixed little-endian fields. CopyLinkRecord copies a record
 * out of a mapping only when the 12-byte header and the payload length that header states both lie
 * within the mapping's bytes.
 */
#include "viewer/objects/link_message.h"

#include "tests/viewer/link/raw_producer.h"

#include <ostream>
#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

TEST(LinkMessage, NewMessageIsZeroedWithItsLengthAndLaysOutLittleEndian)
{
    auto m = NewLinkMessage(400);
    // 12 header bytes plus the 400 requested gives 412. Bytes 6 and 7 carry the length, 400 =
    // 0x0190, so they are the only nonzero bytes.
    ASSERT_EQ(m->size(), 412u);
    for (std::size_t i = 0; i < m->size(); ++i) {
        if (i != 6 && i != 7) {
            ASSERT_EQ(m->data()[i], 0) << i;
        }
    }
    m->setChannel(3);
    m->setType(kLinkRunStart);
    m->setParameter(9);
    m->setTime(0x11223344u);
    const std::vector<std::uint8_t> header(m->data(), m->data() + 12);
    // Traced: channel 3 fills bytes 0..3, type and parameter take bytes 4 and 5, length 0x0190
    // sits at 6..7 low byte first, and the time fills 8..11 as 0x44 0x33 0x22 0x11.
    EXPECT_EQ(header, (std::vector<std::uint8_t> {3, 0, 0, 0, 2, 9, 0x90, 0x01, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(NewLinkMessage(0)->size(), kLinkHeaderSize);
}

struct RecordFit {
    std::size_t mappingSize;
    std::uint16_t lengthField;
    bool copied;
};
void PrintTo(const RecordFit& c, std::ostream* os) { *os << "mapping " << c.mappingSize << ", length field " << c.lengthField; }

class CopyLinkRecordFits : public ::testing::TestWithParam<RecordFit> {};

TEST_P(CopyLinkRecordFits, NeverReadsPastTheMapping)
{
    const auto& c = GetParam();
    // Exactly the mapping's bytes, so a read past them is caught by the sanitizers.
    std::vector<std::uint8_t> mapping(c.mappingSize, 0x5A);
    // The length field sits at bytes 6..7, so only a mapping of at least 8 bytes can carry it;
    // smaller ones stay all 0x5A.
    if (c.mappingSize >= 8) {
        mapping[6] = static_cast<std::uint8_t>(c.lengthField);
        mapping[7] = static_cast<std::uint8_t>(c.lengthField >> 8);
    }
    auto m = CopyLinkRecord(mapping.data(), mapping.size());
    ASSERT_EQ(m != nullptr, c.copied);
    if (m) {
        EXPECT_EQ(m->size(), 12u + c.lengthField);
        EXPECT_EQ(std::vector<std::uint8_t>(m->data(), m->data() + m->size()),
            std::vector<std::uint8_t>(mapping.begin(), mapping.begin() + static_cast<long>(m->size())));
    }
}

// A 412-byte mapping takes payload lengths up to 400 and refuses 401 and 0xFFFF. A 12-byte mapping
// holds only an empty payload, and fewer than 12 bytes never copy.
INSTANTIATE_TEST_SUITE_P(Table, CopyLinkRecordFits,
    ::testing::Values(RecordFit {12 + 400, 400, true}, RecordFit {12 + 400, 0, true},
        RecordFit {12 + 400, 401, false}, RecordFit {12 + 400, 0xFFFF, false}, RecordFit {12, 0, true},
        RecordFit {12, 1, false}, RecordFit {11, 0, false}, RecordFit {0, 0, false}),
    [](const auto& info) {
        return "mapping" + std::to_string(info.param.mappingSize) + "_length" + std::to_string(info.param.lengthField);
    });

} // namespace
} // namespace qm::viewer
