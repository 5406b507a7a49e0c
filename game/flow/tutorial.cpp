// The tutorial director: demonstration, stage load, lessons and the end of
// the tutorial scene.
#include "game/flow/tutorial.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/game_main.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_overlay.h"
#include "game/hud/hud_spr.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "media/snd_manager.h"

namespace {

// The constructor sets this pointer and the destructor clears it, but the latter does so only
// while it still names the same object, so a later director is not lost when an older one goes.
// TutorialGet returns null outside that span.
CTutorial2* g_Tutorial = nullptr;
// While a hook is set, the state reads made through View come from it instead of the live
// fighters. Fighter() does not consult it, so calls that change a fighter still need a real one.
TutorialFighterHook g_FighterHook = nullptr;

constexpr const char* kBankRequester = "void CTutorial2::Demo_Init()";
constexpr const char* kBankReleaser = "CTutorial2::~CTutorial2()";
// Demo_Init requests this list, WaitData_Loop waits on it and the destructor releases it, so a
// bank added here takes part in all three. The frame and intro banks are not in it: the
// constructor only tests whether the frame bank is ready.
constexpr int32_t kLessonBanks[5] = {197, 198, 106, 107, 108};
constexpr int32_t kFrameBank = 194;
constexpr int32_t kLessonBank = 198;
constexpr int32_t kIntroBank = 193;
constexpr int32_t kStageBank = 197;
constexpr int32_t kClearReason = 11;
constexpr float kClearValue = 120.0f;
constexpr int32_t kPlayerSide = 0, kRivalSide = 1;
constexpr int32_t kGameMainPlaying = 12;
// Fighter action states the lessons wait for.
constexpr int32_t kBaseWait = 2, kBaseAttack = 4, kBaseHide = 5, kHeadShot = 15;
// The zoom a sight held on the rival engages: the fighter is out of its
// cover and aiming as in kBaseAttack.
constexpr int32_t kZoom = 34;
constexpr uint32_t kSightSe = 0x800027E8u;
constexpr uint32_t kSuccessSe1 = 0x800027D7u, kSuccessSe2 = 0x800027BCu;
constexpr uint32_t kFailureSe = 0x800027C5u;
// The rival of the lessons.
constexpr SZpParticipant kRival{12, 0, 1, 1, 2, 65, 0};
constexpr int32_t kDrawPriority = 2000;
// The lesson bank's hint of the pedals.
constexpr int32_t kPedalHint = 17;

// The demonstration's captions: shown after, closed after, bank 194 animation.
struct SCaption {
    float show, close;
    int32_t animation;
};
// Both times are read against m_StateTimer, which stands still while a caption pauses the fight.
// The first caption appears at 20, holds the fight for 60 frames, lets it run again from 20 and
// starts to close at 30. At a time scale of 1 it has then stood for 70 frames in all.
constexpr SCaption kCaptions[4] = {{20, 30, 0}, {110, 205, 3}, {230, 260, 2}, {295, 455, 4}};

float Delta() { return AppGetFrameDelta(); }
// Message and caption holds use this, while lesson and step timers use Delta(). At a time scale of
// 0.5 a hold of 60 lasts twice as many frames, but the lesson's own limit is not stretched.
float ScaledDelta() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Returns false, with the output untouched, when the side has no fighter; View has blanked it
// beforehand. A fighter without a base reads as hide id 0 and cover hit points -1, so a lesson can
// go on without asking for the base itself.
bool ReadFighter(int32_t side, STutorialFighterView* out) {
    if (g_FighterHook) return g_FighterHook(side, out);
    CZp* zp = CCharaMgr::GetZpBySide(side);
    if (!zp) return false;
    out->stateId = zp->GetActionStateId();
    out->hitReacting = zp->IsHitReacting();
    out->moving = zp->IsMoving();
    out->down = zp->IsDown();
    CGimBase* base = zp->GetBase();
    out->hideId = base ? base->GetHideId() : 0;
    out->noteGimmick = zp->IsNoteGimmick();
    out->zoom = zp->IsZoomCondition();
    out->coverHp = base ? base->GetHp() : -1;
    return true;
}

#define TUTORIAL_STATE(id, name, start, loop, end) \
    SState<CTutorial2> { "CTutorial2::" name, id, nullptr, start, loop, end, 1, 0 }

using T = CTutorial2;
// SetState uses the id as an index, so an entry's place must equal its id, and NextStep walks the
// table in order: start, demonstration, blackout, bank wait, entry to the stage, lessons, end.
// End_Loop does not call NextStep, so the walk stops at entry 16. Reordering the lessons means
// renumbering them here, and the test for phase 5 in Prepare depends on where the stage entry
// stands.
const SState<CTutorial2> kStates[CTutorial2::kStateCount] = {
    TUTORIAL_STATE(0, "Dummy", nullptr, nullptr, nullptr),
    TUTORIAL_STATE(1, "Start", &T::Start_Start, &T::Start_Loop, &T::Start_End),
    TUTORIAL_STATE(2, "Demo", &T::Demo_Init, &T::Demo_Loop, &T::Demo_End),
    TUTORIAL_STATE(3, "BlackOut", &T::BlackOut_Start, &T::BlackOut_Loop, &T::BlackOut_End),
    TUTORIAL_STATE(4, "WaitData", nullptr, &T::WaitData_Loop, nullptr),
    TUTORIAL_STATE(5, "Practice", &T::Practice_Start, &T::Practice_Loop, &T::Practice_End),
    TUTORIAL_STATE(6, "Kamae01", &T::Kamae01_Start, &T::Kamae01_Loop, &T::Kamae01_End),
    TUTORIAL_STATE(7, "Hide", &T::Hide_Start, &T::Hide_Loop, &T::Hide_End),
    TUTORIAL_STATE(8, "RightPedal", &T::RightPedal_Start, &T::RightPedal_Loop, &T::RightPedal_End),
    TUTORIAL_STATE(9, "Mieru", &T::Mieru_Start, &T::Mieru_Loop, &T::Mieru_End),
    TUTORIAL_STATE(10, "Kamae03", &T::Kamae03_Start, &T::Kamae03_Loop, nullptr),
    TUTORIAL_STATE(11, "Haikei", &T::Haikei_Start, &T::Haikei_Loop, &T::Haikei_End),
    TUTORIAL_STATE(12, "Bikkuri", &T::Bikkuri_Start, &T::Bikkuri_Loop, nullptr),
    TUTORIAL_STATE(13, "Zoom", &T::Zoom_Start, &T::Zoom_Loop, nullptr),
    TUTORIAL_STATE(14, "HeadShot", &T::HeadShot_Start, &T::HeadShot_Loop, &T::HeadShot_End),
    TUTORIAL_STATE(15, "CounterShot", &T::CounterShot_Start, &T::CounterShot_Loop, &T::CounterShot_End),
    TUTORIAL_STATE(16, "End", &T::End_Start, &T::End_Loop, nullptr),
    TUTORIAL_STATE(17, "Kamae02", nullptr, nullptr, nullptr),
};
#undef TUTORIAL_STATE

}  // namespace

void TutorialSetFighterHook(TutorialFighterHook hook) { g_FighterHook = hook; }

CTutorial2* TutorialGet() { return g_Tutorial; }

void TutorialSceneCreate(CCtrlGenerate* playRoot) {
    if (!CTutorial2::Create(playRoot)) KoPrintWarning("tutorial: the director could not be made\n");
}

// --- CTutorial2Model

void CTutorial2Model::Update() {
    // A hidden model keeps its m_Time, so its pulse goes on from where it stopped when it is shown
    // again. The angle gains 65536 for every 30 units of time.
    if (!IsVisible()) return;
    m_Time += Delta();
    m_Strength = xgCos(static_cast<int32_t>(m_Time * 65536.0f / 30.0f));
    CModelObj::Update();
}

void CTutorial2Model::Draw() {
    if (!IsVisible() || !GetObject()) return;
    XgEnv* env = CRenderLayerMgr::GetEnv(CRenderLayerMgr::GetCurrentIndex());
    XgAttr* attr = env ? xgEnvEditAttr(env) : nullptr;
    if (!attr) return;
    const XgAttr saved = *attr;
    // A flat colour laid over the model at a pulsing strength.
    attr->flags |= XG_ATTR_DIFFUSE_OVERRIDE | XG_ATTR_ALPHA_OVERRIDE;
    attr->color[0] = attr->color[1] = attr->color[2] = 1.0f;
    attr->alpha = 0.6f * m_Strength;
    CModelObj::Draw();
    // The attributes belong to the layer's environment, not to this model. Without putting the
    // saved copy back, whatever is drawn next in the layer would keep the white override and its
    // alpha. The pointer is asked for again after the draw instead of reusing the earlier one.
    if ((attr = xgEnvEditAttr(env)) != nullptr) *attr = saved;
}

// --- Construction

