/*
 * Reads and writes little-endian fields byte by byte, builds zero-filled link messages whose
 * header carries the payload length, and copies a record out of a buffer only when its header and
 * announced payload both fit in the bytes available.
 */
#include "viewer/link/link_message.h"

#include <cstring>

namespace qm::viewer {

std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void WriteLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

LinkMessage::LinkMessage(std::uint16_t payloadLength)
    : bytes_(kLinkHeaderSize + payloadLength, 0)
{
    WriteLe16(bytes_.data() + link_offset::kLength, payloadLength);
}

LinkMessagePtr NewLinkMessage(std::uint16_t payloadLength)
{
    return std::make_unique<LinkMessage>(payloadLength);
}

LinkMessagePtr CopyLinkRecord(const std::uint8_t* record, std::size_t available)
{
    if (record == nullptr || available < kLinkHeaderSize)
        return nullptr;
    const std::uint16_t length = ReadLe16(record + link_offset::kLength);
    // Available is at least the header here, so the subtraction cannot wrap; a length beyond what
    // follows the header gives null instead of reading past the record.
    if (length > available - kLinkHeaderSize)
        return nullptr;
    auto message = NewLinkMessage(length);
    // The header is copied too, so type and length come from the record itself.
    std::memcpy(message->data(), record, kLinkHeaderSize + length);
    return message;
}

} // namespace qm::viewer
