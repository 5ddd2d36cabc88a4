// The hex keypad: digits by button or key, self-confirmation at the maximum
// length, Enter, Clear, Cancel and Escape, and placement on the screen.
#include "bench/forms/hex_keypad.h"

#include "platform/clock.h"
#include "platform/event_pump.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace qm::bench;

// SetUp runs FormCreate so the entry, buttons and status panel exist before any test touches them;
// every test reuses one keypad.
struct HexKeypadFixture : ::testing::Test {
    qm::platform::VirtualClock clock;
    qm::platform::CountingEventPump pump;
    NullStatusSink status;
    BenchContext context{clock, pump, status};
    BenchForms forms;
    TQmPopSelHex keypad{context, forms};
    void SetUp() override { keypad.FormCreate(); }

    // Runs Execute with the given actions done while the keypad is open.
    bool run(const QString& maximum, std::uint32_t& value, std::function<void(TQmPopSelHex&)> actions, int x = 10,
             int y = 10)
    {
        // With a runner set, Execute calls the actions in place of waiting for the user. The
        // modal-wait test passes nullptr to get the real wait.
        keypad.setModalRunner(std::move(actions));
        // The caption is the last argument; the caption test expects the window title to equal it.
        return keypad.Execute(x, y, value, maximum, QStringLiteral("00~FF"), QStringLiteral("Ram001A=3F"));
    }
};

