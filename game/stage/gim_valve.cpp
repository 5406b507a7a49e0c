/*
 * Runs four stage props as small step machines driven by Main. Each constructor takes the pose and
 * the prop's own block through TakeBlocks, and a null m_Own turns Main into an immediate return.
 * Step 0 waits until IsLoaded gives 2 and fetches models, step 1 makes the collision, and the
 * frames after that handle hits and state. Draw relies on what Main has left behind: the valve's
 * hit points, the box's world matrix, the board's alpha. The box also hands its slide on to its
 * placement block and to a linked cover, so its matrix, its colliders and that cover move in the
 * same frame.
 */
#include "game/stage/gim_valve.h"

#include <cmath>

#include "game/bank/data_bank.h"
#include "game/collision/coll_area.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/model/model_obj.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/util/game_math.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "media/snd_manager.h"

namespace {

constexpr int32_t kWarehouse = 475;
constexpr int32_t kShip = 474;
constexpr int32_t kSeeThroughAttribute = 31;
constexpr uint32_t kBlendFlag = 8;

// The pose of the base block into the gimmick; the own block (block 1).
void* TakeBlocks(CGimBase* g, void** params, xgVec3* position, int32_t* angles, xgVec3* scale) {
    // Anything but exactly two blocks gives null before an output is written, so the caller's pose
    // keeps its earlier values and m_Own stays null.
    if (g->GetParamCount() != 2) return nullptr;
    *params = g->GetParam(0);
    const SGimPose pose = GimReadPose(*params);
    *position = pose.position;
    for (int i = 0; i < 3; ++i) angles[i] = pose.angles[i];
    *scale = pose.scale;
    // Callers keep this pointer and go on reading through it: the pipe reads its first word again
    // each frame.
    return g->GetParam(1);
}

void DrawAt(XgObject* object, const xgMatrix& world, int32_t zone) {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // The push comes last in this test, so a failed push returns with nothing to undo, and a
    // successful one always reaches the pop below.
    if (!env || !object || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, zone, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &world);
    xgObjectDraw(object);
    xgEnvPopMatrix(env);
}

bool Drawable(CGimBase* g) { return g->GetVisible() && CGimMgr::IsStageShown() && !g->GetChanged(); }

}  // namespace

// ---------------------------------------------------------------------------
// CGimVulve

CGimVulve::CGimVulve(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = 4;
    m_Bank = kWarehouse;
    m_Own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &m_Scale);
    if (!m_Own) return;
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
}

// The valve owns its model, since NewModelInstance made it, and so releases it; the pipe and the
// box hold shared templates and must not.
CGimVulve::~CGimVulve() {
    StopHiss();
    ReleaseSteamArea();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    GimFallRelease(&m_Break);
}

// The world's reference goes with the entry, the valve's own with Detach.
void CGimVulve::ReleaseSteamArea() {
    // The null test lets Main release the area when the steam ends and the destructor call this
    // again without harm.
    if (!m_SteamArea) return;
    CCollArea::Unregister(m_SteamArea);
    m_SteamArea->Detach();
    m_SteamArea = nullptr;
}

CGimEffectTask* CGimVulve::GetSteam() {
    // The valve keeps the effect's task id and not a pointer, so an effect that has gone is found
    // as null instead of being reached through a stale address. The cast holds because Break is
    // the one place that sets the id, from a CGimEffectTask.
    ApTask* task = m_SteamId ? FindById(m_SteamId, this) : nullptr;
    return task ? static_cast<CGimEffectTask*>(task) : nullptr;
}

void CGimVulve::StopHiss() {
    // Negative means no player: -2 at the start and after a stop, or the failure value of
    // SndCreatePlayer. That makes repeated calls harmless, and Main does call this on every frame
    // after the round has ended.
    if (m_Hiss < 0) return;
    SndStopPlayer(m_Hiss);
    SndReleasePlayer(m_Hiss);
    m_Hiss = -2;
}

