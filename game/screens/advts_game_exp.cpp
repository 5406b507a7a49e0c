/*
 * Runs the attract loop's explanation demo as a chain of child tasks under one owner. The owner
 * creates the shared resources, has the loader fill them from the data banks, then replaces the
 * loader with the start task, which runs the game main and, once play begins, the guide. Status
 * bits carry the control: ready climbs from the game main through the start task to the owner, the
 * go-ahead travels down the same way, and finished ends each stage. The resources belong to the
 * owner and must outlast the tasks that hold the pointer.
 */
#include "game/screens/advts_game_exp.h"

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/flow/game_main.h"
#include "game/render/fade_mgr.h"
#include "game/screens/advts_ctrl.h"
#include "game/screens/screen_links.h"
#include "game/sprite/spr_layout.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kCaptionBank = 189;
constexpr int32_t kMorphBank = 192;
constexpr int32_t kGameMainReady = 0x80;
// Set right after the game main is created and cleared on the go-ahead.
constexpr int32_t kGameMainHeld = 0x40;
// The game main state at which the guide is made.
constexpr int32_t kGameMainPlaying = 11;
constexpr int32_t kExplanationMode = 1;

// A missing task counts as finished, so a wait on it cannot hang.
bool Finished(const ApTask* task) { return !task || (task->GetStatus() & GAME_TASK_FINISHED); }

}  // namespace

// Frees the caption set and the morph; the model, motion and target were looked up in the data
// bank and are not released here.
CAdvtsGameExpRes::~CAdvtsGameExpRes() {
    delete captions;
    if (morph) morph->Release();
}

// ---------------------------------------------------------------------------
// Owner

TAdvtsGameExpCtrl::TAdvtsGameExpCtrl(ApTask* parent) : CGameTask(parent) {
    // Done in the constructor so that both are in place before the first child is made.
    CGameDataCtrlCreate();
    GameLevelSet(4);
}

// The shared resources go before the banks they were loaded from are released. Hiding the overlay
// here matters when the demo is cut short during the aim trial, where the guide has switched it on
// and not yet off.
TAdvtsGameExpCtrl::~TAdvtsGameExpCtrl() {
    delete m_Res;
    CGameDataCtrlFreeAll();
    CGameDataCtrlDestroy();
    CDataBank::Release("TAdvtsGameExpCtrl::~TAdvtsGameExpCtrl()", kCaptionBank);
    CDataBank::Release("TAdvtsGameExpCtrl::~TAdvtsGameExpCtrl()", kMorphBank);
    ScreenOverlaySetVisible(0);
}

ApTask* TAdvtsGameExpCtrl::Create(ApTask* parent) { return GameTaskCreate<TAdvtsGameExpCtrl>(parent); }

