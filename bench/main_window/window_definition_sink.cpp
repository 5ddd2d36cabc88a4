/*
 * Carries out the chip definition reader's requests on the bench windows held in BenchForms. It
 * looks up widgets and actions by object name and sets their visibility, checked or enabled state,
 * grid sizes, cells or caption. Every method first checks that its window exists and then that the
 * named child was found, so a request for an absent window or control does nothing. Register grids
 * are looked up by name again on each call through registerGrid, so no widget pointer is kept
 * between requests.
 */
#include "bench/main_window/window_definition_sink.h"

#include "bench/panels/adc_panel.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "platform/qt/string_grid.h"

#include <QAbstractButton>
#include <QAction>

namespace qm::bench {

namespace {
QString text(std::string_view name)
{
    // Builds the string from data and size, so the view need not end in a null character; the
    // bytes are read as UTF-8.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
} // namespace

void WindowDefinitionSink::checkAndDisablePhoto()
{
    if (!forms_.Option)
        return;
    // The photo box ends up ticked and greyed out, so the user cannot untick it afterwards.
    if (auto* photo = forms_.Option->findChild<QAbstractButton*>(QStringLiteral("Photo"))) {
        photo->setChecked(true);
        photo->setEnabled(false);
    }
}

void WindowDefinitionSink::setMenuItemVisible(const QString& name, bool visible)
{
    if (!forms_.MainPanel)
        return;
    if (QAction* item = forms_.MainPanel->MenuItem(name))
        item->setVisible(visible);
}

void WindowDefinitionSink::setChildVisible(QWidget* window, const QString& name, bool visible)
{
    if (!window)
        return;
    if (auto* child = window->findChild<QWidget*>(name))
        child->setVisible(visible);
}

void WindowDefinitionSink::setOptionalGroupVisible(OptionalGroup group, bool visible)
{
    const OptionalGroupItems& items = OptionalGroupContents(group);
    // Menu items are looked up on the main panel and option controls on the options form, each
    // name on its own; a missing one is skipped without stopping the loop.
    for (std::string_view name : items.menuItems)
        setMenuItemVisible(text(name), visible);
    for (std::string_view name : items.optionControls())
        setChildVisible(forms_.Option, text(name), visible);
}

void WindowDefinitionSink::setRamBankVisible(int bank, bool visible)
{
    // Bank 2, for instance, shows or hides the child "PBank2" and every action named "RAMBANK2" on
    // the RAM panel.
    setChildVisible(forms_.QmRam, QStringLiteral("PBank%1").arg(bank), visible);
    if (forms_.QmRam) {
        const auto items = forms_.QmRam->findChildren<QAction*>(QStringLiteral("RAMBANK%1").arg(bank));
        for (QAction* item : items)
            item->setVisible(visible);
    }
}

void WindowDefinitionSink::setRegisterPageButtonVisible(int page, bool visible)
{
    // Pages 0 to 3 map to these names, matched exactly as spelled, case included; any other page
    // is ignored.
    static const char* const kButtons[] = {"PPage1", "PPAGE2", "PPAGE3", "PPAGE4"};
    if (page >= 0 && page < 4)
        setChildVisible(forms_.QmReg2, QString::fromLatin1(kButtons[page]), visible);
}

platform::StringGrid* WindowDefinitionSink::registerGrid(RegisterGrid grid) const
{
    if (!forms_.QmReg2)
        return nullptr;
    // Bit gives "SREG", Byte gives "SByteReg" and every other grid kind gives "SWordReg".
    const char* name = grid == RegisterGrid::Bit ? "SREG" : grid == RegisterGrid::Byte ? "SByteReg" : "SWordReg";
    return forms_.QmReg2->findChild<platform::StringGrid*>(QString::fromLatin1(name));
}

void WindowDefinitionSink::resetRegisterGrid(RegisterGrid grid, int columns, int rows)
{
    if (platform::StringGrid* g = registerGrid(grid)) {
        // Columns are set before rows, both to the definition's counts.
        g->SetColCount(columns);
        g->SetRowCount(rows);
    }
}

void WindowDefinitionSink::setRegisterGridRowCount(RegisterGrid grid, int rows)
{
    if (platform::StringGrid* g = registerGrid(grid))
        g->SetRowCount(rows);
}

void WindowDefinitionSink::setRegisterGridCell(RegisterGrid grid, int column, int row, const std::string& text)
{
    platform::StringGrid* g = registerGrid(grid);
    // Cells outside the grid's current size are dropped: with 3 columns, column 3 is ignored, so a
    // grid must be sized by resetRegisterGrid or setRegisterGridRowCount before it is filled.
    if (g && column >= 0 && column < g->ColCount() && row >= 0 && row < g->RowCount())
        g->SetCells(column, row, QString::fromStdString(text));
}

void WindowDefinitionSink::setRegisterPanelCaption(const std::string& caption)
{
    if (forms_.QmReg2)
        forms_.QmReg2->setWindowTitle(QString::fromStdString(caption));
}

void WindowDefinitionSink::rebuildRegisterBitGrid(int /*page*/)
{
    // The page is the definition's RegPage, which the panel reads itself.
    if (forms_.QmReg2)
        forms_.QmReg2->SWSREG();
}

void WindowDefinitionSink::enableControl(std::string_view controlName)
{
    if (!forms_.ADCForm)
        return;
    // This only ever enables a control; nothing in this sink disables an ADC panel control again.
    if (auto* control = forms_.ADCForm->findChild<QWidget*>(text(controlName)))
        control->setEnabled(true);
}

} // namespace qm::bench
