#include "game/stage/gim_enemys.h"

#include <cmath>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_collider.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/effect/line_effect_task.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/hud/hud_mission_arrow.h"
#include "game/render/camera_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_pose_work.h"

namespace {

constexpr int32_t kRows = 6;
constexpr int32_t kRowWords = 14;
// Per row: damage, aim weights (points 2, 12, 11), scatter of a drawn unit,
// scatter of a unit never drawn, shot delay and its random extra, and the
// same two near the end.
constexpr float kTuning[kRows][kRowWords] = {
    {5.0f, 0.2f, 0.2f, 0.6f, 5.0f, 5.0f, 5.0f, 20.0f, 10.0f, 20.0f, 130.0f, 200.0f, 100.0f, 100.0f},
    {5.0f, 0.2f, 0.2f, 0.6f, 5.0f, 5.0f, 5.0f, 20.0f, 10.0f, 20.0f, 120.0f, 200.0f, 90.0f, 100.0f},
    {5.0f, 0.2f, 0.2f, 0.6f, 5.0f, 5.0f, 5.0f, 20.0f, 10.0f, 20.0f, 150.0f, 200.0f, 120.0f, 100.0f},
    {5.0f, 0.2f, 0.2f, 0.6f, 5.0f, 5.0f, 5.0f, 20.0f, 10.0f, 20.0f, 90.0f, 200.0f, 60.0f, 100.0f},
    {5.0f, 0.2f, 0.2f, 0.6f, 5.0f, 5.0f, 5.0f, 20.0f, 10.0f, 20.0f, 100.0f, 200.0f, 70.0f, 100.0f},
    {5.0f, 0.2f, 0.2f, 0.6f, 5.0f, 5.0f, 5.0f, 20.0f, 10.0f, 20.0f, 140.0f, 200.0f, 110.0f, 100.0f},
};

constexpr SGimEnemysPoint kPoints[GIM_ENEMYS_POINTS] = {
    {0, -57.525f, -60.356f, 1}, {0, -57.526f, 20.187f, 1},  {0, -56.699f, 119.352f, 2},  {1, -30.29f, -88.835f, 0},
    {1, -30.041f, -58.969f, 0}, {1, -30.041f, -35.048f, 1}, {1, -27.718f, -10.658f, 1},  {1, -29.303f, 18.241f, 1},
    {1, -29.366f, 46.339f, 2},  {1, -28.236f, 73.42f, 2},   {2, 1.549f, -78.958f, 0},    {2, 1.872f, -10.476f, 1},
    {2, 1.377f, 66.923f, 2},    {3, -57.376f, -97.222f, 0}, {3, -83.352f, -106.448f, 0}, {3, -82.927f, -82.972f, 0},
    {3, -55.177f, -42.42f, 1},  {3, -84.089f, -31.118f, 1}, {3, -65.478f, -13.365f, 1},  {3, -73.258f, 42.582f, 2},
    {3, -50.26f, 55.517f, 2},   {3, -68.694f, 68.133f, 2},  {3, -86.246f, 91.495f, 2},
};
constexpr float kLanes[3][2] = {{-169.073f, -93.289f}, {-169.073f, -14.445f}, {-168.471f, 72.222f}};

constexpr SGimEnemysAction kActions[GIM_ENEMYS_ACTIONS] = {
    {0, 1, {{30, 20}}},
    {1, 3, {{31, 16}, {30, 17}, {7, 18}}},
    {0, 3, {{17, 8}, {18, 9}, {19, 10}}},
    {2, 1, {{26, 6}}},
    {2, 1, {{26, 7}}},
    {0, 5, {{13, 26}, {15, 26}, {10, 26}, {14, 26}, {9, 26}}},
    {0xA, 1, {{33, 12}}},
    {0xA, 1, {{30, 20}}},
    {0, 1, {{31, 16}}},
    {0, 1, {{31, 16}}},
    {0, 1, {{31, 16}}},
    {0x11, 1, {{31, 16}}},
    {0x31, 1, {{7, 18}}},
    {4, 1, {{31, 16}}},
    {4, 1, {{30, 17}}},
    {4, 1, {{7, 18}}},
    {1, 3, {{29, 13}, {31, 16}, {25, 19}}},
    {1, 2, {{28, 14}, {30, 17}}},
    {0x21, 2, {{8, 15}, {7, 18}}},
    {1, 1, {{31, 16}}},
    {1, 3, {{28, 20}, {23, 21}, {24, 23}}},
    {0, 2, {{28, 22}, {30, 21}}},
    {5, 2, {{30, 21}, {20, 20}}},
    {1, 2, {{28, 24}, {30, 23}}},
    {4, 2, {{30, 23}, {21, 20}}},
    {2, 1, {{22, 6}}},
    {0, 1, {{13, 26}}},
};

constexpr int32_t kAimMotion = 32;
constexpr int32_t kMaxAlive = 15;
constexpr int32_t kNodeCollider = 1, kNodeRoot = 2, kNodeEffect = 20, kNodeFlash = 34, kNodeGun = 43;
constexpr int32_t kNamedPoints[3] = {2, 12, 11};

// A x B as written (B acts first).
void Mul(xgMatrix* out, const xgMatrix& a, const xgMatrix& b) { xgMatrixMultiply(out, &b, &a); }

xgVec3 Translation(const xgMatrix& m) { return xgVec3{m.m[12], m.m[13], m.m[14], 1.0f}; }

// The inverse of a rotation-and-translation matrix.
void RigidInverse(xgMatrix* out, const xgMatrix& m) {
    xgMatrixUnit(out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out->m[c * 4 + r] = m.m[r * 4 + c];
    for (int r = 0; r < 3; ++r)
        out->m[12 + r] = -(out->m[r] * m.m[12] + out->m[4 + r] * m.m[13] + out->m[8 + r] * m.m[14]);
}

bool Shoots(int32_t action) {
    const SGimEnemysAction* a = GimEnemysAction(action);
    return a && (a->flags & GIM_ENEMYS_SHOOTS) != 0;
}

float Distance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool g_RowRefusalTold = false;

}  // namespace

const SGimEnemysAction* GimEnemysAction(int32_t action) {
    return action >= 0 && action < GIM_ENEMYS_ACTIONS ? &kActions[action] : nullptr;
}

const SGimEnemysPoint* GimEnemysPoint(int32_t point) {
    return point >= 0 && point < GIM_ENEMYS_POINTS ? &kPoints[point] : nullptr;
}

const float* GimEnemysRow(int32_t character) {
    if (character < 0 || character >= kRows) {
        // The byte may come from the other cabinet: never an index past the
        // table.
        KoPrintWarningOnce(&g_RowRefusalTold, "CGimEnemys: character row %d outside 0-5; row 0 taken\n", character);
        return kTuning[0];
    }
    return kTuning[character];
}

// ---------------------------------------------------------------------------

CGimEnemys::CGimEnemys(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    if (GetParamCount() == 2) {
        m_Params = GetParam(0);
        m_CrowdBlock = GetParam(1);
    }
    m_TargetCount = 30;
    m_OwnKey = uint32_t(AppNewObjectId());
    Init();
    CAvpDiamanteCache::Add(GIM_ENEMYS_MOTION_BANK, 0, 1);
    m_HoldsDeathEffect = true;
}

CGimEnemys::~CGimEnemys() {
    for (CGimEnemysUnit& unit : m_Units)
        if (unit.active) RemoveUnit(unit);
    ReleaseModels();
    if (m_PointUse) KoHeapFree(m_PointUse, 0);
    m_PointUse = nullptr;
    if (m_HoldsDeathEffect) CAvpDiamanteCache::Release(GIM_ENEMYS_MOTION_BANK, 0);
}

void CGimEnemys::ReleaseModels() {
    for (XgObject** object : {&m_Crowd, &m_Blink[0], &m_Blink[1], &m_Blink[2], &m_PoseModel}) {
        if (*object) (*object)->Release();
        *object = nullptr;
    }
    if (m_PoseBuffer) KoHeapFree(m_PoseBuffer, 0);
    if (m_Matrices) KoHeapFree(m_Matrices, 0);
    m_PoseBuffer = nullptr;
    m_Matrices = nullptr;
}

void CGimEnemys::Init() {
    m_TypeId = GIM_ENEMYS_TYPE;
    m_Step = 0;
    m_Spawned = m_Alive = m_DrawnCount = 0;
    if (!m_PointUse) m_PointUse = static_cast<int32_t*>(KoHeapAlloc(sizeof(int32_t) * GIM_ENEMYS_POINTS, 0));
    if (m_PointUse) std::memset(m_PointUse, 0, sizeof(int32_t) * GIM_ENEMYS_POINTS);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Second = pose.scale;
    for (CGimEnemysUnit& unit : m_Units) {
        unit.active = unit.drawn = 0;
        unit.speed = 1.0f;
        for (xgMatrix* m :
             {&unit.placement, &unit.gun, &unit.flash, &unit.effect, &unit.draw, &unit.start, &unit.collider})
            xgMatrixUnit(m);
    }
    m_Defeated = 0;
    m_ShotPending = 0;
    m_ShotOrigin = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    m_ShotTarget = xgVec3{10.0f, 10.0f, 10.0f, 1.0f};
    m_FirstFocus = 1;
    const float focus[4] = {-1000.0f, 18.0f, 0.0f, 1.0f};
    PlayScene::SaveVector(focus);
}

void CGimEnemys::GetCounts(int32_t* defeated, int32_t* target) const {
    if (defeated) *defeated = m_Defeated;
    if (target) *target = m_TargetCount;
}

int32_t CGimEnemys::IsPointTaken(int32_t point) const {
    return m_PointUse && point >= 0 && point < GIM_ENEMYS_POINTS ? m_PointUse[point] : 0;
}

XgMotion* CGimEnemys::Motion(int32_t entry) const {
    if (CDataBank::GetEntryType(GIM_ENEMYS_MOTION_BANK, entry) != DBE_HMOT) return nullptr;
    return static_cast<XgMotion*>(CDataBank::GetEntry(GIM_ENEMYS_MOTION_BANK, entry));
}

void CGimEnemys::Main() {
    if (m_Changed) return;
    m_Row = GimEnemysRow(GameState::GetByte(SHARED_CHARACTER));
    switch (m_Step) {
        case 0:
            SetUp();
            break;
        case 1:
            if (PlayScene::GetSubIndex() >= 0) {
                for (int i = 0; i < 4; ++i) Spawn(0, -1, 0);
                for (int i = 0; i < 6; ++i) Spawn(3, -1, 0);
                m_Step = 2;
            }
            break;
        default:
            Run();
            TraceUnits();
            break;
    }
    ++m_FrameCounter;
}

void CGimEnemys::SetUp() {
    if (!CDataBank::IsLoaded(GIM_ENEMYS_MODEL_BANK) || !CDataBank::IsLoaded(160)) return;
    auto instance = [](int32_t model) {
        return static_cast<XgObject*>(CDataBank::NewModelInstance(GIM_ENEMYS_MODEL_BANK, model));
    };
    m_Crowd = instance(7);
    m_PoseModel = instance(7);
    for (int i = 0; i < 3; ++i) m_Blink[i] = instance(i);
    XgModel* model = m_PoseModel ? m_PoseModel->block.model : nullptr;
    if (model) {
        const uint32_t poseSize = xgModelGetPoseBufferSize(model), workSize = xgModelGetPoseWorkSize(model);
        m_PoseBuffer = poseSize ? static_cast<XgPoseBuffer*>(KoHeapAlloc(poseSize, 0)) : nullptr;
        m_Matrices = workSize ? static_cast<XgPoseWork*>(KoHeapAlloc(workSize, 0)) : nullptr;
        if (m_PoseBuffer && m_Matrices) {
            std::memset(m_PoseBuffer, 0, poseSize);
            std::memset(m_Matrices, 0, workSize);
            xgModelInitPoseWork(m_PoseBuffer, model);
            xgPoseInitFromModel(m_PoseBuffer, model);
            xgModelInitMatrixWork(m_Matrices, model);
            xgModelCalcRestPoseMatrices(m_Matrices, model, nullptr);
        }
    }
    for (CGimEnemysUnit& unit : m_Units) {
        unit.active = 0;
        unit.speed = 1.0f;
        unit.cylinder = nullptr;
        unit.shape = nullptr;
        unit.shotDelay = -1.0f;
    }
    m_Ready = 1;
    m_Step = 1;
}

bool CGimEnemys::Spawn(int32_t group, int32_t point, int32_t mode) {
    CZp* fighter = CCharaMgr::GetZpByPlayer(0);
    if (!fighter || !m_PointUse) return false;
    CGimEnemysUnit* unit = nullptr;
    for (CGimEnemysUnit& u : m_Units)
        if (!u.active) {
            unit = &u;
            break;
        }
    if (!unit) return false;
    if (point < 0) {
        int32_t free[GIM_ENEMYS_POINTS], count = 0;
        for (int32_t p = 0; p < GIM_ENEMYS_POINTS; ++p)
            if (kPoints[p].group == group && !m_PointUse[p]) free[count++] = p;
        if (count == 0) return false;
        point = free[xgRand(uint32_t(count))];
    } else if (!GimEnemysPoint(point) || m_PointUse[point]) {
        return false;
    }
    const SGimEnemysPoint& at = kPoints[point];
    ++m_Spawned;
    m_PointUse[point] = 1;
    unit->active = 1;
    unit->drawn = 0;
    unit->point = point;
    unit->shotTimer = 0.0f;
    unit->shotDelay = -1.0f;
    unit->target = unit->home = xgVec3{at.x, 0.0f, at.z, 1.0f};
    int32_t record = group == 0 ? 0 : 1;
    xgVec3 start = unit->target;
    if (mode != 0) {
        if (group == 0) {
            record = 4;
            start = xgVec3{-300.0f, 0.0f, -300.0f, 1.0f};
        } else if (group == 1) {
            record = 2;
            start = xgVec3{-30.0f, 0.0f, at.z, 1.0f};
        } else {
            record = 3;
            start = xgVec3{kLanes[at.lane][0], 0.0f, kLanes[at.lane][1], 1.0f};
        }
    }
    const SGimEnemysAction& action = kActions[record];
    const SGimEnemysTransition& t = action.transitions[xgRand(uint32_t(action.count))];
    unit->motionNo = t.motion;
    unit->motion = Motion(t.motion);
    unit->frame = 0.0f;
    unit->speed = 1.0f;
    unit->action = t.next;
    int32_t yaw = 16384;
    if (t.next != 8 && t.next != 9 && t.next != 10) {
        xgVec3 toward = unit->home;
        if (t.next != 6 && t.next != 7) {
            fighter->CalcPosition(&toward);
            toward.y = 0.0f;
        }
        yaw = xgAtan2(toward.x - start.x, toward.z - start.z);
    }
    xgMatrixUnit(&unit->placement);
    xgMatrixSetTranslation(&unit->placement, &start);
    xgMatrixRotateYSelf(&unit->placement, yaw);
    unit->start = unit->placement;
    unit->draw = unit->placement;
    unit->collider = unit->placement;
    // Upright: null angles would leave the collider a zero rotation, whose
    // singular transform no shot ray ever reaches.
    const int32_t upright[3] = {0, 0, 0};
    unit->cylinder = CCollCylinderShape::CreateAt(14.0f, 4.0f, 4.0f, &start, upright);
    unit->shape = CCollBodyShape::Create(&start, 1, 30.0f);
    unit->cylinderKey = unit->cylinder ? static_cast<CCollider*>(unit->cylinder)->GetKey() : 0;
    if (unit->cylinder) CCollShot::Add(unit->cylinder);
    if (unit->shape) CCollBody::Register(unit->shape);
    ++m_Alive;
    return true;
}

void CGimEnemys::Run() {
    const int32_t progress = PlayScene::GetSubIndex();
    if (progress > 0 && m_FrameCounter % 30 == 0 && m_Alive < kMaxAlive) {
        if ((m_FrameCounter / 150) % 2 == 0) {
            if (m_Spawned < m_TargetCount) Spawn(0, -1, 1);
            if (m_Spawned < m_TargetCount) Spawn(1, -1, 1);
        } else if (m_Spawned < m_TargetCount) {
            Spawn(3, -1, 1);
        }
    }
    const float d = GimFrameStep();
    for (CGimEnemysUnit& unit : m_Units) {
        if (!unit.active) continue;
        unit.frame += d * unit.speed;
        UpdateUnit(unit, d);
        if (unit.active) Pose(unit);
    }
    UpdateCameraTarget();
    if (m_Defeated >= m_TargetCount) PlayScene::SetCleared(10, 120.0f);
}

void CGimEnemys::Pose(CGimEnemysUnit& unit) {
    const float end = unit.motion ? xgMotionGetEndFrame(unit.motion) : 0.0f;
    if (unit.frame > end) {
        unit.frame = std::fmax(0.0f, unit.frame - end);
        unit.start = unit.placement;
    } else {
        unit.placement = unit.start;
    }
    XgModel* model = m_PoseModel ? m_PoseModel->block.model : nullptr;
    xgMatrix root;
    xgMatrixUnit(&root);
    const bool posed = model && m_PoseBuffer && m_Matrices && unit.motion &&
                       xgPoseEvalMotion(m_PoseBuffer, model, unit.motion, unit.frame) &&
                       m_PoseBuffer->nodeCount > kNodeGun;
    if (posed) {
        // The motion's root movement: node 1's ground position and node 2's
        // turn.
        const XggldPoseEntry* pose = m_PoseBuffer->pose.Get();
        const xgVec3 ground{pose[kNodeCollider].translate[0], 0.0f, pose[kNodeCollider].translate[2], 1.0f};
        xgQuat q;
        xgQuatSet(&q, pose[kNodeRoot].rotate[0], pose[kNodeRoot].rotate[1], pose[kNodeRoot].rotate[2],
                  pose[kNodeRoot].rotate[3]);
        xgMatrix turn;
        xgQuatToMatrix(&turn, &q);
        xgMatrixSetTranslation(&root, &ground);
        xgMatrix rotated;
        Mul(&rotated, root, turn);
        root = rotated;
    }
    Mul(&unit.placement, unit.start, root);
    xgMatrix inverse;
    RigidInverse(&inverse, root);
    Mul(&unit.draw, unit.placement, inverse);
    if (posed && xgPoseCalcMatrices(m_Matrices, model, m_PoseBuffer, nullptr)) {
        auto node = [&](int32_t n) {
            xgMatrix m;
            std::memcpy(m.m, xgPoseWorkGetNodeMatrix(m_Matrices, n), sizeof m.m);
            return m;
        };
        xgMatrix offset, gunNode = node(kNodeGun), local;
        xgMatrixUnit(&offset);
        const xgVec3 by{1.4157f, -0.1876f, 0.1066f, 1.0f};
        xgMatrixSetTranslation(&offset, &by);
        xgMatrixRotateXYZSelf(&offset, 16384, -16384, 16384);
        Mul(&local, gunNode, offset);
        Mul(&unit.gun, unit.draw, local);
        Mul(&unit.collider, unit.draw, node(kNodeCollider));
        Mul(&unit.flash, unit.draw, node(kNodeFlash));
        Mul(&unit.effect, unit.draw, node(kNodeEffect));
    } else {
        // No skeleton to pose (no graphics): every point at the placement.
        unit.collider = unit.gun = unit.flash = unit.effect = unit.draw;
    }
}

void CGimEnemys::TurnToward(CGimEnemysUnit& unit, const xgVec3& to) {
    xgVec3 local;
    xgMatrix inverse;
    RigidInverse(&inverse, unit.placement);
    xgMatrixTransformPoint(&local, &inverse, &to);
    const int32_t a = int32_t(int16_t(uint16_t(uint32_t(xgAtan2(local.x, local.z))))) / 10;
    if (a == 0) return;
    // Turned about the unit's current place.
    const xgVec3 at = Translation(unit.placement);
    xgMatrix about, back, turn, moved, result;
    xgMatrixUnit(&about);
    xgMatrixSetTranslation(&about, &at);
    xgMatrixRotateYSelf(&about, a);
    xgMatrixUnit(&back);
    const xgVec3 minus{-at.x, -at.y, -at.z, 1.0f};
    xgMatrixSetTranslation(&back, &minus);
    Mul(&turn, about, back);
    Mul(&moved, turn, unit.start);
    result = moved;
    unit.start = result;
}

void CGimEnemys::UpdateUnit(CGimEnemysUnit& unit, float d) {
    const xgVec3 at = Translation(unit.collider);
    if (unit.cylinder) CCollider::SetPosition(unit.cylinder, &at);
    if (unit.shape) CCollBodyShape::SetPosition(unit.shape, &at);
    const int32_t progress = PlayScene::GetSubIndex();
    const SGimEnemysAction* action = GimEnemysAction(unit.action);
    if (!action) return;
    const float end = unit.motion ? xgMotionGetEndFrame(unit.motion) : 0.0f;
    bool finished = false;
    if (progress >= 1) {
        if (action->flags & GIM_ENEMYS_WALKS) {
            const xgVec3 here = Translation(unit.placement);
            finished = Distance(here, unit.target) < 20.0f || unit.target.x < here.x - 20.0f;
        } else if (unit.action == 16 && unit.shotDelay >= 0.0f && unit.shotDelay - unit.shotTimer < 80.0f) {
            if (unit.motionNo != kAimMotion) {
                unit.motionNo = kAimMotion;
                unit.motion = Motion(kAimMotion);
                unit.frame = 0.0f;
                unit.speed = 0.5f;
                unit.start = unit.placement;
            }
        } else {
            finished = unit.frame > end;
        }
    }
    bool shotDue = false;
    if (action->count > 0 && Shoots(action->transitions[0].next) && progress >= 1 &&
        PlayScene::GetState() == PLAY_SCENE_RUNNING && m_Row) {
        if (unit.shotDelay < 0.0f) {
            const bool nearEnd = m_Defeated >= m_TargetCount - 5;
            const float base = nearEnd ? m_Row[12] : m_Row[10];
            const uint32_t extra = uint32_t(nearEnd ? m_Row[13] : m_Row[11]);
            unit.shotDelay = base + float(xgRand(extra));
            unit.shotTimer = 0.0f;
        } else if (unit.shotTimer > unit.shotDelay) {
            finished = true;
            shotDue = true;
        }
        unit.shotTimer += d;
    } else {
        unit.shotDelay = -1.0f;
        unit.shotTimer = 0.0f;
    }
    if (finished) {
        if (unit.action == GIM_ENEMYS_DYING) {
            RemoveUnit(unit);
            return;
        }
        unit.start = unit.placement;
        int32_t index = shotDue ? 0 : xgRand(uint32_t(action->count));
        if (!shotDue && Shoots(action->transitions[index].next) && action->count > 1) index = 1;
        if (shotDue) {
            unit.shotDelay = -1.0f;
            unit.shotTimer = 0.0f;
        }
        StartTransition(unit, action->transitions[index]);
    } else if (action->flags & (GIM_ENEMYS_TURN_TO_FIGHTER | GIM_ENEMYS_TURN_TO_TARGET)) {
        xgVec3 to = unit.target;
        if (action->flags & GIM_ENEMYS_TURN_TO_FIGHTER) {
            CZp* fighter = CCharaMgr::GetZpByPlayer(0);
            if (!fighter) return;
            fighter->CalcPosition(&to);
        }
        TurnToward(unit, to);
    }
    if (unit.action != GIM_ENEMYS_DYING && !CGimMgr::IsHalted()) Hit(unit);
}

void CGimEnemys::StartTransition(CGimEnemysUnit& unit, const SGimEnemysTransition& t) {
    unit.motionNo = t.motion;
    unit.motion = Motion(t.motion);
    unit.frame = 0.0f;
    unit.speed = 1.0f;
    unit.action = t.next;
    if (Shoots(t.next)) PlanShot(unit);
}

void CGimEnemys::PlanShot(CGimEnemysUnit& unit) {
    CZp* fighter = CCharaMgr::GetZpByPlayer(0);
    if (!fighter || !m_Row) return;
    m_ShotOrigin = Translation(unit.gun);
    const int32_t roll = xgRand(100);
    const int32_t first = int32_t(m_Row[1] * 100.0f), second = first + int32_t(m_Row[2] * 100.0f);
    const int32_t named = roll < first ? kNamedPoints[0] : (roll < second ? kNamedPoints[1] : kNamedPoints[2]);
    xgVec3 aim;
    fighter->GetPointPosition(&aim, named);
    // Units the player has never seen shoot wide.
    const float* scatter = unit.drawn ? m_Row + 4 : m_Row + 7;
    aim.x += xgRandf(scatter[0]) - scatter[0] / 2.0f;
    aim.y += xgRandf(scatter[1]) - scatter[1] / 2.0f;
    aim.z += xgRandf(scatter[2]) - scatter[2] / 2.0f;
    aim.w = 1.0f;
    m_ShotTarget = aim;
    m_ShotPending = 1;
}

bool CGimEnemys::Hit(CGimEnemysUnit& unit) {
    const SGimEnemysAction* action = GimEnemysAction(unit.action);
    const bool crouched = action && (action->flags & GIM_ENEMYS_CROUCHED) != 0;
    int32_t touched = 0;
    if (unit.shape && CCollBodyShape::GetProp1(unit.shape, &touched) && touched) {
        xgVec3 centre;
        float radius = 0.0f;
        bool front = true;
        if (CCollBodyShape::GetProp2(unit.shape, &centre, &radius)) {
            xgMatrix inverse;
            RigidInverse(&inverse, unit.placement);
            xgVec3 local;
            centre.w = 1.0f;
            xgMatrixTransformPoint(&local, &inverse, &centre);
            front = local.z >= 0.0f;
        }
        const int32_t motion = front ? (crouched ? 10 : (xgRand(2) == 0 ? 13 : 9)) : (crouched ? 14 : 15);
        Kill(unit, motion);
        return true;
    }
    int32_t has = 0;
    if (unit.cylinder && CCollider::HasHits(unit.cylinder, &has) && has) {
        xgVec3 at = Translation(unit.collider);
        CCollider::GetHitPosition(unit.cylinder, 0, &at);
        if (CAvpDiamante* holder = CAvpDiamanteCache::Find(320, -1)) {
            xgMatrix m;
            xgMatrixUnit(&m);
            at.w = 1.0f;
            xgMatrixSetTranslation(&m, &at);
            GameTaskCreate<TEffectTaskMtx>(this, holder, 10, m.m);
        }
        ZpPlaySound(-1, GIM_ENEMYS_HIT_SOUND, 1.0f);
        ZpPlaySound(-1, GIM_ENEMYS_HIT_SOUND2, 1.0f);
        Kill(unit, crouched ? 10 : (xgRand(3) == 0 ? 11 : 9));
        return true;
    }
    return false;
}

void CGimEnemys::TraceUnits() {
    // With tracing on, every few frames the screen point of each living
    // soldier's body as player 0's view camera shows it, as the other
    // mission objects are told: a test aims at the crowd from the game's
    // numbers.
    if (!AppObjectAimDue(&m_TraceTick)) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
        const CGimEnemysUnit& unit = m_Units[i];
        if (!unit.active || unit.action == GIM_ENEMYS_DYING || !unit.cylinder) continue;
        const xgVec3 body = TraceBodyPoint(unit);
        const float point[3] = {body.x, body.y, body.z};
        AppTraceObjectAim(camera, UnitTraceKey(i), point);
    }
}

