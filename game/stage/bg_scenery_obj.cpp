/*
 * Runs the pieces of animated scenery, each holding model instances and effect tracks that are
 * released with it. In a frame a piece's Main places and advances its tracks, Draw draws the
 * models and then queues the tracks, and Finish updates the tracks. The derived classes mostly
 * differ in the matrix: their Main works it out, hands it to the tracks and only then calls the
 * base Main, so that the advance sees this frame's placement. A null track, as left by a bank
 * without cached effects, is skipped by the loops.
 */
#include "game/stage/bg_scenery_obj.h"

#include <set>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/render/camera_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"
#include "graphics/xg_texture.h"
#include "graphics/xgld_prim.h"

namespace {

constexpr int32_t kMirrorLayer = 3;
constexpr int32_t kMirrorSlot = 1;

// Frames to move on by, slowed with the time scale: a delta of 1 at scale 0.5 gives half a frame,
// and a scale of 0 holds tracks and lifetimes still.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

}  // namespace

// --- Base ------------------------------------------------------------------------

CBgSceneryObj::CBgSceneryObj(ApTask* parent, int32_t models, int32_t effects)
    : CGameTask(parent), m_EffectCount(effects), m_ModelCount(models) {
    // Items are numbered models first, then effects: one model and two effects give three
    // positions, nine angles and the kinds 2, 1, 1.
    const int32_t items = models + effects;
    m_Positions.assign(items, xgVec3{0.0f, 0.0f, 0.0f, 0.0f});
    m_Rotations.assign(3 * items, 0);
    m_Kinds.assign(items, kEffectItem);
    for (int32_t i = 0; i < models; ++i) m_Kinds[i] = kModelItem;
    m_Models.assign(models, nullptr);
    m_Tracks.assign(effects, nullptr);
}

CBgSceneryObj::~CBgSceneryObj() {
    for (XgObject* model : m_Models) {
        if (model) RenderReleaseHandle(model);
    }
    for (CEffectTrack* track : m_Tracks) delete track;
}

// The caller owns the returned track. The set of banks already told is shared by all pieces, so a
// bank is reported once however many effects ask for it.
CEffectTrack* CBgSceneryObj::StartTrack(int32_t bank, int32_t effect) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(bank, -1);
    if (!holder) {
        static std::set<int32_t> s_Told;
        if (s_Told.insert(bank).second)
            KoPrintWarning("[CBgScenery] bank %d has no cached effects; its scenery effects do not play\n", bank);
        return nullptr;
    }
    auto* track = new CEffectTrack();
    track->Start(holder->GetDataBank(), effect, nullptr, holder->GetRegistry());
    return track;
}

void CBgSceneryObj::SetTrackMatrices(const xgMatrix& m) {
    for (CEffectTrack* track : m_Tracks) {
        if (track) track->SetMatrix(m.m);
    }
}

void CBgSceneryObj::Main() {
    for (CEffectTrack* track : m_Tracks) {
        if (!track) continue;
        // Selected again for each track, so that an advance starts on this piece's layer whatever
        // the one before it left current.
        CRenderLayerMgr::Select(m_Layer);
        track->Advance(FrameStep());
    }
}

void CBgSceneryObj::Finish() {
    for (CEffectTrack* track : m_Tracks) {
        if (track) track->Update();
    }
}

void CBgSceneryObj::Draw() {
    xggldPrim3DSetAlphaWrite(0);
    xggldPrimSetAlphaWrite(0);
    XgEnv* env = CRenderLayerMgr::Select(m_Layer);
    if (!env) return;
    // Pushed so that the model matrices set below do not stay behind for the next user of the
    // layer; the missing-layer exit comes before the push, which keeps push and pop paired.
    xgEnvPushMatrix(env);
    ApplyStageLighting(m_Layer, m_LightSet, 0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < m_ModelCount; ++i) {
        xgMatrix m;
        xgMatrixIdentity(&m);
        const xgVec3 p{m_Positions[i].x, m_Positions[i].y, m_Positions[i].z, 1.0f};
        xgMatrixTranslate(&m, &m, &p);
        // Angles are stored x, y, z but applied y, x, z; turns do not commute, so another order
        // would tilt the model differently. Item 1 reads its y angle from index 4.
        xgMatrixRotateY(&m, &m, m_Rotations[3 * i + 1]);
        xgMatrixRotateX(&m, &m, m_Rotations[3 * i]);
        xgMatrixRotateZ(&m, &m, m_Rotations[3 * i + 2]);
        xgEnvSetMatrix(env, &m);
        if (m_Models[i]) {
            xgObjectDraw(m_Models[i]);
            ++m_DrawCount;
        }
    }
    for (CEffectTrack* track : m_Tracks) {
        if (!track) continue;
        track->Draw();
        ++m_DrawCount;
    }
    xgEnvPopMatrix(env);
}

