/*
 * Passes requests on to the current HUD manager and picks the elements each one means, by kind, by
 * group number or by the manager's getters. The manager is looked up anew on each call, so no
 * pointer to it is kept between calls. Banner groups (0 to 4) and element groups (0 to 7) are
 * separate numberings. The installed answers are the only state held here; the four call-ins that
 * consult them do so before looking for a HUD, so they work without one.
 */
#include "game/hud/hud_callins.h"

#include <span>

#include "game/hud/hud_aim_sight.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_life_gauge.h"
#include "game/hud/hud_mgr.h"
#include "game/hud/hud_move.h"
#include "game/hud/hud_mission_gauge.h"
#include "game/hud/hud_mission_group.h"
#include "game/hud/hud_timer.h"
#include "game/hud/hud_win_symbol.h"

namespace {

const SHudManagerAnswers* g_Answers = nullptr;

CHudMgr* Hud() { return CHudMgr::Get(); }

void ShowOrHide(TCSpr* element, int32_t show) {
    if (!element) return;
    if (show)
        element->Show();
    else
        element->Hide();
}

// Unlike ShowOrHide this hands the value on unchanged and reaches the element's own SetVisible; on
// a built banner that also restarts the animation, even if it was visible already.
void SetVisible(TCSpr* element, int32_t value) {
    if (element) element->SetVisible(value);
}

// The banner kinds of a banner group; empty for another group.
std::initializer_list<int32_t> BannerGroup(int32_t group) {
    // The lists must be static: returning an initializer_list copies a reference to its numbers,
    // not the numbers, and a local list would be gone when the caller loops over it.
    static const std::initializer_list<int32_t> kGroups[5] = {{26}, {0, 26}, {22, 26}, {23}, {1}};
    static const std::initializer_list<int32_t> kNone = {};
    return group >= 0 && group < 5 ? kGroups[group] : kNone;
}

// The element list of a call-in group 0-5.
int32_t ListOfGroup(int32_t group) {
    // Group numbers are the callers' and list numbers the manager's, so this table is the only
    // link between them. Groups 6 and 7 have no list and are handled in ShowGroup before this is
    // asked.
    static const int32_t kLists[6] = {CHudMgr::LIST_GAUGES,  CHudMgr::LIST_TIMER,  CHudMgr::LIST_PLATES,
                                      CHudMgr::LIST_BANNERS, CHudMgr::LIST_GUIDES, CHudMgr::LIST_SCORE};
    return group >= 0 && group < 6 ? kLists[group] : -1;
}

void ShowGroup(int32_t group, int32_t show) {
    CHudMgr* hud = Hud();
    if (!hud) return;
    if (group == 6) {
        ShowOrHide(hud->GetGroup6(), show);
    } else if (group == 7) {
        // These four guides are also in group 4, so the last call on either group decides what
        // they show. A group number outside 0 to 7 falls through every branch and changes nothing.
        for (int32_t kind : {0, 1, 3, 2}) ShowOrHide(hud->GuideOfKind(kind), show);
    } else if (const int32_t list = ListOfGroup(group); list >= 0) {
        HudElementList& elements = hud->List(list);
        for (int32_t i = 0; i < elements.GetCount(); ++i) ShowOrHide(elements.Get(i), show);
    }
}

void PauseBanners(int32_t group, bool pause) {
    CHudMgr* hud = Hud();
    if (!hud) return;
    for (int32_t kind : BannerGroup(group)) {
        TCSprBanner* banner = hud->BannerOfKind(kind);
        if (!banner) continue;
        const uint32_t flags = banner->GetFlags();
        // Only the skip bits change, the other flags stay. Pauses are not counted: one resume ends
        // any number of them. Banner 26 belongs to groups 0, 1 and 2, so resuming group 0 also
        // wakes it for a group 1 that was paused.
        banner->SetFlags(pause ? flags | KO_TASK_CONSTRUCT_FAILED_FLAGS : flags & ~KO_TASK_CONSTRUCT_FAILED_FLAGS);
    }
}

}  // namespace

