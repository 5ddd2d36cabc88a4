// The viewer's SIGBUS handler is there for one fault: a page of the
// producer's objects that the producer cut short under a read. A SIGBUS that
// some process sends (kill -BUS, sigqueue) is no such fault, whatever
// address it names: it ends the viewer as SIGBUS always does, and never
// zeroes a page or takes the guard away.
#include "viewer/objects/guarded_pages.h"
#include "viewer/objects/link_message.h"
#include "viewer/objects/named_objects.h"

#include "tests/viewer/link/producer_process.h"
#include "tests/viewer/link/wait_for.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

bool DiedOfBusError(const std::optional<int>& status)
{
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGBUS;
}

std::string MapsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real program on a producer in this process: a semaphore file cut short
// under it is survived, a SIGBUS sent to it afterwards ends it.
TEST(BusError, EnobSurvivesACutSemaphoreAndDiesOfASentSigbus)
{
    test::RawProducer producer;
    // Under AddressSanitizer its own SIGBUS handler would stand where the
    // default action does and end the program with a report instead.
    test::ViewerProcess enob(QM_ENOB, producer.prefix(), {test::SanitizerOptionsWith("handle_sigbus=0")});
    // Linked: it answers the window-handle request.
    ASSERT_TRUE(producer.Send(test::MakeRecord(kLinkWindowHandle), 30s)) << enob.output();
    ASSERT_TRUE(producer.Receive(30s)) << enob.output();

    // The receive thread waits on the copy event all the time: cutting its
    // file faults at once, and the guard puts a page of zeros in its place.
    const std::string semaphore = SemaphoreFilePath(producer.prefix() + "DCMapMemoryCopyEvent");
    ASSERT_NE(MapsOf(enob.pid()).find(semaphore), std::string::npos);
    ASSERT_EQ(::truncate(semaphore.c_str(), 0), 0);
    ASSERT_TRUE(test::WaitFor([&] { return MapsOf(enob.pid()).find(semaphore) == std::string::npos; }))
        << "the page was not replaced";
    siginfo_t info {};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(enob.pid()), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, 0) << "ENOB ended at the cut: " << enob.output();

    enob.Signal(SIGBUS);
    EXPECT_TRUE(DiedOfBusError(enob.WaitExit(10s))) << enob.output();
}

// A page of a shared-memory object, guarded, in a child that then gets a
// SIGBUS sent in one of two ways: it must die of it, its page untouched.
TEST(BusError, ASentSigbusEndsTheProcessWhateverAddressItNames)
{
    // The guard passes what is not its fault to the handler before it: the
    // default one, as in the program (a sanitizer's would abort instead).
    std::signal(SIGBUS, SIG_DFL);
    const std::string name = "/" + test::UniqueLinkPrefix() + "guarded";
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::shm_unlink(name.c_str());
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(page)), 0);
    auto* bytes = static_cast<volatile std::uint8_t*>(::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(bytes, MAP_FAILED);
    bytes[0] = 0x5A;
    ASSERT_TRUE(GuardedPages::Guard(const_cast<std::uint8_t*>(bytes), page));

    const struct {
        const char* name;
        bool namesThePage; // a sigqueue that puts the guarded page where a fault's address goes
    } cases[] = {{"kill", false}, {"sigqueue naming the guarded page", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        if (child == 0) {
            if (c.namesThePage) {
                siginfo_t forged {};
                forged.si_signo = SIGBUS;
                forged.si_code = SI_QUEUE;
                forged.si_addr = const_cast<std::uint8_t*>(bytes);
                ::syscall(SYS_rt_sigqueueinfo, ::getpid(), SIGBUS, &forged);
            } else {
                ::kill(::getpid(), SIGBUS);
            }
            // Still here: the signal was swallowed (2), a page zeroed too (3).
            ::_exit(bytes[0] == 0x5A ? 2 : 3);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(DiedOfBusError(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    GuardedPages::Release(const_cast<std::uint8_t*>(bytes));
    ::munmap(const_cast<std::uint8_t*>(bytes), page);
    ::close(fd);
}

} // namespace
} // namespace qm::viewer