xgVec3 CGimEnemys::TraceBodyPoint(const CGimEnemysUnit& unit) { return Translation(unit.collider); }

uint32_t CGimEnemys::UnitTraceKey(int32_t i) const { return kUnitTraceKeys + m_OwnKey * GIM_ENEMYS_UNITS + uint32_t(i); }

void CGimEnemys::Kill(CGimEnemysUnit& unit, int32_t motion) {
    if (AppGetTestSettings().trace) AppTrace("object %u life 0", UnitTraceKey(int32_t(&unit - m_Units)));
    unit.action = GIM_ENEMYS_DYING;
    unit.motionNo = motion;
    unit.motion = Motion(motion);
    unit.speed = 1.0f;
    unit.frame = 0.0f;
    unit.shotDelay = -1.0f;
    ++m_Defeated;
    PlayStats::Count(24, -1);
    if (CAvpDiamante* holder = CAvpDiamanteCache::Find(GIM_ENEMYS_MOTION_BANK, 0))
        GameTaskCreate<TEffectTask>(this, holder, 0, static_cast<CMatrixProvider*>(&unit));
}

void CGimEnemys::RemoveUnit(CGimEnemysUnit& unit) {
    if (m_PointUse && unit.point >= 0 && unit.point < GIM_ENEMYS_POINTS) m_PointUse[unit.point] = 0;
    unit.active = 0;
    if (unit.cylinder) {
        CCollShot::Remove(unit.cylinder);
        delete static_cast<CCollider*>(unit.cylinder);
    }
    if (unit.shape) {
        CCollBody::Unregister(unit.shape);
        delete static_cast<CCollider*>(unit.shape);
    }
    unit.cylinder = nullptr;
    unit.shape = nullptr;
    unit.cylinderKey = 0;
    --m_Alive;
}

