/*
 * Runs the subway train in one of several modes chosen from the play kind and scene: passing
 * through on a pose motion at set times, pulling away along x, or standing still. The constructor
 * settles the mode, Main loads the model and then calls SetUp once, and later frames start passes,
 * advance the frame or offset, rebuild the world matrix and hand it to colliders, light and
 * effects. Standing and departing trains also get child parts that break off one by one, placed
 * from tables indexed by group and row. The matrix has to be rebuilt before anything that follows
 * the train is moved.
 */
#include "game/stage/gim_train.h"

#include "framework/ko_print.h"
#include "game/collision/coll_shot_target.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/fighter/zp_states.h"
#include "game/flow/game_main.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shader_env.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// Row i belongs to entry i of kOffsetsB, and kRowCounts holds the shared length, so a row added or
// removed must change all three.
constexpr SGimTrainPartRow kRowsB[] = {{2, 31, 141, 275},  {3, 32, 142, 276},  {4, 33, 143, 277},  {5, 31, 141, 278},
                                       {6, 32, 142, 279},  {7, 33, 143, 280},  {8, 34, 144, 281},  {9, 34, 144, 282},
                                       {10, 36, 146, 283}, {11, 36, 146, 284}, {12, 37, 147, 285}, {13, 38, 148, 286},
                                       {14, 39, 149, 287}, {15, 40, 150, 288}, {16, 40, 150, 289}, {17, 41, 151, 290},
                                       {18, 41, 151, 291}, {19, 41, 151, 292}, {20, 41, 151, 293}, {21, 41, 151, 294},
                                       {22, 41, 151, 295}, {23, 42, 152, 296}, {24, 42, 152, 297}};
// Paired in the same way with kOffsetsA and the second entry of kRowCounts.
constexpr SGimTrainPartRow kRowsA[] = {{2, 31, 141, 304},  {3, 32, 142, 305},  {4, 33, 143, 306},  {5, 37, 147, 311},
                                       {6, 38, 148, 312},  {7, 39, 149, 313},  {8, 34, 144, 307},  {9, 34, 144, 308},
                                       {10, 36, 146, 309}, {11, 36, 146, 310}, {12, 40, 150, 314}, {13, 40, 150, 315},
                                       {14, 41, 151, 316}, {15, 41, 151, 317}, {16, 41, 151, 318}, {17, 41, 151, 319},
                                       {18, 41, 151, 320}, {19, 41, 151, 321}, {20, 42, 152, 322}, {21, 42, 152, 323}};
// Offsets are in the train's own frame; the part multiplies them by the train's matrix.
constexpr float kOffsetsB[][3] = {{-82.90204f, 11.594687f, -0.29764748f}, {-83.22318f, 11.611739f, 8.595104f},
                                  {-83.22317f, 11.614961f, -8.595083f},   {-78.274445f, 11.594687f, -0.29764748f},
                                  {-79.88641f, 11.61174f, 8.734686f},     {-79.88641f, 11.614962f, -8.73468f},
                                  {-26.747437f, 12.85536f, -14.000996f},  {29.00531f, 12.855361f, -14.000995f},
                                  {-71.29715f, 12.855361f, -14.000998f},  {73.55502f, 12.855361f, -14.0009985f},
                                  {83.440414f, 11.594687f, 0.29764748f},  {83.84214f, 11.614962f, 8.73468f},
                                  {83.84214f, 11.61174f, -8.734686f},     {-26.747437f, 12.855361f, 14.001001f},
                                  {26.747437f, 12.855361f, 14.001001f},   {-59.65515f, 14.550167f, 13.5256815f},
                                  {-49.59247f, 14.550167f, 13.5256815f},  {-3.9023743f, 14.550167f, 13.5256815f},
                                  {6.160309f, 14.550167f, 13.5256815f},   {51.850376f, 14.550167f, 13.5256815f},
                                  {61.913055f, 14.550167f, 13.525681f},   {-71.29715f, 12.855361f, 14.0009985f},
                                  {73.55502f, 12.855361f, 14.0009985f}};
