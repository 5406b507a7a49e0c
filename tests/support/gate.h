#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace testkit {

// Where another thread waits until the test opens it: a hook that stands for
// a driver slow to return, say. Open at first; a test closes it, waits until
// the threads it expects are held there, and opens it once it has seen what
// it wanted (a fixture opens it at every test's end, so that no thread stays
// held past its test).
class Gate {
public:
    void Close() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = false;
        m_Held = 0;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = true;
        }
        m_Changed.notify_all();
    }
    // On the held thread: returns once the gate is open.
    void Pass() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Open) return;
        ++m_Waiting;
        ++m_Held;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
        --m_Waiting;
    }
    // Until `count` threads wait at the gate, at most for `ceiling` (far
    // above what a loaded machine needs); false when they do not.
    bool AwaitWaiting(int32_t count, std::chrono::milliseconds ceiling = std::chrono::minutes(5)) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, ceiling, [&] { return m_Waiting >= count; });
    }
    // Threads held here since the gate was closed.
    int32_t Held() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Held;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = true;
    int32_t m_Waiting = 0;
    int32_t m_Held = 0;
};

}  // namespace testkit
