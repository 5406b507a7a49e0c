/*
 * Keeps three lists of bone-bound shapes for one fighter and answers shot, attack and body queries
 * against them. Construction validates the lists, allocates one transform per shape and registers
 * the object with the shot and body collision code; Update then has to place the shapes, since
 * their transforms start as zeros. RayTest only records a hit, and damage follows when property
 * code 0 is set, while TestSphere passes damage to the owner at once. Both write the same last-hit
 * record and hit flag, so a sphere test between a ray hit and its code 0 replaces the contact that
 * is reported.
 */
#include "game/collision/zp_hit_body.h"

#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_prim.h"
#include "game/collision/coll_shot.h"
#include "game/bank/data_bank.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xgld_math.h"

// Gives -1 for a null, short or overlong list, so callers can tell a bad list from a valid empty
// one. Dividing the remaining size, rather than multiplying the count, keeps a huge count from
// overflowing: room for two and a half records accepts a count of 2 and refuses 3.
int32_t ZpHitShapeListCount(const void* data, size_t size) {
    if (data == nullptr || size < ZP_HIT_LIST_HEADER) return -1;
    uint32_t count;
    std::memcpy(&count, static_cast<const uint8_t*>(data) + 4, 4);
    if (uint64_t(count) > (size - ZP_HIT_LIST_HEADER) / sizeof(SZpHitShape)) return -1;
    return static_cast<int32_t>(count);
}

namespace {

// One static flag covers all reasons, so only the first refusal in the whole program is printed,
// whichever body or list it came from.
void RefuseList(const char* why) {
    static bool s_Printed = false;
    if (s_Printed) return;
    s_Printed = true;
    KoPrintError("CZpHitBody: shape list refused as empty (%s)\n", why);
}

void BoneOutside(int32_t bone, int32_t count) {
    static bool s_Printed = false;
    if (s_Printed) return;
    s_Printed = true;
    KoPrintError("CZpHitBody: shape on bone %d outside a skeleton of %d, skipped\n", bone, count);
}

}  // namespace

// A null param, or an item that can't be found, leaves its list null. Init takes that as a list
// without shapes, so the body is still registered and its other lists still work.
CZpHitBody::CZpHitBody(CZpHitOwner* owner, const SZpHitBodyParam* param) {
    const void* lists[3] = {nullptr, nullptr, nullptr};
    size_t sizes[3] = {0, 0, 0};
    for (int32_t i = 0; i < 3 && param != nullptr; ++i) {
        XgHandle* entry = CDataBank::GetEntry(param->bank, param->items[i]);
        if (entry == nullptr) {
            RefuseList("no bank item");
            continue;
        }
        lists[i] = CBankData::GetData(entry);
        sizes[i] = lists[i] != nullptr ? CBankData::GetDataSize(entry) : 0;
        if (lists[i] == nullptr) RefuseList("no data in the bank item");
    }
    Init(owner, lists, sizes);
}

CZpHitBody::CZpHitBody(CZpHitOwner* owner, const void* const lists[3], const size_t sizes[3]) {
    Init(owner, lists, sizes);
}

// Each list stands or falls alone: its count stays 0 unless the data passed and the transforms
// were allocated, and every test loop relies on that count. The shape data is not copied, so it
// must outlive the body; the transform arrays belong to the body.
void CZpHitBody::Init(CZpHitOwner* owner, const void* const lists[3], const size_t sizes[3]) {
    m_Owner = owner;
    for (int32_t i = 0; i < 3; ++i) {
        m_Lists[i] = nullptr;
        m_Count[i] = 0;
        m_Transforms[i] = nullptr;
        if (lists[i] == nullptr) continue;
        const int32_t count = ZpHitShapeListCount(lists[i], sizes[i]);
        if (count < 0) {
            RefuseList("records past the end of the item");
            continue;
        }
        if (count == 0) continue;
        const size_t bytes = sizeof(SCollTransform) * size_t(count);
        auto* transforms = static_cast<SCollTransform*>(KoHeapAlloc(bytes, 0));
        if (transforms == nullptr) {
            RefuseList("no memory for its transforms");
            continue;
        }
        std::memset(static_cast<void*>(transforms), 0, bytes);
        m_Lists[i] = static_cast<const uint8_t*>(lists[i]);
        m_Count[i] = count;
        m_Transforms[i] = transforms;
    }
    m_HitPart = 0;
    m_HitFlag = 0;
    std::memset(&m_LastHit, 0, sizeof m_LastHit);
    std::memset(&m_LastShot, 0, sizeof m_LastShot);
    std::memset(static_cast<void*>(&m_LastAttack), 0, sizeof m_LastAttack);
    // Registration comes last, once every field a query may read has been set.
    CCollShot::Add(ShotTarget());
    CCollBody::Register(BodyTarget());
}

