#pragma once
// For a command that holds the windows for a while without handling events
// (a port probe waiting for its instrument): the wait cursor and a status
// text, drawn at once, until the command returns.
#include "bench/core/bench_context.h"

#include <string>

namespace qm::bench {

class BusyCue {
public:
    BusyCue(BenchContext& context, int panel, const std::string& text);
    ~BusyCue();
    BusyCue(const BusyCue&) = delete;
    BusyCue& operator=(const BusyCue&) = delete;
};

} // namespace qm::bench
