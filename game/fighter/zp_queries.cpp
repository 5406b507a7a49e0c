// What the rest of the game asks a fighter: state predicates on the
// attribute word of its action state, damage classification and rates,
// view modes, named points and bones.
#include <cstring>

#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_crane.h"
#include "game/fighter/zp_ctrl.h"
#include "game/fighter/zp_damage.h"
#include "game/flow/ctrl_generate.h"

// --- State predicates ------------------------------------------------------------

bool CZp::IsKnockedBack() const {
    // The recover state counts as knocked back while hit poses are disabled, whatever its
    // attribute word says.
    if (GetActionStateId() == ZP_ST_MOVE_RECOVER && !m_HitPoseEnable) return true;
    return HasAttr(ZP_ATTR_KNOCKED_BACK);
}

// The comparison is strict, so the time is over once the timer equals the limit, and a limit of 0
// never runs from a timer at 0.
bool CZp::IsStateTimeRunning() const { return HasAttr(ZP_ATTR_TIME_RUNNING) && m_StateTimer < m_StateTimeLimit; }

// While the state's time runs, the posture attribute does not count yet, which also affects
// IsAttacking and IsShowingSelf.
bool CZp::IsAimPosture() const { return HasAttr(ZP_ATTR_AIM_POSTURE) && !IsStateTimeRunning(); }

bool CZp::IsExposed() const { return HasAttr(ZP_ATTR_EXPOSED) && m_ExposureEnable; }

bool CZp::IsZoomCondition() const { return m_QuickZoomEnable && HasAttr(ZP_ATTR_QUICK_ZOOM); }

bool CZp::CanGuard() const {
    return m_GuardEnable && !HasAttr(ZP_ATTR_NO_GUARD) && !IsStateTimeRunning() && !IsKnockedBack() && !IsDamaged() &&
           !IsDown();
}

// Returns the enable word itself, not a plain 0 or 1, so callers should test for non-zero.
int32_t CZp::IsHitPoseAllowed() const { return HasAttr(ZP_ATTR_NO_HIT_POSE) ? 0 : m_HitPoseEnable; }

bool CZp::IsQuickZoom() const {
    const int32_t id = GetActionStateId();
    // The range test needs the quick-zoom states to stay next to each other in the state enum,
    // with START first and END last. IsSlideState relies on the same order.
    return id >= ZP_ST_QUICK_ZOOM_START && id <= ZP_ST_QUICK_ZOOM_END;
}

bool CZp::IsSlideState() const {
    const int32_t id = GetActionStateId();
    return id >= ZP_ST_SLIDE_START && id <= ZP_ST_SLIDE_END;
}

bool CZp::IsSlideEdge() const {
    const int32_t id = GetActionStateId();
    // Phase 2 of the phase timer counts in any state, not only in a slide, and so also makes
    // CanVanish answer no.
    return id == ZP_ST_SLIDE_START || id == ZP_ST_SLIDE_END || m_PhaseTimer.phase == 2;
}

bool CZp::CanVanish() const { return !IsHitReacting() && !IsSlideEdge() && GetActionStateId() != ZP_ST_VANISH; }

bool CZp::IsHitReacting() const {
    CCharaModel& model = const_cast<CCharaModel&>(m_Model);
    // A motion on channel 6 that has not ended and runs below half rate counts as a reaction, even
    // when no damage state is active.
    if (!model.IsMotionEnd(6) && model.GetFrameRate(6) < 0.5f) return true;
    return IsDamaged() || IsKnockedBack();
}

bool CZp::IsAttacking() const {
    // In a crane state the crane's target alone decides; aiming and the shoot attribute are not
    // looked at.
    if (IsCraneState()) return !GimCraneHasNoTarget();
    const int32_t id = GetActionStateId();
    if (id == ZP_ST_JUMP_ATTACK || id == ZP_ST_COUNTER_ATTACK || id == ZP_ST_CRANE_ATTACK) return true;
    // At the start of a reload the fighter does not count as attacking, even with the aim held.
    if (!IsInReloadStart() && (IsAimPosture() || HasAttr(ZP_ATTR_CAN_SHOOT))) return m_Aiming != 0;
    return false;
}

bool CZp::IsShowingSelf() const {
    // A controller that reports its target as not visible overrides every state below. Without a
    // controller this test is skipped.
    if (m_Ctrl && !m_Ctrl->IsTargetVisible()) return false;
    // Must come before the hiding and waiting tests, so that a fighter coming out of its base
    // already counts as showing.
    if (GetActionStateId() == ZP_ST_BASE_APPEAR) return true;
    if (IsHiding() || IsWaiting() || IsInReloadStart()) return false;
    // In an aim posture the fighter shows itself only while aiming; in other states the shoot
    // attribute is enough.
    return IsAimPosture() ? m_Aiming != 0 : HasAttr(ZP_ATTR_CAN_SHOOT);
}

