#include "viewer/link/guarded_pages.h"

#include <atomic>
#include <cstddef>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qm::viewer {

namespace {

// Page addresses, one slot per Guard; read by the signal handler without
// locks, so a plain table of atomics.
constexpr std::size_t kSlots = 64;
std::atomic<std::uintptr_t> gSlots[kSlots];
std::atomic<std::uint64_t> gReplaced {0};
std::uintptr_t gPageMask = 0;
struct sigaction gPrevious {};
std::once_flag gInstalled;

bool IsGuarded(std::uintptr_t page)
{
    for (const auto& slot : gSlots)
        if (slot.load(std::memory_order_acquire) == page)
            return true;
    return false;
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto page = reinterpret_cast<std::uintptr_t>(info->si_addr) & gPageMask;
    if (page != 0 && IsGuarded(page)) {
        // mmap is a plain system call: safe in a signal handler.
        void* fresh = ::mmap(reinterpret_cast<void*>(page), ~gPageMask + 1, PROT_READ | PROT_WRITE,
            MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh != MAP_FAILED) {
            gReplaced.fetch_add(1, std::memory_order_relaxed);
            return; // the faulting access runs again, on the new page
        }
    }
    if ((gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_sigaction) {
        gPrevious.sa_sigaction(signal, info, context);
        return;
    }
    if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
        return;
    }
    // As before: the access faults again and ends the process.
    ::signal(SIGBUS, SIG_DFL);
}

void Install()
{
    gPageMask = ~(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPrevious);
}

} // namespace

bool GuardedPages::Guard(const void* address)
{
    std::call_once(gInstalled, Install);
    const auto page = reinterpret_cast<std::uintptr_t>(address) & gPageMask;
    for (auto& slot : gSlots) {
        std::uintptr_t empty = 0;
        if (slot.compare_exchange_strong(empty, page, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void GuardedPages::Release(const void* address)
{
    const auto page = reinterpret_cast<std::uintptr_t>(address) & gPageMask;
    for (auto& slot : gSlots) {
        std::uintptr_t guarded = page;
        if (slot.compare_exchange_strong(guarded, 0, std::memory_order_acq_rel))
            return;
    }
}

std::uint64_t GuardedPages::Replaced()
{
    return gReplaced.load(std::memory_order_relaxed);
}

} // namespace qm::viewer
