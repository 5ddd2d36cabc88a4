#pragma once
// The record that crosses both shared-memory channels: a 12-byte little-endian
// header (channel, three spare bytes, type, parameter, 16-bit payload length,
// 32-bit millisecond time) followed by the payload.
#include "viewer/objects/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm::viewer {

inline constexpr std::size_t kLinkHeaderSize = 12;

enum LinkType : std::uint8_t {
    kLinkSamples = 1,
    kLinkRunStart = 2,
    kLinkRunEnd = 3,
    kLinkFigures = 4,
    kLinkClick = 5,
    kLinkWindowHandle = 6,
};

// Header field offsets, shared by everyone who reads or writes a record in place.
namespace link_offset {
inline constexpr std::size_t kChannel = 0;
inline constexpr std::size_t kType = 4;
inline constexpr std::size_t kParameter = 5;
inline constexpr std::size_t kLength = 6;
inline constexpr std::size_t kTime = 8;
} // namespace link_offset

// One message as one block of 12 + payload length bytes.
class LinkMessage {
public:
    // Zero-filled, with the length field set.
    explicit LinkMessage(std::uint16_t payloadLength);
    // A copy of a whole record (its length field is taken as it stands).
    LinkMessage(const std::uint8_t* record, std::size_t size) : bytes_(record, record + size) {}

    std::uint8_t channel() const { return bytes_[link_offset::kChannel]; }
    void setChannel(std::uint8_t c) { bytes_[link_offset::kChannel] = c; }
    std::uint8_t type() const { return bytes_[link_offset::kType]; }
    void setType(std::uint8_t t) { bytes_[link_offset::kType] = t; }
    std::uint8_t parameter() const { return bytes_[link_offset::kParameter]; }
    void setParameter(std::uint8_t p) { bytes_[link_offset::kParameter] = p; }
    std::uint16_t payloadLength() const { return ReadLe16(bytes_.data() + link_offset::kLength); }
    std::uint32_t time() const { return ReadLe32(bytes_.data() + link_offset::kTime); }
    void setTime(std::uint32_t t) { WriteLe32(bytes_.data() + link_offset::kTime, t); }

    std::uint8_t* payload() { return bytes_.data() + kLinkHeaderSize; }
    const std::uint8_t* payload() const { return bytes_.data() + kLinkHeaderSize; }

    // The whole record as it goes into a mapping.
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    // Bytes held, so that a used message can be filled again without allocating.
    std::size_t capacity() const { return bytes_.capacity(); }
    void Assign(const std::uint8_t* record, std::size_t size) { bytes_.assign(record, record + size); }
    // Makes the block `size` bytes long, for a record to be read into it in
    // place; the reader sets every byte and ends with the record's own size.
    void ResizeBlock(std::size_t size) { bytes_.resize(size); }

private:
    std::vector<std::uint8_t> bytes_;
};

using LinkMessagePtr = std::unique_ptr<LinkMessage>;

LinkMessagePtr NewLinkMessage(std::uint16_t payloadLength);

// Copies the record at the start of a mapping of `available` bytes, into
// `reuse` when one is given. Null when the header or the payload its length
// field announces would lie past the end.
LinkMessagePtr CopyLinkRecord(const std::uint8_t* record, std::size_t available, LinkMessagePtr reuse = nullptr);

} // namespace qm::viewer
