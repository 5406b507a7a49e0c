/*
 * Carries a stage's shadow, fog, shader vector and post-effect settings into the render services.
 * The shadow task fills its two caster records once, then moves the fit box in Main and hands over
 * new light directions in DrawAfter. The fog and shader vector tasks hold no state: a call looks
 * up the area's or scene's data and copies it on. The post effect keeps a blur record that its
 * setters change and pass on through Apply, and a file-level pointer lets other code reach the
 * living effect. Start has to come before Restart, since Main does nothing while the effect is
 * inactive.
 */
#include "game/flow/stage_env.h"

#include "game/app_frame_timer.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/ctrl_generate.h"
#include "game/render/fog_mgr.h"
#include "game/render/shader_env.h"
#include "game/state/play_scene.h"
#include "graphics/xg_vector.h"

namespace {

// The fit box {max y, min y, min x, max x, max z, min z}; z follows player
// 0's fighter 500 units either way.
constexpr float kFitMaxY = 200.0f, kFitMinY = -50.0f, kFitMinX = -450.0f, kFitMaxX = 500.0f;
// The z range -150 to 900 holds only from the constructor until Main first finds the fighter;
// kFitReach then decides both z bounds.
constexpr float kFitMaxZ = 900.0f, kFitMinZ = -150.0f, kFitReach = 500.0f;

// The direction here is neither normalised nor lasting: DrawAfter overwrites its x, y and z before
// each later hand-over.
SShadowParam FittedCaster() {
    SShadowParam p{};
    p.mode = 1;
    p.shading[0] = p.shading[1] = p.shading[2] = 0.5f;
    const float position[4] = {0.0f, 414.0f, 28.0f, 1.0f};
    const float direction[4] = {0.0f, -1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i) {
        p.position[i] = position[i];
        p.direction[i] = direction[i];
    }
    p.fov = 9712;
    p.nearZ = 1.0f;
    p.farZ = 840.0f;
    p.polygonOffsetFactor = 0.0f;
    return p;
}

SShadowParam FixedCaster() {
    SShadowParam p{};
    p.mode = 0;
    p.shading[0] = 3.0f;
    p.shading[1] = 3.0f;
    p.shading[2] = 2.8f;
    const float position[4] = {0.0f, 138.6f, 431.6f, 1.0f};
    const float direction[4] = {0.0f, -1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i) {
        p.position[i] = position[i];
        p.direction[i] = direction[i];
    }
    p.fov = 4880;
    p.nearZ = 3.0f;
    p.farZ = 355.4f;
    p.polygonOffsetFactor = -5.0f;
    return p;
}

// Stores a unit vector and leaves the fourth component as the caster record set it.
void SetDirection(SShadowParam* p, float x, float y, float z) {
    xgVec3 d{x, y, z, 1.0f};
    xgVec3NormalizeSelf(&d);
    p->direction[0] = d.x;
    p->direction[1] = d.y;
    p->direction[2] = d.z;
}

// Start: the radial focus on the screen's middle, a wide radius.
constexpr SPostRadialBlur kStartBlur{0.1f, 0.5f, 0.5f, 0.5f, 0.44f, 0.045f, 0.475f, 8.0f};
constexpr SPostGlare kDefaultGlare{10.0f, 0.76f, 0.7f};
constexpr int32_t kRadialFocus = 8;

// The living stage effect: the play root's, for as long as it lives (the
// camera works may outlive it by a step while the stage is taken down).
TStageEffect* g_Effect = nullptr;

}  // namespace

// --- TStageShadow

TStageShadow::TStageShadow(ApTask* parent) : CGameTask(parent) {
    ShadowMgr::SetFitBox(kFitMaxY, kFitMinY, kFitMinX, kFitMaxX, kFitMaxZ, kFitMinZ);
}

TStageShadow* TStageShadow::Create(ApTask* parent) { return GameTaskCreate<TStageShadow>(parent); }

void TStageShadow::FillParams() {
    m_Params[0] = FittedCaster();
    m_Params[1] = FixedCaster();
    m_Targets[0] = xgVec3{0.0f, 0.0f, 20.0f, 1.0f};
    m_Targets[1] = xgVec3{0.0f, -25.0f, 91.0f, 1.0f};
    m_Spare[0] = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    m_Spare[1] = xgVec3{0.0f, 10.0f, 10.0f, 1.0f};
}

// The records must be filled before DrawAfter runs, because it takes caster 1's position and
// target from them.
void TStageShadow::Main() {
    if (!m_Initialised) {
        FillParams();
        ShadowMgr_SetParam(&m_Params[0], 0);
        ShadowMgr_SetParam(&m_Params[1], 1);
        ShadowMgr::Enable(0);
        ShadowMgr::Enable(1);
        m_Initialised = 1;
    }
    // Without player 0's fighter the box keeps its last bounds.
    if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
        xgVec3 p;
        zp->CalcPosition(&p);
        // A fighter at z 100 gives a box from z -400 to 600; the x and y bounds stay fixed.
        ShadowMgr::SetFitBox(kFitMaxY, kFitMinY, kFitMinX, kFitMaxX, p.z + kFitReach, p.z - kFitReach);
    }
}

