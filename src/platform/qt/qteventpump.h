#pragma once

#include "platform/eventpump.h"

#include <QElapsedTimer>

namespace delimora {

// Lets Qt handle waiting events, at most once per interval: a long loop may call yield() for every
// line and field and still spend its time on its own work.
class QtEventPump final : public EventPump {
public:
    explicit QtEventPump(int intervalMilliseconds = 15)
        : m_interval(intervalMilliseconds)
    {
    }
    bool yield() override;

private:
    int m_interval;
    QElapsedTimer m_sinceLast;
};

}  // namespace delimora
