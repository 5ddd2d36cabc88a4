#pragma once
// "Read RAM": reads the chip's whole memory into the image over the current
// link kind, then refreshes the panels. The read plan is a plain list so the
// block layout of each link kind can be checked without a chip.
#include "bench/core/chip_definition.h"
#include "bench/link/chip_link_host.h"

#include <cstdint>
#include <vector>

namespace qm::bench {

struct BenchState;

class ChipLink;
class TQm_UP;

struct RamRead {
    enum class Kind {
        Bytes,          // ReadBytes(Address, Count); the reply bytes go to Address, Address+1, ...
        Qm7200Register, // ReadBytes(Address, 0); the register's bytes go to fixed image addresses
    };
    Kind What = Kind::Bytes;
    std::uint16_t Address = 0;
    std::uint16_t Count = 0;
    friend bool operator==(const RamRead&, const RamRead&) = default;
};

// The reads "Read RAM" makes on a link kind, in order; empty for a kind it
// does not read.
std::vector<RamRead> ReadRamPlan(std::uint16_t interfaceKind, const ChipDefinition& definition);

// What "Read RAM" needs of the chip link: the link's read and the image store.
class RamReadLink {
public:
    virtual ~RamReadLink() = default;
    virtual bool ReadBytes(std::uint16_t address, std::uint16_t count) = 0;
    virtual void SetImage(int address, std::uint8_t value) = 0;
};

// "Read RAM" over anything with the chip link's ReadBytes and SetImage: the
// chip link itself or the chip link form in front of it.
template <class Link>
class RamReadLinkOf final : public RamReadLink {
public:
    explicit RamReadLinkOf(Link& link) : link_(link) {}
    bool ReadBytes(std::uint16_t address, std::uint16_t count) override { return link_.ReadBytes(address, count); }
    void SetImage(int address, std::uint8_t value) override { link_.SetImage(address, value); }

private:
    Link& link_;
};

using ChipLinkRamReadLink = RamReadLinkOf<ChipLink>;
using QmUpRamReadLink = RamReadLinkOf<TQm_UP>;

// The status text of a "Read RAM" that stopped at a failed read.
inline constexpr const char* kReadRamFailedText = "Read RAM failed: the chip did not answer in full";

enum class ReadRamResult {
    Done,        // every read succeeded and the panels were refreshed
    ReadFailed,  // stopped at a failed read; bytes read before it stay in the image
    NotReadable, // the link kind has no read plan; nothing was read
};

// Runs the plan for the state's link kind. Replies are taken from the
// command buffer (byte reads) and the ADC stage bytes (QM7200 registers);
// bytes that fall outside the image are dropped.
ReadRamResult ReadRam(BenchState& state, RamReadLink& link, ChipLinkHost& host);

} // namespace qm::bench
