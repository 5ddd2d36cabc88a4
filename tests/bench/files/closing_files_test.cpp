// The files the close writes back (settings, step file, window placement):
// one start-up could not read as its kind keeps its old content beside it
// before it is written over, and what the close could not save is told
// before the window goes.
#include "bench/main_window/restore_win.h"
#include "platform/close_request.h"
#include "platform/qt/status_bar_panels.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace qm::bench {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using testing_support::putFileBytes;
using Kind = platform::ScriptedDialogService::Kind;

// One file the close rewrites: where it lies in the folder, the bytes start-up is given that it
// cannot read as that file, and the line the close must write first.
struct UnreadCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> file;
    std::string content;      // what start-up cannot read as that kind of file
    bool linkedFromOutside;   // the name is a link to a file outside the folder
    std::string ownFirstLine; // the first line the program writes there
};

// Lets gtest print a case by its name in test output rather than as raw bytes.
void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

// Its header line differs from QM720x ENOB V1.3, the one the program writes, so start-up does not
// take it as its own settings.
const std::string kOtherVersion = "QM720x ENOB V1.2\r\n   3   5  15   5   0\r\nTRUE\r\n";
const std::string kNotes = "shopping list\r\nmilk\r\n";

fs::path settingsFile(const fs::path& folder) { return folder / "QmADC.cfg"; }
fs::path stepFile(const fs::path& folder) { return folder / "StepADC.txt"; }
fs::path placementFile(const fs::path& folder) { return folder / "Qm7206HID.wst"; }

// Each of the three files is tried as a foreign file in place and as a symlink to a notes file
// outside the folder.
const UnreadCase kUnreadCases[] = {
    {"SettingsOfAnotherVersion", settingsFile, kOtherVersion, false, "QM720x ENOB V1.3"},
    {"SettingsLinkedToNotes", settingsFile, kNotes, true, "QM720x ENOB V1.3"},
    {"StepFileOfNoNumbers", stepFile, "garbage\r\n", false, "   2   0"},
    {"StepFileLinkedToNotes", stepFile, kNotes, true, "   2   0"},
    {"PlacementOfAnotherVersion", placementFile, "1.1\r\n1\r\nMainPanel\r\n   10   10  600  400    0    1\r\n", false,
        "1.10"},
    {"PlacementLinkedToNotes", placementFile, kNotes, true, "1.10"},
};

class UnreadFileTest : public testing_support::EmulatedBenchApp, public testing::WithParamInterface<UnreadCase> {
protected:
    fs::path file() { return GetParam().file(folder.path()); }
    // The copy's name is the file name plus .old, such as StepADC.txt.old.
    fs::path oldCopy() { return fs::path(file().string() + ".old"); }
    // The box the close opened, empty when none.
    std::string closeAndTell()
    {
        // Counting boxes before the close means only a box the close opened is returned; a second
        // box fails the test.
        const int before = dialogs.count(Kind::Message);
        closeMain();
        if (dialogs.count(Kind::Message) == before)
            return {};
        EXPECT_EQ(dialogs.count(Kind::Message), before + 1) << "one box at close";
        return dialogs.calls().back().message.text.toStdString();
    }
    std::string firstLine(const fs::path& path)
    {
        const std::string bytes = fileBytes(path);
        // Takes the text up to the first CR LF; substr with npos keeps the whole contents when
        // there is none.
        return bytes.substr(0, bytes.find("\r\n"));
    }
};

TEST_P(UnreadFileTest, KeepsTheOldContentBesideItOnceAndSaysSo)
{
    qm::test::TempDir outside;
    // In the linked cases the foreign bytes live outside the folder and the program's name is a
    // link to them, so every later check reads target.
    const fs::path target = GetParam().linkedFromOutside ? outside.file("notes.txt") : file();
    putFileBytes(target, GetParam().content);
    if (GetParam().linkedFromOutside)
        fs::create_symlink(target, file());

    start();
    const std::string told = closeAndTell();
    const std::string name = file().filename().string();
    // The first close must copy the foreign bytes to .old, name that copy in its box, and write
    // its own content, going through the link when there is one.
    EXPECT_EQ(fileBytes(oldCopy()), GetParam().content) << "the old content is lost";
    EXPECT_NE(told.find(name + ".old"), std::string::npos) << told;
    EXPECT_EQ(firstLine(target), GetParam().ownFirstLine) << "the close wrote its own file";
    if (GetParam().linkedFromOutside) {
        EXPECT_TRUE(fs::is_symlink(file())) << "the user's link is kept";
    }
    // Destroying the app ends this run, so the next start reads the files as the close left them.
    app.reset();

    // The file is the program's own now: later closes keep nothing more.
    const std::string firstCopy = fileBytes(oldCopy());
    // The file now starts with the program's own content, so this close opens no box and leaves
    // the copy as it was.
    start();
    EXPECT_EQ(closeAndTell(), "");
    app.reset();
    EXPECT_EQ(fileBytes(oldCopy()), firstCopy);

    // Foreign again: the one copy holds the latest old content.
    putFileBytes(target, "another\r\n" + GetParam().content);
    start();
    EXPECT_NE(closeAndTell().find(name + ".old"), std::string::npos);
    EXPECT_EQ(fileBytes(oldCopy()), "another\r\n" + GetParam().content);
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        copies += entry.path().filename().string().rfind(name + ".", 0) == 0;
    EXPECT_EQ(copies, 1) << "copies pile up";
}

