// Start-up and close of the whole program with its real forms: the settings
// file, the chip list and the shipped chip definitions, the step file.
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "bench/analysis/analysis_form.h"

#include "bench/files/settings_file.h"

#include "bench/panels/adc_panel_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;

// Splits on LF and drops one trailing CR per line, so CRLF and LF files give the same lines.
// std::getline adds no empty entry after a final line end.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The menu items that a chip load can show or hide. visibleChipMenus keeps this order, so tests
// can compare whole lists.
const std::vector<std::string> kChipDependentMenus = {"Memu_File", "SaveFluke1", "SaveReg1", "SavePower1",
    "DownLoadFluke1", "DownloadReg1", "DownloadPower1", "Menu_ReadAdc", "Regist", "Fluke1", "Power1"};

class StartupTest : public EmulatedBenchApp {
protected:
    std::vector<std::string> visibleChipMenus()
    {
        std::vector<std::string> shown;
        for (const std::string& name : kChipDependentMenus)
            if (menu(name.c_str())->isVisible())
                shown.push_back(name);
        return shown;
    }
};

// No settings file exists, so the start writes a 26-line file. Chip 0 from the shipped chip list
// has every optional section, which leaves all the chip menus visible. The photo box ends up
// checked but disabled, and the step file is created too.
TEST_F(StartupTest, AnEmptyFolderGetsASettingsFileAndChipZeroOnTheQm7200Link)
{
    copyShippedDefinitions();
    start();
    const auto lines = linesOf(fileBytes(settingsPath()));
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "QM720x ENOB V1.3");
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
    EXPECT_EQ(chip().ChipIndex, 0);
    EXPECT_EQ(definition().ProductName, "QM7206");
    // Chip 0 names every optional section.
    EXPECT_EQ(visibleChipMenus(), kChipDependentMenus);
    EXPECT_TRUE(definition().field(AdcField::PGA).Defined);
    // Entry 7 of the PGA gain table is 128.
    EXPECT_EQ(definition().PgaGainTable[7], 128);
    TOption& option = *forms().Option;
    ASSERT_EQ(option.CbSeluP->count(), 2);
    // The two list texts come from the shipped chip list, not from the built-in defaults.
    EXPECT_EQ(option.CbSeluP->itemText(0), "7206  (16K)");
    EXPECT_EQ(option.CbSeluP->itemText(1), "52R40  (2K)");
    EXPECT_TRUE(option.Photo->isChecked());
    EXPECT_FALSE(option.Photo->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(stepPath()));
}

TEST_F(StartupTest, ChoosingAChipLoadsItsDefinitionAndItsMenus)
{
    copyShippedDefinitions("include"); // a folder name in other letter case
    start();
    ASSERT_EQ(definition().ProductName, "QM7206");
    QComboBox* list = forms().Option->CbSeluP;
    list->setCurrentIndex(1);
    // setCurrentIndex does not emit QComboBox::activated, so the test emits the signal itself, as
    // a user's choice would.
    emit list->activated(1);
    EXPECT_EQ(chip().ChipIndex, 1);
    EXPECT_EQ(definition().ProductName, "52R40");
    // The 52R40 runs on the Special link; choosing another chip keeps it.
    EXPECT_EQ(chip().InterfaceKind, kLinkSpecial);
    EXPECT_EQ(visibleChipMenus(), (std::vector<std::string>{"Menu_ReadAdc", "Regist"}));
    // The 52R40 definition puts DCSET at register 0x33, unlike the QM7206.
    EXPECT_EQ(definition().field(AdcField::DCSET).Address, 0x33);

    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_EQ(definition().ProductName, "QM7206");
    EXPECT_EQ(chip().InterfaceKind, kLinkSpecial);
    EXPECT_EQ(visibleChipMenus(), kChipDependentMenus);
}

// No definitions are copied, so the Option list falls back to its 64 built-in texts. Nothing is
// loaded, no chip menu is shown and the link stays QM7200.
TEST_F(StartupTest, WithoutAChipListTheDefaultTextsAreOfferedAndNothingLoads)
{
    start();
    EXPECT_EQ(forms().Option->CbSeluP->count(), 64);
    EXPECT_EQ(forms().Option->CbSeluP->itemText(3), "52R40  (2k)");
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
    EXPECT_TRUE(definition().ProductName.empty());
    EXPECT_TRUE(visibleChipMenus().empty());
    EXPECT_FALSE(forms().Option->LastLoad().loaded);
}

