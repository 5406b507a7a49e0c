/*
 * Builds and feeds a two-number counter made of small child sprites. The group's first Main places
 * a frame, a label and four digits; from then on a number passes through SetLeftNumber or
 * SetRightNumber, SetPair and SetDigit and ends as an animation frame. Each child waits in its own
 * Main for the shared bank, builds once and then evaluates its pose every frame. The children
 * request nothing, so the bank must be loaded from elsewhere.
 */
#include "game/hud/hud_mission_group.h"

#include "game/bank/data_bank.h"
#include "game/machine/backup_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_enemys.h"
#include "game/stage/gim_mgr.h"

namespace {

constexpr int32_t kList = 31;
constexpr int32_t kImage = 38;
constexpr int32_t kFrameScene = 22;
constexpr int32_t kDigitScene = 24;
constexpr int32_t kLabelScenes[4] = {15, 5, 16, 3};
constexpr int32_t kCrowdType = 9;
constexpr float kTensDistance = 31.0f;
constexpr float kPairDistance = 91.0f;

// The counter's parts use bank 211 as the power-on left it; one made
// before that waits for it.
bool BankReady() { return CDataBank::IsReady(HUD_BANK_MISSION); }

}  // namespace

// --- Parts ---------------------------------------------------------------------

TCSprMissionDigit::TCSprMissionDigit(ApTask* parent, const xgVec3& place, int32_t digit)
    : TCSpr(parent), m_Digit(digit) {
    m_Position = place;
}

TCSprMissionDigit* TCSprMissionDigit::Create(ApTask* parent, const xgVec3& place, int32_t digit) {
    return GameTaskCreate<TCSprMissionDigit>(parent, place, digit);
}

// The value is stored as well as applied, so a digit set before the scene is built still appears:
// Main restores it from m_Digit.
void TCSprMissionDigit::SetDigit(int32_t digit) {
    m_Digit = digit;
    m_Anim.SetFrame(static_cast<float>(digit));
}

void TCSprMissionDigit::Main() {
    if (m_Step == 0) {
        if (!BankReady() || !BuildMain(HUD_BANK_MISSION, kDigitScene, kList, kImage, 0)) return;
        m_Anim.SetAnimation(0);
        // BuildMain leaves the animation at frame 0, so the digit has to be put back after it.
        m_Anim.SetFrame(static_cast<float>(m_Digit));
        m_Step = 1;
    }
    Evaluate(m_Anim);
}

