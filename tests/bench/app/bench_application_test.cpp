/*
 * Checks start-up and close of the application through the logging fixture. This covers the exact
 * order of creation, handlers and activation, and the hidden children's closes followed by the
 * settings and step-file loads. It also covers when QmADC.cfg is written, when it is applied, and
 * how it is rewritten on close, plus how an out-of-range sample count is repaired. Files are
 * handled as raw bytes so line ends and byte order marks reach the loader exactly as written.
 * Looping tests reset the application at the end of each pass so the next pass starts a new one.
 */
#include "tests/bench/app/bench_app_fixture.h"

#include "platform/text_file.h"

#include <QAction>

#include <algorithm>
#include <fstream>

namespace {

using namespace qm::bench;
using namespace qm::bench::testing_support;

// Reads the file whole. istreambuf_iterator skips no whitespace, and a file that cannot be opened
// gives an empty string.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps "\r\n" untranslated. The temporary stream is flushed and closed at the end of
// the statement.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The child close handlers in the order start-up hides the children. TQm_BASE and the main panel
// are not among them.
const std::vector<std::string> kChildCloses = {
    "TADCForm.FormClose", "TQm_RAM.FormClose", "TQm_Reg2.FormClose", "TOption.FormClose",
    "TAnxADC.FormClose",  "TFLUKE.FormClose",  "TFPower.FormClose",  "TTMP.FormClose",
};

// TQm_UP appears only as a creation because the factory logs nothing else for it. Activation comes
// after the last FormCreate.
TEST_F(BenchAppTest, CreatesTheFormsInOrderEachHandlerRightAfterItsFormThenStartsUp)
{
    startApp();
    std::vector<std::string> expected = {
        "create TMainPanel", "TMainPanel.FormCreate",
        "create TQm_BASE",   "TQm_BASE.FormCreate",
        "create TQm_UP",
        "create TOption",    "TOption.FormCreate",
        "create TQm_RAM",    "TQm_RAM.FormCreate",
        "create TQm_Reg2",   "TQm_Reg2.FormCreate",
        "create TADCForm",   "TADCForm.FormCreate",
        "create TQmPopSelHex", "TQmPopSelHex.FormCreate",
        "create TAnxADC",    "TAnxADC.FormCreate",
        "create TWeightCAL", "TWeightCAL.FormCreate",
        "create TFLUKE",     "TFLUKE.FormCreate",
        "create TFPower",    "TFPower.FormCreate",
        "create TTMP",       "TTMP.FormCreate",
        "TMainPanel.FormActivate",
    };
    // Start-up hides every child, loads the settings (and with them the
    // chip), then the step file.
    expected.insert(expected.end(), kChildCloses.begin(), kChildCloses.end());
    // The settings load runs GetSELUP once, after every child has closed and before the step file
    // is read.
    expected.push_back("TOption.GetSELUP kind=5");
    expected.push_back("TWeightCAL.LoadConfig StepADC.txt");
    EXPECT_EQ(log.entries, expected);

    const BenchForms& f = forms();
    for (const QWidget* form : std::initializer_list<const QWidget*>{
             f.QmRam, f.QmReg2, f.ADCForm, f.Option, f.AnxADC, f.FLUKE, f.FPower, f.TMP})
        EXPECT_FALSE(form->isVisible()) << form->objectName().toStdString();
    EXPECT_TRUE(f.QmBase->RegisterListsExist());
    EXPECT_EQ(app->context().programFolder, folder.folder());
}

// The handles are seeded with 0 and the adapter is marked open before CreateForms, so passing
// proves creation overwrites these values instead of relying on their initial state.
TEST_F(BenchAppTest, CreationMarksBothChipLinksClosedAndShowsTheVersionCaption)
{
    makeApp();
    chip().ChipLink.Handle = 0;
    chip().UsbDev.Handle = 0;
    chip().UsbDev.Opened = true;
    app->CreateForms();
    EXPECT_EQ(chip().ChipLink.Handle, kNoHandle);
    EXPECT_FALSE(chip().ChipLink.Opened);
    EXPECT_EQ(chip().UsbDev.Handle, kNoHandle);
    EXPECT_FALSE(chip().UsbDev.Opened);
    EXPECT_EQ(main().windowTitle(), "QM720x ENOB V1.3");
    EXPECT_EQ(chip().InterfaceKind, kLinkRs232);
    // The status bar is where the program reports from now on.
    EXPECT_EQ(app->context().status, static_cast<StatusSink*>(&main()));
}

TEST_F(BenchAppTest, FirstStartWritesTheSettingsFileReadsItAndRunsOnTheQm7200Link)
{
    ASSERT_FALSE(std::filesystem::exists(settingsPath()));
    startApp();
    // The version line, then every group from the defaults; read back at once.
    const std::string written = readBytes(settingsPath());
    // rfind with position 0 matches only at the start of the string, which makes this a
    // starts-with check.
    EXPECT_EQ(written.rfind("QM720x ENOB V1.3\r\n   0   0", 0), 0u) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 26);
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
    EXPECT_TRUE(log.contains("TOption.GetSELUP kind=5"));
    EXPECT_EQ(chip().ChipIndex, 0);
}