TEST_F(StartupTest, AnotherFirstLineLeavesTheRs232LinkAndLoadsNoChip)
{
    copyShippedDefinitions();
    const std::string content = "QM720x ENOB V1.2\r\n   1   5  15   5   0\r\n";
    putFileBytes(settingsPath(), content);
    start();
    EXPECT_EQ(chip().InterfaceKind, kLinkRs232);
    EXPECT_EQ(chip().ChipIndex, 0);
    EXPECT_TRUE(definition().ProductName.empty());
    // The old-version file stops any chip load, so the menus keep their initial visibility.
    EXPECT_EQ(visibleChipMenus(), kChipDependentMenus); // none was hidden by a load
    // The start reads the V1.2 file but does not rewrite it.
    EXPECT_EQ(fileBytes(settingsPath()), content);
    // The next close writes the current state in this version's layout.
    closeMain();
    const auto lines = linesOf(fileBytes(settingsPath()));
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "QM720x ENOB V1.3");
}

TEST_F(StartupTest, ChoicesSurviveACloseAndTheNextStart)
{
    copyShippedDefinitions();
    start();
    TADCForm& panel = adc();
    panel.TXADCOMD->setCurrentIndex(1);
    emit panel.TXADCOMD->activated(1);
    panel.TXADCObit->setCurrentIndex(16);
    emit panel.TXADCObit->activated(16);
    QComboBox* list = forms().Option->CbSeluP;
    list->setCurrentIndex(1);
    emit list->activated(1);
    // These values are changed directly in the state and forms, not through widgets. They must
    // still reach the settings and step files written at close.
    state().Settings.Flags = {true, false, true, false, false, true};
    forms().AnxADC->CalReference = 123456;
    forms().AnxADC->CalReading = 7890;
    state().Acq.ScaleRegSet = {1, 2, 3, 4, 5, 6};
    forms().WeightCAL->Settings().ChannelEnabled[2] = true;
    forms().WeightCAL->Settings().Channels[0].Values[0] = 77;
    forms().WeightCAL->Settings().EvStepLenIndex = 4;

    // Each checked value must come back from the files after the new start.
    restart();
    EXPECT_EQ(chip().ChipIndex, 1);
    EXPECT_EQ(definition().ProductName, "52R40");
    // The 52R40 selects the Special link when chosen, but the start replaces it with QM7200
    // together with the forced COM and baud indexes.
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200); // the chip's own link is overruled at start
    EXPECT_EQ(chip().ComIndex, kForcedComIndex);
    EXPECT_EQ(chip().BaudIndex, kForcedBaudIndex);
    EXPECT_EQ(adc().OutMode, 1);
    EXPECT_EQ(adc().OutBitsIndex, 16);
    EXPECT_EQ(adc().TXADCOMD->currentIndex(), 1);
    EXPECT_EQ(adc().TXADCObit->currentIndex(), 16);
    EXPECT_EQ(state().Acq.AdcDivisor, 1);
    EXPECT_EQ(state().Settings.Flags, (std::array<bool, 6>{true, false, true, false, false, true}));
    EXPECT_EQ(forms().AnxADC->CalReference, 123456);
    EXPECT_EQ(forms().AnxADC->CalReading, 7890);
    EXPECT_EQ(state().Acq.ScaleRegSet, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(forms().WeightCAL->Settings().ChannelEnabled[2]);
    EXPECT_EQ(forms().WeightCAL->Settings().Channels[0].Values[0], 77);
    EXPECT_EQ(forms().WeightCAL->Settings().EvStepLenIndex, 4);
    // Channel 5 is untouched by this test, so its value is whatever the new start leaves.
    EXPECT_EQ(forms().WeightCAL->Settings().Channels[5].SamplesPerStep, 16);
}

// Without any definitions, the first start writes a 12-line step file that begins with "   2   0".
// The close writes byte-for-byte the same file.
TEST_F(StartupTest, AFirstStartAndItsCloseWriteTheSameStepFile)
{
    start();
    const std::string first = fileBytes(stepPath());
    ASSERT_EQ(linesOf(first).size(), 12u);
    EXPECT_EQ(linesOf(first)[0], "   2   0");
    closeMain();
    EXPECT_EQ(fileBytes(stepPath()), first);
}

TEST_F(StartupTest, FilesThatCannotBeReadOrWrittenAreReportedAndLeftInPlace)
{
    // Something under each file's name that is no file.
    std::filesystem::create_directory(settingsPath());
    std::filesystem::create_directory(stepPath());
    start();
    EXPECT_EQ(chip().InterfaceKind, kLinkRs232);
    // Both files are named in the status bar; no box holds up the start.
    const std::string status = main().statusText(0);
    EXPECT_NE(status.find("QmADC.cfg"), std::string::npos) << status;
    EXPECT_NE(status.find("StepADC.txt"), std::string::npos) << status;
    // Start-up problems go only to the status bar, so no message box is counted yet.
    EXPECT_EQ(dialogs.count(qm::platform::ScriptedDialogService::Kind::Message), 0);
    closeMain();
    // One box at close names both files that were not saved.
    ASSERT_EQ(dialogs.count(qm::platform::ScriptedDialogService::Kind::Message), 1);
    const std::string told = dialogs.calls().back().message.text.toStdString();
    EXPECT_NE(told.find("QmADC.cfg"), std::string::npos) << told;
    EXPECT_NE(told.find("StepADC.txt"), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::is_directory(settingsPath()));
    EXPECT_TRUE(std::filesystem::is_directory(stepPath()));
}

