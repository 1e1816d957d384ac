/*
 * Runs Qt's pending events from yield(), but only when at least the interval has passed since the
 * last run. yield() returns whether it ran them. The timer starts unset, so the first call always
 * processes events.
 */
#include "platform/qt/qteventpump.h"

#include <QCoreApplication>

namespace delimora {

bool QtEventPump::yield()
{
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < m_interval)
        return false;
    QCoreApplication::processEvents();
    m_sinceLast.start();
    return true;
}

}  // namespace delimora
