// TRestoreWin with real widgets: placements saved at close come back at the
// first activation, only for forms that keep their designed position.
#include "bench/main_window/restore_win.h"

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qm::bench {
namespace {

class RestoreWinTest : public ::testing::Test {
protected:
    // Builds an unparented widget at the given position and size, with the given object name,
    // which the placement file uses as the entry's key.
    std::unique_ptr<QWidget> makeForm(const char* name, QRect geometry)
    {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        w->move(geometry.topLeft());
        w->resize(geometry.size());
        return w;
    }

    std::unique_ptr<TRestoreWin> component()
    {
        // The placement file is named Qm7206HID in the temp folder; the fixed screen size keeps
        // the fitting cases predictable.
        auto r = std::make_unique<TRestoreWin>(dir.path(), "Qm7206HID");
        r->SetScreenSize(QSize(1024, 768));
        return r;
    }

    void writeFile(const std::vector<std::string>& lines)
    {
        // Writes the lines with CR LF endings, the same layout the component itself writes.
        ASSERT_TRUE(platform::writeTextLines(dir.file("Qm7206HID.wst"), lines, platform::kCrLf));
    }

    qm::test::TempDir dir;
};

TEST_F(RestoreWinTest, SavedPlacementsComeBackAtFirstActivation)
{
    {
        auto main = makeForm("MainPanel", {40, 50, 500, 400});
        auto keypad = makeForm("QmPopSelHex", {300, 200, 150, 120});
        main->show();
        auto saver = component();
        // Each entry is a form, then its designed-position flag, its sizeable flag and an optional
        // given name; the keypad keeps its designed position but is not sizeable.
        saver->SetForms({{main.get()}, {keypad.get(), true, false}});
        // true means the close goes ahead, so the placements are written.
        saver->CloseHook(true);
    }
    const auto text = platform::readFileBytes(dir.file("Qm7206HID.wst"));
    ASSERT_TRUE(text.has_value());
    // A header line, the entry count, then for each form its name and a line holding left, top,
    // width, height, state and a shown flag in five-wide columns; the keypad was never shown, so
    // its last field is 0.
    EXPECT_EQ(*text,
        "1.10\r\n2\r\nMainPanel\r\n   40   50  500  400    0    1\r\n"
        "QmPopSelHex\r\n  300  200  150  120    0    0\r\n");

    auto main = makeForm("MainPanel", {0, 0, 200, 100});
    auto keypad = makeForm("QmPopSelHex", {0, 0, 60, 60});
    auto restorer = component();
    restorer->SetForms({{main.get()}, {keypad.get(), true, false}});
    // The fresh forms start elsewhere, and the first activation moves them to the stored places.
    restorer->ActivateHook();
    EXPECT_EQ(main->pos(), QPoint(40, 50));
    EXPECT_EQ(main->size(), QSize(500, 400));
    EXPECT_TRUE(main->isVisible());
    // Not sizeable: position only; stored hidden: stays hidden.
    EXPECT_EQ(keypad->pos(), QPoint(300, 200));
    EXPECT_EQ(keypad->size(), QSize(60, 60));
    EXPECT_FALSE(keypad->isVisible());

    // The hook runs once: a later activation leaves a moved form alone.
    main->move(5, 5);
    restorer->ActivateHook();
    EXPECT_EQ(main->pos(), QPoint(5, 5));
}

TEST_F(RestoreWinTest, MaximizedFormIsWrittenAsOneAndComesBackMaximized)
{
    auto main = makeForm("MainPanel", {10, 10, 300, 200});
    main->setWindowState(Qt::WindowMaximized);
    auto saver = component();
    saver->SetForms({{main.get()}});
    // Writes directly, without any close.
    saver->SavePlacements();
    const auto entries = LoadPlacementFile(dir.file("Qm7206HID.wst"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].WindowState, PlacementState::Maximized);
    // State 1 for maximized, then 0 because the form was never shown.
    EXPECT_NE(platform::readFileBytes(dir.file("Qm7206HID.wst"))->find("    1    0\r\n"), std::string::npos);

    auto again = makeForm("MainPanel", {0, 0, 100, 100});
    auto restorer = component();
    restorer->SetForms({{again.get()}});
    restorer->ActivateHook();
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
}

TEST_F(RestoreWinTest, HugeOrDistantPlacesAreFittedToTheScreenWhateverTheState)
{
    struct Case {
        const char* line;
        QRect normal; // what the form gets (and keeps for its normal state)
    };
    // Sizes larger than the screen shrink to 1024 by 768 at most, and a far-away place is pulled
    // in. For example, top 90000 with height 300 becomes 768 - 300 = 468, and negative coordinates
    // become 0.
    const Case cases[] = {
        {"    0    0 30000 30000    1    1", {0, 0, 1024, 768}},     // maximized, giant
        {"    0    0 65535 65535    2    1", {0, 0, 1024, 768}},     // minimized, giant
        {"  100  100 30000  300    0    1", {100, 100, 1024, 300}},  // normal, too wide
        {"-50000 90000  400  300    1    1", {0, 468, 400, 300}},    // far away
        {"-50000 -90000  400  300    0    1", {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile({"1.10", "1", "MainPanel", c.line});
        auto main = makeForm("MainPanel", {0, 0, 100, 100});
        auto restorer = component();
        restorer->SetForms({{main.get()}});
        restorer->ActivateHook();
        // For a form left maximized or minimized, its place is its normal geometry, so that is
        // what is checked.
        const QRect normal = main->windowState() == Qt::WindowNoState ? main->geometry() : main->normalGeometry();
        EXPECT_LE(normal.width(), 1024);
        EXPECT_LE(normal.height(), 768);
        EXPECT_EQ(normal.size(), c.normal.size());
        // The entry the component keeps is the fitted place too.
        const PlacementEntry* kept = restorer->Placements().find("MainPanel");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(QRect(kept->Left, kept->Top, kept->Width, kept->Height), c.normal);
        // What the close writes back is the fitted place, not the giant one.
        restorer->SavePlacements();
        const auto saved = LoadPlacementFile(dir.file("Qm7206HID.wst"));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_LE(saved[0].Width, 1024);
        EXPECT_LE(saved[0].Height, 768);
    }
}

TEST_F(RestoreWinTest, ApplyingFollowsFormKindAndSettings)
{
    // Stored at 1010, 760 with a size of 300 by 200, on a 1024 by 768 screen.
    writeFile({"1.10", "1", "MainPanel", " 1010  760  300  200    0    1"});
    // The clamped place 724, 568 is 1024 - 300 and 768 - 200, so the form ends flush with the
    // right and bottom edges.
    struct Case {
        const char* name;
        bool designed, sizeable, autoShow, enabled;
        bool applied;
        QPoint pos;
        QSize size;
        bool shown;
    } cases[] = {
        // Left 1010 > 1024 - 20: flush right; top 760 > 768 - 20: flush bottom.
        {"sizeable form is clamped onto the screen", true, true, true, true, true, {724, 568}, {300, 200}, true},
        {"not sizeable: position only, no clamp", true, false, true, true, true, {1010, 760}, {50, 40}, true},
        {"default position: untouched", false, true, true, true, false, {1, 2}, {50, 40}, false},
        {"AutoShow off: placed, not shown", true, true, false, true, true, {724, 568}, {300, 200}, false},
        {"disabled: nothing read", true, true, true, false, false, {1, 2}, {50, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = makeForm("MainPanel", {1, 2, 50, 40});
        auto r = component();
        r->AutoShow = c.autoShow;
        r->Enabled = c.enabled;
        r->SetForms({{form.get(), c.designed, c.sizeable}});
        r->ActivateHook();
        // An entry applies only when the file was read and the form keeps its designed position.
        EXPECT_EQ(!r->Placements().entries().empty() && c.designed, c.applied);
        EXPECT_EQ(form->pos(), c.pos);
        EXPECT_EQ(form->size(), c.size);
        EXPECT_EQ(form->isVisible(), c.shown);
    }
}

TEST_F(RestoreWinTest, SaveKeepsUnmatchedEntriesAndSkipsWhenNotClosing)
{
    // Two entries; MainPanel is the second, stored with Left 5.
    writeFile({"1.10", "2", "Other", "    1    2    3    4    0    1", "MainPanel", "    5    6    7    8    0    0"});
    auto main = makeForm("MainPanel", {100, 110, 320, 240});
    auto r = component();
    r->SetForms({{main.get()}});
    r->ActivateHook();
    main->move(120, 130);

    r->CloseHook(false); // the close was refused: nothing written
    EXPECT_EQ(LoadPlacementFile(r->FileName())[1].Left, 5);

    // A disabled component writes nothing, even on an accepted close.
    r->Enabled = false;
    r->CloseHook(true);
    EXPECT_EQ(LoadPlacementFile(r->FileName())[1].Left, 5);

    r->Enabled = true;
    r->CloseHook(true);
    // The save writes MainPanel's current place and keeps the Other entry, which no form matched,
    // ahead of it.
    const auto entries = LoadPlacementFile(r->FileName());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "Other");
    EXPECT_EQ(entries[1].Left, 120);
    EXPECT_EQ(entries[1].Top, 130);
}

TEST_F(RestoreWinTest, GivenNameStandsForAnUnnamedForm)
{
    auto unnamed = makeForm("", {30, 40, 200, 100});
    auto saver = component();
    // The same widget is given twice: once without a name, and once with the given name Qm_UP,
    // under which it is stored.
    saver->SetForms({{unnamed.get()}, {unnamed.get(), true, true, "Qm_UP"}});
    saver->SavePlacements();
    const auto entries = LoadPlacementFile(saver->FileName());
    ASSERT_EQ(entries.size(), 1u); // a form without any name is not stored
    EXPECT_EQ(entries[0].Name, "Qm_UP");

    auto again = makeForm("", {0, 0, 10, 10});
    auto restorer = component();
    restorer->SetForms({{again.get(), true, true, "Qm_UP"}});
    restorer->ActivateHook();
    EXPECT_EQ(again->pos(), QPoint(30, 40));
}

TEST_F(RestoreWinTest, ExtensionAndFailedSave)
{
    auto r = component();
    EXPECT_EQ(r->FileName(), dir.file("Qm7206HID.wst"));
    r->SetExtName("pos");
    EXPECT_EQ(r->FileName(), dir.file("Qm7206HID.pos"));
    // An empty extension falls back to wst.
    r->SetExtName("");
    EXPECT_EQ(r->ExtName(), "wst");

    // A folder in the file's place cannot be replaced: the save is skipped quietly.
    std::filesystem::create_directory(dir.file("Qm7206HID.wst"));
    auto main = makeForm("MainPanel", {0, 0, 100, 100});
    r->SetForms({{main.get()}});
    r->SavePlacements();
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Qm7206HID.wst")));
}

} // namespace
} // namespace qm::bench

// The main window's component: placements written at close come back at the
// next start.
#include "tests/bench/app/emulated_bench_app_fixture.h"

namespace qm::bench {
namespace {

// Runs the whole emulated app, so the main window's own placement component is the one that saves
// and restores.
class RestoreWinMainPanelTest : public testing_support::EmulatedBenchApp {};

TEST_F(RestoreWinMainPanelTest, MainWindowPlacementSurvivesARestart)
{
    start();
    ASSERT_NE(main().RestoreWin1(), nullptr);
    main().move(60, 70);
    main().resize(640, 480);
    // Across the restart the placements are written and read back, so the file can be checked and
    // the new main window's place compared.
    restart();
    const auto entries = LoadPlacementFile(folder.file("Qm7206HID.wst"));
    EXPECT_EQ(entries.size(), 13u); // every form is remembered
    ASSERT_FALSE(entries.empty());
    // The main window's entry comes first.
    EXPECT_EQ(entries[0].Name, "MainPanel");
    EXPECT_EQ(main().pos(), QPoint(60, 70));
    EXPECT_EQ(main().size(), QSize(640, 480));
}

} // namespace
} // namespace qm::bench
