// The motion camera works: prepared camera motions for counters, jump
// attacks, falls, the match start, the demonstration and the target.
#include "game/camera/camera_works_motion.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/event/event_overlay.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "graphics/xg_camera.h"
#include "graphics/xgld_math.h"
#include "media/snd_manager.h"

namespace {

constexpr int32_t kStartFov = CCameraCtrl::kStartFov;
constexpr int32_t kFovReturn = 182;  // a degree a frame
constexpr float kSlowFirst = 21.0f, kSlowLast = 27.0f;
constexpr float kFallScale = 0.3f;
constexpr float kFallFocus = 0.95f;
constexpr float kGuardFrames = 60.0f;
constexpr int32_t kDemoBank = 193;

// Match start: intro motions by intro index; fighter motions by character
// type {own, own posed, rival, rival posed}.
constexpr int32_t kIntroMotions[10] = {30, 32, 36, 38, 31, 40, 39, 34, 30, 30};
constexpr int32_t kFighterMotions[8][4] = {{26, 21, 22, 21}, {26, 29, 22, 25}, {27, 28, 23, 24}, {26, 29, 22, 25},
                                           {26, 47, 22, 47}, {26, 48, 22, 48}, {26, 48, 22, 48}, {26, 29, 22, 25}};
constexpr int16_t kTickMarks[3] = {0, 15, 30};

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Both ends count: clock 21.0 and 27.0 are slow, 27.1 is not. A missing task has clock 0.0 and so
// falls outside.
bool InSlowWindow(float clock) { return clock >= kSlowFirst && clock <= kSlowLast; }

// 1 when the view belongs to this cabinet's own player: the game work's
// variable 24 taken as 0 or 1 names that view.
int32_t IsLocal(int32_t view) { return view == (GameWork::GetVar24() != 0 ? 1 : 0) ? 1 : 0; }

}  // namespace

// --- Base ---------------------------------------------------------------------------------

CCamWorkMotionBase::CCamWorkMotionBase(CCameraCtrl* ctrl, int32_t type, int32_t featuredPlayer)
    : CCameraWork(ctrl, type) {
    if (ctrl) {
        ctrl->SetMotionActive(1);
        ctrl->SetFeaturedPlayer(featuredPlayer);
    }
}

CCamWorkMotionBase::~CCamWorkMotionBase() {
    if (GetCtrl()) GetCtrl()->SetMotionActive(0);
    // m_ViewFlags has gathered the bits this work turned on through Begin or a constructor, so its
    // complement as the keep mask clears those bits and leaves the rest as they are.
    SetFlags(~m_ViewFlags, 0);
}

SCamMotionDesc CCamWorkMotionBase::Desc(int32_t motion, uint32_t flags, int32_t player, int32_t point,
                                        int32_t attachMode) {
    SCamMotionDesc d{};
    d.motionIndex = motion;
    d.flags = flags;
    d.player = player;
    d.point = point;
    d.attachMode = attachMode;
    xgMatrixUnit(&d.offset);
    return d;
}

// Shared first step of the derived works, called from their phase 0. The flags are added to
// m_ViewFlags, not assigned, so bits already noted there are still taken back by the destructor.
void CCamWorkMotionBase::Begin(const SCamMotionDesc& desc, int32_t viewFlags, bool timeScale) {
    SetFov(kStartFov);
    m_ViewFlags |= viewFlags;
    SetFlags(-1, viewFlags);
    StartMotion(desc);
    if (timeScale) AppSetTimeScale(1.0f);
    MarkStarted();
}

void CCamWorkMotionBase::StartMotion(const SCamMotionDesc& desc) {
    KillMotion();
    m_Task = GameTaskCreate<CCamMotionTask>(this, GetCtrl(), desc);
}

// A missing task counts as done: a work that waits for the end of its motion then moves on to its
// next phase, where it would otherwise wait forever. The static mark makes the warning appear once
// for all works together.
bool CCamWorkMotionBase::MotionDone() const {
    if (!m_Task) {
        static bool told = false;
        KoPrintWarningOnce(&told, "camera motion work of type %d: no motion task; the work ends\n", GetWorkType());
        return true;
    }
    return (m_Task->GetStatus() & GAME_TASK_FINISHED) != 0;
}

// The pointer is cleared even when the task was already killed elsewhere. From then on MotionClock
// gives 0.0 and MotionDone gives true, so callers change their phase in the same step.
void CCamWorkMotionBase::KillMotion() {
    if (m_Task && !m_Task->IsKilled()) m_Task->Kill();
    m_Task = nullptr;
}

float CCamWorkMotionBase::MotionClock() const { return m_Task ? m_Task->GetClock() : 0.0f; }

