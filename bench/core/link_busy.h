#pragma once
// The chip link's busy state. Every wait that handles pending events holds it
// for as long as the events run: a handler that runs meanwhile (a click on a
// panel, a timer tick) must not put its frame between the frames of the
// operation that waits, since all of them share one command buffer. Link
// commands asked for while it is held are refused, and the user is told.
#include <functional>
#include <string>

namespace qm::bench {

inline constexpr char kStatusLinkBusy[] = "Link busy: command not sent";

class LinkBusy {
public:
    bool busy() const { return depth_ > 0; }

    // Marks the link busy for the lifetime of the scope; scopes nest.
    class Scope {
    public:
        explicit Scope(LinkBusy& busy) : busy_(busy) { ++busy_.depth_; }
        ~Scope() { --busy_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LinkBusy& busy_;
    };

    // True (and the refusal reported) when the link is busy: the caller then
    // sends nothing.
    bool refuse()
    {
        if (depth_ == 0)
            return false;
        ++refusals_;
        if (report_)
            report_(kStatusLinkBusy);
        return true;
    }
    int refusals() const { return refusals_; }

    // Where refusals are reported (the status bar).
    void setReporter(std::function<void(const std::string&)> report) { report_ = std::move(report); }

private:
    int depth_ = 0;
    int refusals_ = 0;
    std::function<void(const std::string&)> report_;
};

} // namespace qm::bench
