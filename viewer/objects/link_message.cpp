/*
 * Builds link messages: one zero-filled for a given payload length, or a copy of the record at the
 * start of a mapping, checked against the bytes available and written into the message passed in
 * when there is one.
 */
#include "viewer/objects/link_message.h"

#include <cstring>

namespace qm::viewer {

LinkMessage::LinkMessage(std::uint16_t payloadLength)
    : bytes_(kLinkHeaderSize + payloadLength, 0)
{
    WriteLe16(bytes_.data() + link_offset::kLength, payloadLength);
}

LinkMessagePtr NewLinkMessage(std::uint16_t payloadLength)
{
    return std::make_unique<LinkMessage>(payloadLength);
}

LinkMessagePtr CopyLinkRecord(const std::uint8_t* record, std::size_t available, LinkMessagePtr reuse)
{
    if (record == nullptr || available < kLinkHeaderSize)
        return nullptr;
    const std::uint16_t length = ReadLe16(record + link_offset::kLength);
    // The subtraction cannot wrap because available is at least 12 here. For example, available 20
    // leaves 8 payload bytes, so a length field of 9 gives null.
    if (length > available - kLinkHeaderSize)
        return nullptr;
    if (!reuse)
        return std::make_unique<LinkMessage>(record, kLinkHeaderSize + length);
    reuse->Assign(record, kLinkHeaderSize + length);
    return reuse;
}

} // namespace qm::viewer
