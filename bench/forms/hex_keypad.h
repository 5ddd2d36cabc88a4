#pragma once
// TQmPopSelHex, the hex keypad pop-up the RAM and register panels open to
// enter one hexadecimal value with the mouse or the keyboard. The entry is
// confirmed by itself as soon as it has as many digits as the maximum text.
#include "bench/forms/bench_form.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <functional>

class QEventLoop;
class QLineEdit;
class QToolButton;

namespace qm::bench {

class TQmPopSelHex : public BenchForm {
    Q_OBJECT
public:
    static constexpr int kEnterButton = 16;
    static constexpr int kClearButton = 17;
    static constexpr int kCancelButton = 18;
    static constexpr int kButtonCount = 19;

    TQmPopSelHex(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TQmPopSelHex() override;

    void FormCreate() override;
    void FormClose() override;

    // Opens the keypad at (x, y), kept on the screen; true when the user
    // confirmed, and then value holds the entry. The cell rectangle is unused.
    virtual bool Execute(int x, int y, std::uint32_t& value, const QString& maximum, const QString& range,
                         const QString& caption, const QRect& cell = QRect());

    // A click on button 0..18 (digits, Enter, Clear, Cancel).
    void KeyButtonClick(int index);
    // A character typed into the entry: hex digits (lower case taken as
    // upper), '\r' confirms, '\x1b' cancels, '\b' deletes before the caret.
    void ENumKeyPress(char key);

    // Replaces the modal wait of Execute (tests press the keys in it).
    void setModalRunner(std::function<void(TQmPopSelHex&)> runner) { runner_ = std::move(runner); }

    bool Confirmed() const { return confirmed_; }
    QString Entry() const;

    QWidget* PBase = nullptr;
    QLineEdit* ENum = nullptr;
    QWidget* PnlStatus = nullptr;
    std::array<QToolButton*, kButtonCount> Buttons{};

protected:
    void BuildShownParts() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendDigit(int digit);
    // A full entry (as many digits as the maximum text) confirms and closes.
    void confirmWhenFull();
    void closeKeypad();
    void runModal();

    QString maximum_;
    bool confirmed_ = false;
    bool open_ = false;
    QEventLoop* loop_ = nullptr;
    std::function<void(TQmPopSelHex&)> runner_;
};

} // namespace qm::bench
