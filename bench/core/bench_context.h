#pragma once
// The services and state one run of the bench program owns. The application
// creates one and hands it to every form; tests create their own with a
// virtual clock.
#include "bench/core/waits.h"

#include <memory>
#include <string>

namespace qm::platform {
class DialogService;
} // namespace qm::platform

namespace qm::bench {

struct BenchState;

// The main window's status bar as the rest of the program writes to it.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void setStatusText(int panel, const std::string& text) = 0;
    virtual std::string statusText(int panel) const = 0;
    // Draws the texts at once, for a command that handles no events for a while.
    virtual void paintNow() {}
};

class NullStatusSink final : public StatusSink {
public:
    void setStatusText(int panel, const std::string& text) override
    {
        if (panel >= 0 && panel < 3)
            texts_[panel] = text;
    }
    std::string statusText(int panel) const override
    {
        return panel >= 0 && panel < 3 ? texts_[panel] : std::string();
    }

private:
    std::string texts_[3];
};

struct BenchContext {
    BenchContext(platform::Clock& clock, platform::EventPump& pump, StatusSink& status);
    ~BenchContext();
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

private:
    // Only declared here: a file that uses the state includes bench_state.h,
    // so a change to the state record rebuilds those files alone.
    std::unique_ptr<BenchState> ownedState_;

public:
    BenchState& state;
    Waits waits;
    StatusSink* status;        // replaced by the main window once it exists
    std::string programFolder; // with its trailing separator
    // Message boxes and file dialogs; set by the application (tests script it).
    platform::DialogService* dialogs = nullptr;
};

} // namespace qm::bench