TEST_F(HexKeypadFixture, ShowsItsKeysAndEntryInTimesNewRoman)
{
    keypad.show();
    EXPECT_EQ(keypad.font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(keypad.ENum->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(keypad.Buttons[0]->font().family(), QStringLiteral("Times New Roman"));
    keypad.hide();
}

TEST_F(HexKeypadFixture, KeySequencesConfirmOrCancelAsExpected)
{
    struct Case {
        const char* what;
        const char* maximum;
        const char* keys; // fed to ENumKeyPress until the keypad closes
        bool confirmed;
        std::uint32_t value; // 0xDEAD: left as it was
    };
    // Worked cases: "g-z a0" with maximum FF drops g, -, z and the space, then a and 0 fill both
    // digits and confirm 0xA0. "12\b3\r" with FFF leaves "1" after the backspace, then "13" and
    // Return gives 0x13. With maximum 1F the first digit may not exceed 1, so "2" is refused and
    // the Return that follows finds the entry empty and cancels.
    const Case cases[] = {
        {"two digits confirm at once", "FF", "3c", true, 0x3C},
        {"return after two of four", "FFFF", "12\r", true, 0x12},
        {"escape after a digit", "FF", "1\x1b", false, 0xDEAD},
        {"return with nothing entered", "FF", "\r", false, 0xDEAD},
        {"other keys are dropped", "FF", "g-z a0", true, 0xA0},
        {"backspace removes the last digit", "FFF", "12\b3\r", true, 0x13},
        {"three digits fill FFF", "FFF", "abc", true, 0xABC},
        {"digits above the maximum's digit are refused", "1F", "2\r", false, 0xDEAD},
        {"a digit within the maximum is taken", "1F", "1f", true, 0x1F},
    };
    for (const Case& c : cases) {
        // The 0xDEAD sentinel shows that a cancelled Execute leaves the caller's value untouched.
        std::uint32_t value = 0xDEAD;
        const std::string keys = c.keys;
        const bool ok = run(QString::fromLatin1(c.maximum), value, [&](TQmPopSelHex& k) {
            for (char key : keys)
                k.ENumKeyPress(key);
        });
        EXPECT_EQ(ok, c.confirmed) << c.what;
        EXPECT_EQ(value, c.confirmed ? c.value : 0xDEADu) << c.what;
    }
}

TEST_F(HexKeypadFixture, ButtonsEnterClearAndCancel)
{
    struct Case {
        const char* what;
        std::vector<int> buttons;
        bool confirmed;
        std::uint32_t value;
    };
    // Indices 0 to 15 are the digit buttons, with 10 labelled "A" as checked below; the named
    // constants pick Enter, Clear and Cancel. Enter on an empty entry cancels, like Return with
    // nothing typed.
    const Case cases[] = {
        {"two digit buttons", {15, 1}, true, 0xF1},
        {"enter after one digit", {7, TQmPopSelHex::kEnterButton}, true, 0x7},
        {"enter with nothing", {TQmPopSelHex::kEnterButton}, false, 0},
        {"clear then digits", {1, TQmPopSelHex::kClearButton, 2, 3}, true, 0x23},
        {"cancel after a digit", {9, TQmPopSelHex::kCancelButton}, false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0x55;
        const bool ok = run(QStringLiteral("FF"), value, [&](TQmPopSelHex& k) {
            for (int b : c.buttons)
                k.Buttons[static_cast<std::size_t>(b)]->click();
        });
        EXPECT_EQ(ok, c.confirmed) << c.what;
        EXPECT_EQ(value, c.confirmed ? c.value : 0x55u) << c.what;
    }
    EXPECT_EQ(keypad.Buttons[TQmPopSelHex::kEnterButton]->text(), QStringLiteral("Enter"));
    EXPECT_EQ(keypad.Buttons[TQmPopSelHex::kCancelButton]->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(keypad.Buttons[10]->text(), QStringLiteral("A"));
}

// The first run leaves "1" in a four-digit entry without confirming. The second run must still see
// an empty entry, so Execute clears it on each call and takes the new caption.
TEST_F(HexKeypadFixture, EachUseStartsEmptyWithTheCallersCaption)
{
    std::uint32_t value = 0;
    run(QStringLiteral("FFFF"), value, [](TQmPopSelHex& k) { k.ENumKeyPress('1'); });
    QString seen = QStringLiteral("unset");
    QString title;
    run(QStringLiteral("FF"), value, [&](TQmPopSelHex& k) {
        seen = k.Entry();
        title = k.windowTitle();
    });
    EXPECT_EQ(seen, QString());
    EXPECT_EQ(title, QStringLiteral("Ram001A=3F"));
    EXPECT_FALSE(keypad.PnlStatus->isVisible());
}

// Real key events go to the line edit itself. The expected 0xB4 shows that Left and Delete left
// "B" in place and "4" was added after it.
TEST_F(HexKeypadFixture, KeysTypedIntoTheEntryGoThroughTheKeyHandler)
{
    std::uint32_t value = 0;
    const bool ok = run(QStringLiteral("FFFF"), value, [](TQmPopSelHex& k) {
        auto type = [&](int key, const QString& text) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(k.ENum, &press);
        };
        type(Qt::Key_B, QStringLiteral("b"));
        type(Qt::Key_Left, QString());
        type(Qt::Key_Delete, QString());
        type(Qt::Key_4, QStringLiteral("4"));
        type(Qt::Key_Return, QStringLiteral("\r"));
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, 0xB4u);
}

// With no runner, Execute blocks in its own wait. The actions are posted on a zero-delay timer so
// they run only once that wait has started. The window-closed case ends the wait as a cancel and
// keeps the starting 7.
TEST_F(HexKeypadFixture, TheModalWaitEndsWhenTheEntryIsCompleteOrTheWindowCloses)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        bool confirmed;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"two digits", [&] { keypad.ENumKeyPress('a'); keypad.ENumKeyPress('5'); }, true, 0xA5},
        {"window closed", [&] { keypad.ENumKeyPress('1'); keypad.close(); }, false, 7},
    };
    for (const Case& c : cases) {
        keypad.setModalRunner(nullptr);
        QTimer::singleShot(0, &keypad, c.act);
        // Only a bound for a broken wait: cancels long after the actions ran.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &keypad, [&] { keypad.KeyButtonClick(TQmPopSelHex::kCancelButton); });
        guard.start(20000);
        std::uint32_t value = 7;
        const bool ok = keypad.Execute(10, 10, value, QStringLiteral("FF"), QStringLiteral("00~FF"), QStringLiteral("x"));
        // Still active means the 20-second guard never fired, so the wait ended because of the
        // actions themselves.
        EXPECT_TRUE(guard.isActive()) << c.what;
        EXPECT_EQ(ok, c.confirmed) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_FALSE(keypad.isVisible()) << c.what;
    }
}

// The cases are near the lower-right corner, past the right edge, and well inside the screen. Each
// checks that the keypad lies fully on the primary screen. A coordinate is kept unchanged whenever
// the keypad already fits there.
TEST_F(HexKeypadFixture, OpenedNearTheLowerRightCornerItStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        int x, y;
    };
    const Case cases[] = {{screen.right() - 5, screen.bottom() - 5}, {screen.right() + 200, 20}, {30, 40}};
    for (const Case& c : cases) {
        std::uint32_t value = 0;
        QPoint place;
        run(QStringLiteral("FF"), value, [&](TQmPopSelHex& k) { place = k.pos(); }, c.x, c.y);
        // QRect::right() and bottom() are the last pixel inside the rectangle, hence the +1 on the
        // far edge.
        EXPECT_LE(place.x() + keypad.width(), screen.right() + 1) << c.x << "," << c.y;
        EXPECT_LE(place.y() + keypad.height(), screen.bottom() + 1) << c.x << "," << c.y;
        if (c.x + keypad.width() <= screen.right() + 1) {
            EXPECT_EQ(place.x(), c.x);
        }
        if (c.y + keypad.height() <= screen.bottom() + 1) {
            EXPECT_EQ(place.y(), c.y);
        }
    }
}