CTutorial2::CTutorial2(ApTask* parent) : CGameTask(parent), m_PlayRoot(parent) {
    m_Machine.Init(this);
    m_Phase = 1;
    // Without this bank the director still runs: the caption and frame just get no resource, and
    // the states advance on their timers and inputs as before.
    if (CDataBank::IsReady(kFrameBank) && m_FrameRes.Load(kFrameBank, 6, 5)) {
        m_Caption.SetRes(&m_FrameRes);
        m_Caption.SetUnscaledTime(1);
        m_Frame.SetRes(&m_FrameRes);
        m_Frame.SetAnimation(kFrameBank, 1);
        m_Frame.SetPriority(kDrawPriority);
    }
    m_OverallTimer = kOverallFrames;
    g_Tutorial = this;
    // The machine must have been initialised before a state is made pending. m_Phase was set to 1
    // above to match this id, since NextStep counts on from m_Phase and not from the machine's
    // current state.
    SetState(1);
    OverlaySetValueA(0);
    // The first pass runs inside the constructor, so the timer, the input records and the machine
    // have already gone through one frame when creation returns.
    Prepare();
}

CTutorial2::~CTutorial2() {
    // What draws from the lesson banks goes before the banks may.
    for (CModelObj* m : {&m_Intro[0], &m_Intro[1], &m_StageModel}) m->Release();
    m_RivalMark.Release();
    m_CoverMark.Release();
    for (CScneObj* o : {&m_Caption, &m_Frame, &m_MessagePanel, &m_HintPanel, &m_Pointer, &m_Pedals[0], &m_Pedals[1],
                        &m_SuccessPanel, &m_FailurePanel, &m_Strip})
        o->ReleaseAnimation();
    m_LessonRes.Release();
    m_FrameRes.Release();
    // Releases are matched to the requests in Demo_Init. A director destroyed before the
    // demonstration has requested nothing and must not release banks that others may hold.
    if (m_BanksRequested)
        for (int32_t bank : kLessonBanks) CDataBank::Release(kBankReleaser, bank);
    // The scene can end behind a black screen, as End_Loop fades out, so the fade is lifted here
    // for whatever comes next.
    CFadeMgr::FadeIn(0);
    if (g_Tutorial == this) g_Tutorial = nullptr;
}

CTutorial2* CTutorial2::Create(ApTask* parent) { return GameTaskCreate<CTutorial2>(parent); }

void CTutorial2::SetState(int32_t id) {
    if (id < 0 || id >= kStateCount) return;
    m_Machine.SetPending(kStates[id]);
}

// The new state is only made pending, so the code after this call in the same loop still runs.
// With m_Phase at 5 it becomes 6 and Kamae01 is queued. Call it once per step: a second call in
// the same frame would count m_Phase on again and skip a lesson.
void CTutorial2::NextStep() {
    const int32_t old = m_Phase;
    m_Phase = old + 1;
    if (old < kStateCount - 1) {
        SetState(m_Phase);
        AppTrace("tutorial step %d", m_Phase);
    }
}

// --- Frame

void CTutorial2::Prepare() {
    // Both records start blank each frame, so a fighter gets only what the running state copies or
    // makes up for it. A pedal or trigger set by a loop therefore lasts one frame, and a loop that
    // passes nothing leaves the player without control.
    m_PlayerInput = SNetInput{};
    m_RivalInput = SNetInput{};
    if (!CNetLinkData::ReadInput(&m_RealInput, 0)) m_RealInput = SNetInput{};
    m_OverallTimer -= Delta();
    // The overall timer also runs down through the demonstration and the loading, but it and START
    // end the scene only from phase 5 on. Before that START skips the demonstration, in Demo_Loop.
    // Clearing does not change the state, so the lesson goes on running until the scene is taken
    // down.
    if (m_Phase >= 5 && (m_RealInput.start || m_OverallTimer < 0.0f)) ClearScene();
    // A state starts at sub-step 0, before its start and first loop run,
    // and with none of its pedals passed yet.
    if (m_Machine.GetCurrent().lock < m_Machine.GetPending().priority) {
        m_SubStep = 0;
        m_PedalPassed = 0;
    }
    m_Machine.Update();
}

void CTutorial2::ClearScene() {
    PlayScene::SetCleared(kClearReason, kClearValue);
    m_Cleared = 1;
}

void CTutorial2::Main() {
    const float dt = ScaledDelta();
    m_Caption.Animate();
    m_Frame.Animate();
    m_StageModel.Update();
    // The hint panel has four states: 0 hidden, 1 opening, 2 held at frame 20, 3 closing. It is
    // animated only in 1 and 3, which is what holds it still in 2. HideHint starts the closing
    // part at frame 80.
    if (m_HintState == 1 && m_HintPanel.GetFrame() > 20.0f) {
        m_HintPanel.SetFrame(20.0f);
        m_HintState = 2;
    }
    if (m_HintState == 3 && m_HintPanel.IsEnd()) {
        m_HintState = 0;
        m_HintPanel.SetVisible(0);
    }
    UpdateMessage(dt);
    if (m_HintState == 1 || m_HintState == 3) m_HintPanel.Animate();
    m_Pointer.Animate();
    for (CScneObj& p : m_Pedals) p.Animate();
    m_SuccessPanel.Animate();
    m_FailurePanel.Animate();
    m_Strip.Animate();
    if (m_SuccessPanel.IsEnd()) m_SuccessPanel.SetVisible(0);
    if (m_FailurePanel.IsEnd()) m_FailurePanel.SetVisible(0);
    m_RivalMark.Update();
    m_CoverMark.Update();
    // PauseForMessage takes the director itself out of the pause, so this model would go on moving
    // while the fight stands still. The m_Pause test stops it along with the fight.
    if (!m_Pause) m_Intro[0].Update();
    m_Intro[1].Update();
    // PassPlayerAim raises m_Sight and this function clears it at its end, so the sight stays on
    // only while a state passes the aim every frame. Comparing it with the previous frame makes
    // the sound play once when the aim comes on, not on every frame.
    if (m_Sight != m_PreviousSight) {
        if (m_Sight) {
            OverlaySetValueA(1);
            SndPlaySe(kSightSe);
        } else {
            OverlaySetValueA(0);
        }
    }
    m_PreviousSight = m_Sight;
    m_Sight = 0;
}

void CTutorial2::UpdateMessage(float dt) {
    switch (m_MessagePhase) {
        case 1:
            m_MessagePanel.Animate();
            // The hold time is not counted while the panel opens, so it is measured from the fully
            // open panel. A time of 0 or less cuts the opening short.
            if (m_MessageTime <= 0.0f || m_MessagePanel.IsEnd()) {
                m_MessagePanel.SetAnimIndex(1);
                m_MessagePanel.SetFrame(0.0f);
                m_MessagePhase = 2;
            }
            break;
        case 2:
            m_MessagePanel.Animate();
            m_MessageTime -= dt;
            // Phase 2 lasts until the time drops below 0: with a hold of 60 and steps of 1, the
            // 60th step leaves 0 and the 61st starts the closing animation. Phase 3 has no exit
            // here; IsMessageDone reads its end, and the next ShowMessage starts again at phase 1.
            if (m_MessageTime < 0.0f) {
                m_MessagePanel.SetAnimIndex(2);
                m_MessagePanel.SetFrame(0.0f);
                m_MessagePhase = 3;
            }
            break;
        case 3:
            m_MessagePanel.Animate();
            break;
        default:
            break;
    }
}

void CTutorial2::Draw() {
    if (CRenderLayerMgr::Select(13)) {
        m_Caption.Draw();
        m_Frame.Draw();
        m_HintPanel.Draw();
        m_MessagePanel.Draw();
        m_Pointer.Draw();
        for (CScneObj& p : m_Pedals) p.Draw();
        m_SuccessPanel.Draw();
        m_FailurePanel.Draw();
        if (m_Strip.HasAnimation()) {
            const float width = (CBackupMgr::IsVgaLayout() ? 929.0f : 1858.0f) / 5.0f;
            // Eleven copies of the strip are laid side by side, one width apart. In the wide
            // layout the width is 1858 / 5 = 371.6, so the offsets run from -1858 to 1858; the VGA
            // layout uses half of that.
            for (int32_t i = -5; i <= 5; ++i) {
                xgMatrix m;
                xgMatrixIdentity(&m);
                m.m[12] = width * static_cast<float>(i);
                m_Strip.SetMatrix(m);
                m_Strip.Draw();
            }
        }
    }
    if (!CRenderLayerMgr::Select(4)) return;
    ApplyStageLighting(4, 0, 0.0f, 0.0f, 0.0f);
    // The matrices are taken from the rival and from its current cover on every draw, so both
    // marks follow when the rival moves or changes cover. Without a rival neither is drawn.
    if (CZp* rival = CCharaMgr::GetZpBySide(kRivalSide)) {
        xgMatrix world;
        rival->GetWorldMatrix(&world);
        m_RivalMark.SetMatrix(world.m);
        m_RivalMark.Draw();
        if (CGimBase* cover = rival->GetBase()) {
            m_CoverMark.SetMatrix(cover->GetMatrix()->m);
            m_CoverMark.Draw();
        }
    }
    m_Intro[0].Draw();
    m_Intro[1].Draw();
    m_StageModel.Draw();
}

