#pragma once
// Which processes have a producer's named objects mapped, read from the
// system's per-process memory maps. A shared-memory object or a named
// semaphore keeps no creator, and a producer killed outright leaves them
// behind; the processes mapping them are what tells that it still runs.
#include <sys/types.h>

#include <vector>

namespace qm::viewer {

// One object as the file system knows it.
struct ObjectId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

enum class Holding { No, Yes };

// Whether process `pid` has any of the objects mapped. A process that has
// ended (a zombie too) holds nothing; one whose map cannot be read to its
// end (too long, or refused) counts as holding: only a sure "no" says that
// a producer has gone.
Holding HoldsAnyOf(pid_t pid, const std::vector<ObjectId>& objects);

// The processes of this user that have any of the objects mapped, other
// than this one and the viewers: a process that holds a viewer's lock on any
// of them (SharedMapping::Claim::ViewerAlone) is a viewer, whatever program
// file it runs, and no producer.
std::vector<pid_t> FindHolders(const std::vector<ObjectId>& objects);

// The process holding a viewer's lock on the object, from the system's list
// of file locks; 0 when none can be seen.
pid_t ViewerHolding(const ObjectId& object);

} // namespace qm::viewer
