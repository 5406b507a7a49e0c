// The explanation demo's guide: captions, try-it phases, camera views, AI
// pattern hand-overs and the morph model over the demo match.
#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/camera/camera_ctrl.h"
#include "game/flow/ctrl_generate.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/advts_demo_ctrl.h"
#include "game/screens/advts_game_exp.h"
#include "game/screens/screen_links.h"
#include "game/sprite/spr_layout.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"
#include "graphics/xg_vector.h"

namespace {

using Step = TLayoutSeq::SStep;

constexpr int32_t kCaptionEntry = 1;  // shown for the whole guide
constexpr int32_t kSpriteBank = 487;
constexpr int32_t kPriority = 5000;
// Flag for the side captions of the pedal trial, which a timer ends.
constexpr int32_t kSeqLoop = 1;
constexpr int32_t kModelLayer = 4;
constexpr float kModelLastFrame = 11.5f;

// A caption: in, hold, out (each "to the end" is -1 frames), then a pause.
#define CAPTION(e, hold, pause) \
    {e, 0, -1}, {e, 1, hold}, {e, 2, -1}, { -1, 0, pause }
// No pause step: three steps per caption instead of four.
#define SHORT_CAPTION(e, hold) \
    {e, 0, -1}, {e, 1, hold}, { e, 2, -1 }

// Each caption takes four steps, so Main's step numbers follow from the position: step 4 brings
// caption 5 in, 7 is the pause after it, 11 the pause after caption 6, and 12 brings in caption 7.
// Adding or removing a caption shifts every test in state 2.
const Step kTableA[] = {CAPTION(4, 120, 60), CAPTION(5, 120, 60), CAPTION(6, 120, 60), CAPTION(7, 120, 60),
                        CAPTION(8, 120, 60)};
// One in, twenty runs of the middle part and one out, 22 steps in all.
const Step kTableB[] = {{19, 0, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1},
                        {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1},
                        {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 1, -1},
                        {19, 1, -1}, {19, 1, -1}, {19, 1, -1}, {19, 2, -1}};
// Steps 0 to 23, tested by number in state 8: caption 10 starts at step 4, 11 at 8, 12 at 12, 13
// at 16 and 14 at 20. The last pause is 300 instead of 60, leaving the final patterns time to
// play.
const Step kTableC[] = {CAPTION(9, 120, 60),  CAPTION(10, 120, 60), CAPTION(11, 240, 60),
                        CAPTION(12, 240, 60), CAPTION(13, 240, 60), CAPTION(14, 120, 300)};
// Tables D to H accompany the trials, which end by timer and not by the last step.
const Step kTableD[] = {SHORT_CAPTION(18, 300)};
const Step kTableE[] = {SHORT_CAPTION(2, 120)};
const Step kTableF[] = {SHORT_CAPTION(16, 300)};
const Step kTableG[] = {SHORT_CAPTION(3, 120)};
const Step kTableH[] = {SHORT_CAPTION(17, 300)};
const Step kTableI[] = {CAPTION(15, 120, 60)};

#undef CAPTION
#undef SHORT_CAPTION

// Expands to two arguments, pointer and length, so it works on arrays only.
#define TABLE(t) t, int32_t(sizeof(t) / sizeof(t[0]))

xgVec3 Point(float x, float y, float z) { return xgVec3{x, y, z, 1.0f}; }

// A sequencer that could not be made counts as done, which lets the guide move on to its next
// state.
bool Done(const ApTask* task) { return !task || (task->GetStatus() & GAME_TASK_FINISHED); }

// Takes the pointer by reference and clears it, so a second call does nothing.
void KillTask(ApTask*& task) {
    if (task) task->Kill();
    task = nullptr;
}

void SetOverlayVisible(int32_t visible) {
    ScreenCall({SCREEN_CALL_OVERLAY_VISIBLE, 0, static_cast<uint32_t>(visible), 0});
}

// The caller owns the result and must delete it after the item that shows it.
CSprLayout* BuildLayout(int32_t scene, int32_t texList, int32_t image) {
    auto* layout = new (std::nothrow) CSprLayout;
    if (!layout) return nullptr;
    const CSprLayout::SInfo info = {kSpriteBank, scene, texList, image, 0, -1, kPriority, 1};
    layout->Load(info);
    return layout;
}

// Returns null, with nothing shown, when the layout is missing or has no scene or player; the
// layout stays with the caller either way. A null matrix is allowed.
ApTask* ShowLayout(ApTask* parent, CSprLayout* layout, const xgMatrix* matrix) {
    if (!layout) return nullptr;
    const CSprLayoutSet::SEntry entry = {layout->GetScene(), layout->GetPlayer()};
    if (!entry.scene || !entry.player) return nullptr;
    return TLayoutSeqItem::Create(parent, entry, matrix);
}

}  // namespace