void CBgSceneryObj::DrawModelsAt(const xgMatrix& m) {
    CRenderLayerMgr::Select(m_Layer);
    XgCamera* camera3 = CCameraMgr::GetCamera(3);
    XgCamera* camera4 = CCameraMgr::GetCamera(4);
    CRenderLayerMgr::Select(3);
    CRenderLayerMgr::Select(4);
    // Selected after layers 3 and 4, so that this piece's own layer is the current one for the
    // draws.
    XgEnv* env = CRenderLayerMgr::Select(m_Layer);
    if (!camera3 || !camera4 || !env) return;
    xgEnvPushMatrix(env);
    ApplyStageLighting(m_Layer, m_LightSet, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m);
    for (XgObject* model : m_Models) {
        if (!model) continue;
        xgObjectDraw(model);
        ++m_DrawCount;
    }
    xgEnvPopMatrix(env);
}

// --- Models ----------------------------------------------------------------------

CBgSceneryModel::CBgSceneryModel(ApTask* parent, int32_t bank, int32_t model, int32_t lightSet, int32_t layer)
    : CBgSceneryObj(parent, 1, 0) {
    m_LightSet = lightSet;
    m_Layer = layer;
    m_Models[0] = static_cast<XgObject*>(CDataBank::NewModelInstance(bank, model));
}

CBgSceneryDeckModel::CBgSceneryDeckModel(ApTask* parent, int32_t bank, int32_t model, int32_t lightSet, int32_t layer)
    : CBgSceneryModel(parent, bank, model, lightSet, layer) {
    xgMatrixIdentity(&m_Matrix);
}

void CBgSceneryDeckModel::Main() {
    // Copied, not pointed to, so Draw uses the deck as it stood in this frame's Main.
    m_Matrix = *CBgCtrl::GetCurrentFloorMatrix(1);
    CBgSceneryObj::Main();
}

void CBgSceneryDeckModel::Draw() { DrawModelsAt(m_Matrix); }

CBgSceneryMirrorModel::CBgSceneryMirrorModel(ApTask* parent, int32_t bank, int32_t model, int32_t lightSet,
                                             int32_t layer)
    : CBgSceneryDeckModel(parent, bank, model, lightSet, layer) {
    // The bank model's list is shared with every instance of it.
    const int32_t listEntry = CDataBank::GetModelTextureIndex(bank, model);
    auto* list = listEntry >= 0 ? static_cast<XgTexture*>(CDataBank::GetEntry(bank, listEntry)) : nullptr;
    XgTextureSurface* target = CRenderLayerMgr::GetColorTarget(kMirrorLayer);
    // A failure at any of the three steps leaves an ordinary deck model; the flag is shared by all
    // mirror models, so only the first failure is printed.
    if (!list || !target || !xgTextureListSetTexture(list, target, kMirrorSlot)) {
        static bool s_Told = false;
        KoPrintWarningOnce(&s_Told,
                           "[CBgScenery] model %d of bank %d gets no mirror picture (texture list %d, layer 3 "
                           "target %s)\n",
                           model, bank, listEntry, target ? "present" : "missing");
    }
}

// --- Effects ---------------------------------------------------------------------

CBgSceneryEffect::CBgSceneryEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer)
    : CBgSceneryObj(parent, 0, 1) {
    m_Layer = layer;
    m_Tracks[0] = StartTrack(bank, effect);
}

void CBgSceneryDeckEffect::Main() {
    SetTrackMatrices(*CBgCtrl::GetCurrentFloorMatrix(1));
    CBgSceneryObj::Main();
}

