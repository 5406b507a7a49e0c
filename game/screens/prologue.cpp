/*
 * Plays a character's prologue and epilogue as small state machines driven by Main: choose a
 * description, wait for its banks, build the scene parts and sound timeline, then advance them
 * until every part has finished. The description tables give the bank, item numbers, priorities
 * and skip frame, and the shared helpers at the top do the lookup, skipping and advancing for both
 * tasks. The prologue also runs a title with its own clock, which decides when the music and the
 * parts begin. Banks are requested once a description is found and released in the destructor.
 */
#include "game/screens/prologue.h"

#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/render/fade_mgr.h"
#include "game/screens/screen_frame.h"
#include "game/screens/screen_links.h"
#include "media/snd_manager.h"

namespace {

constexpr int32_t kSharedChara = 9;
constexpr float kBgmStart = 200.0f;
constexpr float kBgmFadeFrame = 640.0f;
constexpr int32_t kBgmFadeFrames = 60;
constexpr int32_t kPrologueBgm = 14;

// Only the two banks differ between characters, so their item numbers must match in each bank.
// With a part count of 5, the last three scene and priority entries are not read.
constexpr Prologue::SInfo PrologueRow(int32_t titleBank, int32_t mainBank) {
    return Prologue::SInfo{titleBank,
                           2,
                           1,
                           0,
                           mainBank,
                           7,
                           6,
                           5,
                           5,
                           {0, 1, 2, 3, 4, 0, 0, 0},
                           {5000, 5000, 4000, 4000, 6000, 5000, 5000, 5000},
                           600.0f};
}

constexpr Prologue::SInfo kPrologueWide[6] = {PrologueRow(330, 333), PrologueRow(330, 336), PrologueRow(330, 339),
                                              PrologueRow(330, 342), PrologueRow(330, 345), PrologueRow(330, 348)};
constexpr Prologue::SInfo kPrologueVga[6] = {PrologueRow(332, 335), PrologueRow(332, 338), PrologueRow(332, 341),
                                             PrologueRow(332, 344), PrologueRow(332, 347), PrologueRow(332, 350)};

constexpr TEpilogue::SInfo EpilogueRow(int32_t bank, int32_t bgm, float skipFrame) {
    return TEpilogue::SInfo{bank, bgm, 4, 3, 2, 2, {0, 1}, {5000, 4000}, skipFrame};
}

// Rows are indexed by character. The wide and VGA tables differ only in the bank, so a change to a
// music number or skip frame belongs in both.
constexpr TEpilogue::SInfo kEpilogueWide[6] = {EpilogueRow(170, 5, 1780.0f), EpilogueRow(173, 4, 2970.0f),
                                               EpilogueRow(176, 6, 1695.0f), EpilogueRow(179, 4, 2660.0f),
                                               EpilogueRow(182, 5, 2535.0f), EpilogueRow(185, 6, 2050.0f)};
constexpr TEpilogue::SInfo kEpilogueVga[6] = {EpilogueRow(172, 5, 1780.0f), EpilogueRow(175, 4, 2970.0f),
                                              EpilogueRow(178, 6, 1695.0f), EpilogueRow(181, 4, 2660.0f),
                                              EpilogueRow(184, 5, 2535.0f), EpilogueRow(187, 6, 2050.0f)};

// The first player's character from the link block, or -1 without it.
int32_t FirstCharacter() {
    const uint8_t* shared = ScreenSharedRecord(0);
    return shared ? shared[kSharedChara] : -1;
}

template <class Info>
const Info* Pick(const Info (&wide)[6], const Info (&vga)[6], int32_t chara, int32_t mode) {
    // Also catches the -1 that FirstCharacter returns without a link block; callers treat the null
    // as nothing to play.
    if (chara < 0 || chara > 5) return nullptr;
    if (mode == 7) return &wide[chara];
    if (mode == 1) return &vga[chara];
    return nullptr;
}

// Adds the bit to the present status so that other status bits survive.
void SetFinished(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }

// Every part's frame to the skip frame and the timeline's time with it,
// unless a part is already there.
void SkipParts(CSprPart* parts, int32_t count, CSeTimeline* timeline, float skipFrame) {
    // All parts are checked before one is moved, so a skip cannot take some parts forward and
    // others back. The callers mark the skip as used even when this returns early.
    for (int32_t i = 0; i < count; ++i)
        if (parts[i].GetFrame() >= skipFrame) return;
    for (int32_t i = 0; i < count; ++i) parts[i].SetFrame(skipFrame);
    if (timeline) timeline->SetTime(skipFrame);
}

// Advances the parts not yet finished and the timeline; true when every
// part had finished.
bool AdvanceParts(CSprPart* parts, int32_t count, CSeTimeline* timeline) {
    int32_t finished = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Finish is tested before advancing, so a part that ends during this call is counted on
        // the next one, and the caller sees true one call after the last part ends.
        if (parts[i].IsFinished())
            ++finished;
        else
            parts[i].Advance();
    }
    if (timeline) timeline->Update(ScreenFrameStep());
    return finished == count;
}

}  // namespace

