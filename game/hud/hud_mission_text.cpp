/*
 * Plays a one-shot text in four steps: request the bank, wait for it, build the scene with its
 * sounds, then play. Steps 0 to 2 each return before the next one begins, so the text is first
 * evaluated on the fourth Main at the earliest.
 */
#include "game/hud/hud_mission_text.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/hud/hud_links.h"
#include "game/render/render_layer_mgr.h"

namespace {

struct SMissionText {
    int32_t image, list, scene;
    uint32_t sounds[2];  // 0: none
};
constexpr SMissionText kTexts[4] = {
    {39, 32, 23, {0x8000279eu, 0x80002797u}},
    {39, 32, 4, {0x80002798u, 0x800027b8u}},
    {34, 27, 1, {0x8000279eu, 0}},
    {34, 27, 20, {0, 0}},
};

}  // namespace

TCSprMissionString::TCSprMissionString(ApTask* parent, const xgVec3& place, int32_t kind)
    : TCSpr(parent), m_Kind(kind) {
    m_Position = place;
    m_BankId = HUD_BANK_MISSION;
}

TCSprMissionString* TCSprMissionString::Create(ApTask* parent, const xgVec3& place, int32_t kind) {
    return GameTaskCreate<TCSprMissionString>(parent, place, kind);
}

void TCSprMissionString::Main() {
    if (m_Step == 0) {
        if (!CDataBank::IsReady(HUD_BANK_MISSION)) {
            CDataBank::Request("void TCSprMissionString::Main()", HUD_BANK_MISSION);
            CJobQue::Flush();
        }
        m_Step = 1;
        return;
    }
    if (m_Step == 1) {
        if (CDataBank::IsReady(HUD_BANK_MISSION)) m_Step = 2;
        return;
    }
    if (m_Step == 2) {
        // A kind outside the table stays in this step for good; m_Scene remains null, so Draw
        // shows nothing.
        if (m_Kind < 0 || m_Kind > 3) return;
        const SMissionText& row = kTexts[m_Kind];
        if (!BuildParts(HUD_BANK_MISSION, row.scene, row.list, row.image, &m_Scene, &m_TexList)) return;
        // Reached only after a successful build, so the retries of a failed one stay silent. Kind
        // 2 plays one sound and kind 3 none.
        for (uint32_t sound : row.sounds) {
            if (sound) HudPlaySe(sound);
        }
        m_Anim.Setup(m_TexList, m_Scene, 0, 1.0f, static_cast<int32_t>(m_Position.z));
        m_Anim.SetAnimation(0);
        m_Anim.SetFrame(0.0f);
        m_Step = 3;
        return;
    }
    if (m_Anim.GetFrame() < static_cast<float>(m_Anim.GetLastFrame())) Advance(m_Anim, AppGetFrameDelta());
    Evaluate(m_Anim);
}

void TCSprMissionString::Draw() {
    if (HudIsHidden() || !m_Visible || !m_Scene) return;
    DrawAnim(m_Anim, PlacedMatrix(false));
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
