/*
 * Runs a destructible drum cover and the falling drums that a spawning drum drops. Both are small
 * step machines driven from Main: the cover waits for its bank, takes a model, builds its
 * colliders on the next call and then reads hits until its hit points run out. In the spawning
 * scenes the cover jumps to a separate step instead, where it never builds colliders and only
 * walks a timetable, creating one falling drum for each due row. A falling drum gets its stage
 * set-up, hit points and parameter words from its spawner, then moves along the motion its row
 * names. The tables at the top tie the two together, since a timetable code selects the motion
 * row, and with it the burst and bounce frames.
 */
#include "game/stage/gim_drum.h"

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/model/model_obj.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kLevels = 16;
// The level tables: levels 0-8 as given, later levels replace one row.
struct STimetables {
    // One row more than the timetable holds, for the end mark that lets a reader count rows
    // without knowing the table size.
    SGimDrumSpawn rows[kLevels][GIM_DRUM_SPAWN_ROWS + 1];
    STimetables() : rows{} {
        const SGimDrumSpawn base[GIM_DRUM_SPAWN_ROWS] = {{30, 90}, {29, 91}, {24, 92},  {23, 93}, {22, 95},
                                                         {21, 83}, {15, 99}, {12, 102}, {10, 82}, {7, 91}};
        for (int32_t level = 0; level < kLevels; ++level) {
            for (int32_t i = 0; i < GIM_DRUM_SPAWN_ROWS; ++i) rows[level][i] = base[i];
            // The replacements add up with the level: 9 to 11 change one row, 12 to 14 two, and 15
            // all three. Only the code changes in rows 2 and 4, and in row 0, so the drop times
            // are the same on each level.
            if (level >= 9) rows[level][2] = {24, 83};
            if (level >= 12) rows[level][4] = {22, 83};
            if (level >= 15) rows[level][0] = {30, 82};
            // The constructor of CGimDrum counts rows until it meets -1 seconds, so this mark must
            // stay last and no real row may use -1.
            rows[level][GIM_DRUM_SPAWN_ROWS] = {-1, 0};
        }
    }
};

// The rows must stay in code order without gaps, because GimDrumMotionRow finds them by
// subtraction: code 90 gives 90 - 82 = 8, the ninth row. A new code also needs the range there and
// GIM_DRUM_MOTION_ROWS widened.
constexpr SGimDrumMotion kMotions[GIM_DRUM_MOTION_ROWS] = {
    {82, 500, {43, 113, 179, 261}, 4},
    {83, 541, {50, 86, 161}, 3},
    {84, 348, {43, 136, 204}, 3},
    {85, 346, {40, 131, 230}, 3},
    {86, 557, {51, 85, 161, 221}, 4},
    {87, 456, {43, 136, 204}, 3},
    {88, 442, {50, 85, 161, 221}, 4},
    {89, 718, {43, 136}, 2},
    {90, -1, {41, 131, 230, 303, 320}, 5},
    {91, -1, {44, 153, 235, 290}, 4},
    {92, -1, {43, 136, 205}, 3},
    {93, -1, {42, 136, 205}, 3},
    {94, -1, {40, 131, 230}, 3},
    {95, -1, {50, 131, 179, 192}, 4},
    {96, -1, {40, 131, 230}, 3},
    {97, -1, {49, 154, 206}, 3},
    {98, -1, {50, 131}, 2},
    {99, -1, {50, 131, 211}, 3},
    {100, -1, {42, 136, 206, 242, 266}, 5},
    {101, -1, {50, 131, 196}, 3},
    {102, -1, {170}, 1},
};

constexpr int32_t kDentModel = 0;
constexpr int32_t kDentTarget = 2;
constexpr int32_t kDebrisTemplate = 7;
constexpr int32_t kDebrisMotion = 127;
constexpr int32_t kPlainTemplate = 6;
constexpr int32_t kKind12Template = 8;
constexpr float kNearPlayer = 10.0f;

bool IsLinked() { return GameState::GetByte(SHARED_PLAY_KIND) != 0; }

}  // namespace

