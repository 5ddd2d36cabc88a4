#include "viewer/objects/object_holders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qm::viewer {

namespace {

// A map longer than this is not read to its end (a process may have
// hundreds of thousands of mappings; the check must stay short).
constexpr long kMaxMapBytes = 16L * 1024 * 1024;

std::string ProcPath(pid_t pid, const char* entry)
{
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

// The processes holding a whole-file lock (flock) on any of the objects,
// read from /proc/locks: "N: FLOCK  ADVISORY  WRITE pid major:minor:inode 0 EOF".
// Waiters are listed as "N: -> FLOCK ..." and hold nothing.
std::vector<pid_t> LockHolders(const std::vector<ObjectId>& objects)
{
    std::vector<pid_t> holders;
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return holders;
    char line[256];
    while (std::fgets(line, sizeof line, locks)) {
        char kind[16] = {};
        int pid = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &devMajor, &devMinor, &inode) != 5
            || std::strcmp(kind, "FLOCK") != 0 || pid <= 0)
            continue;
        const ObjectId id {makedev(devMajor, devMinor), static_cast<ino_t>(inode)};
        if (std::find(objects.begin(), objects.end(), id) != objects.end())
            holders.push_back(static_cast<pid_t>(pid));
    }
    std::fclose(locks);
    return holders;
}

// One line of a memory map: "start-end perms offset major:minor inode path".
bool MapsObject(const char* line, const std::vector<ObjectId>& objects)
{
    unsigned devMajor = 0, devMinor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line, "%*s %*s %*s %x:%x %lu", &devMajor, &devMinor, &inode) != 3 || inode == 0)
        return false;
    const ObjectId id {makedev(devMajor, devMinor), static_cast<ino_t>(inode)};
    return std::find(objects.begin(), objects.end(), id) != objects.end();
}

enum class Scan { Found, NotFound, Unreadable };

Scan ScanMap(pid_t pid, const std::vector<ObjectId>& objects)
{
    std::FILE* maps = std::fopen(ProcPath(pid, "maps").c_str(), "re");
    if (!maps)
        return errno == ENOENT || errno == ESRCH ? Scan::NotFound : Scan::Unreadable;
    char* line = nullptr;
    std::size_t capacity = 0;
    long read = 0;
    Scan result = Scan::NotFound;
    for (;;) {
        const ssize_t n = ::getline(&line, &capacity, maps);
        if (n < 0) {
            if (std::ferror(maps))
                result = Scan::Unreadable;
            break;
        }
        if (MapsObject(line, objects)) {
            result = Scan::Found;
            break;
        }
        read += n;
        if (read > kMaxMapBytes) {
            result = Scan::Unreadable;
            break;
        }
    }
    std::free(line);
    std::fclose(maps);
    return result;
}

} // namespace

Holding HoldsAnyOf(pid_t pid, const std::vector<ObjectId>& objects)
{
    // A process that has ended (a zombie too) has an empty map.
    return ScanMap(pid, objects) == Scan::NotFound ? Holding::No : Holding::Yes;
}

std::vector<pid_t> FindHolders(const std::vector<ObjectId>& objects)
{
    std::vector<pid_t> holders;
    if (objects.empty())
        return holders;
    const pid_t self = ::getpid();
    const std::vector<pid_t> viewers = LockHolders(objects);
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return holders;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || number <= 0 || number == self)
            continue;
        const auto pid = static_cast<pid_t>(number);
        // Objects the viewer opened are its own user's; so is their producer.
        struct stat st {};
        if (::stat(ProcPath(pid, "").c_str(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (std::find(viewers.begin(), viewers.end(), pid) != viewers.end())
            continue;
        // Only a process seen mapping them: a map that cannot be read proves nothing.
        if (ScanMap(pid, objects) == Scan::Found)
            holders.push_back(pid);
    }
    ::closedir(proc);
    return holders;
}

pid_t ViewerHolding(const ObjectId& object)
{
    const std::vector<pid_t> holders = LockHolders({object});
    return holders.empty() ? 0 : holders.front();
}

} // namespace qm::viewer
