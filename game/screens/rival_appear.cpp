/*
 * Runs a two-phase screen as a state machine stepped by Main. The intro reads both players'
 * records, creates two TChara tasks, builds the static bank's parts, waits for the common bank and
 * builds the rest. Once the clock has reached 240 and an end is requested, the clock restarts as
 * phase 1, and Closing drives the characters and remaining parts until P8 ends. m_State decides
 * what is built and drawn, while m_Phase, m_PrevTime and m_Time time the sounds and the changes of
 * P0 and P1. Bad records or a refused common bank leave the root failed and finished.
 */
#include "game/screens/rival_appear.h"

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/machine/backup_mgr.h"
#include "game/screens/screen_copy_model.h"
#include "game/screens/screen_links.h"
#include "game/state/game_state.h"

namespace RivalAppear {

namespace {

// The values follow SInfoSpr's declaration order, which alternates static and common: bank 354
// uses image 6 and texture list 5, bank 351 uses image 18 and list 17. The part items come after
// these six.
constexpr SInfoSpr kInfoSpr = {
    354, 351, 6, 18, 5, 17, {2, 3}, {0, 1, 4}, {9, 8, 11, 10}, 15, {12, 13, 14}, {0, 6, 7, 16}, {1, 2, 3, 4}, 5};
constexpr SInfoSnd kInfoSnd = {{1099, 1098, 1101, 1100, 1102, 1103, 1104, 1105, 1097}};

constexpr const char* kRootRequester =
    "RivalAppear::TRoot::TRoot(ApTask *, const RivalAppear::SInfoSpr *, const RivalAppear::SInfoSnd *, unsigned int)";
constexpr const char* kRootReleaser = "RivalAppear::TRoot::~TRoot()";
constexpr const char* kCharaRequester = "RivalAppear::TChara::TChara(ApTask *, const RivalAppear::TChara::SInfo *)";
constexpr const char* kCharaReleaser = "RivalAppear::TChara::~TChara()";

enum Part : int32_t { P0, P1, P2, P3, P4, P5, P6, P7, P8 };

// Byte offsets into a player's shared record.
constexpr int32_t kSharedMode = 1;
constexpr int32_t kSharedChara = 9;
constexpr int32_t kSharedVariant = 10;
constexpr int32_t kSharedMissionPoint = 20;

// The OR keeps the other status bits, so repeated calls, as Closing makes in state 8, change
// nothing more.
void SetFinished(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }

}  // namespace

// Each row takes eight bank numbers, two per picture: left variants 0 and 1, then right variants 0
// and 1. Character 3 on the right with variant 1 gives 356 + 24 + 2 * 3 = 386.
int32_t CharaBank(int32_t chara, bool right, int32_t variant) {
    if (chara < 0 || chara > 8 || variant < 0 || variant > 1) return -1;
    // Character 8 shows character 1's pictures.
    const int32_t row = chara == 8 ? 1 : chara;
    return 356 + 8 * row + 2 * ((right ? 2 : 0) + variant);
}

// ---------------------------------------------------------------------------
// TRoot

TRoot* TRoot::Create(ApTask* parent) { return GameTaskCreate<TRoot>(parent, &kInfoSpr, &kInfoSnd, 0u); }

TRoot* TRoot::CreateEnding(ApTask* parent) { return GameTaskCreate<TRoot>(parent, &kInfoSpr, &kInfoSnd, 1u); }

// Requesting the common bank here lets it load while the first states already run; state 2 waits
// for it. The destructor holds the matching release.
TRoot::TRoot(ApTask* parent, const SInfoSpr* infoSpr, const SInfoSnd* infoSnd, uint32_t endRequest)
    : CGameTask(parent), m_InfoSpr(infoSpr), m_InfoSnd(infoSnd), m_EndRequest(endRequest) {
    for (CSprPart& p : m_Parts) p.Init();
    CDataBank::Request(kRootRequester, m_InfoSpr->commonBank);
}

// The parts are released before the texture lists they were created with, and the bank those lists
// were read from is given back last.
TRoot::~TRoot() {
    for (CSprPart& p : m_Parts) p.Release();
    for (CScneTexList*& list : m_TexList) {
        delete list;
        list = nullptr;
    }
    CDataBank::Release(kRootReleaser, m_InfoSpr->commonBank);
    ScreenSetLamp(10);
}

// Fills in everything the later states index with, or returns false and the screen must not be
// built. The character check also keeps m_Chara1 and m_Chara2 within 0 to 8, which PlaySounds
// relies on for the voice table.
bool TRoot::ReadPlayers() {
    const uint8_t* p1 = ScreenSharedRecord(0);
    const uint8_t* p2 = ScreenSharedRecord(1);
    if (!p1 || !p2) return false;
    const int32_t a = p1[kSharedMode];
    const int32_t b = p2[kSharedMode];
    if (a > 1 || b > 1) return false;
    // First player's byte 0 gives side 1 whatever the second holds; 1 and 1 give side 0; 1 and 0
    // give side 2. The result indexes the three-entry item tables, hence the refusal of bytes
    // above 1.
    m_Side = a == 0 ? 1 : (b == 1 ? 0 : 2);
    m_Chara1 = p1[kSharedChara];
    m_Chara2 = p2[kSharedChara];
    m_Variant1 = p1[kSharedVariant];
    m_Variant2 = p2[kSharedVariant];
    // Characters and variants outside the bank table cannot be shown.
    if (CharaBank(m_Chara1, false, m_Variant1) < 0 || CharaBank(m_Chara2, true, m_Variant2) < 0) {
        KoPrintWarning("RivalAppear: characters %d and %d with variants %d and %d are outside the table", m_Chara1,
                       m_Chara2, m_Variant1, m_Variant2);
        return false;
    }
    m_Cabinet = CBackupMgr::GetCabinetId();
    return true;
}

// Needs m_Side from ReadPlayers. Side 2, for example, gives P0 item 3 and P1 item 4. These two
// parts can show while the common bank is still loading.
void TRoot::BuildStatic() {
    const SInfoSpr& s = *m_InfoSpr;
    m_Image[0] = CDataBank::GetEntry(s.staticBank, s.staticImage);
    m_TexList[0] = SprNewTexList(s.staticBank, s.staticTexList, s.staticImage, "RivalAppear");
    m_Parts[P0].Create(s.staticBank, m_TexList[0], s.p0[m_Side == 0 ? 0 : 1], 1500);
    m_Parts[P1].Create(s.staticBank, m_TexList[0], s.p1[m_Side], 1300);
}

// Must run only after the common bank is ready. A cabinet number other than 1 takes the layout of
// cabinet 0.
void TRoot::BuildCommon() {
    const SInfoSpr& s = *m_InfoSpr;
    const int32_t bank = s.commonBank;
    m_Image[1] = CDataBank::GetEntry(bank, s.commonImage);
    m_TexList[1] = SprNewTexList(bank, s.commonTexList, s.commonImage, "RivalAppear");
    CScneTexList* list = m_TexList[1];
    const bool cabinet1 = m_Cabinet == 1;
    m_Parts[P2].Create(bank, list, s.p2[m_Side], 1200);
    m_Parts[P4].Create(bank, list, cabinet1 ? s.p4p5[3] : s.p4p5[1], 1300);
    m_Parts[P5].Create(bank, list, cabinet1 ? s.p4p5[0] : s.p4p5[2], 1300);
    m_Parts[P3].Create(bank, list, s.p3, 1300);
    int32_t p6 = s.p6[0];
    if (m_Side == 1) {
        const uint8_t* p1 = ScreenSharedRecord(0);
        const int32_t points = p1 ? p1[kSharedMissionPoint] : 0;
        // Points equal to or above the maximum choose item 7, fewer choose item 6. A null record
        // counts as 0 points.
        p6 = points < GameState::GetMaxMissionPoint() ? s.p6[1] : s.p6[2];
    } else if (m_Side == 2) {
        p6 = s.p6[3];
    }
    m_Parts[P6].Create(bank, list, p6, 1200);
    if (m_Side == 0) {
        // Counts start at 1 and the table at 0, so a count of 3 takes p7[2], item 3.
        const int32_t count = CBackupMgr::GetMatchCount();
        if (count >= 1 && count <= 4)
            m_Parts[P7].Create(bank, list, s.p7[count - 1], 1100);
        else
            KoPrintWarning("RivalAppear: match count %d has no picture", count);
    }
    m_Parts[P8].Create(bank, list, s.p8, 1300);
}

// Runs once per frame from the end request on, also in state 8, so the parts keep animating after
// the finished bit is set. Starting the characters every frame is harmless because Start only sets
// a flag, and one that is still loading finds it later.
void TRoot::Closing() {
    for (TChara* c : m_Chara)
        if (c) c->Start();
    for (int32_t i : {P2, P4, P5, P3}) {
        if (m_Parts[i].IsFinished()) m_Parts[i].SetVisible(0);
        m_Parts[i].Advance();
    }
    m_Parts[P6].Advance();
    if (m_Side == 0) m_Parts[P7].Advance();
    m_Parts[P8].Advance();
    // P8 alone decides when the screen is finished; the ends of the other parts and of the
    // characters are not waited for.
    if (m_Parts[P8].IsFinished()) {
        SetFinished(this);
        m_State = 8;
    }
}

// P1 goes through three animations: 0 plays once, 1 loops until the closing passes time 20, and 2
// plays once before the part is hidden.
void TRoot::StepStatic() {
    CSprPart& p0 = m_Parts[P0];
    if (m_Phase == 1 && Crossed(530.0f)) p0.SetVisible(0);
    p0.Advance();
    CSprPart& p1 = m_Parts[P1];
    switch (p1.GetAnimation()) {
        case 0:
            if (p1.IsFinished()) {
                p1.SetAnimation(1);
                p1.SetLoop(1);
            }
            break;
        case 1:
            // Crossed holds for a single frame, so animation 1 must already be running when the
            // closing clock passes 20.
            if (m_Phase == 1 && Crossed(20.0f)) {
                p1.SetAnimation(2);
                p1.SetLoop(0);
            }
            break;
        case 2:
            if (p1.IsFinished()) p1.SetVisible(0);
            break;
        default:
            break;
    }
    p1.Advance();
}

// Both phases use the same clock from 0, so m_Phase selects the timetable. In phase 1 the voice of
// this cabinet's character comes at 50 and the opponent's at 210; with a cabinet number other than
// 0 or 1 both are left out.
void TRoot::PlaySounds() {
    const bool known = m_Cabinet == 0 || m_Cabinet == 1;
    const int32_t own = m_Cabinet == 0 ? m_Chara1 : m_Chara2;
    const int32_t other = m_Cabinet == 0 ? m_Chara2 : m_Chara1;
    if (m_Phase == 0) {
        if (Crossed(1.0f)) ScreenPlaySe(0x800027b2u);
        if (Crossed(40.0f)) ScreenPlayVoice(1088);
        if (Crossed(120.0f)) ScreenPlayBgm(16);
        return;
    }
    if (Crossed(1.0f)) ScreenPlaySe(0x800027b5u);
    if (Crossed(50.0f) && known) ScreenPlayVoice(m_InfoSnd->voice[own]);
    if (Crossed(60.0f)) ScreenPlaySe(0x800027b6u);
    if (Crossed(90.0f)) ScreenPlaySe(0x8000278eu);
    if (Crossed(100.0f)) ScreenPlaySe(0x8000278eu);
    if (Crossed(140.0f)) ScreenPlayVoice(1107);
    if (Crossed(210.0f) && known) ScreenPlayVoice(m_InfoSnd->voice[other]);
}

void TRoot::Main() {
    bool leftStart = false;
    switch (m_State) {
        case 0:
            if (!ReadPlayers()) {
                m_Failed = 1;
                SetFinished(this);
                m_State = 8;
                break;
            }
            TScreenCopyModel::Create(this);
            ScreenSetLamp(4);
            ScreenStopAll();
            m_State = 1;
            leftStart = true;
            break;
        case 1: {
            // CharaBank cannot give -1 here, since ReadPlayers refused such players. TChara copies
            // the description, so these locals may go out of scope.
            const TChara::SInfo left{CharaBank(m_Chara1, false, m_Variant1), 2, 1, 0};
            const TChara::SInfo right{CharaBank(m_Chara2, true, m_Variant2), 2, 1, 0};
            m_Chara[0] = GameTaskCreate<TChara>(this, &left);
            m_Chara[1] = GameTaskCreate<TChara>(this, &right);
            BuildStatic();
            m_State = 2;
            break;
        }
        case 2:
            if (CDataBank::IsReady(m_InfoSpr->commonBank)) {
                m_State = 3;
            } else if (CDataBank::IsRefused(m_InfoSpr->commonBank)) {
                // A refused bank (its message names it): the screen ends
                // unseen, as one that could not read its players.
                m_Failed = 1;
                SetFinished(this);
                m_State = 8;
            }
            break;
        case 3:
            BuildCommon();
            m_State = 5;
            break;
        case 5:
            // The clock has been running since state 0, so time spent loading counts towards the
            // 240.
            if (m_Time >= 240.0f) m_State = 6;
            break;
        case 6:
            if (!m_EndRequest) break;
            ScreenSetLamp(8);
            // Clearing both values restarts the timetable without a false crossing from the old
            // time.
            m_Time = m_PrevTime = 0.0f;
            m_Phase = 1;
            // The state is set before Closing, which may move it on to 8; the other order would
            // overwrite that.
            m_State = 7;
            Closing();
            break;
        case 7:
        case 8:
            // A failed screen never built its common parts, so there is nothing to close.
            if (!m_Failed) Closing();
            break;
        default:
            break;
    }
    // The first frame has no static parts yet; they are built in state 1 and stepped in that same
    // call.
    if (!leftStart) StepStatic();
    PlaySounds();
    // Both values move together, after the sounds, so each call tests the span from m_PrevTime up
    // to but not including m_Time. With a step of 1, a sound at 1.0 plays on the third call, when
    // the values are 1 and 2.
    m_PrevTime = m_Time;
    m_Time += ScreenFrameStep();
}

void TRoot::Draw() {
    // A screen that could not read its players draws nothing.
    if (m_Failed) return;
    if (m_State == 7 || m_State == 8) {
        for (int32_t i : {P2, P4, P5, P3, P6}) m_Parts[i].Draw(nullptr);
        if (m_Side == 0) m_Parts[P7].Draw(nullptr);
        m_Parts[P8].Draw(nullptr);
    }
    if (m_State >= 2 && m_State != 4) {
        if (AppGetScreenMode() == 1) ScreenDrawLetterbox();
        m_Parts[P0].Draw(nullptr);
        m_Parts[P1].Draw(nullptr);
    }
}

// ---------------------------------------------------------------------------
// TChara

TChara::TChara(ApTask* parent, const SInfo* info) : CGameTask(parent), m_Info(*info) {
    m_Part.Init();
    CDataBank::Request(kCharaRequester, m_Info.bank);
}

TChara::~TChara() {
    m_Part.Release();
    delete m_TexList;
    m_TexList = nullptr;
    CDataBank::Release(kCharaReleaser, m_Info.bank);
}

// Each case returns, so a frame makes at most one step. m_Start is looked at only in state 4,
// where a start request made during loading is still set.
void TChara::Main() {
    switch (m_State) {
        case 0:
            m_State = 2;
            return;
        case 2:
            if (CDataBank::IsReady(m_Info.bank)) m_State = 3;
            // Without its bank (refused) the portrait ends unseen.
            if (CDataBank::IsRefused(m_Info.bank)) {
                SetFinished(this);
                m_State = 8;
            }
            return;
        case 3:
            m_Image = CDataBank::GetEntry(m_Info.bank, m_Info.image);
            m_TexList = SprNewTexList(m_Info.bank, m_Info.texList, m_Info.image, "RivalAppear::TChara");
            m_Part.Create(m_Info.bank, m_TexList, m_Info.scene, 1400);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 4;
            return;
        case 4:
            // Playing begins without an Advance in this call, so the animation's opening frame can
            // be drawn first.
            if (m_Start) m_State = 7;
            return;
        case 7:
            m_Part.Advance();
            if (m_Part.IsFinished()) {
                SetFinished(this);
                m_State = 8;
            }
            return;
        default:
            return;
    }
}

void TChara::Draw() {
    if (m_State == 7) m_Part.Draw(nullptr);
}

}  // namespace RivalAppear
