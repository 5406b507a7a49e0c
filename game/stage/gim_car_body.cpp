/*
 * Runs the vehicle that a car gimmick stands for, from set-up to wreck. Main works through m_Step:
 * 0 builds models, colliders and child parts, 1 waits for the play scene, 2 takes hits and runs
 * the scene's motion, and 3 plays the wreck, which goes back through 1 to 2. After the step,
 * FollowCar rebuilds m_DrawMatrix and m_World from the car's matrix and the current motion frame,
 * then moves the colliders there. The child parts read m_World, m_Side, the hit points and the
 * destroyed flag from this body, so a change to these reaches them too.
 */
#include "game/stage/gim_car_body.h"

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_collider.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_mini_life_bar.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_car.h"
#include "game/stage/gim_car_parts.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "media/snd_manager.h"

namespace {

// Entries of bank 316, which the base constructor sets: the shadow model, two collider items, then
// the motions.
constexpr int32_t kShadowModel = 13;
constexpr int32_t kCollisionItem = 146;
constexpr int32_t kStageItem = 166;
constexpr int32_t kDriveInMotion = 94;
constexpr int32_t kBombMotionLeft = 89;
constexpr int32_t kBombMotionRight = 84;
constexpr int32_t kWreckMotion = 75;
constexpr float kWreckSoundFrame = 126.0f;
constexpr uint32_t kShadowFlag = 0x200000u;
// The slot a car's blast spares, by the car's slot: the shooter's side.
constexpr int32_t kSparedSlot[4] = {0, 2, 1, 3};

// A x B as written (B acts first).
void Mul(xgMatrix* out, const xgMatrix& a, const xgMatrix& b) { xgMatrixMultiply(out, &b, &a); }

// Scenes in which FollowCar marks the play scene cleared once the car has blown up.
bool IsScriptedScene(int32_t scene) { return scene == 32 || scene == 56 || scene == 123; }

}  // namespace

CGimCarBody::CGimCarBody(CGimCar* car, int32_t hitPoints, int32_t index)
    : CGimCarPartBase(car), m_Car(car), m_Index(index) {
    m_TypeId = GIM_CAR_BODY_TYPE;
    m_Hp = m_MaxHp = hitPoints;
    // SetUp changes this to 0 for a drive-in car; FollowCar then lets the play scene's progress
    // decide whether the body is shown.
    m_PartIndex = 1;
    if (car) m_Position = *car->GetPosition();  // the one index's offset is 0
    xgMatrixUnit(&m_WreckMatrix);
    xgMatrixUnit(&m_DrawMatrix);
    CGimMgr::Register(this);
    m_SoundPlayer = SndCreatePlayer(5);
    // A failed creation becomes -2, the value ReleaseSoundPlayer also leaves, so a test for a
    // negative player covers both cases.
    if (m_SoundPlayer < 0) m_SoundPlayer = -2;
}

// Only the shadow is released here; the drawn object and the sound player go in the base
// destructor, which runs afterwards.
CGimCarBody::~CGimCarBody() {
    if (m_Shadow) m_Shadow->Release();
    m_Shadow = nullptr;
}

// Asks the car on each call; the slot copied at construction is the fallback without a car.
int32_t CGimCarBody::GetSlotNo() { return m_Car ? m_Car->GetSlotNo() : m_CarSlot; }

void CGimCarBody::Prepare() {}

void CGimCarBody::Main() {
    switch (m_Step) {
        case 0:
            SetUp();
            break;
        case 1: {
            // The body waits here while the sub index is negative, but FollowCar below still runs
            // and keeps pose and colliders current.
            if (PlayScene::GetSubIndex() < 0) break;
            if (m_DriveIn) {
                m_LifeGauge = CMiniLifeBar::Construct(this);
                if (m_LifeGauge) m_LifeGauge->SetRate(1.0f);
            } else if (m_BombCar && m_SoundPlayer >= 0) {
                ZpPlaySound(m_SoundPlayer, GIM_CAR_ENGINE_SOUND, 1.0f);
            }
            m_Step = 2;
            break;
        }
        case 2:
            Run();
            break;
        case 3:
            RunWreck();
            break;
        default:
            break;
    }
    if (m_LifeGauge) {
        // 30 of 120 hit points give 0.25; a maximum of 0 gives an empty gauge instead of a
        // division by zero.
        m_LifeGauge->SetRate(m_MaxHp > 0 ? static_cast<float>(m_Hp) / static_cast<float>(m_MaxHp) : 0.0f);
        m_LifeGauge->SetWorldPosVec(xgVec3{m_World.m[12], m_World.m[13] + 20.0f, m_World.m[14], 1.0f});
    }
    // Last, so that the matrices use the motion frame the step above has just reached.
    FollowCar();
}

