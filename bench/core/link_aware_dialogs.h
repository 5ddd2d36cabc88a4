#pragma once
// A dialog handles events for as long as it is open, as a wait does. Shown
// while a command holds the chip link, it marks the link busy meanwhile, so
// that a timer tick or a click behind it sends nothing between the frames of
// that command (see link_busy.h). Dialogs shown outside any command
// leave the link alone.
#include "bench/core/link_busy.h"
#include "platform/qt/dialog_service.h"

#include <type_traits>

namespace qm::bench {

class LinkAwareDialogs final : public platform::DialogService {
public:
    LinkAwareDialogs(platform::DialogService& inner, LinkBusy& busy) : inner_(inner), busy_(busy) {}

    platform::MessageButton message(QWidget* parent, const platform::MessageRequest& request) override
    {
        return whileOpen([&] { return inner_.message(parent, request); });
    }
    std::optional<QString> openFileName(QWidget* parent, const platform::FileRequest& request) override
    {
        return whileOpen([&] { return inner_.openFileName(parent, request); });
    }
    std::optional<QString> saveFileName(QWidget* parent, const platform::FileRequest& request) override
    {
        return whileOpen([&] { return inner_.saveFileName(parent, request); });
    }
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override
    {
        return whileOpen([&] { return inner_.color(parent, initial); });
    }
    std::optional<QFont> font(QWidget* parent, const QFont& initial) override
    {
        return whileOpen([&] { return inner_.font(parent, initial); });
    }
    bool openDocument(QWidget* parent, const QString& path) override
    {
        return whileOpen([&] { return inner_.openDocument(parent, path); });
    }

private:
    template <class Show>
    std::invoke_result_t<Show> whileOpen(Show show)
    {
        if (!busy_.held())
            return show();
        const LinkBusy::Scope scope(busy_);
        return show();
    }

    platform::DialogService& inner_;
    LinkBusy& busy_;
};

} // namespace qm::bench
