#pragma once
// Pages of objects that a peer may cut short under us. A named semaphore or
// a shared-memory object is a file that the producer can truncate at any
// moment, and touching its mapped pages afterwards raises SIGBUS, which
// would end the viewer. A guarded page that faults is replaced by a private
// page of zeros instead: the thread goes on and reads zeros (a semaphore
// reads as empty and no longer links the two sides; a record reads as
// cut short, which Replaced() tells its reader). Faults on any other page,
// and a SIGBUS that is no fault at all (one sent by a process), go to the
// handler that was there before, or end the process as SIGBUS always did;
// the guard stays for the faults it is there for.
#include <cstddef>
#include <cstdint>

namespace qm::viewer {

class GuardedPages {
public:
    // Ranges that can be guarded at once.
    static constexpr std::size_t kCapacity = 64;

    // Guards the pages that hold the `length` bytes from `address` on until
    // Release is called for the same address as often as Guard was. False
    // when no more ranges can be guarded.
    static bool Guard(const void* address, std::size_t length = 1);
    static void Release(const void* address);
    // Ranges guarded now.
    static std::size_t GuardedRanges();
    // Guarded pages replaced so far; a reader of guarded pages compares it
    // before and after to know whether it read zeros in place of the peer's
    // bytes.
    static std::uint64_t Replaced();
};

} // namespace qm::viewer