// Only the pointer is stored, so the table must outlive its use. Pass the returned pointer back in
// to undo the change.
const SHudManagerAnswers* HudSetManagerAnswers(const SHudManagerAnswers* answers) {
    const SHudManagerAnswers* old = g_Answers;
    g_Answers = answers;
    return old;
}

void HudSetGuides12Visible(int32_t show) {
    if (CHudMgr* hud = Hud()) {
        ShowOrHide(hud->GuideOfKind(1), show);
        ShowOrHide(hud->GuideOfKind(2), show);
    }
}

void HudSetGuides03Visible(int32_t show) {
    if (CHudMgr* hud = Hud()) {
        ShowOrHide(hud->GuideOfKind(0), show);
        ShowOrHide(hud->GuideOfKind(3), show);
    }
}

void HudSetGuide4Visible(int32_t value) {
    if (CHudMgr* hud = Hud()) SetVisible(hud->GuideOfKind(4), value);
}

void HudSetGuide5Visible(int32_t value) {
    if (CHudMgr* hud = Hud()) SetVisible(hud->GuideOfKind(5), value);
}

void HudSetMissionGuideVisible(int32_t value) {
    if (CHudMgr* hud = Hud()) {
        SetVisible(hud->BannerOfKind(20), value);
        SetVisible(hud->GuideOfKind(6), value);
    }
}

void HudSetBanner27Visible(int32_t value) {
    // An installed answer takes the call over completely; the HUD's own banner 27 is then left as
    // it was.
    if (g_Answers && g_Answers->setBanner27Visible) {
        g_Answers->setBanner27Visible(value);
        return;
    }
    if (CHudMgr* hud = Hud()) SetVisible(hud->BannerOfKind(27), value);
}

void HudReplayGuides(int32_t which) {
    CHudMgr* hud = Hud();
    if (!hud) return;
    // The kinds live in static arrays: a list assigned from a braced list
    // would point at an array gone by the next statement.
    static constexpr int32_t kAll[] = {1, 2, 0, 3};
    static constexpr int32_t kPair12[] = {1, 2};
    static constexpr int32_t kPair03[] = {0, 3};
    std::span<const int32_t> kinds;
    if (which == 0)
        kinds = kAll;
    else if (which == 1)
        kinds = kPair12;
    else if (which == 2)
        kinds = kPair03;
    // Any other value of which leaves the span empty, so nothing is replayed.
    for (int32_t kind : kinds) {
        if (TCSprMove* guide = hud->GuideOfKind(kind)) guide->Replay();
    }
}

void HudSetBannerVisible(int32_t group, int32_t value) {
    CHudMgr* hud = Hud();
    if (!hud) return;
    // Groups 0, 1 and 2 contain banner 26, which counts a combo step on each call once built, so
    // repeating a call is not harmless to the combo count.
    for (int32_t kind : BannerGroup(group)) SetVisible(hud->BannerOfKind(kind), value);
}

void HudPauseBanners(int32_t group) { PauseBanners(group, true); }

void HudResumeBanners(int32_t group) { PauseBanners(group, false); }

void HudResume() {
    if (CHudMgr* hud = Hud()) AppResumeTaskTree(hud);
}

void HudShowGroup(int32_t group) { ShowGroup(group, 1); }

void HudHideGroup(int32_t group) { ShowGroup(group, 0); }

void HudSetTimerVisible(int32_t show) {
    if (CHudMgr* hud = Hud()) ShowOrHide(hud->GetTimer(), show);
}

void HudSetWinCount(int32_t count, int32_t side) {
    if (CHudMgr* hud = Hud(); hud && hud->GetWinSymbol()) hud->GetWinSymbol()->SetWinCount(count, side);
}

void HudSetWinSymbolValue(int32_t value) {
    if (CHudMgr* hud = Hud()) hud->SetWinSymbolValue(value);
}