void CGimEnemys::FirePendingShot() {
    if (!m_ShotPending) return;
    m_ShotPending = 0;
    if (!m_Row) return;
    xgVec3 direction{m_ShotTarget.x - m_ShotOrigin.x, m_ShotTarget.y - m_ShotOrigin.y, m_ShotTarget.z - m_ShotOrigin.z,
                     0.0f};
    xgVec3Normalize(&direction, nullptr);
    SCollRay ray;
    ray.origin = m_ShotOrigin;
    ray.direction = direction;
    SShotRecord shot{};
    shot.shooterKey = m_OwnKey;
    shot.damage = m_Row[0];
    shot.ray = ray;
    SCollHit hit{};
    CCollShotTarget* target = nullptr;
    if (CCollShot::PickRay(&ray, &shot, &hit, &target) && target) {
        const uint32_t key = static_cast<CCollider*>(target)->GetKey();
        for (const CGimEnemysUnit& unit : m_Units)
            if (unit.active && unit.cylinderKey == key) return;  // its own crowd: no hit, no tracer
        CCollShot::NotifyHit(target, &shot, &hit);
    }
    const float from[3] = {m_ShotOrigin.x, m_ShotOrigin.y, m_ShotOrigin.z};
    const float to[3] = {m_ShotTarget.x, m_ShotTarget.y, m_ShotTarget.z};
    const SLineEffectParam line{from, to, 0, 2};
    TLineEffectTask::Create(this, &line, TLineEffectTask::kGimmick);
    ZpPlaySound(-1, GIM_ENEMYS_SHOT_SOUND, 1.0f);
}

