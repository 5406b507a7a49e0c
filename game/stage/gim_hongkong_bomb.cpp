/*
 * Runs a bomb that is defused by shooting its parts in a randomly drawn order before the stage
 * timer runs out. The constructor stores the order as a queue of part masks; Main then loads the
 * models and colliders, waits for the play to start, and while counting handles hits, retires a
 * finished step and updates the clock, in that sequence. Hits clear bits of m_Flags, CheckSteps
 * compares those bits with the front mask, and Draw chooses the part models from the same two
 * values. Explode and CheckSteps set the end state, and the following Main call reports the result
 * to PlayScene once.
 */
#include "game/hud/hud_callins.h"
#include "game/stage/gim_hongkong_bomb.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/zp_sound.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kObjectItems[GIM_HONGKONG_BOMB_OBJECTS] = {
    238, 67, 68, 69, 70, 71, 6,           // body, the display's five cells, a further piece
    25,  26, 27, 28, 29, 30, 31, 32, 33,  // parts 0-2: intact, cut, highlighted
    7,   8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};  // parts 3-8
// Part k owns three consecutive models from index 7 + 3k, so part 2 has 13 (intact), 14 (cut) and
// 15 (highlighted).
constexpr int32_t kPartObjects = 7;
constexpr int32_t kColliderItems[GIM_HONGKONG_BOMB_COLLIDERS] = {643, 633, 640, 641, 642, 634, 635, 636, 637, 638, 639};
constexpr int32_t kBodyCollider = 0;
constexpr int32_t kDetonator = 1;
// Part k's collider sits at index 2 + k, so kColliderItems must keep the parts in the same order
// as kObjectItems does.
constexpr int32_t kPartCollider = 2;
constexpr uint32_t kShortGroup = 0x007;
constexpr uint32_t kLongGroup = 0x1F8;
constexpr int32_t kStepGrowth = 32;
// These bits all live in m_Flags, which holds the armed-part mask while counting. The values may
// overlap because m_Flags is assigned afresh when loading finishes and again when the bomb
// explodes or is defused.
constexpr uint32_t kLoadedObjects = 1, kLoadedColliders = 2, kEndReported = 1;
// The display's draw order: body, further piece, then the five cells.
constexpr int32_t kDrawOrder[7] = {0, 6, 1, 2, 3, 4, 5};
constexpr uint32_t kHighlightFlags = 14;

// One pick among the unused parts of the group in increasing part number:
// xgRandf of their count, truncated, modulo the count.
int32_t Pick(uint32_t group, uint32_t* used) {
    int32_t candidates[GIM_HONGKONG_BOMB_PARTS];
    int32_t n = 0;
    for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k)
        if ((group >> k & 1u) && !(*used >> k & 1u)) candidates[n++] = k;
    // An exhausted group gives -1, which BuildSequence turns into an empty mask instead of
    // shifting by a negative count.
    if (n == 0) return -1;
    // The modulo keeps the index in range even if the random value comes out equal to n.
    const int32_t k = candidates[int32_t(xgRandf(float(n))) % n];
    *used |= 1u << k;
    return k;
}

void MissionGroupSet(int32_t goal) { HudMissionGroupSet(goal); }

void MissionGroupGet(int32_t count) { HudMissionGroupSetCount(count); }

}  // namespace

void GimBombDigitUv(int32_t digit, float* u, float* v) {
    // Adding 9 instead of subtracting 1 keeps the remainder non-negative for digit 0: it lands on
    // cell 9, u 0.703125 and v 0.5, while digit 1 lands on cell 0.
    const int32_t cell = (digit % 10 + 9) % 10;
    *u = float(cell % 5) * 0.17578125f;
    *v = float(cell / 5) * 0.5f;
}

CGimHongkongBomb::CGimHongkongBomb(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_HONGKONG_BOMB_TYPE;
    m_Bank = GIM_HONGKONG_BOMB_BANK;
    if (GetParamCount() == 2) m_Params = GetParam(0);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    GimSetPlacementPosition(m_Params, m_Position);
    m_WorldPosition = m_Position;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    // The scene parameter counts 60ths of a second and the limit is kept in whole seconds: 5400
    // gives 90, and a remainder below 60 is dropped.
    m_TimeLimit = PlayScene::GetParam(PlayScene::GetCurrentNo()) / 60;
    // The order needs no bank data, so it exists before the models and colliders are loaded.
    BuildSequence();
}