// The scene is examined before CreateColliders because m_DriveIn decides there whether a stage
// collider is made. ShowModel comes before PlayMotion because it drops the current motion.
void CGimCarBody::SetUp() {
    const bool slot1 = m_CarSlot == 1;
    if (m_Shadow) m_Shadow->Release();
    m_Shadow = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, kShadowModel));
    ShowModel(slot1 ? 0 : 31);
    if (GimIsStoryPlay()) {
        if (PlayScene::GetCurrentKind() == 14) {
            const float point[4] = {-10.0f, 5.0f, 100.0f, 1.0f};
            PlayScene::SaveVector(point);
        }
        const int32_t scene = PlayScene::GetCurrentNo();
        if (scene == 56 || scene == 123) {
            PlayMotion(kDriveInMotion);
            m_DriveIn = 1;
            m_PartIndex = 0;
        } else if (scene == 32) {
            PlayMotion(kBombMotionLeft);
            m_BombCar = 1;
            // This centre is only a starting point: UpdatePartTransforms moves the blast along
            // with the body.
            SGimAreaDamageParam blast{};
            blast.centre[0] = m_Position.x;
            blast.centre[1] = m_Position.y;
            blast.centre[2] = m_Position.z;
            blast.centre[3] = 1.0f;
            blast.radius = blast.maxRadius = 13.0f;
            blast.life = -1.0f;
            blast.growth = 10.0f;
            blast.selection = 1;
            blast.damage = 50;
            blast.key = int32_t(GetKey());
            m_Blast = CGimAreaDamage::Create(this, &blast, 6, 2, 0);
        }
    } else {
        PlayMotion(-1);
    }
    CreateColliders();
    m_Ready = 1;
    CreateParts();
    m_Step = 1;
}

void CGimCarBody::CreateColliders() {
    CreateShotCollider(kCollisionItem);
    CreateBodyShape3(kCollisionItem);
    if (!m_DriveIn) CreateStageCollider(kStageItem, 0);
}

void CGimCarBody::CreateParts() {
    GameTaskCreate<CGimCarFrontPart>(this, 10, 0);
    GameTaskCreate<CGimCarRearPart>(this, 20, 0);
    for (int32_t wheel : {0, 2, 1, 3}) GameTaskCreate<CGimCarWheel>(this, 1, wheel);
    for (int32_t door = 0; door < 2; ++door) m_Doors[door] = GameTaskCreate<CGimCarDoor>(this, 50, door);
    // Windows 2 and 3 are made by the doors, so those two entries of m_Windows stay null.
    for (int32_t window : {0, 1, 4, 5}) m_Windows[window] = GameTaskCreate<CGimCarWindow>(this, 5, window);
}

void CGimCarBody::Run() {
    if (m_ShotCollider) {
        // Puts the colliders at m_World, as the last FollowCar left it, before the hits are read.
        UpdatePartTransforms();
        const int32_t blast = ProcessBodyHits();
        const int32_t hp = m_Hp;
        const int32_t shot = ProcessColliderHitsAtMatrix(m_ShotCollider, &m_World);
        // A blast in the same update silences the shot sound.
        if (shot && !blast) ZpPlaySound(-1, GIM_CAR_SHOT_SOUND, 1.0f);
        // With tracing on, the body's hit points after each hit that lowers them.
        if (m_Hp != hp) AppTrace("object %u life %d", GetKey(), m_Hp);
        // m_Destroyed is never cleared, so a wreck that is back in step 2 still takes hits but
        // cannot explode again.
        if (m_Hp <= 0 && !m_WreckDone && !m_Destroyed) {
            Explode();
            return;
        }
    }
    if (m_Signal == 0 && m_BombCar) RunBombCar();
    if (m_DriveIn && m_Frame < m_EndFrame) RunDriveIn();
}