// --- Type 6 -------------------------------------------------------------------------------

CCamWorkMotion6::CCamWorkMotion6(CCameraCtrl* ctrl, int32_t player)
    : CCamWorkMotionBase(ctrl, CAMWORK_COUNTER, player), m_Player(player) {
    // Only view 0 touches the shared view index here, and only when the player shown is the one it
    // targets; the destructor puts 0 back in any case.
    if (GetIndex() == 0 && GetTargetPlayer() == player) CGimMgr::SetViewIndex(player);
    m_ViewFlags = 0x94;
    SetFlags(-1, m_ViewFlags);
}

CCamWorkMotion6::~CCamWorkMotion6() {
    CGimMgr::SetViewIndex(0);
    AppSetTimeScale(1.0f);
}

void CCamWorkMotion6::Calc() {
    if (m_Phase == 0) {
        SCamMotionDesc d;
        if (m_Player == GetIndex()) {
            d = Desc(44, CAMMOTION_ATTACHED, m_Player, 2, 1);
        } else {
            d = Desc(42, CAMMOTION_ATTACHED, m_Player, 2, 0);
            // The offset turns the motion as the view is turned now.
            xgMatrix view, inverse;
            GetLocalViewMatrix(&view);
            inverse = view;
            // Inverting the view matrix gives the camera's own placement; with elements 12 to 14,
            // the translation, zeroed below, only its turn is left.
            xggldMatInverse(inverse.m, view.m);
            d.offset = inverse;
            d.offset.m[12] = d.offset.m[13] = d.offset.m[14] = 0.0f;
        }
        Begin(d, 0x94, true);
        m_Phase = 1;
        return;
    }
    if (m_Phase != 1) return;
    // The character's switch of the window (its parameter block's first
    // word) is set for every character.
    if (CCharaMgr::GetZpByPlayer(m_Player)) AppSetTimeScale(InSlowWindow(MotionClock()) ? CAMWORK_SLOW_SCALE : 1.0f);
    if (MotionDone()) {
        KillMotion();
        // The motion may end inside the slow window, so the scale is set back here and not left to
        // the destructor, which runs at some later time.
        AppSetTimeScale(1.0f);
        CGimMgr::SetViewIndex(0);
        MarkFinished();
        m_Phase = 3;
    }
}

// --- Type 7 -------------------------------------------------------------------------------

CCamWorkMotion7::CCamWorkMotion7(CCameraCtrl* ctrl, int32_t player, int32_t variant)
    : CCamWorkMotionBase(ctrl, CAMWORK_JUMP_ATTACK, player), m_Player(player), m_Variant(variant) {
    if (GetIndex() == 0 && GetTargetPlayer() == player) CGimMgr::SetViewIndex(player);
}

CCamWorkMotion7::~CCamWorkMotion7() {
    CGimMgr::SetViewIndex(0);
    AppSetTimeScale(1.0f);
}

void CCamWorkMotion7::Calc() {
    switch (m_Phase) {
        case 0: {
            const bool own = m_Player == GetIndex();
            const int32_t motion = own ? (m_Variant == 3 ? 17 : 16) : (m_Variant == 3 ? 12 : 11);
            Begin(Desc(motion, CAMMOTION_ATTACHED, m_Player, 0, 1), 0x14, true);
            m_Phase = 1;
            break;
        }
        case 1:
            AppSetTimeScale(InSlowWindow(MotionClock()) ? CAMWORK_SLOW_SCALE : 1.0f);
            if (MotionDone()) {
                KillMotion();
                // Phase 4 follows instead of the finish: the motion may leave another field of
                // view behind, and that has to glide back first.
                m_Phase = 4;
            }
            break;
        case 4: {
            const int32_t fov = GetFov();
            // The step is clamped so that the field of view lands exactly on the start value,
            // which the finish test needs. From 6300 with 6007 as the goal it goes to 6118, then
            // to 6007, as 5936 would lie past it.
            if (fov < kStartFov)
                SetFov(fov + kFovReturn < kStartFov ? fov + kFovReturn : kStartFov);
            else if (fov > kStartFov)
                SetFov(fov - kFovReturn > kStartFov ? fov - kFovReturn : kStartFov);
            if (GetFov() == kStartFov) {
                MarkFinished();
                m_Phase = 3;
            }
            break;
        }
        default:
            break;
    }
}

// --- Types 13 and 14 ------------------------------------------------------------------------

