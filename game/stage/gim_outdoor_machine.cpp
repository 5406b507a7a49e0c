/*
 * Runs a row of eight machine units as one gimmick, with parallel arrays indexed by unit for
 * models, colliders, hit points and timers. The first Main call after loading fills them; later
 * calls charge hits against a unit's points, break it when they run out, and count its steam and
 * area down. In the three scheduled scenes breaking is off, and the stage timer switches three
 * fixed steam points on and off instead. Effects are kept as task ids and looked up at each use,
 * while area shapes are held by pointer and unregistered before they are detached.
 */
#include "game/stage/gim_outdoor_machine.h"

#include "game/bank/data_bank.h"
#include "game/collision/coll_area.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// The first three constants are bases to which the unit index is added: unit 3 shows model 163
// intact and 94 broken, and takes its colliders from item 614.
constexpr int32_t kIntactModel = 160;
constexpr int32_t kBrokenModel = 91;
constexpr int32_t kColliderItem = 611;
constexpr int32_t kAreaItem = 540;
constexpr int32_t kSteamEffect = 2;
constexpr int32_t kScheduledUnits = 3;

// StartPoint passes these as they stand, without m_Position or m_Angles, so moving the placement
// does not move the points.
constexpr float kSteamPoints[GIM_OUTDOOR_STEAM_POINTS][3] = {
    {122.31077f, -2.4203835f, 82.426384f},
    {87.37987f, -1.5349158f, 82.84792f},
    {67.52659f, -0.523524f, 82.128944f},
};
// Each row ends in an entry with on -1. RunSchedule tests for it before it advances the index, so
// the index never goes past the third entry.
constexpr SGimSteamEntry kSchedules[GIM_OUTDOOR_STEAM_POINTS][3] = {
    {{4, 10}, {16, 21}, {-1, -1}},
    {{0, 4}, {12, 21}, {-1, -1}},
    {{8, 16}, {20, 21}, {-1, -1}},
};

bool IsScheduledScene(int32_t scene) { return scene == 29 || scene == 54 || scene == 74; }

}  // namespace

const SGimSteamEntry* CGimOutdoorMachine::SteamSchedule(int32_t point) {
    return point >= 0 && point < GIM_OUTDOOR_STEAM_POINTS ? kSchedules[point] : nullptr;
}

CGimOutdoorMachine::CGimOutdoorMachine(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_OUTDOOR_MACHINE_TYPE;
    m_Bank = GIM_HONG_KONG_BANK;
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    // Each unit receives the whole word, not an eighth of it: a block value of 300 gives every
    // unit 300 points.
    const int32_t hp = GimBlockWord(GetParam(1), 0);
    for (int32_t& unitHp : m_UnitHp) unitHp = hp;
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    GimSetPlacementPosition(m_Params, m_Position);
    m_Scheduled = GameState::GetByte(SHARED_PLAY_KIND) == 0 && IsScheduledScene(PlayScene::GetCurrentNo()) ? 1 : 0;
}

CGimOutdoorMachine::~CGimOutdoorMachine() { ReleaseUnits(); }

// May be called for an empty slot, as BreakUnit and the timer in Main do without checking.
// Clearing the pointer keeps a second call from detaching the same shape again.
void CGimOutdoorMachine::ReleaseArea(int32_t unit) {
    if (!m_Area[unit]) return;
    CCollArea::Unregister(m_Area[unit]);
    m_Area[unit]->Detach();
    m_Area[unit] = nullptr;
}

void CGimOutdoorMachine::ReleaseUnits() {
    for (int32_t i = 0; i < GIM_OUTDOOR_UNITS; ++i) {
        m_Models[i] = nullptr;  // bank templates: only forgotten
        ReleaseArea(i);
        ReleaseShotColliderOf(&m_Shot[i]);
        ReleaseBodyShapeOf(&m_Body[i]);
        ReleaseStageColliderOf(&m_Stage[i]);
    }
}

void CGimOutdoorMachine::MarkChanged() {
    ReleaseParts();
    CGimBase::MarkChanged();
}

// An id whose task has gone finds nothing, so an effect can end without telling the machine, where
// a kept pointer would dangle.
CGimEffectTask* CGimOutdoorMachine::Task(int32_t id) {
    ApTask* task = id ? FindById(id, this) : nullptr;
    return task ? static_cast<CGimEffectTask*>(task) : nullptr;
}

bool CGimOutdoorMachine::IsPointSteaming(int32_t k) {
    return k >= 0 && k < GIM_OUTDOOR_STEAM_POINTS && Task(m_PointId[k]) != nullptr;
}

void CGimOutdoorMachine::StartPoint(int32_t k) {
    if (Task(m_PointId[k])) return;
    const xgVec3 at{kSteamPoints[k][0], kSteamPoints[k][1], kSteamPoints[k][2], 1.0f};
    CGimEffectTask* task = GimEffectStart(this, GimEffectParamAt(at, m_Bank, kSteamEffect), 0);
    m_PointId[k] = task ? task->GetId() : 0;
}

// Moves each point on by at most one entry per call. Point 0 stops at 10 seconds and goes on to
// {16, 21}; a new effect starts at 16 and stops at 21, and the -1 entry then leaves the point
// idle.
void CGimOutdoorMachine::RunSchedule() {
    const float t = GameTimerGetElapsed() / 60.0f;
    for (int32_t k = 0; k < GIM_OUTDOOR_STEAM_POINTS; ++k) {
        const SGimSteamEntry& entry = kSchedules[k][m_ScheduleIndex[k]];
        if (entry.on == -1) continue;
        // The off time is tested first, because a time past off is also past on.
        if (t >= float(entry.off)) {
            // Stopped, it winds down and stays (a child) until the machine goes.
            if (CGimEffectTask* task = Task(m_PointId[k])) task->Stop();
            // Forgetting the id lets the next entry start a fresh effect while the stopped one
            // still exists.
            m_PointId[k] = 0;
            ++m_ScheduleIndex[k];
        } else if (t >= float(entry.on)) {
            if (CGimEffectTask* task = Task(m_PointId[k]))
                task->SetVisible(1);
            else
                StartPoint(k);
        }
    }
}

