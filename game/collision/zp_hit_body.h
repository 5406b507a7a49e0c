#pragma once

#include <cstddef>
#include <cstdint>

#include "game/collision/coll_collider.h"
#include "game/util/listener.h"

struct XgPoseWork;
struct SZpDamageResult;
class CZp;

// The operations of its fighter that a hit body calls: the fighter (CZp)
// derives from this. Key and slot of the fighter, its position, the damage
// hand-over, the shot-hit reset and the count of worlds holding the body.
class CZpHitOwner {
public:
    virtual ~CZpHitOwner() = default;
    virtual uint32_t GetUid() = 0;
    virtual int32_t GetSlotNo() = 0;
    virtual void CalcPosition(xgVec3* out) = 0;
    // The hit normal is passed along but the fighter does not use it; the
    // answer is not read.
    virtual int32_t AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                              const xgVec3* hitPoint, const xgVec3* hitNormal) = 0;
    virtual void ClearShotHit() = 0;
    // +1 when a world attaches the body, -1 when one detaches it.
    virtual void CountHitBodyRef(int32_t delta) = 0;
};

// Hit-body shape lists, one bank item each: a 16-byte header (the record
// count at offset 4) and 64-byte records, read in place (little-endian).
constexpr uint32_t ZP_HIT_LIST_HEADER = 16;
struct SZpHitShape {
    int32_t bone;  // skeleton bone; in the gun-hit list also the body part reported
    int32_t type;  // 0 sphere, 1 capsule along X, 2 elliptic cylinder along X; others never tested
    float size8;   // radius; cylinder: radius along Y
    float size12;  // capsule: length between cap centres; cylinder: radius along Z
    float size16;  // cylinder: length
    uint8_t unread20[12];
    float offset[4];    // from the bone (x, y, z)
    float rotation[4];  // relative to the bone, unit quaternion (x, y, z, w)
};
static_assert(sizeof(SZpHitShape) == 64);

// The count of records of a list block of size readable bytes, or -1 when
// the block is refused (no data, a header that does not fit, records past
// its end).
int32_t ZpHitShapeListCount(const void* data, size_t size);

// Bank and the three items (gun-hit, attack-hit, body) of a fighter's lists.
struct SZpHitBodyParam {
    int32_t bank;
    int32_t items[3];
};

// Shot-target side under its own names, so that the two interfaces'
// property slots stay apart in the one object.
class CZpHitShotSide : public CCollShotTarget {
public:
    int32_t SetProperty(int32_t code, SCollProperty* p) final { return ShotSetProperty(code, p); }
    int32_t GetProperty(int32_t code, SCollProperty* p) final { return ShotGetProperty(code, p); }
    virtual int32_t ShotSetProperty(int32_t code, SCollProperty* p) = 0;
    virtual int32_t ShotGetProperty(int32_t code, SCollProperty* p) = 0;
};

class CZpHitBodySide : public CCollBodyTarget {
public:
    int32_t SetProperty(int32_t code, SCollProperty* p) final { return BodySetProperty(code, p); }
    int32_t GetProperty(int32_t code, SCollProperty* p) final { return BodyGetProperty(code, p); }
    virtual int32_t BodySetProperty(int32_t code, SCollProperty* p) = 0;
    virtual int32_t BodyGetProperty(int32_t code, SCollProperty* p) = 0;
};

// A fighter's hit body: gun-hit shapes answer shots (the body part is the
// bone of the last listed shape the ray hits), attack-hit shapes answer the
// body world's spheres, body shapes test the fighter against the stage's
// body shapes. Built by its fighter, it registers itself in the shot and
// body worlds and leaves them when destroyed; no world ever deletes it.
class CZpHitBody : public CZpHitShotSide, public CZpHitBodySide {
public:
    static constexpr int32_t kGunHit = 0;
    static constexpr int32_t kAttackHit = 1;
    static constexpr int32_t kBody = 2;