const SGimDrumSpawn* GimDrumSpawnTable(int32_t level) {
    // Built on the first call and kept until the program ends, so a drum can hold on to the
    // returned row pointer.
    static const STimetables tables;
    return level >= 0 && level < kLevels ? tables.rows[level] : nullptr;
}

int32_t GimDrumMotionRow(int32_t code) { return code >= 82 && code <= 102 ? code - 82 : -1; }

const SGimDrumMotion* GimDrumMotion(int32_t row) {
    return row >= 0 && row < GIM_DRUM_MOTION_ROWS ? &kMotions[row] : nullptr;
}

// On false the output is left untouched, so a caller's defaults survive.
bool GimDrumStageOf(int32_t stage, SGimDrumStage* out) {
    switch (stage) {
        case 0:
        case 8:
            *out = {475, 5, 300, 301};
            return true;
        case 6:
            *out = {476, 5, 5, 6};
            return true;
        case 3:
            *out = {477, 0, 235, 236};
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------
// CGimDrum

CGimDrum::CGimDrum(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimHideBase(parent, root, record) {
    m_TypeId = 2;
    m_HideType = 1;
    m_FlagA = 1;
    m_Keep = 1;
    xgMatrixUnit(&m_Identity);
    // Leaving here keeps m_Own null, and Main then does nothing for this drum.
    if (!TakePlacementBlocks(3)) return;
    m_Own = GetParam(2);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    // Current and maximum start equal, so the dent weight begins at 0.
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    const int32_t stage = GameState::GetByte(SHARED_AREA);
    if (GimDrumStageOf(stage, &m_Stage)) {
        m_Bank = m_Stage.bank;
    } else {
        // No drums on this stage: without a bank it would never load.
        m_Inert = true;
        KoPrintDebug("CGimDrum: stage %d has no drum bank; the drum stays inert", stage);
    }
    if (!IsLinked()) {
        // A level outside 0-15 gives null; the count then stays 0 and Spawn has nothing to drop.
        m_Spawns = GimDrumSpawnTable(GameLevelGet2());
        if (m_Spawns)
            while (m_Spawns[m_SpawnCount].seconds != -1) ++m_SpawnCount;
    }
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
}

CGimDrum::~CGimDrum() {
    ReleaseModel();
    GimFallRelease(&m_Debris);
}

// The morph is detached before it is released, so the object never keeps a pointer to a freed
// morph. Only an object made as an instance is released; a template belongs to the bank and is
// just forgotten. Clearing the members makes a second call harmless.
void CGimDrum::ReleaseModel() {
    if (m_Morph) {
        if (m_Object) xgObjectAttachMorph(m_Object, nullptr);
        m_Morph->Release();
        m_Morph = nullptr;
    }
    if (m_Object && m_OwnsObject) m_Object->Release();
    m_Object = nullptr;
    m_OwnsObject = 0;
}

int32_t CGimDrum::IsActive() { return m_Hp > 0 && CGimBase::IsActive() ? 1 : 0; }

// With 25 of 100 hit points left the weight is 1 - 0.25 = 0.75. A maximum of 0 gives 0 rather than
// a division by zero.
float CGimDrum::DentWeight() const { return m_MaxHp != 0 ? 1.0f - float(m_Hp) / float(m_MaxHp) : 0.0f; }

void CGimDrum::Main() {
    if (!m_Own || m_Inert) return;
    if (m_Changed && m_ShotCollider) ReleaseShotCollider();
    switch (m_Step) {
        case 0:
            // The step stays 0 until loading is reported as 2, so the model lookups below are
            // simply tried on a later call.
            if (IsLoaded() != 2) return;
            if (!IsLinked()) {
                const int32_t scene = PlayScene::GetCurrentNo();
                // The spawner leaves before any model is fetched. With m_Object null Draw skips
                // it, and step 10 is never left, so Build and Run do not happen.
                if (scene == 34 || scene == 49) {
                    m_Ready = 1;
                    m_Step = 10;
                    return;
                }
                if (PlayScene::GetCurrentKind() == 12) {
                    // Turning the dent off also skips the morph set-up below, which would
                    // otherwise replace the template just fetched.
                    m_DentOn = 0;
                    m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kKind12Template));
                }
            }
            // Reached with the dent off when the kind 12 template was not found; the plain
            // template takes its place.
            if (!m_DentOn && !m_Object) m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kPlainTemplate));
            if (m_DentOn) {
                // The morph is attached to the object itself, so each denting drum takes its own
                // instance instead of the bank's shared template.
                m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(GIM_DRUM_MORPH_BANK, kDentModel));
                m_OwnsObject = m_Object ? 1 : 0;
                auto* target = dynamic_cast<XgMorphTarget*>(CDataBank::GetEntry(GIM_DRUM_MORPH_BANK, kDentTarget));
                if (m_Object && target) {
                    m_Morph = new XgMorph();
                    // If either call fails the morph is dropped but the object stays, and the drum
                    // is drawn without dents.
                    if (!xgObjectAttachMorph(m_Object, m_Morph) || !xgMorphBindTarget(m_Morph, target)) {
                        xgObjectAttachMorph(m_Object, nullptr);
                        m_Morph->Release();
                        m_Morph = nullptr;
                    }
                }
            }
            // Other banks leave the debris model null, which Explode tests to pick its effect.
            if (m_Bank == 475) GimFallMake(&m_Debris, m_Bank, kDebrisTemplate, m_Bank, kDebrisMotion);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            Build();
            m_Step = 2;
            return;
        case 10:
            Spawn();
            return;
        default:
            Run();
            return;
    }
}