// --- Fighters

CZp* CTutorial2::Fighter(int32_t side, const char* step) {
    CZp* zp = CCharaMgr::GetZpBySide(side);
    // The flag is shared with View, so a missing fighter is reported once per side however many
    // steps ask for it. The step named in the warning is the first that needed it.
    if (!zp && !m_ToldAbsent[side & 1]) {
        m_ToldAbsent[side & 1] = 1;
        KoPrintWarning("tutorial: no %s fighter (a failed load); %s and the steps that need it are skipped\n",
                       side == kPlayerSide ? "player" : "rival", step);
    }
    return zp;
}

bool CTutorial2::View(int32_t side, STutorialFighterView* out, const char* step) {
    *out = STutorialFighterView{};
    if (ReadFighter(side, out)) return true;
    if (!m_ToldAbsent[side & 1]) {
        m_ToldAbsent[side & 1] = 1;
        KoPrintWarning("tutorial: no %s fighter (a failed load); %s and the steps that need it are skipped\n",
                       side == kPlayerSide ? "player" : "rival", step);
    }
    return false;
}

// A missing fighter answers true, here and in the other yes-or-no tests below. They are used as
// the conditions a step waits for, so a failed load lets the lesson pass instead of holding it for
// good. Turning one of them into a plain read would make such a wait endless.
bool CTutorial2::InState(int32_t side, int32_t state, const char* step) {
    STutorialFighterView v;
    return !View(side, &v, step) || v.stateId == state;
}

bool CTutorial2::OutOfCover(const char* step) {
    STutorialFighterView v;
    return !View(kPlayerSide, &v, step) || v.stateId == kBaseAttack || v.stateId == kZoom;
}

bool CTutorial2::HitReacting(int32_t side, const char* step) {
    STutorialFighterView v;
    return !View(side, &v, step) || v.hitReacting;
}

bool CTutorial2::Moving(int32_t side, const char* step) {
    STutorialFighterView v;
    return !View(side, &v, step) || v.moving;
}

bool CTutorial2::AtCover(int32_t side, int32_t hideId, const char* step) {
    STutorialFighterView v;
    return !View(side, &v, step) || v.hideId == hideId;
}

// A fighter advances with its right pedal; `whenStill` presses it only
// while the fighter is not moving.
void CTutorial2::Advance(int32_t side, int32_t whenStill) {
    // The pedal goes into this frame's record only. A caller that wants the fighter to keep going
    // must call again each frame, as RivalToCover does until the cover is reached.
    STutorialFighterView v;
    if (!View(side, &v, "the advance")) return;
    if (whenStill && v.moving) return;
    SNetInput* in = side == kPlayerSide ? &m_PlayerInput : &m_RivalInput;
    in->pedalRight = 1;
    in->pedalRightHeld = 1;
}

int32_t CTutorial2::Ammo() const { return PlayerStatus::GetBullets(0); }

void CTutorial2::SetAmmo(int32_t bullets) {
    if (CZp* zp = Fighter(kPlayerSide, "the magazine")) zp->SetAmmo(bullets);
}

void CTutorial2::RefillAmmo() {
    if (CZp* zp = Fighter(kPlayerSide, "the magazine")) zp->SetAmmo(zp->GetMagazineSize());
}

// Aims an input record at a fighter's point 2 through a view's camera.
void CTutorial2::AimAt(SNetInput* in, int32_t fromView, int32_t targetSide, int32_t offset) {
    // The gun counts as on the screen even when the target or the camera is missing. The position
    // then stays as the record had it, which is 0, 0 after Prepare unless the state has already
    // passed an aim.
    in->onScreen = 1;
    CZp* target = Fighter(targetSide, "the aim");
    XgCamera* camera = CCameraCtrl::GetViewCamera(fromView);
    if (!target || !camera) return;
    xgVec3 point;
    target->GetPointPosition(&point, 2);
    int32_t x = 0, y = 0;
    const float p[4] = {point.x, point.y, point.z, 1.0f};
    AppProjectToScreen(&x, &y, camera, p);
    // Only AssistAim asks for this offset. Its shots scatter around the target and may miss, so it
    // goes on firing until the lesson's condition is met. RivalAim and the zoom lesson's help aim
    // exactly.
    if (offset) {
        x += xgRand(60) - 30;
        y += xgRand(60) - 30;
    }
    in->x = static_cast<int16_t>(x);
    in->y = static_cast<int16_t>(y);
}

// A trigger press once every base + random(spread) frames.
bool CTutorial2::Press(float* timer, float base, float spread) {
    *timer -= Delta();
    // A timer that starts at 0 fires on the first call. The next interval is set from scratch, not
    // added to what was left, and time is counted only on frames when the caller asks. With 30 and
    // 30, the rival's presses are 30 frames plus xgRandf(30) apart.
    if (*timer > 0.0f) return false;
    *timer = base + xgRandf(spread);
    return true;
}

// The timer goes on falling below 0 and the answer stays true until the caller sets it again.
// Haikei_Loop relies on this to measure a second, longer wait with the same timer.
bool CTutorial2::Elapsed(float* timer) {
    *timer -= Delta();
    return *timer <= 0.0f;
}

// The lesson timer runs while the fight runs.
void CTutorial2::TickLesson() {
    if (!m_Pause) m_LessonTimer -= Delta();
}

bool CTutorial2::CameraPhaseReached(int32_t view) {
    // As with a missing fighter, a missing controller counts as reached, since the lessons would
    // otherwise wait for a phase that cannot come.
    if (!CCameraCtrl::GetCtrl(view)) {
        if (!m_ToldNoCamera) {
            m_ToldNoCamera = 1;
            KoPrintWarning("tutorial: no camera controller of view %d; the waits for its zoom phase are skipped\n",
                           view);
        }
        return true;
    }
    return CtrlGenerateGetCameraPhase(view) == 3;
}

void CTutorial2::ShowGuides(int32_t on) { HudSetGuides12Visible(on); }

// The works the tutorial requests (17, the demonstration, and 20, the pedal
// lesson's) are motion works: finishing the motion work lets the controller
// reap it and go back to its fight camera. Finishing the main work instead
// left the demonstration's camera, far outside the room, on every lesson.
void CTutorial2::FinishCameraWork(int32_t view) {
    CCameraCtrl* c = CCameraCtrl::GetCtrl(view);
    if (CCameraWork* work = c ? c->GetMotionWork() : nullptr) work->SetStatus(work->GetStatus() | GAME_TASK_FINISHED);
}

// Both views hold their current work and recompute (hold) or return to the
// controller's own choice.
void CTutorial2::SetViewFlags(int32_t hold) {
    // The hold is set in WaitData_Loop, while the rival and the stage model are made behind the
    // black screen, and released in Practice_Loop once the fade in is over.
    for (int32_t view = 0; view < 2; ++view) {
        if (hold) {
            CCameraView::SetFlagsOf(view, -1, 0x12);
        } else {
            CCameraView::SetFlagsOf(view, ~0x12, 0);
        }
    }
}

// --- Lesson operations

void CTutorial2::ShowMessage(int32_t n, float time) {
    AppTrace("tutorial message %d", n);
    m_Message = n;
    m_MessageTime = time;
    m_MessagePhase = 1;
    m_MessagePanel.SetAnimation(kLessonBank, n);
    m_MessagePanel.SetPriority(kDrawPriority);
}

// This stays true once the closing animation has ended, until another ShowMessage. A step that
// shows a new message must move to its next sub-step in the same pass, or it would start the
// message over on every frame.
bool CTutorial2::IsMessageDone() const { return m_MessagePhase == 3 && m_MessagePanel.IsEnd(); }

void CTutorial2::ShowHint(int32_t n) {
    AppTrace("tutorial hint %d", n);
    m_Hint = n;
    m_HintState = 1;
    m_HintPanel.SetAnimation(kLessonBank, n);
    m_HintPanel.SetVisible(1);
}

void CTutorial2::HideHint() {
    // A hint already closing or hidden is left alone, so a second call does not start the closing
    // part again. The pointer is hidden in either case, and clearing m_PointerShown lets
    // UpdateArrowHint start it anew in the next step.
    if (m_HintState == 1 || m_HintState == 2) {
        m_HintState = 3;
        m_HintPanel.SetFrame(80.0f);
    }
    m_Pointer.SetVisible(0);
    m_PointerShown = 0;
}

void CTutorial2::PauseForMessage() {
    // The order matters: the director is itself a child of the play root, so it must be resumed
    // after the whole tree is paused. Otherwise the state loop that closes the message and resumes
    // the fight would stand still too.
    AppPauseTaskTree(m_PlayRoot);
    AppResumeTaskTree(this);
    HudResume();
    m_Pause = 1;
}

// This can be called with no pause on; several start and end functions do so to make sure that the
// fight is running, whichever way the step before was left.
void CTutorial2::ResumeAfterMessage() {
    m_Pause = 0;
    AppResumeTaskTree(m_PlayRoot);
}

