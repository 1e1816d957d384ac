/*
 * Runs queued pieces of work one at a time on a single background thread, which the constructor
 * starts and the destructor joins. start() and startAhead() add to two queues under one mutex and
 * wake the thread. run() takes from the ahead queue whenever it holds anything, runs the piece
 * unlocked, and pops it only afterwards, so wait() and waitForAhead() count a piece as pending
 * until it ends. A failure is kept until a waiter takes it, and until then each later piece is
 * popped without running.
 */
#include "convert/iothread.h"

#include <utility>

namespace delimora {

IoThread::IoThread()
    : m_thread([this] { run(); })
{
}

IoThread::~IoThread()
{
    {
        std::lock_guard lock(m_mutex);
        // run() returns only once both queues are empty, so the work already queued still runs (or
        // is skipped) before join() returns.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void IoThread::start(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_changed.notify_all();
}

std::uint64_t IoThread::startAhead(std::function<void()> work)
{
    std::uint64_t number;
    {
        std::lock_guard lock(m_mutex);
        m_ahead.push_back(std::move(work));
        // Numbers start at 1. Ahead pieces finish in order, so the third piece started is done
        // once m_aheadDone reaches 3.
        number = ++m_aheadStarted;
    }
    m_changed.notify_all();
    return number;
}

std::exception_ptr IoThread::waitForAhead(std::uint64_t number)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_aheadDone >= number; });
    return std::exchange(m_failure, nullptr);
}

std::exception_ptr IoThread::wait(std::size_t pending)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_work.size() <= pending; });
    return std::exchange(m_failure, nullptr);
}

void IoThread::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return !m_ahead.empty() || !m_work.empty() || m_stopping; });
        const bool ahead = !m_ahead.empty();
        std::deque<std::function<void()>>& queue = ahead ? m_ahead : m_work;
        if (queue.empty())
            return;
        // The piece stays queued while it runs, so that waiting for it waits for its end.
        std::function<void()> work = std::move(queue.front());
        // The skipped piece is still popped and counted below, so waiters for it are released.
        const bool skip = m_failure != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure)
            m_failure = failure;
        queue.pop_front();
        if (ahead)
            ++m_aheadDone;
        m_changed.notify_all();
    }
}

}  // namespace delimora
