// The program's own files as the user left them: a file made read-only is
// not replaced at close (the status bar says so, no box asks), the temporary
// files of a killed run are gone at the next start, and a hard-linked file
// whose rewrite a kill cut short holds its old contents again.
#include "bench/files/settings_file.h"
#include "bench/main_window/restore_win.h"
#include "platform/text_file.h"
#include "tests/bench/app/emulated_bench_app_fixture.h"
#include "tests/support/syscall_in_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace qm::bench {
namespace {

namespace fs = std::filesystem;

class KeptFilesTest : public testing_support::EmulatedBenchApp {
protected:
    fs::path placementPath() { return main().RestoreWin1()->FileName(); }
};

TEST_F(KeptFilesTest, AReadOnlyFileStaysAsItIsAndTheStatusBarSaysSo)
{
    const struct {
        const char* name;
        std::function<fs::path()> file;
    } cases[] = {
        {"QmADC.cfg", [this] { return settingsPath(); }},
        {"StepADC.txt", [this] { return stepPath(); }},
        {"placement", [this] { return placementPath(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        closeMain(); // every file written once
        const fs::path file = c.file();
        ASSERT_TRUE(fs::exists(file));
        // Something the close would write differently.
        testing_support::putFileBytes(file, testing_support::fileBytes(file) + "kept\r\n");
        const std::string before = testing_support::fileBytes(file);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        app.reset();

        const int boxes = dialogs.count(platform::ScriptedDialogService::Kind::Message);
        start();
        main().setStatusText(0, "");
        closeMain();
        EXPECT_EQ(testing_support::fileBytes(file), before);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read
                | fs::perms::others_read);
        const std::string shown = main().statusText(0);
        EXPECT_NE(shown.find("read-only"), std::string::npos) << shown;
        EXPECT_NE(shown.find(file.filename().string()), std::string::npos) << shown;
        EXPECT_EQ(dialogs.count(platform::ScriptedDialogService::Kind::Message), boxes) << "no box for a kept file";
        app.reset();
        ::chmod(file.c_str(), 0644);
    }
}

TEST_F(KeptFilesTest, TemporaryFilesOfAKilledRunAreRemovedAtStart)
{
    const fs::path stale = folder.file(".QmADC.cfg.tmp-k1LLed");
    const fs::path result = folder.file("TEMP") / ".QmTMP-3.CSV.tmp-Zz0099";
    const fs::path mine = folder.file("notes.tmp-abcdef");
    fs::create_directory(folder.file("TEMP"));
    for (const fs::path& p : {stale, result, mine}) {
        testing_support::putFileBytes(p, "partial");
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
    }
    start();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(result));
    EXPECT_TRUE(fs::exists(mine)) << "not of the program's pattern";
}

// The seen fault: QmADC.cfg, kept under a second name too, held the new
// settings followed by the old tail after a kill during its save.
TEST_F(KeptFilesTest, ASettingsSaveAKillCutShortIsUndoneAtTheNextStart)
{
    start();
    closeMain();
    app.reset();
    // Longer than the settings the killed save writes: lines after the last
    // group are read past.
    testing_support::putFileBytes(settingsPath(), testing_support::fileBytes(settingsPath()) + "a note of mine\r\n");
    const std::string before = testing_support::fileBytes(settingsPath());
    fs::create_hard_link(settingsPath(), folder.file("QmADC-backup.cfg"));
    QmSettings changed;
    changed.RefVoltText = "2.5";
    const test::ChildEnd end = test::killAtFirstCall(SYS_ftruncate,
        [&] { return SaveSettingsFile(settingsPath(), changed) ? 0 : 1; });
    QM_SKIP_WITHOUT_FILTER(end);
    ASSERT_TRUE(end.killedAtCall) << end.exitCode;
    ASSERT_NE(testing_support::fileBytes(settingsPath()), before);

    start();
    EXPECT_EQ(testing_support::fileBytes(settingsPath()), before);
    EXPECT_EQ(testing_support::fileBytes(folder.file("QmADC-backup.cfg")), before);
    EXPECT_EQ(state().Settings.RefVoltText, "1.2");
    const std::string shown = main().statusText(0);
    EXPECT_NE(shown.find(settingsPath().string() + ": a save that was cut short was undone"), std::string::npos)
        << shown;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".keep-"), std::string::npos) << entry.path();
}

TEST_F(KeptFilesTest, APlacementFileThatIsNoRegularFileIsSaidAndLeftAlone)
{
    start();
    const fs::path placement = placementPath();
    app.reset();
    ASSERT_EQ(::mkfifo(placement.c_str(), 0600), 0);
    start(); // would block on the FIFO if it were opened for reading
    EXPECT_NE(main().statusText(0).find("not a regular file"), std::string::npos) << main().statusText(0);
    closeMain();
    EXPECT_TRUE(fs::is_fifo(placement));
}

} // namespace
} // namespace qm::bench