void CGimEnemys::UpdateCameraTarget() {
    CZp* fighter = CCharaMgr::GetZpByPlayer(0);
    if (!fighter) return;
    xgVec3 at;
    fighter->CalcPosition(&at);
    const bool inBase = fighter->IsBaseAction();
    CGimBase* base = inBase ? fighter->GetBase() : nullptr;
    const bool typeTwo = base && base->GetTypeId() == 2;
    float low = at.z - 50.0f, high = at.z + 50.0f, fallback = 0.0f;
    if (inBase) {
        if (typeTwo) {
            high = at.z + 10.0f;
            fallback = -50.0f;
        } else if (fighter->GetCoverSide() == 0) {
            high = at.z + 5.0f;
            fallback = -50.0f;
        } else {
            low = at.z - 5.0f;
            fallback = 50.0f;
        }
    }
    xgVec3 raw{at.x - 50.0f, 10.0f, at.z + fallback, 1.0f};
    float nearest = -1.0f;
    for (const CGimEnemysUnit& unit : m_Units) {
        if (!unit.active) continue;
        const xgVec3 p = Translation(unit.collider);
        if (p.z < low || p.z > high) continue;
        const float distance = Distance(p, at);
        if (nearest < 0.0f || distance < nearest) {
            nearest = distance;
            raw = xgVec3{p.x, 10.0f, p.z, 1.0f};
        }
    }
    const float rawWords[4] = {raw.x, raw.y, raw.z, 1.0f};
    PlayScene::SaveVector2(rawWords);
    if (m_FirstFocus) {
        m_Focus = raw;
        m_FirstFocus = 0;
    } else {
        xgVec3 smoothed;
        xgVec3Lerp(&smoothed, &m_Focus, &raw, 0.1f);
        m_Focus = smoothed;
    }
    const float focus[4] = {m_Focus.x, m_Focus.y, m_Focus.z, 1.0f};
    PlayScene::SaveVector(focus);
}