void TStageShadow::DrawAfter() {
    SetDirection(&m_Params[0], 0.0f, -1.0f, 0.2f);
    const float* from = m_Params[1].position;
    // Caster 1 looks from its position to its target: (0, -25, 91) minus (0, 138.6, 431.6) is (0,
    // -163.6, -340.6), about (0, -0.43, -0.90) once normalised.
    SetDirection(&m_Params[1], m_Targets[1].x - from[0], m_Targets[1].y - from[1], m_Targets[1].z - from[2]);
    ShadowMgr::SetParam(0, &m_Params[0]);
    ShadowMgr::SetParam(1, &m_Params[1]);
    ShadowMgr::Update();
}

// --- TStageEnv

TStageEnv* TStageEnv::Create(ApTask* parent) { return GameTaskCreate<TStageEnv>(parent); }

// Null leaves the table as it was, so an area without a fog record keeps the previous fog.
void TStageEnv::CopyToTable(const float* fog) {
    if (!fog) return;
    for (int32_t i = 0; i < FOG_RECORD_COUNT; ++i) {
        SFogRecord* r = CFogMgr::Get(i);
        if (!r) continue;
        // The enable word is stored as a float and truncated here, so a value below 1 such as 0.5
        // becomes 0.
        r->enabled = static_cast<int32_t>(fog[0]);
        r->red = fog[1];
        r->green = fog[2];
        r->blue = fog[3];
        r->alpha = fog[4];
        r->nearZ = fog[5];
        r->farZ = fog[6];
    }
}

void TStageEnv::SetScene(int32_t scene) { CopyToTable(PlayScene::GetSceneFog(scene)); }

void TStageEnv::SetArea(int32_t area) { CopyToTable(PlayScene::GetAreaFog(area)); }

void TStageEnv::SetFog(int32_t layer, int32_t record) { CFogMgr::ApplyToLayer(layer, record); }

// --- TStageShaderVec

TStageShaderVec* TStageShaderVec::Create(ApTask* parent) { return GameTaskCreate<TStageShaderVec>(parent); }

void TStageShaderVec::SetArea(int32_t area) {
    const float* v = PlayScene::GetAreaShaderVectors(area);
    // Without vectors for the area, both shader vectors keep their earlier values.
    if (!v) return;
    CShaderEnv::SetVector(0, v[0], v[1], v[2], v[3], 0);
    CShaderEnv::SetVector(1, v[4], v[5], v[6], v[7], 0);
}

// --- TStageEffect

TStageEffect::TStageEffect(ApTask* parent) : CGameTask(parent) {
    CPostEffect::ClearFocusTarget();
    CPostEffect::Disable();
    CPostEffect::SetGlareParam(&kDefaultGlare);
    g_Effect = this;
}

TStageEffect::~TStageEffect() {
    // Clears the pointer only if it is still this effect's, so deleting an old effect after a new
    // one was made leaves the new one reachable.
    if (g_Effect == this) g_Effect = nullptr;
}

TStageEffect* TStageEffect::Create(ApTask* parent) { return GameTaskCreate<TStageEffect>(parent); }

// Both conditions are needed: the effect can outlive the generate controller, and callers must
// then get null.
TStageEffect* TStageEffect::Get() { return CCtrlGenerate::Get() ? g_Effect : nullptr; }

float TStageEffect::GetBlurWord(int32_t i) const {
    const float words[8] = {m_Blur.sigma, m_Blur.x,  m_Blur.y,    m_Blur.r,
                            m_Blur.focus, m_Blur.r2, m_Blur.flat, m_Blur.focus2};
    return i >= 0 && i < 8 ? words[i] : 0.0f;
}

void TStageEffect::Apply() { CPostEffect::SetBlurParam(&m_Blur); }

void TStageEffect::SwitchOff() {
    if (SPostEffect* p = CPostEffect::Get()) {
        p->filterOn = 0;
        p->overlayLevel = 0.0f;
    }
}

void TStageEffect::Start() {
    m_Active = 1;
    // The blur holds its starting shape until Restart sets the running flag.
    m_Running = 0;
    m_Timer = 0.0f;
    if (SPostEffect* p = CPostEffect::Get()) {
        p->filterIndex = kRadialFocus;
        p->filterOn = 1;
        p->overlayLevel = 0.0f;
    }
    m_Blur = kStartBlur;
    Apply();
}

void TStageEffect::Stop() {
    m_Active = 0;
    SwitchOff();
}

void TStageEffect::Restart() {
    m_Running = 1;
    m_Timer = 0.0f;
    m_Blur.sigma = 0.1f;
}

void TStageEffect::SetLevel(float x) {
    // x = 0 gives radius 0.5 and x = 1 gives 0.2, so a higher level tightens the focus.
    m_Blur.r = 0.5f - 0.3f * x;
    Apply();
}

void TStageEffect::SetParams(float u, float v) {
    m_Blur.x = u;
    m_Blur.y = v;
    Apply();
}

void TStageEffect::Main() {
    if (!m_Active || !m_Running) return;
    // The timer is tested before it advances: at one unit per call it reads 0 to 50 on the first
    // 51 calls, and the 52nd switches off.
    if (m_Timer > kRunFrames) {
        // Off from here; this frame's widening still runs.
        SwitchOff();
        m_Active = 0;
        m_Running = 0;
    }
    // Added per call and not scaled by time, unlike the timer; at half time scale the run takes
    // about twice the calls and the radius grows about twice as far.
    m_Blur.r += 0.03f;
    m_Blur.sigma = 10.0f;
    m_Blur.focus2 = 1.5f;
    Apply();
    m_Timer += AppGetFrameDelta() * AppGetTimeScale();
}

void TStageEffect::Draw() { CPostEffect::Render(); }