CGimHongkongBomb::~CGimHongkongBomb() {
    for (XgObject*& object : m_Objects) {
        if (object) object->Release();
        object = nullptr;
    }
    for (CCollNode*& collider : m_Colliders) {
        if (!collider) continue;
        // The node must leave the shot list before it is deleted, or the list would keep a pointer
        // to freed memory.
        CCollShot::Remove(collider);
        delete collider;
        collider = nullptr;
    }
    if (m_Steps) KoHeapFree(m_Steps, 0);
    m_Steps = nullptr;
}

CCollNode* CGimHongkongBomb::GetCollider(int32_t i) const {
    return i >= 0 && i < GIM_HONGKONG_BOMB_COLLIDERS ? m_Colliders[i] : nullptr;
}

// Adds a mask at the back of the queue. When the array is full, which includes the first call with
// capacity 0, a larger block is allocated and filled before the old one is freed, so a failed
// allocation leaves the existing steps intact.
bool CGimHongkongBomb::AppendStep(uint32_t mask) {
    if (m_StepCount == m_StepCapacity) {
        const int32_t capacity = m_StepCapacity + kStepGrowth;
        auto* grown = static_cast<uint32_t*>(KoHeapAlloc(sizeof(uint32_t) * size_t(capacity), 0));
        if (!grown) {
            KoPrintWarning("CGimHongkongBomb: no memory for its cutting steps\n");
            return false;
        }
        if (m_Steps) {
            std::memcpy(grown, m_Steps, sizeof(uint32_t) * size_t(m_StepCount));
            KoHeapFree(m_Steps, 0);
        }
        m_Steps = grown;
        m_StepCapacity = capacity;
    }
    m_Steps[m_StepCount++] = mask;
    return true;
}

void CGimHongkongBomb::RemoveFrontStep() {
    if (m_StepCount <= 0) return;
    // Shifting the rest down keeps the current step at m_Steps[0], where the hit, draw and trace
    // code reads it. The ranges overlap, hence memmove and not memcpy.
    std::memmove(m_Steps, m_Steps + 1, sizeof(uint32_t) * size_t(m_StepCount - 1));
    --m_StepCount;
}

// Draws without repetition through the shared used mask. If the long picks are 5, then 3 and 8,
// then 4, the long steps are 0x020, 0x108 and 0x010, and the fifth step takes what is left of the
// group, 0x0C0 (parts 6 and 7). With two of the three short parts that makes eight cuts, the goal
// Main gives the HUD.
void CGimHongkongBomb::BuildSequence() {
    uint32_t used = 0;
    auto bit = [](int32_t k) { return k < 0 ? 0u : 1u << k; };
    AppendStep(bit(Pick(kLongGroup, &used)));
    // The first pick of the pair has its own statement because C++ does not fix which operand of |
    // is evaluated first; this keeps the order of the random draws defined.
    const uint32_t pair = bit(Pick(kLongGroup, &used));
    AppendStep(pair | bit(Pick(kLongGroup, &used)));
    AppendStep(bit(Pick(kShortGroup, &used)));
    AppendStep(bit(Pick(kLongGroup, &used)));
    AppendStep(kLongGroup & ~used);
    used |= kLongGroup;
    AppendStep(bit(Pick(kShortGroup, &used)));
}

void CGimHongkongBomb::MakeObjects() {
    for (int32_t i = 0; i < GIM_HONGKONG_BOMB_OBJECTS; ++i)
        m_Objects[i] = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, kObjectItems[i]));
}

void CGimHongkongBomb::MakeColliders() {
    for (int32_t i = 0; i < GIM_HONGKONG_BOMB_COLLIDERS; ++i) {
        CCollNode* collider = CCollNode::CreateByItem(m_Bank, kColliderItems[i]);
        // A collider that can't be created leaves its slot null, and the code that uses the slots
        // tests for that.
        if (!collider) continue;
        CCollShot::Add(collider);
        collider->SetPosition(&m_Position);
        collider->SetAngles(m_Angles);
        m_Colliders[i] = collider;
    }
}