constexpr float kOffsetsA[][3] = {{-76.15477f, 11.594688f, 0.29764748f},  {-76.93553f, 11.614962f, 8.73468f},
                                  {-76.93553f, 11.611741f, -8.734687f},   {83.440414f, 11.594687f, 0.29764748f},
                                  {83.84214f, 11.614962f, 8.73468f},      {83.84214f, 11.61174f, -8.734686f},
                                  {-24.155455f, 12.855361f, -14.000996f}, {31.597292f, 12.855361f, -14.000996f},
                                  {-68.70526f, 12.855361f, -14.000993f},  {76.14702f, 12.85536f, -14.000995f},
                                  {-24.155455f, 12.855361f, 14.001003f},  {31.597292f, 12.855361f, 14.001003f},
                                  {-57.06316f, 14.550166f, 13.5256815f},  {-47.000477f, 14.550167f, 13.5256815f},
                                  {-1.3104134f, 14.550167f, 13.5256815f}, {8.752273f, 14.550167f, 13.5256815f},
                                  {54.442337f, 14.550166f, 13.525681f},   {64.50502f, 14.550167f, 13.5256815f},
                                  {-68.68042f, 12.855361f, 14.001f},      {76.14702f, 12.85536f, 14.001006f}};
constexpr int32_t kRowCounts[2] = {23, 20};

// Group B (0) and A (1): model, shot collider (standing scene / others),
// stage collider (standing scene / others).
constexpr int32_t kModel[2] = {75, 77};
constexpr int32_t kShot[2][2] = {{341, 340}, {348, 347}};
constexpr int32_t kStage[2][2] = {{338, 350}, {350, 350}};

// Start times in seconds, in rising order. The closing -1 is never passed by, because Main does
// not advance the index on it, and that keeps the index inside the list.
constexpr float kTimedList1[] = {0.2f, 9.4f, 19.5f, -1.0f};
constexpr float kTimedOther[] = {3.5f, 13.0f, 23.5f, -1.0f};
constexpr float kOrdinaryList1[] = {4.0f, 14.0f, 23.0f, 84.0f, -1.0f};
constexpr float kOrdinaryOther[] = {4.0f, 35.0f, 47.0f, 70.0f, 90.0f, -1.0f};

// Indexed by variant, which is 0 or 1 where this is used.
constexpr int32_t kHiddenStanding[2][8] = {{25, 26, 27, 28, 29, 30, 33, 34}, {22, 23, 24, 25, 26, 27, 30, 31}};

constexpr int32_t kEffectTrackA = 2, kEffectTrackB = 4;
constexpr int32_t kLightSet = 3, kLightSlot = 3;
constexpr float kLightBack = -160.0f;
constexpr float kAttackBack = 80.0f;

bool IsTimedScene(int32_t scene) { return scene == 78 || scene == 117; }
bool IsDepartureScene(int32_t scene) { return scene == 79 || scene == 118; }
constexpr int32_t kStandingScene = 13;

}  // namespace

// Returns -1 for an unknown variant; Create uses that to reject the train.
int32_t GimTrainGroup(int32_t variant) {
    if (variant == 0 || variant == 2 || variant == 5) return 0;
    if (variant == 1 || variant == 3 || variant == 4) return 1;
    return -1;
}

const SGimTrainPartRow* GimTrainPartRow(int32_t group, int32_t row) {
    if (group < 0 || group > 1 || row < 0 || row >= kRowCounts[group]) return nullptr;
    return group == 0 ? &kRowsB[row] : &kRowsA[row];
}

// The row lookup does the range check for both tables, so the offset is null exactly when the row
// is.
const float* GimTrainPartOffset(int32_t group, int32_t row) {
    if (!GimTrainPartRow(group, row)) return nullptr;
    return group == 0 ? kOffsetsB[row] : kOffsetsA[row];
}

int32_t GimTrainPartCount(int32_t group) { return group == 0 || group == 1 ? kRowCounts[group] : 0; }

