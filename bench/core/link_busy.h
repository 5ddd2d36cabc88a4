#pragma once
// The chip link's busy state and its turns. Every frame to the chip leaves
// through the USB transport or the chip's serial port, and both take a
// LinkTurn: no turn, no frame. A turn is refused while a wait handles pending
// events, since whatever runs meanwhile (a click on a panel, a timer tick)
// would put its frames between the frames of the operation that waits, all
// of them sharing one command buffer. A command therefore takes its turn
// before it changes anything, and a refused command leaves no trace.
#include <cstdint>
#include <functional>
#include <string>

namespace qm::bench {

inline constexpr char kStatusLinkBusy[] = "Link busy: command not sent";

// Who asked for a link command. The user is told why a command was not sent
// or failed; background work (the timer's reading, the adapter check) is not.
enum class LinkAsker : std::uint8_t { User, Background };

class LinkBusy;

// A command's hold on the link, for as long as it lives. A turn taken while
// another is held (and no wait handles events) belongs to the same command
// and keeps its asker.
class LinkTurn {
public:
    ~LinkTurn();
    LinkTurn(const LinkTurn&) = delete;
    LinkTurn& operator=(const LinkTurn&) = delete;

    // False for a refused turn: the command sends nothing.
    explicit operator bool() const { return busy_ != nullptr; }
    // Puts the reason the command was not sent or failed in the status bar,
    // unless the command is background work.
    void tell(const std::string& text) const;
    // True once this command has been told why it failed, so that the caller
    // does not put a vaguer text over it.
    bool told() const;

private:
    friend class LinkBusy;
    explicit LinkTurn(LinkBusy* busy) : busy_(busy) {}
    LinkBusy* busy_;
};

class LinkBusy {
public:
    bool busy() const { return depth_ > 0; }
    // A command holds the link now (a wait of it may be handling events).
    bool held() const { return held_ > 0; }

    // Marks the link busy for the lifetime of the scope (a wait handling
    // events); scopes nest.
    class Scope {
    public:
        explicit Scope(LinkBusy& busy) : busy_(busy) { ++busy_.depth_; }
        ~Scope() { --busy_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LinkBusy& busy_;
    };

    // The link for a command: refused while the link is busy, and the
    // refusal reported when the user asked.
    LinkTurn take(LinkAsker asker = LinkAsker::User)
    {
        if (depth_ > 0) {
            ++refusals_;
            if (asker == LinkAsker::User && report_)
                report_(kStatusLinkBusy);
            return LinkTurn(nullptr);
        }
        if (held_++ == 0) {
            asker_ = asker;
            told_ = false;
        }
        return LinkTurn(this);
    }
    int refusals() const { return refusals_; }

    // Where refusals and the link's other reasons are reported (the status bar).
    void setReporter(std::function<void(const std::string&)> report) { report_ = std::move(report); }

private:
    friend class LinkTurn;
    int depth_ = 0;
    int held_ = 0;
    LinkAsker asker_ = LinkAsker::User; // of the command holding the link
    bool told_ = false;
    int refusals_ = 0;
    std::function<void(const std::string&)> report_;
};

inline LinkTurn::~LinkTurn()
{
    if (busy_ != nullptr)
        --busy_->held_;
}

inline void LinkTurn::tell(const std::string& text) const
{
    if (busy_ == nullptr)
        return;
    busy_->told_ = true;
    if (busy_->asker_ == LinkAsker::User && busy_->report_)
        busy_->report_(text);
}

inline bool LinkTurn::told() const { return busy_ != nullptr && busy_->told_; }

} // namespace qm::bench