CZpHitBody::~CZpHitBody() {
    // Leaves both registries before the transforms are freed, so no query can reach a freed array
    // through them.
    CCollBody::Unregister(BodyTarget());
    CCollShot::Remove(ShotTarget());
    for (int32_t i = 0; i < 3; ++i) {
        if (m_Transforms[i] != nullptr) KoHeapFree(m_Transforms[i], 0);
    }
}

// Copies the record out bytewise, so the list needs no particular alignment. The caller must keep
// k below m_Count[list]; nothing is checked here.
SZpHitShape CZpHitBody::Shape(int32_t list, int32_t k) const {
    SZpHitShape s;
    std::memcpy(&s, m_Lists[list] + ZP_HIT_LIST_HEADER + sizeof(SZpHitShape) * size_t(k), sizeof s);
    return s;
}

uint32_t CZpHitBody::GetKey() { return m_Owner != nullptr ? m_Owner->GetUid() : 0; }

// The reference count lives in the owner, so Detach deletes nothing itself. Without an owner both
// calls count nothing and still answer 1.
int32_t CZpHitBody::Attach() {
    if (m_Owner != nullptr) m_Owner->CountHitBodyRef(1);
    return 1;
}

int32_t CZpHitBody::Detach() {
    if (m_Owner != nullptr) m_Owner->CountHitBodyRef(-1);
    return 1;
}

// Places each shape as world times bone times the shape's own rotation and offset. A shape whose
// bone is out of range, or any shape when bones is null, is skipped and keeps its previous
// transform.
void CZpHitBody::Update(const xgMatrix* world, const float* bones, int32_t boneCount) {
    if (world == nullptr) return;
    for (int32_t list = 0; list < 3; ++list) {
        for (int32_t k = 0; k < m_Count[list]; ++k) {
            const SZpHitShape s = Shape(list, k);
            if (bones == nullptr || s.bone < 0 || s.bone >= boneCount) {
                BoneOutside(s.bone, boneCount);
                continue;
            }
            xgMatrix w;
            // Bone matrices lie back to back, 16 floats each, so bone 3 starts at float 48.
            xggldMatMultiply(w.m, world->m, bones + 16 * size_t(s.bone));
            const xgQuat q{s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]};
            xgMatrix local;
            xgQuatToMatrix(&local, &q);
            const xgVec3 offset{s.offset[0], s.offset[1], s.offset[2], 1.0f};
            xgMatrixSetTranslation(&local, &offset);
            xggldMatMultiply(w.m, w.m, local.m);
            SCollTransform& t = m_Transforms[list][k];
            xgMatrixGetTranslation(&t.position, &w);
            t.position.w = 1.0f;
            xgMatrixToQuat(&t.rotation, &w);
            t.world = w;
            xggldMatInverse(t.inverse.m, w.m);
            // The world matrix and its inverse were both written just above, so the transform is
            // marked current instead of asking for a rebuild from position and rotation.
            t.flags = COLL_XF_CURRENT;
        }
    }
}

void CZpHitBody::Update(const xgMatrix* world, const XgPoseWork* pose) {
    if (pose == nullptr) {
        Update(world, nullptr, 0);
        return;
    }
    Update(world, pose->nodeMatrices.Get(), pose->nodeCount);
}

