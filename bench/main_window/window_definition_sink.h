#pragma once
// The chip definition reader's effects on the bench program's windows: the
// main window's optional menu items, the options form's instrument controls
// and opto-coupler box, the RAM panel's banks, the register panel's page
// buttons and grids, and the ADC panel's controls.
// Controls are found by their names, so a window that does not have one
// (yet) is simply left alone.
#include "bench/forms/bench_forms.h"
#include "bench/chipdef/chip_definition_sink.h"

#include <QString>

class QWidget;

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class WindowDefinitionSink final : public ChipDefinitionSink {
public:
    explicit WindowDefinitionSink(BenchForms& forms) : forms_(forms) {}

    void checkAndDisablePhoto() override;
    void setOptionalGroupVisible(OptionalGroup group, bool visible) override;
    void setRamBankVisible(int bank, bool visible) override;
    void setRegisterPageButtonVisible(int page, bool visible) override;
    void resetRegisterGrid(RegisterGrid grid, int columns, int rows) override;
    void setRegisterGridRowCount(RegisterGrid grid, int rows) override;
    void setRegisterGridCell(RegisterGrid grid, int column, int row, const std::string& text) override;
    void setRegisterPanelCaption(const std::string& caption) override;
    void rebuildRegisterBitGrid(int page) override;
    void enableControl(std::string_view controlName) override;

private:
    void setMenuItemVisible(const QString& name, bool visible);
    platform::StringGrid* registerGrid(RegisterGrid grid) const;
    static void setChildVisible(QWidget* window, const QString& name, bool visible);

    BenchForms& forms_;
};

} // namespace qm::bench