int32_t HudGetWinSymbolValue() { return Hud() ? Hud()->GetWinSymbolValue() : 0; }

int32_t HudIsBanner25Visible() {
    if (g_Answers && g_Answers->banner25Visible) return g_Answers->banner25Visible();
    return Hud() ? Hud()->IsBannerKindVisible(25) : 0;
}

void HudSetRecorderSource(int32_t value) {
    // Group 6 holds a sight only when one was placed there (the build
    // leaves it empty).
    CHudMgr* hud = Hud();
    // The cast gives null for an empty group as well as for an element of another class, and both
    // are left alone.
    if (auto* sight = hud ? dynamic_cast<TCSprAimSight*>(hud->GetGroup6()) : nullptr) sight->SetFullSight(value);
}

void HudSetLifeFreeze(int32_t value) {
    if (CHudMgr* hud = Hud()) hud->SetLifeFreeze(value);
}

int32_t HudIsLifeFrozen() {
    if (g_Answers && g_Answers->lifeFrozen) return g_Answers->lifeFrozen();
    return Hud() ? Hud()->IsLifeFrozen() : 0;
}

void HudSetLifeGaugeValue(float rate) {
    CHudMgr* hud = Hud();
    if (!hud) return;
    // Slots depend on which gauge sets were built, so the search goes by kind over all of them and
    // skips empty ones. The opponents' gauges have kinds 3, 5, 7, 9 and 11 and are not touched.
    for (int32_t slot = 0; slot < CHudMgr::kGaugeSlots; ++slot) {
        TCSprLifeGauge* gauge = hud->Gauge(slot);
        if (!gauge) continue;
        if (gauge->GetKind() == 2) gauge->SetRate(rate);
        if (gauge->GetKind() == 6 || gauge->GetKind() == 8) gauge->Hide();
    }
}

void HudSetTimerValue(float rate) {
    if (CHudMgr* hud = Hud(); hud && hud->GetTimer()) hud->GetTimer()->SetRate(rate);
}

void HudMissionGroupSet(int32_t number) {
    if (CHudMgr* hud = Hud(); hud && hud->GetMissionGroup()) hud->GetMissionGroup()->SetRightNumber(number);
}

void HudMissionGroupSetCount(int32_t number) {
    if (CHudMgr* hud = Hud(); hud && hud->GetMissionGroup()) hud->GetMissionGroup()->SetLeftNumber(number);
}

void HudMissionGaugeSet(int32_t value) {
    if (CHudMgr* hud = Hud(); hud && hud->GetMissionGauge()) hud->GetMissionGauge()->SetPoints(value);
}

float HudGetLowLifeRatio() {
    if (g_Answers && g_Answers->lowLifeRatio) return g_Answers->lowLifeRatio();
    return Hud() ? Hud()->GetLowLifeRatio() : -1.0f;
}

void HudSetLowLifeRatio(float ratio) {
    if (CHudMgr* hud = Hud()) hud->SetLowLifeRatio(ratio);
}

void HudSlideIn() {
    // The start is set before the state, so the slide begins at the far end: from -300 at 10 a
    // frame it needs 30 frames.
    HudSlideOffset().y = CHudMgr::kSlideFar;
    if (CHudMgr* hud = Hud()) hud->SetSlideState(CHudMgr::SLIDE_IN);
}

void HudSlideOut() {
    // Called in the middle of a slide in, this first jumps to 0 and then goes out from there.
    HudSlideOffset().y = 0.0f;
    if (CHudMgr* hud = Hud()) hud->SetSlideState(CHudMgr::SLIDE_OUT);
}

// Without a HUD this leaves the shared offset as it is, unlike the two slides. The offset must be
// written before ApplySlideOffset puts it on the elements, and the still state ends a running
// slide that would move them on.
void HudResetSlide() {
    CHudMgr* hud = Hud();
    if (!hud) return;
    HudSlideOffset() = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    hud->SetSlideState(CHudMgr::SLIDE_STILL);
    hud->ApplySlideOffset();
}
