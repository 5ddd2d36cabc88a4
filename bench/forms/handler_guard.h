#pragma once
// A button or menu handler must never end the program: GuardHandler runs the
// handler's work and turns an exception that escapes it (a reading that could
// not be parsed, an index outside a result table) into a message box and a
// status-bar text; `restore` then puts the form back to idle.
#include "bench/core/bench_context.h"
#include "platform/qt/dialog_service.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace qm::bench {

inline bool GuardHandler(BenchContext& context, QWidget* form, const std::function<void()>& work,
                         const std::function<void()>& restore = {})
{
    QString what;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("unknown error");
    }
    if (restore)
        restore();
    const QString text = QStringLiteral("The command ended with an error: ") + what;
    if (context.status != nullptr)
        context.status->setStatusText(2, text.toStdString());
    if (context.dialogs != nullptr) {
        platform::MessageRequest request;
        request.title = form != nullptr ? form->windowTitle() : QString();
        request.text = text;
        request.icon = platform::MessageIcon::Critical;
        request.buttons = platform::kButtonOk;
        context.dialogs->message(form, request);
    }
    return false;
}

} // namespace qm::bench
