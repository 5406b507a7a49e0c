#pragma once

#include <string>
#include <sys/types.h>

namespace testkit {

// A private Xvfb server for one test process. Start() picks a free display
// number (Xvfb's -displayfd), points DISPLAY at it and never touches the
// developer's display; Stop() (or the destructor) ends the server.
class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Starts the server with one screen of the given size; returns false with
    // a message on standard error when Xvfb cannot be started.
    bool Start(int width = 1280, int height = 1024, int depth = 24);
    void Stop();

    bool IsRunning() const { return m_Pid > 0; }
    const std::string& DisplayName() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// The server of the running gl test process (started by the gl test main).
Xvfb& ProcessXvfb();

}  // namespace testkit