namespace Prologue {

const SInfo* FindInfo(int32_t chara, int32_t screenMode) {
    return Pick(kPrologueWide, kPrologueVga, chara, screenMode);
}

TRoot* TRoot::Create(ApTask* parent) { return GameTaskCreate<TRoot>(parent); }

TRoot::TRoot(ApTask* parent) : CGameTask(parent) {
    // Comes before the early return below, because the destructor releases the title and all parts
    // even when no description was found.
    m_Title.Init();
    for (CSprPart& p : m_Parts) p.Init();
    m_Info = FindInfo(FirstCharacter(), AppGetScreenMode());
    if (!m_Info) {
        SetFinished(this);
        // State 5 with a null description makes Main idle; the clock, Draw and the bank release
        // each test m_Info for this case.
        m_State = 5;
        return;
    }
    // Each request is paired with a release in the destructor under the same m_Info test; keep the
    // two in step.
    CDataBank::Request("Prologue::TRoot::TRoot(ApTask *)", m_Info->titleBank);
    CDataBank::Request("Prologue::TRoot::TRoot(ApTask *)", m_Info->mainBank);
}

TRoot::~TRoot() {
    delete m_TitleTexList;
    m_TitleTexList = nullptr;
    delete m_TexList;
    m_TexList = nullptr;
    delete m_Timeline;
    m_Timeline = nullptr;
    if (m_Info) {
        CDataBank::Release("Prologue::TRoot::~TRoot()", m_Info->titleBank);
        CDataBank::Release("Prologue::TRoot::~TRoot()", m_Info->mainBank);
    }
    if (AppGetScreenMode() == 1) ScreenFrameSetStory(0, 0);
    m_Title.Release();
    for (CSprPart& p : m_Parts) p.Release();
}

void TRoot::Build() {
    const SInfo& s = *m_Info;
    m_TitleImage = CDataBank::GetEntry(s.titleBank, s.titleImage);
    m_TitleTexList = SprNewTexList(s.titleBank, s.titleTexList, s.titleImage, "Prologue::TRoot");
    m_Title.Create(s.titleBank, m_TitleTexList, s.titleScene, 2000);
    m_Image = CDataBank::GetEntry(s.mainBank, s.image);
    m_TexList = SprNewTexList(s.mainBank, s.texList, s.image, "Prologue::TRoot");
    for (int32_t i = 0; i < s.partCount; ++i) m_Parts[i].Create(s.mainBank, m_TexList, s.scene[i], s.priority[i]);
    ScreenStopAll();
    m_Timeline = new CSeTimeline;
    m_Timeline->Bind(s.mainBank, s.timeline);
}

bool TRoot::StepParts() {
    const bool done = AdvanceParts(m_Parts, m_Info->partCount, m_Timeline);
    // Part 0 serves as the clock for the music fade. The test is "at or past" because a step may
    // jump over frame 640, and the flag keeps the fade from restarting on later calls. A skip
    // lands on frame 600, so the fade still comes, 40 frames further on.
    if (!m_BgmFadeStarted && m_Parts[0].GetFrame() >= kBgmFadeFrame) {
        ScreenFadeOutBgm(kBgmFadeFrames);
        m_BgmFadeStarted = 1;
    }
    return done;
}

void TRoot::Skip() { SkipParts(m_Parts, m_Info->partCount, m_Timeline, m_Info->skipFrame); }

void TRoot::Main() {
    switch (m_State) {
        case 0:
            CFadeMgr::Reset();
            if (AppGetScreenMode() == 1) ScreenFrameSetStory(1, 1);
            m_State = 1;
            break;
        case 1:
            // Both banks must be ready, but one refusal is enough to end the prologue.
            if (CDataBank::IsReady(m_Info->titleBank) && CDataBank::IsReady(m_Info->mainBank)) {
                m_State = 2;
            } else if (CDataBank::IsRefused(m_Info->titleBank) || CDataBank::IsRefused(m_Info->mainBank)) {
                // A refused bank (its message names it): the prologue ends
                // unseen, so that the story goes on.
                SetFinished(this);
                m_State = 5;
            }
            break;
        case 2:
            Build();
            m_State = 3;
            break;
        case 3:
            // Only the title moves in this state; the parts are already built but wait at their
            // start until state 4.
            m_Title.Advance();
            // Detects the one call in which the clock crosses 200: with a step of 1 it fires when
            // the previous time is 200 and the present one 201. Comparing both times also works
            // when a step is larger or fractional.
            if (m_PrevTime <= kBgmStart && m_Time > kBgmStart) {
                ScreenPlayBgm(kPrologueBgm);
                m_State = 4;
            }
            break;
        case 4:
            // START counts only after RequestSkip and once the parts are running. The break leaves
            // out this call's advance, so the parts are drawn at the skip frame itself. The title
            // is not moved by the skip and continues from where it was.
            if (m_SkipAllowed && !m_SkipDone && ScreenStartPressed()) {
                Skip();
                m_SkipDone = 1;
                break;
            }
            m_Title.Advance();
            if (StepParts()) {
                m_State = 5;
                SetFinished(this);
            }
            break;
        default:
            break;
    }
    // The clock starts in the same call that builds, since state 3 is already set here, and it is
    // updated after the switch, so the crossing test above sees the times of the previous call.
    if (m_State >= 3 && m_Info) {
        m_PrevTime = m_Time;
        m_Time += ScreenFrameStep();
    }
}

void TRoot::Draw() {
    if (m_State == 3) {
        m_Title.Draw(nullptr);
    } else if (m_State == 4 || (m_State == 5 && m_Info)) {
        // The parts are submitted before the title in both states; state 5 keeps the last picture
        // up.
        for (int32_t i = 0; i < m_Info->partCount; ++i) m_Parts[i].Draw(nullptr);
        m_Title.Draw(nullptr);
    }
}

}  // namespace Prologue