void CGimHongkongBomb::SetCell(int32_t cell, float u, float v) {
    m_CellUv[cell][0] = u;
    m_CellUv[cell][1] = v;
    // The cell models follow the body in m_Objects, hence the + 1. The scroll is recorded even
    // when the model is missing, so the getters still tell what was asked for.
    if (XgObject* object = m_Objects[cell + 1]) xgObjectSetUVScrollAll(object, u, v);
}

void CGimHongkongBomb::ShowMsec(int32_t msec) {
    // The quotients are not cut down to one digit here because GimBombDigitUv takes them mod 10.
    // 83456 gives 8, 83, 834 and 8345, shown as 83:45; from 100 seconds up the hundreds are not
    // shown.
    const int32_t digits[4] = {msec / 10000, msec / 1000, msec / 100, msec / 10};
    const int32_t cells[4] = {0, 1, 3, 4};
    for (int32_t i = 0; i < 4; ++i) {
        float u, v;
        GimBombDigitUv(digits[i], &u, &v);
        SetCell(cells[i], u, v);
    }
    // The colon blinks twice a second.
    SetCell(2, 0.0f, msec % 500 <= 250 ? 0.5f : 0.0f);
}

void CGimHongkongBomb::ResetDisplay() {
    ShowMsec(m_TimeLimit * 1000);
    // This must follow ShowMsec, which sets the colon to v 0.5 for any whole number of seconds;
    // the waiting display holds it at 0.
    SetCell(2, 0.0f, 0.0f);
}

void CGimHongkongBomb::Main() {
    switch (m_BombState) {
        case kLoading:
            if (CDataBank::IsReady(m_Bank)) {
                MakeObjects();
                m_Flags |= kLoadedObjects;
            }
            if (CDataBank::IsReady(m_Bank)) {
                MakeColliders();
                m_Flags |= kLoadedColliders;
            }
            if ((m_Flags & (kLoadedObjects | kLoadedColliders)) != (kLoadedObjects | kLoadedColliders)) return;
            m_Ready = 1;
            // From here the bits mean parts still armed, so the loading bits have to be
            // overwritten and not added to.
            m_Flags = GIM_HONGKONG_BOMB_ALL_PARTS;
            m_BombState = kWaiting;
            return;
        case kWaiting:
            // Until the play starts, the clock is put back to the full limit on each update and no
            // hits are looked at.
            if (PlayScene::GetSubIndex() < 1) {
                ResetDisplay();
                return;
            }
            m_Flags = GIM_HONGKONG_BOMB_ALL_PARTS;
            ResetDisplay();
            MissionGroupSet(8);
            m_BombState = kCounting;
            return;
        case kCounting:
            // Hits come first, so the detonator wins over everything else in a frame. CheckSteps
            // comes before CountDown, so a last cut made in the frame the time runs out still
            // defuses the bomb. Each true result returns at once, which keeps a finished bomb from
            // also running the clock.
            if (HandleHits()) return;
            if (CheckSteps()) return;
            CountDown();
            TraceParts();
            return;
        case kExploded:
            if (m_Flags & kEndReported) return;
            PlayScene::SetFailed(GIM_HONGKONG_BOMB_FAIL_REASON, 120.0f);
            m_Flags |= kEndReported;
            return;
        case kDefused:
            if (m_Flags & kEndReported) return;
            PlayScene::SetCleared(GIM_HONGKONG_BOMB_CLEAR_REASON, 120.0f);
            m_Flags |= kEndReported;
            return;
        default:
            return;
    }
}

void CGimHongkongBomb::Spark(CCollNode* collider, int32_t contact) {
    xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f}, normal{0.0f, 0.0f, 1.0f, 0.0f};
    CCollider::GetHitPosition(collider, contact, &at);
    CCollider::GetHitNormal(collider, contact, &normal);
    GameTaskCreate<CGimHongkongBombEffectTask>(this, GIM_HONGKONG_BOMB_SPARK, GimSparkMatrix(at, normal));
}

