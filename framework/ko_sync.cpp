/*
 * Wraps pthread mutexes and POSIX semaphores behind one virtual Lock/Unlock pair, turning the
 * library results into 1 or 0. A failed initialisation is recorded in the object's status, and an
 * object built around another lock copies that failure outward from it. A KoLockable call passes
 * through its KoMutex to the pthread mutex held by the innermost KoNativeMutex.
 */
#include "framework/ko_sync.h"

#include <cerrno>
#include <cstring>

KoSyncObject::KoSyncObject(int32_t kind) : m_Kind(kind) { std::memset(m_Native, 0, sizeof m_Native); }

KoSyncObject::~KoSyncObject() = default;

int KoSyncObject::Lock(int32_t) { return 0; }

int KoSyncObject::Unlock() { return 0; }

void* KoSyncObject::GetNative() { return m_Native; }

KoNativeMutex::KoNativeMutex(const pthread_mutexattr_t* attributes) : KoSyncObject(KO_SYNC_KIND_NATIVE_MUTEX) {
    if (attributes) {
        m_InitResult = pthread_mutex_init(&m_Mutex, attributes);
    } else {
        pthread_mutexattr_t defaults;
        pthread_mutexattr_init(&defaults);
        m_InitResult = pthread_mutex_init(&m_Mutex, &defaults);
        pthread_mutexattr_destroy(&defaults);
    }
    // The bit is ORed in so that status bits already set survive.
    if (m_InitResult != 0) SetStatus(GetStatus() | kStatusConstructFailed);
}

KoNativeMutex::~KoNativeMutex() {
    // Destroying a mutex that was never initialised is undefined, so the stored result decides.
    if (m_InitResult == 0) pthread_mutex_destroy(&m_Mutex);
}

int KoNativeMutex::Lock(int32_t) { return pthread_mutex_lock(&m_Mutex) == 0 ? 1 : 0; }

int KoNativeMutex::Unlock() { return pthread_mutex_unlock(&m_Mutex) == 0 ? 1 : 0; }

KoMutex::KoMutex() : KoSyncObject(KO_SYNC_KIND_MUTEX) {
    // The member is fully constructed before this body runs, so its outcome is already known here.
    if (m_Native.IsConstructFailed()) SetStatus(GetStatus() | kStatusConstructFailed);
}

KoMutex::~KoMutex() = default;

int KoMutex::Lock(int32_t) { return pthread_mutex_lock(m_Native.GetMutex()) == 0 ? 1 : 0; }

int KoMutex::Unlock() { return pthread_mutex_unlock(m_Native.GetMutex()) == 0 ? 1 : 0; }

KoSemaphore::KoSemaphore(int processShared, unsigned initialValue)
    : KoSyncObject(KO_SYNC_KIND_SEMAPHORE), m_Named(nullptr), m_Active(nullptr) {
    if (sem_init(&m_Storage, processShared, initialValue) == -1) {
        SetStatus(GetStatus() | kStatusConstructFailed);
    } else {
        // Set only after sem_init succeeds; a null m_Active is what makes Wait and Post return 0.
        m_Active = &m_Storage;
    }
}

KoSemaphore::KoSemaphore(const char* name, int openFlags, mode_t mode, unsigned initialValue)
    : KoSyncObject(KO_SYNC_KIND_SEMAPHORE), m_Named(nullptr), m_Active(nullptr) {
    sem_t* named = name ? sem_open(name, openFlags, mode, initialValue) : SEM_FAILED;
    // Both values are tested because SEM_FAILED is not a null pointer on every platform. A null
    // name takes the same path without calling sem_open.
    if (named == SEM_FAILED || named == nullptr) {
        SetStatus(GetStatus() | kStatusConstructFailed);
    } else {
        m_Named = named;
        m_Active = named;
    }
}

KoSemaphore::~KoSemaphore() {
    // sem_open pairs with sem_close and sem_init with sem_destroy; after a failed construction
    // neither branch runs.
    if (m_Named) {
        sem_close(m_Named);
    } else if (m_Active == &m_Storage) {
        sem_destroy(&m_Storage);
    }
}

int KoSemaphore::Wait() {
    if (!m_Active) return 0;
    int result;
    // A signal handler elsewhere in the process (SIGIO of the serial link)
    // must not turn a wait into a failed lock.
    do {
        result = sem_wait(m_Active);
    } while (result == -1 && errno == EINTR);
    // Any error other than EINTR ends the loop and is reported as 0.
    return result == -1 ? 0 : 1;
}

int KoSemaphore::Post() {
    if (!m_Active) return 0;
    return sem_post(m_Active) == -1 ? 0 : 1;
}

int KoSemaphore::Lock(int32_t) { return Wait(); }

int KoSemaphore::Unlock() { return Post(); }

KoLockable::KoLockable() : KoSyncObject(KO_SYNC_KIND_LOCKABLE) {
    if (m_Lock.IsConstructFailed()) SetStatus(GetStatus() | kStatusConstructFailed);
}

KoLockable::~KoLockable() = default;

int KoLockable::Lock(int32_t timeout) { return m_Lock.Lock(timeout); }

int KoLockable::Unlock() { return m_Lock.Unlock(); }

KoScopedLock::KoScopedLock(KoSyncObject* target, int32_t timeout)
    : m_Target(target), m_Result(target ? target->Lock(timeout) : 0) {
    if (m_Result == 0) SetStatus(GetStatus() | kStatusConstructFailed);
}

KoScopedLock::~KoScopedLock() {
    // A nonzero result implies a non-null target, which must still exist when the scope ends.
    if (m_Result != 0 && m_Target) m_Target->Unlock();
}
