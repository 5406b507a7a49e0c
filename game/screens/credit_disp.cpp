/*
 * Runs the credit messages as 64 sprite slots that are hidden and chosen anew on each Step. Main
 * waits for bank 167, lets Build fill the slots, then passes the gathered input to Step, which
 * picks messages for the current scene, advances the shown animations and last of all the timers.
 * Draw walks the message slots, hangs a digit glyph on those that carry one and adds the credit
 * count. Both work on m_Slots, so Draw shows what the last Step marked, and m_PageSlot remembers
 * the current message so that a page is rewound when it changes, not while it stays.
 */
#include "game/screens/credit_disp.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/advts_scene.h"
#include "game/sprite/spr_part.h"
#include "graphics/xg_vector.h"
#include "scene/scne_data.h"

namespace {

constexpr int32_t kCreditBank = 167;
constexpr int32_t kLayer = 15;
constexpr int32_t kSceneRating = 8;
constexpr int32_t kSceneNone = 9;
constexpr int32_t kSceneTitle = 2;
constexpr int32_t kGameMainContinue = 17;
constexpr int32_t kGameCtrlSelect = 3;

// Slot items {overseas, home} and looping.
struct SSlotItem {
    int16_t overseas, home;
    int8_t loop;
};

// Filled on the first call and reused afterwards. Slots 0-43 are messages, 44-52 the title digits
// 1-9, 53-62 the digits 0-9 and 63 the bar, so the slot numbers used in the page code depend on
// this order.
const SSlotItem* SlotTable() {
    static SSlotItem table[CCreditDisp::kSlotCount];
    static bool made = false;
    if (made) return table;
    auto set = [](int32_t slot, int32_t overseas, int32_t home, int32_t loop) {
        table[slot] = {static_cast<int16_t>(overseas), static_cast<int16_t>(home), static_cast<int8_t>(loop)};
    };
    set(0, 0, 0, 0);
    set(1, 1, 1, 0);
    set(2, 2, 2, 0);
    set(3, 36, 36, 1);
    set(4, 37, 37, 1);
    set(5, 29, 28, 1);
    set(6, 43, 42, 1);
    // Row 0 is overseas, row 1 home. Each row holds four pairs of message and number carrier, in
    // the order ShowCostPair counts them: slot 7 is item 32 or 31, and its carrier, slot 8, is
    // item 26 or 25.
    const int32_t title1[2][8] = {{32, 26, 30, 24, 35, 26, 33, 24}, {31, 25, 31, 25, 34, 27, 34, 27}};
    const int32_t title3[2][8] = {{45, 40, 44, 38, 48, 40, 46, 38}, {23, 39, 23, 39, 47, 41, 47, 41}};
    const int32_t page1[2][8] = {{59, 51, 57, 49, 62, 54, 60, 52}, {58, 50, 58, 50, 61, 53, 61, 53}};
    const int32_t page3[2][8] = {{75, 68, 73, 66, 78, 71, 76, 69}, {74, 67, 74, 67, 77, 70, 77, 70}};
    for (int32_t i = 0; i < 8; ++i) {
        set(7 + i, title1[0][i], title1[1][i], 1);
        set(15 + i, title3[0][i], title3[1][i], 1);
        set(27 + i, page1[0][i], page1[1][i], 0);
        set(36 + i, page3[0][i], page3[1][i], 0);
    }
    set(23, 63, 63, 0);
    set(24, 64, 64, 0);
    set(25, 65, 65, 0);
    set(26, 56, 55, 0);
    set(35, 72, 79, 0);
    for (int32_t i = 0; i < 9; ++i) set(44 + i, 3 + i, 3 + i, 0);
    for (int32_t i = 0; i < 10; ++i) set(53 + i, 12 + i, 12 + i, 0);
    set(63, 22, 22, 0);
    made = true;
    return table;
}

// The glyph of a number of credits 0-9.
int32_t Digit(int32_t n) { return n < 0 ? 0 : n > 9 ? 9 : n; }

CCreditDisp* g_Disp = nullptr;

}  // namespace

CCreditDisp::CCreditDisp(ApTask* parent) : CGameTask(parent) {
    g_Disp = this;
    for (SSlot& slot : m_Slots) slot = {0, nullptr, nullptr, -1};
    m_State = 0;
    m_PageSlot = -1;
    ReadCosts();
}