// With forceOnScreen the fighter stays out aiming even when the real gun points off the screen, at
// the last position read. It also raises m_Sight for this frame, which Main turns into the sight
// overlay.
void CTutorial2::PassPlayerAim(int32_t forceOnScreen) {
    m_PlayerInput.x = m_RealInput.x;
    m_PlayerInput.y = m_RealInput.y;
    m_PlayerInput.onScreen = forceOnScreen ? 1 : m_RealInput.onScreen;
    m_Sight = 1;
}

void CTutorial2::PassPlayerInput(int32_t forceOnScreen) {
    PassPlayerAim(forceOnScreen);
    // The test is on the real gun, not on the forced flag: a trigger pulled while pointing off the
    // screen is dropped, although the fighter may be told that the gun is on it.
    if (m_RealInput.onScreen) {
        m_PlayerInput.trigger = m_RealInput.trigger;
        m_PlayerInput.triggerHeld = m_RealInput.triggerHeld;
    }
}

void CTutorial2::PassPedals(int32_t right, int32_t left) {
    if (right) {
        m_PlayerInput.pedalRight = m_RealInput.pedalRight;
        m_PlayerInput.pedalRightHeld = m_RealInput.pedalRightHeld;
    }
    if (left) {
        m_PlayerInput.pedalLeft = m_RealInput.pedalLeft;
        m_PlayerInput.pedalLeftHeld = m_RealInput.pedalLeftHeld;
    }
    NotePedalPassed();
}

// This looks at the record handed to the fighter, so a pedal pressed by the director counts as
// much as the player's own. The note lasts for the rest of the state; Prepare clears it when the
// next one begins.
void CTutorial2::NotePedalPassed() {
    const SNetInput& in = m_PlayerInput;
    if (in.pedalRight || in.pedalRightHeld || in.pedalLeft || in.pedalLeftHeld) m_PedalPassed = 1;
}

void CTutorial2::RivalAim(int32_t fire) {
    AimAt(&m_RivalInput, 1, kPlayerSide, 0);
    // The interval timer is carried over from lesson to lesson, so after a spell without fire the
    // rival may shoot on the first frame that allows it. The trigger is down for a single frame.
    if (fire && Press(&m_RivalFire, 30.0f, 30.0f)) {
        m_RivalInput.trigger = 1;
        m_RivalInput.triggerHeld = 1;
    }
}

void CTutorial2::AssistAim() {
    // Once the director shoots for the player the lesson can no longer count as a success, and
    // only BeginLesson sets the flag back. An empty magazine is given one bullet each time, so the
    // help does not run dry before it hits.
    m_ResultFlag = 0;
    AimAt(&m_PlayerInput, 0, kRivalSide, 1);
    if (Ammo() <= 0) SetAmmo(1);
    if (Press(&m_AssistFire, 5.0f, 20.0f)) {
        m_PlayerInput.trigger = 1;
        m_PlayerInput.triggerHeld = 1;
    }
}

void CTutorial2::ShowResult() {
    // The flag is cleared when time runs out or the director helps, so one call serves both
    // endings: a lesson finished by help is shown and counted as a failure but still moves on.
    if (!m_ResultFlag) {
        ShowFailure();
        return;
    }
    ++m_Successes;
    AppTrace("tutorial success %d", m_Successes);
    m_SuccessPanel.SetAnimation(kLessonBank, 1);
    m_SuccessPanel.SetVisible(1);
    SndPlaySe(kSuccessSe1);
    SndPlaySe(kSuccessSe2);
    m_MessagePanel.SetVisible(0);
    m_HintPanel.SetVisible(0);
}

void CTutorial2::ShowFailure() {
    ++m_Failures;
    AppTrace("tutorial failure %d", m_Failures);
    m_FailurePanel.SetAnimation(kLessonBank, 0);
    m_FailurePanel.SetVisible(1);
    SndPlaySe(kFailureSe);
    m_MessagePanel.SetVisible(0);
    m_HintPanel.SetVisible(0);
}

void CTutorial2::OpenPanel() {
    m_PanelOpen = 1;
    m_Frame.SetAnimIndex(1);
    m_Frame.SetFrame(0.0f);
    HudSetVisible(1);
}

void CTutorial2::ClosePanel() {
    m_PanelOpen = 0;
    m_Frame.SetAnimIndex(2);
    m_Frame.SetFrame(0.0f);
    HudSetVisible(1);
}

// This jumps to frame 100 of the closing animation instead of playing it, and hides the HUD, which
// ClosePanel leaves shown. Demo_Init uses it because the demonstration starts without the panel.
void CTutorial2::ClosePanelNow() {
    m_PanelOpen = 0;
    m_Frame.SetAnimIndex(2);
    m_Frame.SetFrame(100.0f);
    HudSetVisible(0);
}

// The pointer hint goes by the lesson table ("pointer hint animation n when
// under 300 frames are left"): once fewer than 300 frames
// are left on the lesson timer, bank 198 animation n plays on the pointer,
// again whenever it has ended, wherever the gun points. (The rule told for
// the operation itself, the pointer after 300 frames with the gun off the
// screen, could never show the Hide lesson's hint: the gun off the screen is
// what ends that step.)
void CTutorial2::UpdateArrowHint(int32_t animation) {
    if (!(m_LessonTimer < kPointerHintFrames)) return;
    if (m_PointerShown && !m_Pointer.IsEnd()) return;
    m_Pointer.SetAnimation(kLessonBank, animation);
    m_Pointer.SetVisible(1);
    m_PointerShown = 1;
    m_PointerHint = animation;
    ++m_PointerPlays;
}

// Each lesson starts as a success until something clears the flag. TickLesson does not count while
// the fight is paused, so reading the opening message costs the player no time.
void CTutorial2::BeginLesson(float frames) {
    m_LessonTimer = frames;
    m_ResultFlag = 1;
}

bool CTutorial2::ShootOrAssist(int32_t forceOnScreen) {
    // Below 0 the player's own gun is no longer passed and the director takes over until the
    // target is hit. That way a lesson ends even when nobody is playing.
    if (m_LessonTimer < 0.0f) {
        AssistAim();
        return false;
    }
    PassPlayerInput(forceOnScreen);
    return true;
}

bool CTutorial2::RivalToCover(int32_t hideId, const char* step) {
    STutorialFighterView v;
    if (View(kRivalSide, &v, step)) {
        // What the rival does while it is sent on, each change once.
        const int32_t seen[3] = {v.stateId, v.hideId, v.moving};
        if (seen[0] != m_TracedRival[0] || seen[1] != m_TracedRival[1] || seen[2] != m_TracedRival[2])
            AppTrace("tutorial rival state %d cover %d moving %d", seen[0], seen[1], seen[2]);
        for (int32_t i = 0; i < 3; ++i) m_TracedRival[i] = seen[i];
    }
    if (AtCover(kRivalSide, hideId, step)) return true;
    // The pedal is pressed only while the rival stands still, and the test above is made again
    // each frame, so it goes on from cover to cover until its base has the wanted id.
    Advance(kRivalSide, 1);
    return false;
}

bool CTutorial2::PedalPromptDone(int32_t right, int32_t left) {
    PassPedals(right, left);
    // The prompt ends when its message has closed or when the player presses a pedal the lesson
    // asks for. PassPedals has already handed that press to the fighter, so an early player loses
    // nothing by not waiting.
    if (!IsMessageDone() && !(right && m_RealInput.pedalRight) && !(left && m_RealInput.pedalLeft)) return false;
    ShowHint(kPedalHint);
    return true;
}

// The director presses the lesson's pedal (the right one, else the left)
// in the player's place.
void CTutorial2::StepOnPedalForPlayer(int32_t right) {
    if (right) {
        m_PlayerInput.pedalRight = 1;
        m_PlayerInput.pedalRightHeld = 1;
    } else {
        m_PlayerInput.pedalLeft = 1;
        m_PlayerInput.pedalLeftHeld = 1;
    }
    NotePedalPassed();
}

// The step is the fighter's move on the lesson's pedal: a move it was
// already making when the lesson began (a walk back to its own cover's
// stand point after a hit, say, held on through the paused messages) is not
// one, or the lesson would judge a player who never stepped on a pedal.
bool CTutorial2::PedalStepTaken(int32_t right, int32_t left, const char* step) {
    PassPedals(right, left);
    // When time is up the pedal is pressed on every frame until the fighter moves, and the lesson
    // is marked as failed.
    if (m_LessonTimer < 0.0f) {
        m_ResultFlag = 0;
        StepOnPedalForPlayer(right);
    }
    // With no player fighter Moving answers true, so the step then ends at the first pedal press
    // or when the lesson timer runs out.
    return Moving(kPlayerSide, step) && m_PedalPassed;
}