// Two motions per variant from 2 to 5, the second for kind list 1. Variant 3 on list 1 gives 103 +
// 2 + 1 = 106; variants without a motion give -1.
int32_t GimTrainPoseMotion(int32_t variant, int32_t kindList) {
    if (variant < 2 || variant > 5) return -1;
    return 103 + 2 * (variant - 2) + (kindList == 1 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// CGimTrain

CEntity* CGimTrain::Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!GimCheckBlockCount(record, 2)) return nullptr;
    CGimTrain* train = GameTaskCreate<CGimTrain>(loader, root, record);
    // The variant is known only after the constructor has read the second block, so the check
    // follows creation and the rejected train is deleted.
    if (train && GimTrainGroup(train->m_Variant) < 0) {
        KoPrintWarning("CGimTrain: variant %d outside 0-5; not created\n", train->m_Variant);
        delete train;
        return nullptr;
    }
    return train;
}

CGimTrain::CGimTrain(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_TRAIN_TYPE;
    m_Bank = GIM_TRAIN_BANK;
    m_Breakable = 0;
    m_Alpha = 1.0f;
    xgMatrixUnit(&m_LightMatrix);
    if (GetParamCount() == 2) {
        m_Params = GetParam(0);
        m_Block1 = GetParam(1);
    }
    m_KindList = GetSlotNo();
    // A nonzero play kind skips the scene tests and makes the train motion driven whatever the
    // scene number.
    if (GameState::GetByte(SHARED_PLAY_KIND) != 0) {
        m_MotionDriven = 1;
    } else {
        const int32_t scene = PlayScene::GetCurrentNo();
        if (IsTimedScene(scene)) {
            m_Timed = m_MotionDriven = 1;
            // Timed and departing trains start hidden; Draw shows them once the scene's sub index
            // is no longer negative.
            m_Visible = 0;
        } else if (IsDepartureScene(scene)) {
            m_Departure = 1;
            m_Visible = 0;
        } else if (scene == kStandingScene) {
            m_Standing = 1;
        } else {
            m_MotionDriven = 1;
        }
    }
    const SGimPose pose = GimReadPose(m_Params);
    if (m_MotionDriven) {
        // The pose motion supplies the whole placement, so the placed position would be added on
        // top of it and is left out.
        m_Position = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    } else {
        m_Position = pose.position;
        for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    }
    m_Scale = pose.scale;
    m_WorldPosition = m_Position;
    m_Hp = m_MaxHp = GimBlockWord(m_Block1, 0);
    m_Variant = GimBlockWord(m_Block1, 4);
    // Run mode 2 plays the motion, 0 moves towards positive x and 1 towards negative x. A standing
    // train keeps the default because it does not run.
    if (!m_Standing) {
        if (m_MotionDriven) {
            m_RunMode = 2;
            m_MotionItem = GimTrainPoseMotion(m_Variant, m_KindList);
        } else {
            m_RunMode = m_KindList == 1 ? 0 : 1;
        }
    }
    m_Group = GimTrainGroup(m_Variant);
    // An unknown group must not index the item tables; Create deletes such a train right after.
    if (m_Group >= 0) {
        m_ModelItem = kModel[m_Group];
        m_ShotItem = kShot[m_Group][m_Standing ? 0 : 1];
        m_StageItem = kStage[m_Group][m_Standing ? 0 : 1];
    }
    UpdateWorld();
}

CGimTrain::~CGimTrain() {
    ReleaseParts();
    m_AreaAttack = nullptr;  // a child task: it goes with the train
    // The parts are child tasks as well, so the pointers are dropped and not deleted here.
    for (CGimTrainPart*& part : m_Parts) part = nullptr;
    // The effects are attached to m_Model, so they are released before it.
    m_EffectA.Release();
    m_EffectB.Release();
    m_Model.Release();
}

float CGimTrain::PassEnd() const {
    // Without a pose motion there is nothing to play: the pass ends at 0.
    const float end = m_Model.GetEndFrame() - 1.0f;
    // An end frame of 120 gives 119, while one of 0 would give -1 and is raised to 0.
    return end > 0.0f ? end : 0.0f;
}