CCreditDisp::~CCreditDisp() {
    // Clears the pointer only while it still names this object, so a display created later stays
    // registered.
    if (g_Disp == this) g_Disp = nullptr;
    // The animations were set up with the scenes and the texture list, so each goes before its
    // scene and the list goes last.
    for (SSlot& slot : m_Slots) {
        delete slot.anim;
        delete slot.scene;
    }
    delete m_TexList;
}

CCreditDisp* CCreditDisp::Create(ApTask* parent) { return GameTaskCreate<CCreditDisp>(parent); }
CCreditDisp* CCreditDisp::Get() { return g_Disp; }

// Answers -1 for a slot outside the table. Slot 26 gives 56 overseas and 55 at home.
int32_t CCreditDisp::SlotItem(int32_t slot, bool overseas) {
    if (slot < 0 || slot >= kSlotCount) return -1;
    return overseas ? SlotTable()[slot].overseas : SlotTable()[slot].home;
}

void CCreditDisp::ReadCosts() {
    m_Cost1 = CCreditMgr::GetGameCost1();
    m_Cost3 = CCreditMgr::GetGameCost3();
    m_Cost2 = CCreditMgr::GetGameCost2();
    m_Cost4 = CCreditMgr::GetGameCost4();
}

// Build reads the costs again, so values set while the display is still in state 0 do not survive
// it.
void CCreditDisp::SetCosts(int32_t cost1, int32_t cost2, int32_t cost3, int32_t cost4) {
    m_Cost1 = cost1;
    m_Cost2 = cost2;
    m_Cost3 = cost3;
    m_Cost4 = cost4;
}

void CCreditDisp::Build() {
    ReadCosts();
    m_TexList = SprNewTexList(kCreditBank, 80, 81, "CCreditDisp");
    m_Image = m_TexList ? m_TexList->GetImage() : nullptr;
    const bool overseas = CBackupMgr::IsOverseas() != 0;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        SSlot& slot = m_Slots[i];
        // Without the texture list every slot keeps its null animation. The state still becomes 1,
        // and the null checks in Step and Draw then skip the slots.
        if (!m_TexList) break;
        slot.scene = SprNewScene(kCreditBank, SlotItem(i, overseas), "CCreditDisp");
        if (!slot.scene) continue;  // skipped in updates and draws
        slot.anim = new CSprPartAnim;
        slot.anim->Setup(m_TexList, slot.scene, SlotTable()[i].loop, 1.0f, 5000);
        slot.anim->SetLoop(SlotTable()[i].loop != 0);
        slot.anim->SetAnimation(0);
        slot.anim->SetFrame(0.0f);
        // The qualified name picks the ScnePlayer version over the one CSprPartAnim is drawn with.
        // Each SetFrame or Update in this code is followed by this call.
        slot.anim->ScnePlayer::Draw(false);
    }
    m_State = 1;
}

CCreditDisp::SInput CCreditDisp::ReadInput() {
    SInput in{};
    in.scene = AdvtsGetScene();
    in.gameMainState = AppGetGameMainState();
    in.gameCtrlState = AppGetGameCtrlState();
    in.freePlay = CCreditMgr::IsFreePlay() != 0;
    // In free play the three counts stay 0 from the initialiser above.
    if (!in.freePlay) CCreditMgr::GetCreditCount(&in.whole, &in.numerator, &in.denominator);
    in.operationMode = CBackupMgr::GetOperationMode();
    in.linked = NetIsLinked() != 0;
    uint8_t shared[NET_SHARED_SIZE] = {};
    CNetLinkData::ReadShared(shared, 0);
    in.versus = shared[1] == 1;
    return in;
}

void CCreditDisp::Main() {
    const float step = AppGetFrameDelta() * AppGetTimeScale();
    if (m_State == 0) {
        if (CDataBank::IsReady(kCreditBank)) Build();
        // The timers also run while the bank is loading, so the blink phase does not start at zero
        // when the messages first appear.
        m_BlinkTimer += step;
        m_PageTick = m_BlinkTimer > 60.0f;
        if (m_PageTick) m_BlinkTimer = 0.0f;
        m_TotalTime += step;
        return;
    }
    Step(ReadInput(), step);
}

