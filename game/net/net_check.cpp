/*
 * Runs three full-screen link tasks: a link check, a wait for the other cabinet after a lost link,
 * and an error display. The first two take any pending link error at the top of Main, then update
 * a state machine whose loop handlers poll the link and request the next state through Go. The
 * error display reads the link's recorded error when it is built and sets up its art in its first
 * Main. The last two share art bank 313, requested in the constructor and released in the
 * destructor, and keep a file-wide pointer to the newest screen of their kind.
 */
#include "game/net/net_check.h"

#include "framework/ko_print.h"
#include "game/hud/hud_overlay.h"
#include "game/machine/backup_mgr.h"
#include "game/sprite/debug_print.h"
#include "game/net/network_mgr.h"
#include "game/bank/data_bank.h"
#include "game/render/fade_mgr.h"
#include "game/bank/job_que.h"
#include "game/root_scene.h"

namespace {

constexpr int32_t kArtBank = 313;
constexpr int32_t kArtImage = 16;
constexpr int32_t kArtTexList = 17;
constexpr int32_t kCheckFrames = 600;
constexpr int32_t kResultFrames = 180;
constexpr int32_t kEndFrames = 10;
constexpr int32_t kFinishFrames = 120;

constexpr const char* kBlankLine = "                                         ";
constexpr const char* kNgLine = "NETWORK CHECK    -   NG                  ";
constexpr const char* kOkLine = "NETWORK CHECK    -   OK                  ";

// Newest screen of each kind, not owned here. A constructor overwrites the pointer and a
// destructor clears it if it still names that object, so an old screen destroyed late cannot
// unregister its successor.
CNetSorryTask* g_Sorry = nullptr;
CNetErrorMode* g_ErrorMode = nullptr;

// The countdown line: seconds left, the dash shown while (countdown / 10)
// is even, so that it blinks every 10 frames.
int32_t PrintCountdown(int32_t x, int32_t y, int32_t countdown) {
    // Both divisions cut off: 600 gives 60, even, so the dash shows with 10 seconds; 599 gives 59,
    // odd, so the dash goes and 9 seconds show. Below 60 the line reads 0.
    if ((countdown / 10) % 2 == 0)
        return ::DebugPrint(x, y, "NETWORK CHECK    -   %d                  ", countdown / 60);
    return ::DebugPrint(x, y, "NETWORK CHECK        %d                  ", countdown / 60);
}

// Asks the link for its Off state (nothing without the link).
void RequestLinkOff() {
    if (CPrivateNetworkMgr* mgr = CPrivateNetworkMgr::Get()) mgr->RequestOff();
}

}  // namespace

int32_t NetScreenErrorNumber(int32_t code) {
    return NetGetErrorNumber(code >= 0 && code < NET_ERROR_COUNT ? code : NET_ERROR_UNKNOWN);
}

const char* NetScreenErrorName(int32_t code) {
    return NetGetErrorName(code >= 0 && code < NET_ERROR_COUNT ? code : NET_ERROR_UNKNOWN);
}

// ---------------------------------------------------------------------------
// Network check

const CNetNegotiation::State CNetNegotiation::kCheck{
    "CNetNegotiation::Check", 1, nullptr, &CNetNegotiation::CheckStart, &CNetNegotiation::CheckLoop, nullptr, 1, 0};
const CNetNegotiation::State CNetNegotiation::kResultOK{
    "CNetNegotiation::ResultOK",    2,       nullptr, &CNetNegotiation::ResultOKStart,
    &CNetNegotiation::ResultOKLoop, nullptr, 1,       0};
const CNetNegotiation::State CNetNegotiation::kResultNG{
    "CNetNegotiation::ResultNG",    3,       nullptr, &CNetNegotiation::ResultNGStart,
    &CNetNegotiation::ResultNGLoop, nullptr, 1,       0};
const CNetNegotiation::State CNetNegotiation::kEnd{
    "CNetNegotiation::End", 4, nullptr, &CNetNegotiation::EndStart, &CNetNegotiation::EndLoop, nullptr, 1, 0};