bool CTutorial2::StepToCover(int32_t right, int32_t left, int32_t hideId, int32_t state, const char* step) {
    STutorialFighterView v;
    if (!View(kPlayerSide, &v, step)) return true;
    // A fighter that arrives with its gun on the screen comes out at once
    // and never waits there: standing out of that cover counts as arrived,
    // or a player who keeps aiming would hold the lesson for good.
    const bool standing = state < 0 || v.stateId == state ||
                          (state == kBaseWait && (v.stateId == kBaseAttack || v.stateId == kZoom));
    // A state below 0 means that any stance will do, as in the pedal lesson. Still moving does not
    // count as arrived, even when the base already has the wanted id.
    if (!v.moving && v.hideId == hideId && standing) return true;
    // A first step may only take the fighter back to its own cover's stand
    // point: the lesson's pedal still passes, and once the lesson timer has
    // run out the director steps on it whenever the fighter stands still.
    PassPedals(right, left);
    if (m_LessonTimer < 0.0f && !v.moving && v.hideId != hideId) StepOnPedalForPlayer(right);
    return false;
}

// --- States 1-4: start, demonstration, blackout, data

void CTutorial2::Start_Start() {
    SetFlags(GetFlags() | KO_TASK_SKIP_DRAW);
    CFadeMgr::FadeOut(0);
}

void CTutorial2::Start_Loop() {
    // The director stays undrawn behind a full fade until the main game reaches its playing state;
    // Start_End then allows drawing again.
    if (AppGetGameMainState() == kGameMainPlaying) NextStep();
}

void CTutorial2::Start_End() {
    // Only the check is wanted here: a missing player is reported at the outset, and the pointer
    // is not used.
    Fighter(kPlayerSide, "the player's placement");
    m_Intro[0].Load(kIntroBank, 1);
    m_Intro[1].Load(kIntroBank, 0);
    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[14] = 12.823f;
    m_Intro[1].SetMatrix(m.m);
    ShadowMgr::Enable(0);
    ShadowMgr::Enable(1);
    SetFlags(GetFlags() & ~KO_TASK_SKIP_DRAW);
    CFadeMgr::FadeOut(10);
    HudSetLowLifeRatio(0.8f);
    ShowGuides(0);
    HudSetTimerVisible(0);
}

void CTutorial2::Demo_Init() {
    GameTimerStop();
    // The player's gun is hidden for the pose and shown again in Practice_Start, so skipping the
    // demonstration must still pass through that state. START does so, because it only moves on to
    // the blackout.
    if (CZp* player = Fighter(kPlayerSide, "the demonstration pose")) {
        player->RequestTutorial();
        if (CZpAttach* gun = player->GetAttachment(0)) gun->SetModelVisible(0);
    }
    m_Intro[0].Load(kIntroBank, 4);
    xgMatrix m;
    xgMatrixIdentity(&m);
    // The model and the camera override are both placed at z 500, away from the stage.
    // BlackOut_End moves the model back and finishes the camera work once the screen is black.
    m.m[14] = 500.0f;
    m_Intro[0].SetMatrix(m.m);
    HudSetVisible(0);
    if (CCameraCtrl* c = CCameraCtrl::GetCtrl(0)) {
        const xgVec3 eye{0.0f, 0.0f, 500.0f, 1.0f};
        c->SetOverride(&eye, &eye);
        c->RequestWork(17, 0, 0);
    }
    CFadeMgr::FadeIn(1);
    ClosePanelNow();
    // The lesson banks load while the demonstration plays, so WaitData_Loop has little or nothing
    // left to wait for if it is watched to the end.
    for (int32_t bank : kLessonBanks) CDataBank::Request(kBankRequester, bank);
    m_BanksRequested = 1;
    OverlaySetValueA(0);
    m_StateTimer = 0.0f;
    m_DemoPanel = 0;
    m_CaptionPhase = 0;
}

void CTutorial2::UpdateCaption() {
    if (m_DemoPanel >= 4) return;
    const SCaption& c = kCaptions[m_DemoPanel];
    // Each caption goes through four phases: wait for its time, hold the fight, let the fight run
    // with the caption still up, and play the closing animation out. The next caption is looked at
    // only after that, and past the fourth the index test above keeps the table from being read
    // beyond its end.
    switch (m_CaptionPhase) {
        case 0:
            if (m_StateTimer < c.show) break;
            m_Caption.SetAnimation(kFrameBank, c.animation);
            ++m_CaptionCount;
            AppTrace("tutorial caption %d", c.animation);
            PauseForMessage();
            m_CaptionTime = 60.0f;
            m_CaptionPhase = 1;
            break;
        case 1:
            m_CaptionTime -= ScaledDelta();
            if (m_CaptionTime > 0.0f) break;
            m_Caption.SetAnimIndex(1);
            m_Caption.SetFrame(0.0f);
            ResumeAfterMessage();
            m_CaptionPhase = 2;
            break;
        case 2:
            if (m_StateTimer < c.close) break;
            m_Caption.SetAnimIndex(2);
            m_Caption.SetFrame(0.0f);
            m_CaptionPhase = 3;
            break;
        default:
            if (!m_Caption.IsEnd()) break;
            ++m_DemoPanel;
            m_CaptionPhase = 0;
            break;
    }
}

void CTutorial2::Demo_Loop() {
    if (!m_Pause) m_StateTimer += Delta();
    if (m_RealInput.start || m_StateTimer >= kDemoFrames) {
        NextStep();
        return;
    }
    UpdateCaption();
}

// START can leave the demonstration in the middle of a caption's pause, so the fight is resumed
// here whether or not one is on.
void CTutorial2::Demo_End() { ResumeAfterMessage(); }

void CTutorial2::BlackOut_Start() { m_SubStep = 0; }

void CTutorial2::BlackOut_Loop() {
    // The fade is started on one frame and first asked about on the next, so an earlier fade that
    // is already done cannot end this state at once.
    if (m_SubStep == 0) {
        CFadeMgr::FadeOut(30);
        m_SubStep = 1;
    } else if (CFadeMgr::IsDone()) {
        NextStep();
    }
}

// These changes would be seen as jumps, so they wait until the fade has covered the screen.
void CTutorial2::BlackOut_End() {
    xgMatrix m;
    xgMatrixIdentity(&m);
    m_Intro[0].SetMatrix(m.m);
    FinishCameraWork(0);
    m_Caption.SetVisible(0);
    m_Intro[0].SetVisible(0);
    m_Intro[1].SetVisible(0);
}

void CTutorial2::WaitData_Loop() {
    // Nothing below runs until all five banks are ready; the loop returns at the first that is not
    // and looks again next frame. A refused bank would never become ready, hence the way out, and
    // m_Cleared keeps its warning to one.
    for (int32_t bank : kLessonBanks) {
        if (CDataBank::IsReady(bank)) continue;
        // START skips only from the lessons on: a lesson bank that was
        // refused (its message names it) ends the tutorial here instead.
        if (CDataBank::IsRefused(bank) && !m_Cleared) {
            KoPrintWarning("tutorial: bank %d was refused; the tutorial ends before its lessons\n", bank);
            ClearScene();
        }
        return;
    }
    if (m_LessonRes.Load(kLessonBank, 53, 52)) {
        for (CScneObj* o : {&m_MessagePanel, &m_HintPanel, &m_Pointer, &m_Pedals[0], &m_Pedals[1], &m_SuccessPanel,
                            &m_FailurePanel, &m_Strip})
            o->SetRes(&m_LessonRes);
        m_Strip.SetAnimation(kLessonBank, 50);
        m_Strip.SetLoop(1);
    }
    m_StageModel.Load(kStageBank, 0);
    CtrlGenerateAddEntityFile("fsys+MxTestData", "tutorial2.mxe");
    // The rival is made here, after the banks and the entity file, and gets its cover before
    // action 7 is requested.
    CCharaMgr::CreateZp(kRival);
    if (CZp* rival = Fighter(kRivalSide, "the rival's set-up")) {
        rival->Init();
        TakeStartCover(rival);
        rival->RequestAction(7);
    }
    SetViewFlags(1);
    m_RivalMark.Load(107, 4);
    // The rival's mark is left on from here until the first aim lesson ends. The cover's mark is
    // loaded hidden and waits for the scenery lesson.
    m_RivalMark.SetVisible(1);
    m_CoverMark.Load(kStageBank, 77);
    m_CoverMark.SetVisible(0);
    PlayerStatus::ResetAll();
    NextStep();
}

// The rival is made without a start record: its base is none yet, and its
// first action (placement at its base) would leave it where it was made, at
// the origin, until its own frame picks the cover nearest to it. It takes
// that cover now, so that it is placed there.
void CTutorial2::TakeStartCover(CZp* rival) {
    if (rival->GetBase()) return;
    xgVec3 at;
    rival->CalcPosition(&at);
    if (CGimBase* cover = CGimMgr::FindNearestInList(rival->GetSlotNo(), &at)) {
        rival->SetBase(cover->GetHideId());
        AppTrace("tutorial rival start cover %d", cover->GetHideId());
    } else {
        KoPrintWarning("tutorial: the rival's slot has no cover; it starts where it was made\n");
    }
}

// --- State 5: into the stage