int32_t CGimEnemys::WarningModel(const CGimEnemysUnit& unit) const {
    if (!unit.active || unit.shotDelay <= 0.0f) return -1;
    const float left = unit.shotDelay - unit.shotTimer;
    if (left >= 90.0f) return -1;
    if (m_FrameCounter % 2 == 0) return 0;
    return left >= 50.0f ? 1 : 2;
}

// With no unit on screen the arrows point to the side most of the crowd
// stands on: right when fewer stand ahead of player 0's fighter.
void CGimEnemys::PointArrows() const {
    TMissionArrowCtrl* arrows = PlayRootGetMissionArrows();
    if (!arrows) return;
    CZp* fighter = CCharaMgr::GetZpByPlayer(0);
    if (m_DrawnCount != 0 || !fighter) {
        arrows->HideAll();
        return;
    }
    xgVec3 at;
    fighter->CalcPosition(&at);
    int32_t ahead = 0, behind = 0;
    for (const CGimEnemysUnit& unit : m_Units) {
        if (!unit.active) continue;
        if (unit.draw.m[14] >= at.z)
            ++ahead;
        else
            ++behind;
    }
    if (ahead < behind) {
        arrows->ShowRight();
        arrows->HideLeft();
    } else {
        arrows->ShowLeft();
        arrows->HideRight();
    }
}

