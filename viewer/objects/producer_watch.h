#pragma once
// Tells whether the producer the link opened is still there, by two signs:
// - its objects: the viewer-side mapping must still be reachable under its
//   name as the very object that was opened. A producer that ended removed
//   the name; one started again made a new object under it, which this link
//   does not reach.
// - its process: a producer killed outright leaves its objects behind, so
//   the processes that had them mapped when the link opened are looked at
//   too. Once none of them (nor any other process of this user but the
//   viewers, told by the lock a viewer holds on the link) maps them, the
//   producer has died. Where no such process could
//   be seen (a producer inside this very process, a system that hides other
//   processes), only the first sign counts.
// Once gone, a producer stays gone.
#include "viewer/objects/named_objects.h"
#include "viewer/objects/object_holders.h"

#include <optional>
#include <string>
#include <vector>

namespace qm::viewer {

class ProducerWatch {
public:
    // Notes the objects now under the link's names and who holds them;
    // nothing when the viewer-side mapping is not there.
    static std::optional<ProducerWatch> Capture(const LinkNames& names);
    bool Gone();
    // The processes seen holding the objects (empty: none could be seen).
    const std::vector<pid_t>& holders() const { return holders_; }

private:
    ProducerWatch(std::string mappingName, ObjectId mapping, std::vector<ObjectId> objects)
        : mappingName_(std::move(mappingName)), mapping_(mapping), objects_(std::move(objects))
    {
    }
    bool StillHeld();

    std::string mappingName_;
    ObjectId mapping_;
    std::vector<ObjectId> objects_;
    std::vector<pid_t> holders_;
    bool gone_ = false;
};

} // namespace qm::viewer