    // Lists from the bank items; a missing item or a list whose records do
    // not fit its item is refused as empty with one message.
    CZpHitBody(CZpHitOwner* owner, const SZpHitBodyParam* param);
    // Lists given directly (blocks of the given sizes; null: empty).
    CZpHitBody(CZpHitOwner* owner, const void* const lists[3], const size_t sizes[3]);
    ~CZpHitBody() override;
    CZpHitBody(const CZpHitBody&) = delete;
    CZpHitBody& operator=(const CZpHitBody&) = delete;

    // Places every shape on its bone: world x bone x (rotation, offset);
    // transforms current at once. Records whose bone is outside the
    // skeleton (boneCount matrices) are skipped, with one message.
    void Update(const xgMatrix* world, const float* bones, int32_t boneCount);
    void Update(const xgMatrix* world, const XgPoseWork* pose);
    // Each body shape's position against the body world's type-0 entries;
    // the answer of the last record (0 for none).
    int32_t TestBody(const SCollQuery* query);

    uint32_t GetKey() override;
    int32_t Attach() override;
    int32_t Detach() override;
    int32_t RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) override;
    int32_t RayTestBounds(const SCollRay*) override { return 1; }
    int32_t OverlapSphere(const xgVec3*, float) override { return 1; }
    int32_t ShotSetProperty(int32_t code, SCollProperty* p) override;
    int32_t ShotGetProperty(int32_t code, SCollProperty* p) override;
    int32_t TestSphere(const xgVec3* point, float radius, const SCollQuery* query) override;
    int32_t TestMesh(const SCollMesh*, SCollTransform*, const SCollQuery*) override { return 0; }
    int32_t BodySetProperty(int32_t code, SCollProperty* p) override;
    int32_t BodyGetProperty(int32_t code, SCollProperty* p) override;

    CCollShotTarget* ShotTarget() { return this; }
    CCollBodyTarget* BodyTarget() { return this; }
    int32_t GetCount(int32_t list) const { return list >= 0 && list < 3 ? m_Count[list] : 0; }
    SCollTransform* GetTransforms(int32_t list) { return list >= 0 && list < 3 ? m_Transforms[list] : nullptr; }
    int32_t GetHitPart() const { return m_HitPart; }
    int32_t GetHitFlag() const { return m_HitFlag; }
    const SCollHit& GetLastHit() const { return m_LastHit; }
    const SShotRecord& GetLastShot() const { return m_LastShot; }
    const SCollQuery& GetLastAttack() const { return m_LastAttack; }

private:
    void Init(CZpHitOwner* owner, const void* const lists[3], const size_t sizes[3]);
    SZpHitShape Shape(int32_t list, int32_t k) const;

    CZpHitOwner* m_Owner;
    const uint8_t* m_Lists[3];
    int32_t m_Count[3];
    SCollTransform* m_Transforms[3];
    int32_t m_HitPart;
    int32_t m_HitFlag;
    SCollHit m_LastHit;
    SShotRecord m_LastShot;
    SCollQuery m_LastAttack;
};

// Hears about a fighter's damage (value 0) and shots (value 1) through the
// fighter's listener table, under the fighter's unique id. The match, the
// practice course and HUD tasks derive from it.
class CHitReceiver : public CListener {
public:
    void Notify(int32_t key, int32_t value) override { Receive(key, value); }
    // The fighter keyed so (CCharaMgr::FindZpByHitBody), then OnDamage with
    // its resolved damage record of the frame (value 0) or OnShot (value 1);
    // other values answer nonzero. No fighter: 0.
    int32_t Receive(int32_t key, int32_t value);
    virtual int32_t OnDamage(CZp* fighter, const SZpDamageResult* damage);
    virtual int32_t OnShot(CZp* fighter);
};

// What receivers ask of a resolved damage record: a gun shot (types 1, 2);
// a heavy type (3-16 but 5, 8, 9, 15); a light reaction level (0-4 or 9),
// one that does not knock the fighter back. Null answers false.
bool IsGunDamageType(const SZpDamageResult* damage);
bool IsSevereDamageTypeOf(const SZpDamageResult* damage);
bool IsHitKindReportable(const SZpDamageResult* damage);
