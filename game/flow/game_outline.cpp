/*
 * Plays a two-item sprite layout as a one-shot sequence driven by m_Step. Main requests the bank,
 * waits for it, loads the layout under a fade-in, watches for the end and fades out; step 5 is the
 * idle end state. Finish and Draw use the layout only in steps 2 to 4, so they rely on Main having
 * loaded it at the end of step 1. The bank stays requested until the destructor, because the
 * layout draws from it.
 */
#include "game/flow/game_outline.h"

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/screen_links.h"
#include "game/sprite/scne_anim.h"
#include "graphics/xg_vector.h"

namespace {

constexpr int32_t kLayer2D = 13;
constexpr int32_t kPriorities[2] = {5000, 4900};
constexpr int32_t kLastItem = 1;

}  // namespace

TGameOutline::TGameOutline(ApTask* parent) : CGameTask(parent) { ScreenOverlaySetVisible(0); }

TGameOutline::~TGameOutline() {
    // A task destroyed before its first Main has made no request, so there is nothing to give
    // back.
    if (m_Requested) CDataBank::Release("TGameOutline::~TGameOutline()", kBank);
}

TGameOutline* TGameOutline::Create(ApTask* parent) { return GameTaskCreate<TGameOutline>(parent); }

void TGameOutline::Main() {
    switch (m_Step) {
        case 0:
            CDataBank::Request("void TGameOutline::Main()", kBank);
            m_Requested = 1;
            ScreenPlayBgm(kBgm);
            ScreenSetBgmVolume(0.8f);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_Step = 1;
            return;
        case 1: {
            if (!CDataBank::IsReady(kBank)) {
                // The game is paid for by now: a bank that never comes must
                // not hold the player at the outline.
                if (++m_Waited < kBankPatience) return;
                KoPrintWarning("story outline: bank %d (%s) is not loaded; the outline is skipped\n", kBank,
                               CDataBank::GetName(kBank) ? CDataBank::GetName(kBank) : "?");
                ScreenStopBgm();
                // Jumping to step 5 passes over steps 2 to 4, so Finish and Draw never reach the
                // layout that was not loaded.
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_Step = 5;
                return;
            }
            m_Layout.Load(CSprLayoutSet::Range(kBank, 0, kLastItem, 2, 3, kPriorities));
            for (int32_t item = 0; item <= kLastItem; ++item)
                if (CScneAnim* player = m_Layout.GetPlayer(item)) player->SetLoop(false);
            CFadeMgr::FadeIn(30);
            m_Step = 2;
            return;
        }
        case 2:
            if (CFadeMgr::IsDone()) m_Step = 3;
            return;
        case 3: {
            const CScneAnim* last = m_Layout.GetPlayer(kLastItem);
            // An item that could not be built counts as played out.
            const bool ended = !last || last->GetFrame() >= static_cast<float>(last->GetLastFrame());
            // The natural end needs no permission, while START counts only with kMayEnd in the
            // status. With a last frame of 90, the fade-out starts once the item's frame reaches
            // 90.
            if (ended || ((GetStatus() & kMayEnd) && ScreenStartPressed())) {
                CFadeMgr::FadeOut(30);
                m_Step = 4;
            }
            return;
        }
        case 4:
            if (!CFadeMgr::IsDone()) return;
            ScreenStopBgm();
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Step = 5;
            return;
        default:
            return;
    }
}

void TGameOutline::Finish() {
    if (m_Step < 2 || m_Step > 4) return;
    for (int32_t item = 0; item <= kLastItem; ++item)
        if (CScneAnim* player = m_Layout.GetPlayer(item)) {
            // The qualified calls pick the ScnePlayer versions directly, without virtual dispatch;
            // the drawing with a matrix happens in Draw below.
            player->ScnePlayer::Update(1.0f);
            player->ScnePlayer::Draw(false);
        }
}

void TGameOutline::Draw() {
    if (m_Step < 2 || m_Step > 4) return;
    // If the layer cannot be selected, this frame's drawing is dropped, but playback still
    // advances in Finish.
    if (!CRenderLayerMgr::Select(kLayer2D)) return;
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    for (int32_t item = 0; item <= kLastItem; ++item)
        if (CScneAnim* player = m_Layout.GetPlayer(item)) player->Draw(&identity);
}