void CGimVulve::Main() {
    if (!m_Own || m_Changed) return;
    switch (m_Step) {
        case 0:
            // Each set-up step returns, so the colliders are made one frame after the models at
            // the earliest and hits are first read a frame after that.
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, 124));
            GimFallMake(&m_Break, m_Bank, 98, m_Bank, 166);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateShotCollider(294);
            CreateStageCollider16(294, 0);
            CreateBodyShape3(294);
            GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
            UpdatePartTransforms();
            m_Step = 2;
            return;
        default:
            break;
    }
    // The hit sound goes by the hit points it had before this frame's
    // damage: a shot that takes the last of them still sounds.
    const int32_t before = m_Hp;
    // Both results go into locals before they are tested, so a blast does not keep the shot
    // contacts from being processed in the same frame.
    const int32_t blast = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if (!blast && !shot) {
        if (m_State == 1) m_State = 0;
    } else if (m_State == 0 || m_State == 1) {
        m_State = 1;
        // A blast skips the hit sound; the break sound from Break plays in both cases.
        if (before > 0 && !blast) ZpPlaySound(-1, GIM_VALVE_HIT_SOUND, 1.0f);
        m_Hp = 0;  // any hit breaks a valve
        ReleaseShotCollider();
        ReleaseStageCollider16();
        Break();
        // State 2 closes the branch above, so Break runs once and cannot start a second steam
        // effect or hiss.
        m_State = 2;
    }
    if (GameState::GetByte(SHARED_ROUND_END) != 0) StopHiss();
    if (m_State >= 2) {
        CGimEffectTask* steam = GetSteam();
        if (!steam) StopHiss();
        // The remaining parts and the steam area last as long as the steam does. When no task is
        // found, for instance because the effect never started and the id is 0, only the hiss is
        // stopped.
        if (steam && steam->IsFinished()) {
            m_State = 3;
            StopHiss();
            ReleaseParts();
            ReleaseSteamArea();
        }
    }
}

void CGimVulve::Break() {
    if (m_Break.model) {
        xgMatrix matrix;
        xgMatrixUnit(&matrix);
        // The breaking piece starts 34.5 below the valve's position; the translation is set before
        // the rotation, so the piece turns about that lowered point.
        const xgVec3 lowered{m_Position.x, m_Position.y - 34.5f, m_Position.z, 1.0f};
        xgMatrixSetTranslation(&matrix, &lowered);
        xgMatrixRotateXYZ(&matrix, &matrix, m_Angles[0], m_Angles[1], m_Angles[2]);
        GimFallStart(&m_Break, this, matrix, 0.5f);
    }
    ZpPlaySound(-1, GIM_VALVE_BREAK_SOUND, 1.0f);
    SGimEffectParam steam = GimEffectParamAt(m_Position, kWarehouse, 0);
    // 32768 is half a turn in the 65536-per-turn angles, so the steam faces one way for slot 1 and
    // the opposite way for the other slots.
    if (GetSlotNo() != 1) steam.angles[1] = 32768;
    if (CGimEffectTask* task = GimEffectStart(this, steam, 0)) m_SteamId = task->GetId();
    // The hiss gets a player of its own so that StopHiss can end it later; the one-shot sounds
    // pass -1 and are not tracked.
    m_Hiss = SndCreatePlayer(5);
    if (m_Hiss >= 0) ZpPlaySound(m_Hiss, GIM_VALVE_HISS_SOUND, 1.0f);
    // The steam area stands 10.0 beside the valve, away from x = 0.
    const xgVec3 at{m_Position.x >= 0.0f ? m_Position.x + 10.0f : m_Position.x - 10.0f, m_Position.y, m_Position.z,
                    1.0f};
    m_SteamArea = CCollAreaShape::CreateByItemAt(kWarehouse, 295, &at, nullptr);
    // If registration is refused, the world holds no reference, so only the valve's own is
    // dropped, without the Unregister that ReleaseSteamArea does.
    if (m_SteamArea && !CCollArea::Register(m_SteamArea)) {
        m_SteamArea->Detach();
        m_SteamArea = nullptr;
    }
}

void CGimVulve::Finish() {
    if (m_Changed) ReleaseShotCollider();
}

