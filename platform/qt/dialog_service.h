#pragma once
// Every modal question the programs ask goes through one replaceable service:
// message boxes and the open, save, colour and font dialogs. The programs use
// QtDialogService; tests use ScriptedDialogService, which records each request
// and answers from a queue, so that no test ever waits on a modal window.
#include <QColor>
#include <QFont>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace qm::platform {

// Buttons of a message box, combinable; the answer is one of them.
enum MessageButton : unsigned {
    kButtonNone = 0,
    kButtonOk = 1u << 0,
    kButtonCancel = 1u << 1,
    kButtonYes = 1u << 2,
    kButtonNo = 1u << 3,
    kButtonAbort = 1u << 4,
    kButtonRetry = 1u << 5,
    kButtonIgnore = 1u << 6,
};

enum class MessageIcon { None, Information, Warning, Critical, Question };

struct MessageRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    unsigned buttons = kButtonOk;
};

struct FileRequest {
    QString title;
    QString fileName;  // folder or proposed file name to start from
    QString filter;    // e.g. "RAM files (*.ram);;All files (*)"
    QString extension; // default extension added to a typed name without one
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // The button pressed; closing the box counts as its cancel button.
    virtual MessageButton message(QWidget* parent, const MessageRequest& request) = 0;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<QColor> color(QWidget* parent, const QColor& initial) = 0;
    virtual std::optional<QFont> font(QWidget* parent, const QFont& initial) = 0;
    // Opens a file with the desktop's application for it; false when none did.
    virtual bool openDocument(QWidget* parent, const QString& path) = 0;
};

// The answer a box gives when it is closed without a choice: its cancel-like
// button (Cancel, No, Abort, Ignore in that order), else its only button.
MessageButton escapeAnswer(unsigned buttons);

class CloseRequest;

// Once a close is requested no window is opened any more: a box gives its
// escape answer and a file, colour or font dialog is cancelled.
class QtDialogService final : public DialogService {
public:
    void setCloseRequest(const CloseRequest* request) { closeRequest_ = request; }

    MessageButton message(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> font(QWidget* parent, const QFont& initial) override;
    bool openDocument(QWidget* parent, const QString& path) override;

private:
    bool closing() const;
    const CloseRequest* closeRequest_ = nullptr;
};

class ScriptedDialogService final : public DialogService {
public:
    enum class Kind { Message, OpenFile, SaveFile, Color, Font, OpenDocument };
    struct Call {
        Kind kind;
        MessageRequest message; // for Kind::Message
        FileRequest file;       // for the file dialogs
        QColor color;           // initial colour
        QFont font;             // initial font
        QString document;       // for Kind::OpenDocument
    };

    // Queued answers are used in order, each by the next request of its kind.
    // A request with no queued answer is cancelled (escapeAnswer for boxes).
    void queueMessageAnswer(MessageButton answer) { messages_.push_back(answer); }
    void queueOpenFile(std::optional<QString> answer) { openFiles_.push_back(std::move(answer)); }
    void queueSaveFile(std::optional<QString> answer) { saveFiles_.push_back(std::move(answer)); }
    void queueColor(std::optional<QColor> answer) { colors_.push_back(std::move(answer)); }
    void queueFont(std::optional<QFont> answer) { fonts_.push_back(std::move(answer)); }
    // Whether a document opens; unset, none does.
    void setDocumentsOpen(bool open) { documentsOpen_ = open; }

    const std::vector<Call>& calls() const { return calls_; }
    int count(Kind kind) const;
    // Answers queued but never asked for.
    std::size_t unusedAnswers() const;

    MessageButton message(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> font(QWidget* parent, const QFont& initial) override;
    bool openDocument(QWidget* parent, const QString& path) override;

private:
    bool documentsOpen_ = false;
    std::vector<Call> calls_;
    std::deque<MessageButton> messages_;
    std::deque<std::optional<QString>> openFiles_;
    std::deque<std::optional<QString>> saveFiles_;
    std::deque<std::optional<QColor>> colors_;
    std::deque<std::optional<QFont>> fonts_;
};

} // namespace qm::platform
