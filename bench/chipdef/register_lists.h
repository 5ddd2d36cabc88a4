#pragma once
// The chip's named registers as the definition file lists them: bit
// registers with their bit names and descriptions, byte registers and 16-bit
// registers made of two byte addresses. Each list holds at most 512 entries in
// pages of 256 that are allocated when their first entry is added.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qm::bench {

constexpr int kRegisterPageSize = 256;
constexpr int kRegisterListMax = 512;

constexpr std::size_t kRegNameMax = 15;
constexpr std::size_t kRegTextMax = 160;
constexpr std::size_t kBitDescriptionMax = 250;

struct BitDescription {
    std::string Name;        // at most kRegNameMax characters
    std::string Description; // at most kBitDescriptionMax characters
};

struct BitRegisterEntry {
    std::string Name;        // at most kRegNameMax characters
    std::string Description; // at most kRegTextMax characters
    std::uint16_t Address = 0;
    std::array<BitDescription, 8> Bits; // bit 7 first
    std::uint16_t Value = 0;

    std::uint16_t key() const { return Address; }
    void clampTexts();
};

struct ByteRegisterEntry {
    std::string Name; // at most kRegTextMax characters
    std::uint16_t Address = 0;
    std::uint16_t Value = 0;

    std::uint16_t key() const { return Address; }
    void clampTexts();
};

struct WordRegisterEntry {
    std::string Name; // at most kRegTextMax characters
    std::uint16_t HighAddress = 0;
    std::uint16_t LowAddress = 0;
    std::uint16_t Value = 0; // high byte for HighAddress, low byte for LowAddress

    std::uint16_t key() const { return static_cast<std::uint16_t>(HighAddress * 256u + LowAddress); }
    void clampTexts();
};

template <class Entry>
class PagedRegisterList {
public:
    PagedRegisterList() = default;
    PagedRegisterList(const PagedRegisterList&) = delete;
    PagedRegisterList& operator=(const PagedRegisterList&) = delete;

    void Clear()
    {
        count_ = 0;
        for (auto& page : pages_)
            page.reset();
    }

    // 0 when stored; 1 when a page could not be allocated; 2 when the list is full.
    int Add(const Entry& entry)
    {
        if (count_ >= kRegisterListMax)
            return 2;
        const int p = count_ / kRegisterPageSize;
        const int k = count_ % kRegisterPageSize;
        auto& page = pages_[static_cast<std::size_t>(p)];
        if (k == 0 || !page) {
            try {
                page = std::make_unique<Page>();
            } catch (const std::bad_alloc&) {
                return 1;
            }
        }
        Entry& slot = (*page)[static_cast<std::size_t>(k)];
        slot = entry;
        slot.clampTexts();
        ++count_;
        return 0;
    }

    int Count() const { return count_; }

    Entry* Items(int i)
    {
        if (i < 0 || i >= count_)
            return nullptr;
        return &(*pages_[static_cast<std::size_t>(i / kRegisterPageSize)])[static_cast<std::size_t>(i % kRegisterPageSize)];
    }
    const Entry* Items(int i) const { return const_cast<PagedRegisterList*>(this)->Items(i); }

    // The entry's address key; 0 for an index outside the list.
    std::uint16_t Address(int i) const
    {
        const Entry* e = Items(i);
        return e ? e->key() : 0;
    }

    // Index of the first entry whose key equals `key`, or -1.
    int IndexOfKey(std::uint16_t key) const
    {
        for (int i = 0; i < count_; ++i) {
            if (Address(i) == key)
                return i;
        }
        return -1;
    }

    int PagesAllocated() const
    {
        int n = 0;
        for (const auto& page : pages_)
            n += page ? 1 : 0;
        return n;
    }

private:
    using Page = std::array<Entry, kRegisterPageSize>;
    std::array<std::unique_ptr<Page>, kRegisterListMax / kRegisterPageSize> pages_;
    int count_ = 0;
};

using TCRREGBitPtr = PagedRegisterList<BitRegisterEntry>;
using TCRREGBytePtr = PagedRegisterList<ByteRegisterEntry>;
using TCRREGWordPtr = PagedRegisterList<WordRegisterEntry>;

// The three lists the application owns for the whole run (created by the
// hidden base form, filled by every chip definition load).
struct RegisterLists {
    TCRREGBitPtr BitRegList;
    TCRREGBytePtr ByteRegList;
    TCRREGWordPtr WordRegList;
};

} // namespace qm::bench