// States: 0 make the resources and loader, 1 wait for loading, 2 pass the ready and go bits, 3
// wait for the end, 4 rest.
void TAdvtsGameExpCtrl::Main() {
    switch (m_State) {
        case 0:
            m_Res = new CAdvtsGameExpRes;
            m_Res->captions = new CSprLayoutSet;
            m_Child = GameTaskCreate<TAdvtsGameExpLoad>(this, m_Res);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 1;
            break;
        case 1:
            // A child that could not be made is made again.
            if (!m_Child) {
                m_Child = GameTaskCreate<TAdvtsGameExpLoad>(this, m_Res);
                break;
            }
            // If the start task cannot be made here, m_Child is null and state 2 tries again each
            // frame.
            if (m_Child->GetStatus() & GAME_TASK_FINISHED) {
                m_Child->Kill();
                m_Child = GameTaskCreate<TAdvtsGameExpStart>(this, m_Res);
                m_State = 2;
            }
            break;
        case 2:
            if (!m_Child) {
                m_Child = GameTaskCreate<TAdvtsGameExpStart>(this, m_Res);
                break;
            }
            // Ready is copied upwards and go downwards. An early go is not lost: the bit stays set
            // in the child, which looks at it only after it has reported ready itself.
            if (m_Child->GetStatus() & ADVTS_CHILD_READY) SetStatus(GetStatus() | ADVTS_CHILD_READY);
            if (GetStatus() & ADVTS_CHILD_GO) {
                m_Child->SetStatus(m_Child->GetStatus() | ADVTS_CHILD_GO);
                m_State = 3;
            }
            break;
        case 3:
            if (Finished(m_Child)) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 4;
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Loader

TAdvtsGameExpLoad::TAdvtsGameExpLoad(ApTask* parent, CAdvtsGameExpRes* res) : CGameTask(parent), m_Res(res) {}

void TAdvtsGameExpLoad::Main() {
    static const int32_t kPriorities[20] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000,
                                            5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
    switch (m_State) {
        case 0:
            // Keep this order: state 2 waits for the caption bank alone and relies on the morph
            // bank having been handled before it.
            CDataBank::Request("void TAdvtsGameExpLoad::Main()", kMorphBank);
            CDataBank::Request("void TAdvtsGameExpLoad::Main()", kCaptionBank);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 2;
            break;
        case 2: {
            // The job queue loads in request order: bank 192 is in before 189.
            // A refused caption bank (its message names it) leaves the demo
            // without captions rather than waiting for ever.
            if (!CDataBank::IsReady(kCaptionBank) && !CDataBank::IsRefused(kCaptionBank)) break;
            if (CDataBank::IsReady(kCaptionBank))
                m_Res->captions->Load(CSprLayoutSet::Range(kCaptionBank, 0, 19, 20, 21, kPriorities));
            m_Res->model = CDataBank::GetModel(kMorphBank, 0);
            m_Res->morphMotion = CDataBank::GetEntry(kMorphBank, 1);
            m_Res->morphTarget = CDataBank::GetEntry(kMorphBank, 2);
            // A null entry and one of another type both cast to null, so one test covers every way
            // the three can be unusable.
            auto* object = dynamic_cast<XgObject*>(m_Res->model);
            auto* motion = dynamic_cast<XgMorphMotion*>(m_Res->morphMotion);
            auto* target = dynamic_cast<XgMorphTarget*>(m_Res->morphTarget);
            if (object && motion && target) {
                // After this the guide's Draw needs only to set a frame number on the object to
                // move the morph.
                xgObjectAttachMorphMotion(object, motion);
                xgMorphMotionBindTarget(motion, target);
            } else if (!CDataBank::IsRefused(kMorphBank)) {
                // A refused bank has been named by its own message.
                KoPrintWarning("explanation demo: bank %d holds no morph model, motion and target at 0-2", kMorphBank);
            }
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_State = 3;
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Start

TAdvtsGameExpStart::TAdvtsGameExpStart(ApTask* parent, CAdvtsGameExpRes* res) : CGameTask(parent), m_Res(res) {}

void TAdvtsGameExpStart::Main() {
    switch (m_State) {
        case 0:
            m_GameMain = TGameMain::Create(this, kExplanationMode, 0);
            if (!m_GameMain) break;  // made again next frame
            // Held at once, in the same call that made it, so that the match loads but does not
            // start before the go-ahead.
            m_GameMain->SetStatus(m_GameMain->GetStatus() | kGameMainHeld);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_State = 1;
            break;
        case 1:
            if (m_GameMain->GetStatus() & kGameMainReady) {
                SetStatus(GetStatus() | ADVTS_CHILD_READY);
                m_State = 2;
            }
            break;
        case 2:
            // Repeated each frame until play begins; clearing a cleared bit changes nothing.
            if (GetStatus() & ADVTS_CHILD_GO) m_GameMain->SetStatus(m_GameMain->GetStatus() & ~kGameMainHeld);
            if (AppGetGameMainState() == kGameMainPlaying) {
                m_Guide = GameTaskCreate<TAdvtsGameExpGuide>(this, m_Res);
                if (m_Guide) m_State = 3;  // else made again next frame
            }
            break;
        case 3:
            if (Finished(m_Guide)) {
                // The finished bit waits for the fade in state 4, so the owner reports the end
                // only once the picture has faded out.
                CFadeMgr::FadeOut(30);
                m_State = 4;
            }
            break;
        case 4:
            if (CFadeMgr::IsDone()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 5;
            }
            break;
        default:
            break;
    }
}