CCamWorkMotion13::CCamWorkMotion13(CCameraCtrl* ctrl, int32_t player, int32_t mode)
    : CCamWorkMotionBase(ctrl, mode == 0 ? CAMWORK_FALL : CAMWORK_FALL_HOLD, player),
      m_LocalView(IsLocal(GetIndex())),
      m_Player(player),
      m_Mode(mode) {
    if (GetIndex() == 0 && mode == 0) CGimMgr::SetViewIndex(GetTargetPlayer());
}

CCamWorkMotion13::~CCamWorkMotion13() {
    CGimMgr::SetViewIndex(0);
    AppSetTimeScale(1.0f);
    if (GetCtrl()) GetCtrl()->ClearFocusRequest();
}

void CCamWorkMotion13::Prepare() {
    // The guard runs once the fighter has let the camera go (its hold flag
    // cleared 30 frames into the fall).
    CZp* zp = CCharaMgr::GetZpByPlayer(GetIndex());
    if (!zp || zp->GetHoldFlag() != 0) return;
    // Counted without the time scale: at scale 0.3 a scaled timer would need 200 frames to reach
    // 60.
    m_Timer += AppGetFrameDelta();
    if (m_Timer > kGuardFrames) AppSetTimeScale(1.0f);
}

void CCamWorkMotion13::Calc() {
    if (m_Phase == 0) {
        // The request is cleared at the end of the fall and again in the destructor, because the
        // work can be destroyed while the fall still runs.
        if (m_LocalView && GetCtrl()) GetCtrl()->SetFocusRequest(1, kFallFocus);
        const int32_t motion = m_Player == GetIndex() ? 46 : 45;
        Begin(Desc(motion, CAMMOTION_ATTACHED | CAMMOTION_HOLD, m_Player, 0, 1), 0x14, true);
        m_Phase = 2;
        return;
    }
    if (m_Phase != 2) return;
    if (m_LocalView) AppSetTimeScale(kFallScale);
    // Phase 4 is a resting phase: the task is not killed and the work is not marked finished, so
    // the held last pose can stay until the work is replaced. A missing task takes this way too,
    // which gives the time scale and the focus back.
    if (!m_Task || m_Task->IsHeld() || MotionDone()) {
        AppSetTimeScale(1.0f);
        if (m_LocalView && GetCtrl()) GetCtrl()->ClearFocusRequest();
        m_Phase = 4;
    }
}

// --- Type 16 ------------------------------------------------------------------------------

CCamWorkMotion16::CCamWorkMotion16(CCameraCtrl* ctrl, int32_t introIndex)
    : CCamWorkMotionBase(ctrl, CAMWORK_MATCH_START, ctrl ? ctrl->GetIndex() : 0),
      m_IntroIndex(introIndex),
      m_FirstView(GetIndex() == 0 ? 1 : 0) {}

CCamWorkMotion16::~CCamWorkMotion16() {
    // Only view 0 loaded the portraits and started the auras, so only its work gives them back.
    // Both players are covered because the match start can be cut short during either one's
    // motion.
    if (!m_FirstView) return;
    CEventOverlay::ReleasePortraits();
    for (int32_t player : {0, 1})
        if (CZp* zp = CCharaMgr::GetZpByPlayer(player)) zp->ClearEffectA();
}

int32_t CCamWorkMotion16::IntroMotion(int32_t introIndex) {
    return kIntroMotions[introIndex >= 0 && introIndex < 10 ? introIndex : 0];
}

int32_t CCamWorkMotion16::FighterMotion(int32_t charaType, int32_t rival, int32_t pose) {
    const int32_t row = charaType >= 0 && charaType < 8 ? charaType : 0;
    // Each row has four columns: the rival adds 2, the pose 1. Character type 2 as a posed rival
    // reads row 2, column 3, which is motion 24.
    return kFighterMotions[row][(rival ? 2 : 0) + (pose ? 1 : 0)];
}

SCamMotionDesc CCamWorkMotion16::FighterDesc(int32_t player, int32_t rival) {
    CZp* zp = CCharaMgr::GetZpByPlayer(player);
    const int32_t pose = zp ? zp->TestPoseFlag() : 0;
    SCamMotionDesc d = Desc(FighterMotion(zp ? zp->GetCharaType() : 0, rival, pose), CAMMOTION_ATTACHED, player, 0, 1);
    d.markCount = 2;
    d.marks[0] = 0;
    d.marks[1] = 17;
    d.marks[2] = 32;
    return d;
}

void CCamWorkMotion16::TickSe() {
    // Other views stay silent, so a tick sounds once and not once per view. The count is set back
    // to 0 for each fighter's motion, which allows up to three more ticks.
    if (!m_FirstView || m_SoundCount >= 3) return;
    const float threshold = float(kTickMarks[m_SoundCount]) - FrameStep();
    const float clock = MotionClock();
    if (m_Armed) {
        if (clock > threshold + 5.0f) m_Armed = 0;
    } else if (clock >= threshold) {
        EventPlaySe(kTickSound);
        m_Armed = 1;
        ++m_SoundCount;
    }
}