void CTutorial2::Practice_Start() {
    if (CZp* player = Fighter(kPlayerSide, "the cover start")) {
        if (CZpAttach* gun = player->GetAttachment(0)) gun->SetModelVisible(1);
        player->RequestBaseStart();
    }
    for (int32_t side : {kPlayerSide, kRivalSide}) {
        if (CZp* zp = Fighter(side, "the lesson switches")) {
            zp->SetDamageEnable(0);
            zp->SetDamageAccept(1);
            zp->SetControlEnable(1);
            zp->SetReloadEnabled(1);
        }
    }
    // The fade in waits 4 frames, so the placement requested above happens while the screen is
    // still black.
    m_StateTimer = 4.0f;
}

void CTutorial2::Practice_Loop() {
    // Two messages follow each other while the fight runs. No input is passed in this state, so
    // the player cannot act before the first lesson.
    switch (m_SubStep) {
        case 0:
            if (!Elapsed(&m_StateTimer)) break;
            CFadeMgr::FadeIn(30);
            m_SubStep = 1;
            break;
        case 1:
            if (!CFadeMgr::IsDone()) break;
            SetViewFlags(0);
            ShowMessage(7, 60.0f);
            m_SubStep = 2;
            break;
        case 2:
            if (!IsMessageDone()) break;
            ShowMessage(12, 60.0f);
            m_SubStep = 3;
            break;
        default:
            if (IsMessageDone()) NextStep();
            break;
    }
}

void CTutorial2::Practice_End() { ResumeAfterMessage(); }

// --- Lessons

void CTutorial2::Kamae01_Start() {
    ShowMessage(14, 60.0f);
    PauseForMessage();
    HideHint();
    BeginLesson(kLessonFrames);
}

void CTutorial2::Kamae01_Loop() {
    TickLesson();
    const bool late = m_LessonTimer < 0.0f;
    RivalAim(0);
    switch (m_SubStep) {
        case 0:
            // The player can cut the message short by simply pointing at the screen, which is what
            // it asks for.
            if (!IsMessageDone() && !m_RealInput.onScreen) break;
            CloseMessage();
            ShowHint(13);
            OpenPanel();
            ResumeAfterMessage();
            m_SubStep = 1;
            break;
        case 1:
            // When time is up the gun is forced onto the screen, so the fighter leaves its cover
            // without the player and the step can end. The lesson then counts as failed.
            PassPlayerAim(late);
            if (late) m_ResultFlag = 0;
            if (OutOfCover("the aim lesson")) m_SubStep = 2;
            break;
        case 2:
            ShootOrAssist(1);
            // The lesson stops with one bullet left instead of letting the magazine run empty.
            // This is tested before the hit, so when both are true on the same frame the result is
            // a failure.
            if (Ammo() == 1) {
                ShowFailure();
                NextStep();
            } else if (HitReacting(kRivalSide, "the aim lesson")) {
                ShowResult();
                NextStep();
            }
            break;
        default:
            break;
    }
}

void CTutorial2::Kamae01_End() { m_RivalMark.SetVisible(0); }

void CTutorial2::Hide_Start() {
    m_StateTimer = 10.0f;
    BeginLesson(kLessonFrames);
    // With reloading off, hiding does not fill the magazine by itself. The loop refills it later,
    // in step with the message, and Hide_End switches reloading back on.
    if (CZp* player = Fighter(kPlayerSide, "the reload switch")) player->SetReloadEnabled(0);
}

void CTutorial2::Hide_Loop() {
    TickLesson();
    RivalAim(1);
    // The gun is held on the screen by default so that the fighter stays out under fire. Sub-steps
    // 2 and 3 overwrite this, and the player's real aim counts only in the first of them.
    m_PlayerInput.onScreen = 1;
    switch (m_SubStep) {
        case 0:
            if (!Elapsed(&m_StateTimer)) break;
            ShowMessage(16, 60.0f);
            PauseForMessage();
            SetAmmo(1);
            HudPauseBanners(4);
            m_StateTimer = 60.0f;
            m_SubStep = 1;
            break;
        case 1: {
            const bool waited = Elapsed(&m_StateTimer);
            // For the first 60 frames taking the gun off the screen does not close the message;
            // after that it does. The player thus gets a moment to read before the move is
            // accepted.
            if (!IsMessageDone() && !(waited && !m_RealInput.onScreen)) break;
            CloseMessage();
            ResumeAfterMessage();
            ShowHint(15);
            m_SubStep = 2;
            break;
        }
        case 2:
            // Hiding is taking the gun off the screen.
            m_PlayerInput.onScreen = m_RealInput.onScreen;
            if (m_LessonTimer < 0.0f) {
                m_ResultFlag = 0;
                m_PlayerInput.onScreen = 0;
            }
            UpdateArrowHint(2);
            if (!InState(kPlayerSide, kBaseHide, "the hide lesson")) break;
            HideHint();
            ShowResult();
            m_SubStep = 3;
            break;
        case 3:
            // The gun stays off the screen until the fighter waits in cover and has finished
            // reacting to hits. Pausing earlier would freeze it in the middle of a move or a
            // flinch behind the message.
            m_PlayerInput.onScreen = 0;
            if (!InState(kPlayerSide, kBaseWait, "the hide lesson")) break;
            {
                STutorialFighterView v;
                if (View(kPlayerSide, &v, "the hide lesson") && v.hitReacting) break;
            }
            ShowMessage(45, 60.0f);
            PauseForMessage();
            m_SubStep = 4;
            break;
        case 4:
            if (!IsMessageDone()) break;
            ShowMessage(4, 60.0f);
            m_StateTimer = 15.0f;
            m_SubStep = 5;
            break;
        case 5:
            if (!Elapsed(&m_StateTimer)) break;
            // The refill comes 15 frames into the message shown by the step before, while the
            // fight is still paused.
            RefillAmmo();
            m_SubStep = 6;
            break;
        default:
            if (!IsMessageDone()) break;
            ResumeAfterMessage();
            HideHint();
            NextStep();
            break;
    }
}

void CTutorial2::Hide_End() {
    if (CZp* player = Fighter(kPlayerSide, "the reload switch")) player->SetReloadEnabled(1);
    HudResumeBanners(4);
}

void CTutorial2::RightPedal_Start() {
    // The pedal pictures are given their animations here but kept hidden; the loop starts them
    // from frame 0 when this message begins to close. The camera work requested below shows the
    // view for the message and is finished in the loop.
    ShowMessage(33, 120.0f);
    PauseForMessage();
    BeginLesson(kLessonFrames);
    ShowGuides(1);
    m_Pedals[0].SetAnimation(kLessonBank, 5);
    m_Pedals[1].SetAnimation(kLessonBank, 6);
    m_Pedals[0].SetVisible(0);
    m_Pedals[1].SetVisible(0);
    m_PedalsPlaying = 0;
    if (CCameraCtrl* c = CCameraCtrl::GetCtrl(0)) {
        const xgVec3 eye{14.18f, 75.16f, 360.67f, 1.0f};
        const xgVec3 target{13.36f, 38.15f, 239.88f, 1.0f};
        c->SetOverride(&eye, &target);
        c->RequestWork(20, 0, 0);
    }
}

void CTutorial2::RightPedal_Loop() {
    TickLesson();
    switch (m_SubStep) {
        case 0:
            // The pedal pictures play from their start once the message
            // begins to close (they were armed, unseen, with the lesson).
            if (m_MessagePhase == 3 && !m_PedalsPlaying) {
                for (CScneObj& p : m_Pedals) {
                    p.SetAnimIndex(0);
                    p.SetFrame(0.0f);
                    p.SetVisible(1);
                }
                m_PedalsPlaying = 1;
            }
            if (!IsMessageDone()) break;
            FinishCameraWork(0);
            ShowMessage(18, 60.0f);
            // The full time is given again here, so the pedal step is measured from its prompt.
            m_LessonTimer = kLessonFrames;
            m_Pointer.SetVisible(0);
            m_SubStep = 1;
            break;
        case 1:
            if (!PedalPromptDone(1, 0)) break;
            CloseMessage();
            ResumeAfterMessage();
            OpenPanel();
            m_SubStep = 2;
            break;
        case 2:
            UpdateArrowHint(9);
            if (!PedalStepTaken(1, 0, "the pedal lesson")) break;
            HideHint();
            ShowResult();
            m_SubStep = 3;
            break;
        default:
            // The lesson ends on arrival at cover 2, not at the first movement. The result has
            // been shown by then, so this wait only brings the fighter to where the next lesson
            // starts.
            if (!StepToCover(1, 0, 2, -1, "the pedal lesson")) break;
            ClosePanel();
            NextStep();
            break;
    }
}

void CTutorial2::RightPedal_End() { ShowGuides(0); }

void CTutorial2::Mieru_Start() { BeginLesson(kLessonFrames); }

void CTutorial2::Mieru_Loop() {
    // The fighter comes out without help from the player, since this lesson only shows something
    // and judges nothing.
    m_PlayerInput.onScreen = 1;
    if (m_SubStep == 0) {
        if (!OutOfCover("the sight lesson")) return;
        ShowMessage(21, 60.0f);
        m_RivalMark.SetVisible(1);
        PauseForMessage();
        m_SubStep = 1;
    } else if (IsMessageDone()) {
        // The fight is still paused when this state ends. The next one opens with a message of its
        // own and a pause, and its loop resumes the fight.
        NextStep();
    }
}

