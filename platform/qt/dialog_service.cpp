/*
 * Implements the dialog service twice. QtDialogService shows real Qt dialogs, but once its close
 * request is pending it returns at once with the escape answer or nothing. ScriptedDialogService
 * shows nothing: it appends each request to calls_ and answers from one queue per kind. kButtons
 * maps MessageButton flags to Qt's standard buttons, and escapeAnswer picks what a box closed
 * without a choice returns.
 */
#include "platform/qt/dialog_service.h"

#include "platform/close_request.h"

#include <QDesktopServices>
#include <QUrl>

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <utility>

namespace qm::platform {

namespace {

struct ButtonPair {
    MessageButton ours;
    QMessageBox::StandardButton qt;
};

// One entry per non-zero MessageButton flag; this order sets the order in which buttons are added
// and the fallback choice of escapeAnswer.
constexpr std::array<ButtonPair, 7> kButtons{{
    {kButtonOk, QMessageBox::Ok},
    {kButtonCancel, QMessageBox::Cancel},
    {kButtonYes, QMessageBox::Yes},
    {kButtonNo, QMessageBox::No},
    {kButtonAbort, QMessageBox::Abort},
    {kButtonRetry, QMessageBox::Retry},
    {kButtonIgnore, QMessageBox::Ignore},
}};

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    // MessageIcon::None, or any value outside the enum, gives a box without an icon.
    return QMessageBox::NoIcon;
}

// Returns the oldest queued answer and drops it; with an empty queue the fallback makes an
// unscripted request read as cancelled.
template <class T>
T takeFront(std::deque<T>& queue, const T& fallback)
{
    if (queue.empty())
        return fallback;
    const T value = queue.front();
    queue.pop_front();
    return value;
}

} // namespace

// A cancel-like button wins first: Yes|No gives No. Otherwise the first flag in kButtons order
// wins: Yes|Retry gives Yes. An empty set gives Ok.
MessageButton escapeAnswer(unsigned buttons)
{
    for (const MessageButton b : {kButtonCancel, kButtonNo, kButtonAbort, kButtonIgnore})
        if (buttons & b)
            return b;
    for (const ButtonPair& pair : kButtons)
        if (buttons & pair.ours)
            return pair.ours;
    return kButtonOk; // a box always has a button to close it with
}

bool QtDialogService::closing() const { return closeRequest_ != nullptr && closeRequest_->pending(); }

MessageButton QtDialogService::message(QWidget* parent, const MessageRequest& request)
{
    // Answers as the box would if shown and closed, without opening it; no buttons counts as a
    // lone Ok.
    if (closing())
        return escapeAnswer(request.buttons ? request.buttons : unsigned(kButtonOk));
    QMessageBox box(qtIcon(request.icon), request.title, request.text, QMessageBox::NoButton, parent);
    unsigned buttons = request.buttons ? request.buttons : unsigned(kButtonOk);
    for (const ButtonPair& pair : kButtons)
        if (buttons & pair.ours)
            box.addButton(pair.qt);
    // With an explicit escape button, Esc and the title-bar close give the same answer as the
    // closing() path.
    const MessageButton escape = escapeAnswer(buttons);
    for (const ButtonPair& pair : kButtons)
        if (pair.ours == escape)
            box.setEscapeButton(pair.qt);
    const int result = box.exec();
    // A result that matches no entry falls back to the escape answer.
    for (const ButtonPair& pair : kButtons)
        if (result == pair.qt)
            return pair.ours;
    return escape;
}

std::optional<QString> QtDialogService::openFileName(QWidget* parent, const FileRequest& request)
{
    if (closing())
        return std::nullopt;
    const QString name = QFileDialog::getOpenFileName(parent, request.title, request.fileName, request.filter);
    // getOpenFileName returns an empty string on cancel.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogService::saveFileName(QWidget* parent, const FileRequest& request)
{
    if (closing())
        return std::nullopt;
    QFileDialog dialog(parent, request.title, request.fileName, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.extension.isEmpty())
        dialog.setDefaultSuffix(request.extension);
    // A rejected dialog, or one accepted with no selection, counts as cancelled; otherwise the
    // first selected file is the answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QColor> QtDialogService::color(QWidget* parent, const QColor& initial)
{
    if (closing())
        return std::nullopt;
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // getColor signals a cancel by returning an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QFont> QtDialogService::font(QWidget* parent, const QFont& initial)
{
    if (closing())
        return std::nullopt;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    // getFont reports a cancel through ok, not through its return value.
    if (!ok)
        return std::nullopt;
    return chosen;
}

bool QtDialogService::openDocument(QWidget*, const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ScriptedDialogService::openDocument(QWidget*, const QString& path)
{
    // Only the document field is filled; the answer is documentsOpen_, false until
    // setDocumentsOpen is called.
    Call call{Kind::OpenDocument, {}, {}, {}, {}, {}};
    call.document = path;
    calls_.push_back(std::move(call));
    return documentsOpen_;
}

int ScriptedDialogService::count(Kind kind) const
{
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [kind](const Call& c) { return c.kind == kind; }));
}

std::size_t ScriptedDialogService::unusedAnswers() const
{
    // Zero once every queued answer of every kind has been used.
    return messages_.size() + openFiles_.size() + saveFiles_.size() + colors_.size() + fonts_.size();
}

MessageButton ScriptedDialogService::message(QWidget*, const MessageRequest& request)
{
    calls_.push_back(Call{Kind::Message, request, {}, {}, {}, {}});
    // With no queued answer the box gives its escape answer; zero buttons yields Ok.
    return takeFront(messages_, escapeAnswer(request.buttons));
}

std::optional<QString> ScriptedDialogService::openFileName(QWidget*, const FileRequest& request)
{
    calls_.push_back(Call{Kind::OpenFile, {}, request, {}, {}, {}});
    // An empty queue and a queued nullopt both read as a cancelled dialog.
    return takeFront<std::optional<QString>>(openFiles_, std::nullopt);
}

std::optional<QString> ScriptedDialogService::saveFileName(QWidget*, const FileRequest& request)
{
    calls_.push_back(Call{Kind::SaveFile, {}, request, {}, {}, {}});
    return takeFront<std::optional<QString>>(saveFiles_, std::nullopt);
}

std::optional<QColor> ScriptedDialogService::color(QWidget*, const QColor& initial)
{
    calls_.push_back(Call{Kind::Color, {}, {}, initial, {}, {}});
    return takeFront<std::optional<QColor>>(colors_, std::nullopt);
}

std::optional<QFont> ScriptedDialogService::font(QWidget*, const QFont& initial)
{
    calls_.push_back(Call{Kind::Font, {}, {}, {}, initial, {}});
    return takeFront<std::optional<QFont>>(fonts_, std::nullopt);
}

} // namespace qm::platform