void CGimTrain::SetFrame(float frame) {
    m_Frame = frame;
    m_Model.SetFrame(frame);
}

void CGimTrain::PlayEffects() {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(m_Bank, -1);
    bool a = false, b = false;
    // In timed scenes the choice depends on list and variant together: list 1 with variant 5 or
    // list 2 with variant 2 plays effect A, and the two swapped pairs play effect B. Other
    // motion-driven trains go by variant alone.
    if (m_Timed) {
        a = (m_KindList == 1 && m_Variant == 5) || (m_KindList == 2 && m_Variant == 2);
        b = (m_KindList == 1 && m_Variant == 2) || (m_KindList == 2 && m_Variant == 5);
    } else if (m_MotionDriven) {
        a = m_Variant == 2;
        b = m_Variant == 5;
    } else {
        a = m_Variant == 0 || m_Variant == 2;
    }
    if (!holder) return;
    if (a) {
        m_EffectA.PlayAttached(holder, kEffectTrackA, &m_Model);
        m_EffectA.StartModule(-1, 1);
    }
    if (b) {
        m_EffectB.PlayAttached(holder, kEffectTrackB, &m_Model);
        m_EffectB.StartModule(-1, 1);
    }
}

void CGimTrain::Main() {
    switch (m_Step) {
        case 0:
            // Stays in step 0 until the bank is loaded, since the model and effects come from it.
            if (IsLoaded() != 2) return;
            m_Model.Load(m_Bank, m_ModelItem);
            PlayEffects();
            // Variants 0 and 1 have no pose motion: they stay at frame 0.
            if (m_MotionDriven && m_MotionItem >= 0) {
                m_Model.SetMotion(m_Bank, m_MotionItem);
                // The model's own playback is stopped because SetFrame places the motion by hand.
                m_Model.SetSpeed(0.0f);
            }
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            SetUp();
            m_Step = 2;
            return;
        default:
            break;
    }
    // Colliders are moved to the current matrix before this frame's hits are read.
    UpdatePartTransforms();
    if (ProcessColliderHits(m_ShotCollider)) {
        ZpPlaySound(-1, GIM_TRAIN_HIT_SOUND, 1.0f);
        m_State = 1;
    }
    // Undoes the state set by a hit as long as hit points remain, so it lasts past this line only
    // when they are used up.
    if (m_Hp > 0) m_State = 0;
    // Limit and remaining time differ once the timer has counted, so no pass or departure begins
    // before that.
    if (GameTimerGetLimit() != GameTimerGetRemaining() && !m_Standing) {
        if (m_PassTimes) {
            const float mark = m_PassTimes[m_PassIndex];
            // Elapsed time is divided by 60 to get seconds. For a mark of 3.5, a count of 210 is
            // not yet past it and 211 is.
            if (mark != -1.0f && GameTimerGetElapsed() / 60.0f > mark) {
                // Rewinds the motion before the run begins. A mark reached during a pass therefore
                // restarts that pass.
                StartRun();
                m_Running = 1;
                ZpPlaySound(-1, GIM_TRAIN_PASS_SOUND_A, 1.0f);
                ZpPlaySound(-1, GIM_TRAIN_PASS_SOUND_B, 1.0f);
                ++m_PassIndex;
            }
        } else {
            // Departing trains have no pass times and move by offset instead; UpdateRun then
            // returns at once for them.
            UpdateDepart();
        }
        UpdateRun();
    }
    if (m_Timed && m_AreaAttack) UpdateZone();
    UpdateWorld();
    xgMatrix back;
    xgMatrixUnit(&back);
    const xgVec3 by{kLightBack, 0.0f, 0.0f, 1.0f};
    xgMatrixSetTranslation(&back, &by);
    // The shift acts first, so the light point lies 160 units back along the train's own x axis
    // and turns with the train.
    xgMatrixMultiply(&m_LightMatrix, &back, &m_World);
    // Second call in the frame: the train may have moved since the first, and the colliders and
    // attack area must follow it.
    UpdatePartTransforms();
    UpdateLight();
    if ((m_Variant == 0 || m_Variant == 2) && m_KindList == 2 && m_Angles[1] == 0)
        CCharaMgr::SetBaseMatrix(1, &m_World);
    // Last, after the frame and matrix for this step have been set.
    m_Model.Update();
}