TEST_F(BenchAppTest, AChipThatChoosesAnotherLinkStillStartsOnTheQm7200Link)
{
    makeApp();
    app->CreateForms();
    // A 52R40 chip's definition switches to the Special link while loading.
    factoryView->option->onGetSELUP = [](BenchContext& c) { c.state.ChipState.InterfaceKind = kLinkSpecial; };
    main().FormActivate();
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
}

TEST_F(BenchAppTest, AcceptsTheVersionLineWithEitherLineEndOrAByteOrderMark)
{
    // Covers CRLF, a bare LF, no line end, a UTF-8 byte order mark, and a version line followed by
    // a group line.
    for (const std::string content : {"QM720x ENOB V1.3\r\n", "QM720x ENOB V1.3\n", "QM720x ENOB V1.3",
                                      "\xEF\xBB\xBFQM720x ENOB V1.3\r\n", "QM720x ENOB V1.3\r\n   1   0\r\n"}) {
        SCOPED_TRACE(content);
        log.entries.clear();
        writeBytes(settingsPath(), content);
        startApp();
        EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
        EXPECT_TRUE(log.contains("TOption.GetSELUP kind=5"));
        // Destroys this pass's application so the next pass builds and starts its own.
        app.reset();
    }
}

TEST_F(BenchAppTest, AnotherFirstLineAppliesNothingUntilTheCloseRewritesTheFile)
{
    // Each line differs from the version line only in number, case, a trailing or leading space,
    // emptiness, or a leading blank line. None of them may apply any group.
    const std::string lines[] = {
        "QM720x ENOB V1.2", "qm720x enob v1.3", "QM720x ENOB V1.3 ", " QM720x ENOB V1.3",
        "QM720X ENOB V1.3", "", "\r\nQM720x ENOB V1.3",
    };
    for (const std::string& first : lines) {
        SCOPED_TRACE(first);
        log.entries.clear();
        const std::string content = first + "\r\n   3   0  15   5   0\r\n";
        writeBytes(settingsPath(), content);
        startApp();
        EXPECT_EQ(chip().InterfaceKind, kLinkRs232);
        for (const std::string& entry : log.entries)
            EXPECT_EQ(entry.find("GetSELUP"), std::string::npos);
        // Every menu keeps its designed visibility: none was hidden.
        for (const char* item : {"Memu_File", "SaveFluke1", "DownloadReg1", "Menu_ReadAdc", "Regist", "Fluke1",
                                 "Power1", "USBScan", "Menu_ReadRAM"})
            EXPECT_TRUE(main().MenuItem(item)->isVisible()) << item;
        // The file is still byte-identical before the close.
        EXPECT_EQ(readBytes(settingsPath()), content);
        // Closing writes the current state in this version's layout.
        main().close();
        // The close rewrites the file from the current state, so it starts "   0   0" and not with
        // the rejected file's "   3".
        EXPECT_EQ(readBytes(settingsPath()).rfind("QM720x ENOB V1.3\r\n   0   0  ", 0), 0u);
        app.reset();
    }
}

TEST_F(BenchAppTest, ClosingWritesBackWhatAShortFileHeldAndTheRestFromTheState)
{
    const std::string part = "QM720x ENOB V1.3\r\n   2   0   3   1   2\r\nTRUE\r\n";
    writeBytes(settingsPath(), part);
    startApp();
    main().close();
    const std::string full = readBytes(settingsPath());
    // Chip 2 on the QM7200 link with the forced port, baud and parity; the
    // first flag as read, the next from the defaults.
    EXPECT_EQ(full.rfind("QM720x ENOB V1.3\r\n   2   5  15   5   0\r\nTRUE\r\nFALSE\r\n", 0), 0u) << full;
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 26);
}

TEST_F(BenchAppTest, ASettingsFileThatCannotBeReadLeavesTheLinkOnRs232AndIsLeftAlone)
{
    // Something that exists under the file's name but is no readable file.
    std::filesystem::create_directory(settingsPath());
    startApp();
    EXPECT_EQ(chip().InterfaceKind, kLinkRs232);
    EXPECT_FALSE(log.contains("TOption.GetSELUP kind=5"));
    main().close();
    EXPECT_TRUE(std::filesystem::is_directory(settingsPath()));
}

TEST_F(BenchAppTest, StartUpBringsTheSampleCountIntoRange)
{
    struct Case {
        std::int32_t stored;
        std::int32_t expected;
    };
    // Values below 256, above 65536, zero and negative all become 256, while 256, 1024 and 65536
    // are kept. For example, 70000 becomes 256 rather than 65536, and 255 becomes 256.
    const Case cases[] = {{128, 256}, {70000, 256}, {256, 256}, {65536, 65536}, {255, 256},
                          {65537, 256}, {1024, 1024}, {0, 256}, {-1, 256}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.stored);
        // A first start each time: the settings file is written from the forms.
        std::filesystem::remove(settingsPath());
        makeApp();
        app->context().state.Acq.SampleCount = c.stored;
        app->Start();
        EXPECT_EQ(app->context().state.Acq.SampleCount, c.expected);
        app.reset();
    }
}

TEST_F(BenchAppTest, EachRunStartsFromFreshState)
{
    startApp();
    // These changes belong to the first application only. The second start must not see them.
    chip().RegImage[10] = 0x5A;
    chip().InterfaceKind = kLinkSpecial;
    app.reset();
    startApp();
    EXPECT_EQ(chip().RegImage[10], 0);
    EXPECT_EQ(chip().InterfaceKind, kLinkQm7200);
}

} // namespace