bool CZp::WasEnteredFromBase(int32_t flag) const {
    if (flag != 1) return false;
    const int32_t previous = m_ActionMachine.GetPrevious().id;
    // The hide move is named apart, so it counts whether or not its attributes include the base
    // bit.
    return previous == ZP_ST_MOVE_HIDE || (ZpStateAttr(previous) & ZP_ATTR_BASE) != 0;
}

bool CZp::IsOpaque() const {
    CZp* self = const_cast<CZp*>(this);
    if (!self->HasFading()) return true;
    // An alpha equal to the minimum is not opaque. A fighter without fading never gets here and is
    // opaque at any alpha.
    return m_Alpha > CsdFloat(GetCsdRecord(), CSD_MIN_ALPHA);
}

bool CZp::InArea(int32_t code) const {
    if (!m_AreaHitEnable) return false;
    for (uint32_t i = 0; i < m_AreaCodes.Count(); ++i)
        if (m_AreaCodes[i] == code) return true;
    return false;
}

// --- Damage -----------------------------------------------------------------------

int32_t CZp::ClassifyDamage(int32_t type, int32_t part, int32_t kind) {
    // The order of these tests is their priority, and the first match decides. Type 16 gives 8
    // even for a fighter who is down, while a shot type then gives 9, for which GetDamageRate
    // returns 0.
    if (type == 16) return 8;
    if (IsDown() || IsKnockedBack()) return 9;
    if (IsShotDamageType(type)) return 8;
    if (CtrlGenerateTestPlayerObject(GetPlayerNo())) return 7;
    if (IsHeadShot(part) && (kind == 2 || kind == 3)) return 6;
    // CanGuard is false for a damaged fighter, so a kind 5 hit during a flinch goes on to the
    // threshold test below.
    if (kind == 5 && CanGuard()) return 4;
    // Flinching again and again: past the gauge threshold the hit knocks back.
    if (IsDamaged()) return CsdFloat(GetCsdRecord(), CSD_STAGGER_THRESHOLD) >= m_DamageHeat ? 4 : 5;
    const int32_t id = GetActionStateId();
    if (id == ZP_ST_COUNTER_DEFENSE) return 3;
    if (id == ZP_ST_JUMP_DEFENSE) return 2;
    // Character type 2 always gets 4 from this type; other types get 5 when caught attacking.
    if (type == 5) return GetCharaType() == 2 ? 4 : (IsAttacking() ? 5 : 4);
    if (IsStrongType(type)) return 5;
    return IsAttacking() ? 0 : 1;
}

float CZp::GetDamageRate(int32_t level) {
    // Level 8 has no figure of its own and shares that of level 0. Level 9 is handled before the
    // lookup, so the table ends at 8.
    static const int32_t kOffsets[9] = {CSD_DAMAGE_RATE_0, CSD_DAMAGE_RATE_1, CSD_DAMAGE_RATE_2,
                                        CSD_DAMAGE_RATE_3, CSD_DAMAGE_RATE_4, CSD_DAMAGE_RATE_5,
                                        CSD_DAMAGE_RATE_6, CSD_DAMAGE_RATE_7, CSD_DAMAGE_RATE_0};
    if (level == 9) return 0.0f;
    // An unknown level leaves the damage unscaled.
    if (level < 0 || level > 8) return 1.0f;
    return CsdFloat(GetCsdRecord(), kOffsets[level]);
}

int32_t CZp::GetViewMode() {
    if (CtrlGenerateTestPlayerObject(GetPlayerNo())) return 5;
    // Camera phase 3 is tested before the action state, so a counter or jump attack in that phase
    // still gives 2.
    if (CtrlGenerateGetCameraPhase(GetPlayerNo()) == 3) return IsQuickZoom() ? 3 : 2;
    const int32_t id = GetActionStateId();
    if (id == ZP_ST_COUNTER_ATTACK) return 4;
    if (id == ZP_ST_JUMP_ATTACK || IsSlideState()) return 1;
    return 0;
}

float CZp::GetViewModeFactor(int32_t mode) {
    switch (mode) {
        case 1:
            return CsdFloat(GetCsdRecord(), CSD_ATTACK_RATE_1);
        case 2:
        case 3:
        case 5:
            return CsdFloat(GetCsdRecord(), CSD_ATTACK_RATE_2);
        case 4:
            return CsdFloat(GetCsdRecord(), CSD_ATTACK_RATE_4);
        // Mode 0 lands here, so GetViewModeOfHitBody, which returns 0 when no fighter has the key,
        // leads to a neutral factor.
        default:
            return 1.0f;
    }
}