bool CGimHongkongBomb::HandleHits() {
    int32_t has = 0;
    // The detonator is tested before the hit lock is looked at, so it explodes the bomb even while
    // part hits are locked.
    if (m_Colliders[kDetonator] && CCollider::HasHits(m_Colliders[kDetonator], &has) && has) {
        Explode();
        return true;
    }
    if (!CGimMgr::IsHitsLocked()) {
        // The front mask is read once for the whole loop, and the queue advances later in
        // CheckSteps. A part of the next step hit in the same frame as the last part of this one
        // therefore only sparks.
        const uint32_t front = m_StepCount > 0 ? m_Steps[0] : 0;
        for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k) {
            CCollNode*& collider = m_Colliders[kPartCollider + k];
            if (!collider || !(m_Flags >> k & 1u)) continue;
            int32_t count = 0;
            CCollider::GetHitCount(collider, &count);
            const bool inFront = (front >> k & 1u) != 0;
            for (int32_t i = 0; i < count; ++i) {
                Spark(collider, i);
                ZpPlaySound(-1, GIM_HONGKONG_BOMB_CUT_SOUND, 1.0f);
                // Two contacts on one part in a frame cut it once.
                if (inFront && (m_Flags >> k & 1u)) {
                    ++m_Progress;
                    MissionGroupGet(m_Progress);
                    PlayStats::Count(GIM_HONGKONG_BOMB_CUT_STATISTIC, 1);
                    m_Flags &= ~(1u << k);
                    AppTrace("object %u life 0", PartTraceKey(k));
                }
            }
            // The collider goes after the contact loop because Spark still reads positions and
            // normals from it. Parts hit out of turn keep theirs, so they can be cut when their
            // step comes.
            if (inFront && count > 0) {
                CCollShot::Remove(collider);
                delete collider;
                collider = nullptr;
            }
        }
    }
    if (CCollNode* body = m_Colliders[kBodyCollider]) {
        int32_t count = 0;
        CCollider::GetHitCount(body, &count);
        for (int32_t i = 0; i < count; ++i) {
            Spark(body, i);
            ZpPlaySound(-1, GIM_HONGKONG_BOMB_BODY_SOUND, 1.0f);
        }
    }
    return false;
}

uint32_t CGimHongkongBomb::PartTraceKey(int32_t part) {
    // Nine keys are set aside per gimmick key, so two bombs don't share one: key 2, part 4 gives
    // the base plus 22.
    return kPartTraceKeys + GetKey() * GIM_HONGKONG_BOMB_PARTS + uint32_t(part);
}

void CGimHongkongBomb::TraceParts() {
    // With tracing on, every few frames the screen point of each part of
    // the step to cut now (the pulsing ones a person sees), as player 0's
    // view camera shows it; the other parts and the detonator are no target.
    if (!AppObjectAimDue(&m_TraceTick) || m_StepCount <= 0) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k) {
        CCollNode* collider = m_Colliders[kPartCollider + k];
        if (!collider || !(m_Steps[0] >> k & 1u) || !(m_Flags >> k & 1u)) continue;
        const xgVec3& centre = collider->GetBoundCentre();
        const float point[3] = {centre.x, centre.y, centre.z};
        AppTraceObjectAim(camera, PartTraceKey(k), point);
    }
}

bool CGimHongkongBomb::CheckSteps() {
    // A step is done when none of its parts is still armed, in whichever order they were cut. With
    // step 0x108 and part 3 cut, 0x1F7 & 0x108 leaves 0x100, so the step stays until part 8 is cut
    // too.
    if (m_StepCount > 0 && (m_Steps[0] & m_Flags) == 0) RemoveFrontStep();
    if (m_StepCount > 0) return false;
    m_BombState = kDefused;
    m_Flags = 0;
    return true;
}

void CGimHongkongBomb::CountDown() {
    // A timer unit is a 60th of a second, about 16.666 ms: 60 units give 999 ms after truncation,
    // shown as 00:99.
    int32_t msec = int32_t(GameTimerGetRemaining() * 16.666f);
    if (msec < 0) msec = 0;
    if (msec != m_ShownMsec) {
        // Ticks when the whole second changes: 3000 to 2983 sounds, 2983 to 2966 does not.
        // m_ShownMsec starts at 0, so the first counting frame also ticks if a second or more
        // remains.
        if (msec / 1000 != m_ShownMsec / 1000) ZpPlaySound(-1, GIM_HONGKONG_BOMB_TICK_SOUND, 1.0f);
        ShowMsec(msec);
        m_ShownMsec = msec;
    }
    if (msec == 0) Explode();
}