TEST_P(UnreadFileTest, AFileWhoseContentCannotBeKeptIsLeftAsItIs)
{
    putFileBytes(file(), GetParam().content);
    // With the copy's place taken, the old content cannot be kept, so the close must leave the
    // file byte for byte and say so.
    fs::create_directory(oldCopy()); // where the copy would go
    start();
    const std::string told = closeAndTell();
    EXPECT_EQ(fileBytes(file()), GetParam().content);
    EXPECT_NE(told.find(file().filename().string() + " was left as it is"), std::string::npos) << told;
}

// Names each instance after its case, such as SettingsOfAnotherVersion, instead of a running
// number.
INSTANTIATE_TEST_SUITE_P(Files, UnreadFileTest, testing::ValuesIn(kUnreadCases),
    [](const testing::TestParamInfo<UnreadCase>& info) { return std::string(info.param.name); });

class ClosingFilesTest : public testing_support::EmulatedBenchApp {};

TEST_F(ClosingFilesTest, TheSettingsFileOfAnotherVersionIsSaidWholeInItsPanel)
{
    putFileBytes(settingsPath(), kOtherVersion);
    start();
    const std::string said = main().statusText(0);
    EXPECT_EQ(said, "QmADC.cfg is not \"QM720x ENOB V1.3\"; not applied");
    // The whole message must fit its panel, measured in the status bar's font with 8 pixels to
    // spare, so no part of it is cut off.
    const int room = main().StatusBar1()->panelWidth(0);
    EXPECT_LT(QFontMetrics(main().StatusBar1()->font()).horizontalAdvance(QString::fromStdString(said)), room - 8)
        << said;
}

// Folders under the three names: nothing the close writes can be written.
struct UnsavedCase {
    const char* name;
    bool bySignal; // the close a termination signal asked for
};

void PrintTo(const UnsavedCase& c, std::ostream* os) { *os << c.name; }

class UnsavedAtCloseTest : public testing_support::EmulatedBenchApp, public testing::WithParamInterface<UnsavedCase> {
};

TEST_P(UnsavedAtCloseTest, IsToldBeforeTheWindowGoes)
{
    for (const fs::path& name : {settingsPath(), stepPath(), folder.file("Qm7206HID.wst")})
        fs::create_directory(name);
    start();
    const int before = dialogs.count(Kind::Message);
    // The signalled variant first marks the close as asked for by a signal. No box may then
    // appear, and the report goes to stderr, which is captured around the close.
    if (GetParam().bySignal)
        app->context().waits.requestClose();
    testing::internal::CaptureStderr();
    closeMain();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    std::string told;
    if (GetParam().bySignal) {
        EXPECT_EQ(dialogs.count(Kind::Message), before) << "no box may hold up a signalled close";
        told = stderrText;
    } else {
        ASSERT_EQ(dialogs.count(Kind::Message), before + 1) << "one box names all";
        told = dialogs.calls().back().message.text.toStdString();
    }
    // Either way, one report must name all three failures and all three files.
    for (const char* what : {"The settings were not saved", "The step file was not saved",
             "The window placement was not saved", "QmADC.cfg", "StepADC.txt", "Qm7206HID.wst"})
        EXPECT_NE(told.find(what), std::string::npos) << what << " in: " << told;
}

INSTANTIATE_TEST_SUITE_P(Closes, UnsavedAtCloseTest,
    testing::Values(UnsavedCase{"ByTheUser", false}, UnsavedCase{"ByATerminationSignal", true}),
    [](const testing::TestParamInfo<UnsavedCase>& info) { return std::string(info.param.name); });

// Only a user other than root meets a folder it may not write.
TEST_F(ClosingFilesTest, AReadOnlyFolderIsToldInABoxEvenForReadOnlyFiles)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    // A first run writes both files, so the second run finds them present but read-only inside a
    // read-only folder.
    start();
    closeMain();
    app.reset();
    for (const fs::path& f : {settingsPath(), stepPath()})
        fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);
    fs::permissions(folder.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
        fs::perm_options::remove);
    start();
    const int before = dialogs.count(Kind::Message);
    closeMain();
    // Write permission comes back before any assertion can return early, so the folder's files can
    // still be removed afterwards.
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(dialogs.count(Kind::Message), before + 1);
    const std::string told = dialogs.calls().back().message.text.toStdString();
    EXPECT_NE(told.find("QmADC.cfg"), std::string::npos) << told;
    EXPECT_NE(told.find("Qm7206HID.wst"), std::string::npos) << told;
}

} // namespace
} // namespace qm::bench
