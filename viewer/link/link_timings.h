#pragma once
// The link's waits. The defaults are the protocol's; tests shorten them so a
// retry path runs in milliseconds.
#include <chrono>

namespace qm::viewer {

struct LinkTimings {
    using ms = std::chrono::milliseconds;
    ms receivePoll {1000};  // longest wait for a producer message before looking again
    ms mutexWait {2000};    // longest wait for the producer-side mapping's mutex
    ms emptyWait {2000};    // longest wait for the viewer-side mapping to be free
    ms retryPause {500};    // pause before a record or a message is tried again
    ms processPoll {10};    // process thread's wait; its time-outs pace the idle flush
    ms stopCheck {50};      // slice of every wait on a named object, to see a stop request
    ms shutdownLimit {5000};
};

} // namespace qm::viewer