// True in the second half of each 60 units of time: 0 to 30 is false, 30 to 60 true, 60 to 90
// false again.
bool CCreditDisp::OddBlink() const { return static_cast<int32_t>(m_TotalTime / 30.0f) % 2 == 1; }

// Leaving out the value passes -1, which also clears a digit left from an earlier frame. The slot
// is not range checked here.
void CCreditDisp::Show(int32_t slot, int32_t value) {
    m_Slots[slot].shown = 1;
    m_Slots[slot].value = value;
}

void CCreditDisp::Restart(int32_t slot) {
    if (CSprPartAnim* anim = m_Slots[slot].anim) {
        anim->SetFrame(0.0f);
        anim->ScnePlayer::Draw(false);
    }
}

// A message that stays up keeps its animation running; a different one starts at frame 0. With
// m_PageSlot at -1 the next message counts as different.
void CCreditDisp::TakePageSlot(int32_t slot, bool restart) {
    if (restart && slot != m_PageSlot) Restart(slot);
    m_PageSlot = slot;
}

// Picks one of four message pairs: nothing paid with cost 1, nothing paid with another cost, one
// credit missing, several missing. With firstPair 27, digitBase 53, k 1 and cost 3 the number is 2
// and the pair 3, so slot 33 is the message and slot 34 carries glyph slot 55.
void CCreditDisp::ShowCostPair(int32_t firstPair, int32_t digitBase, int32_t k, int32_t cost, bool restart) {
    int32_t pair;
    int32_t number;
    if (k <= 0) {
        pair = cost == 1 ? 0 : 1;
        number = cost;
    } else {
        pair = cost - k == 1 ? 2 : 3;
        number = cost - k;
    }
    const int32_t message = firstPair + 2 * pair;
    Show(message);
    Show(message + 1, digitBase + Digit(number));
    // The carrier is rewound together with its message, because the digit follows the carrier's
    // node and both must run in step.
    if (restart && message != m_PageSlot) {
        Restart(message);
        Restart(message + 1);
    }
    if (restart) m_PageSlot = message;
}

void CCreditDisp::Step(const SInput& in, float step) {
    // Visibility is rebuilt from nothing on each call, so a slot that no branch below shows again
    // disappears.
    for (SSlot& slot : m_Slots) slot.shown = 0;
    // Returns before the timers, so blink and page phase stand still during this scene.
    if (in.scene == kSceneRating) return;
    Show(in.freePlay ? 1 : 0);
    bool runTimers = true;
    if (in.scene == kSceneNone) {
        if (in.gameMainState == kGameMainContinue) {
            UpdateGamePages(in);
        } else if (in.gameCtrlState != kGameCtrlSelect) {
            // Slot 0 or 1 is marked by now, but Draw refuses this same combination of states, so
            // nothing appears and time stands still.
            runTimers = false;
        }
    } else if (in.scene == kSceneTitle) {
        UpdateTitlePages(in);
    } else {
        UpdatePages(in);
    }
    if (!runTimers) return;
    // Hidden slots are not advanced: a blinking message continues from the frame where it
    // vanished.
    for (SSlot& slot : m_Slots) {
        if (!slot.shown || !slot.anim) continue;
        slot.anim->ScnePlayer::Update(step);
        slot.anim->ScnePlayer::Draw(false);
    }
    m_BlinkTimer += step;
    // Set after the pages were chosen, so the next Step acts on it. The excess over 60 is dropped:
    // with a step of 1 the tick comes on every 61st call.
    m_PageTick = m_BlinkTimer > 60.0f;
    if (m_PageTick) m_BlinkTimer = 0.0f;
    m_TotalTime += step;
}

