/*
 * Builds the decorative tasks of a stage once, in the root's constructor, chosen by stage kind,
 * and runs the ship's thunderstorm. The root does next to nothing afterwards; its children carry
 * on by themselves. The lightning task takes both storms and strikes from a stream seeded with the
 * shared random word, so equal seeds give equal storms only while the draws are made in the same
 * order and number. A strike also reaches outside this task tree, to the background's flash time
 * and the stage lights.
 */
#include "game/stage/bg_scenery.h"

#include "game/app_frame_timer.h"
#include "game/fighter/zp_sound.h"
#include "game/machine/backup_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_scenery_obj.h"
#include "game/stage/gim_stage_model.h"
#include "game/stage/stage_light.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

constexpr int32_t kWarehouseBank = 475;
constexpr int32_t kBossBank = 464;
constexpr int32_t kFactoryBank = 469;
constexpr int32_t kShipBank = 474;
constexpr int32_t kLayer = 4;
constexpr int32_t kMirrorCameraLayer = 3;
constexpr int32_t kLightSet = 3;
constexpr int32_t kBoltEffect = 1;
constexpr int32_t kBossEventKind = 10;

constexpr xgVec3 kBossLights[8] = {
    {117.4f, 81.93f, 112.0f, 0.0f}, {117.4f, 81.93f, -113.9f, 0.0f}, {117.4f, 27.7f, 0.0f, 0.0f},
    {117.4f, 27.7f, -113.9f, 0.0f}, {-116.4f, 81.9f, 112.0f, 0.0f},  {-116.4f, 81.9f, -113.9f, 0.0f},
    {-116.4f, 27.7f, 0.0f, 0.0f},   {-116.4f, 27.7f, -113.9f, 0.0f},
};

// Group 1's places, moved 500 on for group 0; a second set for groups 2
// and 3, moved 500 and 1000 back.
constexpr xgVec3 kFactoryNear[4] = {{0.0f, 90.0f, -180.0f, 0.0f},
                                    {0.0f, 90.0f, 180.0f, 0.0f},
                                    {-200.0f, 26.0f, -62.5f, 0.0f},
                                    {200.0f, 26.0f, -62.5f, 0.0f}};
constexpr xgVec3 kFactoryFar[4] = {{-90.0f, 65.0f, 85.0f, 0.0f},
                                   {90.0f, 65.0f, 175.0f, 0.0f},
                                   {90.0f, 65.0f, -60.0f, 0.0f},
                                   {-90.0f, 65.0f, -175.0f, 0.0f}};
constexpr float kFactoryGroupShift[4] = {500.0f, 0.0f, -500.0f, -1000.0f};

// Stage light sets a strike flashes, in this order.
constexpr int32_t kFlashSets[6] = {3, 4, 5, 0, 1, 2};

}  // namespace

// --- Lightning -------------------------------------------------------------------

CBgLightningTask::CBgLightningTask(ApTask* parent) : CGameTask(parent) { Reseed(); }

CBgLightningTask* CBgLightningTask::Create(ApTask* parent) { return GameTaskCreate<CBgLightningTask>(parent); }

// Restarts the random stream only: a storm in progress keeps its remaining time and the strike
// count stays.
void CBgLightningTask::Reseed() {
    // Cabinet 1 reads cabinet 0's seed from the record it received.
    const uint32_t seed =
        CBackupMgr::GetCabinetId() == 1 ? GameState::GetPeerWord(SHARED_RANDOM) : GameState::GetWord(SHARED_RANDOM);
    m_Rand.SeedInt(seed, 0);
    m_Rand.SeedFloat(seed, 0);
}

void CBgLightningTask::Strike() {
    GameTaskCreate<CBgSceneryLightning>(this, kShipBank, kBoltEffect, kLayer, kBoltLife);
    ZpPlaySound(-1, kThunderSound, 1.0f);
    CBgCtrl::SetFlashTime(kSkyTime);
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int32_t set : kFlashSets) CStageLight::Flash(2, set, colour);
    ++m_Strikes;
}

