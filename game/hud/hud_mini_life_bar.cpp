/*
 * Runs a small life gauge drawn in the 3D scene, with a damage bar that lags behind the real
 * value. Main requests the bank, waits for it, builds the three animations and then idles until
 * SetRate reports a fall, which starts the trail. Life is kept as 0 to 100 in m_Target (the bar)
 * and m_Shown (the damage bar), and the animations run backwards from it: frame 0 is full, frame
 * 100 empty. Draw needs both a finished build and a world position from the owner.
 */
#include "game/hud/hud_mini_life_bar.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xgld_math.h"
#include "scene/scne_data.h"

namespace {

constexpr float kHoldFrames = 90.0f;
// Life points the damage bar loses per frame step: a fall from 100 to 50 takes 8 steps of 1.
constexpr float kTrailPerFrame = 6.25f;

// Builds one scene of the bank unless it exists; true once it does.
bool EnsureScene(int32_t bank, int32_t item, ScneScene** scene) {
    if (*scene) return true;
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    const void* data = CBankData::GetData(entry);
    ScneStream stream;
    // The data is checked before a scene is made from it; on failure the pointer stays null, so
    // the next Build tries again.
    if (!data || !stream.Open(data, CBankData::GetDataSize(entry)) || !stream.IsKind("SCNE")) return false;
    *scene = new ScneScene(data, CBankData::GetDataSize(entry));
    return true;
}

}  // namespace

CMiniLifeBar::CMiniLifeBar(ApTask* parent) : TCSpr(parent) {}

CMiniLifeBar::~CMiniLifeBar() {
    // The animations let go of their scenes before those are deleted.
    m_FrameAnim.SetScene(nullptr);
    m_DamageAnim.SetScene(nullptr);
    delete m_FrameScene;
    delete m_DamageScene;
}

CMiniLifeBar* CMiniLifeBar::Construct(ApTask* parent) { return GameTaskCreate<CMiniLifeBar>(parent); }

void CMiniLifeBar::Build() {
    // Parts made in an earlier try are kept, so a repeated Build loads only what is still absent.
    EnsureScene(m_Bank, m_FrameItem, &m_FrameScene);
    EnsureScene(m_Bank, m_DamageItem, &m_DamageScene);
    EnsureScene(m_Bank, m_BarItem, &m_Scene);
    if (!m_TexList) {
        XgHandle* entry = CDataBank::GetEntry(m_Bank, m_ListItem);
        const void* data = CBankData::GetData(entry);
        CScneTexList* list = data ? new CScneTexList : nullptr;
        // The list reaches m_TexList only after a successful load; otherwise it is deleted and the
        // next try starts with a new one.
        if (list && list->Load(data, CBankData::GetDataSize(entry))) {
            list->SetImage(CDataBank::GetEntry(m_Bank, m_ImageItem));
            m_TexList = list;
        } else {
            delete list;
        }
    }
    // Returning here leaves m_BarStep at STEP_BUILD, so Main calls Build again next frame.
    if (!m_FrameScene || !m_DamageScene || !m_Scene || !m_TexList) return;
    const int32_t z = static_cast<int32_t>(m_Position.z);
    m_Anim.Setup(m_TexList, m_Scene, 0, 1.0f, z - 20);
    // m_Shown serves for the bar too, because SetRate keeps it equal to m_Target until the build
    // is done. A rate of 0.25 set earlier gives frame 75.
    m_Anim.SetFrame(100.0f - m_Shown);
    Evaluate(m_Anim);
    m_DamageAnim.Setup(m_TexList, m_DamageScene, 0, 1.0f, z - 10);
    m_DamageAnim.SetFrame(100.0f - m_Shown);
    Evaluate(m_DamageAnim);
    m_FrameAnim.Setup(m_TexList, m_FrameScene, 0, 1.0f, z);
    m_FrameAnim.SetFrame(0.0f);
    Evaluate(m_FrameAnim);
    m_BarStep = STEP_IDLE;
}