void CCreditDisp::UpdatePages(const SInput& in) {
    const int32_t k = in.freePlay ? 0 : in.whole;
    // Mode 1 looks at cost 1 alone; otherwise both cost 1 and cost 3 must be covered before the
    // cost pages give way to slot 25.
    const bool enough =
        in.operationMode == 1 ? (in.freePlay || k >= m_Cost1) : (in.freePlay || (k >= m_Cost3 && k >= m_Cost1));
    if (enough) {
        if (OddBlink() && (in.operationMode == 0 || in.linked)) {
            Show(25);
            if (m_Slots[25].anim) {
                // Set back to frame 40 each time, so the update in Step cannot carry the picture
                // away from it.
                m_Slots[25].anim->SetFrame(40.0f);
                m_Slots[25].anim->ScnePlayer::Draw(false);
            }
            // Forgets the last page so that the next cost message starts from frame 0.
            m_PageSlot = -1;
        }
        return;
    }
    const int32_t pages = in.operationMode == 1 ? 2 : 3;
    if (m_PageTick) m_PageIndex = (m_PageIndex + 1) % pages;
    // Skips a page that has nothing to show, for one round at most. With cost 1 paid but cost 3
    // not, page 0 declines and page 1 takes its place at once.
    for (int32_t tries = 0; tries < pages; ++tries) {
        if (ShowPage(in, m_PageIndex)) return;
        m_PageIndex = (m_PageIndex + 1) % pages;
    }
}

bool CCreditDisp::ShowPage(const SInput& in, int32_t page) {
    const int32_t k = in.freePlay ? 0 : in.whole;
    if (page == 0) {
        if (k >= m_Cost1 || (in.operationMode == 0 && k >= m_Cost3)) return false;
        // A part of a credit counts as something inserted, so 0 whole and 1/2 already selects slot
        // 24.
        const bool some = k > 0 || (in.denominator > 1 && in.numerator != 0);
        const int32_t slot = some ? 24 : 23;
        Show(slot);
        TakePageSlot(slot, true);
        return true;
    }
    const int32_t cost = page == 1 ? m_Cost1 : m_Cost3;
    if (k < cost) {
        ShowCostPair(page == 1 ? 27 : 36, kDigitSlot, k, cost, true);
        return true;
    }
    // Returning true ends the search in UpdatePages, so this page stays blank until the next tick.
    if (in.operationMode == 1 && !in.linked) return true;  // counts as shown
    const int32_t reached = page == 1 ? 26 : 35;
    Show(reached);
    TakePageSlot(reached, true);
    return true;
}

// Shows the messages for both costs side by side instead of in turn. No page slot is taken, hence
// the false restart arguments: the animations simply run on.
void CCreditDisp::UpdateTitlePages(const SInput& in) {
    const int32_t k = in.freePlay ? 0 : in.whole;
    const bool reachedShown = !(in.operationMode == 1 && !in.linked);
    if (in.freePlay) {
        if (m_Cost1 >= 1) {
            ShowCostPair(7, kTitleDigitSlot, 0, m_Cost1, false);
        } else if (reachedShown) {
            Show(5);
        }
    } else if (k >= m_Cost1) {
        if (reachedShown) Show(5);
    } else {
        // Slot 3 stands for nothing inserted, slot 4 for a whole or partial credit. Outside mode 1
        // neither appears once cost 3 is covered.
        if (in.operationMode == 1 || k < m_Cost3) Show(k == 0 && in.numerator <= 0 ? 3 : 4);
        ShowCostPair(7, kTitleDigitSlot, k, m_Cost1, false);
    }
    if (in.operationMode == 1) return;
    if (k < m_Cost3) {
        ShowCostPair(15, kTitleDigitSlot, k, m_Cost3, false);
    } else {
        Show(6);
    }
}

void CCreditDisp::UpdateGamePages(const SInput& in) {
    // During the hidden half m_PageSlot is kept, so the same message resumes instead of
    // restarting.
    if (!OddBlink()) return;
    const int32_t k = in.freePlay ? 0 : in.whole;
    const bool versus = in.versus;
    const int32_t cost = versus ? m_Cost2 : m_Cost4;
    if (k < cost) {
        ShowCostPair(versus ? 27 : 36, kDigitSlot, k, cost, true);
        return;
    }
    if (in.operationMode == 1 && !in.linked) return;
    const int32_t reached = versus ? 26 : 35;
    Show(reached);
    TakePageSlot(reached, true);
}

