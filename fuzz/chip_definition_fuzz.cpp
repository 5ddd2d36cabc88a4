// Any bytes as a chip definition file, read twice (the second load runs over
// what the first left), with a sink that checks every index it is given.
#include "bench/chipdef/definition_reader.h"
#include "platform/text_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace qm::bench;

// Aborts instead of returning, so the fuzzer reports any broken rule as a crash.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Each callback aborts when the reader hands it an index outside its table. The grid row limit is
// twice the number of nine-cell rows that kRegisterListMax entries fill, plus one row.
class CheckingSink final : public ChipDefinitionSink {
public:
    void setRamBankVisible(int bank, bool) override { check(bank >= 0 && bank < kRamBankCount); }
    void setRegisterPageButtonVisible(int page, bool) override { check(page >= 0 && page < kRegisterPageCount); }
    void setRegisterGridRowCount(RegisterGrid, int rows) override { check(rows >= 0 && rows <= 2 * (kRegisterListMax / 9 + 1)); }
    void setRegisterGridCell(RegisterGrid, int column, int row, const std::string&) override
    {
        check(column >= 0 && column < 9 && row >= 0 && row < 2 * (kRegisterListMax / 9 + 1));
    }
    void rebuildRegisterBitGrid(int page) override { check(page >= 0 && page < kRegisterPageCount); }
    void setOptionalGroupVisible(OptionalGroup group, bool) override
    {
        check(static_cast<int>(group) >= 0 && static_cast<int>(group) < kOptionalGroupCount);
    }
};

// Runs after every load. The bit page counts must be non-negative and together need no more
// entries than the bit list holds. No list may exceed kRegisterListMax, and no gain entry may be
// zero. The selected bank and page must be in range, and every bit entry must exist within the
// name and text limits.
void checkTables(const ChipDefinition& def, const RegisterLists& lists)
{
    int pages = 0;
    for (const auto count : def.BitPageCounts) {
        check(count >= 0);
        pages += count;
    }
    check(pages <= lists.BitRegList.Count());
    check(lists.BitRegList.Count() <= kRegisterListMax);
    check(lists.ByteRegList.Count() <= kRegisterListMax);
    check(lists.WordRegList.Count() <= kRegisterListMax);
    for (const auto gain : def.PgaGainTable)
        check(gain != 0);
    for (const auto gain : def.AdgnGainTable)
        check(gain != 0);
    check(def.RamBank >= 0 && def.RamBank < kRamBankCount);
    check(def.RegPage >= 0 && def.RegPage < kRegisterPageCount);
    for (int i = 0; i < lists.BitRegList.Count(); ++i) {
        const auto* e = lists.BitRegList.Items(i);
        check(e && e->Name.size() <= kRegNameMax && e->Description.size() <= kRegTextMax);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = qm::platform::splitTextLines(text);
    ChipDefinition def;
    RegisterLists lists;
    std::uint16_t kind = 0;
    CheckingSink sink;
    // The starting bank runs from -1 to 5 and the page from 0 to 4, so some runs begin with a
    // selection out of range. For example, size 7 gives bank -1, and checkTables then requires the
    // load to leave it in range.
    def.RamBank = static_cast<std::int32_t>(size % 7) - 1;
    def.RegPage = static_cast<std::int32_t>(size % 5);
    // The second pass keeps def, lists and kind from the first, so one load runs over another's
    // results. Each pass calls prepareLoad before readDefinition.
    for (int load = 0; load < 2; ++load) {
        ChipDefinitionReader reader(def, lists, kind, sink);
        reader.prepareLoad();
        reader.readDefinition(lines);
        checkTables(def, lists);
    }
    // After both loads, kind may only be 0 or 2.
    check(kind == 0 || kind == 2);
    return 0;
}
