#pragma once

#include <cstdint>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/collision/coll_shape.h"

struct SCollMesh;

// The collider plumbing shared by every collision world: the virtual base
// CCollider (key, attach, detach), the two interfaces of the shot world and
// the body world, the property block through which game code reads and
// moves colliders, the records a shot or an attack carries, and the
// growable list every world is built on. Main thread only.

// What a shot carries from the shooter through the pick into the target hit.
constexpr uint32_t SHOT_SKIP_SHOOTER = 1;  // skip targets keyed as the shooter
constexpr uint32_t SHOT_SKIP_ID = 2;       // skip targets whose group id equals id
constexpr uint32_t SHOT_PICKED = 4;        // set by the pick; ray holds the ray that hit

struct SShotRecord {
    uint32_t flags;
    uint32_t shooterKey;  // 0 = none
    uint16_t id;          // a fighter's shot: its damage type
    uint16_t testMode;    // 0 front faces; 1 back faces of mesh targets
    float damage;
    SCollRay ray;
};

// The attack record of the body world's tests.
struct SCollQuery {
    uint32_t attackerKey;  // 0 = none
    float value;
    int32_t damageType;
    int32_t slotNo;
    xgVec3 direction;  // (0, 0, 0, 1) when not given

    SCollQuery() { Set(0, 0.0f, 0, 0); }
    void Set(uint32_t attacker, float damage, int32_t type, int32_t slot) {
        attackerKey = attacker;
        value = damage;
        damageType = type;
        slotNo = slot;
        direction = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    }
    void SetWithVector(uint32_t attacker, float damage, int32_t type, int32_t slot, const xgVec3* dir) {
        Set(attacker, damage, type, slot);
        if (dir != nullptr) direction = *dir;
    }
};

// The property block, always built by the caller on its stack. The value
// words carry integers and float bits; records pass by native pointer in the
// pointer words that stand beside them (value's for the shot record and
// ray in, second value's for the hit record and the copy destinations).
struct SCollProperty {
    xgVec3 vector;
    int32_t value;
    int32_t value2;
    void* pointer;
    void* pointer2;
};