void CGimOutdoorMachine::BreakUnit(int32_t i) {
    ZpPlaySound(-1, GIM_OUTDOOR_BREAK_SOUND, 1.0f);
    CGimEffectTask* steam = GimEffectStart(this, GimEffectParamAt(m_HitPosition, m_Bank, kSteamEffect), 0);
    m_SteamId[i] = steam ? steam->GetId() : 0;
    m_SteamTimer[i] = GIM_OUTDOOR_STEAM_FRAMES;
    ReleaseArea(i);
    // Units 0 to 4 shift the area by 15 along z and the others by -15: a hit at z 80 gives 95 for
    // unit 2 and 65 for unit 6.
    const xgVec3 at{m_HitPosition.x, m_HitPosition.y, m_HitPosition.z + (i <= 4 ? 15.0f : -15.0f), 1.0f};
    const int32_t turn[3] = {0, 0, 0x8000};
    m_Area[i] = CCollAreaShape::CreateByItemAt(m_Bank, kAreaItem, &at, turn);
    // A shape that cannot be registered is dropped at once, so a filled slot holds a registered
    // one. The timer below is set all the same, and ReleaseArea ignores the empty slot when it
    // runs out.
    if (m_Area[i] && !CCollArea::Register(m_Area[i])) {
        m_Area[i]->Detach();
        m_Area[i] = nullptr;
    }
    m_AreaTimer[i] = GIM_OUTDOOR_STEAM_FRAMES;
    ZpPlaySound(-1, GIM_OUTDOOR_BREAK_SOUND, 1.0f);
    m_Broken[i] = 1;
    m_ModelItem[i] = kBrokenModel + i;
    m_Models[i] = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kBrokenModel + i));
}

void CGimOutdoorMachine::Main() {
    if (!m_Params) return;
    // Setup takes one whole call, so hits and timers are first handled on the next one.
    if (m_Step == 0) {
        if (IsLoaded() != 2) return;
        for (int32_t i = 0; i < GIM_OUTDOOR_UNITS; ++i) {
            m_ModelItem[i] = kIntactModel + i;
            m_Models[i] = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kIntactModel + i));
            CreateStageColliderTo(kColliderItem + i, &m_Stage[i], 0);
            CreateShotColliderTo(kColliderItem + i, &m_Shot[i]);
            CreateBodyShapeTo(kColliderItem + i, &m_Body[i]);
        }
        if (m_Scheduled) {
            for (int32_t k = 0; k < GIM_OUTDOOR_STEAM_POINTS; ++k) StartPoint(k);
            // Only the shown model is replaced; these units keep the colliders made above.
            for (int32_t i = 0; i < kScheduledUnits; ++i) {
                m_ModelItem[i] = kBrokenModel + i;
                m_Models[i] = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kBrokenModel + i));
            }
        }
        m_Ready = 1;
        m_Step = 1;
        return;
    }
    const float step = GimFrameStep();
    for (int32_t i = 0; i < GIM_OUTDOOR_UNITS; ++i) {
        // This runs before the hits, so an area made by BreakUnit below loses its first step on
        // the next call, while the steam timer already loses one in this call.
        if (m_AreaTimer[i] > 0.0f) {
            m_AreaTimer[i] -= step;
            if (m_AreaTimer[i] <= 0.0f) ReleaseArea(i);
        }
        // Both kinds of hit draw on the same m_UnitHp entry, so touches and shots add up towards
        // the break.
        const int32_t touched = ProcessBodyHitsOf(m_Body[i], &m_UnitHp[i]);
        const int32_t shot = ProcessColliderHitsAtAngles(m_Shot[i], &m_UnitHp[i], nullptr);
        if (shot && !touched) ZpPlaySound(-1, GIM_OUTDOOR_HIT_SOUND, 1.0f);
        if (touched || shot) {
            m_State = 1;
            if (!m_Scheduled && !m_Broken[i] && m_UnitHp[i] <= 0) BreakUnit(i);
        }
    }
    for (int32_t i = 0; i < GIM_OUTDOOR_UNITS; ++i) {
        // Zero or less means never broken or already stopped, so Stop is called once, on the step
        // that reaches zero.
        if (m_SteamTimer[i] <= 0.0f) continue;
        m_SteamTimer[i] -= step;
        if (m_SteamTimer[i] > 0.0f) continue;
        if (CGimEffectTask* steam = Task(m_SteamId[i])) steam->Stop();
        m_SteamStopped[i] = 1;
    }
    if (m_Scheduled && PlayScene::GetSubIndex() > 0) RunSchedule();
}

void CGimOutdoorMachine::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    // One matrix serves all eight units, so their spacing has to come from the models themselves.
    xgMatrix world;
    xgMatrixUnit(&world);
    xgMatrixSetTranslation(&world, &m_Position);
    xgMatrixRotateXYZ(&world, &world, m_Angles[0], m_Angles[1], m_Angles[2]);
    for (XgObject* model : m_Models) {
        if (!model || !xgEnvPushMatrix(env)) continue;
        ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
        xgEnvSetMatrix(env, &world);
        xgObjectDraw(model);
        xgEnvPopMatrix(env);
    }
}