// Runs once, one Main call after the model is loaded, so the model's nodes can be hidden here.
void CGimTrain::SetUp() {
    CreateShotCollider(m_ShotItem);
    CreateStageCollider16(m_StageItem, m_Standing || m_Departure ? 0 : 16);
    CreateStageCollider(m_StageItem, 0);
    if (m_Departure || m_Standing) {
        m_Speed = 0.0f;
        m_Offset[0] = 0.0f;
        MakeParts();
        if (m_Standing && (m_Variant == 0 || m_Variant == 1))
            if (XgObject* object = m_Model.GetObject())
                for (int32_t node : kHiddenStanding[m_Variant]) xgObjectSetNodeHidden(object, node, 1);
    }
    if (m_Timed) {
        m_PassTimes = m_KindList == 1 ? kTimedList1 : kTimedOther;
        // The same two pairs that play effect A in timed scenes also carry the attack area.
        if ((m_KindList == 1 && m_Variant == 5) || (m_KindList == 2 && m_Variant == 2)) CreateAreaAttack();
    } else if (!m_Departure && !m_Standing) {
        m_PassTimes = m_KindList == 1 ? kOrdinaryList1 : kOrdinaryOther;
    }
    // Puts the motion at its starting frame; m_Running is still 0, so the train waits there for
    // its first mark.
    StartRun();
}

void CGimTrain::MakeParts() {
    // Rows beyond the capacity of m_Parts are not created, and unused slots stay null.
    for (int32_t row = 0; row < GimTrainPartCount(m_Group) && row < GIM_TRAIN_MAX_PARTS; ++row)
        m_Parts[row] = GameTaskCreate<CGimTrainPart>(this, &m_Position, m_Angles, row);
}

void CGimTrain::CreateAreaAttack() {
    SGimAreaDamageParam p{};
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    // This centre is provisional: UpdatePartTransforms replaces it with a point 80 units back.
    p.centre[0] = at.x;
    p.centre[1] = at.y;
    p.centre[2] = at.z;
    p.centre[3] = 1.0f;
    p.radius = p.maxRadius = 15.0f;
    p.life = -1.0f;
    p.growth = 10.0f;
    p.selection = 1;
    p.damage = 1000;
    p.key = int32_t(GetKey());
    m_AreaAttack = CGimAreaDamage::Create(this, &p, 16, 0, 0);
}

// A timed train on kind list 1 plays its motion backwards and so starts at the end; other motion
// runs start at 0. The remaining run modes have no frame to set.
void CGimTrain::StartRun() {
    if (m_RunMode != 2) return;
    SetFrame(m_Timed && m_KindList == 1 ? PassEnd() : 0.0f);
}

void CGimTrain::UpdateRun() {
    if (m_Paused || !m_Running || PlayScene::GetSubIndex() < 1) return;
    // Timed passes freeze while the game timer is stopped; ordinary ones go on.
    if (m_Timed && !GameTimerIsRunning()) return;
    if (m_RunMode != 2) return;
    const float step = GIM_TRAIN_PASS_SPEED * GimFrameStep();
    if (m_Timed && m_KindList == 1) {
        float frame = m_Frame - step;
        if (frame <= 0.0f) {
            frame = 0.0f;
            m_Running = 0;
        }
        SetFrame(frame);
    } else {
        const float end = PassEnd();
        float frame = m_Frame + step;
        // The overshoot is cut off: with an end of 119, frame 118.5 plus a step of 1 stops at 119
        // and ends the run. The backward branch does the same at 0.
        if (frame >= end) {
            frame = end;
            m_Running = 0;
        }
        SetFrame(frame);
    }
}