void CMiniLifeBar::Main() {
    switch (m_BarStep) {
        case STEP_REQUEST:
            if (!CDataBank::IsReady(m_Bank)) CDataBank::Request("void CMiniLifeBar::Main()", m_Bank);
            m_BarStep = STEP_WAIT;
            // With the bank already loaded, request, wait and build all pass in a single frame.
            [[fallthrough]];
        case STEP_WAIT:
            if (!CDataBank::IsReady(m_Bank)) break;
            m_BarStep = STEP_BUILD;
            [[fallthrough]];
        case STEP_BUILD:
            Build();
            break;
        case STEP_TRAIL:
            // The hold runs down by the frame delta, and the trail starts no earlier than the
            // frame after it is used up.
            if (m_Hold > 0.0f) {
                m_Hold -= AppGetFrameDelta();
                break;
            }
            if (m_Target < m_Shown) m_Shown -= FrameStep() * kTrailPerFrame;
            // Catches an overshoot, and also a target raised above the damage bar during the
            // trail: the bar then jumps to the target and the trail ends.
            if (m_Shown <= m_Target) {
                m_Shown = m_Target;
                m_BarStep = STEP_IDLE;
            }
            m_DamageAnim.SetFrame(100.0f - m_Shown);
            Evaluate(m_DamageAnim);
            break;
        default:
            break;
    }
}

void CMiniLifeBar::SetRate(float rate) {
    m_Target = rate * 100.0f;
    m_Anim.SetFrame(100.0f - m_Target);
    if (m_Scene) Evaluate(m_Anim);
    // Before the build there is nothing to trail from, so the damage bar follows at once.
    if (m_BarStep < STEP_IDLE) {
        m_Shown = m_Target;
    } else if (m_BarStep == STEP_IDLE && m_Shown > m_Target) {
        m_Hold = kHoldFrames;
        m_BarStep = STEP_TRAIL;
    }
}

void CMiniLifeBar::SetWorldPos(const xgMatrix& matrix) {
    SetWorldPosVec(xgVec3{matrix.m[12], matrix.m[13], matrix.m[14], 1.0f});
}

void CMiniLifeBar::SetWorldPosVec(const xgVec3& position) {
    m_WorldPos = position;
    m_Placed = 1;
}

void CMiniLifeBar::SetPriority(float p) {
    m_FrameAnim.SetPriority(static_cast<int32_t>(p));
    m_DamageAnim.SetPriority(static_cast<int32_t>(p - 10.0f));
    m_Anim.SetPriority(static_cast<int32_t>(p - 20.0f));
}

void CMiniLifeBar::SetGaugeScale(float x, float y, float z) {
    m_GaugeScale[0] = x;
    m_GaugeScale[1] = y;
    m_GaugeScale[2] = z;
}

void CMiniLifeBar::SetGaugeOffset(const xgVec3& offset) { m_GaugeOffset = offset; }

void CMiniLifeBar::Draw() {
    if (!m_Placed || m_BarStep < STEP_IDLE) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // The camera's turn undone, so the gauge faces the viewer.
    xgMatrix turn;
    xgMatrixIdentity(&turn);
    if (XgCamera* camera = PlayRootGetMainCamera()) {
        if (const float* view = xgCameraGetViewMatrixPtr(camera)) {
            xgMatrix rotation;
            for (int i = 0; i < 16; ++i) rotation.m[i] = view[i];
            // Only the camera's rotation is to be undone; with its translation left in, the
            // inverse would also shift the gauge.
            xgMatrixClearTranslation(&rotation);
            xggldMatInverse(turn.m, rotation.m);
        }
    }
    xgMatrix m;
    if (env)
        m = *xgEnvGetMatrix(env);
    else
        xgMatrixIdentity(&m);
    xgMatrixTranslate(&m, &m, &m_WorldPos);
    xgMatrixMultiply(&m, &turn, &m);
    // Applied after the turn, so the offset follows the gauge's camera-facing axes, and before the
    // scale, so it is not scaled itself.
    xgMatrixTranslate(&m, &m, &m_GaugeOffset);
    xggldMatScale(m.m, m.m, m_GaugeScale[0], m_GaugeScale[1], m_GaugeScale[2]);
    // Puts the damage bar 0.5 and the bar 1.0 in front of the frame, in units of the gauge's z
    // scale.
    const xgVec3 step{0.0f, 0.0f, 0.5f, 0.0f};
    m_FrameAnim.DrawWorld(&m);
    xgMatrixTranslate(&m, &m, &step);
    m_DamageAnim.DrawWorld(&m);
    xgMatrixTranslate(&m, &m, &step);
    m_Anim.DrawWorld(&m);
    m_WorldDraws += 3;
}
