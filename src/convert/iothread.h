#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace delimora {

// A thread that runs pieces of file input and output one at a time, so that the system's
// copying overlaps the conversion. Whoever hands it work waits for it before touching what the
// work uses; a failure of the work is handed back by wait().
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Queues `work`; pieces of work run one after another, in the order given. Once one fails,
    // the rest are dropped.
    void start(std::function<void()> work);
    // Waits until at most `pending` pieces of work are left; the failure of the work, if any
    // (each failure is handed out once).
    std::exception_ptr wait(std::size_t pending = 0);

    // Queues work that runs before every piece queued with start() and not yet begun (a read
    // the conversion will soon wait for, behind the writes of a large document), and returns
    // its number; these pieces run in the order given among themselves, and wait() does not
    // count them. waitForAhead() waits until piece `number` is done, as wait() does.
    std::uint64_t startAhead(std::function<void()> work);
    std::exception_ptr waitForAhead(std::uint64_t number);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_work;
    std::deque<std::function<void()>> m_ahead;
    std::uint64_t m_aheadStarted = 0;
    std::uint64_t m_aheadDone = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts once everything above exists
};

}  // namespace delimora
