#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>

#include "framework/ko_heap.h"
#include "framework/ko_ptr32.h"
#include "framework/ko_sync.h"

class KoThreadManager;

// KoThread flag bits.
constexpr uint32_t KO_THREAD_FINISHED = 0x01;
constexpr uint32_t KO_THREAD_STOP_REQUESTED = 0x02;
constexpr uint32_t KO_THREAD_CREATED = 0x04;  // pthread_create succeeded
constexpr uint32_t KO_THREAD_DONE_HELD = 0x08;
constexpr uint32_t KO_THREAD_STARTED = 0x10;

// First id the thread manager gives (again after the counter wraps).
constexpr uint64_t KO_THREAD_FIRST_ID = 16;

// The framework's thread object (kind 2; its object lock is its own).
//
// Construction creates the POSIX thread suspended on a start gate; it runs
// Run and then OnExit on the new thread only after Start. When it finishes it
// opens its done gate, which WaitForExit waits on. A failed pthread_create
// sets status bit 30; such a thread is never registered and never runs.
// With a thread manager the thread takes the manager's next id and joins its
// list; without one its id is 0 and it stays unlisted.
//
// The destructor asks the thread to stop, starts it if it never started,
// waits until it has finished and reclaims it. It runs after a subclass's
// own destructor, when the subclass's Run is gone: a subclass whose Run uses
// its members stops and joins the thread in its own destructor
// (RequestStop, then Join).
//
// Gates are semaphores, not mutexes: they are closed by the creating thread
// and opened by another one.
class KoThread : public KoLockable {
public:
    explicit KoThread(uint32_t stackSize);
    ~KoThread() override;

    // Lets the thread run; only the first call does anything.
    void Start();
    // Starts the thread if needed and yields until it has finished. 1; 0 for
    // a thread that was never created. Must not be called on the thread itself.
    int Join();
    // Blocks until the thread has finished (the timeout is not used). 1; 0
    // when the done gate cannot be waited on.
    int WaitForExit(int32_t timeout);
    // pthread_cancel, then marks the thread stopped and finished and opens
    // its done gate. The destructor still waits for the POSIX thread to end.
    // 1 when the cancellation was sent.
    int Cancel();

    void RequestStop();
    // For Run to poll.
    bool IsStopRequested() const { return (m_Flags.load() & KO_THREAD_STOP_REQUESTED) != 0; }
    bool IsStarted() const { return (m_Flags.load() & KO_THREAD_STARTED) != 0; }
    bool IsFinished() const { return (m_Flags.load() & KO_THREAD_FINISHED) != 0; }
    void SetFinished();
    // Opens the done gate exactly once, whoever of the thread, Cancel and the
    // destructor comes first.
    void ReleaseDone();
    uint32_t GetFlags() const { return m_Flags.load(); }

    uint64_t GetId() const { return m_Id; }
    uint32_t GetStackSize() const { return m_StackSize; }
    pthread_t GetHandle() const { return m_Handle; }
    // Next thread in the manager's list (read under the manager's lock).
    KoThread* GetNext() const { return m_Next; }

    // pthread_setschedparam / pthread_getschedparam on the thread; their
    // results. A real-time policy (SCHED_FIFO, SCHED_RR) refused for want of
    // privilege (EPERM) prints a warning and leaves the thread on its current
    // scheduling, where it keeps running; the result is still EPERM.
    int SetSchedParam(int policy, const sched_param* parameters);
    int GetSchedParam(int* policy, sched_param* parameters);

    void SetUserValue(uint32_t value) { m_UserValue = value; }
    uint32_t GetUserValue() const { return m_UserValue; }

    // List membership in the manager (under its lock unless it is shutting
    // down); nothing without a manager.
    virtual void Register();
    virtual void Unregister();
    // The thread's work; empty here. Poll IsStopRequested to end early.
    virtual void Run();
    // Runs on the thread after Run; empty here.
    virtual void OnExit();

private:
    static void* EntryPoint(void* self);
    void Create();

    friend int KoThreadManagerDestroy();

    pthread_t m_Handle;
    pthread_attr_t m_Attributes;
    KoSemaphore m_StartGate;  // closed from construction until Start
    uint32_t m_StackSize;
    uint32_t m_UserValue;
    std::atomic<uint32_t> m_Flags;
    KoSemaphore m_DoneGate;  // closed from creation until the thread has finished
    uint64_t m_Id;
    KoThread* m_Next;
};

// pthread_self.
pthread_t KoThreadGetCurrentHandle();

// Configuration of KoThreadManagerCreate: an area in the low region (from
// KoHeapAlloc with no current heap, for instance) that the manager's heap
// lays out.
struct KoThreadManagerConfig {
    KoPtr32<void> area;
    uint32_t size;
};

// The singleton that lists every live KoThread and gives out their ids
// (kind 2; its object lock guards the list and the id counter).
class KoThreadManager : public KoLockable {
public:
    // Status bit 30 when the area is null or its heap could not be laid out.
    explicit KoThreadManager(const KoThreadManagerConfig& config);
    ~KoThreadManager() override;

    // The next id, from KO_THREAD_FIRST_ID; after a wrap to 0 it starts again there.
    uint64_t TakeId();

    KoHeap* GetHeap() { return &m_Heap; }
    void* GetArea() const { return m_Area; }
    // Newest first; read under the manager's lock.
    KoThread* GetFirstThread() const { return m_FirstThread; }

private:
    friend class KoThread;
    friend int KoThreadManagerDestroy();

    uint64_t m_NextId;
    KoHeap m_Heap;  // over the area, alignment 16; the manager allocates nothing from it
    KoThread* m_FirstThread;
    void* m_Area;
};

// Builds the manager unless one exists. 1 (also when one already existed,
// which is kept); 0 when its memory, its area or its heap is missing, leaving
// no manager. Clears the shutdown flag whenever it returns 1.
int KoThreadManagerCreate(const KoThreadManagerConfig* config);
// 0 without a manager. Else sets the shutdown flag, asks every listed thread
// to stop, starts those never started, waits until each has finished and
// takes it off the list (the objects stay with their owners), then deletes the
// manager: 1. The shutdown flag stays set until the next create. While it runs
// no other thread may construct or destroy a KoThread.
int KoThreadManagerDestroy();
// Drops the manager without deleting anything and clears the shutdown flag; 0.
int KoThreadManagerForget();
// While set, list and id changes skip the manager's lock.
void KoThreadManagerSetShutdown(int value);
// The manager or null.
KoThreadManager* KoThreadManagerGet();