CNetNegotiation::CNetNegotiation(ApTask* parent) : CGameTask(parent) {
    m_Machine.Init(this);
    if (CBackupMgr::IsVgaLayout()) {
        m_TextX = 200;
        m_TextY = 60;
    } else {
        m_TextX = 400;
        m_TextY = 200;
    }
    // Installed by the first Main.
    m_Machine.SetPending(NetIsLinkEnabled() ? kCheck : kEnd);
}

ApTask* CNetNegotiation::Create(ApTask* parent) { return GameTaskCreate<CNetNegotiation>(parent); }

// A request replaces a pending state of priority 1 or lower, so of two requests in one update the
// later one wins. CheckLoop therefore has to return right after asking for a state, or a later
// test could overrule the first.
void CNetNegotiation::Go(const State& state) {
    if (m_Machine.GetPending().priority <= 1) m_Machine.SetPending(state);
}

void CNetNegotiation::Main() {
    // A link error while the check runs is this screen's to show.
    NetTakeErrorPending();
    m_Machine.Update();
}

void CNetNegotiation::GetTextOrigin(int32_t* x, int32_t* y) {
    const bool vga = CBackupMgr::IsVgaLayout() != 0;
    if (x) *x = vga ? 155 : 310;
    if (y) *y = vga ? 384 : 720;
}

// The stored id counts from 0 and is shown from 1. Each print returns the y for the next line, and
// the callers chain on that value.
int32_t CNetNegotiation::DrawCabinetId(int32_t x, int32_t y) {
    y = ::DebugPrint(x, y, "CABINET ID       -   %d                  ", CBackupMgr::GetCabinetId() + 1);
    return DrawBlankLines(x, y, 4);
}

int32_t CNetNegotiation::DrawBlankLines(int32_t x, int32_t y, int32_t n) {
    for (int32_t i = 0; i < n; ++i) y = ::DebugPrint(x, y, "%s", kBlankLine);
    return y;
}

int32_t CNetNegotiation::DrawCountdown(int32_t x, int32_t y) { return PrintCountdown(x, y, m_Countdown); }

// Also runs when the NG screen goes back to Check, so the countdown and the wait counter begin
// afresh for each attempt. The old link is dropped before the new check is requested, since
// CheckLoop takes a standing link as success.
void CNetNegotiation::CheckStart() {
    m_Countdown = kCheckFrames;
    NetDisconnect();
    NetRequestCheck();
    m_WaitCounter = 0;
}

// Draws first and counts afterwards, so the first call shows the full 600 frames. The tests then
// run in a fixed order: a link made, the assignment wait, a reported error, the timeout. A link
// that comes up on the last frame therefore still counts as OK.
void CNetNegotiation::CheckLoop() {
    int32_t y = DrawCabinetId(m_TextX, m_TextY);
    y = DrawCountdown(m_TextX, y);
    DrawBlankLines(m_TextX, y, 11);
    int32_t ox = 0, oy = 0;
    GetTextOrigin(&ox, &oy);
    if (NetIsWaitGameAssign()) {
        ::DebugPrint(ox, oy, "GAME ASSIGN WAIT %3d", m_WaitCounter);
    } else {
        const NetStats stats = NetGetStats();
        ::DebugPrint(ox, oy, "%d SEND %3d RECV %3d LOST %3d", stats.subStep, stats.sent + m_WaitCounter, stats.received,
                     stats.lost);
    }

    --m_Countdown;
    if (NetIsLinked()) {
        Go(kResultOK);
        return;
    }
    if (NetIsWaitGameAssign()) {
        // Checked but never agreed on the assignment: good enough once the
        // time is up.
        if (m_Countdown <= 0) {
            Go(kResultOK);
            return;
        }
        ++m_WaitCounter;
    }
    const int32_t code = NetGetErrorCode();
    if (code == NET_ERROR_PACKETLOST || code == NET_ERROR_DIFFERENT_RESOLUTION) {
        RequestLinkOff();
        Go(kResultNG);
        return;
    }
    if (m_Countdown <= 0) {
        RequestLinkOff();
        // Recorded before NG takes over, because ResultNGStart and ResultNGLoop read the code back
        // from the link to show it.
        NetReportError(NET_ERROR_CHECK_TIMEOUT, "game/netcheck", 229);
        Go(kResultNG);
        m_Countdown = 0;
    }
}

