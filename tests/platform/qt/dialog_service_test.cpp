/*
 * Tests escapeAnswer and QtDialogService on Qt's offscreen platform: message boxes, open and save
 * file dialogs, and the rule that nothing opens once a CloseRequest is pending. WhenOpen queues a
 * zero-delay timer that fires inside the modal loop of the window under test. It checks that
 * window's type and passes it to a callback, which inspects it and presses a button, accepts,
 * rejects or closes it; the test then compares what the service returned. Each WhenOpen is queued
 * before the call that opens the window, and each test ends with processEvents so a timer still
 * queued runs during the test.
 */
#include "platform/qt/dialog_service.h"

#include "platform/close_request.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <functional>

namespace {

using namespace qm::platform;

TEST(DialogService, ABoxClosedWithoutAChoiceGivesItsCancelLikeButton)
{
    struct Case {
        unsigned buttons;
        MessageButton expected;
    };
    // Cancel comes before No and Abort before Ignore. A box with one button gives that button, and
    // no buttons counts as a lone Ok.
    const Case cases[] = {
        {kButtonOk, kButtonOk},
        {kButtonYes, kButtonYes},
        {kButtonOk | kButtonCancel, kButtonCancel},
        {kButtonYes | kButtonNo, kButtonNo},
        {kButtonYes | kButtonNo | kButtonCancel, kButtonCancel},
        {kButtonAbort | kButtonRetry | kButtonIgnore, kButtonAbort},
        {kButtonRetry | kButtonIgnore, kButtonIgnore},
        {kButtonRetry, kButtonRetry},
        {kButtonNone, kButtonOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(escapeAnswer(c.buttons), c.expected);
    }
}

// The real service on the offscreen platform. `act` runs once the window
// under test is up (inside its own modal loop); should the service open no
// window, it runs at the end of the test and sees none.
template <class Window>
void WhenOpen(std::function<void(Window*)> act)
{
    // A zero-delay timer fires only when the event loop runs again, which happens inside the modal
    // loop the service starts next.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            ADD_FAILURE() << "no window opened";
            return;
        }
        auto* window = qobject_cast<Window*>(modal);
        if (window == nullptr) {
            ADD_FAILURE() << "another window opened: " << modal->metaObject()->className();
            // The wrong window is closed so that the service's call returns and the test can go
            // on.
            modal->close();
            return;
        }
        act(window);
    });
}

TEST(QtDialogService, ABoxShowsTheRequestAndGivesTheButtonPressed)
{
    struct Case {
        unsigned buttons;
        MessageIcon icon;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButton press; // NoButton: the user closes the box
        MessageButton expected;
    };
    const Case cases[] = {
        {kButtonYes | kButtonNo, MessageIcon::Question, QMessageBox::Question, QMessageBox::Yes, kButtonYes},
        {kButtonYes | kButtonNo, MessageIcon::Warning, QMessageBox::Warning, QMessageBox::No, kButtonNo},
        {kButtonOk | kButtonCancel, MessageIcon::Critical, QMessageBox::Critical, QMessageBox::Ok, kButtonOk},
        {kButtonAbort | kButtonRetry | kButtonIgnore, MessageIcon::None, QMessageBox::NoIcon, QMessageBox::Retry,
            kButtonRetry},
        {kButtonOk | kButtonCancel, MessageIcon::Information, QMessageBox::Information, QMessageBox::NoButton,
            kButtonCancel},
        {kButtonNone, MessageIcon::None, QMessageBox::NoIcon, QMessageBox::Ok, kButtonOk}, // a box always has one
    };
    QtDialogService dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        // A non-ASCII text, to check that it reaches the box unchanged.
        const MessageRequest request{"Qm7206HID", "此通道連接的不是Fluke5500A!!", c.icon, c.buttons};
        WhenOpen<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), request.title);
            EXPECT_EQ(box->text(), request.text);
            EXPECT_EQ(box->icon(), c.shownIcon);
            const unsigned shown = c.buttons == kButtonNone ? unsigned(kButtonOk) : c.buttons;
            // The popcount of the button mask is the number of buttons asked for; kButtonNone is
            // shown as Ok alone.
            EXPECT_EQ(box->buttons().size(), std::popcount(shown));
            if (c.press == QMessageBox::NoButton) {
                box->close();
                return;
            }
            ASSERT_NE(box->button(c.press), nullptr);
            box->button(c.press)->click();
        });
        // message blocks until the callback ends the box.
        EXPECT_EQ(dialogs.message(nullptr, request), c.expected);
    }
    QCoreApplication::processEvents();
}

TEST(QtDialogService, FileDialogsStartWhereAskedAndGiveTheChosenFile)
{
    qm::test::TempDir dir;
    QtDialogService dialogs;
    const QString folder = QString::fromStdString(dir.path().string());
    // The fields are the title, the file proposed at the start, the name filter and the default
    // extension, as the checks below read them.
    const FileRequest save{"Save", folder + "/QmADC.CSV", "*.CSV (*.CSV)", "CSV"};
    WhenOpen<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), save.title);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->directory().absolutePath(), folder);
        EXPECT_EQ(dialog->nameFilters(), QStringList{save.filter});
        EXPECT_EQ(dialog->defaultSuffix(), save.extension);
        EXPECT_EQ(dialog->selectedFiles(), QStringList{save.fileName});
        dialog->selectFile(folder + "/typed"); // no extension: the default one is added
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
    });
    // The default suffix "CSV" is added to "typed".
    EXPECT_EQ(dialogs.saveFileName(nullptr, save), folder + "/typed.CSV");

    std::ofstream(dir.file("in.ram")) << "00\r\n";
    const FileRequest open{"Load", folder, "*.ram (*.ram)", "ram"};
    WhenOpen<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), open.title);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->nameFilters(), QStringList{open.filter});
        dialog->selectFile(folder + "/in.ram");
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
    });
    EXPECT_EQ(dialogs.openFileName(nullptr, open), folder + "/in.ram");

    // Rejecting the dialog gives no file.
    WhenOpen<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(dialogs.openFileName(nullptr, open), std::nullopt);
    QCoreApplication::processEvents();
}

TEST(QtDialogService, OnceACloseIsRequestedNothingOpens)
{
    QtDialogService dialogs;
    CloseRequest request;
    dialogs.setCloseRequest(&request);
    // The request is marked before any call is made.
    request.request();
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << modal->metaObject()->className() << " opened after the close request";
            modal->close();
        }
    });
    // Each refused box answers as if closed without a choice: No for Yes and No, Ok for a lone Ok.
    EXPECT_EQ(dialogs.message(nullptr, {"", "Sure?", MessageIcon::Question, kButtonYes | kButtonNo}), kButtonNo);
    EXPECT_EQ(dialogs.message(nullptr, {"", "Saved.", MessageIcon::None, kButtonOk}), kButtonOk);
    EXPECT_EQ(dialogs.openFileName(nullptr, {"Load", "", "*.ram", "ram"}), std::nullopt);
    EXPECT_EQ(dialogs.saveFileName(nullptr, {"Save", "QmADC.CSV", "*.CSV", "CSV"}), std::nullopt);
    // Colour and font choices give no value either.
    EXPECT_EQ(dialogs.color(nullptr, Qt::red), std::nullopt);
    EXPECT_EQ(dialogs.font(nullptr, QFont()), std::nullopt);
    QCoreApplication::processEvents();
}

} // namespace