// An unknown name gives null and a count of 0; count itself may be null. 'C', for example, gives
// 24 steps.
const TLayoutSeq::SStep* TAdvtsGameExpGuide::GetTable(char name, int32_t* count) {
    struct Entry {
        char name;
        const Step* steps;
        int32_t count;
    };
    static const Entry kTables[] = {{'A', TABLE(kTableA)}, {'B', TABLE(kTableB)}, {'C', TABLE(kTableC)},
                                    {'D', TABLE(kTableD)}, {'E', TABLE(kTableE)}, {'F', TABLE(kTableF)},
                                    {'G', TABLE(kTableG)}, {'H', TABLE(kTableH)}, {'I', TABLE(kTableI)}};
    for (const Entry& e : kTables) {
        if (e.name == name) {
            if (count) *count = e.count;
            return e.steps;
        }
    }
    if (count) *count = 0;
    return nullptr;
}

// Looked up afresh on each use, so the guide keeps no camera pointer between frames.
CCameraCtrl* TAdvtsGameExpGuide::FindCamera() {
    // The play root's first controller; view 0 while none was recorded.
    int32_t view = 0;
    if (const CCtrlGenerate* root = CCtrlGenerate::Get()) {
        if (root->GetCameraOrder()[0] >= 0) view = root->GetCameraOrder()[0];
    }
    return CCameraCtrl::GetCtrl(view);
}

TAdvtsGameExpGuide::TAdvtsGameExpGuide(ApTask* parent, CAdvtsGameExpRes* res) : CGameTask(parent), m_Res(res) {}

TAdvtsGameExpGuide::~TAdvtsGameExpGuide() {
    // The items are children and die with the guide; the layouts are ours.
    delete m_TryIt;
    // Non-null here only if the guide is deleted while the side guns are up.
    for (CSprLayout*& layout : m_SideGuns) {
        delete layout;
        layout = nullptr;
    }
}

// Overwrites m_Main, so the previous sequencer must have been killed. Setting the last step to -1
// makes the first WatchStep see step 0 as a change. Without captions it passes a null entry list
// with a count of 0.
void TAdvtsGameExpGuide::StartMain(const TLayoutSeq::SStep* steps, int32_t count) {
    CSprLayoutSet* set = m_Res ? m_Res->captions : nullptr;
    m_Main = TLayoutSeq::Create(this, set ? set->GetEntries() : nullptr, steps, count, 0, set ? set->GetCount() : 0);
    m_LastStep = -1;
    m_Timer = 0.0f;
}

// Also overwrites its slot: KillSides comes before a new round.
void TAdvtsGameExpGuide::StartSide(int32_t i, const TLayoutSeq::SStep* steps, int32_t count, int32_t flags) {
    CSprLayoutSet* set = m_Res ? m_Res->captions : nullptr;
    m_Side[i] =
        TLayoutSeq::Create(this, set ? set->GetEntries() : nullptr, steps, count, flags, set ? set->GetCount() : 0);
}

void TAdvtsGameExpGuide::KillMain() {
    if (m_Main) m_Main->Kill();
    m_Main = nullptr;
}

void TAdvtsGameExpGuide::KillSides() {
    for (TLayoutSeq*& seq : m_Side) {
        if (seq) seq->Kill();
        seq = nullptr;
    }
}

