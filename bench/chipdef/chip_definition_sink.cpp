/*
 * Holds the fixed table of optional groups. Each group has a definition keyword, the main-window
 * menu items it shows, and an optional instrument row on the options form.
 */
#include "bench/chipdef/chip_definition_sink.h"

namespace qm::bench {

const OptionalGroupItems& OptionalGroupContents(OptionalGroup group)
{
    // The table is indexed by the OptionalGroup value, so its order must follow the enum.
    static const std::array<OptionalGroupItems, kOptionalGroupCount> kGroups = {{
        {"#FLUKE", {"Fluke1", "SaveFluke1", "DownLoadFluke1"},
            InstrumentRowSpec{"Label8", "======================Fluke5500===================", "FlukeCOM", "FlukeSelect"}},
        {"#POWER", {"Power1", "SavePower1", "DownloadPower1"},
            InstrumentRowSpec{"Label13", "======================Power Supply=================", "PowerCOM",
                "PowerSelect"}},
        {"#ENOB", {"Menu_ReadAdc"}, std::nullopt},
        {"#CONTINUE", {"Regist"}, std::nullopt},
        {"#CHAMBER", {},
            InstrumentRowSpec{"Label6", "======================Chamber=================", "ChamberCOM", "ChamberSelect"}},
        {"#REGISTERTEST", {"Memu_File", "SaveReg1", "DownloadReg1"}, std::nullopt},
    }};
    int i = static_cast<int>(group);
    // Any value out of range, including Count, falls back to the first entry, the Fluke group.
    if (i < 0 || i >= kOptionalGroupCount)
        i = 0;
    return kGroups[static_cast<std::size_t>(i)];
}

std::vector<std::string_view> OptionalGroupItems::optionControls() const
{
    // Enob, Continue and RegisterTest have no instrument row, so they show no options-form
    // controls.
    if (!instrumentRow)
        return {};
    // Only control names are listed here; the caption text itself is not one.
    return {instrumentRow->captionName, instrumentRow->portListName, instrumentRow->selectButtonName};
}

} // namespace qm::bench