void CGimVulve::Draw() {
    // Main sets the hit points to 0 on the breaking hit, which hides the whole valve from then on
    // and leaves the view to the falling piece.
    if (!Drawable(this) || m_Hp <= 0) return;
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
    DrawAt(m_Object, m_World, 3);
}

// ---------------------------------------------------------------------------
// CGimVulvePipe

CGimVulvePipe::CGimVulvePipe(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = 5;
    m_Bank = kWarehouse;
    m_Breakable = 0;
    m_Own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &m_Scale);
    if (m_Own) m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
}

CGimVulvePipe::~CGimVulvePipe() { m_Object = nullptr; }  // a template: only forgotten

void CGimVulvePipe::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, 99));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateShotCollider(371);
            CreateStageCollider16(371, 0);
            m_Step = 2;
            return;
        default:
            break;
    }
    // The hit points come from the block on each frame and not from m_Hp, so a change to that word
    // takes effect at once.
    const int32_t own = GimBlockWord(m_Own, 0);
    if (m_ShotCollider) {
        CCollider::SetPosition(m_ShotCollider, &m_Position);
        xgQuat rotation;
        QuatFromAngles(&rotation, m_Angles);
        CCollider::SetRotation(m_ShotCollider, &rotation);
        int32_t contacts = 0;
        // Only contact 0 is used, however many the frame brought. With hit points above 0 the
        // state returns to 0 further down, so the next frame can react again; without them it
        // becomes 2 and later contacts are ignored.
        if (m_State == 0 && CCollider::GetHitCount(m_ShotCollider, &contacts) && contacts > 0) {
            CCollider::GetHitPosition(m_ShotCollider, 0, &m_HitPosition);
            GimEffectAt(this, m_HitPosition, 466, 1, 1);
            GimEffectAt(this, m_HitPosition, kWarehouse, 1, 1);
            m_State = 1;
            if (own > 0) ZpPlaySound(-1, GIM_VALVE_HIT_SOUND, 1.0f);
        }
    }
    if (own > 0) {
        m_State = 0;
        return;
    }
    if (m_State == 3) return;
    m_State = 2;
    // Counts calls of Main, not scaled frame time: from 360.0 the 360th running call reaches 0 and
    // marks the pipe changed. State 3 then returns early, so that happens once.
    m_Countdown -= 1.0f;
    if (m_Countdown <= 0.0f) {
        m_State = 3;
        MarkChanged();
    }
}

void CGimVulvePipe::Finish() {
    if (m_Changed) ReleaseShotCollider();
}

void CGimVulvePipe::Draw() {
    // A pipe placed without hit points is not drawn even while its countdown runs.
    if (!Drawable(this) || GimBlockWord(m_Own, 0) <= 0) return;
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
    DrawAt(m_Object, m_World, 3);
}

// ---------------------------------------------------------------------------
// CGimWoodenBox

CGimWoodenBox::CGimWoodenBox(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = 6;
    m_Bank = kShip;
    m_FlagA = 1;
    m_Keep = 1;
    m_Own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &m_Scale);
    if (!m_Own) return;
    if (GameState::GetByte(SHARED_PLAY_KIND) > 0) m_Visible = 0;  // linked: collision only
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    m_Weight = float(GimBlockWord(m_Own, 4));
    // Gives Draw a valid matrix for the frames between loading the model and the first Slide,
    // which replaces it on each running frame.
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
}

CGimWoodenBox::~CGimWoodenBox() {
    m_Object = nullptr;  // templates: only forgotten
    GimFallRelease(&m_Debris);
}

// The speed grows as the floor tilts and shrinks with weight. An angle of 1024 (5.625 degrees) has
// a cosine of about 0.9952, so 1 - 0.0052 * 100 leaves about 0.48; a weight of 40 takes 0.2 and
// the box moves at about 0.28. At -1024 the result is -0.28. A weight of 100 takes 0.5, the sum
// falls below 0 and the box stays put.
float CGimWoodenBox::SlideSpeed(int32_t angle, float weight) {
    // In double: on a level floor (cosine 1.0) the speed must come out 0,
    // not the float rounding of 0.99 that would creep the box along.
    const double c = xgCos(angle);
    const double speed = 1.0 - (c - 0.99) * 100.0 - double(weight) / 200.0;
    // Too flat a floor or too heavy a box: it stays where it is.
    if (speed <= 0.0) return 0.0f;
    return float(angle < 0 ? -speed : speed);
}