bool GimEnemysOnScreen(XgCamera* camera, const xgVec3& point) {
    if (!camera) return false;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    const float q[4] = {point.x, point.y, point.z, 1.0f};
    int32_t x = 0, y = 0;
    if (!AppProjectToScreen(&x, &y, camera, q)) return false;
    const float w = float(width), h = float(height);
    return float(x) >= -0.1f * w && float(x) <= 1.1f * w && float(y) >= -0.1f * h && float(y) <= 1.1f * h;
}

bool CGimEnemys::IsOnScreen(const xgVec3& point) const {
    return GimEnemysOnScreen(CCameraMgr::GetCamera(RENDER_LAYER_MAIN), point);
}

void CGimEnemys::Draw() {
    // The visible word is the stop word that CGimMgr::StopAll sets.
    if (!m_Visible || m_Changed || !CGimMgr::IsStageShown()) return;
    if (m_Step >= 2 && PlayScene::GetState() == PLAY_SCENE_RUNNING) PointArrows();
    const bool visible = GimBlockWord(m_CrowdBlock, 0) > 0;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (visible && m_Step > 0) {
        int32_t count = 0;
        for (CGimEnemysUnit& unit : m_Units) {
            if (!unit.active) continue;
            unit.drawn = 1;
            xgVec3 point = Translation(unit.draw);
            point.y = 10.0f;
            if (!IsOnScreen(point)) continue;
            m_DrawMatrices[count] = unit.draw;
            m_DrawMotions[count] = unit.motion;
            m_DrawFrames[count] = unit.frame;
            ++count;
        }
        m_DrawnCount = count;
        if (env && m_Crowd && count > 0 && xgEnvPushMatrix(env)) {
            ApplyStageLighting(RENDER_LAYER_MAIN, 1, 0.0f, 0.0f, 0.0f);
            xgMatrix stack;
            GimPoseMatrix(&stack, m_Position, m_Angles, m_Second);
            xgEnvSetMatrix(env, &stack);
            xgObjectDrawEx(m_Crowd, m_DrawMatrices[0].m, count, m_DrawMotions, m_DrawFrames);
            xgEnvPopMatrix(env);
        }
    }
    if (!env || !xgEnvPushMatrix(env)) return;
    for (const CGimEnemysUnit& unit : m_Units) {
        const int32_t model = WarningModel(unit);
        if (model < 0 || !m_Blink[model]) continue;
        xgEnvSetMatrix(env, &unit.flash);
        xgObjectDraw(m_Blink[model]);
    }
    xgEnvPopMatrix(env);
}