int32_t CZp::GetViewModeOfHitBody(int32_t key) {
    CZp* zp = CCharaMgr::FindZpByHitBody(key);
    return zp ? zp->GetViewMode() : 0;
}

int32_t CZp::GetStaggerLevel() const {
    if (m_Stagger <= 0.0f) return 0;
    const float step = CsdFloat(GetCsdRecord(), CSD_STAGGER_STEP);
    // A record without a step has one band above zero.
    if (!(step > 0.0f)) return 1;
    const float bands = m_Stagger / step;
    // With a step of 10, a stagger of 25 gives 2.5 bands, cut to 2, so level 3; exactly 10 already
    // gives level 2. The bound comes first because converting a float too large for an int is
    // undefined, and such values return the largest int instead.
    return bands < 2.0e9f ? int32_t(bands) + 1 : 0x7fffffff;
}

// --- Accessors ----------------------------------------------------------------------

int32_t CZp::GetTeamIndex() const {
    if (m_Participant.slotNo == 2) return 1;
    if (m_Participant.slotNo == 3) return 2;
    return 0;
}

void CZp::SetVisible(int32_t visible) {
    m_Visible = visible;
    // Anything but 1 also hides the fighter's children in the draw phase.
    if (visible == 1)
        SetFlags(GetFlags() & ~KO_TASK_SKIP_CHILD_DRAW);
    else
        SetFlags(GetFlags() | KO_TASK_SKIP_CHILD_DRAW);
}

const SZpIntList* CZp::GetParamList2() const { return m_Param ? &m_Param->list2 : nullptr; }

int32_t CZp::GetParamListEntry(int32_t i) const {
    // A missing record, an empty list and an index out of range all give 0, which a caller cannot
    // tell from a stored 0.
    if (!m_Param || !m_Param->list1.entries || i < 0 || i >= m_Param->list1.count) return 0;
    return m_Param->list1.entries[i];
}

int32_t CZp::GetPointBone(int32_t i) const {
    if (!m_Param) return 0;
    // An index outside 0 to 14 reads the bone of point 0.
    return m_Param->pointBones[i >= 0 && i < 15 ? i : 0];
}

// A node without a matrix gets the identity, so the functions built on this still work: the local
// position becomes (0, 0, 0) and the world matrix becomes the fighter's own.
void CZp::GetNodeLocalMatrix(xgMatrix* out, int32_t node) {
    const float* m = m_Model.GetNodeMatrix(node);
    if (m)
        std::memcpy(out->m, m, sizeof out->m);
    else
        xgMatrixIdentity(out);
}

void CZp::GetNodeLocalPosition(xgVec3* out, int32_t node) {
    xgMatrix m;
    GetNodeLocalMatrix(&m, node);
    *out = xgVec3{m.m[12], m.m[13], m.m[14], 1.0f};
}

void CZp::GetNodeWorldMatrix(xgMatrix* out, int32_t node) {
    xgMatrix world, local;
    GetWorldMatrix(&world);
    GetNodeLocalMatrix(&local, node);
    xgMatrixMultiply(out, &local, &world);  // the node's matrix acts first
}

void CZp::GetBonePosition(xgVec3* out, int32_t bone) {
    xgMatrix m;
    GetNodeWorldMatrix(&m, bone);
    *out = xgVec3{m.m[12], m.m[13], m.m[14], 1.0f};
}

// The offset is in the bone's own space, so it turns with the bone.
void CZp::GetBonePositionOffset(xgVec3* out, int32_t bone, const xgVec3* offset) {
    xgMatrix m;
    GetNodeWorldMatrix(&m, bone);
    xgMatrixTransformPoint(out, &m, offset);
}

void CZp::GetAimOffsets(int32_t* out12) const {
    // Reads twelve consecutive words, 4 bytes apart, so the caller must provide room for twelve.
    for (int32_t i = 0; i < 12; ++i) out12[i] = CsdInt(GetCsdRecord(), CSD_ZOOM_RECORDS + 4 * i);
}

void CZp::GetAimOffset(int32_t* out4, int32_t type) const {
    int32_t offset;
    switch (type) {
        case 0:
            offset = CSD_ZOOM_KIND0;
            break;
        case 1:
            offset = CSD_ZOOM_KIND1;
            break;
        case 2:
            offset = CSD_ZOOM_KIND2;
            break;
        default:
            // An unknown type leaves out4 untouched, so the caller must fill it beforehand if it
            // reads it regardless.
            return;
    }
    for (int32_t i = 0; i < 4; ++i) out4[i] = CsdInt(GetCsdRecord(), offset + 4 * i);
}
