#pragma once
// A pseudo-terminal that the bench program finds as a serial port: the link
// <program folder>/ports/COMn leads to its slave, and goes when it does.
#include "tools/sim/pty_pair.h"

#include <filesystem>

namespace qm::tools {

class LinkedPty {
public:
    // Throws std::runtime_error saying why when the pseudo-terminal or the
    // link cannot be made. A link of that name left by an earlier run is
    // replaced.
    LinkedPty(const std::filesystem::path& programFolder, int com);
    ~LinkedPty();
    LinkedPty(const LinkedPty&) = delete;
    LinkedPty& operator=(const LinkedPty&) = delete;

    PtyPair& pty() { return pty_; }
    const std::filesystem::path& link() const { return link_; }

private:
    PtyPair pty_;
    std::filesystem::path link_;
};

} // namespace qm::tools