void CNetNegotiation::ResultOKStart() {
    m_Countdown = kResultFrames;
    // The operator's record of the result the screen shows.
    KoPrintWarning("network check: OK\n");
}

void CNetNegotiation::ResultOKLoop() {
    int32_t y = DrawCabinetId(m_TextX, m_TextY);
    y = ::DebugPrint(m_TextX, y, "%s", kOkLine);
    DrawBlankLines(m_TextX, y, 11);
    // Counts before it tests: from 180 the 180th call reaches 0 and the 181st reaches -1, which
    // asks for End.
    if (--m_Countdown < 0) Go(kEnd);
}

// The error the NG screen shows: a code outside 13 to 15 counts as 1.
static int32_t ShownCheckError() {
    const int32_t code = NetGetErrorCode();
    return code < NET_ERROR_PACKETLOST || code > NET_ERROR_DIFFERENT_RESOLUTION ? NET_ERROR_UNKNOWN : code;
}

void CNetNegotiation::ResultNGStart() {
    m_Countdown = kResultFrames;
    const int32_t code = ShownCheckError();
    KoPrintWarning("network check: NG, ERROR %d %s\n", NetGetErrorNumber(code), NetGetErrorName(code));
}

// This state has no timeout; it draws until the link reports a check in progress, then Check
// starts over with its full countdown.
void CNetNegotiation::ResultNGLoop() {
    const int32_t code = ShownCheckError();
    int32_t y = DrawCabinetId(m_TextX, m_TextY);
    y = ::DebugPrint(m_TextX, y, "%s", kNgLine);
    y = DrawBlankLines(m_TextX, y, 3);
    y = ::DebugPrint(m_TextX, y, "ERROR %d                                 ", NetGetErrorNumber(code));
    y = ::DebugPrint(m_TextX, y, "%s                                       ", NetGetErrorName(code));
    DrawBlankLines(m_TextX, y, 7);
    // The other cabinet restarted the check.
    if (NetIsChecking()) Go(kCheck);
}

void CNetNegotiation::EndStart() { m_Countdown = kEndFrames; }

void CNetNegotiation::EndLoop() {
    // Tests before it counts: from 10 the calls see 10 down to 0 and then -1, so the twelfth call
    // moves on.
    if (m_Countdown-- < 0) {
        NetSendCreditCheck();
        AppGoNextSceneOf(this);
    }
}

// ---------------------------------------------------------------------------
// Sorry screen

const CNetSorryTask::State CNetSorryTask::kWait{"CNetSorryTask::Wait",    1,       nullptr, nullptr,
                                                &CNetSorryTask::WaitLoop, nullptr, 1,       0};
const CNetSorryTask::State CNetSorryTask::kCheck{
    "CNetSorryTask::Check", 2, nullptr, &CNetSorryTask::CheckStart, &CNetSorryTask::CheckLoop, nullptr, 1, 0};
const CNetSorryTask::State CNetSorryTask::kWaitSorryOK{
    "CNetSorryTask::WaitSorryOK",    3,       nullptr, &CNetSorryTask::WaitSorryOKStart,
    &CNetSorryTask::WaitSorryOKLoop, nullptr, 1,       0};
const CNetSorryTask::State CNetSorryTask::kFinish{
    "CNetSorryTask::Finish", 4, nullptr, &CNetSorryTask::FinishStart, &CNetSorryTask::FinishLoop, nullptr, 1, 0};
const CNetSorryTask::State CNetSorryTask::kEnd{
    "CNetSorryTask::End", 5, nullptr, &CNetSorryTask::EndStart, nullptr, nullptr, 1, 0};