// Makes the full set of colliders for one item. On breaking it runs a second time with another
// item, and ReleaseParts has to go first so that the whole box's set does not stay behind.
void CGimWoodenBox::Build(int32_t item) {
    CreateStageCollider(item, 0);
    CreateShotCollider(item);
    CreateBodyShape3(item);
    CreateStageCollider16(item, 0);
}

void CGimWoodenBox::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, 53));
            GimFallMake(&m_Debris, m_Bank, 50, m_Bank, 104);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            Build(243);
            m_Step = 2;
            return;
        default:
            break;
    }
    // The single | is deliberate: with || a shot hit would skip ProcessBodyHits for that frame.
    // Hits that leave at least 1 hit point only set state 1, and the box stays whole.
    if (m_State < 2 && (ProcessColliderHits(m_ShotCollider) | ProcessBodyHits())) {
        m_State = 1;
        if (m_Hp < 1) {
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, 51));
            ReleaseParts();
            Build(244);
            if (m_Debris.model) {
                // Slide has not run yet in this frame, so m_World still holds the last frame's
                // pose and the debris starts where the box was last placed. With debris present,
                // three of the colliders just built are dropped again and only the one from
                // CreateStageCollider remains.
                GimFallStart(&m_Debris, this, m_World, 1.5f);
                ReleaseShotCollider();
                ReleaseStageCollider16();
                ReleaseBodyShape();
                ZpPlaySound(-1, GIM_WOODEN_BOX_BREAK_SOUND, 1.0f);
                GimEffectAt(this, m_Position, 466, 1, 1);
            }
            m_State = 2;
        }
    }
    // Also runs after the box has broken, so what is left of it keeps moving with the floor.
    Slide();
}

void CGimWoodenBox::Slide() {
    const xgMatrix* floor = PlayRootGetFloorMatrix(1);
    // The floor's roll about x, in 65536ths of a turn.
    const int32_t angle = int32_t(std::lround(std::atan2(floor->m[6], floor->m[5]) * 32768.0 / 3.14159265358979));
    const float speed = SlideSpeed(angle, m_Weight);
    const float z = m_Slide.z + GimFrameStep() * speed;
    // Clamps to the limit: 49.9 plus a step of 0.28 passes 50 and is set to 50. A sum of exactly
    // 50 or -50 matches no branch and leaves m_Slide.z as it was.
    if (z > -GIM_WOODEN_BOX_SLIDE_LIMIT && z < GIM_WOODEN_BOX_SLIDE_LIMIT) {
        m_Slide.z = z;
    } else if (z > GIM_WOODEN_BOX_SLIDE_LIMIT) {
        m_Slide.z = GIM_WOODEN_BOX_SLIDE_LIMIT;
    } else if (z < -GIM_WOODEN_BOX_SLIDE_LIMIT) {
        m_Slide.z = -GIM_WOODEN_BOX_SLIDE_LIMIT;
    }
    xgMatrix world;
    xgMatrixTranslate(&world, floor, &m_Position);
    // The slide goes in before the box's own rotation, so it follows the floor's z axis whatever
    // way the box is turned.
    xgMatrixTranslate(&world, &world, &m_Slide);
    xgMatrixRotateXYZ(&m_World, &world, m_Angles[0], m_Angles[1], m_Angles[2]);
    // Must follow the new m_World, or the colliders would trail the drawn box.
    UpdatePartTransforms();
    // m_Position itself is never moved; the slide is added to it afresh each frame, so the offset
    // cannot build up in the placement.
    const xgVec3 placed{m_Position.x + m_Slide.x, m_Position.y + m_Slide.y, m_Position.z + m_Slide.z, 1.0f};
    GimSetPlacementPosition(m_Params, placed);
    CGimBase* linked = m_Link ? CGimMgr::FindByKey(uint32_t(m_Link)) : nullptr;
    // The cast yields null both for no link and for a linked gimmick that is not a cover, so one
    // test handles both.
    if (auto* cover = dynamic_cast<CGimHideBase*>(linked)) cover->SetLinkPoint(&m_Slide);
}

