#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <sys/types.h>

#include <cstdint>

#include "framework/ko_object.h"

// The framework's locks: a thin object layer over POSIX mutexes and
// semaphores. Every lock has the same pair of virtual operations so that
// KoScopedLock can hold any of them for the length of a scope.
//
// Timeouts are accepted everywhere but every lock waits without limit
// (KO_SYNC_WAIT_FOREVER is the usual argument).

constexpr int32_t KO_SYNC_WAIT_FOREVER = -1;

// Kinds reported by KoSyncObject::GetKind.
constexpr int32_t KO_SYNC_KIND_SEMAPHORE = 0;
constexpr int32_t KO_SYNC_KIND_MUTEX = 1;
constexpr int32_t KO_SYNC_KIND_LOCKABLE = 2;
constexpr int32_t KO_SYNC_KIND_NATIVE_MUTEX = 255;

// Base of every lock (tag "BASE"). Lock and Unlock return 1 on success and 0
// on failure; the base class locks nothing and returns 0 from both.
// Construction failures show in status bit 30; such an object must not be
// locked.
class KoSyncObject : public KoObject {
public:
    explicit KoSyncObject(int32_t kind);
    ~KoSyncObject() override;

    int32_t GetKind() const { return m_Kind; }

    virtual int Lock(int32_t timeout);
    virtual int Unlock();
    // Address of the 24-byte native storage area (unused by the subclasses,
    // which keep their native objects in fields of their own).
    virtual void* GetNative();

private:
    int32_t m_Kind;
    alignas(8) uint8_t m_Native[24];
};

// A plain POSIX mutex (kind 255). Non-recursive: locking it twice on one
// thread deadlocks, and only the thread that locked it may unlock it.
class KoNativeMutex : public KoSyncObject {
public:
    // Initialised with the given attributes, or with default ones when null.
    // A failure sets status bit 30; GetInitResult gives pthread_mutex_init's
    // result either way.
    explicit KoNativeMutex(const pthread_mutexattr_t* attributes = nullptr);
    ~KoNativeMutex() override;

    int GetInitResult() const { return m_InitResult; }
    pthread_mutex_t* GetMutex() { return &m_Mutex; }

    int Lock(int32_t timeout) override;
    int Unlock() override;

private:
    pthread_mutex_t m_Mutex;
    int m_InitResult;
};

// The framework's mutex (kind 1): a default (non-recursive) KoNativeMutex
// that it locks directly. Same rules as KoNativeMutex; status bit 30 when the
// inner mutex could not be made.
class KoMutex : public KoSyncObject {
public:
    KoMutex();
    ~KoMutex() override;

    int Lock(int32_t timeout) override;
    int Unlock() override;

private:
    KoNativeMutex m_Native;
};

// A POSIX semaphore (kind 0): Lock waits, Unlock posts. Unlike a mutex it may
// be posted by any thread, so it serves as a one-shot event or a gate that
// one thread closes and another opens. A semaphore whose construction failed
// (status bit 30) has nothing to wait on; Wait and Post then return 0.
class KoSemaphore : public KoSyncObject {
public:
    // Unnamed semaphore (sem_init); processShared nonzero shares it between
    // processes when it lives in shared memory.
    KoSemaphore(int processShared, unsigned initialValue);
    // Named semaphore (sem_open with the given flags and, with O_CREAT, mode
    // and initial value). The destructor closes it but never unlinks the name.
    KoSemaphore(const char* name, int openFlags, mode_t mode, unsigned initialValue);
    ~KoSemaphore() override;

    // sem_wait and sem_post: 1 on success, 0 on failure. Wait retries when a
    // signal interrupts it.
    int Wait();
    int Post();

    int Lock(int32_t timeout) override;
    int Unlock() override;

private:
    sem_t m_Storage;
    sem_t* m_Named;   // sem_open's result, null for an unnamed semaphore
    sem_t* m_Active;  // the semaphore in use, null after a failed construction
};

// An object carrying its own KoMutex (kind 2); Lock and Unlock take and
// release that mutex. Base of the thread objects.
class KoLockable : public KoSyncObject {
public:
    KoLockable();
    ~KoLockable() override;

    int Lock(int32_t timeout) override;
    int Unlock() override;

private:
    KoMutex m_Lock;
};

// Holds a lock for the length of a scope (tag "BASE"). The constructor locks
// the target with the timeout; a null target or a failed lock sets status bit
// 30, and then the destructor unlocks nothing. It never unlocks what it did
// not lock.
class KoScopedLock : public KoObject {
public:
    explicit KoScopedLock(KoSyncObject* target, int32_t timeout = KO_SYNC_WAIT_FOREVER);
    ~KoScopedLock() override;

    // Nonzero while the target is held.
    int GetResult() const { return m_Result; }

private:
    KoSyncObject* m_Target;
    int m_Result;
};
