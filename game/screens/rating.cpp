/*
 * Shows one picture for a limited time. Main waits for the data bank, builds the texture list and
 * picture, then calls Step once per frame until it reports the end. Step runs its own smaller
 * state machine on the accumulated m_Time. At the end the task only flags itself finished and goes
 * on drawing the picture; the bank requested in the constructor is held until the destructor.
 */
#include "game/screens/rating.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "game/render/fade_mgr.h"
#include "game/sprite/scne_anim.h"

namespace Rating {

namespace {
constexpr SInfo kInfo = {90, 19, 15, 4, 5};
constexpr uint8_t kAltPictureDip = 0x04;
}  // namespace

TRoot::TRoot(ApTask* parent, const SInfo* info) : CGameTask(parent) {
    m_Picture.Init();
    m_Info = info;
    CDataBank::Request("Rating::TRoot::TRoot(ApTask *, const Rating::SInfo *)", m_Info->bank);
}

TRoot::~TRoot() {
    // The picture's player uses the list: it goes first.
    m_Picture.Release();
    delete m_TexList;
    CDataBank::Release("Rating::TRoot::~TRoot()", m_Info->bank);
}

ApTask* TRoot::Create(ApTask* parent) { return GameTaskCreate<TRoot>(parent, &kInfo); }

int32_t TRoot::SceneItemFor(const SInfo& info, uint8_t dip) {
    return (dip & kAltPictureDip) ? info.altSceneItem : info.sceneItem;
}

void TRoot::Main() {
    switch (m_State) {
        case 0:
            CFadeMgr::FadeIn(60);
            m_State = 1;
            break;
        case 1:
            if (CDataBank::IsReady(m_Info->bank)) m_State = 2;
            // A refused bank (its message names it): the notice's time
            // passes without its picture.
            if (CDataBank::IsRefused(m_Info->bank)) m_State = 3;
            break;
        case 2: {
            m_TexList = SprNewTexList(m_Info->bank, m_Info->texListItem, m_Info->imageItem, "Rating::TRoot");
            m_Image = m_TexList ? m_TexList->GetImage() : nullptr;
            const BoardIoState* board = CSystemIo::GetBoardState(1);
            // Without a board state the DIP byte counts as 0, which selects sceneItem.
            const int32_t item = SceneItemFor(*m_Info, board ? board->startDip : 0);
            m_Picture.Create(m_Info->bank, m_TexList, item, 1000);
            m_State = 3;
            break;
        }
        case 3:
            if (Step()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 4;
            }
            // Time is added after Step, so Step works with the total from before this frame.
            m_Time += AppGetFrameDelta() * AppGetTimeScale();
            break;
        default:
            break;
    }
}

// m_Mark restarts the measure at each phase change. With a frame step of 1, the phases change at
// 60 and 300 and the result turns true at 360; that last call skips Advance.
bool TRoot::Step() {
    if (m_SubState == 0 && m_Time >= 60.0f) {
        CFadeMgr::Reset();
        m_Mark = m_Time;
        m_SubState = 1;
    } else if (m_SubState == 1 && m_Time - m_Mark >= 240.0f) {
        CFadeMgr::FadeOut(60);
        m_Mark = m_Time;
        m_SubState = 2;
    } else if (m_SubState == 2 && m_Time - m_Mark >= 60.0f) {
        return true;
    }
    m_Picture.Advance();
    return false;
}

void TRoot::Draw() {
    if (m_State == 3 || m_State == 4) m_Picture.Draw(nullptr);
}

}  // namespace Rating