// Tests every gun shape without stopping at the first hit. m_HitPart takes the bone of the last
// passing shape in list order: if shapes on bones 3 and 7 both pass, in that order, it ends as 7.
// A miss leaves the part, flag and shot record as they were.
int32_t CZpHitBody::RayTest(const SCollRay* ray, SShotRecord* shot, SCollHit* hit) {
    if (ray == nullptr || shot == nullptr || shot->testMode != 0) return 0;
    int32_t hits = 0;
    for (int32_t k = 0; k < m_Count[kGunHit]; ++k) {
        const SZpHitShape s = Shape(kGunHit, k);
        SCollTransform* t = &m_Transforms[kGunHit][k];
        int result = 0;
        // The size fields change role with the type: size8 is the radius of a sphere or capsule,
        // and size12 is the capsule's length but the cylinder's second radius, with the cylinder's
        // length in size16.
        switch (s.type) {
            case 0:
                result = CollRaySphere(ray, s.size8, t, &m_LastHit);
                break;
            case 1:
                result = CollRayCapsuleX(ray, s.size12, s.size8, t, &m_LastHit);
                break;
            case 2:
                result = CollRayCylinderX(ray, s.size16, s.size8, s.size12, t, &m_LastHit);
                break;
            default:
                break;
        }
        if (result) {
            m_HitPart = s.bone;
            ++hits;
        }
    }
    if (hits == 0) return 0;
    m_HitFlag = 1;
    m_LastShot = *shot;
    if (hit != nullptr) *hit = m_LastHit;
    return 1;
}

int32_t CZpHitBody::ShotSetProperty(int32_t code, SCollProperty* p) {
    switch (code) {
        case 0:
            // A supplied record replaces the one RayTest stored; without one the stored shot is
            // used. The part and contact point come from the earlier test either way.
            if (p != nullptr && p->pointer != nullptr) m_LastShot = *static_cast<const SShotRecord*>(p->pointer);
            if (m_Owner != nullptr) {
                m_Owner->AddDamage(m_LastShot.id, m_HitPart, m_LastShot.damage, m_LastShot.shooterKey,
                                   &m_LastShot.ray.origin, &m_LastHit.point, &m_LastHit.normal);
            }
            return 1;
        case 1:
            return 1;
        case 2:
            m_HitFlag = 0;
            if (m_Owner != nullptr) m_Owner->ClearShotHit();
            return 1;
        default:
            return 0;
    }
}

int32_t CZpHitBody::ShotGetProperty(int32_t code, SCollProperty* p) {
    if (p == nullptr) return 0;
    switch (code) {
        case 0:
            p->value = 1;
            return 1;
        case 1:
            if (m_Owner == nullptr) return 0;
            m_Owner->CalcPosition(&p->vector);
            return 1;
        case 3:
            p->value = m_HitFlag != 0;
            return 1;
        case 4:
            p->value = m_HitFlag;
            return 1;
        case 5:
            p->vector = m_LastHit.point;
            return 1;
        case 6:
            p->vector = m_LastHit.normal;
            return 1;
        case 12:
            p->vector = m_LastHit.centre;
            // The vector already carries the centre, so the radius travels in the integer value
            // through CollFloatBits, and a reader has to undo that conversion.
            p->value = CollFloatBits(m_LastHit.radius);
            return 1;
        case 14:
            p->value = static_cast<int32_t>(m_LastShot.shooterKey);
            return 1;
        default:
            return 0;
    }
}

