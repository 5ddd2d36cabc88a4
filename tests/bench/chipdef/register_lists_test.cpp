/*
 * Runs the same paging checks on the bit, byte and word register lists. It then covers the word
 * list's two-part address key and the copying and cutting of entry texts. The lists allocate pages
 * of 256 entries as they grow, hold at most 512 entries and return null for indexes outside the
 * count. Clear releases every page.
 */
#include "bench/chipdef/register_lists.h"

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

template <class List>
class RegisterListTest : public ::testing::Test {};

using ListTypes = ::testing::Types<TCRREGBitPtr, TCRREGBytePtr, TCRREGWordPtr>;
TYPED_TEST_SUITE(RegisterListTest, ListTypes);

// Word entries carry the address as high and low bytes, the others as one field, and the requires
// check picks the form at compile time. Each entry's Value equals its index, so reads can be
// checked against it.
template <class Entry>
Entry entryFor(int i)
{
    Entry e;
    if constexpr (requires { e.HighAddress; }) {
        e.HighAddress = static_cast<std::uint16_t>(i / 256);
        e.LowAddress = static_cast<std::uint16_t>(i % 256);
    } else {
        e.Address = static_cast<std::uint16_t>(i);
    }
    e.Value = static_cast<std::uint16_t>(i);
    return e;
}

TYPED_TEST(RegisterListTest, PagesFillOnDemandUpTo512Entries)
{
    TypeParam list;
    using Entry = std::remove_pointer_t<decltype(list.Items(0))>;
    EXPECT_EQ(list.PagesAllocated(), 0);
    EXPECT_EQ(list.Items(0), nullptr);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(list.Add(entryFor<Entry>(i)), 0);
    EXPECT_EQ(list.PagesAllocated(), 1);
    // Entry 257 needs a second page.
    ASSERT_EQ(list.Add(entryFor<Entry>(256)), 0);
    EXPECT_EQ(list.PagesAllocated(), 2);
    ASSERT_NE(list.Items(256), nullptr);
    EXPECT_EQ(list.Items(256)->Value, 256);
    EXPECT_EQ(list.Address(256), 256);

    for (int i = 257; i < 512; ++i)
        ASSERT_EQ(list.Add(entryFor<Entry>(i)), 0);
    EXPECT_NE(list.Add(entryFor<Entry>(999)), 0); // the 513th changes nothing
    EXPECT_EQ(list.Count(), 512);
    EXPECT_EQ(list.Items(511)->Value, 511);

    EXPECT_EQ(list.Items(512), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
    // The address of an index outside the list reads 0 instead of failing.
    EXPECT_EQ(list.Address(-1), 0);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.PagesAllocated(), 0);
    list.Clear(); // on an empty list: nothing
    // After Clear, adding starts again at index 0 with one new page.
    ASSERT_EQ(list.Add(entryFor<Entry>(7)), 0);
    EXPECT_EQ(list.PagesAllocated(), 1);
    EXPECT_EQ(list.Items(0)->Value, 7);
}

TEST(RegisterLists, WordKeyIsHighTimes256PlusLow)
{
    TCRREGWordPtr list;
    WordRegisterEntry e;
    e.HighAddress = 0x01;
    e.LowAddress = 0x02;
    list.Add(e);
    // The key is High * 256 + Low, so 0x01 * 256 + 0x02 = 0x0102. The swapped key finds nothing
    // and gives -1.
    EXPECT_EQ(list.Address(0), 0x0102);
    EXPECT_EQ(list.IndexOfKey(0x0102), 0);
    EXPECT_EQ(list.IndexOfKey(0x0201), -1);
}

TEST(RegisterLists, EntriesAreStoredByCopyWithTextsCutToTheirLimits)
{
    TCRREGBitPtr list;
    BitRegisterEntry e;
    e.Name = std::string(20, 'N');
    e.Description = std::string(200, 'D');
    e.Bits[0].Name = std::string(16, 'b');
    e.Bits[7].Description = std::string(300, 'd');
    list.Add(e);
    // Changing the local entry after Add must leave the stored copy alone.
    e.Name = "changed";
    const BitRegisterEntry* stored = list.Items(0);
    // The limits are 15 characters for a name, 160 for a description, 15 for a bit name and 250
    // for a bit description. A byte entry's name is cut at 160.
    EXPECT_EQ(stored->Name, std::string(15, 'N'));
    EXPECT_EQ(stored->Description.size(), 160u);
    EXPECT_EQ(stored->Bits[0].Name.size(), 15u);
    EXPECT_EQ(stored->Bits[7].Description.size(), 250u);

    TCRREGBytePtr bytes;
    ByteRegisterEntry b;
    b.Name = std::string(170, 'x');
    bytes.Add(b);
    EXPECT_EQ(bytes.Items(0)->Name.size(), 160u);
}

} // namespace
} // namespace qm::bench