// ---------------------------------------------------------------------------
// TEpilogue

const TEpilogue::SInfo* TEpilogue::FindInfo(int32_t chara, int32_t screenMode) {
    return Pick(kEpilogueWide, kEpilogueVga, chara, screenMode);
}

TEpilogue* TEpilogue::Create(ApTask* parent) { return GameTaskCreate<TEpilogue>(parent); }

TEpilogue::TEpilogue(ApTask* parent) : CGameTask(parent) {
    for (CSprPart& p : m_Parts) p.Init();
}

TEpilogue::~TEpilogue() {
    delete m_TexList;
    m_TexList = nullptr;
    delete m_Timeline;
    m_Timeline = nullptr;
    // Main requests the bank in the same call that sets m_Info, so a description here means there
    // is a request to give back.
    if (m_Info) CDataBank::Release("TEpilogue::~TEpilogue()", m_Info->bank);
    if (AppGetScreenMode() == 1) ScreenFrameSetStory(0, 0);
    for (CSprPart& p : m_Parts) p.Release();
}

bool TEpilogue::Build() {
    const SInfo& s = *m_Info;
    m_Image = CDataBank::GetEntry(s.bank, s.image);
    if (!m_TexList) m_TexList = SprNewTexList(s.bank, s.texList, s.image, "TEpilogue");
    // Returning false keeps Main in state 2, which tries again on the next call. Nothing but the
    // image lookup has happened by then, so a retry does not create parts or a timeline twice.
    if (!m_TexList) return false;
    for (int32_t i = 0; i < s.partCount; ++i) m_Parts[i].Create(s.bank, m_TexList, s.scene[i], s.priority[i]);
    // The stop must come before the music starts, or it would follow the new track's start.
    ScreenStopAll();
    ScreenPlayBgm(s.bgm);
    m_Timeline = new CSeTimeline;
    m_Timeline->Bind(s.bank, s.timeline);
    return true;
}

void TEpilogue::Skip() { SkipParts(m_Parts, m_Info->partCount, m_Timeline, m_Info->skipFrame); }

void TEpilogue::Main() {
    switch (m_State) {
        case 0:
            // The choice is made on the first Main, not in the constructor, so m_Info is null
            // until then.
            m_Info = FindInfo(FirstCharacter(), AppGetScreenMode());
            if (!m_Info) {
                SetFinished(this);
                m_State = 4;
                return;
            }
            if (AppGetScreenMode() == 1) ScreenFrameSetStory(1, 1);
            CDataBank::Request("void TEpilogue::Main()", m_Info->bank);
            m_State = 1;
            return;
        case 1:
            if (CDataBank::IsReady(m_Info->bank)) {
                m_State = 2;
            } else if (CDataBank::IsRefused(m_Info->bank)) {
                // A refused bank (its message names it): the epilogue ends
                // unseen, so that the ending goes on.
                SetFinished(this);
                m_State = 4;
            }
            return;
        case 2:
            if (Build()) m_State = 3;
            return;
        case 3:
            // Unlike the prologue, no permission is needed: the first START press in this state
            // uses up the skip.
            if (!m_SkipDone && ScreenStartPressed()) {
                Skip();
                m_SkipDone = 1;
                return;
            }
            if (AdvanceParts(m_Parts, m_Info->partCount, m_Timeline)) {
                m_State = 4;
                SetFinished(this);
            }
            return;
        default:
            return;
    }
}

void TEpilogue::Draw() {
    // State 4 can be reached without a description, so the state test alone would not be enough.
    if (!m_Info || m_State < 3) return;
    for (int32_t i = 0; i < m_Info->partCount; ++i) m_Parts[i].Draw(nullptr);
}
