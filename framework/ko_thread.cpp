/*
 * Runs a function on a POSIX thread that is created at once but held back by a semaphore until it
 * is let go, and keeps such threads on one global list. The constructor closes the start gate and
 * then the done gate; Start opens the first, and the finishing thread, Cancel or the destructor
 * opens the second. One atomic flag word records how far a thread has come, so these paths can
 * meet in any order. The manager's lock guards the list and the id counter, except while the
 * shutdown flag is set, when both are touched without it.
 */
#include "framework/ko_thread.h"

#include <cerrno>
#include <new>

#include "framework/ko_print.h"

namespace {

// The atomic covers the pointer alone; what it points to is guarded by the manager's own lock.
std::atomic<KoThreadManager*> g_Manager{nullptr};
// Set while the manager is being destroyed (and after, until the next create).
std::atomic<bool> g_Shutdown{false};

}  // namespace

// --- KoThread ----------------------------------------------------------------

KoThread::KoThread(uint32_t stackSize)
    : m_Handle(),
      m_StartGate(0, 1),
      m_StackSize(stackSize),
      m_UserValue(0),
      m_Flags(0),
      m_DoneGate(0, 1),
      m_Id(0),
      m_Next(nullptr) {
    // Initialised before the failure check below because the destructor destroys the attributes on
    // every path.
    pthread_attr_init(&m_Attributes);
    // A size below the system minimum is refused here and the default applies.
    pthread_attr_setstacksize(&m_Attributes, m_StackSize);
    // Returning before Create leaves KO_THREAD_CREATED clear, so Join gives 0 and the destructor
    // does no waiting.
    if (IsConstructFailed() || m_StartGate.IsConstructFailed() || m_DoneGate.IsConstructFailed()) {
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    Create();
}

void KoThread::Create() {
    // Takes the gate's one unit before the thread exists, so the new thread blocks in EntryPoint
    // while the remaining members are still being set.
    m_StartGate.Wait();
    if (pthread_create(&m_Handle, &m_Attributes, &KoThread::EntryPoint, this) != 0) {
        m_StartGate.Post();
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    m_Flags.fetch_or(KO_THREAD_CREATED);

    if (KoThreadManager* manager = g_Manager.load()) {
        if (g_Shutdown.load()) {
            m_Id = manager->TakeId();
        } else {
            KoScopedLock lock(manager);
            m_Id = manager->TakeId();
        }
    }

    // Both steps can follow pthread_create because the thread is still behind the start gate and
    // cannot reach ReleaseDone yet.
    m_Flags.fetch_or(KO_THREAD_DONE_HELD);
    m_DoneGate.Wait();
    // Called from the constructor, so this runs KoThread::Register even when a subclass overrides
    // it.
    Register();
}

KoThread::~KoThread() {
    if (m_Flags.load() & KO_THREAD_CREATED) {
        RequestStop();
        Join();
        SetFinished();
        ReleaseDone();
        // The thread may still be on its way out of EntryPoint; it must be
        // gone before the object is.
        if (pthread_equal(m_Handle, pthread_self())) {
            // A thread cannot join itself, so here its resources are left to be reclaimed when it
            // exits.
            pthread_detach(m_Handle);
        } else {
            pthread_join(m_Handle, nullptr);
        }
        Unregister();
    }
    pthread_attr_destroy(&m_Attributes);
}

void* KoThread::EntryPoint(void* self) {
    KoThread* thread = static_cast<KoThread*>(self);
    thread->m_StartGate.Wait();
    // Puts the unit back, so the start gate stays open once the thread has passed it.
    thread->m_StartGate.Post();
    thread->Run();
    thread->OnExit();
    thread->SetFinished();
    thread->ReleaseDone();
    return nullptr;
}

void KoThread::Start() {
    // fetch_or returns the old flags, so of several callers just the one that found the bit clear
    // posts the gate.
    if (m_Flags.fetch_or(KO_THREAD_STARTED) & KO_THREAD_STARTED) return;
    m_StartGate.Post();
}

int KoThread::Join() {
    if (!(m_Flags.load() & KO_THREAD_CREATED)) return 0;
    Start();
    // The thread marks itself finished and then releases its done gate:
    // wait for both, so a joined thread holds nothing any more.
    while (!IsFinished() || (m_Flags.load() & KO_THREAD_DONE_HELD)) sched_yield();
    return 1;
}

int KoThread::WaitForExit(int32_t) {
    if (!m_DoneGate.Wait()) return 0;
    // Hands the unit on, so that several waiters get through one after another and later calls
    // return at once.
    m_DoneGate.Post();
    return 1;
}

int KoThread::Cancel() {
    if (!(m_Flags.load() & KO_THREAD_CREATED)) return 0;
    int sent = pthread_cancel(m_Handle) == 0 ? 1 : 0;
    RequestStop();
    SetFinished();
    ReleaseDone();
    return sent;
}

void KoThread::RequestStop() { m_Flags.fetch_or(KO_THREAD_STOP_REQUESTED); }

void KoThread::SetFinished() { m_Flags.fetch_or(KO_THREAD_FINISHED); }

void KoThread::ReleaseDone() {
    // Clearing the bit atomically decides who opens the gate; no lock of the
    // manager is needed, so this also works with no manager or during its
    // destruction.
    if (m_Flags.fetch_and(~KO_THREAD_DONE_HELD) & KO_THREAD_DONE_HELD) m_DoneGate.Post();
}

int KoThread::SetSchedParam(int policy, const sched_param* parameters) {
    int result = pthread_setschedparam(m_Handle, policy, parameters);
    // The pthread calls return the error code themselves; errno is not consulted.
    if (result == EPERM && (policy == SCHED_FIFO || policy == SCHED_RR)) {
        KoPrintWarning(
            "KoThread %llu: real-time scheduling (policy %d, priority %d) refused for want of privilege; "
            "the thread keeps its normal scheduling\n",
            static_cast<unsigned long long>(m_Id), policy, parameters ? parameters->sched_priority : 0);
    }
    return result;
}

int KoThread::GetSchedParam(int* policy, sched_param* parameters) {
    return pthread_getschedparam(m_Handle, policy, parameters);
}

void KoThread::Register() {
    KoThreadManager* manager = g_Manager.load();
    if (!manager) return;
    auto link = [&] {
        // Pushes at the head: registering A and then B gives the list B, A.
        m_Next = manager->m_FirstThread;
        manager->m_FirstThread = this;
    };
    if (g_Shutdown.load()) {
        link();
    } else {
        KoScopedLock lock(manager);
        link();
    }
}

void KoThread::Unregister() {
    KoThreadManager* manager = g_Manager.load();
    if (!manager) return;
    auto unlink = [&] {
        // Walks the links rather than the threads, so the head needs no special case. In C, B, A,
        // removing B stops at C's m_Next and stores A there. A thread that is not listed changes
        // nothing.
        for (KoThread** link = &manager->m_FirstThread; *link; link = &(*link)->m_Next) {
            if (*link == this) {
                *link = m_Next;
                m_Next = nullptr;
                return;
            }
        }
    };
    if (g_Shutdown.load()) {
        unlink();
    } else {
        KoScopedLock lock(manager);
        unlink();
    }
}

void KoThread::Run() {}

void KoThread::OnExit() {}

pthread_t KoThreadGetCurrentHandle() { return pthread_self(); }

// --- KoThreadManager ---------------------------------------------------------

KoThreadManager::KoThreadManager(const KoThreadManagerConfig& config)
    : m_NextId(KO_THREAD_FIRST_ID),
      m_Heap(config.area.Get(), config.size, 16),
      m_FirstThread(nullptr),
      m_Area(config.area.Get()) {
    if (m_Heap.IsConstructFailed() || !m_Area) SetStatus(GetStatus() | kStatusConstructFailed);
}

KoThreadManager::~KoThreadManager() = default;

uint64_t KoThreadManager::TakeId() {
    uint64_t id = m_NextId;
    // Skips 0 to 15 after a wrap, as 0 is the id of a thread made without a manager.
    if (++m_NextId == 0) m_NextId = KO_THREAD_FIRST_ID;
    return id;
}

int KoThreadManagerCreate(const KoThreadManagerConfig* config) {
    if (!g_Manager.load()) {
        // The configuration is needed just for building; with a manager in place a null one still
        // gives 1.
        if (!config) return 0;
        KoThreadManager* manager = new (std::nothrow) KoThreadManager(*config);
        if (!manager) return 0;
        if (manager->IsConstructFailed()) {
            delete manager;
            return 0;
        }
        // Stored after the checks, so no other code sees a manager whose construction failed.
        g_Manager.store(manager);
    }
    g_Shutdown.store(false);
    return 1;
}

int KoThreadManagerDestroy() {
    KoThreadManager* manager = g_Manager.load();
    if (!manager) return 0;

    manager->Lock(KO_SYNC_WAIT_FOREVER);
    // Set while the lock is held and before the threads are let go: from here on list and id
    // changes skip the lock, which this function keeps while it waits.
    g_Shutdown.store(true);
    for (KoThread* thread = manager->m_FirstThread; thread; thread = thread->m_Next) {
        thread->RequestStop();
        thread->Start();
    }
    // Finished threads are taken off the list here: waiting for their owners
    // to destroy them would hang when the owner is the caller.
    while (KoThread* thread = manager->m_FirstThread) {
        thread->WaitForExit(KO_SYNC_WAIT_FOREVER);
        manager->m_FirstThread = thread->m_Next;
        thread->m_Next = nullptr;
    }
    manager->Unlock();

    // Cleared before the delete, so threads destroyed later find no manager and leave the list
    // alone.
    g_Manager.store(nullptr);
    delete manager;
    return 1;
}

int KoThreadManagerForget() {
    // Threads still linked keep their m_Next, but their Unregister returns early without a
    // manager.
    g_Manager.store(nullptr);
    g_Shutdown.store(false);
    return 0;
}

void KoThreadManagerSetShutdown(int value) { g_Shutdown.store(value != 0); }

KoThreadManager* KoThreadManagerGet() { return g_Manager.load(); }
