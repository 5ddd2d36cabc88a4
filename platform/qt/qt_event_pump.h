#pragma once
// Handles the pending window events from inside a long operation.
#include "platform/event_pump.h"

namespace qm::platform {

class QtEventPump final : public EventPump {
public:
    void processEvents() override;
};

} // namespace qm::platform
