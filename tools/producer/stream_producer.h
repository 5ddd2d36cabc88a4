#pragma once
// The producer's side of the viewer link: creates the eight named objects,
// writes records into the producer-to-viewer mapping with the copy/empty
// handshake and reads the viewer's records from the other mapping.
#include "viewer/objects/link_message.h"
#include "viewer/objects/named_objects.h"

#include <chrono>
#include <cstddef>
#include <string>

#include <semaphore.h>

namespace qm::tools {

// Bytes of each mapping: at least the header plus the largest payload that crosses it.
struct ProducerSizes {
    std::size_t toViewer = viewer::kLinkHeaderSize + 4096;
    std::size_t fromViewer = viewer::kLinkHeaderSize + 64;
};

class StreamProducer {
public:
    using Sizes = ProducerSizes;

    explicit StreamProducer(viewer::LinkNames names = {}, Sizes sizes = {});
    ~StreamProducer();
    StreamProducer(const StreamProducer&) = delete;
    StreamProducer& operator=(const StreamProducer&) = delete;

    // Removes objects a crashed producer left under these names, then
    // creates all eight. On failure nothing is left behind.
    bool Create(std::string* error = nullptr);
    // Removes the objects (the viewer keeps what it has open until it closes it).
    void Remove();
    static void RemoveObjects(const viewer::LinkNames& names);

    // Waits up to `timeout` for the viewer to have taken the previous record,
    // then writes this one. False on time-out or when it does not fit.
    bool Send(const viewer::LinkMessage& message, std::chrono::milliseconds timeout);
    // The viewer's next record, or null when none came within `timeout`.
    viewer::LinkMessagePtr Receive(std::chrono::milliseconds timeout);

    const viewer::LinkNames& names() const { return names_; }

private:
    struct Mapping {
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };
    bool CreateMapping(const std::string& name, std::size_t size, Mapping& out, std::string* error);
    bool CreateSemaphore(const std::string& name, unsigned value, sem_t*& out, std::string* error);

    viewer::LinkNames names_;
    Sizes sizes_;
    bool created_ = false;
    Mapping toViewer_;
    Mapping fromViewer_;
    sem_t* dcMutex_ = SEM_FAILED;
    sem_t* dcCopy_ = SEM_FAILED;
    sem_t* dcEmpty_ = SEM_FAILED;
    sem_t* pcmMutex_ = SEM_FAILED;
    sem_t* pcmCopy_ = SEM_FAILED;
    sem_t* pcmEmpty_ = SEM_FAILED;
};

// Messages a producer sends.
viewer::LinkMessagePtr MakeSamplesMessage(std::uint8_t channel, const std::int32_t* values, std::size_t count,
    std::uint32_t time);
viewer::LinkMessagePtr MakeRunStartMessage(std::uint8_t speedClass, std::uint32_t time);
viewer::LinkMessagePtr MakeRunEndMessage(std::uint32_t time);
viewer::LinkMessagePtr MakeFiguresMessage(const double (&figures)[7], std::uint32_t time);
viewer::LinkMessagePtr MakeHandleRequestMessage(std::uint32_t time);

} // namespace qm::tools
