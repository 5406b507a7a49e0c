/*
 * Shows one timed screen built from nine sprites of a single bank. Main requests the bank, waits
 * for it, builds the sprites and then advances them until START or the time limit sets the
 * finished bit. The parameters, copied in the constructor or filled in from the shared record,
 * choose the character and number sprites and which parts are advanced and drawn. The bank request
 * is remembered in m_Requested, so the destructor gives back exactly what was asked for.
 */
#include "game/screens/result_vs.h"

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/screens/screen_links.h"

namespace ResultVS {

namespace {

constexpr int32_t kImageItem = 25;
constexpr int32_t kTexListItem = 24;
// Indexed by character; 0 and 8 share item 17.
constexpr int32_t kCharaItems[9] = {17, 18, 16, 22, 19, 20, 15, 21, 17};
constexpr int32_t kBgm = 2;
constexpr int32_t kSharedCharacter = 8;
constexpr int32_t kSharedNumber = 15;

enum Part : int32_t { P0, P1, P2, P3, P4, P5, P6, P7, P8 };

void SetBits(ApTask* task, uint32_t bits) { task->SetStatus(task->GetStatus() | bits); }

}  // namespace

TRoot* TRoot::Create(ApTask* parent, const SParam* param) { return GameTaskCreate<TRoot>(parent, param); }

TRoot::TRoot(ApTask* parent, const SParam* param) : CGameTask(parent) {
    for (CSprPart& p : m_Parts) p.Init();
    if (param) {
        m_Param = *param;
    } else {
        const uint8_t* shared = ScreenSharedRecord(0);
        // The stored byte is raised by one, so 0 becomes number 1, which is also the value used
        // when there is no record.
        m_Param.number = shared ? shared[kSharedNumber] + 1 : 1;
        m_Param.character = shared ? shared[kSharedCharacter] : 0;
        m_Param.showDetail = 1;
        m_Param.showLoopA = 1;
        m_Param.showLoopB = 0;
        m_Param.minTime = 180.0f;
        m_Param.maxTime = 420.0f;
    }
}

TRoot::~TRoot() {
    // The parts were created with m_TexList, so they are released before the list is deleted, and
    // the bank that both draw on goes last.
    for (CSprPart& p : m_Parts) p.Release();
    delete m_TexList;
    m_TexList = nullptr;
    // Released also while still loading: the release cancels the queued
    // load, and the bank would stay referenced for the run otherwise.
    if (m_Requested) CDataBank::Release("ResultVS::TRoot::~TRoot()", kBank);
}

bool TRoot::Build() {
    const SParam& p = m_Param;
    // This check guards the index into kCharaItems and keeps the number's item within 6 to 14;
    // number 3, for instance, takes item 9.
    if (p.character < 0 || p.character > 8 || p.number < 0 || p.number > 8) {
        // The build is retried every frame until the game flow kills the screen.
        KoPrintWarningOnce(&m_BadRecordTold, "ResultVS: character %d or number %d outside 0 to 8; nothing shown",
                           p.character, p.number);
        return false;
    }
    m_Image = CDataBank::GetEntry(kBank, kImageItem);
    delete m_TexList;
    m_TexList = SprNewTexList(kBank, kTexListItem, kImageItem, "ResultVS::TRoot");
    struct Item {
        int32_t part, item, priority;
    };
    const Item items[9] = {{P0, 0, 500},
                           {P1, 23, 200},
                           {P2, 4, 200},
                           {P3, 1, 200},
                           {P4, 5, 200},
                           {P5, 3, 200},
                           {P6, kCharaItems[p.character], 200},
                           {P7, 6 + p.number, 200},
                           {P8, 2, 300}};
    for (const Item& i : items) m_Parts[i.part].Create(kBank, m_TexList, i.item, i.priority);
    for (int32_t i : {P1, P2, P3, P8}) m_Parts[i].SetLoop(1);
    return true;
}

// P1 belongs to both loops and is advanced once even when both are on. The conditions match those
// in GetShownParts, so a hidden loop part stands still.
void TRoot::Advance() {
    for (int32_t i : {P0, P4, P5, P6, P7, P8}) m_Parts[i].Advance();
    if (m_Param.showLoopA || m_Param.showLoopB) m_Parts[P1].Advance();
    if (m_Param.showLoopA) m_Parts[P2].Advance();
    if (m_Param.showLoopB) m_Parts[P3].Advance();
}

void TRoot::Main() {
    switch (m_State) {
        case 0:
            CDataBank::Request("void ResultVS::TRoot::Main()", kBank);
            m_Requested = 1;
            m_State = 1;
            return;
        case 1:
            if (CDataBank::IsReady(kBank)) m_State = 2;
            // A refused bank (its message names it) ends the screen unseen.
            if (CDataBank::IsRefused(kBank)) {
                SetBits(this, GAME_TASK_FINISHED);
                m_State = 4;
            }
            return;
        case 2:
            if (Build()) {
                SetBits(this, GAME_TASK_STARTED);
                m_State = 3;
            } else {
                SetBits(this, GAME_TASK_FINISHED);
            }
            ScreenPlayBgm(kBgm);
            return;
        case 3:
            Advance();
            // With the default times START is ignored before 180 and the screen ends by itself at
            // 420. The state stays 3 after the bit is set, so the picture keeps moving and drawing
            // until the task is removed.
            if (m_Time >= m_Param.minTime && ScreenStartPressedDelayed()) SetBits(this, GAME_TASK_FINISHED);
            if (m_Time >= m_Param.maxTime) SetBits(this, GAME_TASK_FINISHED);
            m_PrevTime = m_Time;
            m_Time += ScreenFrameStep();
            return;
        default:
            return;
    }
}

// Lists the parts in drawing order and returns their count. P5 takes the place of P4, P6 and P7
// when the detail is off. With everything on, 8 entries are written, so out is never overrun.
int32_t TRoot::GetShownParts(int32_t out[9]) const {
    int32_t n = 0;
    out[n++] = P0;
    out[n++] = P8;
    if (m_Param.showDetail) {
        out[n++] = P4;
        out[n++] = P6;
        out[n++] = P7;
    } else {
        out[n++] = P5;
    }
    if (m_Param.showLoopA || m_Param.showLoopB) out[n++] = P1;
    if (m_Param.showLoopA) out[n++] = P2;
    if (m_Param.showLoopB) out[n++] = P3;
    return n;
}

void TRoot::Draw() {
    if (m_State != 3) return;
    int32_t shown[9];
    const int32_t n = GetShownParts(shown);
    for (int32_t i = 0; i < n; ++i) m_Parts[shown[i]].Draw(nullptr);
    if (AppGetScreenMode() == 1) ScreenDrawLetterbox();
}

}  // namespace ResultVS