// The first collision item serves the shot collider, the body shape and the 16 stage collider; the
// second is used for one stage collider only. The world matrix is set before the parts are moved
// to it.
void CGimDrum::Build() {
    CreateShotCollider(m_Stage.collision1);
    CreateBodyShape3(m_Stage.collision1);
    CreateStageCollider(m_Stage.collision2, 0);
    CreateStageCollider16(m_Stage.collision1, 0);
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
    UpdatePartTransforms();
}

void CGimDrum::Run() {
    // Both kinds of hit are processed before either result is tested, so a blast does not keep a
    // shot in the same call from being handled.
    const int32_t blast = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if (blast || shot) {
        // State 1 records that a hit was taken and is what lets the drum explode below. A hit that
        // leaves hit points returns here, with the hit sound only when shots alone struck.
        m_State = 1;
        if (m_Hp > 0) {
            if (shot && !blast) ZpPlaySound(-1, GIM_DRUM_HIT_SOUND, 1.0f);
            return;
        }
    }
    if (m_Hp > 0) return;
    ReleaseParts();
    if (CGimBase* linked = m_Link ? CGimMgr::FindByKey(uint32_t(m_Link)) : nullptr) linked->SetActive(0);
    // Moving on to state 2 right after makes the explosion happen once, although this code runs
    // again on later calls.
    if (m_State == 1) Explode();
    if (m_State != 3) {
        m_State = 2;
        // Counts 360 down by the frame step, so 360 calls at a step of 1, then state 3 ends the
        // count. The drum is already hidden, since Draw stops at 0 hit points.
        m_FadeTimer -= GimFrameStep();
        if (m_FadeTimer <= 0.0f) m_State = 3;
    }
}

void CGimDrum::Explode() {
    const bool debris = m_Debris.model != nullptr;
    if (debris) {
        // Existing children are killed before the debris, effect and blast are started from this
        // drum, so the new ones are not caught by it.
        KillChildren();
        xgMatrix matrix;
        GimPoseMatrix(&matrix, m_Position, m_Angles, m_Scale);
        GimFallStart(&m_Debris, this, matrix, 0.5f);
        ZpPlaySound(-1, GIM_DRUM_EXPLODE_SOUND, 1.0f);
    }
    GimEffectAt(this, m_Position, 466, debris ? 18 : 19, 1);
    // The blast starts from the last hit position, not the drum's centre. A linked match on stage
    // kind 6 takes the larger figures, such as 45 in place of 21.
    const bool linkedFactory = PlayRootGetStageKind() == 6 && IsLinked();
    GimBlast(this, m_HitPosition, linkedFactory ? 30.0f : 21.0f, linkedFactory ? 45.0f : 21.0f,
             linkedFactory ? 30.0f : 25.0f, linkedFactory ? 2.0f : 1.5f, 1, uint32_t(GetParam176()), 3,
             int32_t(GetKey()));
}