void CGimTrain::UpdateDepart() {
    if (!GameTimerIsRunning() && !(PlayScene::GetSubIndex() > 0)) return;
    // Speed is 0 only before the first accelerated step, so the sound plays once.
    if (m_Speed == 0.0f) ZpPlaySound(-1, GIM_TRAIN_DEPART_SOUND, 1.0f);
    const float d = GimFrameStep();
    // Speed grows before the move. With a step of 1 and acceleration a, the first two moves are a
    // and 2a, 3a in all.
    m_Speed += d * GIM_TRAIN_ACCELERATION;
    // The limit is tested before the move, so the last step may carry the train a little past it.
    // After that the offset stays put while the speed keeps growing.
    if (m_RunMode == 0 && m_Position.x + m_Offset[0] < GIM_TRAIN_DEPART_LIMIT)
        m_Offset[0] += d * m_Speed;
    else if (m_RunMode == 1 && m_Position.x + m_Offset[0] > -GIM_TRAIN_DEPART_LIMIT)
        m_Offset[0] -= d * m_Speed;
}

// Follows player 0 around the attack centre, which UpdatePartTransforms set earlier in the same
// frame.
void CGimTrain::UpdateZone() {
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    if (!GameTimerIsRunning() || !zp) return;
    xgVec3 at;
    zp->CalcPosition(&at);
    const float* centre = m_AreaAttack->GetCentre();
    const float dx = centre[0] - at.x, dz = centre[2] - at.z;
    // Height is ignored, and squared distances are compared so no root is needed.
    if (dx * dx + dz * dz > GIM_TRAIN_ZONE_SQ) {
        // Counts on leaving the zone if none of the four states below was seen inside. Clearing
        // m_Near keeps one exit from counting again on later frames.
        if (m_Near && !m_Dodge) {
            PlayStats::Count(GIM_TRAIN_DODGE_STATISTIC, 1);
            m_Near = 0;
        }
        return;
    }
    m_Near = 1;
    const int32_t state = zp->GetActionStateId();
    if (state == ZP_ST_GO_OFF_START || state == ZP_ST_GO_OFF_END || state == ZP_ST_GO_OFF_DOWN ||
        state == ZP_ST_GO_OFF_WALL)
        m_Dodge = 1;
}

// A train that is not motion driven builds its matrix from position, offset and angles. A
// motion-driven one gives its model a unit matrix and reads the pose of node 0 back as the world
// matrix, so the frame must be set first.
void CGimTrain::UpdateWorld() {
    if (!m_MotionDriven) {
        const xgVec3 at{m_Position.x + m_Offset[0], m_Position.y + m_Offset[1], m_Position.z + m_Offset[2], 1.0f};
        xgMatrixUnit(&m_World);
        xgMatrixSetTranslation(&m_World, &at);
        xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
        m_Model.SetMatrix(m_World.m);
        return;
    }
    xgMatrix unit;
    xgMatrixUnit(&unit);
    m_Model.SetMatrix(unit.m);
    m_Model.GetNodeLocalMatrix(m_World.m, 0);
    m_EffectA.SetMatrix(m_World.m);
    m_EffectB.SetMatrix(m_World.m);
}

void CGimTrain::UpdateLight() {
    // The light is set again on each frame of a pass, and just for trains whose effect A has
    // reached the tested point.
    if (!m_Running || !m_EffectA.HasReached(-1)) return;
    CLightMgr::Enable(kLightSet, kLightSlot);
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_LightMatrix);
    CLightMgr::SetPoint(kLightSet, kLightSlot, 5.0f, 5.0f, 5.0f, at.x, at.y + 10.0f, at.z, 1.0f, 300.0f);
    CShaderEnv::SetVector(2, 1.0f, 0.0f, 0.0f, 1.0f, 0);
}

void CGimTrain::UpdatePartTransforms() {
    CGimBase::UpdatePartTransforms();
    if (!m_AreaAttack) return;
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    // The 80 units are taken off world x, whatever way the train is turned, unlike the light
    // point.
    const float centre[4] = {at.x - kAttackBack, at.y, at.z, 1.0f};
    m_AreaAttack->SetCentre(centre);
}

