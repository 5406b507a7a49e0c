#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_object.h"

class KoHeap;
class MlSfdBase;

// The movie layer's core: the movie system singleton with its table of live
// movie objects, the objects' base with deferred deletion, and the work
// memory registry through which a player obtains its decoder memory.
//
// Objects register with the system when built and are never deleted by
// their users: Release stops them, and the system deletes a released object
// once its time to live has run out (after the first system update with
// the default of 0). Main thread only; the layer takes no locks.
//
// Messages "[mlsfd]err:" and "[mlsfd]war:" go out at warning level, dumps at
// debug level.

constexpr uint32_t MLSFD_STATUS_FAILED = 0x40000000u;    // no further work
constexpr uint32_t MLSFD_STATUS_READY = 0x20000000u;     // the system is up
constexpr uint32_t MLSFD_STATUS_RELEASED = 0x00008000u;  // awaiting deletion

class MlSfdSystem : public KoObject {
public:
    static constexpr int32_t kCapacity = 16;

    MlSfdSystem(float vsyncRate, int32_t vsyncCycle);
    // Deletes every released object (updating it between ticks), reports
    // each slot still used, then finishes.
    ~MlSfdSystem() override;

    bool IsReady() const { return (GetStatus() & (MLSFD_STATUS_READY | MLSFD_STATUS_FAILED)) == MLSFD_STATUS_READY; }
    // 1 when the object is in the table afterwards ("registered twice" when
    // it already was); 0 when the table is full ("cannot registe").
    int32_t Register(MlSfdBase* object);
    void Unregister(MlSfdBase* object);
    int32_t IsRegisteredId(uint32_t id) const;
    int32_t HasObjects() const;
    void Update();
    MlSfdBase* GetObject(int32_t slot) const { return slot >= 0 && slot < kCapacity ? m_Objects[slot] : nullptr; }
    int32_t GetTimerChannel() const { return m_TimerChannel; }

private:
    // Ticks one object; true when it was deleted.
    static bool Tick(MlSfdBase* object);

    int32_t m_Capacity = kCapacity;
    MlSfdBase* m_Objects[kCapacity] = {};
    uint32_t m_NextId = 0;
    int32_t m_TimerChannel = 0;
};

// 1 when the system is (or already was) ready; a system that fails to start
// is deleted and 0 returned. The game passes 60.0 and 1.
int32_t MlSfdSystemCreate(float vsyncRate, int32_t vsyncCycle);
void MlSfdSystemDestroy();
void MlSfdSystemUpdate();
MlSfdSystem* MlSfdSystemGet();

class MlSfdBase : public KoObject {
public:
    // Registers with the system; without one, or with a full table, the
    // object is failed (status bit 30).
    MlSfdBase();
    // Warns when deleted before its time to live ran out; unregisters.
    ~MlSfdBase() override;

    // Stop, release surfaces, then marked released.
    virtual void Release();
    virtual void ReleaseSurfaces() {}
    virtual void Update() {}
    virtual void Stop() {}

    void SetTimeToLive(int32_t n) { m_TimeToLive = n; }
    int32_t GetTimeToLive() const { return m_TimeToLive; }
    uint32_t GetId() const { return m_Id; }
    bool IsFailed() const { return (GetStatus() & MLSFD_STATUS_FAILED) != 0; }
    bool IsReleased() const { return (GetStatus() & MLSFD_STATUS_RELEASED) != 0; }
    void SetBits(uint32_t bits) { SetStatus(GetStatus() | bits); }
    void ClearBits(uint32_t bits) { SetStatus(GetStatus() & ~bits); }
    bool HasBits(uint32_t bits) const { return (GetStatus() & bits) == bits; }
    void DumpBase() const;

private:
    friend class MlSfdSystem;
    int32_t m_TimeToLive = 0;
    uint32_t m_Id = 0;
};
