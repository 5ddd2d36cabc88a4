#pragma once
// Pages of objects that a peer may cut short under us. A named semaphore is
// a small file that the producer can truncate at any moment, and touching
// its mapped page afterwards raises SIGBUS, which would end the viewer. A
// guarded page that faults is replaced by a private page of zeros instead:
// the thread goes on, the semaphore reads as empty and no longer links the
// two sides (the link stalls, and the window stays usable and closable).
// Faults on any other page go to the handler that was there before, or end
// the process as they always did.
#include <cstdint>

namespace qm::viewer {

class GuardedPages {
public:
    // Guards the page that holds `address` until Release is called for it as
    // often as Guard was. False when no more pages can be guarded.
    static bool Guard(const void* address);
    static void Release(const void* address);
    // Guarded pages replaced so far.
    static std::uint64_t Replaced();
};

} // namespace qm::viewer
