/*
 * Keeps two driver processes within a set number of frames of each other through atomics in a
 * shared file mapping. Create prepares that file and one lock file per slot; Open then maps it,
 * locks its own slot and registers. Each side writes its own slot and polls the other's in
 * BeginFrame and AlignLockStep. The lock stays held until the destructor or the process's death,
 * which lets PeerGone tell a dead peer from a slow one.
 */
#include "tests/support/link_frame_gate.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace testkit {

struct LinkFrameGate::Shared {
    struct Slot {
        std::atomic<int64_t> frame;
        std::atomic<int32_t> registered;
        std::atomic<int32_t> waiting;
        std::atomic<int32_t> ended;
        std::atomic<int64_t> lockFrame;  // taken in lock-step, -1 out of it
    };
    Slot slots[2];
};

static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free,
              "the gate's counters are shared between processes");

namespace {

std::string LockPath(const std::string& path, int slot) { return path + ".lock" + std::to_string(slot); }

}  // namespace

bool LinkFrameGate::Create(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // O_TRUNC left the file empty, and touching a mapped page beyond a file's end raises SIGBUS,
    // so it is sized before it is mapped.
    const bool sized = ftruncate(fd, sizeof(Shared)) == 0;
    void* map = sized ? mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) return false;
    new (map) Shared{};
    munmap(map, sizeof(Shared));
    for (int slot = 0; slot < 2; ++slot) {
        const int lock = open(LockPath(path, slot).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (lock < 0) return false;
        close(lock);
    }
    return true;
}

bool LinkFrameGate::Open(const std::string& path, int slot, int slack) {
    if (slot != 0 && slot != 1) return false;
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    void* map = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    m_OwnLock = open(LockPath(path, slot).c_str(), O_RDWR);
    if (m_OwnLock < 0 || flock(m_OwnLock, LOCK_EX) != 0) {
        munmap(map, sizeof(Shared));
        return false;
    }
    m_Shared = static_cast<Shared*>(map);
    m_Slot = slot;
    m_Slack = slack;
    m_PeerLockPath = LockPath(path, 1 - slot);
    // Registered only while holding the slot's lock: a free lock on a
    // registered slot means that its process has gone.
    m_Shared->slots[slot].frame = 0;
    m_Shared->slots[slot].lockFrame = -1;
    // Stored last: these stores are sequentially consistent, so a peer that reads 1 here also sees
    // the reset frame and lockFrame.
    m_Shared->slots[slot].registered = 1;
    return true;
}

bool LinkFrameGate::PeerGone() {
    if (m_PeerGone) return true;
    const int fd = open(m_PeerLockPath.c_str(), O_RDWR);
    if (fd < 0) return true;
    // An flock belongs to one open of the file, so this fresh open conflicts with the peer's for
    // as long as the peer holds it.
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);  // drops the lock again
    m_PeerGone = free;
    return free;
}

void LinkFrameGate::BeginFrame(long long frame) {
    if (!m_Shared) return;
    Shared::Slot& own = m_Shared->slots[m_Slot];
    const Shared::Slot& peer = m_Shared->slots[1 - m_Slot];
    for (int look = 0;; ++look) {
        if (peer.registered) {
            // With slack 2, frame 10 may begin once the peer has published 8. An unregistered peer
            // lets nothing through, so both must open before either passes.
            if (peer.ended || peer.waiting || peer.frame >= frame - m_Slack) break;
        }
        // A dead peer is looked for now and then (the look opens a file).
        if ((m_PeerGone || look % 1000 == 999) && peer.registered && PeerGone()) break;
        // The first 100 looks only yield. Later ones sleep 100 microseconds, so the first check
        // for a dead peer, at look 999, follows 899 sleeps, about 90 ms.
        if (look < 100) {
            sched_yield();
        } else {
            usleep(100);
        }
    }
    own.frame = frame;
}

void LinkFrameGate::AlignLockStep(bool synchOn, long long lockFrame) {
    if (!m_Shared) return;
    Shared::Slot& own = m_Shared->slots[m_Slot];
    const Shared::Slot& peer = m_Shared->slots[1 - m_Slot];
    own.lockFrame = synchOn ? lockFrame : -1;
    if (!synchOn) return;
    // Held here the driver counts as waiting: the other may begin frames.
    own.waiting = 1;
    for (int look = 0;; ++look) {
        // For lockFrame 7 a peer at 6 holds the caller; 7, or the -1 of a peer out of lock-step,
        // releases it.
        if (peer.ended || peer.lockFrame < 0 || peer.lockFrame >= lockFrame) break;
        if ((m_PeerGone || look % 1000 == 999) && PeerGone()) break;
        if (look < 100) {
            sched_yield();
        } else {
            usleep(100);
        }
    }
    own.waiting = 0;
}

void LinkFrameGate::SetWaiting(bool waiting) {
    if (m_Shared) m_Shared->slots[m_Slot].waiting = waiting ? 1 : 0;
}

void LinkFrameGate::End() {
    if (m_Shared) m_Shared->slots[m_Slot].ended = 1;
}

LinkFrameGate::~LinkFrameGate() {
    // End writes through the mapping, so it has to come before munmap.
    End();
    if (m_Shared) munmap(m_Shared, sizeof(Shared));
    if (m_OwnLock >= 0) close(m_OwnLock);
}

}  // namespace testkit