TEST_F(StartupTest, ProblemsInsideTheTwoFilesAreReportedTheSameWay)
{
    // A settings group and a step line that hold too few numbers.
    putFileBytes(settingsPath(), "QM720x ENOB V1.3\r\n   0   0\r\n");
    std::string step = "   2   0\r\n   1   0\r\n";
    putFileBytes(stepPath(), step);
    start();
    const std::string status = main().statusText(0);
    EXPECT_NE(status.find("QmADC.cfg line 2"), std::string::npos) << status;
    EXPECT_NE(status.find("StepADC.txt line 2"), std::string::npos) << status;
    EXPECT_EQ(dialogs.count(qm::platform::ScriptedDialogService::Kind::Message), 0);
}

TEST_F(StartupTest, AChipWithoutAnAdcSectionClearsTheThirdFlag)
{
    std::filesystem::create_directory(folder.file("INCLUDE"));
    putFileBytes(folder.file("INCLUDE") / "QmSel.INC", "plain.def  PLAIN  (1K)\r\n");
    // The PLAIN definition has product and ENOB sections and nothing else. Loading it clears
    // Flags[2], keeps Flags[1] and leaves only Menu_ReadAdc visible.
    putFileBytes(folder.file("INCLUDE") / "Plain.Def", "#PRODUCT\r\nPLAIN\r\n#ENOB\r\n");
    putFileBytes(settingsPath(), "QM720x ENOB V1.3\r\n   0   0   0   0   0\r\nTRUE\r\nTRUE\r\nTRUE\r\nTRUE\r\n");
    start();
    EXPECT_EQ(definition().ProductName, "PLAIN");
    EXPECT_EQ(state().Settings.Flags[1], true);
    EXPECT_EQ(state().Settings.Flags[2], false);
    EXPECT_EQ(visibleChipMenus(), (std::vector<std::string>{"Menu_ReadAdc"}));
}

TEST_F(StartupTest, TheShippedChipEnablesTheAdcPanelsControlsAndDrawsItsImage)
{
    copyShippedDefinitions();
    start();
    TADCForm& p = adc();
    const std::vector<QWidget*> controls = {p.PEXOSC, p.TXLDO, p.ENLDO, p.PREFOS, p.PSDOH, p.PVINP1, p.PVINN2,
        p.PTemp, p.TXDCSET, p.INXButtons[0], p.INXButtons[3], p.TXINX, p.TXADGN, p.TXPGAGNS, p.PFRb, p.COMOSR,
        p.PENRB, p.PENADC};
    // The controls are disabled first, so the only thing that can re-enable them is the chip load
    // that follows.
    for (QWidget* w : controls)
        w->setEnabled(false);
    p.TXADC->setEnabled(false); // no wiring line enables the result
    QComboBox* list = forms().Option->CbSeluP;
    list->setCurrentIndex(0);
    emit list->activated(0);
    for (QWidget* w : controls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(p.TXADC->isEnabled());
    // QM7206: PGA is bits 7..5 of register 1, DCSET bits 7..4 of register 2.
    chip().RegImage[1] = 0x60;
    chip().RegImage[2] = 0x50;
    p.DataUpdate();
    EXPECT_EQ(p.TXPGAGNS->text(), "x 8");
    EXPECT_EQ(p.TXDCSETS->text(), "+4/8*VRE");
}

TEST_F(StartupTest, AfterAConnectionThePanelWritesTheShippedChipsRegistersOnTheQm7200Link)
{
    startConnectedOnQm7200Link();
    // gtest does not stop a test after a fatal failure inside a helper, so the test checks for one
    // here before using the connection.
    ASSERT_FALSE(HasFatalFailure());
    chip().RegImage[0] = 0x01; // TS on; ADCEN (bit 7) off
    adc().DataUpdate();
    // Clearing the wire first leaves only the frames that the toggle sends.
    backend.clearWire();
    adc().ToggleClick(AdcField::ADCEN);
    // Turning ADCEN on sets bit 7: 0x01 | 0x80 = 0x81. The expected frame ends with that new
    // register value, and the register image holds it afterwards.
    const std::vector<std::uint8_t> write = {0xC4, 0x00, 0x00, 0x00, 0x08, 0x81};
    const auto frames = backend.commandFrames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const std::vector<std::uint8_t>& f) {
        return f.size() >= write.size() && std::equal(write.begin(), write.end(), f.begin());
    }));
    EXPECT_EQ(chip().RegImage[0], 0x81);
    EXPECT_TRUE(adc().PENADC->isOn());
}

} // namespace
