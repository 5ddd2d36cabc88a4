#pragma once
// An event pump that runs a callback on every pump, as the user-interface
// handlers that a long operation lets run would.
#include "platform/event_pump.h"

#include <functional>

namespace qm::test {

class CallbackEventPump final : public platform::EventPump {
public:
    void processEvents() override
    {
        ++count;
        if (handler)
            handler();
    }
    std::function<void()> handler;
    int count = 0;
};

} // namespace qm::test