// Makes m_Timer the time spent in the current step. Main calls this before its timer tests and
// Tick after them, so on a step's first frame the timer reads exactly 0.
int32_t TAdvtsGameExpGuide::WatchStep() {
    // A sequencer that could not be made counts as past its last step.
    const int32_t step = m_Main ? m_Main->GetCurrent() : -1;
    if (step != m_LastStep) {
        m_LastStep = step;
        m_Timer = 0.0f;
    }
    return step;
}

void TAdvtsGameExpGuide::Tick() { m_Timer += ScreenFrameStep(); }

// Main calls this on every frame of a step; remembering the last set hands each one over once
// instead of restarting the AI's pattern every frame.
void TAdvtsGameExpGuide::GivePattern(int32_t player, int32_t set) {
    if (player < 0 || player > 1 || set == m_LastPattern[player]) return;
    if (TAdvtsDemoController* ctrl = TAdvtsDemoController::Get(player)) ctrl->SetPatternSet(AdvtsDemoPatternSet(set));
    m_LastPattern[player] = set;
}

void TAdvtsGameExpGuide::SetDemoMode(int32_t player, int32_t mode) {
    if (TAdvtsDemoController* ctrl = TAdvtsDemoController::Get(player)) ctrl->SetMode(mode);
}

// Does nothing while the camera is already in look-at work, so it can be called on each frame of a
// step and only the first call sets the view.
void TAdvtsGameExpGuide::HoldCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ) {
    CCameraCtrl* camera = FindCamera();
    if (!camera || camera->GetMotionType() == CAMWORK_LOOK_AT) return;
    camera->RequestWork(CAMWORK_LOOK_AT, 0, 0);
    const xgVec3 eye = Point(eyeX, eyeY, eyeZ);
    const xgVec3 target = Point(targetX, targetY, targetZ);
    camera->SetOverride(&eye, &target);
}

// Ends the look-at work by marking its task finished instead of deleting it, and leaves a camera
// in any other work alone.
void TAdvtsGameExpGuide::ReleaseCamera() {
    CCameraCtrl* camera = FindCamera();
    if (!camera || camera->GetMotionType() != CAMWORK_LOOK_AT || !camera->GetMotionWork()) return;
    CCameraWork* work = camera->GetMotionWork();
    // The qualified calls reach ApTask's own status, whatever CCameraWork declares under these
    // names.
    work->ApTask::SetStatus(work->ApTask::GetStatus() | GAME_TASK_FINISHED);
}

// The built flag makes repeated calls during one step harmless.
void TAdvtsGameExpGuide::BuildSideGuns() {
    if (m_SideGunsBuilt) return;
    int32_t width = 0;
    int32_t height = 0;
    AppGetScreenSize(&width, &height);
    // Both stand 170 from their screen edge: at a width of 1280 that is x 170 and 1110.
    const float x[2] = {170.0f, static_cast<float>(width - 170)};
    const int32_t scenes[2] = {29, 57};
    for (int32_t i = 0; i < 2; ++i) {
        m_SideGuns[i] = BuildLayout(scenes[i], 115, 122);
        xgMatrix m;
        xgMatrixIdentity(&m);
        const xgVec3 at = Point(x[i], 650.0f, 1.0f);
        xgMatrixSetTranslation(&m, &at);
        m_SideGunItems[i] = ShowLayout(this, m_SideGuns[i], &m);
    }
    // Set even if a layout or item failed, so the build is not tried again every frame.
    m_SideGunsBuilt = 1;
}

void TAdvtsGameExpGuide::RemoveSideGuns() {
    if (!m_SideGunsBuilt) return;
    for (int32_t i = 0; i < 2; ++i) {
        KillTask(m_SideGunItems[i]);
        // The item drew the layout's scene: the layout goes only after it.
        delete m_SideGuns[i];
        m_SideGuns[i] = nullptr;
    }
    m_SideGunsBuilt = 0;
}

// Any earlier layout is deleted first; its item must be gone by then.
void TAdvtsGameExpGuide::BuildTryIt() {
    delete m_TryIt;
    m_TryIt = BuildLayout(76, 112, 119);
    m_TryItItem = ShowLayout(this, m_TryIt, nullptr);
}