// Writes the glyphs from left to right and returns their number. A whole count of 12 with 1/2
// gives slots 54, 55, 54, 63, 55 from x 1101; 0 with 1/2 gives 54, 63, 55 from x 1130.
int32_t CCreditDisp::LayoutDigits(int32_t whole, int32_t numerator, int32_t denominator, bool vga, SGlyph out[5]) {
    static const float kSets[3][5] = {
        {1101, 1132, 1180, 1209, 1239}, {1132, 1180, 1209, 1239, 1269}, {1130, 1160, 1190, 1269, 1299}};
    // Two glyph places: more than 99 credits would need a tens glyph past
    // the digit slots.
    const int32_t k = whole < 0 ? 0 : whole > 99 ? 99 : whole;
    const bool fraction = numerator >= 1;
    int32_t slots[5];
    int32_t count = 0;
    int32_t set;
    // A zero whole count is dropped when credits come in parts, even with a numerator of 0, which
    // reads as 0/2. With a denominator below 2 the single digit 0 is shown.
    if (k == 0 && denominator >= 2) {
        set = 2;
        slots[count++] = kDigitSlot + Digit(numerator);
        slots[count++] = kBarSlot;
        slots[count++] = kDigitSlot + Digit(denominator);
    } else {
        set = k >= 10 ? 0 : 1;
        if (k >= 10) slots[count++] = kDigitSlot + k / 10;
        slots[count++] = kDigitSlot + k % 10;
        if (fraction) {
            slots[count++] = kDigitSlot + Digit(numerator);
            slots[count++] = kBarSlot;
            slots[count++] = kDigitSlot + Digit(denominator);
        }
    }
    const float scale = vga ? 0.5f : 1.0f;
    // The VGA layout halves x, but y has its own value and is not half of 730.
    for (int32_t i = 0; i < count; ++i) out[i] = {slots[i], kSets[set][i] * scale, vga ? 454.0f : 730.0f};
    return count;
}

void CCreditDisp::Draw() {
    if (m_State != 1) return;
    const SInput in = ReadInput();
    if (in.scene == kSceneRating) return;
    // Step leaves slot 0 or 1 marked in these states, so the test has to be repeated here.
    if (in.scene == kSceneNone && in.gameMainState != kGameMainContinue && in.gameCtrlState != kGameCtrlSelect) return;
    CRenderLayerMgr::Select(kLayer);
    bool drawn = false;
    // Stops at the last message. The glyph slots from 44 on are drawn through a carrier or by
    // DrawDigits.
    for (int32_t i = 0; i <= 43; ++i) {
        const SSlot& slot = m_Slots[i];
        if (!slot.shown || !slot.anim) continue;
        if (slot.value < 0) {
            slot.anim->Draw(nullptr);
            drawn = true;
            continue;
        }
        if (slot.value >= kSlotCount || !m_Slots[slot.value].anim) continue;
        xgMatrix m;
        uint32_t color[4];
        xgMatrixIdentity(&m);
        slot.anim->GetNodeWorldMatrix(&m, 0);
        CSprPartAnim* glyph = m_Slots[slot.value].anim;
        if (slot.anim->GetNodeColorInherited(color, 0)) {
            glyph->SetNodeColor(color, 0);
        } else {
            // Glyphs are shared between carriers, so a colour set for an earlier one must be
            // removed.
            glyph->ClearNodeColor(0);
        }
        glyph->Draw(&m);
        drawn = true;
    }
    // The count accompanies a message and is left out when no message could be drawn.
    if (drawn && !in.freePlay) DrawDigits(in);
}

void CCreditDisp::DrawDigits(const SInput& in) {
    SGlyph glyphs[5];
    const int32_t count = LayoutDigits(in.whole, in.numerator, in.denominator, CBackupMgr::IsVgaLayout() != 0, glyphs);
    for (int32_t i = 0; i < count; ++i) {
        CSprPartAnim* anim = m_Slots[glyphs[i].slot].anim;
        if (!anim) continue;
        xgMatrix m;
        xgMatrixIdentity(&m);
        const xgVec3 at = {glyphs[i].x, glyphs[i].y, 0.0f, 0.0f};
        xgMatrixTranslateSelf(&m, &at);
        // The same glyph may just have been tinted by a message carrier in Draw.
        anim->ClearNodeColor(0);
        anim->Draw(&m);
    }
}