void CGimHongkongBomb::PoseMatrix(xgMatrix* out) const {
    xgMatrixUnit(out);
    xgMatrixSetTranslation(out, &m_Position);
    xgMatrixRotateXYZ(out, out, m_Angles[0], m_Angles[1], m_Angles[2]);
}

// Reached from a detonator hit or from the clock. Clearing m_Flags drops the armed parts and
// leaves the end-reported bit unset for the next Main call. Draw skips this state, so the model
// disappears as the effect starts at the same pose.
void CGimHongkongBomb::Explode() {
    m_BombState = kExploded;
    m_Flags = 0;
    xgMatrix at;
    PoseMatrix(&at);
    GameTaskCreate<CGimHongkongBombEffectTask>(this, GIM_HONGKONG_BOMB_EXPLOSION, at);
    ZpPlaySound(-1, GIM_HONGKONG_BOMB_EXPLODE_SOUND, 1.0f);
}

void CGimHongkongBomb::DrawObject(XgObject* object, bool highlighted) {
    if (!object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    XgAttr* attr = highlighted && env ? xgEnvEditAttr(env) : nullptr;
    if (!attr) {
        xgObjectDraw(object);
        return;
    }
    // The parts of the front step pulse once per 500 ms of the display.
    const uint8_t saved = attr->depthWriteOff[0], savedThird = attr->depthWriteOff[2];
    // One millisecond is 131.072 angle units, so 500 ms make a full turn of 65536. Sine and cosine
    // put the third colour value and the alpha a quarter turn apart: at 0 ms they are -0.65 and
    // 1.0, at 125 ms -1.0 and 0.65.
    const int32_t phase = int32_t(float(m_ShownMsec % 500) * 65.536f * 2.0f);
    const float s = xgSin(phase), c = xgCos(phase);
    xgAttrSetFlags(attr, ~0u, kHighlightFlags);
    attr->depthWriteOff[0] = attr->depthWriteOff[1] = 1;
    attr->depthWriteOff[2] = 0;
    attr->color[0] = -0.3f;
    attr->color[1] = -0.3f;
    attr->color[2] = -0.3f - 0.7f * (1.0f + s) / 2.0f;
    attr->alpha = 0.3f + 0.7f * (1.0f + c) / 2.0f;
    attr->blendMode = 4;
    xgObjectDraw(object);
    // The attributes belong to the layer's environment and not to this object, so they are put
    // back before anything else is drawn with them.
    attr->color[0] = attr->color[1] = attr->color[2] = 0.0f;
    attr->alpha = 1.0f;
    attr->blendMode = 3;
    xgAttrSetFlags(attr, ~kHighlightFlags, 0);
    attr->depthWriteOff[0] = attr->depthWriteOff[1] = saved;
    attr->depthWriteOff[2] = savedThird;
}

void CGimHongkongBomb::Draw() {
    if (m_BombState != kWaiting && m_BombState != kCounting && m_BombState != kDefused) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    xgMatrix pose, current;
    PoseMatrix(&pose);
    xgMatrixUnit(&current);
    if (const xgMatrix* now = xgEnvGetMatrix(env)) current = *now;
    // The pose is combined with the matrix already set on the environment instead of replacing it;
    // the pop at the end restores that matrix for later drawing.
    xgMatrixMultiply(&current, &pose, &current);
    xgEnvSetMatrix(env, &current);
    for (int32_t i : kDrawOrder) DrawObject(m_Objects[i], false);
    const uint32_t front = m_StepCount > 0 ? m_Steps[0] : 0;
    for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k) {
        XgObject* const* three = &m_Objects[kPartObjects + 3 * k];
        const bool armed = (m_Flags >> k & 1u) != 0;
        if (!armed)
            DrawObject(three[1], false);
        else if (front >> k & 1u)
            DrawObject(three[2], true);
        else
            DrawObject(three[0], false);
    }
    xgEnvPopMatrix(env);
}