void CBgLightningTask::Main() {
    const float step = AppGetFrameDelta() * AppGetTimeScale();
    // Leaves before any draw, so frames in which time stands still do not advance the random
    // stream.
    if (!(step > 0.0f)) return;
    // The timer is tested first so that no number is drawn during a storm. With draws of 0-899 the
    // nine multiples of 100 start one, a chance of 1 in 100 a frame.
    if (m_StormTimer <= 0.0f && m_Rand.NextInt(900) % 100 == 0) m_StormTimer = kStormFrames;
    // A storm begun on the line above can strike in the same frame. Outside a running match
    // nothing is drawn here, yet the storm still runs down below.
    if (m_StormTimer > 0.0f && GameState::GetByte(SHARED_VERSUS_RUNNING) != 0 && m_Rand.NextInt(5) == 1) Strike();
    if (m_StormTimer > 0.0f) m_StormTimer -= step;
}

// --- Root ------------------------------------------------------------------------

CBgScenery::CBgScenery(ApTask* parent, int32_t kind) : CGameTask(parent) {
    switch (kind) {
        case 0:
        case 8:
            BuildWarehouse();
            break;
        case 5:
            BuildBoss();
            break;
        case 6:
            BuildFactory();
            break;
        case BG_SHIP_KIND:
            BuildShip();
            break;
        default:
            break;  // Hong Kong, desert, subway, Japan, test and tutorial have none
    }
}

CBgScenery* CBgScenery::Create(ApTask* parent, int32_t kind) { return GameTaskCreate<CBgScenery>(parent, kind); }

void CBgScenery::Main() {
    if (m_Step == 0) m_Step = 1;
}

// Only the ship's build makes a lightning task; on the other stages there is nothing to reseed.
void CBgScenery::ReseedLightning() {
    if (m_Lightning) m_Lightning->Reseed();
}

void CBgScenery::BuildWarehouse() { GameTaskCreate<CBgSceneryModel>(this, kWarehouseBank, 2, kLightSet, 2); }

void CBgScenery::BuildBoss() {
    for (const xgVec3& p : kBossLights) GameTaskCreate<CBgSceneryPlacedEffect>(this, kBossBank, 0, kLayer, p);
    GameTaskCreate<CBgSceneryPlacedEffect>(this, kBossBank, 1, kLayer);
    if (PlayScene::GetCurrentKind() == kBossEventKind) {
        GameTaskCreate<CBgSceneryRepeatEffect>(this, kBossBank, 6, kLayer);
        GameTaskCreate<CBgSceneryRepeatEffect>(this, kBossBank, 7, kLayer);
    }
}

void CBgScenery::BuildFactory() {
    for (int32_t group = 0; group < 4; ++group) {
        const xgVec3* base = group < 2 ? kFactoryNear : kFactoryFar;
        for (int32_t i = 0; i < 4; ++i) {
            xgVec3 p = base[i];
            // Group 3 takes the far set moved 1000 back: its second place, z 175, ends at -825.
            // The group number goes with each effect, four to a group.
            p.z += kFactoryGroupShift[group];
            GameTaskCreate<CBgSceneryLoopEffect>(this, kFactoryBank, 2, kLayer, p, group);
        }
    }
}

void CBgScenery::BuildShip() {
    GameTaskCreate<CGimBgDeco>(this);
    GameTaskCreate<CBgSceneryDeckEffect>(this, kShipBank, 8, kLayer);
    GameTaskCreate<CBgSceneryDeckEffect>(this, kShipBank, 9, kLayer);
    GameTaskCreate<CBgSceneryMirrorModel>(this, kShipBank, 96, kLightSet, kLayer);
    GameTaskCreate<CBgSceneryDeckModel>(this, kShipBank, 95, kLightSet, kMirrorCameraLayer);
    GameTaskCreate<CBgSceneryCameraEffect>(this, kShipBank, 0, kLayer);
    // The one child whose pointer is kept, because ReseedLightning has to reach it later.
    m_Lightning = CBgLightningTask::Create(this);
}
