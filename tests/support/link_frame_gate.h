#pragma once

#include <string>

// The frame gate of a linked pair of link drivers: two real cabinets both
// run at the display's rate, so neither counts many frames while the other
// stands still. Two driver processes on a busy machine do not: one starved
// for a third of a second lets the other count its 600 frames without a
// keep-alive. Through a small shared file each driver publishes the frames
// it has begun, and begins a frame only while the other is at most `slack`
// frames behind, is waiting at the end of a lock-step frame (the game's own
// wait holds it there, and the other must move on to end it), has ended, or
// has died (its lock on its own slot file is free). In lock-step both also
// take the other's records at the same point of each frame (AlignLockStep).
namespace testkit {

class LinkFrameGate {
public:
    // Makes the shared file for a pair (both slots unregistered).
    static bool Create(const std::string& path);

    // Opens `path` for slot 0 or 1 and registers this process there.
    bool Open(const std::string& path, int slot, int slack = 2);
    bool IsOpen() const { return m_Shared != nullptr; }
    // Waits until frame `frame` may begin, then publishes it.
    void BeginFrame(long long frame);
    // Around the game's end-of-frame wait.
    void SetWaiting(bool waiting);
    // In lock-step, between taking the peer's records and sending its own:
    // waits until the other has taken its records for lock-step frame
    // `lockFrame` too (or is out of lock-step, ended or gone). Two cabinets
    // released together by the lock-step wait begin their next frames
    // together, each taking what the other sent in the frame before; a
    // driver starved between the wait and its next frame would otherwise
    // take the other's record of this frame, one frame earlier than the
    // other takes its own.
    void AlignLockStep(bool synchOn, long long lockFrame);
    void End();
    ~LinkFrameGate();

private:
    bool PeerGone();

    struct Shared;
    Shared* m_Shared = nullptr;
    int m_Slot = 0;
    int m_Slack = 2;
    int m_OwnLock = -1;
    std::string m_PeerLockPath;
    bool m_PeerGone = false;
};

}  // namespace testkit