inline void CollPropertyClear(SCollProperty* p) { std::memset(p, 0, sizeof(*p)); }
inline int32_t CollFloatBits(float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
}
inline float CollBitsFloat(int32_t i) {
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

// The growable list of worlds, candidates and contacts: step, capacity,
// count and storage from the framework heap. Elements are plain records.
// Appending to a full list grows it by the step; when that allocation
// fails the append is refused (0) with one message and the list keeps what
// it held. The list never owns what its elements point to.
void CollListGrowFailed();

template <typename T>
class CCollList {
public:
    explicit CCollList(uint32_t step) : m_Step(step == 0 ? 1 : step) {
        m_Data = static_cast<T*>(KoHeapAlloc(sizeof(T) * m_Step, 0));
        m_Capacity = m_Data != nullptr ? m_Step : 0;
    }
    ~CCollList() {
        if (m_Data != nullptr) KoHeapFree(m_Data, 0);
    }
    CCollList(const CCollList&) = delete;
    CCollList& operator=(const CCollList&) = delete;

    int Append(const T& element) {
        if (m_Count == m_Capacity) {
            const uint64_t grown = uint64_t(m_Capacity) + m_Step;
            T* data = grown > 0x7FFFFFFF / sizeof(T) ? nullptr : static_cast<T*>(KoHeapAlloc(sizeof(T) * grown, 0));
            if (data == nullptr) {
                CollListGrowFailed();
                return 0;
            }
            if (m_Count != 0) std::memcpy(static_cast<void*>(data), m_Data, sizeof(T) * m_Count);
            if (m_Data != nullptr) KoHeapFree(m_Data, 0);
            m_Data = data;
            m_Capacity = static_cast<uint32_t>(grown);
        }
        m_Data[m_Count++] = element;
        return 1;
    }
    void Erase(uint32_t index) {
        if (index >= m_Count) return;
        std::memmove(static_cast<void*>(m_Data + index), m_Data + index + 1, sizeof(T) * (m_Count - index - 1));
        --m_Count;
    }
    void Clear() { m_Count = 0; }
    uint32_t Count() const { return m_Count; }
    uint32_t Capacity() const { return m_Capacity; }
    T& operator[](uint32_t i) { return m_Data[i]; }
    const T& operator[](uint32_t i) const { return m_Data[i]; }

private:
    uint32_t m_Step;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
    T* m_Data = nullptr;
};

class CCollShotTarget;
class CCollBodyTarget;

// The one base of every collider. Worlds compare keys for equality only;
// Attach is called by a world that takes a reference, Detach by a world
// that drops all its entries and gives the object up (gimmick colliders
// delete themselves there, a fighter's hit body never does).
class CCollider {
public:
    virtual uint32_t GetKey() = 0;
    virtual ~CCollider() = default;
    virtual int32_t Attach() = 0;
    virtual int32_t Detach() = 0;

    // Shot-target wrappers: 1 when the target answered (outputs written),
    // else 0 with nothing written. A null target answers 0.
    static int GetId(CCollShotTarget* target, int32_t* id);
    static int HasHits(CCollShotTarget* target, int32_t* has);
    static int GetHitCount(CCollShotTarget* target, int32_t* count);
    static int GetHitPosition(CCollShotTarget* target, int32_t index, xgVec3* out);
    static int GetHitNormal(CCollShotTarget* target, int32_t index, xgVec3* out);
    static int GetHitPart(CCollShotTarget* target, int32_t index, int32_t* out);
    static int GetHitTriangle(CCollShotTarget* target, int32_t index, int32_t* out);
    // Each out pointer may be null (skipped); the first vertex refused ends it.
    static int GetHitVertices(CCollShotTarget* target, int32_t index, xgVec3* v0, xgVec3* v1, xgVec3* v2);
    static int GetHitAttr(CCollShotTarget* target, int32_t index, int32_t* out);
    static int GetHitAttrFlag(CCollShotTarget* target, int32_t index, int32_t* out);
    static int GetHitSphere(CCollShotTarget* target, int32_t index, xgVec3* centre, float* radius);
    static int GetHitValue(CCollShotTarget* target, int32_t index, float* out);
    static int GetHitId(CCollShotTarget* target, int32_t index, uint32_t* out);
    // A null destination answers 0 without asking the target.
    static int GetHitRecord(CCollShotTarget* target, SShotRecord* out, int32_t index);
    static int GetHitRay(CCollShotTarget* target, SCollRay* out, int32_t index);
    static int GetPosition(CCollShotTarget* target, xgVec3* out);
    static int GetRotation(CCollShotTarget* target, xgQuat* out);
    static int GetAngles(CCollShotTarget* target, int32_t* angles);
    static int GetProp19(CCollShotTarget* target, int32_t* out);
    static int GetPartCount(CCollShotTarget* target, int32_t* out);
    static int GetTriangleCount(CCollShotTarget* target, int32_t* out);
    static int GetProp22(CCollShotTarget* target, int32_t* out);
    static int GetRayStats(CCollShotTarget* target, const SCollRay* ray, int32_t* parts, int32_t* triangles);
    static int SetPosition(CCollShotTarget* target, const xgVec3* position);
    static int SetRotation(CCollShotTarget* target, const xgQuat* rotation);
    // Each angle reduced to its remainder modulo 65536 (sign of the angle)
    // first; a null pointer answers 0.
    static int SetAngles(CCollShotTarget* target, const int32_t* angles);
    // Translation as position, then the rotation; a refused position answers
    // 0 without trying the rotation.
    static int SetMatrix(CCollShotTarget* target, const xgMatrix* matrix);
};

// The interface of the shot world (world 0).
class CCollShotTarget : public virtual CCollider {
public:
    // shot may be null (mesh and primitive targets then answer 0); hit may be
    // null and is written only on a hit.
    virtual int32_t RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) = 0;
    virtual int32_t RayTestBounds(const SCollRay* ray) = 0;
    virtual int32_t OverlapSphere(const xgVec3* centre, float radius) = 0;
    // Nonzero when the code was handled or answered; property may be null
    // only for codes that read nothing (the per-frame reset).
    virtual int32_t SetProperty(int32_t code, SCollProperty* property) = 0;
    virtual int32_t GetProperty(int32_t code, SCollProperty* property) = 0;
};

// The interface of the body world (world 4).
class CCollBodyTarget : public virtual CCollider {
public:
    virtual int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* query) = 0;
    virtual int32_t TestMesh(const SCollMesh* mesh, SCollTransform* transform, const SCollQuery* query) = 0;
    virtual int32_t SetProperty(int32_t code, SCollProperty* property) = 0;
    virtual int32_t GetProperty(int32_t code, SCollProperty* property) = 0;
};

// The remainder of a modulo 65536 with the sign of a.
inline int32_t CollReduceAngle(int32_t a) { return a % 65536; }
