#pragma once
// A producer for tests, written with raw POSIX calls (not the viewer's own
// wrappers), so that the viewer's side is checked against the contract rather
// than against itself. Every instance uses names of its own.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "viewer/objects/semaphore_wait.h"

#include <csignal>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {

// Objects of a test process that died before its destructors ran (a crash,
// a sanitizer abort) stay in /dev/shm; names carry the pid, so they are
// swept once the process is gone.
inline void SweepDeadTestObjects()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        std::string name = entry.path().filename().string();
        const std::string bare = name.rfind("sem.", 0) == 0 ? name.substr(4) : name;
        if (bare.rfind("qmt", 0) != 0)
            continue;
        const auto end = bare.find('_');
        if (end == std::string::npos || end == 3)
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(bare.substr(3, end - 3).c_str(), nullptr, 10));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM)
            continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

inline std::string UniqueLinkPrefix()
{
    static std::atomic<int> counter {0};
    static const bool swept = (SweepDeadTestObjects(), true);
    (void)swept;
    return "qmt" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)) + "_";
}

using viewer::WaitSemaphore;

// Removes the eight objects of a link's names (whoever made them).
inline void RemoveLinkObjects(const std::string& prefix)
{
    for (const char* n : {"DCMapMemory", "PCMMapMemory"})
        ::shm_unlink(("/" + prefix + n).c_str());
    for (const char* n : {"DCMapMemoryMutex", "DCMapMemoryCopyEvent", "DCMapMemoryEmptyEvent", "PCMMapMemoryMutex",
             "PCMMapMemoryCopyEvent", "PCMMapMemoryEmptyEvent"})
        ::sem_unlink(("/" + prefix + n).c_str());
}

inline int SemaphoreValue(sem_t* sem)
{
    int v = 0;
    ::sem_getvalue(sem, &v);
    return v;
}

// A record as the protocol lays it out.
inline std::vector<std::uint8_t> MakeRecord(std::uint8_t type, std::uint8_t channel = 0, std::uint8_t parameter = 0,
    std::uint32_t time = 0, const std::vector<std::uint8_t>& payload = {})
{
    std::vector<std::uint8_t> r(12 + payload.size(), 0);
    r[0] = channel;
    r[4] = type;
    r[5] = parameter;
    r[6] = static_cast<std::uint8_t>(payload.size());
    r[7] = static_cast<std::uint8_t>(payload.size() >> 8);
    for (int i = 0; i < 4; ++i)
        r[8 + i] = static_cast<std::uint8_t>(time >> (8 * i));
    if (!payload.empty())
        std::memcpy(r.data() + 12, payload.data(), payload.size());
    return r;
}

