#pragma once

namespace delimora {

// Lets the window system handle what is waiting (repaints, clicks) in the middle of a long
// operation. The real pump is throttled, so calling it often costs next to nothing.
class EventPump {
public:
    virtual ~EventPump() = default;
    // True when events were processed: options and list may have changed meanwhile.
    virtual bool yield() = 0;
};

// A pump for programs without a window.
class NoEventPump final : public EventPump {
public:
    bool yield() override { return false; }
};

}  // namespace delimora