void CBgSceneryCameraEffect::Main() {
    xgMatrix m;
    // Only the eye's position is taken, so the effect does not turn with the view; without a main
    // camera it sits at the origin.
    xgMatrixIdentity(&m);
    if (XgCamera* camera = CCameraCtrl::GetMainCamera()) {
        xgVec3 eye{};
        xgCameraGetPosition(camera, &eye);
        xgMatrixSetTranslation(&m, &eye);
    }
    SetTrackMatrices(m);
    CBgSceneryObj::Main();
}

CBgSceneryPlacedEffect::CBgSceneryPlacedEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer,
                                               const xgVec3& position, const int32_t* angles)
    : CBgSceneryEffect(parent, bank, effect, layer), m_Place(position) {
    if (angles) {
        for (int32_t i = 0; i < 3; ++i) m_Angles[i] = angles[i];
    }
    xgMatrixIdentity(&m_Matrix);
}

void CBgSceneryPlacedEffect::Main() {
    // Reset each frame because the move and the turn are applied on top of what the matrix holds.
    xgMatrixIdentity(&m_Matrix);
    xgMatrixTranslate(&m_Matrix, &m_Matrix, &m_Place);
    xgMatrixRotateXYZ(&m_Matrix, &m_Matrix, m_Angles[0], m_Angles[1], m_Angles[2]);
    SetTrackMatrices(m_Matrix);
    CBgSceneryObj::Main();
}

CBgSceneryLoopEffect::CBgSceneryLoopEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer,
                                           const xgVec3& position, int32_t group)
    : CBgSceneryPlacedEffect(parent, bank, effect, layer, position), m_Group(group) {
    xgMatrixIdentity(&m_LoopMatrix);
}

void CBgSceneryLoopEffect::Main() {
    const int32_t code = CBgCtrl::GetFloorLoopCode();
    const float loops = static_cast<float>(CBgCtrl::GetStageValue(m_Group));
    // With a counter of 2 the offset is -3000 under code 3 and -4000 under code 4. The place is
    // added to it, so a place at z 250 ends at -3750 under code 4. The angles of the placed effect
    // are not used.
    if (code == 3) m_Offset.z = loops * -1500.0f;
    if (code == 4) m_Offset.z = loops * -2000.0f;
    xgMatrixUnit(&m_LoopMatrix);
    xgMatrixTranslate(&m_LoopMatrix, &m_LoopMatrix, &m_Offset);
    xgMatrixTranslate(&m_LoopMatrix, &m_LoopMatrix, &m_Place);
    m_Matrix = m_LoopMatrix;
    SetTrackMatrices(m_LoopMatrix);
    // Goes past CBgSceneryPlacedEffect::Main, which would rebuild the matrix without the loop
    // offset.
    CBgSceneryObj::Main();
}

CBgSceneryLightning::CBgSceneryLightning(ApTask* parent, int32_t bank, int32_t effect, int32_t layer, float life)
    : CBgSceneryEffect(parent, bank, effect, layer), m_Life(life) {}

void CBgSceneryLightning::Main() {
    SetTrackMatrices(*CBgCtrl::GetCurrentFloorMatrix(1));
    CBgSceneryObj::Main();
    // Tested before the subtraction: a life of 60 with steps of 1 reaches 0 on the 60th frame and
    // the kill comes on the 61st. A step of 0 uses up no life.
    if (m_Life > 0.0f)
        m_Life -= FrameStep();
    else
        Kill();
}

CBgSceneryRepeatEffect::CBgSceneryRepeatEffect(ApTask* parent, int32_t bank, int32_t effect, int32_t layer)
    : CBgSceneryEffect(parent, bank, effect, layer), m_Bank(bank), m_Effect(effect) {}

void CBgSceneryRepeatEffect::Main() {
    // Swapped before the base Main so that the new track is advanced in the same frame. A slot
    // that is null, from the start or after a failed restart, is not tried again.
    if (m_Tracks[0] && m_Tracks[0]->IsFinished()) {
        delete m_Tracks[0];
        m_Tracks[0] = StartTrack(m_Bank, m_Effect);
        ++m_Restarts;
    }
    CBgSceneryObj::Main();
    m_Time += FrameStep();
}
