/*
 * Drives two looping HUD counters through one base class, which holds the state machine, the
 * texture list and the layout. The base Main goes from bank check to Build to Update, and ends the
 * task when a step fails; the derived classes supply these steps and DrawCounter. In both, m_Mode
 * names the caption being played, 0 asks the next Update to choose one, and m_PrevMode lets the
 * captions alternate. Updates and drawing happen only in match state 12, so the animations hold
 * their frame elsewhere. The second counter takes its content from a table of scenes built on
 * first use.
 */
#include "game/screens/hud_counters.h"

#include <algorithm>
#include <array>

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/hud/hud_links.h"
#include "game/net/net_link_data.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_vector.h"

namespace {

constexpr int32_t kPlayState = 12;
constexpr int32_t kPriority = 6000;

// Words 0-67 are the same in both copies.
#define COUNTER_COMMON_WORDS                                                                                        \
    {98, 480}, {29, 52}, {27, 51}, {0, 1, 4}, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {2, 1, 3}, 0,                  \
        {39, 40, 41, 42, 43, 44, 45, 46, 47, 48}, {                                                                 \
        10, 12, 26, 34, 23, 36, 37, 19, 6, 22, 13, 31, 32, 17, 18, 28, 14, 20, 9, 7, 30, 35, 16, 5, 21, 25, 11, 33, \
            29, 24, 8, 4, 15, 27, 38                                                                                \
    }

constexpr TCSprCounter::SLayout kLayoutWide = {
    COUNTER_COMMON_WORDS, {349.0f, 33.0f, 384.0f, 33.0f}, {235.0f, 33.0f, 269.0f, 33.0f}};
// The same words with all screen positions halved, for example 349 to 174.5.
constexpr TCSprCounter::SLayout kLayoutVga = {
    COUNTER_COMMON_WORDS, {174.5f, 16.5f, 192.0f, 16.5f}, {117.5f, 16.5f, 134.5f, 16.5f}};
#undef COUNTER_COMMON_WORDS
// 68 common words and two groups of four positions; a field added to the layout has to be matched
// in both copies.
static_assert(sizeof(TCSprCounter::SLayout) == 76 * 4, "seventy-six words");

// Caption index of each scene of the six routes; K2 marks the three rows of
// kind 2 (value 0), the others are kind 1 numbered 1 to 17 in scene order.
constexpr int32_t K2 = 100;
// Routes start 22 numbers apart but have 20 rows, so two scene numbers between neighbouring
// routes, such as 22 and 23, have no entry.
constexpr int32_t kRouteFirst[6] = {2, 24, 46, 68, 90, 112};
constexpr int32_t kRoutes[6][20] = {
    {6, 29, 23, 21, K2 + 22, 30, 6, 25, K2 + 0, 17, 1, 6, 14, 4, K2 + 3, 4, 11, 10, 10, 10},
    {6, 29, 33, K2 + 31, 27, 28, 5, 9, 20, 18, 16, 14, 4, K2 + 3, 13, K2 + 12, 11, 10, 10, 10},
    {6, 29, 18, 16, 9, 32, 8, 27, 28, 19, K2 + 7, 14, 4, K2 + 3, 4, K2 + 12, 11, 10, 10, 10},
    {6, 29, 34, 24, 33, K2 + 31, 28, 5, 9, 18, 15, K2 + 4, 14, 4, K2 + 3, 13, 11, 10, 10, 10},
    {6, 29, 23, 21, K2 + 22, 32, 8, 25, K2 + 0, 17, 1, 9, 14, 4, K2 + 3, 13, 11, 10, 10, 10},
    {6, 29, 34, 24, 18, 15, K2 + 4, 9, 26, 32, 19, K2 + 7, 14, 4, K2 + 3, 4, 11, 10, 10, 10},
};

using SceneTable = std::array<TCSprCounterB::SSceneInfo, 120>;

// Rows come out in ascending scene order because the route starts ascend and do not overlap.
// FindScene's binary search depends on that, so a new route must keep the order.
const SceneTable& Scenes() {
    static const SceneTable table = [] {
        SceneTable t{};
        for (int32_t r = 0; r < 6; ++r) {
            int32_t value = 0;
            for (int32_t i = 0; i < 20; ++i) {
                const int32_t code = kRoutes[r][i];
                TCSprCounterB::SSceneInfo& row = t[static_cast<size_t>(r * 20 + i)];
                row.scene = kRouteFirst[r] + i;
                // Kind 2 rows do not use up a number. In the first route scenes 2 to 5 get 1 to 4,
                // scene 6 is kind 2 with caption 22, and scene 7 continues with 5.
                if (code >= K2) {
                    row = {row.scene, 2, 0, code - K2};
                } else {
                    row = {row.scene, 1, ++value, code};
                }
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCSprCounter

TCSprCounter::TCSprCounter(ApTask* parent, const SLayout* layout) : CGameTask(parent), m_Layout(layout) {}

// Derived destructors run first, so the parts are released before the texture list they were
// created with goes away.
TCSprCounter::~TCSprCounter() { delete m_TexList; }

// Create asks once and the task keeps the pointer, so a later change of screen mode does not move
// a running counter.
const TCSprCounter::SLayout* TCSprCounter::CurrentLayout() {
    return AppGetScreenMode() == 1 ? &kLayoutVga : &kLayoutWide;
}

// Both shared records must carry mode 1 or 2 in byte 2, and byte 25 of the second must be set.
// Without link data the answer is false.
bool TCSprCounter::IsLinkedPair() {
    CNetLinkData* link = CNetLinkData::Get();
    if (!link) return false;
    auto linked = [](uint8_t mode) { return mode == 1 || mode == 2; };
    return linked(link->shared0[2]) && linked(link->shared1[2]) && link->shared1[25] != 0;
}

bool TCSprCounter::MakeTexList(int32_t bank, int32_t texList, int32_t image) {
    m_Image = CDataBank::GetEntry(bank, image);
    // Drops an earlier list first, so a repeated call does not leak it.
    delete m_TexList;
    m_TexList = SprNewTexList(bank, texList, image, "TCSprCounter");
    return m_TexList != nullptr;
}

void TCSprCounter::Finish(CSprPart* parts, int32_t count) {
    for (int32_t i = 0; i < count; ++i) parts[i].Release();
}

void TCSprCounter::Rewind(CSprPart* parts, int32_t count) {
    for (int32_t i = 0; i < count; ++i) parts[i].SetFrame(0.0f);
}

// The position is passed in rather than stored in the part, so one digit part can be drawn twice
// in a frame, as for 11.
void TCSprCounter::DrawDigitAt(CSprPart* digit, float x, float y) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    const xgVec3 at{x, y, 0.0f, 1.0f};
    xgMatrixTranslate(&m, &m, &at);
    digit->Draw(&m);
}

void TCSprCounter::Main() {
    switch (m_State) {
        case 0:
            if (IsBankReady()) {
                m_State = 1;
            } else {
                // The bank is checked once, not waited for: it must be ready when the task first
                // runs, or the counter ends without showing.
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 3;
            }
            return;
        case 1:
            if (Build()) {
                m_State = 2;
            } else {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 3;
            }
            return;
        case 2:
            // Leaves the state untouched, so the caption goes on where it stopped when play
            // resumes.
            if (HudGetMatchState() != kPlayState) return;
            if (Update()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 3;
            }
            return;
        default:
            return;
    }
}

void TCSprCounter::Draw() {
    if (m_State < 2 || HudGetMatchState() != kPlayState) return;
    DrawCounter();
}

// ---------------------------------------------------------------------------
// TCSprCounterA

TCSprCounterA* TCSprCounterA::Create(ApTask* parent) { return GameTaskCreate<TCSprCounterA>(parent, CurrentLayout()); }

// Initialised here rather than in Build because the destructor releases every part, even when
// Build never ran.
TCSprCounterA::TCSprCounterA(ApTask* parent, const SLayout* layout) : TCSprCounter(parent, layout) {
    for (CSprPart& p : m_Labels) p.Init();
    for (CSprPart& p : m_Digits) p.Init();
}

TCSprCounterA::~TCSprCounterA() {
    Finish(m_Labels, 3);
    Finish(m_Digits, 10);
}

bool TCSprCounterA::IsBankReady() { return CDataBank::IsReady(m_Layout->bank[0]); }

bool TCSprCounterA::Build() {
    const int32_t bank = m_Layout->bank[0];
    if (!MakeTexList(bank, m_Layout->texList[0], m_Layout->image[0])) return false;
    for (int32_t i = 0; i < 3; ++i) m_Labels[i].Create(bank, m_TexList, m_Layout->labelA[i], kPriority);
    for (int32_t i = 0; i < 10; ++i) m_Digits[i].Create(bank, m_TexList, m_Layout->digitA[i], kPriority);
    return true;
}

// Alternates the count with a text caption. Mode 2 is chosen when the value is above 0 and was not
// the last thing shown; otherwise mode 4 for a linked pair or 3. With a value of 0 the text simply
// repeats.
int32_t TCSprCounterA::Update() {
    if (m_Mode == 0) {
        if (m_PrevMode != 2 && PlayStats::GetValue2() > 0)
            m_Mode = 2;
        else
            m_Mode = IsLinkedPair() ? 4 : 3;
    }
    if (m_Mode == 2) {
        m_Labels[0].Advance();
        if (!m_Labels[0].IsFinished()) {
            // The digits advance in step with the label, whose end decides for all of them; they
            // are rewound together so that the next round starts aligned.
            for (CSprPart& d : m_Digits) d.Advance();
        } else {
            m_Labels[0].SetFrame(0.0f);
            Rewind(m_Digits, 10);
            m_PrevMode = 2;
            // Mode 0 draws nothing, so the counter is blank until the next Update picks a caption.
            m_Mode = 0;
        }
    } else if (m_Mode == 3 || m_Mode == 4) {
        // Mode 3 maps to label 1 and mode 4 to label 2; DrawCounter uses the same offset.
        CSprPart& label = m_Labels[m_Mode - 2];
        label.Advance();
        if (label.IsFinished()) {
            label.SetFrame(0.0f);
            m_PrevMode = m_Mode;
            m_Mode = 0;
        }
    }
    return 0;
}

// Limited to 99 because there are two digit places; 120 is shown as 99.
int32_t TCSprCounterA::ShownCount() { return std::min(PlayStats::GetValue2(), 99); }

void TCSprCounterA::DrawCounter() {
    if (m_Mode == 2) {
        const int32_t value = ShownCount();
        // The tens place is drawn even when it is 0, so 7 appears as 07.
        DrawDigitAt(&m_Digits[(value / 10) % 10], m_Layout->digitPosA[0], m_Layout->digitPosA[1]);
        DrawDigitAt(&m_Digits[value % 10], m_Layout->digitPosA[2], m_Layout->digitPosA[3]);
        m_Labels[0].Draw(nullptr);
    } else if (m_Mode == 3 || m_Mode == 4) {
        m_Labels[m_Mode - 2].Draw(nullptr);
    }
}

// ---------------------------------------------------------------------------
// TCSprCounterB

TCSprCounterB* TCSprCounterB::Create(ApTask* parent) { return GameTaskCreate<TCSprCounterB>(parent, CurrentLayout()); }

TCSprCounterB::TCSprCounterB(ApTask* parent, const SLayout* layout) : TCSprCounter(parent, layout) {
    // As in the first counter, the destructor releases these parts whether or not Build created
    // them.
    for (CSprPart& p : m_Items) p.Init();
    for (CSprPart& p : m_Digits) p.Init();
}

TCSprCounterB::~TCSprCounterB() {
    Finish(m_Items, 6);
    Finish(m_Digits, 10);
}

// Binary search over the ascending scene numbers; null for a scene without a row.
const TCSprCounterB::SSceneInfo* TCSprCounterB::FindScene(int32_t scene) {
    const SceneTable& t = Scenes();
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(t.size()) - 1;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        const SSceneInfo& row = t[static_cast<size_t>(mid)];
        if (row.scene == scene) return &row;
        if (row.scene < scene)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// A linked pair takes precedence over the scene and gets a fixed entry of kind 3 with caption 2.
// On false the output is left unchanged.
bool TCSprCounterB::FindSceneInfo(SSceneInfo* out) {
    if (IsLinkedPair()) {
        *out = SSceneInfo{0, 3, 0, 2};
        return true;
    }
    const SSceneInfo* row = FindScene(PlayScene::GetCurrentNo());
    if (!row) return false;
    *out = *row;
    return true;
}

bool TCSprCounterB::IsBankReady() { return CDataBank::IsReady(m_Layout->bank[1]); }

bool TCSprCounterB::Build() {
    // Has to come before the parts are created, since m_Info.caption selects the picture for item
    // 4. A scene without a row ends the task through Main.
    if (!FindSceneInfo(&m_Info)) return false;
    const int32_t bank = m_Layout->bank[1];
    if (!MakeTexList(bank, m_Layout->texList[1], m_Layout->image[1])) return false;
    const int32_t items[6] = {m_Layout->itemB[0],   m_Layout->itemB[1],
                              m_Layout->itemB[2],   m_Layout->caption[m_Info.caption],
                              m_Layout->caption[2], m_Layout->item6B};
    // The caption part is bound to the scene found at this point; Update refreshes m_Info but does
    // not create parts again.
    for (int32_t i = 0; i < 6; ++i) m_Items[i].Create(bank, m_TexList, items[i], kPriority);
    for (int32_t i = 0; i < 10; ++i) m_Digits[i].Create(bank, m_TexList, m_Layout->digitB[i], kPriority);
    return true;
}

// Plays the parts belonging to the current kind and returns true on the call that completes them,
// after rewinding each one it advanced. One part sets the length: the first item for kinds 1 and
// 3, the caption for kind 2.
bool TCSprCounterB::PlayKind() {
    CSprPart& item1 = m_Items[0];
    CSprPart& item2 = m_Items[1];
    CSprPart& item3 = m_Items[2];
    CSprPart& item4 = m_Items[3];
    CSprPart& item5 = m_Items[4];
    switch (m_Info.kind) {
        case 1:
            item1.Advance();
            item4.Advance();
            for (CSprPart& d : m_Digits) d.Advance();
            if (!item1.IsFinished()) return false;
            item1.SetFrame(0.0f);
            item4.SetFrame(0.0f);
            Rewind(m_Digits, 10);
            return true;
        case 2:
            item2.Advance();
            item4.Advance();
            // Here the caption decides, and item 2 is cut off or held until the caption is
            // finished.
            if (!item4.IsFinished()) return false;
            item2.SetFrame(0.0f);
            item4.SetFrame(0.0f);
            return true;
        case 3:
            item1.Advance();
            item3.Advance();
            item5.Advance();
            if (!item1.IsFinished()) return false;
            item1.SetFrame(0.0f);
            item3.SetFrame(0.0f);
            item5.SetFrame(0.0f);
            return true;
        default:
            return false;
    }
}

int32_t TCSprCounterB::Update() {
    if (m_Mode == 0) {
        // Looked up again for each round, so a new scene or link state takes effect between
        // captions and not in the middle of one. Returning 1 makes Main finish the task, with
        // m_Mode still 0 and so nothing drawn.
        if (!FindSceneInfo(&m_Info)) return 1;
        // A linked pair alternates between modes 1 and 2, starting with 1; without a link mode 1
        // repeats.
        m_Mode = IsLinkedPair() && m_PrevMode == 1 ? 2 : 1;
    }
    if (m_Mode == 1) {
        if (PlayKind()) {
            m_PrevMode = 1;
            m_Mode = 0;
        }
    } else if (m_Mode == 2) {
        CSprPart& item6 = m_Items[5];
        item6.Advance();
        if (item6.IsFinished()) {
            item6.SetFrame(0.0f);
            m_PrevMode = 2;
            m_Mode = 0;
        }
    }
    return 0;
}

void TCSprCounterB::DrawCounter() {
    if (m_Mode == 1) {
        // Each kind must draw the same items that PlayKind advances for it, otherwise a part would
        // stand still on screen.
        switch (m_Info.kind) {
            case 1: {
                const int32_t value = m_Info.value;
                m_Items[0].Draw(nullptr);
                // Values of kind 1 run from 1 to 17, so two places suffice: 5 is drawn as 05 and
                // 17 as digits 1 and 7.
                DrawDigitAt(&m_Digits[(value / 10) % 10], m_Layout->digitPosB[0], m_Layout->digitPosB[1]);
                DrawDigitAt(&m_Digits[value % 10], m_Layout->digitPosB[2], m_Layout->digitPosB[3]);
                m_Items[3].Draw(nullptr);
                return;
            }
            case 2:
                m_Items[1].Draw(nullptr);
                m_Items[3].Draw(nullptr);
                return;
            case 3:
                m_Items[0].Draw(nullptr);
                m_Items[2].Draw(nullptr);
                m_Items[4].Draw(nullptr);
                return;
            default:
                return;
        }
    }
    if (m_Mode == 2) m_Items[5].Draw(nullptr);
}
