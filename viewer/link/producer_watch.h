#pragma once
// Tells whether the producer the link opened is still there: its viewer-side
// mapping must still be reachable under its name as the very object that was
// opened. A producer that has ended removed the name; one started again made
// a new object under it, which this link does not reach.
#include <optional>
#include <string>

#include <sys/types.h>

namespace qm::viewer {

class ProducerWatch {
public:
    // Notes the identity of the object now under the mapping's name.
    static std::optional<ProducerWatch> Capture(const std::string& mappingName);
    bool Gone() const;

private:
    ProducerWatch(std::string name, dev_t device, ino_t inode) : name_(std::move(name)), device_(device), inode_(inode) {}
    std::string name_;
    dev_t device_;
    ino_t inode_;
};

} // namespace qm::viewer
