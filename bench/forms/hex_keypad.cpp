/*
 * Runs the hex keypad as a modal pop-up. Execute builds the buttons on first use, stores the
 * maximum text, places the window on the screen and waits in a local event loop (or a test runner)
 * until Enter, Cancel, Escape, a full entry or closing the form ends it. Digits come from the
 * buttons, from key presses the event filter takes from the edit, or from other edits checked by a
 * validator, and all three apply the same digit-by-digit limit against the maximum. The result is
 * read from the edit only when the entry was confirmed.
 */
#include "bench/forms/hex_keypad.h"

#include "bench/core/number_text.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QValidator>

namespace qm::bench {

namespace {
constexpr int kButtonSize = 25;
constexpr int kMargin = 8;
constexpr int kEntryTop = 8;
constexpr int kEntryHeight = 21;

// Gives 0 to 15 for a hex digit in either case, else -1; a character outside Latin-1 becomes 0
// under toLatin1 and so also gives -1.
int hexDigitValue(QChar c)
{
    const char k = c.toLatin1();
    if (k >= '0' && k <= '9')
        return k - '0';
    if (k >= 'A' && k <= 'F')
        return k - 'A' + 10;
    if (k >= 'a' && k <= 'f')
        return k - 'a' + 10;
    return -1;
}

// An entry fits the maximum text when it is no longer and each digit is no
// greater than the maximum's digit at its place.
bool fitsMaximum(const QString& entry, const QString& maximum)
{
    if (entry.size() > maximum.size())
        return false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const int digit = hexDigitValue(entry.at(i));
        const int limit = hexDigitValue(maximum.at(i));
        // The comparison is per place, not by value: with maximum "3FF", "2FF" and "1" fit but "4"
        // does not. A non-hex character in the maximum lets any digit through at its place. An
        // empty entry always fits, and an empty maximum lets only the empty text fit.
        if (digit < 0 || (limit >= 0 && digit > limit))
            return false;
    }
    return true;
}

// Whatever way text reaches the entry (keys, paste, drop, input method), the
// entry only ever holds upper-case hexadecimal digits that fit the maximum;
// any other change is refused whole.
class HexEntryValidator final : public QValidator {
public:
    HexEntryValidator(const QString& maximum, QObject* parent) : QValidator(parent), maximum_(maximum) {}
    State validate(QString& input, int&) const override
    {
        // Upper-casing in place makes a typed or pasted "ab" show as "AB" in the edit.
        input = input.toUpper();
        return fitsMaximum(input, maximum_) ? Acceptable : Invalid;
    }

private:
    // A reference to the keypad's own maximum_, so the maximum each Execute sets applies to this
    // validator without replacing it.
    const QString& maximum_;
};
} // namespace

// Only the edit and the hidden status label are made here; the buttons and all geometry come from
// FormCreate, which Execute runs itself while Buttons[kEnterButton] is still null.
TQmPopSelHex::TQmPopSelHex(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("QmPopSelHex"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);

    PBase = new QWidget(this);
    PBase->setObjectName(QStringLiteral("PBase"));
    ENum = new QLineEdit(PBase);
    ENum->setObjectName(QStringLiteral("ENum"));
    // The filter takes every key press before the edit sees it (see eventFilter).
    ENum->installEventFilter(this);
    ENum->setValidator(new HexEntryValidator(maximum_, ENum));
    // Text that arrives other than by the keys filtered below (a paste, a
    // drop, an input method) confirms a full entry the same way.
    connect(ENum, &QLineEdit::textEdited, this, [this] { confirmWhenFull(); });
    auto* status = new QLabel(PBase);
    status->setObjectName(QStringLiteral("PnlStatus"));
    status->hide();
    PnlStatus = status;
}

TQmPopSelHex::~TQmPopSelHex() = default;

void TQmPopSelHex::BuildShownParts()
{
    // Finding this face (or the system's stand-in for it) takes a font
    // look-up of its own, which a keypad that is never opened need not pay.
    setFont(QFont(QStringLiteral("Times New Roman")));
    BenchForm::BuildShownParts();
}

void TQmPopSelHex::FormCreate()
{
    // The digit grid starts 4 pixels under the entry, at 8 + 21 + 4 = 33; button i sits in column
    // i % 4 and row i / 4, so button 6 is at (58, 58).
    const int digitsTop = kEntryTop + kEntryHeight + 4;
    for (int i = 0; i < 16; ++i) {
        auto* b = new QToolButton(PBase);
        b->setText(QString::number(i, 16).toUpper());
        b->setGeometry(kMargin + (i % 4) * kButtonSize, digitsTop + (i / 4) * kButtonSize, kButtonSize, kButtonSize);
        Buttons[static_cast<std::size_t>(i)] = b;
    }
    const int enterTop = digitsTop + 4 * kButtonSize;
    auto* enter = new QToolButton(PBase);
    enter->setGeometry(kMargin, enterTop, 4 * kButtonSize, kButtonSize);
    auto* clear = new QToolButton(PBase);
    clear->setGeometry(kMargin, enterTop + kButtonSize + 4, 2 * kButtonSize, kButtonSize);
    auto* cancel = new QToolButton(PBase);
    cancel->setGeometry(kMargin + 2 * kButtonSize, enterTop + kButtonSize + 4, 2 * kButtonSize, kButtonSize);
    Buttons[kEnterButton] = enter;
    Buttons[kClearButton] = clear;
    Buttons[kCancelButton] = cancel;
    for (int i = 0; i < kButtonCount; ++i) {
        QToolButton* b = Buttons[static_cast<std::size_t>(i)];
        // Without focus the buttons never take the keyboard from the edit, so typing keeps working
        // after a click.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { KeyButtonClick(i); });
    }
    ENum->setGeometry(kMargin, kEntryTop, 4 * kButtonSize, kEntryHeight);
    // With these constants the form is 116 by 195 pixels: Enter ends at x 107 and Cancel at y 186,
    // each plus one and the 8-pixel margin.
    const int width = enter->geometry().right() + 1 + kMargin;
    const int height = cancel->geometry().bottom() + 1 + kMargin;
    PBase->setGeometry(0, 0, width, height);
    PnlStatus->setGeometry(0, height - 16, width, 16);
    setFixedSize(width, height);
}

