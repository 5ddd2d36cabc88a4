/*
 * Records each call a chip definition load makes on the sink into public fields, so a test can
 * inspect them afterwards. Visibility setters store 1 for shown and -1 for hidden, and leave 0
 * where no call came. A grid reset sets that grid's row count and drops its cells. Cell writes
 * overwrite by grid, column and row, while captions, enabled controls and rebuilt pages accumulate
 * in call order. The cell and shown helpers read the recorded state back.
 */
#pragma once
// A chip definition sink that remembers what a load asked the windows to do.
#include "bench/chipdef/chip_definition_sink.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qm::bench::test {

class RecordingDefinitionSink : public ChipDefinitionSink {
public:
    int photoChecks = 0;
    std::array<int, kOptionalGroupCount> groupVisible{}; // -1 hidden, 1 shown, 0 untouched
    // Same encoding as groupVisible. at() throws std::out_of_range for a bank outside 0..4, and
    // the same holds for a page outside 0..3 below.
    std::array<int, 5> bankVisible{};
    std::array<int, 4> pageVisible{};
    // Last row count given per grid, whether by a reset or by setRegisterGridRowCount.
    std::map<RegisterGrid, int> gridRows;
    // Keyed by grid, then by (column, row). Only the last text written to a cell is kept.
    std::map<std::pair<RegisterGrid, std::pair<int, int>>, std::string> cells;
    std::vector<std::string> captions;
    std::set<std::string> enabled;
    std::vector<int> rebuiltPages;

    void checkAndDisablePhoto() override { ++photoChecks; }
    void setOptionalGroupVisible(OptionalGroup g, bool v) override { groupVisible[static_cast<std::size_t>(g)] = v ? 1 : -1; }
    void setRamBankVisible(int bank, bool v) override { bankVisible.at(static_cast<std::size_t>(bank)) = v ? 1 : -1; }
    void setRegisterPageButtonVisible(int page, bool v) override { pageVisible.at(static_cast<std::size_t>(page)) = v ? 1 : -1; }
    void resetRegisterGrid(RegisterGrid grid, int /*columns*/, int rows) override
    {
        gridRows[grid] = rows;
        // A reset starts the grid empty, so cells written before it are not reported after it.
        // Other grids keep their cells.
        std::erase_if(cells, [grid](const auto& cell) { return cell.first.first == grid; });
    }
    void setRegisterGridRowCount(RegisterGrid grid, int rows) override { gridRows[grid] = rows; }
    void setRegisterGridCell(RegisterGrid grid, int column, int row, const std::string& text) override
    {
        cells[{grid, {column, row}}] = text;
    }
    void setRegisterPanelCaption(const std::string& caption) override { captions.push_back(caption); }
    void rebuildRegisterBitGrid(int page) override { rebuiltPages.push_back(page); }
    void enableControl(std::string_view name) override { enabled.insert(std::string(name)); }

    // Returns an empty string for a cell not written since its grid was last reset.
    std::string cell(RegisterGrid grid, int column, int row) const
    {
        const auto it = cells.find({grid, {column, row}});
        return it == cells.end() ? std::string() : it->second;
    }
    // False both for a hidden group and for a group never touched.
    bool shown(OptionalGroup g) const { return groupVisible[static_cast<std::size_t>(g)] == 1; }
};

} // namespace qm::bench::test