void CGimWoodenBox::Draw() {
    if (!Drawable(this) || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&m_Position), 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    xgEnvPopMatrix(env);
    // Stage kind 7 draws the box a second time, into the layer before the main one, with a push
    // and pop of its own.
    if (PlayRootGetStageKind() == 7) {
        XgEnv* second = CRenderLayerMgr::Select(RENDER_LAYER_MAIN - 1);
        if (!second || !xgEnvPushMatrix(second)) return;
        xgEnvSetMatrix(second, &m_World);
        xgObjectDraw(m_Object);
        xgEnvPopMatrix(second);
    }
}

// ---------------------------------------------------------------------------
// CGimCardBoard

CGimCardBoard::CGimCardBoard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = 7;
    m_Bank = kWarehouse;
    m_Breakable = 0;
    xgVec3 scale;
    // The scale goes into a local and is dropped; Draw places the board by translation alone.
    m_Own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &scale);
}

CGimCardBoard::~CGimCardBoard() {
    delete m_Shape;  // made and placed, but registered nowhere
    m_Object = nullptr;
}

void CGimCardBoard::Main() {
    if (!m_Own) return;
    // Only the value 1 selects the second model and shape; any other number falls back to the
    // first.
    const int32_t variant = GimBlockWord(m_Own, 0) == 1 ? 1 : 0;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, variant ? 108 : 107));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            m_Shape = CCollStageShape::CreateByItem(m_Bank, variant ? 299 : 298);
            if (m_Shape) m_Shape->SetPosition(&m_Position);
            m_Step = 2;
            return;
        default:
            break;
    }
    XgCamera* camera = PlayRootGetMainCamera();
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    // Without a camera, a fighter or a shape the alpha keeps its last value, which is 1.0 at the
    // start.
    if (camera && zp && m_Shape) {
        SCollSegment segment;
        xgCameraGetPosition(camera, &segment.start);
        segment.start.w = 1.0f;
        zp->CalcPosition(&segment.end);
        segment.end.w = 1.0f;
        SCollHit hit{};
        // The attribute is read only after a hit is reported, and a hit on a surface with another
        // attribute leaves the board opaque.
        const bool blocks = m_Shape->TestSegmentHit(&segment, &hit) && hit.attribute == kSeeThroughAttribute;
        m_BoardAlpha = blocks ? 0.2f : 1.0f;
    }
    m_State = 0;
}

void CGimCardBoard::Finish() {
    if (m_Changed) ReleaseShotCollider();
}

void CGimCardBoard::Draw() {
    if (!Drawable(this) || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgMatrix world;
    xgMatrixUnit(&world);
    xgMatrixSetTranslation(&world, &m_Position);
    xgEnvSetMatrix(env, &world);
    // An opaque board never opens the attributes, so attr stays null and the reset after the draw
    // is skipped too.
    XgAttr* attr = m_BoardAlpha < 1.0f ? xgEnvEditAttr(env) : nullptr;
    if (attr) {
        // The first mask says which flags to keep and the second which to set: here all are kept
        // and the blend bit is added, while the reset below keeps all but that bit.
        xgAttrSetFlags(attr, ~0u, kBlendFlag);
        attr->alpha = m_BoardAlpha;
    }
    xgObjectDraw(m_Object);
    // The queued draw keeps the block it was given: the reset goes into a
    // fresh copy, else the board would never blend.
    if (attr && (attr = xgEnvEditAttr(env))) {
        attr->alpha = 0.0f;
        xgAttrSetFlags(attr, ~kBlendFlag, 0);
    }
    xgEnvPopMatrix(env);
}
