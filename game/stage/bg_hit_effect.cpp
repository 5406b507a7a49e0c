/*
 * Turns the contacts that one stage collider reports for the frame into impact effects, bullet
 * holes and sounds. Main reads each contact, finds the fighter behind it to get a class, and lets
 * EffectFor turn class and contact kind into an effect number, while SoundFor turns the surface
 * into a sound. The effects and holes are started under this task. The collider is borrowed: the
 * task keeps the pointer and does not release it.
 */
#include "game/stage/bg_hit_effect.h"

#include "game/bank/data_bank.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/model/model_tasks.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kSkippedKind = 11;
constexpr int32_t kBulletHoleKind = 10;
constexpr uint16_t kSilentFilter = 8;

constexpr uint32_t kSurfaceSounds[10] = {0,           0x80002776u, 0x80002777u, 0x80002778u, 0x8000277cu,
                                         0x80002779u, 0x8000277au, 0x8000277bu, 0x8000277du, 0x8000277eu};

}  // namespace

TModelEffectTask::TModelEffectTask(ApTask* parent, CCollNode* collider) : CGameTask(parent), m_Collider(collider) {}

TModelEffectTask* TModelEffectTask::Create(ApTask* parent, CCollNode* collider) {
    return GameTaskCreate<TModelEffectTask>(parent, collider);
}

int32_t TModelEffectTask::EffectFor(int32_t shooterClass, int32_t kind) {
    // Columns: kind 1, kinds 2 and 10, kind 7; classes 2 and 3 have their
    // own rows, every other class the first.
    static constexpr int32_t kRows[3][3] = {{16, 13, 10}, {15, 12, 9}, {14, 11, 8}};
    // Class 2 with kind 7 reads row 1, column 2 and gives effect 9.
    const int32_t row = shooterClass == 2 ? 1 : shooterClass == 3 ? 2 : 0;
    switch (kind) {
        case 1:
            return kRows[row][0];
        case 2:
        case kBulletHoleKind:
            return kRows[row][1];
        case 7:
            return kRows[row][2];
        case kSkippedKind:
            return -1;
        default:
            // Unlisted kinds give 13 whatever the class, the same number class 0 gets for kind 2.
            return 13;
    }
}

uint32_t TModelEffectTask::SoundFor(int32_t surface) {
    return surface >= 0 && surface < 10 ? kSurfaceSounds[surface] : 0;
}

void TModelEffectTask::Main() {
    int32_t count = 0;
    if (!m_Collider || !CCollider::GetHitCount(m_Collider, &count) || count <= 0) return;
    // Declared outside the loop and not set back to true, so once a contact silences the frame the
    // rest stay silent.
    bool sound = true;
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        int32_t owner = 0;
        CCollider::GetHitPosition(m_Collider, i, &m_Position);
        CCollider::GetHitNormal(m_Collider, i, &m_Normal);
        CCollider::GetHitAttr(m_Collider, i, &kind);
        const bool hasOwner = CCollider::GetId(m_Collider, &owner) != 0;
        SShotRecord filter{};
        if (CCollider::GetHitRecord(m_Collider, &filter, 0) && filter.id == kSilentFilter) sound = false;
        // A contact without a fighter behind it counts as class 0.
        CZp* shooter = hasOwner ? CCharaMgr::GetZpBySide(owner) : nullptr;
        const int32_t shooterClass = shooter ? CtrlGenerateMapKind(shooter->GetCharaType()) : 0;
        const int32_t effect = EffectFor(shooterClass, kind);
        // Kind 11 is dropped only after the filter test, so such a contact can still silence the
        // ones after it.
        if (effect < 0) continue;
        // The hole comes in addition to the impact effect below, not instead of it. It is oriented
        // by the collider's first hit normal, while the effect uses this contact's own normal.
        if (kind == kBulletHoleKind) {
            xgVec3 firstNormal{};
            m_Collider->GetFirstHitNormal(&firstNormal);
            SModelAnimParam hole{};
            hole.object = static_cast<XgObject*>(CDataBank::GetModel(BG_BULLET_HOLE_BANK, BG_BULLET_HOLE_MODEL));
            hole.position[0] = m_Position.x;
            hole.position[1] = m_Position.y;
            hole.position[2] = m_Position.z;
            hole.position[3] = m_Position.w;
            hole.direction = &firstNormal.x;
            hole.fade = 1;
            hole.speed = 1.0f;
            TModelAnimTask::Create(this, &hole, BG_BULLET_HOLE_LIFE);
        }
        SGimEffectParam param = GimEffectParamAt(m_Position, BG_HIT_EFFECT_BANK, effect);
        param.direction = &m_Normal.x;
        GimEffectStart(this, param, 1);
        if (sound) ZpPlaySound(-1, SoundFor(m_Collider->GetFirstHitAttr()), 1.0f);
    }
}