// Repeats the bomb-car motion at twice the frame step and picks the next one whenever it ends. The
// player's position is taken into the body's space: local x = -3 gives side 0 and motion 89, x = 3
// gives side 1 and motion 84. Without a fighter the last side stays. The wheels read the side
// through GetSide to choose their matching motion.
void CGimCarBody::RunBombCar() {
    CZp* fighter = CCharaMgr::GetZpByPlayer(0);
    if (Advance(2.0f * GimFrameStep())) {
        if (fighter) {
            xgVec3 at, local;
            fighter->CalcPosition(&at);
            GimToLocal(&local, &m_World, &at);
            m_Side = local.x < 0.0f ? 0 : 1;
        }
        PlayMotion(m_Side == 0 ? kBombMotionLeft : kBombMotionRight);
    }
    if (PlayerStatus::GetLife0() != PlayerStatus::GetMaxLife(0)) UpdateGuide(fighter);
}

// Shows the guide only in the last fifth of the motion, while the fighter is in a base action.
// With an end frame of 100 it can appear after frame 80. The count rises when a shown guide gets
// hidden, so it appears at most twice.
void CGimCarBody::UpdateGuide(CZp* fighter) {
    const bool hide = !fighter || !fighter->IsBaseAction() || m_GuideCount >= 2 || m_Frame <= 0.8f * m_EndFrame;
    if (hide) {
        if (m_GuideShown) ++m_GuideCount;
        m_GuideShown = 0;
    } else {
        m_GuideShown = 1;
    }
    HudSetMissionGuideVisible(m_GuideShown);
}

void CGimCarBody::RunDriveIn() {
    const int32_t progress = PlayScene::GetSubIndex();
    // Until progress reaches 1 the motion stands still: a negative value hides the car, 0 shows it
    // with the engine sound.
    if (progress < 1) {
        if (progress == 0 && m_SoundPlayer >= 0) ZpPlaySound(m_SoundPlayer, GIM_CAR_ENGINE_SOUND, 1.0f);
        m_Shown = progress >= 0 ? 1 : 0;
        return;
    }
    // The frame is 0 only until the first Advance that moves it, which keeps the drive-in sound
    // from starting again later.
    if (m_Frame == 0.0f) {
        if (m_SoundPlayer >= 0) ZpPlaySound(m_SoundPlayer, GIM_CAR_DRIVE_IN_SOUND, 1.0f);
        m_Shown = 1;
    }
    if (Advance(GimFrameStep())) {
        // The motion's root movement stays with the car from now on.
        xgMatrix node, moved;
        NodeMatrix(&node);
        Mul(&moved, m_PartMatrix, node);
        m_PartMatrix = moved;
    }
}

void CGimCarBody::RunWreck() {
    // Without a wreck motion m_EndFrame is 0, so the body stays in step 3.
    if (!m_Destroyed || m_Frame >= m_EndFrame) return;
    const float step = GimFrameStep();
    // Plays once, on the update that crosses the frame: from 125.5 with a step of 1 the next frame
    // is 126.5, so it plays now.
    if (m_Frame < kWreckSoundFrame && m_Frame + step >= kWreckSoundFrame) ZpPlaySound(-1, GIM_CAR_WRECK_SOUND, 1.0f);
    if (Advance(step)) {
        // Main passes from step 1 to 2 again; the life gauge is not made twice because Explode has
        // cleared m_DriveIn.
        m_Step = 1;
        m_WreckDone = 1;
        xgMatrix node, moved;
        NodeMatrix(&node);
        Mul(&moved, m_PartMatrix, node);
        m_PartMatrix = moved;
    }
}