void CTutorial2::Mieru_End() { m_RivalMark.SetVisible(0); }

// The second aim lesson opens as the first.
void CTutorial2::Kamae03_Start() { Kamae01_Start(); }

void CTutorial2::Kamae03_Loop() {
    TickLesson();
    switch (m_SubStep) {
        case 0:
            PassPlayerAim(0);
            if (m_RealInput.trigger && m_RealInput.onScreen) CloseMessage();
            if (!IsMessageDone()) break;
            ShowHint(13);
            OpenPanel();
            ResumeAfterMessage();
            m_SubStep = 1;
            break;
        case 1:
            // Unlike the first aim lesson, this one has no failure on a low magazine: it ends only
            // with a hit, if need be one made by the director after the time limit.
            ShootOrAssist(0);
            UpdateArrowHint(3);
            if (!HitReacting(kRivalSide, "the second aim lesson")) break;
            ShowResult();
            HideHint();
            // The rival is sent back into cover, and the step below waits until it stands there,
            // because the scenery lesson works on that cover.
            if (CZp* rival = Fighter(kRivalSide, "the rival's hide move")) rival->RequestMoveHide();
            m_SubStep = 2;
            break;
        default:
            if (!InState(kRivalSide, kBaseWait, "the second aim lesson")) break;
            ClosePanel();
            NextStep();
            break;
    }
}

void CTutorial2::Haikei_Start() {
    ResumeAfterMessage();
    BeginLesson(kLessonFrames);
    RefillAmmo();
}

void CTutorial2::Haikei_Loop() {
    TickLesson();
    // The rival and its base are read again each frame, since the base can change once the cover
    // is broken. No warning is given here; the step that needs the cover asks through Fighter,
    // which reports a missing rival.
    CZp* rival = CCharaMgr::GetZpBySide(kRivalSide);
    CGimBase* cover = rival ? rival->GetBase() : nullptr;
    switch (m_SubStep) {
        case 0:
            PassPlayerAim(0);
            if (!OutOfCover("the scenery lesson")) break;
            ShowMessage(22, 60.0f);
            m_CoverMark.SetVisible(1);
            PauseForMessage();
            m_StateTimer = 120.0f;
            m_SubStep = 1;
            break;
        case 1:
            if (!IsMessageDone()) break;
            m_StateTimer = 20.0f;
            m_SubStep = 2;
            break;
        case 2:
            if (!Elapsed(&m_StateTimer)) break;
            ShowMessage(24, 60.0f);
            m_LessonTimer = kLessonFrames;
            m_StateTimer = 60.0f;
            m_SubStep = 3;
            break;
        case 3:
            if (m_RealInput.trigger && m_RealInput.onScreen) CloseMessage();
            if (!IsMessageDone()) break;
            ShowHint(23);
            if (cover) {
                cover->SetMarked(1);
                m_HasMarkedCover = 1;
                // The cover is remembered by key and looked up again later, not kept as a pointer,
                // because it may be gone by the time its hit points are read.
                m_MarkedCoverKey = cover->GetKey();
            } else {
                Fighter(kRivalSide, "the cover mark");
            }
            m_CoverMark.SetVisible(0);
            ResumeAfterMessage();
            OpenPanel();
            m_SubStep = 4;
            break;
        case 4: {
            ShootOrAssist(0);
            STutorialFighterView v;
            const bool seen = View(kRivalSide, &v, "the scenery lesson");
            // The cover that was marked, wherever its blast threw the rival.
            if (m_HasMarkedCover) {
                CGimBase* marked = CGimMgr::FindByKey(m_MarkedCoverKey);
                // A marked cover that can no longer be found counts as 0 hit points, so its
                // removal ends the step just as its breaking does. Without a mark the value read
                // from the rival's own base stands, which is -1 when it has none.
                v.coverHp = marked ? marked->GetHp() : 0;
            }
            if (seen && v.coverHp > 0) break;
            // (A broken cover's hit points may well be below 0.)
            if (!m_HasMarkedCover && v.coverHp < 0 && !m_ToldNoCover) {
                m_ToldNoCover = 1;
                KoPrintWarning("tutorial: the rival has no cover; the scenery lesson's target is skipped\n");
            }
            HideHint();
            ShowResult();
            m_StateTimer = 130.0f;
            m_SubStep = 5;
            break;
        }
        case 5:
            if (!Elapsed(&m_StateTimer)) break;
            PauseForMessage();
            ShowMessage(36, 60.0f);
            PlayerStatus::SetLife(1, 150);
            m_SubStep = 6;
            break;
        case 6:
            if (!IsMessageDone()) break;
            ResumeAfterMessage();
            m_StateTimer = kRivalStandFrames;
            m_SubStep = 7;
            break;
        default: {
            STutorialFighterView v;
            if (!View(kRivalSide, &v, "the scenery lesson")) {
                ClosePanel();
                NextStep();
                break;
            }
            // The rival leaves its broken cover: at once when the shots put
            // it down, else once it has stood there a moment (the cover's
            // loss alone need not fell it). One that cannot move at all
            // does not hold the lesson.
            const bool stood = Elapsed(&m_StateTimer);
            if (v.down || stood) Advance(kRivalSide, 0);
            // The timer goes on below 0 after the standing time, so the patience is counted from
            // the moment the rival is first told to leave. Its movement was read before this
            // frame's pedal press, which therefore shows on a later frame.
            const bool stuck = m_StateTimer < -kRivalMovePatience;
            if (!v.moving && !stuck) break;
            if (!v.moving && !m_ToldRivalStuck) {
                m_ToldRivalStuck = 1;
                KoPrintWarning("tutorial: the rival does not leave its cover; the scenery lesson ends without it\n");
            }
            ClosePanel();
            NextStep();
            break;
        }
    }
}

void CTutorial2::Haikei_End() { m_CoverMark.SetVisible(0); }

void CTutorial2::Bikkuri_Start() {
    BeginLesson(kLessonFrames);
    ClosePanel();
    // The rival fires in this lesson until the player's fighter notices the gimmick, so its
    // magazine is filled first.
    PlayerStatus::SetBullets(1, PlayerStatus::GetMagazineSize(1));
}

void CTutorial2::Bikkuri_Loop() {
    PassPlayerAim(0);
    switch (m_SubStep) {
        case 0:
            RivalAim(0);
            if (RivalToCover(2, "the surprise lesson")) m_SubStep = 1;
            break;
        case 1:
            RivalAim(0);
            if (!InState(kRivalSide, kBaseAttack, "the surprise lesson")) break;
            // The scenery lesson marked only the rival's cover; here each gimmick in the list is
            // marked before the rival opens fire.
            for (int32_t i = 0; i < CGimMgr::GetCount(); ++i)
                if (CGimBase* g = CGimMgr::GetAt(i)) g->SetMarked(1);
            m_SubStep = 2;
            break;
        case 2: {
            RivalAim(1);
            STutorialFighterView v;
            // The rival keeps shooting until the player's fighter reports noteGimmick. A missing
            // player ends the wait, as in the other tests.
            if (View(kPlayerSide, &v, "the surprise lesson") && !v.noteGimmick) break;
            m_StateTimer = 90.0f;
            m_SubStep = 3;
            break;
        }
        case 3:
            if (!Elapsed(&m_StateTimer)) break;
            ShowMessage(38, 60.0f);
            PauseForMessage();
            m_SubStep = 4;
            break;
        case 4:
            if (!IsMessageDone()) break;
            ShowMessage(18, 60.0f);
            ResumeAfterMessage();
            OpenPanel();
            ShowGuides(1);
            // The lesson timer is not ticked in the steps before this one, so the full time counts
            // from the left-pedal prompt.
            m_LessonTimer = kLessonFrames;
            m_SubStep = 5;
            break;
        case 5:
            TickLesson();
            if (!PedalPromptDone(0, 1)) break;
            m_SubStep = 6;
            break;
        case 6:
            TickLesson();
            if (!PedalStepTaken(0, 1, "the surprise lesson")) break;
            ShowResult();
            HideHint();
            m_SubStep = 7;
            break;
        default:
            TickLesson();
            // This lesson asks for cover 1 and a fighter that waits there. One that comes straight
            // out to aim is accepted as well.
            if (!StepToCover(0, 1, 1, kBaseWait, "the surprise lesson")) break;
            ShowGuides(0);
            NextStep();
            break;
    }
}

void CTutorial2::Zoom_Start() {
    BeginLesson(kZoomLessonFrames);
    m_ZoomWas = 0;
}

