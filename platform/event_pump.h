#pragma once
// Handles pending user-interface events from inside a long operation, so that
// windows stay alive and stop buttons work while a handler busy-waits.

namespace qm::platform {

class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
};

// For code that runs without a user interface, and for tests that count pumps.
class CountingEventPump final : public EventPump {
public:
    void processEvents() override { ++count; }
    int count = 0;
};

} // namespace qm::platform