CNetSorryTask::CNetSorryTask(ApTask* parent, ENetSorryType type) : CGameTask(parent), m_Type(type) {
    if (CBackupMgr::IsVgaLayout()) {
        m_TextX = 220;
        m_TextY = 400;
    } else {
        m_TextX = 430;
        m_TextY = 680;
    }
    m_Machine.Init(this);
    // Without a system the constructor stops here, before it registers or requests the bank. The
    // destructor makes the same test so that its Release matches a Request made here.
    if (!GetSystem()) return;
    g_Sorry = this;
    CDataBank::Request("CNetSorryTask::CNetSorryTask(ApTask *, ENetSorryType)", kArtBank);
    m_Machine.ChangeNow(kWait);
    // One budget for Check and WaitSorryOK together: neither start handler resets it, so a link
    // that drops and returns does not gain time.
    m_Countdown = kCheckFrames;
    m_FinishCounter = 0;
}

CNetSorryTask::~CNetSorryTask() {
    if (!GetSystem()) return;
    CDataBank::Release("CNetSorryTask::~CNetSorryTask()", kArtBank);
    // The drawing objects let go of m_Res before it is released, so neither is left pointing at
    // released art.
    m_Screen.SetRes(nullptr);
    m_Caption.SetRes(nullptr);
    m_Res.Release();
    // A later screen may have taken the registration; it keeps it.
    if (g_Sorry == this) g_Sorry = nullptr;
}

CNetSorryTask* CNetSorryTask::Create(ApTask* parent, ENetSorryType type) {
    return GameTaskCreate<CNetSorryTask>(parent, type);
}

void CNetSorryTask::SetPeerReady() {
    if (g_Sorry) g_Sorry->m_PeerReady = 1;
}

CNetSorryTask* CNetSorryTask::GetRegistered() { return g_Sorry; }

int32_t CNetSorryTask::CaptionFor(int32_t type) {
    switch (type) {
        case NET_SORRY_TYPE1:
            return 13;
        case NET_SORRY_TYPE2:
            return 15;
        case NET_SORRY_TYPE3:
            return 14;
        default:
            return -1;
    }
}

void CNetSorryTask::Go(const State& state) {
    if (m_Machine.GetPending().priority <= 1) m_Machine.SetPending(state);
}

void CNetSorryTask::Main() {
    NetTakeErrorPending();
    m_Machine.Update();
    m_Screen.Animate();
    m_Caption.Animate();
    // Runs after the machine, so on expiry a Finish request replaces whatever the loop handler has
    // just asked for. The state test matters because the countdown stays at 0: without it Finish
    // would be requested again on each Main, and its start handler clears m_FinishCounter. Type 1
    // calls NetEnterError on each Main from then on.
    if (m_Countdown <= 0) {
        m_Countdown = 0;
        if (m_Type == NET_SORRY_TYPE1) {
            NetEnterError();
        } else if (!m_Machine.IsState(kFinish) && !m_Machine.IsState(kEnd)) {
            // Once finished it stays finished.
            Go(kFinish);
        }
    }
}

void CNetSorryTask::Draw() {
    m_Screen.Draw();
    m_Caption.Draw();
    PrintCountdown(m_TextX, m_TextY, m_Countdown);
}

void CNetSorryTask::WaitLoop() {
    if (CDataBank::IsReady(kArtBank)) {
        m_Res.Load(kArtBank, kArtImage, kArtTexList);
        m_Screen.SetRes(&m_Res);
        // The caption gets its art here but no animation until FinishStart, which picks one by
        // type.
        m_Caption.SetRes(&m_Res);
        m_Screen.SetAnimation(kArtBank, 12);
        m_Screen.SetPriority(3000);
        Go(kCheck);
    } else if (CJobQue::GetJobCount() == 0 && !CJobQue::GetCurrent()) {
        // Nothing left to load it: the load was refused. The countdown runs
        // only from Check on, so waiting here would be for ever.
        KoPrintWarning("CNetSorryTask: bank %d did not load; the sorry screen goes on without its art\n", kArtBank);
        Go(kCheck);
    }
}

void CNetSorryTask::CheckStart() { NetRequestCheck(); }

void CNetSorryTask::CheckLoop() {
    --m_Countdown;
    if (NetIsLinked()) Go(kWaitSorryOK);
}

// Clears the flag so that a message from an earlier stay in this state, before the link dropped,
// does not count for this one. The loop sends its own message on each call, so the other cabinet
// has later chances to hear it.
void CNetSorryTask::WaitSorryOKStart() {
    NetRequestCheck();
    m_PeerReady = 0;
}