int32_t CZpHitBody::TestSphere(const xgVec3* point, float radius, const SCollQuery* query) {
    if (point == nullptr) return 0;
    // Wipes any contact left by a shot so it can't be reported as this attack's. The sphere tests
    // below answer only yes or no and never fill the record.
    std::memset(&m_LastHit, 0, sizeof m_LastHit);
    bool touched = false;
    for (int32_t k = 0; k < m_Count[kAttackHit] && !touched; ++k) {
        const SZpHitShape s = Shape(kAttackHit, k);
        SCollTransform* t = &m_Transforms[kAttackHit][k];
        switch (s.type) {
            case 0:
                touched = CollSphereSphere(point, radius, s.size8, t) != 0;
                break;
            case 1:
                touched = CollSphereCapsuleX(point, radius, s.size12, s.size8, t) != 0;
                break;
            case 2:
                // The cylinder is judged as a capsule of its larger radius.
                touched = CollSphereCapsuleX(point, radius, s.size16, s.size8 > s.size12 ? s.size8 : s.size12, t) != 0;
                break;
            default:
                break;
        }
    }
    if (!touched) return 0;
    m_HitFlag = 1;
    if (query == nullptr) {
        if (m_Owner != nullptr) m_Owner->AddDamage(13, 0, 0.0f, 0, point, &m_LastHit.point, &m_LastHit.normal);
        return 1;
    }
    if (m_Owner == nullptr) return 0;
    // Refuses a touch by the owner's own attack, by one from its own slot, or of damage type 5;
    // the owner gets no damage call.
    if (query->attackerKey == m_Owner->GetUid() || query->slotNo == m_Owner->GetSlotNo() || query->damageType == 5) {
        return 0;
    }
    xgVec3 source = *point;
    const xgVec3& d = query->direction;
    // Moves the reported source back against the attack by two radii, scaled by the direction's
    // length: point (0, 1, 0), radius 0.5 and direction (1, 0, 0) give (-1, 1, 0). With almost no
    // horizontal direction the source stays at the sphere's centre.
    if (std::sqrt(d.x * d.x + d.z * d.z) > 0.1f) {
        source.x = point->x - d.x * radius * 2.0f;
        source.y = point->y - d.y * radius * 2.0f;
        source.z = point->z - d.z * radius * 2.0f;
    }
    // The reported contact is the owner's position, not the touched shape, and it goes with a
    // fixed normal and part 0.
    m_Owner->CalcPosition(&m_LastHit.point);
    m_LastAttack = *query;
    static const xgVec3 kNormal{0.0f, 0.0f, 1.0f, 1.0f};
    m_Owner->AddDamage(query->damageType, 0, query->value, query->attackerKey, &source, &m_LastHit.point, &kNormal);
    return 1;
}

int32_t CZpHitBody::BodySetProperty(int32_t code, SCollProperty*) {
    if (code != 0) return 0;
    if (m_Owner != nullptr) m_Owner->ClearShotHit();
    return 1;
}

int32_t CZpHitBody::BodyGetProperty(int32_t code, SCollProperty* p) {
    if (code != 0 || p == nullptr) return 0;
    p->value = 1;
    return 1;
}

// Passes on only each shape's world position and size8; type and rotation play no part. An empty
// list answers 0.
int32_t CZpHitBody::TestBody(const SCollQuery* query) {
    int32_t answer = 0;
    for (int32_t k = 0; k < m_Count[kBody]; ++k) {
        const SZpHitShape s = Shape(kBody, k);
        xgVec3 position{0.0f, 0.0f, 0.0f, 1.0f};
        xgMatrixGetTranslation(&position, &m_Transforms[kBody][k].world);
        answer = CCollBody::TestType0(&position, s.size8, query);
    }
    return answer;
}

// Looks the fighter up by hit body key and answers 0 if there is none. Value 0 goes to OnDamage
// with the fighter's damage result, 1 goes to OnShot, and other values answer 1 with nothing done.
int32_t CHitReceiver::Receive(int32_t key, int32_t value) {
    CZp* fighter = CCharaMgr::FindZpByHitBody(key);
    if (fighter == nullptr) return 0;
    if (value == 0) return OnDamage(fighter, fighter->GetDamageResult());
    if (value == 1) return OnShot(fighter);
    return 1;
}

int32_t CHitReceiver::OnDamage(CZp*, const SZpDamageResult*) { return 0; }
int32_t CHitReceiver::OnShot(CZp*) { return 0; }

bool IsGunDamageType(const SZpDamageResult* damage) { return damage && IsGunType(damage->record.type); }

bool IsSevereDamageTypeOf(const SZpDamageResult* damage) {
    return damage && IsShotDamageType(damage->record.type);
}

// Accepts levels 0 to 4 and 9, so 5 to 8 and negative levels are refused, as is a null result.
bool IsHitKindReportable(const SZpDamageResult* damage) {
    return damage && ((damage->level >= 0 && damage->level <= 4) || damage->level == 9);
}