void TCSprMissionDigit::Draw() {
    if (HudIsHidden() || !m_Visible || !m_Scene) return;
    DrawAnim(m_Anim, PlacedMatrix(false));
    // DrawAnim selects the 2D layer and does not restore it, so the main layer is selected again
    // here.
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

TCSprMissionGroupFrame::TCSprMissionGroupFrame(ApTask* parent, const xgVec3& place) : TCSpr(parent) {
    m_Position = place;
}

TCSprMissionGroupFrame* TCSprMissionGroupFrame::Create(ApTask* parent, const xgVec3& place) {
    return GameTaskCreate<TCSprMissionGroupFrame>(parent, place);
}

void TCSprMissionGroupFrame::Main() {
    if (m_Step == 0) {
        m_Step = 1;
        return;
    }
    if (m_Step == 1) {
        if (!BankReady() || !BuildMain(HUD_BANK_MISSION, kFrameScene, kList, kImage, 0)) return;
        m_Step = 2;
    }
    Evaluate(m_Anim);
}

void TCSprMissionGroupFrame::Draw() {
    if (HudIsHidden() || !m_Visible || !m_Scene) return;
    DrawAnim(m_Anim, PlacedMatrix(false));
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

TCSprMissionGroupLabel::TCSprMissionGroupLabel(ApTask* parent, const xgVec3& place, int32_t kind)
    : TCSpr(parent), m_Kind(kind) {
    m_Position = place;
}

TCSprMissionGroupLabel* TCSprMissionGroupLabel::Create(ApTask* parent, const xgVec3& place, int32_t kind) {
    return GameTaskCreate<TCSprMissionGroupLabel>(parent, place, kind);
}

void TCSprMissionGroupLabel::Main() {
    if (m_Step == 0) {
        m_Step = 1;
        return;
    }
    if (m_Step == 1) {
        // An unknown kind falls back to the first label scene, which also keeps the table index in
        // range.
        const int32_t scene = kLabelScenes[m_Kind >= 0 && m_Kind < 4 ? m_Kind : 0];
        if (!BankReady() || !BuildMain(HUD_BANK_MISSION, scene, kList, kImage, 0)) return;
        m_Step = 2;
    }
    Evaluate(m_Anim);
}

void TCSprMissionGroupLabel::Draw() {
    if (!CanDraw()) return;
    DrawAnim(m_Anim, PlacedMatrix(false));
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// --- Group ---------------------------------------------------------------------

TCSprMissionGroup::TCSprMissionGroup(ApTask* parent, const xgVec3& place, int32_t kind) : TCSpr(parent), m_Kind(kind) {
    m_Position = place;
}

TCSprMissionGroup* TCSprMissionGroup::Create(ApTask* parent, const xgVec3& place, int32_t kind) {
    return GameTaskCreate<TCSprMissionGroup>(parent, place, kind);
}

void TCSprMissionGroup::BuildChildren() {
    // In the full layout the right tens digit lands at 91 - 31 = 60 from the group's x; in the VGA
    // layout the distances are 15.5 and 45.5, which puts it at 30.
    const float scale = CBackupMgr::IsVgaLayout() ? 0.5f : 1.0f;
    const float tens = kTensDistance * scale;
    const float pair = kPairDistance * scale;
    auto at = [this](float dx) {
        xgVec3 p = m_Position;
        p.x += dx;
        return p;
    };
    m_Frame = TCSprMissionGroupFrame::Create(this, at(0.0f));
    // Only the label's kind is limited to 0-3. The group keeps m_Kind as given, so a kind of 7
    // shows label 0 but does not follow the crowd.
    m_Label = TCSprMissionGroupLabel::Create(this, at(0.0f), m_Kind >= 1 && m_Kind <= 3 ? m_Kind : 0);
    m_Digits[kLeftOnes] = TCSprMissionDigit::Create(this, at(0.0f), 0);
    m_Digits[kLeftTens] = TCSprMissionDigit::Create(this, at(-tens), 0);
    m_Digits[kRightOnes] = TCSprMissionDigit::Create(this, at(pair), 0);
    m_Digits[kRightTens] = TCSprMissionDigit::Create(this, at(pair - tens), 0);
}

void TCSprMissionGroup::Main() {
    if (m_Step < 3) {
        m_Step = 2;
        BuildChildren();
        m_Step = 3;
    }
    if (m_Kind != 0) return;
    // The cast is unchecked, so the gimmick found under this type has to be a CGimEnemys.
    auto* crowd = static_cast<CGimEnemys*>(CGimMgr::FindByType(kCrowdType));
    // Without a crowd the digits keep their last values.
    if (!crowd) return;
    int32_t count = 0;
    int32_t goal = 0;
    crowd->GetCounts(&count, &goal);
    SetLeftNumber(count);
    SetRightNumber(goal);
}

// For 137 the ones digit is 7 and the tens digit is 13 - 1 * 10 = 3; the hundreds are dropped. The
// number itself is not stored, so a call made before BuildChildren has no effect and the digits
// start at 0.
void TCSprMissionGroup::SetPair(TCSprMissionDigit* ones, TCSprMissionDigit* tens, int32_t n) {
    if (ones) ones->SetDigit(n % 10);
    if (tens) tens->SetDigit(n / 10 - (n / 100) * 10);
}

void TCSprMissionGroup::SetLeftNumber(int32_t n) { SetPair(m_Digits[kLeftOnes], m_Digits[kLeftTens], n); }

void TCSprMissionGroup::SetRightNumber(int32_t n) { SetPair(m_Digits[kRightOnes], m_Digits[kRightTens], n); }
