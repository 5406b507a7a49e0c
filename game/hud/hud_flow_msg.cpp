/*
 * Plays short messages once and reports their end through the finished bit of the task status.
 * Both classes build on their first Main call, advance on the later ones, and hide themselves once
 * an animation is at its last frame. A scene that cannot be built does not hold up the waiting
 * task: with nothing to play, the message finishes on the next call.
 */
#include "game/hud/hud_flow_msg.h"

#include "game/hud/hud_links.h"
#include "game/render/render_layer_mgr.h"
#include "game/state/game_state.h"

namespace {

constexpr int32_t kFirstScene = 10;
constexpr int32_t kFlowList = 115;
constexpr int32_t kFlowImage = 120;
constexpr int32_t kLastOfMatchKind = 7;

// The scene and sound of a kind sit at row kind - 1: kind 2 reads row 1, which is scene 3 and
// sound 0x800027a9.
struct SFlowKind {
    int32_t scene;
    uint32_t sound;
};
// Kinds 1 to 7.
constexpr SFlowKind kFlowKinds[7] = {{0, 0x800027a8u}, {3, 0x800027a9u}, {5, 0x800027aau}, {6, 0x800027dbu},
                                     {7, 0x800027dcu}, {8, 0x800027ddu}, {20, 0x800027abu}};

constexpr int32_t kCommonList = 18;
constexpr int32_t kCommonImage = 24;
constexpr int32_t kCommonPriority = 800;

void MarkFinished(CGameTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }

}  // namespace

// --- Count message --------------------------------------------------------------

TCSprFlowMsg::TCSprFlowMsg(ApTask* parent, int32_t kind) : TCSpr(parent), m_Kind(kind) {
    // Overrides the requested kind when the next win decides for either side: with a match count
    // of 3 and two wins each, 3 equals 2 + 1 on both sides and the kind becomes 7.
    const int32_t matches = GameState::GetMatchCount();
    if (matches == GameState::GetByte(SHARED_WINS0) + 1 && matches == GameState::GetByte(SHARED_WINS1) + 1)
        m_Kind = kLastOfMatchKind;
}

TCSprFlowMsg::~TCSprFlowMsg() {
    // The second pair is this class's own, filled by Build, and stays null for kinds outside 1 to
    // 7.
    delete m_SecondScene;
    delete m_SecondList;
}

TCSprFlowMsg* TCSprFlowMsg::Create(ApTask* parent, int32_t kind) { return GameTaskCreate<TCSprFlowMsg>(parent, kind); }

// The two animations are built independently, so one can play without the other. The sound plays
// even if the second scene fails to build.
void TCSprFlowMsg::Build() {
    const int32_t priority = static_cast<int32_t>(m_DrawPoint.z);
    if (BuildParts(HUD_BANK_SPR, kFirstScene, kFlowList, kFlowImage, &m_Scene, &m_TexList)) {
        m_Anim.Setup(m_TexList, m_Scene, 0, 1.0f, priority);
        m_Anim.SetAnimation(0);
        m_Anim.SetFrame(0.0f);
    }
    if (m_Kind >= 1 && m_Kind <= 7) {
        const SFlowKind& row = kFlowKinds[m_Kind - 1];
        if (BuildParts(HUD_BANK_SPR, row.scene, kFlowList, kFlowImage, &m_SecondScene, &m_SecondList)) {
            m_Second.Setup(m_SecondList, m_SecondScene, 0, 1.0f, priority);
            m_Second.SetAnimation(0);
            m_Second.SetFrame(0.0f);
        }
        HudPlaySe(row.sound);
    }
    m_Visible = 1;
}

void TCSprFlowMsg::Play(CScneAnim& anim) {
    if (!anim.GetScene()) return;
    // The test comes before the advance, so the last step stays visible until the next call hides
    // the message. Whichever animation ends first ends the message for both.
    if (anim.GetFrame() < static_cast<float>(anim.GetLastFrame())) {
        Advance(anim, FrameStep());
        return;
    }
    m_Visible = 0;
    MarkFinished(this);
}

void TCSprFlowMsg::Main() {
    if (m_MsgStep == 0) {
        Build();
        m_MsgStep = 1;
        return;
    }
    if (!m_Scene && !m_SecondScene) {
        // No scene in the bank to play: nothing to wait for, as with the
        // common message, or the round start would wait for ever.
        m_Visible = 0;
        MarkFinished(this);
        return;
    }
    Play(m_Anim);
    Play(m_Second);
    if (m_Scene) Evaluate(m_Anim);
    if (m_SecondScene) Evaluate(m_Second);
}

void TCSprFlowMsg::Draw() {
    // Cleared before the early return, so a skipped draw reports 0 and not the previous frame's
    // bits.
    m_LastDrawn = 0;
    if (!HudIsEnabled() || !m_Visible) return;
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixTranslate(&m, &m, &m_DrawPoint);
    // Kind 7 still builds and plays the first animation, so its length can end the message
    // although it is not drawn.
    if (m_Kind != kLastOfMatchKind && m_Scene) {
        DrawAnim(m_Anim, m);
        m_LastDrawn |= 1;
    }
    if (m_SecondScene) {
        DrawAnim(m_Second, m);
        m_LastDrawn |= 2;
    }
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// --- Common message ------------------------------------------------------------

TCSprCommonMsg::TCSprCommonMsg(ApTask* parent, int32_t kind) : TCSpr(parent), m_Kind(kind) {}

TCSprCommonMsg* TCSprCommonMsg::Create(ApTask* parent, int32_t kind) {
    return GameTaskCreate<TCSprCommonMsg>(parent, kind);
}

void TCSprCommonMsg::Main() {
    if (m_MsgStep == 0) {
        // The kind is also the scene index in the common bank. For another kind m_Scene stays
        // null, and the next call takes the finishing branch below.
        if ((m_Kind == 0 || m_Kind == 1) &&
            BuildParts(HUD_BANK_COMMON, m_Kind, kCommonList, kCommonImage, &m_Scene, &m_TexList)) {
            m_Anim.Setup(m_TexList, m_Scene, 0, 1.0f, kCommonPriority);
            m_Anim.SetAnimation(0);
            m_Anim.SetFrame(0.0f);
        }
        m_Visible = 1;
        m_MsgStep = 1;
        return;
    }
    if (m_Scene && m_Anim.GetFrame() < static_cast<float>(m_Anim.GetLastFrame())) {
        Advance(m_Anim, FrameStep());
    } else {
        m_Visible = 0;
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
    }
    if (m_Scene) Evaluate(m_Anim);
}

void TCSprCommonMsg::Draw() {
    if (!HudIsEnabled() || !m_Visible || !m_Scene) return;
    xgMatrix m;
    xgMatrixIdentity(&m);
    DrawAnim(m_Anim, m);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