void TQmPopSelHex::FormClose()
{
    open_ = false;
    if (loop_)
        loop_->quit();
}

QString TQmPopSelHex::Entry() const
{
    return ENum->text();
}

bool TQmPopSelHex::Execute(int x, int y, std::uint32_t& value, const QString& maximum, const QString& range,
                           const QString& caption, const QRect&)
{
    if (Buttons[kEnterButton] == nullptr)
        FormCreate();
    // Captions are set on every call, once FormCreate has surely made the buttons.
    Buttons[kEnterButton]->setText(QStringLiteral("Enter"));
    Buttons[kClearButton]->setText(QStringLiteral("Clear"));
    Buttons[kCancelButton]->setText(QStringLiteral("Cancel"));
    // Upper-cased so the per-place comparison with the upper-case entry matches; the validator
    // sees the new text at once through its reference.
    maximum_ = maximum.toUpper();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Only the right and bottom edges are checked: on a screen 1920 pixels wide, the 116-pixel
        // keypad asked for at x 1850 moves to x 1804.
        if (x + width() > area.right() + 1)
            x = area.right() + 1 - width();
        if (y + height() > area.bottom() + 1)
            y = area.bottom() + 1 - height();
    }
    move(x, y);

    // Reset before the wait so an earlier confirmation or entry cannot carry over into this call.
    confirmed_ = false;
    ENum->clear();
    setWindowTitle(caption);
    if (auto* status = qobject_cast<QLabel*>(PnlStatus))
        status->setText(range);

    open_ = true;
    // A runner, when set, replaces the local event loop entirely; open_ is cleared afterwards
    // either way.
    if (runner_)
        runner_(*this);
    else
        runModal();
    open_ = false;
    hide();

    // value is written only on confirmation; a cancel leaves the caller's number as it was.
    if (confirmed_)
        value = HexStrToInt(ENum->text().toStdString());
    return confirmed_;
}

void TQmPopSelHex::runModal()
{
    QEventLoop loop;
    // loop_ lets closeKeypad and FormClose end this wait; it is cleared before the loop on the
    // stack goes away.
    loop_ = &loop;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    ENum->setFocus();
    // Skips exec when the keypad was already closed during showing or activation, because quit on
    // a loop that is not yet running does not stop a later exec.
    if (open_)
        loop.exec();
    loop_ = nullptr;
}

void TQmPopSelHex::closeKeypad()
{
    open_ = false;
    if (loop_)
        loop_->quit();
}

void TQmPopSelHex::appendDigit(int digit)
{
    const QString longer = ENum->text() + QString::number(digit, 16).toUpper();
    // The same fitsMaximum rule the validator uses decides whether the digit is kept; a refused
    // digit leaves the text unchanged.
    if (fitsMaximum(longer, maximum_))
        ENum->setText(longer);
    // The caret goes to the end even when the digit was refused.
    ENum->setCursorPosition(static_cast<int>(ENum->text().size()));
}

void TQmPopSelHex::confirmWhenFull()
{
    // With maximum "FF" the second digit confirms and closes; an empty maximum never triggers
    // this.
    if (!maximum_.isEmpty() && ENum->text().size() == maximum_.size()) {
        confirmed_ = true;
        closeKeypad();
    }
}

void TQmPopSelHex::KeyButtonClick(int index)
{
    if (index == kCancelButton) {
        closeKeypad();
    } else if (index == kClearButton) {
        ENum->clear();
    } else if (index == kEnterButton) {
        // Enter on an empty entry closes without confirming.
        confirmed_ = !ENum->text().isEmpty();
        closeKeypad();
    } else if (index >= 0 && index < 16) {
        appendDigit(index);
    } else {
        return;
    }
    // Reached after a digit and also after Enter, Clear or Cancel; indexes outside 0..18 return
    // before it.
    confirmWhenFull();
}

void TQmPopSelHex::ENumKeyPress(char key)
{
    if (key == '\r') {
        confirmed_ = !ENum->text().isEmpty();
        closeKeypad();
        return;
    }
    if (key == '\x1b') {
        confirmed_ = false;
        closeKeypad();
        return;
    }
    if (key == '\b') {
        ENum->backspace();
        return;
    }
    // Any other character that is not a hex digit is ignored.
    const int digit = hexDigitValue(QChar::fromLatin1(key));
    if (digit < 0)
        return;
    appendDigit(digit);
    confirmWhenFull();
}

bool TQmPopSelHex::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ENum && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Backspace: ENumKeyPress('\b'); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: ENumKeyPress('\r'); break;
        case Qt::Key_Escape: ENumKeyPress('\x1b'); break;
        default:
            // Only single-character ASCII texts are passed on, so a key producing other text does
            // nothing.
            if (key->text().size() == 1 && key->text().at(0).unicode() < 0x80)
                ENumKeyPress(key->text().at(0).toLatin1());
            break;
        }
        // No key reaches the edit itself: cursor keys and Delete do nothing.
        return true;
    }
    return BenchForm::eventFilter(watched, event);
}

} // namespace qm::bench
