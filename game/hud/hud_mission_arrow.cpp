/*
 * Shows a left and a right arrow from the mission bank. The controller creates both as its
 * children in its first Main and hides them, and its show and hide calls pass straight to them.
 * Each arrow loads the bank in one frame, builds in a later one and from then on advances its
 * animation every frame, visible or not.
 */
#include "game/hud/hud_mission_arrow.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/render/render_layer_mgr.h"

namespace {

constexpr int32_t kList = 33;
constexpr int32_t kImage = 40;
// Indexed by arrow kind: 26 for kind 0, 25 for kind 1.
constexpr int32_t kScenes[2] = {26, 25};

}  // namespace

TCSprMissionArrow::TCSprMissionArrow(ApTask* parent, const xgVec3& place, int32_t kind) : TCSpr(parent), m_Kind(kind) {
    m_Position = place;
    m_Visible = 1;
}

TCSprMissionArrow* TCSprMissionArrow::Create(ApTask* parent, const xgVec3& place, int32_t kind) {
    return GameTaskCreate<TCSprMissionArrow>(parent, place, kind);
}

void TCSprMissionArrow::Main() {
    if (m_Step == 0) {
        if (!CDataBank::IsReady(HUD_BANK_MISSION)) {
            CDataBank::Request("void TCSprMissionArrow::Main()", HUD_BANK_MISSION);
            // Works off the queued request now instead of leaving the arrow to wait for it over
            // later frames.
            CJobQue::Flush();
        }
        m_Step = 1;
        return;
    }
    if (m_Step == 1) {
        // The kind is checked before it indexes kScenes; an arrow of another kind stays in this
        // step and never draws. A failed build is tried again next frame.
        if (m_Kind < 0 || m_Kind > 1 || !CDataBank::IsReady(HUD_BANK_MISSION)) return;
        if (!BuildMain(HUD_BANK_MISSION, kScenes[m_Kind], kList, kImage, 1)) return;
        m_Anim.SetAnimation(0);
        m_Anim.SetFrame(0.0f);
        m_Step = 2;
        return;
    }
    if (m_Anim.GetFrame() < static_cast<float>(m_Anim.GetLastFrame())) Advance(m_Anim, AppGetFrameDelta());
    Evaluate(m_Anim);
}

void TCSprMissionArrow::Draw() {
    if (HudIsHidden() || !m_Visible || !m_Scene) return;
    DrawAnim(m_Anim, PlacedMatrix(false));
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

TMissionArrowCtrl::TMissionArrowCtrl(ApTask* parent) : CGameTask(parent) {}

TMissionArrowCtrl* TMissionArrowCtrl::Create(ApTask* parent) { return GameTaskCreate<TMissionArrowCtrl>(parent); }

void TMissionArrowCtrl::Main() {
    if (m_Step != 0) return;
    m_RightPlace = xgVec3{640.0f, 120.0f, 0.0f, 0.0f};
    m_LeftPlace = xgVec3{-640.0f, 120.0f, 0.0f, 0.0f};
    m_Right = TCSprMissionArrow::Create(this, m_RightPlace, 0);
    m_Left = TCSprMissionArrow::Create(this, m_LeftPlace, 1);
    // Arrows are constructed visible, so without this both would appear as soon as they are built.
    HideAll();
    m_Step = 1;
}

void TMissionArrowCtrl::ShowRight() {
    if (m_Right) m_Right->Show();
}
void TMissionArrowCtrl::ShowLeft() {
    if (m_Left) m_Left->Show();
}
void TMissionArrowCtrl::HideRight() {
    if (m_Right) m_Right->Hide();
}
void TMissionArrowCtrl::HideLeft() {
    if (m_Left) m_Left->Hide();
}
void TMissionArrowCtrl::HideAll() {
    HideRight();
    HideLeft();
}
