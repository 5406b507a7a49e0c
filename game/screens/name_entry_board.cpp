/*
 * Runs the on-screen keyboard: the gun position becomes an area id, the id a key number, and a
 * trigger press on that key a letter or a commit. Each frame TBoard::Step first settles the end
 * conditions, then the pedals, and last the aim sub-state. The look of a key is changed through
 * TLetter::SetState, while the letters stay in the shared resource and are read back from there
 * for storing. The two board variants differ only in the ranking table they insert into.
 */
#include "game/screens/name_entry_board.h"

#include "game/bank/data_bank.h"
#include "game/hud/hud_timer.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/screens/ranking_block.h"
#include "game/screens/screen_links.h"
#include "game/stage/game_timer.h"

namespace NameEntry {

const char kDefaultName[3] = {'A', 'A', 'A'};

namespace {

bool Sprite(CSprPart* part, int32_t word, int32_t priority) {
    const SInfoSpr* info;
    CScneTexList* texList;
    if (!GetDescription(&info) || !GetTextureList(&texList)) return false;
    part->Create(info->Item(0), texList, info->Item(word), priority);
    return true;
}

// Null when there is no link data. TBoard::Step tests for that before it runs the sub-states, so
// StepAim and StepPick read the trigger without a test.
const SNetInput* Input() {
    CNetLinkData* link = CNetLinkData::Get();
    return link ? link->Input(0) : nullptr;
}

}  // namespace

// --- Keys ----------------------------------------------------------------------------------

TLetter::TLetter(ApTask* parent, int32_t spriteItem, int32_t areaId)
    : TItem(parent), m_SpriteItem(spriteItem), m_AreaId(areaId) {
    m_Sprite.Init();
}

TLetter::~TLetter() { m_Sprite.Release(); }

int TLetter::Build() {
    const SInfoSpr* info;
    CScneTexList* texList;
    if (!GetDescription(&info) || !GetTextureList(&texList)) return 0;
    m_Sprite.Create(info->Item(0), texList, m_SpriteItem, 3200);
    m_Sprite.SetAnimation(0);
    m_Sprite.SetLoop(1);
    return 1;
}

// The tables are indexed by key state: state 3 gives animation 2, no loop, priority 3150. States 2
// and 3 do not loop, so that Step can see them finish and fall back to 0 or 1.
void TLetter::SetState(int32_t state) {
    static const int32_t kAnimation[4] = {0, 1, 3, 2};
    static const int32_t kLoop[4] = {1, 1, 0, 0};
    static const int32_t kPriority[4] = {3200, 3200, 3150, 3150};
    if (state < 0 || state > 3) return;
    m_KeyState = state;
    m_Sprite.SetAnimation(kAnimation[state]);
    m_Sprite.SetLoop(kLoop[state]);
    m_Sprite.SetPriority(kPriority[state]);
}

int TLetter::Step() {
    if (m_KeyState == 2 && m_Sprite.IsFinished())
        SetState(0);
    else if (m_KeyState == 3 && m_Sprite.IsFinished())
        SetState(1);
    m_Sprite.Advance();
    return 0;
}

void TLetter::DrawItem() { m_Sprite.Draw(nullptr); }

// --- Guides and notice ---------------------------------------------------------------------

TGuideA::TGuideA(ApTask* parent) : TItem(parent) {
    for (CSprPart& s : m_Sprites) s.Init();
}

TGuideA::~TGuideA() {
    for (CSprPart& s : m_Sprites) s.Release();
}

int TGuideA::Build() { return Sprite(&m_Sprites[0], 125, 3200) && Sprite(&m_Sprites[1], 126, 3200) ? 1 : 0; }

// Each sprite starts the other while still running, so both are drawn during the overlap. Sprite 1
// is already advanced in the pass that starts it; sprite 0 waits for the next frame.
int TGuideA::Step() {
    for (int32_t i = 0; i < 2; ++i) {
        if (!m_Playing[i]) continue;
        const float before = m_Sprites[i].GetFrame();
        m_Sprites[i].Advance();
        const float after = m_Sprites[i].GetFrame();
        // Passing frame 400 starts the other sprite.
        if (before <= 400.0f && 400.0f < after && !m_Playing[1 - i]) {
            // A step from 399.5 to 400.5 gets here and the next one, from 400.5, does not, so the
            // start happens once per run.
            m_Playing[1 - i] = 1;
            m_Sprites[1 - i].SetAnimation(0);
        }
        if (m_Sprites[i].IsFinished()) {
            m_Sprites[i].SetFrame(0.0f);
            m_Playing[i] = 0;
        }
    }
    return 0;
}

void TGuideA::DrawItem() {
    for (int32_t i = 0; i < 2; ++i)
        if (m_Playing[i]) m_Sprites[i].Draw(nullptr);
}

TGuideB::TGuideB(ApTask* parent) : TItem(parent) { m_Sprite.Init(); }

TGuideB::~TGuideB() { m_Sprite.Release(); }

int TGuideB::Build() {
    if (!Sprite(&m_Sprite, 126, 3200)) return 0;
    m_Sprite.SetLoop(1);
    return 1;
}

int TGuideB::Step() {
    m_Sprite.Advance();
    return 0;
}

void TGuideB::DrawItem() { m_Sprite.Draw(nullptr); }

TRejectNotice::TRejectNotice(ApTask* parent) : TItem(parent) { m_Sprite.Init(); }

TRejectNotice::~TRejectNotice() { m_Sprite.Release(); }

int TRejectNotice::Build() { return Sprite(&m_Sprite, 158, 3100) ? 1 : 0; }

int TRejectNotice::Step() {
    if (m_Clock - m_Start >= 120.0f) return 1;
    m_Sprite.Advance();
    return 0;
}

void TRejectNotice::DrawItem() { m_Sprite.Draw(nullptr); }

// --- Board ---------------------------------------------------------------------------------

TBoard::TBoard(ApTask* parent) : TItem(parent) {}

int TBoard::Build() {
    const SInfoSpr* info;
    if (!GetDescription(&info)) return 0;
    XgHandle* entry = CDataBank::GetEntry(info->Item(0), info->Item(1));
    // The bank entry holds the blob; relocating it in place is its one use.
    void* blob = const_cast<void*>(CBankData::GetData(entry));
    m_AreaSet.Attach(blob, CBankData::GetDataSize(entry));
    // Words 127-157 are the key sprites and words 4-34 their area ids in the same order, so key
    // 30, the end key, takes words 157 and 34.
    for (int32_t i = 0; i < 31; ++i) m_Keys[i] = GameTaskCreate<TLetter>(this, info->Item(127 + i), info->Item(4 + i));
    GameTimerSetLimit(30.0f);
    GameTimerStart();
    const int32_t timerRecord[2] = {1, 30};
    m_TimerDisplay = TCSprTimer::Create(this, SHudPlace{info->Pos(263), info->Pos(264), 3200.0f}, timerRecord, 0);
    if (CBackupMgr::IsOverseas())
        m_Guide = GameTaskCreate<TGuideA>(this);
    else
        m_Guide = GameTaskCreate<TGuideB>(this);
    return 1;
}

int32_t TBoard::FindKey(int32_t areaId) const {
    const SInfoSpr* info;
    if (!GetDescription(&info)) return NO_KEY;
    for (int32_t i = 0; i < 31; ++i)
        if (info->Item(4 + i) == areaId) return i;
    return NO_KEY;
}

// Callers act on the difference between the answers: StepAim lets go of the key on 0 but keeps it
// on 1 with NO_KEY, so crossing an area without a key does not drop the aim.
int TBoard::AimedAt(int32_t* key) {
    *key = NO_KEY;
    const SNetInput* in = Input();
    if (!in) return 0;
    const float point[2] = {static_cast<float>(in->x), static_cast<float>(in->y)};
    int32_t id = 0;
    if (!m_AreaSet.Find(point, &id)) return 0;
    *key = FindKey(id);
    return 1;
}

void TBoard::Aim(int32_t key) {
    if (key == m_AimedKey || key < 0 || key > 30) return;
    if (m_Keys[key]) m_Keys[key]->SetState(1);
    m_AimedKey = key;
    ScreenPlaySe(AIM_SE);
    // Only one key may look aimed. This also resets a key that StepPick left behind on its
    // timeout, once its picked animation has returned it to state 1.
    for (int32_t i = 0; i < 31; ++i)
        if (i != key && m_Keys[i] && m_Keys[i]->m_KeyState == 1) m_Keys[i]->SetState(0);
}

void TBoard::Release() {
    if (m_AimedKey == NO_KEY) return;
    if (m_Keys[m_AimedKey]) m_Keys[m_AimedKey]->SetState(2);
    m_AimedKey = NO_KEY;
}

// Returns 1 when the press was used, even if the end key's commit was refused. m_AimedKey is kept,
// so another press can enter the same letter again.
int TBoard::Pick() {
    if (m_AimedKey == NO_KEY) return 0;
    if (m_AimedKey == END_KEY) {
        if (Commit())
            m_Committed = 1;
        else
            ShowRejectNotice();
    } else if (!EnterKey(m_AimedKey)) {
        return 0;
    }
    if (m_Keys[m_AimedKey]) m_Keys[m_AimedKey]->SetState(3);
    ScreenPlaySe(m_AimedKey == END_KEY ? END_SE : LETTER_SE);
    return 1;
}

void TBoard::ShowRejectNotice() {
    SetCursorToLast();
    if (m_Notice)
        m_Notice->Restart();
    else
        m_Notice = GameTaskCreate<TRejectNotice>(this);
}

void TBoard::StepWait() {
    int32_t key;
    if (AimedAt(&key) && key != NO_KEY) {
        Aim(key);
        m_SubState = 1;
        m_LastAction = m_Clock;
    }
}

// The pick is tried before the aim is updated, so a shot counts for the key that was highlighted
// in the previous frame.
void TBoard::StepAim() {
    const SNetInput* in = Input();
    if (in->trigger && Pick()) {
        m_SubState = 2;
        m_LastAction = m_Clock;
        return;
    }
    int32_t key;
    if (AimedAt(&key)) {
        if (key == NO_KEY || key == m_AimedKey) return;
        Release();
        Aim(key);
        return;
    }
    Release();
    m_SubState = 0;
    m_LastAction = m_Clock;
}

// Unlike StepAim, this follows the gun first and tests the trigger afterwards. Keys change
// straight between idle and aimed here, with no release animation and no aim sound.
void TBoard::StepPick() {
    int32_t key;
    if (!AimedAt(&key)) {
        if (m_AimedKey != NO_KEY && m_Keys[m_AimedKey]) m_Keys[m_AimedKey]->SetState(0);
        m_AimedKey = NO_KEY;
    } else if (key != NO_KEY && key != m_AimedKey) {
        if (m_AimedKey != NO_KEY && m_Keys[m_AimedKey]) m_Keys[m_AimedKey]->SetState(0);
        if (m_Keys[key]) m_Keys[key]->SetState(1);
        m_AimedKey = key;
    }
    // The time since the last pick is cut to whole frames and must exceed 60: after a pick at
    // clock 100, clock 160 stays here and clock 161 returns to waiting. A new pick restarts the
    // count.
    if (Input()->trigger && Pick()) {
        m_LastAction = m_Clock;
    } else if (static_cast<int32_t>(m_Clock - m_LastAction) > 60) {
        m_AimedKey = NO_KEY;  // the key keeps its state
        m_LastAction = m_Clock;
        m_SubState = 0;
    }
}

int TBoard::Step() {
    const SNetInput* in = Input();
    if (!in || m_Committed) return 1;
    if (m_Notice && (m_Notice->GetStatus() & GAME_TASK_FINISHED)) {
        m_Notice->Kill();
        m_Notice = nullptr;
    }
    if (GameTimerGetRemaining() == 0.0f) {
        // At time up, a name that cannot be stored is replaced by the default one. m_Committed is
        // set whatever the second insert answers, so the board ends here either way.
        if (!Commit()) CommitDefault();
        m_Committed = 1;
        return 1;
    }
    if (in->pedalRight && !CursorRight()) ScreenPlaySe(REFUSED_SE);
    if (in->pedalLeft && !CursorBack()) ScreenPlaySe(REFUSED_SE);
    switch (m_SubState) {
        case 0:
            StepWait();
            break;
        case 1:
            StepAim();
            break;
        case 2:
            StepPick();
            break;
        default:
            break;
    }
    return 0;
}

bool TBoard::MakeRecord(bool defaultName, RankingRecord* out) {
    int32_t category = 0, key = 0, grade = 0;
    if (!NameEntryGetValue0(&category) || !NameEntryGetKey(&key) || !NameEntryGetValue3(&grade)) return false;
    // The default letters are written into the shared resource, not just into the record, so a
    // panel that draws the name from there changes with them.
    if (defaultName)
        for (int32_t i = 0; i < 3; ++i) SetLetter(i, kDefaultName[i]);
    *out = RankingRecord{category, key, {' ', ' ', ' ', ' '}, grade};
    // The name field has four bytes; the loop fills three and the last stays a space. A letter
    // that cannot be read is stored as a blank.
    for (int32_t i = 0; i < 3; ++i) {
        char letter = BLANK;
        GetLetter(i, &letter);
        out->name[i] = static_cast<uint8_t>(letter);
    }
    return true;
}

namespace {

bool AllBlank() {
    for (int32_t i = 0; i < 3; ++i) {
        char letter = BLANK;
        if (!GetLetter(i, &letter) || letter != BLANK) return false;
    }
    return true;
}

}  // namespace

// The word filter comes first, then three blanks go to the default name. An answer of 0 covers a
// refused name, a resource that is not ready and a failed insert alike.
int TBoardTotal::Commit() {
    if (!NameEntryIsNameAllowed()) return 0;
    if (AllBlank()) return CommitDefault();
    RankingRecord record;
    if (!MakeRecord(false, &record)) return 0;
    return RankingInsertTotal(&record);
}

int TBoardTotal::CommitDefault() {
    RankingRecord record;
    if (!MakeRecord(true, &record)) return 0;
    return RankingInsertTotal(&record);
}

int TBoardCategory::Commit() {
    if (!NameEntryIsNameAllowed()) return 0;
    if (AllBlank()) return CommitDefault();
    RankingRecord record;
    if (!MakeRecord(false, &record)) return 0;
    return RankingInsertCategory(record.category, &record);
}

int TBoardCategory::CommitDefault() {
    RankingRecord record;
    if (!MakeRecord(true, &record)) return 0;
    return RankingInsertCategory(record.category, &record);
}

}  // namespace NameEntry