// Text that does not come by the filtered keys: the entry's own right-click
// "Paste", a drop, and an input method's commit.
void pasteFromMenu(QLineEdit* entry, const QString& text)
{
    // The entry's standard context menu pastes from the clipboard. Its item is found by text with
    // the '&' mnemonic marks removed.
    QGuiApplication::clipboard()->setText(text);
    std::unique_ptr<QMenu> menu(entry->createStandardContextMenu());
    QAction* paste = nullptr;
    for (QAction* item : menu->actions())
        if (item->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Paste")))
            paste = item;
    // ASSERT in a void helper ends only this helper, but the failure still fails the test.
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
}

void drop(QLineEdit* entry, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPointF at(entry->width() / 2.0, entry->height() / 2.0);
    // A drag-enter event is sent before the drop, as in a real drag, both at the entry's centre.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(entry, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(entry, &dropped);
}

void commitFromInputMethod(QLineEdit* entry, const QString& text)
{
    // Only a commit string is set, so the text arrives in one input method event with no preedit.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(entry, &commit);
}

TEST_F(HexKeypadFixture, OnlyHexDigitsThatFitReachTheEntryWhateverTheWayIn)
{
    struct WayIn {
        const char* name;
        void (*put)(QLineEdit*, const QString&);
    };
    // Each way in is run against every case below.
    const WayIn ways[] = {{"paste", pasteFromMenu}, {"drop", drop}, {"input method", commitFromInputMethod}};
    struct Case {
        const char* text;
        const char* maximum;
        const char* entryAfter; // what the entry holds once the text came in
        bool confirmed;         // after a Return that follows
        std::uint32_t value;
    };
    // Refused text leaves the entry empty as a whole. It is not cut down: "12345" is too long for
    // FF, and in "1g" one bad character rejects the valid "1". Accepted letters are shown in upper
    // case, as "3c" becomes "3C".
    const Case cases[] = {
        {"zz", "FF", "", false, 0xDEAD},
        {"12345", "FF", "", false, 0xDEAD},
        {"1g", "FFF", "", false, 0xDEAD},
        {"2", "1F", "", false, 0xDEAD},  // above the maximum's first digit
        {"3c", "FF", "3C", true, 0x3C},  // full: confirms by itself
        {"a", "FFFF", "A", true, 0xA},   // Return confirms a shorter entry
    };
    for (const WayIn& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + " of " + c.text);
            std::uint32_t value = 0xDEAD;
            QString entryAfter;
            const bool ok = run(QString::fromLatin1(c.maximum), value, [&](TQmPopSelHex& k) {
                k.ENum->setFocus();
                way.put(k.ENum, QString::fromLatin1(c.text));
                entryAfter = k.Entry();
                // A full entry has already confirmed and closed, so Return is sent only to finish
                // or cancel the others.
                if (!k.Confirmed())
                    k.ENumKeyPress('\r');
            });
            EXPECT_EQ(entryAfter.toStdString(), c.entryAfter);
            EXPECT_EQ(ok, c.confirmed);
            EXPECT_EQ(value, c.value);
        }
    }
}

} // namespace