// Item before layout, as with the side guns.
void TAdvtsGameExpGuide::RemoveTryIt() {
    KillTask(m_TryItItem);
    delete m_TryIt;
    m_TryIt = nullptr;
}

// Caption states (2, 8, 10) are driven by the main sequencer's step and trial states (4, 6, 12) by
// the timer alone. The state before each one sets it up, and each cleans up its own sequencers
// before moving on.
void TAdvtsGameExpGuide::Main() {
    switch (m_State) {
        case 0: {
            const CSprLayoutSet::SEntry* entry =
                m_Res && m_Res->captions ? m_Res->captions->GetEntry(kCaptionEntry) : nullptr;
            if (entry) m_CaptionItem = TLayoutSeqItem::Create(this, *entry, nullptr);
            if (CCameraCtrl* camera = FindCamera()) camera->SetFlags(-1, 0x10);
            HoldCamera(0.0f, 31.0f, 230.0f, 5.0f, 28.0f, 85.0f);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 1;
            break;
        }
        case 1: {
            CCameraCtrl* camera = FindCamera();
            // Captions wait until the camera work requested in state 0 reports a value; with no
            // camera there is nothing to wait for.
            if (camera && !camera->GetWork20Value()) break;
            if (!camera) {
                // Static, so the warning comes once per program run and not once per demo.
                static bool told = false;
                KoPrintWarningOnce(&told, "explanation demo: no camera controller to hold; the guide goes on\n");
            }
            StartMain(TABLE(kTableA));
            m_State = 2;
            break;
        }
        case 2: {
            const int32_t step = WatchStep();
            CCameraCtrl* camera = FindCamera();
            // True on one frame only, because Tick moves the timer off 0 at the end of it.
            if (step == 0 && m_Timer == 0.0f) CFadeMgr::FadeIn(30);
            // As caption 5 comes in the opening view is let go; the 0x02 flag set here is taken
            // back at step 5.
            if (step == 4 && camera && camera->GetMotionType() == CAMWORK_LOOK_AT) {
                camera->SetFlags(-1, 0x02);
                ReleaseCamera();
            }
            if (step == 5 && camera) camera->SetFlags(~0x02, 0);
            // Ten into the pause after caption 5 both fighters get the shooting set.
            if (step == 7 && m_Timer >= 10.0f) {
                GivePattern(1, 1);
                GivePattern(0, 1);
            }
            if (step == 11 && m_Timer >= 10.0f) GivePattern(1, 2);
            // Caption 7 comes in: fighter 1 goes back to waiting while fighter 0 starts moving.
            if (step == 12) {
                GivePattern(1, 0);
                GivePattern(0, 3);
            }
            if (Done(m_Main)) {
                KillMain();
                m_State = 3;
            }
            Tick();
            break;
        }
        case 3:
            StartSide(0, TABLE(kTableB), 0);
            StartSide(1, TABLE(kTableD), 0);
            StartSide(2, TABLE(kTableE), 0);
            // Stays on through state 5 and the second round of captions; state 6 hands fighter 0
            // back to the AI.
            SetDemoMode(0, TAdvtsDemoController::MODE_LIVE_AIM);
            SetOverlayVisible(1);
            m_Timer = 0.0f;
            m_State = 4;
            break;
        case 4:
            // Tested before Tick, so at a step of 1.0 the phase ends on its 361st frame.
            if (m_Timer >= 360.0f) {
                KillSides();
                m_State = 5;
            }
            Tick();
            break;
        // Second round of the aim trial: other captions, same input mode and overlay.
        case 5:
            StartSide(0, TABLE(kTableB), 0);
            StartSide(1, TABLE(kTableF), 0);
            StartSide(2, TABLE(kTableG), 0);
            m_Timer = 0.0f;
            m_State = 6;
            break;
        case 6:
            if (m_Timer >= 360.0f) {
                KillSides();
                SetDemoMode(0, TAdvtsDemoController::MODE_AI);
                SetOverlayVisible(0);
                m_State = 7;
            }
            Tick();
            break;
        case 7:
            StartMain(TABLE(kTableC));
            m_State = 8;
            break;
        case 8: {
            const int32_t step = WatchStep();
            // Shown while caption 10 runs, steps 4 to 7, and removed as caption 11 comes in.
            if (step == 4) BuildSideGuns();
            if (step == 8) {
                RemoveSideGuns();
                // The model and its view appear 10 into step 8, and both end at step 10, when
                // caption 11 goes out.
                if (m_Timer >= 10.0f) {
                    m_ModelShown = 1;
                    HoldCamera(-156.22f, 18.44f, 97.3f, -45.47f, 20.38f, 1.76f);
                }
            }
            if (step == 10) {
                m_ModelShown = 0;
                ReleaseCamera();
            }
            if (step == 13) GivePattern(0, 4);
            if (step == 15) {
                GivePattern(0, 3);
                GivePattern(1, 5);
            }
            // Sixty into the 240 hold of caption 13.
            if (step == 17 && m_Timer >= 60.0f) GivePattern(0, 6);
            if (step == 20) {
                GivePattern(0, 7);
                GivePattern(1, 7);
            }
            // The model's morph plays once and rests on its last frame.
            if (m_ModelShown && m_ModelFrame < kModelLastFrame) {
                m_ModelFrame += ScreenFrameStep() / 5.0f;
                // Clamped because the steps do not land on 11.5: from 11.4 the next is 11.6.
                if (m_ModelFrame > kModelLastFrame) m_ModelFrame = kModelLastFrame;
            }
            if (Done(m_Main)) {
                KillMain();
                m_State = 11;
            }
            Tick();
            break;
        }
        case 11:
            StartSide(0, TABLE(kTableB), kSeqLoop);
            StartSide(1, TABLE(kTableH), kSeqLoop);
            BuildTryIt();
            // Possible a second time because RemoveSideGuns cleared the built flag at step 8.
            BuildSideGuns();
            SetDemoMode(0, TAdvtsDemoController::MODE_LIVE_PEDALS);
            m_Timer = 0.0f;
            m_State = 12;
            break;
        case 12:
            if (m_Timer >= 300.0f) {
                KillSides();
                RemoveTryIt();
                RemoveSideGuns();
                // Without this fighter 0 would go on following the real pedals through the last
                // caption.
                SetDemoMode(0, TAdvtsDemoController::MODE_AI);
                m_State = 9;
            }
            Tick();
            break;
        case 9:
            StartMain(TABLE(kTableI));
            m_State = 10;
            break;
        case 10:
            // Only the timer reset is wanted here; no action hangs on the step.
            WatchStep();
            if (Done(m_Main)) {
                KillMain();
                // The start task waits for this bit before it fades out.
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 13;
            }
            Tick();
            break;
        default:
            break;
    }
}

void TAdvtsGameExpGuide::Draw() {
    if (!m_ModelShown || !m_Res) return;
    auto* object = dynamic_cast<XgObject*>(m_Res->model);
    XgEnv* env = CRenderLayerMgr::GetEnv(kModelLayer);
    // Selecting comes last, so the layer is touched only when there is a model to draw.
    if (!object || !env || !CRenderLayerMgr::Select(kModelLayer)) return;
    struct Placement {
        float x, y, z, frameScale;
    };
    // The second copy runs 5 percent ahead: at model frame 10 it shows 10.5.
    static const Placement kPlacements[2] = {{-60.0f, 10.0f, 0.0f, 1.0f}, {60.0f, 12.0f, -62.0f, 1.05f}};
    for (const Placement& p : kPlacements) {
        xgMatrix m;
        xgMatrixIdentity(&m);
        const xgVec3 at = Point(p.x, p.y, p.z);
        xgMatrixTranslate(&m, &m, &at);
        xgMatrixRotateY(&m, &m, 0x4000);
        // The frame drives the attached morph motion (the model has no
        // node motion).
        xgObjectSetMorphFrame(object, m_ModelFrame * p.frameScale);
        xgEnvSetMatrix(env, &m);
        xgObjectDraw(object);
    }
}