void CGimTrain::MainAfter() {
    // Effects are left alone until SetUp has run.
    if (m_Step < 2) return;
    if (m_EffectA.HasReached(-1)) m_EffectA.Update();
    if (m_EffectB.HasReached(-1)) m_EffectB.Update();
}

void CGimTrain::Finish() {
    m_EffectA.PostUpdate();
    m_EffectB.PostUpdate();
}

void CGimTrain::Draw() {
    if (!m_Visible) {
        if (!(m_Timed || m_Departure) || PlayScene::GetSubIndex() < 0) return;
        // Recorded in m_Visible because the parts also ask the train whether it is shown.
        m_Visible = 1;
    }
    if (!CGimMgr::IsStageShown() || m_Changed || AppGetGameMainState() < 11) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    if (!xgEnvPushMatrix(env)) return;
    xgEnvSetMatrix(env, &m_World);
    m_Model.Draw();
    if (m_EffectA.HasReached(-1)) m_EffectA.Draw();
    if (m_EffectB.HasReached(-1)) m_EffectB.Draw();
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// ---------------------------------------------------------------------------
// CGimTrainPart

CGimTrainPart::CGimTrainPart(CGimTrain* train, const xgVec3* position, const int32_t* angles, int32_t row)
    : CGimBase(train), m_Train(train), m_Row(row), m_Group(GimTrainGroup(train->GetVariant())) {
    m_Position = *position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = angles[i];
    m_Visible = 1;
    // A part has no placement record, so it fills a block of its own and points m_Params at it.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_176, 50);
    GimSetPlacementPosition(m_Block, m_Position);
    m_Bank = train->GetBank();
    // With one hit point, the first hit that does damage breaks the part.
    m_Hp = m_MaxHp = 1;
}

CGimTrainPart::~CGimTrainPart() {
    ReleaseParts();
    GimFallRelease(&m_Piece);
}

void CGimTrainPart::Main() {
    const SGimTrainPartRow* row = GimTrainPartRow(m_Group, m_Row);
    if (!row) return;
    if (m_Step == 0) {
        CreateShotCollider(row->collider);
        m_Step = 1;
        return;
    }
    if (m_Step != 1 || m_Hp <= 0) return;
    const float* offset = GimTrainPartOffset(m_Group, m_Row);
    xgMatrix shift;
    xgMatrixUnit(&shift);
    const xgVec3 by{offset[0], offset[1], offset[2], 1.0f};
    xgMatrixSetTranslation(&shift, &by);
    // The offset acts first and the train's matrix second, so the part follows a departing train.
    // The result is also where the breaking piece starts.
    xgMatrixMultiply(&m_World, &shift, m_Train->GetMatrix());
    if (!ProcessColliderHits(m_ShotCollider)) return;
    ZpPlaySound(-1, GIM_TRAIN_PART_SOUND, 1.0f);
    // A hit that leaves hit points makes its sound but breaks nothing.
    if (m_Hp > 0) return;
    if (XgObject* object = m_Train->GetModel()->GetObject()) xgObjectSetNodeHidden(object, row->node, 1);
    // If the piece cannot be made with its motion, it is tried again without one; if both fail,
    // the node just disappears.
    if (GimFallMake(&m_Piece, m_Bank, row->pieceModel, m_Bank, row->pieceMotion) ||
        GimFallMake(&m_Piece, m_Bank, row->pieceModel, m_Bank, -1))
        GimFallStart(&m_Piece, this, m_World, 1.0f);
    m_Visible = 0;
    m_Broken[0] = m_Broken[1] = 1;
    ReleaseShotCollider();
    // No branch handles step 2, so a broken part does nothing more in Main.
    m_Step = 2;
}

// Nothing is drawn here; the call just places the collider, and skips it while the train is
// hidden.
void CGimTrainPart::Draw() {
    if (!m_Train->GetVisible() || !m_ShotCollider) return;
    // The pane colliders are authored in the train's frame.
    CCollider::SetMatrix(m_ShotCollider, m_Train->GetMatrix());
}
