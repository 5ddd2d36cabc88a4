#include "viewer/objects/guarded_pages.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qm::viewer {

namespace {

// Page ranges [begin, end), one slot per Guard; read by the signal handler
// without locks, so plain tables of atomics. A slot's begin is 0 while it is
// free and kTaken while its range is being written.
constexpr std::size_t kSlots = GuardedPages::kCapacity;
constexpr std::uintptr_t kTaken = 1;
std::atomic<std::uintptr_t> gBegin[kSlots];
std::atomic<std::uintptr_t> gEnd[kSlots];
std::atomic<std::uint64_t> gReplaced {0};
std::uintptr_t gPageMask = 0;
struct sigaction gPrevious {};
std::once_flag gInstalled;

bool IsGuarded(std::uintptr_t page)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        const std::uintptr_t begin = gBegin[i].load(std::memory_order_acquire);
        if (begin > kTaken && page >= begin && page < gEnd[i].load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

// Ends the process as an unhandled SIGBUS would, or hands the signal to the
// handler that was there before ours.
void PassOn(int signal, siginfo_t* info, void* context, bool fault)
{
    const auto previous = gPrevious.sa_handler; // the same field as sa_sigaction
    if (previous == SIG_IGN) {
        // A sent signal stays ignored; a fault cannot be ignored and runs
        // again into the default action below.
        if (!fault)
            return;
    } else if (previous != SIG_DFL) {
        if (gPrevious.sa_flags & SA_SIGINFO)
            gPrevious.sa_sigaction(signal, info, context);
        else
            previous(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    // A fault ends the process when the access runs again; a sent signal is
    // sent again, and taken as soon as this handler returns.
    if (!fault)
        ::raise(SIGBUS);
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    // Only the kernel's own report of a fault names the page that failed: a
    // SIGBUS sent by a process (kill, sigqueue, tgkill) carries no fault and
    // must not zero a page, whatever address it appears to name.
    const bool fault = info->si_code > 0;
    const auto page = reinterpret_cast<std::uintptr_t>(info->si_addr) & gPageMask;
    if (fault && page != 0 && IsGuarded(page)) {
        // mmap is a plain system call: safe in a signal handler.
        void* fresh = ::mmap(reinterpret_cast<void*>(page), ~gPageMask + 1, PROT_READ | PROT_WRITE,
            MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh != MAP_FAILED) {
            gReplaced.fetch_add(1, std::memory_order_relaxed);
            return; // the faulting access runs again, on the new page
        }
    }
    PassOn(signal, info, context, fault);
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

bool GuardedPages::Guard(const void* address, std::size_t length)
{
    std::call_once(gInstalled, Install);
    const auto first = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t begin = first & gPageMask;
    const std::uintptr_t end = ((first + std::max<std::size_t>(length, 1) - 1) & gPageMask) + ~gPageMask + 1;
    for (std::size_t i = 0; i < kSlots; ++i) {
        std::uintptr_t empty = 0;
        if (gBegin[i].compare_exchange_strong(empty, kTaken, std::memory_order_acq_rel)) {
            gEnd[i].store(end, std::memory_order_relaxed);
            gBegin[i].store(begin, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void GuardedPages::Release(const void* address)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(address) & gPageMask;
    for (auto& slot : gBegin) {
        std::uintptr_t guarded = begin;
        if (slot.compare_exchange_strong(guarded, 0, std::memory_order_acq_rel))
            return;
    }
}

std::size_t GuardedPages::GuardedRanges()
{
    return static_cast<std::size_t>(std::count_if(std::begin(gBegin), std::end(gBegin),
        [](const auto& slot) { return slot.load(std::memory_order_relaxed) > kTaken; }));
}

std::uint64_t GuardedPages::Replaced()
{
    return gReplaced.load(std::memory_order_relaxed);
}

} // namespace qm::viewer