void CGimDrum::Spawn() {
    if (!GameTimerIsRunning() || m_SpawnIndex >= m_SpawnCount) return;
    const SGimDrumSpawn& spawn = m_Spawns[m_SpawnIndex];
    // The division drops the fraction, so a row of 30 seconds fires once fewer than 1800 frames
    // remain: 1800 / 60 is 30 and waits, 1799 / 60 becomes 29 and drops. Only the current row is
    // tested, so the seconds must not rise down the table.
    if (int32_t(GameTimerGetRemaining() / 60.0f) >= spawn.seconds) return;
    const int32_t row = GimDrumMotionRow(spawn.code);
    if (row < 0) return;  // waits on this row for the rest of the scene
    if (CGimDrumFall* fall = GameTaskCreate<CGimDrumFall>(this, this, m_Stage, row)) CGimMgr::Register(fall);
    // The row counts as used even when no drum could be created, so a failed creation does not
    // hold up the rows after it. At most one drum falls per call.
    ++m_SpawnIndex;
}

void CGimDrum::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object || m_Hp <= 0) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&m_Position), 0.0f, 0.0f, 0.0f);
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
    xgEnvSetMatrix(env, &m_World);
    // The weight is worked out from the hit points at each draw, so a hit needs no extra step to
    // show its dent.
    if (m_DentOn && m_Morph) xgMorphSetAllWeights(m_Morph, DentWeight());
    DrawModel();
    xgEnvPopMatrix(env);
}

// ---------------------------------------------------------------------------
// CGimDrumFall

CGimDrumFall::CGimDrumFall(ApTask* parent, CGimDrum* spawner, const SGimDrumStage& stage, int32_t row)
    : CGimBase(parent), m_ModelItem(stage.fallModel), m_Row(row), m_Collision(stage.collision1) {
    m_TypeId = 3;
    // A falling drum has no placement record, so its parameters point at a block inside the object
    // itself. The words set below are copied from the spawner or zeroed, and the block lives as
    // long as the drum.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_176, spawner->GetParam176());
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, spawner->GetHideKind());
    GimSetBlockWord(m_Block, GIM_PARAM_BREAKABLE, 0);
    m_Breakable = 0;
    m_Bank = stage.bank;
    m_Hp = m_MaxHp = spawner->GetHp();
    m_Position = *spawner->GetPosition();
    xgMatrixUnit(&m_Base);
    m_World = m_Base;
}

CGimDrumFall::~CGimDrumFall() {
    // The model object was created by this drum and is deleted here; the motion comes from the
    // bank and is not released.
    if (m_Model) {
        m_Model->Release();
        delete m_Model;
    }
}

void CGimDrumFall::Main() {
    if (m_MotionDone && !m_Fade) return;
    const SGimDrumMotion* row = GimDrumMotion(m_Row);
    if (!row) return;
    if (m_Step == 0) {
        if (CDataBank::GetModel(m_Bank, m_ModelItem)) {
            m_Model = new CModelObj();
            m_Model->Load(m_Bank, m_ModelItem);
        }
        // The entry type is checked first because the cast below is unchecked. Without a motion
        // the end frame is 0, so the first Advance already finishes the motion.
        if (CDataBank::GetEntryType(m_Bank, row->motion) == DBE_HMOT) {
            m_Motion = static_cast<XgMotion*>(CDataBank::GetEntry(m_Bank, row->motion));
            if (m_Model) m_Model->SetMotion(m_Bank, row->motion);
        }
        m_EndFrame = m_Motion ? xgMotionGetEndFrame(m_Motion) - 1.0f : 0.0f;
        CreateShotCollider(m_Collision);
        CreateStageCollider16(m_Collision, 0);
        m_Step = 1;
    } else if (m_Step == 1) {
        if (GameTimerGetElapsed() > 0.0f) {
            UpdatePartTransforms();
            ProcessColliderHitsAtMatrix(m_ShotCollider, &m_World);
            if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
                xgVec3 at;
                zp->CalcPosition(&at);
                xgVec3 here;
                xgMatrixGetTranslation(&here, &m_World);
                const float dx = at.x - here.x, dy = at.y - here.y, dz = at.z - here.z;
                // Squared distances are compared, which avoids a square root: offsets of 6, 0 and
                // 7 give 85, under 100, and the drum bursts in this same call.
                if (dx * dx + dy * dy + dz * dz < kNearPlayer * kNearPlayer) m_Hp = 0;
            }
            if (m_Hp <= 0) {
                Explode();
            } else {
                Advance();
            }
        }
    } else {
        FadeOut();
    }
    // The drum rides its motion's root node from the spawner's place.
    if (m_Motion && m_Model && m_Model->GetObject()) {
        // Runs after the step above, so the matrix matches the frame just reached. The hit and
        // distance tests of the next call therefore use the place computed here.
        xgMatrix node;
        xgModelGetAnimatedNodeMatrix(m_Motion, node.m, m_Model->GetObject()->block.model, m_Frame, 0);
        xgMatrixMultiply(&m_World, &m_Base, &node);
    }
}