// The shown fighter's aura comes on after 35 frames and fades out after 70.
void CCamWorkMotion16::TickEffect(int32_t player) {
    if (m_FirstView) {
        if (CZp* zp = CCharaMgr::GetZpByPlayer(player)) {
            // The later limit is tested first, or a timer of 80 would still match the 35 limit and
            // the aura would never fade. The calls repeat every frame, and at exactly 35 or 70 the
            // earlier state still holds.
            if (m_Timer > 70.0f)
                zp->ClearEffectA();
            else if (m_Timer > 35.0f)
                zp->StartEffectA();
        }
    }
    m_Timer += FrameStep();
}

void CCamWorkMotion16::Calc() {
    // The phases run 0, 1, 3, 2, 4: the intro, then the rival (3), then the own fighter (2), then
    // rest (4). A missing motion task counts as done, so the sequence passes on to the next step
    // without it.
    switch (m_Phase) {
        case 0: {
            if (m_FirstView) {
                CZp* own = CCharaMgr::GetZpByPlayer(GetIndex());
                CZp* rival = CCharaMgr::GetZpByPlayer(GetTargetPlayer());
                const int32_t types[2] = {own ? own->GetCharaType() : 0, rival ? rival->GetCharaType() : 0};
                CEventOverlay::LoadPortraits(2, types);
            }
            Begin(Desc(IntroMotion(m_IntroIndex), 0, GetIndex(), 0, 0), 0x94, false);
            m_Phase = 1;
            break;
        }
        case 1:
            if (MotionDone()) {
                CEventOverlay::SetCharacter(200, -1);
                StartMotion(FighterDesc(GetTargetPlayer(), 1));
                // Timer, count and armed mark belong to one motion; they restart here so that each
                // fighter gets its own ticks and aura.
                m_Timer = 0.0f;
                m_SoundCount = m_Armed = 0;
                m_Phase = 3;
            }
            break;
        case 3:
            TickSe();
            TickEffect(GetTargetPlayer());
            if (MotionDone()) {
                CEventOverlay::SetCharacter(100, -1);
                StartMotion(FighterDesc(GetIndex(), 0));
                m_Timer = 0.0f;
                m_SoundCount = m_Armed = 0;
                m_Phase = 2;
            }
            break;
        case 2:
            TickSe();
            TickEffect(GetIndex());
            if (MotionDone()) {
                KillMotion();
                MarkFinished();
                m_Phase = 4;
            }
            break;
        default:
            break;
    }
}

// --- Type 17 ------------------------------------------------------------------------------

CCamWorkMotion17::CCamWorkMotion17(CCameraCtrl* ctrl) : CCamWorkMotionBase(ctrl, CAMWORK_DEMO, 0) {}

void CCamWorkMotion17::Calc() {
    if (m_Phase != 0) return;
    SCamMotionDesc d = Desc(-1, 0, 0, 0, 0);
    // The motion is handed over directly, with index -1 in place of a bank-161 number. The cast
    // gives null when the entry is null or is not a camera motion.
    d.motion = dynamic_cast<XgCameraMotion*>(CDataBank::GetEntry(kDemoBank, 0));
    Begin(d, CAMVIEW_FIXED_FOV, false);
    m_Phase = 1;
}

// --- Types 18 and 19 ----------------------------------------------------------------------

CCamWorkMotionTarget::CCamWorkMotionTarget(CCameraCtrl* ctrl, int32_t type)
    : CCamWorkMotionBase(ctrl, type, CCameraView::GetTargetPlayerOf(ctrl ? ctrl->GetIndex() : 0)) {
    if (GetIndex() == 0) CGimMgr::SetViewIndex(GetTargetPlayer());
}

CCamWorkMotionTarget::~CCamWorkMotionTarget() { CGimMgr::SetViewIndex(0); }

void CCamWorkMotionTarget::Calc() {
    if (m_Phase == 0) {
        const bool follow = GetWorkType() == CAMWORK_TARGET_FOLLOW;
        Begin(Desc(follow ? 2 : 41, CAMMOTION_ATTACHED, GetTargetPlayer(), 0, follow ? 2 : 1), 0x14, true);
        m_Phase = 1;
        return;
    }
    // MotionDone is first asked in the frame after the start. Phase 2 keeps the finish from being
    // marked twice.
    if (m_Phase == 1 && MotionDone()) {
        KillMotion();
        MarkFinished();
        m_Phase = 2;
    }
}