void CTutorial2::Zoom_Loop() {
    RivalAim(0);
    // The aim goes through on every frame of the lesson, its messages
    // included: one frame without it takes the gun off the screen, the
    // fighter stops aiming and the zoom it is being taught drops at once.
    PassPlayerAim(0);
    switch (m_SubStep) {
        case 0:
            if (RivalToCover(2, "the zoom lesson")) m_SubStep = 1;
            break;
        case 1:
            if (InState(kRivalSide, kBaseAttack, "the zoom lesson")) m_SubStep = 2;
            break;
        case 2:
            if (!OutOfCover("the zoom lesson")) break;
            m_StateTimer = 60.0f;
            PauseForMessage();
            m_RivalMark.SetVisible(1);
            ShowMessage(25, 60.0f);
            // The word stays set through the head-shot lesson too. This state has no end function,
            // and HeadShot_End clears it.
            if (CZp* player = Fighter(kPlayerSide, "the zoom lesson's script word")) player->SetScriptWord(1);
            RefillAmmo();
            m_SubStep = 3;
            break;
        case 3:
            if (!IsMessageDone()) break;
            ShowMessage(27, 60.0f);
            PauseForMessage();
            HideHint();
            m_SubStep = 4;
            break;
        case 4:
            if (!IsMessageDone()) break;
            ShowHint(26);
            m_RivalMark.SetVisible(0);
            ResumeAfterMessage();
            OpenPanel();
            m_ZoomWas = 0;
            m_SubStep = 5;
            break;
        case 5:
            TickLesson();
            // When time is up the director's aim replaces the one passed above. It has no random
            // offset, because the zoom needs a steady sight on the rival, and it does not fire.
            if (m_LessonTimer < 0.0f) {
                m_ResultFlag = 0;
                AimAt(&m_PlayerInput, 0, kRivalSide, 0);
                m_Sight = 1;
            }
            if (!CameraPhaseReached(0)) break;
            // The lesson has two results, this one and the head shot. Flag and timer are not set
            // again in between, so a player who needed help with the zoom also gets help from the
            // start of the second part, and both are shown as failures.
            ShowResult();
            PauseForMessage();
            HideHint();
            ShowMessage(29, 60.0f);
            ClosePanel();
            m_StateTimer = 60.0f;
            m_SubStep = 6;
            break;
        case 6:
            if (!IsMessageDone()) break;
            ShowHint(28);
            ResumeAfterMessage();
            OpenPanel();
            m_SubStep = 7;
            break;
        default: {
            TickLesson();
            ShootOrAssist(0);
            STutorialFighterView v;
            if (View(kPlayerSide, &v, "the zoom lesson")) {
                // Leaving the zoom before the head shot goes back to waiting.
                if (m_ZoomWas && !v.zoom) {
                    HideHint();
                    ClosePanel();
                    m_SubStep = 2;
                    m_ZoomWas = 0;
                    break;
                }
                m_ZoomWas = v.zoom;
            }
            if (!InState(kRivalSide, kHeadShot, "the zoom lesson")) break;
            ShowResult();
            HideHint();
            NextStep();
            break;
        }
    }
}

void CTutorial2::HeadShot_Start() {
    BeginLesson(kLessonFrames);
    m_StateTimer = 100.0f;
}

void CTutorial2::HeadShot_Loop() {
    PassPlayerInput(1);
    switch (m_SubStep) {
        case 0:
            if (!Elapsed(&m_StateTimer)) break;
            ShowMessage(30, 60.0f);
            PlayerStatus::SetLife(1, 80);
            m_StateTimer = 60.0f;
            PauseForMessage();
            m_SubStep = 1;
            break;
        case 1:
            if (!IsMessageDone()) break;
            ResumeAfterMessage();
            m_SubStep = 2;
            break;
        default:
            break;
    }
    STutorialFighterView v;
    // The lesson lasts as long as the rival stays in the head-shot state, whatever the step. If it
    // leaves within the first 100 frames the message is not shown. During the message the fight is
    // paused, so the rival cannot leave before it is resumed.
    if (!View(kRivalSide, &v, "the head-shot lesson") || v.stateId != kHeadShot) {
        HideHint();
        NextStep();
    }
}

void CTutorial2::HeadShot_End() {
    if (CZp* player = Fighter(kPlayerSide, "the zoom lesson's script word")) player->SetScriptWord(0);
}

void CTutorial2::CounterShot_Start() {
    // Only the result flag matters here. The timer is not ticked until the pedal step, which sets
    // the full time itself.
    BeginLesson(0.0f);
    for (int32_t side : {kPlayerSide, kRivalSide})
        if (CZp* zp = Fighter(side, "the counter-shot lesson's script word")) zp->SetScriptWord(1);
    // The scene lists no opponent, so the play root made no zoom target
    // controller for the rival: this lesson waits on the rival's zoom and
    // its hold, and without one it failed at once. The rival zooms from
    // this lesson on only: in the earlier lessons its zoomed shots would
    // knock the player out of what the lesson asks.
    if (CZp* rival = Fighter(kRivalSide, "the counter-shot lesson's zoom"))
        if (CCtrlGenerate* root = CCtrlGenerate::Get()) root->AddOwnFighterZoom(rival->GetPlayerNo());
}

void CTutorial2::CounterShot_Loop() {
    PassPlayerAim(1);
    RivalAim(0);
    switch (m_SubStep) {
        case 0:
            // This waits on view 1, the rival's: the lesson starts when the rival has zoomed in on
            // the player.
            if (!CameraPhaseReached(1)) break;
            ShowMessage(41, 60.0f);
            PauseForMessage();
            m_SubStep = 1;
            break;
        case 1:
            if (!IsMessageDone()) break;
            ShowMessage(18, 60.0f);
            ShowGuides(1);
            OpenPanel();
            ResumeAfterMessage();
            m_SubStep = 2;
            break;
        case 2:
            if (!PedalPromptDone(1, 1)) break;
            m_LessonTimer = kLessonFrames;
            m_SubStep = 3;
            break;
        case 3:
            TickLesson();
            // Either pedal will do. When time is up the director presses the right one, and the
            // flag cleared there also turns a later head shot into a shown failure.
            if (!PedalStepTaken(1, 1, "the counter lesson")) break;
            AppTrace("tutorial counter step taken");
            HideHint();
            m_StateTimer = 5.0f;
            m_SubStep = 4;
            break;
        case 4:
            if (!Elapsed(&m_StateTimer)) break;
            ClosePanel();
            // The fight stops 5 frames after the step began, so the move is caught under way. The
            // director's timers run on through the pause, and the next message comes 90 frames
            // later.
            PauseForMessage();
            m_StateTimer = 90.0f;
            m_SubStep = 5;
            break;
        case 5:
            if (!Elapsed(&m_StateTimer)) break;
            ShowMessage(14, 60.0f);
            m_SubStep = 6;
            break;
        case 6:
            if (!IsMessageDone() && !m_RealInput.trigger) break;
            ShowHint(13);
            OpenPanel();
            ResumeAfterMessage();
            m_SubStep = 7;
            break;
        case 7:
            // The player's shots are passed only while this value is above 0, and its fall to 0 or
            // below ends the lesson as a failure. The head shot is tested first, so one landed on
            // the last frame still wins.
            if (CtrlGenerateTestPlayerObject(1) > 0) PassPlayerInput(1);
            if (InState(kRivalSide, kHeadShot, "the counter lesson")) {
                PlayerStatus::SetLife(1, 5);
                ShowResult();
                HideHint();
                m_StateTimer = 120.0f;
                m_SubStep = 8;
            } else if (CtrlGenerateTestPlayerObject(1) <= 0) {
                HideHint();
                // This failure does not go through the result flag, because the chance was missed
                // whatever help was given before. It skips the closing message and moves on after
                // 30 frames.
                ShowFailure();
                m_StateTimer = 30.0f;
                m_SubStep = 10;
            }
            break;
        case 8:
            if (!Elapsed(&m_StateTimer)) break;
            ShowMessage(44, 60.0f);
            ShowGuides(0);
            PauseForMessage();
            m_SubStep = 9;
            break;
        case 9:
            if (IsMessageDone()) NextStep();
            break;
        default:
            if (Elapsed(&m_StateTimer)) NextStep();
            break;
    }
}

void CTutorial2::CounterShot_End() {
    if (CZp* player = Fighter(kPlayerSide, "the counter-shot lesson's script word")) player->SetScriptWord(0);
}

void CTutorial2::End_Start() {
    ClosePanel();
    ShowMessage(49, 60.0f);
    PauseForMessage();
    BeginLesson(kLessonFrames);
    m_StateTimer = 120.0f;
}

void CTutorial2::End_Loop() {
    // The whole real input goes through, with no step to wait for any more, while the rival is
    // told to advance.
    m_PlayerInput = m_RealInput;
    Advance(kRivalSide, 1);
    m_StateTimer -= Delta();
    // With steps of 1 the timer falls from 120 to 59 on the 61st frame, and a 60-frame fade then
    // starts.
    if (m_SubStep == 0 && m_StateTimer < 60.0f) {
        CFadeMgr::FadeOut(60);
        m_SubStep = 1;
    }
    // The sub-step was raised just above, so the scene is reported cleared on the frame the fade
    // begins and again on each frame after it, with the same values.
    if (m_SubStep == 1) ClearScene();
}