void CGimDrumFall::Explode() {
    xgVec3 here;
    xgMatrixGetTranslation(&here, &m_World);
    here.w = 1.0f;
    GimEffectAt(this, here, 466, 19, 1);
    GimBlast(this, here, 25.2f, 25.2f, 25.0f, 1.5f, IsInFrontOfCamera(&here) ? 0 : 2, 40, 14, int32_t(GetKey()));
    ZpPlaySound(-1, GIM_DRUM_EXPLODE_SOUND, 1.0f);
    ReleaseParts();
    m_Visible = 0;
    // Step 2 ends hit tests and movement; from now on Main only runs the fade that removes the
    // hidden drum.
    m_Step = 2;
}

void CGimDrumFall::Advance() {
    const SGimDrumMotion* row = GimDrumMotion(m_Row);
    const float previous = m_Frame;
    m_Frame += GimFrameStep() * m_Speed;
    if (m_Frame >= m_EndFrame) {
        m_Frame = m_EndFrame;
        m_MotionDone = 1;
    }
    // The burst needs a step that starts at or before the frame and ends past it: with 500, going
    // from 499.5 to 500.5 bursts, while landing exactly on 500 waits for the next step. Main sees
    // the zero hit points and explodes on its next call.
    if (row->burst >= 0 && previous <= float(row->burst) && m_Frame > float(row->burst)) m_Hp = 0;
    if (m_SoundIndex < row->bounceCount) {
        // Here landing exactly on the frame counts, unlike the burst test. The index moves on only
        // after a sound, so the bounce frames of a row must ascend.
        const float at = float(row->bounces[m_SoundIndex]);
        if (at > previous && at <= m_Frame) {
            ZpPlaySound(-1, GIM_DRUM_BOUNCE_SOUND, 1.0f);
            ++m_SoundIndex;
        }
    }
    if (m_Fade && m_MotionDone) FadeOut();
}

// With the fade flag: 0.01 alpha a frame, then it asks to leave.
void CGimDrumFall::FadeOut() {
    if (m_Life > 0.0f) {
        m_Life -= GimFrameStep();
        if (m_Life <= 0.0f && !m_Fade) MarkChanged();
    }
    if (!m_Fade || m_Changed) return;
    // Taken off per call and not scaled by the frame step.
    m_Alpha -= 0.01f;
    if (m_Alpha <= 0.0f) MarkChanged();
}

void CGimDrumFall::Draw() {
    // Frame 0 is hidden, so the drum first appears once its motion has moved. It is hidden again
    // at the motion's end, so the fade after that passes unseen.
    if (GameTimerGetElapsed() <= 0.0f || !CGimMgr::IsStageShown() || !m_Visible || m_Frame == 0.0f || m_MotionDone ||
        !m_Model || !m_Model->GetObject())
        return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    m_Model->SetMatrix(m_World.m);
    m_Model->SetFrame(m_Frame);
    xgEnvSetMatrix(env, &m_World);
    m_Model->Draw();
    xgEnvPopMatrix(env);
}