void CGimCarBody::Explode() {
    ++m_Explosions;
    m_Destroyed = 1;
    if (m_DriveIn) {
        ReleaseSoundPlayer(true);
        GameTimerStop();
        if (m_Car) {
            xgVec3 at;
            xgMatrixGetTranslation(&at, &m_World);
            at.w = 1.0f;
            xgQuat q;
            xgMatrixToQuat(&q, &m_World);
            xgAngle3 angles;
            xgQuatToAngles(&angles, &q);
            const int32_t a[3] = {angles.x, angles.y, angles.z};
            m_Car->SetPose(at, a);
        }
    }
    // FollowCar draws from this fixed copy from now on, so the wreck stays put even if the car's
    // matrix changes.
    m_WreckMatrix = m_World;
    ShowModel(m_CarSlot == 1 ? 2 : 33);
    PlayMotion(kWreckMotion);
    if (GimIsStoryPlay()) PlayStats::Count(21, -1);
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    at.w = 1.0f;
    if (m_ShotCollider) {
        xgQuat q;
        xgMatrixToQuat(&q, &m_World);
        CCollider::SetPosition(m_ShotCollider, &at);
        CCollider::SetRotation(m_ShotCollider, &q);
    }
    GimEffectAt(this, at, 466, 18, 1);
    if (!m_BombCar && !m_DriveIn) {
        SGimAreaDamageParam blast{};
        blast.centre[0] = at.x;
        blast.centre[1] = at.y;
        blast.centre[2] = at.z;
        blast.centre[3] = 1.0f;
        blast.radius = blast.maxRadius = 60.0f;
        blast.life = 15.0f;
        blast.growth = 4.0f;
        blast.selection = 1;
        blast.damage = m_Car ? uint32_t(m_Car->GetParam176()) : 0u;
        blast.key = m_Car ? int32_t(m_Car->GetKey()) : int32_t(GetKey());
        // Slots 1 and 2 swap, 0 and 3 map to themselves, and a slot outside 0 to 3 gives 0.
        const int32_t spared = m_CarSlot >= 0 && m_CarSlot < 4 ? kSparedSlot[m_CarSlot] : 0;
        CGimAreaDamage::Create(this, &blast, 12, spared, 1);
    }
    m_Frame = 0.0f;
    m_Step = 3;
    ZpPlaySound(-1, GIM_CAR_EXPLODE_SOUND, 1.0f);
    // Cleared last, because the timer stop, the pose handed to the car and the blast above all
    // depend on it.
    m_DriveIn = 0;
}

void CGimCarBody::FollowCar() {
    xgMatrix node;
    NodeMatrix(&node);
    if (!m_Destroyed) {
        xgMatrix carMatrix;
        if (m_Car)
            carMatrix = m_Car->GetCarMatrix();
        else
            xgMatrixUnit(&carMatrix);
        // Draw matrix = car x part x own angles; the motion's node is left out here.
        Mul(&m_DrawMatrix, carMatrix, m_PartMatrix);
        xgMatrixRotateXYZSelf(&m_DrawMatrix, m_Angles[0], m_Angles[1], m_Angles[2]);
    } else {
        m_DrawMatrix = m_WreckMatrix;
        if (GimIsStoryPlay() && IsScriptedScene(PlayScene::GetCurrentNo()) && m_Frame > 12.0f) {
            PlayScene::SetCleared(6, 120.0f);
            ReleaseSoundPlayer(true);
        }
    }
    // The node goes into m_World only: the drawn object plays the motion itself, so a draw matrix
    // with the node in it would apply it twice.
    Mul(&m_World, m_DrawMatrix, node);
    UpdatePartTransforms();
    CCharaMgr::SetBaseMatrix(1, &m_World);
    // Any one of these ends the car's sound for good, since a player is created only in the
    // constructor.
    if (m_Step >= 2 && (GameTimerGetRemaining() <= 0.0f || GameState::GetByte(SHARED_ROUND_END) != 0 ||
                        GameState::GetByte(SHARED_VERSUS_RUNNING) == 0))
        ReleaseSoundPlayer(true);
    if (m_PartIndex == 0) m_Shown = PlayScene::GetSubIndex() >= 0 ? 1 : 0;
    if (GimIsStoryPlay() && PlayScene::GetCurrentKind() == 14 && m_Frame >= 400.0f && m_Frame <= 600.0f)
        if (CZp* other = CCharaMgr::GetZpByPlayer(1)) {
            xgVec3 at;
            other->CalcPosition(&at);
            const float point[4] = {at.x, at.y, at.z, 1.0f};
            PlayScene::SaveVector(point);
        }
}

void CGimCarBody::Draw() {
    if (!CGimMgr::IsStageShown() || !m_Shown || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_DrawMatrix);
    DrawModel();
    // The shadow instance is given no motion, so it is drawn with m_World, which already holds the
    // motion's node.
    if (m_Shadow) {
        if (XgEnv* shadows = CRenderLayerMgr::Select(1)) {
            xgEnvSetMatrix(shadows, &m_World);
            xgEnvUnshareAttr(shadows);
            if (XgAttr* attr = xgEnvEditAttr(shadows)) attr->flags |= kShadowFlag;
            xgObjectDraw(m_Shadow);
            xgEnvUnshareAttr(shadows);
            if (XgAttr* attr = xgEnvEditAttr(shadows)) attr->flags &= ~kShadowFlag;
        }
    }
    xgEnvPopMatrix(env);
    // The shadow pass may have selected layer 1, so the main layer is selected again for whatever
    // draws next.
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