inline std::vector<std::uint8_t> SamplePayload(const std::vector<std::int32_t>& values)
{
    std::vector<std::uint8_t> p(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (int b = 0; b < 4; ++b)
            p[4 * i + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(values[i]) >> (8 * b));
    return p;
}

class RawProducer {
public:
    // Which of the eight objects to create.
    enum Object : unsigned {
        kPcmMapping = 1u << 0, kPcmMutex = 1u << 1, kPcmCopy = 1u << 2, kPcmEmpty = 1u << 3,
        kDcMapping = 1u << 4, kDcMutex = 1u << 5, kDcCopy = 1u << 6, kDcEmpty = 1u << 7,
        kAll = 0xFFu,
    };

    struct Options {
        unsigned objects = kAll;
        std::size_t dcSize = 12 + 512;
        std::size_t pcmSize = 12 + 64;
        unsigned pcmEmptyInitial = 1;
        // Reach both objects through their descriptors only, never mapped,
        // so that this side survives cutting them short itself.
        bool unmapped = false;
    };

    RawProducer() : RawProducer(Options {}) {}
    explicit RawProducer(Options o) : prefix_(UniqueLinkPrefix()), options_(o)
    {
        if (o.objects & kDcMapping)
            dc_ = CreateMapping("DCMapMemory", o.dcSize, dcFd_);
        if (o.objects & kPcmMapping)
            pcm_ = CreateMapping("PCMMapMemory", o.pcmSize, pcmFd_);
        dcMutex = CreateSem("DCMapMemoryMutex", o.objects & kDcMutex, 1);
        dcCopy = CreateSem("DCMapMemoryCopyEvent", o.objects & kDcCopy, 0);
        dcEmpty = CreateSem("DCMapMemoryEmptyEvent", o.objects & kDcEmpty, 1);
        pcmMutex = CreateSem("PCMMapMemoryMutex", o.objects & kPcmMutex, 1);
        pcmCopy = CreateSem("PCMMapMemoryCopyEvent", o.objects & kPcmCopy, 0);
        pcmEmpty = CreateSem("PCMMapMemoryEmptyEvent", o.objects & kPcmEmpty, o.pcmEmptyInitial);
    }

    ~RawProducer()
    {
        if (dc_)
            ::munmap(dc_, options_.dcSize);
        if (pcm_)
            ::munmap(pcm_, options_.pcmSize);
        for (int fd : {dcFd_, pcmFd_})
            if (fd >= 0)
                ::close(fd);
        for (sem_t* s : {dcMutex, dcCopy, dcEmpty, pcmMutex, pcmCopy, pcmEmpty})
            if (s != SEM_FAILED)
                ::sem_close(s);
        RemoveLinkObjects(prefix_);
    }

    RawProducer(const RawProducer&) = delete;
    RawProducer& operator=(const RawProducer&) = delete;

    const std::string& prefix() const { return prefix_; }

    // The producer's half of the handshake.
    bool Send(const std::vector<std::uint8_t>& record, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return SendRaw(record.data(), record.size(), timeout);
    }

    // Writes bytes at the start of the producer-to-viewer mapping as they
    // are (a length field may lie), with the same handshake.
    bool SendRaw(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        if (!WaitSemaphore(dcEmpty, timeout))
            return false;
        // Without a mutex object the events alone order the two sides.
        const bool locked = dcMutex != SEM_FAILED;
        if (locked && !WaitSemaphore(dcMutex, timeout))
            return false;
        if (options_.unmapped)
            WriteAll(dcFd_, bytes, count);
        else
            std::memcpy(dc_, bytes, count);
        if (locked)
            ::sem_post(dcMutex);
        SetFlag(dcCopy);
        return true;
    }

    // The viewer's next record, bounded by the mapping, and frees the mapping.
    std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        if (!WaitSemaphore(pcmCopy, timeout))
            return std::nullopt;
        std::vector<std::uint8_t> out;
        if (options_.unmapped) {
            // Whatever the object holds now, bounded by its full size.
            out.resize(options_.pcmSize);
            const ssize_t n = ::pread(pcmFd_, out.data(), out.size(), 0);
            out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            if (out.size() >= 8)
                out.resize(std::min(out.size(), 12 + std::size_t(out[6] | (out[7] << 8))));
        } else {
            const std::size_t length = pcm_[6] | (pcm_[7] << 8);
            const std::size_t n = std::min(options_.pcmSize, 12 + length);
            out.assign(pcm_, pcm_ + n);
        }
        SetFlag(pcmEmpty);
        return out;
    }

    // Cuts a mapping short, or gives it back its full size, under the viewer.
    void ResizeDc(std::size_t size) { (void)::ftruncate(dcFd_, static_cast<off_t>(size)); }
    void ResizePcm(std::size_t size) { (void)::ftruncate(pcmFd_, static_cast<off_t>(size)); }

    static void SetFlag(sem_t* sem)
    {
        if (SemaphoreValue(sem) == 0)
            ::sem_post(sem);
    }

    std::uint8_t* dcMapping() { return dc_; }

    sem_t* dcMutex = SEM_FAILED;
    sem_t* dcCopy = SEM_FAILED;
    sem_t* dcEmpty = SEM_FAILED;
    sem_t* pcmMutex = SEM_FAILED;
    sem_t* pcmCopy = SEM_FAILED;
    sem_t* pcmEmpty = SEM_FAILED;

private:
    std::uint8_t* CreateMapping(const char* name, std::size_t size, int& fd)
    {
        const std::string n = "/" + prefix_ + name;
        fd = ::shm_open(n.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 || options_.unmapped)
            return nullptr;
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }

    static void WriteAll(int fd, const std::uint8_t* bytes, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(done));
            if (n <= 0 && errno != EINTR)
                return;
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    sem_t* CreateSem(const char* name, bool wanted, unsigned value)
    {
        if (!wanted)
            return SEM_FAILED;
        return ::sem_open(("/" + prefix_ + name).c_str(), O_CREAT | O_EXCL, 0600, value);
    }

    std::string prefix_;
    Options options_;
    int dcFd_ = -1;
    int pcmFd_ = -1;
    std::uint8_t* dc_ = nullptr;
    std::uint8_t* pcm_ = nullptr;
};

} // namespace qm::test