void CNetSorryTask::WaitSorryOKLoop() {
    --m_Countdown;
    NetSendSorryReady();
    if (!NetIsLinked()) {
        Go(kCheck);
    } else if (m_PeerReady) {
        Go(kFinish);
    }
}

void CNetSorryTask::FinishStart() {
    const int32_t caption = CaptionFor(m_Type);
    if (caption >= 0) {
        m_Caption.SetAnimation(kArtBank, caption);
        m_Caption.SetPriority(2000);
    }
    m_FinishCounter = 0;
}

void CNetSorryTask::FinishLoop() {
    if (++m_FinishCounter > kFinishFrames) Go(kEnd);
}

void CNetSorryTask::EndStart() { SetStatus(GetStatus() | GAME_TASK_FINISHED); }

// ---------------------------------------------------------------------------
// Network error screen

CNetErrorMode::CNetErrorMode(ApTask* parent) : CGameTask(parent) {
    m_Machine.Init(this);
    Register();
    // Register must come first: it fills m_Code, from which the digit is taken. Code 1 has number
    // 6380 and so gives digit 0.
    m_Digit = NetScreenErrorNumber(m_Code) % 10;
}

CNetErrorMode::CNetErrorMode(ApTask* parent, int32_t number) : CGameTask(parent) {
    m_Machine.Init(this);
    Register();
    // The sign goes before the remainder, since % of a negative number is zero or negative in C++
    // and Main adds the digit to an animation number. -6387 gives 7.
    m_Digit = (number < 0 ? -number : number) % 10;
}

void CNetErrorMode::Register() {
    if (!GetSystem()) return;
    g_ErrorMode = this;
    m_Code = NetGetErrorCode();
    m_File = NetGetErrorFile();
    m_Line = NetGetErrorLine();
    // As the check screen logs its result: the screen's art may be missing.
    KoPrintWarning("network error screen: ERROR %d %s\n", NetGetErrorNumber(m_Code), NetGetErrorName(m_Code));
    CDataBank::Request("CNetErrorMode::CNetErrorMode(ApTask *)", kArtBank);
}

CNetErrorMode::~CNetErrorMode() {
    if (!GetSystem()) return;
    CDataBank::Release("CNetErrorMode::~CNetErrorMode()", kArtBank);
    m_Background.SetRes(nullptr);
    m_DigitObj.SetRes(nullptr);
    m_Caption.SetRes(nullptr);
    m_Res.Release();
    if (g_ErrorMode == this) g_ErrorMode = nullptr;
}

ApTask* CNetErrorMode::Create(ApTask* parent) { return GameTaskCreate<CNetErrorMode>(parent); }

CNetErrorMode* CNetErrorMode::GetRegistered() { return g_ErrorMode; }

void CNetErrorMode::Main() {
    OverlaySetVisible(0);
    if (m_Phase == 0) {
        // Empties the job queue so that the bank requested in Register has been dealt with before
        // its art is loaded; the sorry screen polls IsReady over several frames instead.
        CJobQue::Flush();
        m_Res.Load(kArtBank, kArtImage, kArtTexList);
        m_Background.SetRes(&m_Res);
        m_Background.SetAnimation(kArtBank, 0);
        m_Background.SetPriority(5000);
        m_DigitObj.SetRes(&m_Res);
        // Digits 0 to 9 use animations 1 to 10, between the background at 0 and the caption at 11.
        m_DigitObj.SetAnimation(kArtBank, 1 + m_Digit);
        m_DigitObj.SetPriority(3000);
        m_Caption.SetRes(&m_Res);
        m_Caption.SetAnimation(kArtBank, 11);
        m_Caption.SetPriority(2000);
        m_Caption.SetLoop(1);
        CFadeMgr::FadeIn(1);
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_Phase = 1;
        return;
    }
    m_Background.Animate();
    m_DigitObj.Animate();
    m_Caption.Animate();
}

void CNetErrorMode::Draw() {
    m_Background.Draw();
    m_DigitObj.Draw();
    m_Caption.Draw();
}
