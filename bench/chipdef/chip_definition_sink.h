#pragma once
// What a chip definition load changes on the windows. The reader is plain
// code; the main window, the options form and the panels implement this so
// that the reader runs (and is tested) without any window.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

// Groups of optional menu items and options-form controls that a definition
// file shows with one keyword each; every load hides them all first.
enum class OptionalGroup : int { Fluke, Power, Enob, Continue, Chamber, RegisterTest, Count };
constexpr int kOptionalGroupCount = static_cast<int>(OptionalGroup::Count);

// An instrument's row on the options form. The form makes the row's
// controls from these names and the load shows or hides exactly these, so
// a row cannot have a control the definition never shows.
struct InstrumentRowSpec {
    std::string_view captionName;
    std::string_view caption; // UTF-8
    std::string_view portListName;
    std::string_view selectButtonName;
};

struct OptionalGroupItems {
    std::string_view keyword;
    std::vector<std::string_view> menuItems; // main window menu item names
    std::optional<InstrumentRowSpec> instrumentRow;
    // The options form control names: the instrument row's, if any.
    std::vector<std::string_view> optionControls() const;
};
const OptionalGroupItems& OptionalGroupContents(OptionalGroup group);

// The register panel's grids.
enum class RegisterGrid : int { Bit /* SREG */, Byte /* SByteReg */, Word /* SWordReg */ };

class ChipDefinitionSink {
public:
    virtual ~ChipDefinitionSink() = default;

    // Options form: the opto-coupler box "Photo" is checked and disabled.
    virtual void checkAndDisablePhoto() {}
    virtual void setOptionalGroupVisible(OptionalGroup /*group*/, bool /*visible*/) {}

    // RAM panel: bank panel PBank<n> and menu item RAMBANK<n>.
    virtual void setRamBankVisible(int /*bank*/, bool /*visible*/) {}

    // Register panel.
    virtual void setRegisterPageButtonVisible(int /*page*/, bool /*visible*/) {}
    virtual void resetRegisterGrid(RegisterGrid /*grid*/, int /*columns*/, int /*rows*/) {}
    virtual void setRegisterGridRowCount(RegisterGrid /*grid*/, int /*rows*/) {}
    virtual void setRegisterGridCell(RegisterGrid /*grid*/, int /*column*/, int /*row*/, const std::string& /*text*/) {}
    virtual void setRegisterPanelCaption(const std::string& /*caption*/) {}
    // Rebuild the bit grid for the chosen page from the lists and counts.
    virtual void rebuildRegisterBitGrid(int /*page*/) {}

    // ADC panel: enable the control of this name.
    virtual void enableControl(std::string_view /*controlName*/) {}
};

// A sink that ignores everything, for loads without windows.
class NullChipDefinitionSink final : public ChipDefinitionSink {};

} // namespace qm::bench
