#include "bench/chipdef/chip_definition_sink.h"

namespace qm::bench {

const OptionalGroupItems& OptionalGroupContents(OptionalGroup group)
{
    static const std::array<OptionalGroupItems, kOptionalGroupCount> kGroups = {{
        {"#FLUKE", {"Fluke1", "SaveFluke1", "DownLoadFluke1"}, {"Label8", "FlukeCOM", "FlukeSelect"}},
        {"#POWER", {"Power1", "SavePower1", "DownloadPower1"}, {"Label13", "PowerCOM", "PowerSelect"}},
        {"#ENOB", {"Menu_ReadAdc"}, {}},
        {"#CONTINUE", {"Regist"}, {}},
        {"#CHAMBER", {}, {"Label6", "ChamberCOM", "ChamberSelect"}},
        {"#REGISTERTEST", {"Memu_File", "SaveReg1", "DownloadReg1"}, {}},
    }};
    int i = static_cast<int>(group);
    if (i < 0 || i >= kOptionalGroupCount)
        i = 0;
    return kGroups[static_cast<std::size_t>(i)];
}

} // namespace qm::bench
