/*
 * Runs the name entry screen after a run: a root task steps through numbered states that show the
 * result and, if it ranks, the board for a three-letter name. One resource task, reached through
 * g_Resource, owns the glyph sprites, the name, the cursor and the record; the name, glyph and
 * record functions return 0 until it reaches state 3. Items wait for that same state, then build,
 * step and draw themselves. The two root variants differ in the key they compute, a time total or
 * a score within a category, and in the items they create.
 */
#include "game/screens/name_entry.h"

#include <algorithm>
#include <cstring>

#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/screens/name_entry_board.h"
#include "game/screens/name_entry_items.h"
#include "game/screens/name_filter.h"
#include "game/screens/ranking_block.h"
#include "game/screens/screen_links.h"
#include "game/sprite/scne_anim.h"
#include "game/state/play_stats.h"

namespace NameEntry {

// A character's position here is both its key number and its index into the letter parts, so the
// order must match kLetterItems. Thirty characters and the terminator fill the 31 places.
const char kAlphabet[31] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!";

namespace {

constexpr const char* kRequester = "NameEntry::TResource::TResource(ApTask *, const NameEntry::SInfoSpr *)";
constexpr const char* kReleaser = "NameEntry::TResource::~TResource()";

// In kAlphabet order: 'C' is index 2, so its part is made from item 13.
constexpr int32_t kLetterItems[30] = {1,  4,  13, 15,  17,  21,  23,  25,  29,  31,  48,  58, 60, 62, 65,
                                      68, 72, 74, 101, 136, 138, 144, 146, 148, 150, 152, 70, 6,  27, 11};
constexpr int32_t kKeyItems[31] = {0,  3,  12,  14,  16,  20,  22,  24,  28,  30,  47, 57, 59, 61, 64, 67,
                                   71, 73, 100, 135, 137, 143, 145, 147, 149, 151, 69, 5,  26, 10, 18};
constexpr int32_t kCategoryLabels[6] = {50, 49, 51, 52, 53, 54};
constexpr int32_t kRankLabels[10] = {36, 38, 39, 40, 41, 42, 43, 44, 45, 37};

// Words 159-264 of the normal instance.
constexpr float kPositions[106] = {
    66,   0,    100,  0,   143,  0,   177,  0,   211,  0,              // 159-168 stage score digits
    122,  15,   198,  0,                                               // 169-172 comma, grade icon
    37,   0,    66,   0,   104,  0,   133,  0,   182,  0,   211, 0,    // 173-184 stage time digits
    85,   -20,  151,  -20, 163,  -20,                                  // 185-190 separators
    -262, -83,  -262, -18, -262, 47,  -262, 112,                       // 191-198 overall rows 1-4
    284,  -83,  284,  -18, 284,  47,  284,  112,                       // 199-206 overall rows 5-8
    -262, -148, -262, -83, -262, -18, -262, 47,  -262, 112,            // 207-216 category rows 1-5
    284,  -148, 284,  -83, 284,  -18, 284,  47,                        // 217-224 category rows 6-9
    496,  614,  526,  614, 556,  614, 594,  614, 624,  614, 654, 614,  // 225-236 total score
    574,  631,                                                         // 237-238 comma
    485,  613,  514,  613, 550,  613, 579,  613, 627,  613, 656, 613,  // 239-250 total time
    531,  593,  596,  593, 608,  593,                                  // 251-256 separators
    755,  615,  910,  615, 1065, 615,                                  // 257-262 name letters
    0,    30,                                                          // 263-264 timer
};

// Builds one table addressed by word number: words 0 to 158 hold the bank and its item numbers,
// words 159 to 264 hold positions. Being constexpr, it lets the three instances below be
// constants.
constexpr SInfoSpr MakeInfo(bool overseas, bool vga) {
    SInfoSpr info{};
    info.item[0] = vga ? 312 : 311;
    info.item[1] = 155;
    info.item[2] = 154;
    info.item[3] = 153;
    for (int i = 0; i < 31; ++i) info.item[4 + i] = i + 1;
    // CreateGlyphs reads these runs by fixed offset: letters from 35, digits from 65, the
    // separator at 75 and icons from 76. Moving a run here means changing the offset there as
    // well.
    for (int i = 0; i < 30; ++i) info.item[35 + i] = kLetterItems[i];
    for (int i = 0; i < 10; ++i) info.item[65 + i] = 110 + i;
    info.item[75] = 123;
    const int32_t icons[6] = {97, 92, 93, 94, 95, 96};
    for (int i = 0; i < 6; ++i) info.item[76 + i] = icons[i];
    info.item[82] = 63;
    info.item[83] = 142;
    info.item[84] = 141;
    info.item[85] = 139;
    info.item[86] = 140;
    info.item[87] = 66;
    for (int i = 0; i < 6; ++i) info.item[88 + i] = kCategoryLabels[i];
    info.item[94] = 55;
    info.item[95] = 56;
    info.item[96] = 49;
    for (int i = 0; i < 10; ++i) info.item[97 + i] = kRankLabels[i];
    info.item[107] = 121;
    info.item[108] = 7;
    info.item[109] = 8;
    info.item[110] = 9;
    info.item[111] = 109;
    info.item[112] = 108;
    info.item[113] = 104;
    info.item[114] = 107;
    info.item[115] = 106;
    info.item[116] = 105;
    for (int i = 0; i < 8; ++i) info.item[117 + i] = 75 + i;
    info.item[125] = overseas || vga ? 35 : 32;
    info.item[126] = overseas || vga ? 34 : 33;
    for (int i = 0; i < 31; ++i) info.item[127 + i] = kKeyItems[i];
    info.item[158] = overseas || vga ? 103 : 102;
    for (int i = 0; i < 106; ++i) {
        float value = kPositions[i];
        if (vga) {
            // The wide layout at half size in the middle of 640 x 480: the
            // screen-absolute y words (226-264, even) move down 48.
            value /= 2;
            const int word = 159 + i;
            // For i = 67 the word is 226, so its y of 614 becomes 307 and then 355. Word 225, an x
            // of 496, is only halved to 248.
            if (word >= 226 && word % 2 == 0) value += 48;
        }
        info.position[i] = value;
    }
    return info;
}

constexpr SInfoSpr kNormal = MakeInfo(false, false);
constexpr SInfoSpr kOverseas = MakeInfo(true, false);
constexpr SInfoSpr kVga = MakeInfo(true, true);

TResource* g_Resource = nullptr;

// The gate for the functions below: the glyphs, sound player and record may be used only in state
// 3, which Main sets last.
TResource* Ready() { return g_Resource && g_Resource->m_State == 3 ? g_Resource : nullptr; }

int DrawGlyph(CSprPart* part, const xgMatrix* matrix, const uint32_t* colour) {
    // One part serves every use of its glyph, so a null colour must clear the override, or the
    // colour of an earlier draw would stay on it.
    if (colour)
        part->SetNodeColor(colour);
    else
        part->ClearNodeColor();
    part->Draw(matrix);
    return 1;
}

// Clocks advance by scaled frame time, not by one per call, so thresholds on them must be tested
// with >= and not for equality.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// A null task counts as finished so that a failed allocation cannot hold up a state that waits for
// it.
bool IsFinishedOrMissing(const ApTask* task) { return !task || (task->GetStatus() & GAME_TASK_FINISHED) != 0; }

}  // namespace

const SInfoSpr* GetNormalInfo() { return &kNormal; }
const SInfoSpr* GetOverseasInfo() { return &kOverseas; }
const SInfoSpr* GetVgaInfo() { return &kVga; }

// --- TResource -----------------------------------------------------------------------------

TResource* TResource::Create(ApTask* parent, const SInfoSpr* info) {
    // Only one resource may exist. A second call returns null, not the existing task, which is why
    // the root asks Get first.
    if (g_Resource) return nullptr;
    g_Resource = GameTaskCreate<TResource>(parent, info);
    return g_Resource;
}

TResource* TResource::Get() { return g_Resource; }

void TResource::KillInstance() {
    // The qualified name calls ApTask's own Kill without virtual dispatch. g_Resource is not
    // cleared here but in the destructor.
    if (g_Resource) g_Resource->ApTask::Kill();
}

TResource::TResource(ApTask* parent, const SInfoSpr* info)
    : CGameTask(parent),
      m_State(1),
      m_Info(info),
      m_Image(nullptr),
      m_TexList(nullptr),
      m_Full(0),
      m_Cursor(0),
      m_Record{},
      m_SoundPlayer(-2) {
    for (CSprPart& p : m_Letters) p.Init();
    for (CSprPart& p : m_Digits) p.Init();
    m_Separator.Init();
    for (CSprPart& p : m_Icons) p.Init();
    std::memset(m_Name, BLANK, sizeof(m_Name));
    // Only asks for the bank; Main polls until it is ready. The destructor gives it back with the
    // same bank number, so m_Info must outlive the task.
    CDataBank::Request(kRequester, info->Item(0));
}

// Undoes the setup from the users down to what they use: the parts go before the texture list they
// were created with, and the bank that supplied both goes last.
TResource::~TResource() {
    for (CSprPart& p : m_Letters) p.Release();
    for (CSprPart& p : m_Digits) p.Release();
    m_Separator.Release();
    for (CSprPart& p : m_Icons) p.Release();
    delete m_TexList;
    // The constructor's -2 marks that no player was requested yet, as when the task dies while
    // still waiting for its bank.
    if (m_SoundPlayer != -2) ScreenReleasePlayer(m_SoundPlayer);
    CDataBank::Release(kReleaser, m_Info->Item(0));
    if (g_Resource == this) g_Resource = nullptr;
}

// Returns 0 when no texture list could be made. The parts need that list, so CreateGlyphs may run
// only after a result of 1.
int TResource::Build() {
    const int32_t bank = m_Info->Item(0);
    m_Image = CDataBank::GetEntry(bank, m_Info->Item(2));
    m_TexList = SprNewTexList(bank, m_Info->Item(3), m_Info->Item(2), kRequester);
    return m_TexList ? 1 : 0;
}

void TResource::CreateGlyphs() {
    const int32_t bank = m_Info->Item(0);
    for (int32_t i = 0; i < 30; ++i) m_Letters[i].Create(bank, m_TexList, m_Info->Item(35 + i), 3200);
    for (int32_t i = 0; i < 10; ++i) m_Digits[i].Create(bank, m_TexList, m_Info->Item(65 + i), 3200);
    m_Separator.Create(bank, m_TexList, m_Info->Item(75), 3200);
    for (int32_t i = 0; i < 6; ++i) m_Icons[i].Create(bank, m_TexList, m_Info->Item(76 + i), 3200);
}

// State 1 waits for the bank, 2 builds on the following call, 3 is ready and 4 is a failed build.
// States 3 and 4 do nothing more here.
void TResource::Main() {
    if (m_State == 1) {
        if (CDataBank::IsReady(m_Info->Item(0))) m_State = 2;
        return;
    }
    if (m_State != 2) return;
    if (!Build()) {
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
        m_State = 4;
        return;
    }
    CreateGlyphs();
    m_SoundPlayer = ScreenCreatePlayer(3);
    // Set after the glyphs and the player exist, because this value opens the resource to all the
    // functions that go through Ready.
    m_State = 3;
}

// --- Resource operations -------------------------------------------------------------------

int IsReady() { return Ready() ? 1 : 0; }

// Meaningful only while the resource still waits in state 1; in the later states it returns 0
// without asking the bank.
int IsRefused() {
    return g_Resource && g_Resource->m_State == 1 && CDataBank::IsRefused(g_Resource->m_Info->Item(0)) ? 1 : 0;
}

int GetDescription(const SInfoSpr** out) {
    TResource* r = Ready();
    if (!r) return 0;
    if (out) *out = r->m_Info;
    return 1;
}

int GetTextureList(CScneTexList** out) {
    TResource* r = Ready();
    if (!r || !r->m_TexList) return 0;
    if (out) *out = r->m_TexList;
    return 1;
}

int GetCursor(int32_t* out) {
    TResource* r = Ready();
    if (!r) return 0;
    if (out) *out = r->m_Cursor;
    return 1;
}

// Writes at the cursor and then advances, stopping at the third place. Entering A, B, C moves the
// cursor 0, 1, 2 and leaves it at 2 with m_Full set; a fourth character would overwrite the C.
int EnterCharacter(char c) {
    TResource* r = Ready();
    if (!r) return 0;
    AppTrace("name entry letter %d %c", r->m_Cursor, c);
    r->m_Name[r->m_Cursor] = c;
    if (r->m_Cursor < 2)
        ++r->m_Cursor;
    else
        r->m_Full = 1;
    return 1;
}

int EnterKey(int32_t key) {
    // Keys 0 to 29 cover kAlphabet without its terminator, so key 26 enters the full stop.
    if (key < 0 || key > 29) return 0;
    return EnterCharacter(kAlphabet[key]);
}

// Keeps the letter under the cursor and blanks the place it moves to, so anything already entered
// there is lost. Returns 0 at the third place.
int CursorRight() {
    TResource* r = Ready();
    if (!r || r->m_Cursor == 2) return 0;
    ++r->m_Cursor;
    r->m_Name[r->m_Cursor] = BLANK;
    return 1;
}

int CursorBack() {
    TResource* r = Ready();
    if (!r || r->m_Cursor == 0) return 0;
    // With all three letters entered the cursor still stands on the third, so the first step back
    // only blanks that letter. From ABC, one call leaves AB with the cursor at 2, and the next
    // leaves A with the cursor at 1.
    if (r->m_Full) {
        r->m_Full = 0;
        r->m_Name[2] = BLANK;
        return 1;
    }
    --r->m_Cursor;
    r->m_Name[r->m_Cursor] = BLANK;
    return 1;
}

int SetCursorToLast() {
    TResource* r = Ready();
    if (!r) return 0;
    r->m_Cursor = 2;
    return 1;
}

int ClearName() {
    TResource* r = Ready();
    if (!r) return 0;
    std::memset(r->m_Name, BLANK, sizeof(r->m_Name));
    r->m_Cursor = 0;
    return 1;
}

// Writes a place directly, leaving the cursor and m_Full as they are, unlike EnterCharacter.
int SetLetter(int32_t position, char c) {
    TResource* r = Ready();
    if (!r || position < 0 || position > 2) return 0;
    r->m_Name[position] = c;
    return 1;
}

int GetLetter(int32_t position, char* out) {
    TResource* r = Ready();
    if (!r || position < 0 || position > 2) return 0;
    if (out) *out = r->m_Name[position];
    return 1;
}

int DrawLetterGlyph(char c, const xgMatrix* matrix, const uint32_t* colour) {
    TResource* r = Ready();
    // strchr also finds the terminator, which would give index 30, one past the last letter part;
    // the null character is therefore turned away first.
    if (!r || c == '\0') return 0;
    const char* at = std::strchr(kAlphabet, c);
    if (!at) return 0;
    return DrawGlyph(&r->m_Letters[at - kAlphabet], matrix, colour);
}

int DrawDigitGlyph(int32_t digit, const xgMatrix* matrix, const uint32_t* colour) {
    TResource* r = Ready();
    if (!r || digit < 0 || digit > 9) return 0;
    return DrawGlyph(&r->m_Digits[digit], matrix, colour);
}

int DrawIconGlyph(int32_t icon, const xgMatrix* matrix, const uint32_t* colour) {
    TResource* r = Ready();
    if (!r || icon < 0 || icon > 5) return 0;
    return DrawGlyph(&r->m_Icons[icon], matrix, colour);
}

int DrawSeparatorGlyph(const xgMatrix* matrix, const uint32_t* colour) {
    TResource* r = Ready();
    if (!r) return 0;
    return DrawGlyph(&r->m_Separator, matrix, colour);
}

int PlayPanelSound() {
    TResource* r = Ready();
    if (!r) return 0;
    // Stopping first cuts off a panel sound that is still playing, so the new one starts on a free
    // player.
    ScreenStopPlayer(r->m_SoundPlayer);
    ScreenPlaySeOnPlayer(r->m_SoundPlayer, PANEL_SE);
    return 1;
}

int StopSound() {
    TResource* r = Ready();
    if (!r) return 0;
    ScreenStopPlayer(r->m_SoundPlayer);
    return 1;
}

// --- TItem ---------------------------------------------------------------------------------

void TItem::Main() {
    // State 0 waits for the resource, 2 builds, 3 runs, 4 has ended and 5 ended before anything
    // was built. Readiness and building fall in separate calls, so Build can count on a ready
    // resource.
    switch (m_State) {
        case 0:
            if (IsReady()) m_State = 2;
            // A refused bank ends the item unseen (nothing built, nothing drawn).
            if (IsRefused()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 5;
            }
            return;
        case 2:
            if (Build() == 1) {
                SetStatus(GetStatus() | GAME_TASK_STARTED);
                m_State = 3;
            } else {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 4;
            }
            return;
        case 3:
            if (Step() == 1) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 4;
            }
            // Step has already run, so it sees the clock as it stood at the start of this frame.
            // Afterwards m_PrevClock and m_Clock bracket the frame just passed.
            m_PrevClock = m_Clock;
            m_Clock += FrameStep();
            return;
        default:
            return;
    }
}

void TItem::Draw() {
    // An ended item stays on screen while its task lives. State 4 is also reached when Build
    // fails, so DrawItem must cope with an item that was not fully built.
    if (m_State == 3 || m_State == 4) DrawItem();
}

// --- TRoot ---------------------------------------------------------------------------------

TRoot* TRoot::Create(ApTask* parent) {
    CNetLinkData* link = CNetLinkData::Get();
    // Shared byte 1 selects the variant: 1 gives the time total, while other values, or no link
    // block, give the category score.
    if (link && link->Shared(0)[1] == 1) return GameTaskCreate<TRootTotal>(parent);
    return GameTaskCreate<TRootCategory>(parent);
}

// Clears the fade-out that state 8 started, so the black screen does not carry over to what
// follows.
TRoot::~TRoot() {
    CFadeMgr::Reset();
    ScreenStopAll();
}

// The result says that creation was attempted, not that it worked: the field may be null after a
// 1, so users of the heading check it.
int TRoot::CreateHeadingA(ApTask* parent, TItem** field) {
    if (!IsReady()) return 0;
    *field = GameTaskCreate<THeading>(parent, 85);
    return 1;
}

int TRoot::CreateHeadingB(ApTask* parent, TItem** field) {
    if (!IsReady()) return 0;
    *field = GameTaskCreate<THeading>(parent, 86);
    return 1;
}

// The usual path is 0 setup, 1 wait for the resource, 2 first items, 3 stage panel, 4 and 5 grade,
// 6 ranking decision, 7 board, 8 and 9 fade, 11 ended. A run that does not rank goes from 6
// straight to 8.
void TRoot::Main() {
    switch (m_State) {
        case 0: {
            ScreenStopAll();
            CFadeMgr::Reset();
            // An existing resource is reused with the table it was given. Otherwise screen mode 1
            // takes precedence over the overseas setting, since the VGA table already uses the
            // overseas items.
            if (!TResource::Get()) {
                const SInfoSpr* info = &kNormal;
                if (AppGetScreenMode() == 1)
                    info = &kVga;
                else if (CBackupMgr::IsOverseas())
                    info = &kOverseas;
                TResource::Create(this, info);
            }
            m_State = 1;
            break;
        }
        case 1:
            if (IsReady()) m_State = 2;
            // A refused bank (its message names it): no pictures, no name to
            // enter; the screen fades out and ends so that the game goes on.
            if (IsRefused()) m_State = 8;
            break;
        case 2:
            // Must wait for state 2, as the record setters do nothing before the resource is
            // ready, and must come before the items so that they find the record filled.
            PrepareRecord();
            if (!m_Background) CreateBackground(this, &m_Background);
            if (!m_StagePanel) CreateStagePanel(this, &m_StagePanel);
            if (!m_Heading) CreateHeadingA(this, &m_Heading);
            m_State = 3;
            break;
        case 3:
            // m_Clock has run since state 0, so time spent loading the bank counts towards the
            // 120. After a slow load the panel appears at once.
            if (!m_RecordPanel && m_Clock >= 120.0f && !CreateRecordPanel(this, &m_RecordPanel)) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 11;
                break;
            }
            // A stage panel that could not be allocated counts as finished.
            if (IsFinishedOrMissing(m_StagePanel) && m_RecordPanel) m_State = 4;
            break;
        case 4: {
            // Only a result of 1 leads to the wait in state 5; a variant without a grade item goes
            // directly to the ranking decision.
            const int ran = CreateGradeItem(this, &m_GradeItem);
            // The cast gives null for a missing heading as well as for another type, so one test
            // covers both. The heading gets until state 6 to end by itself before it is killed.
            if (auto* heading = dynamic_cast<THeading*>(m_Heading)) heading->RequestEnd();
            m_State = ran == 1 ? 5 : 6;
            break;
        }
        case 5:
            if (IsFinishedOrMissing(m_GradeItem)) m_State = 6;
            break;
        case 6: {
            if (m_Heading) m_Heading->Kill();
            m_Heading = nullptr;
            // Asks the ranking again from the stored category and key, and does not use the place
            // saved by PrepareRecord.
            const int ranked = IsRanked();
            // What the run scored and whether the board comes, for the
            // whole-game tests.
            int32_t category = 0, key = 0;
            NameEntryGetValue0(&category);
            NameEntryGetKey(&key);
            AppTrace("name entry record category %d key %d ranked %d", category, key, ranked);
            // The order matters: CreateBoard runs only for a ranked run, so an unranked one gets
            // no board, second heading or music.
            if (!ranked || !CreateBoard(this, &m_Board)) {
                m_State = 8;
                break;
            }
            CreateHeadingB(this, &m_Heading);
            if (auto* panel = dynamic_cast<TRecordPanel*>(m_RecordPanel)) panel->ShowName();
            // Switched on for the board only; state 7 switches it off again when the board has
            // finished.
            ScreenOverlaySetAll(1);
            ScreenPlayBgm(12);
            m_State = 7;
            break;
        }
        case 7:
            // A board that could not be allocated counts as finished.
            if (IsFinishedOrMissing(m_Board)) {
                ScreenOverlaySetAll(0);
                m_State = 8;
            }
            break;
        case 8:
            CFadeMgr::FadeOut(120);
            // The fade length and the wait in state 9 are both 120. With a mark of 600, the root
            // finishes on the first frame whose clock is at least 720.
            m_Mark = m_Clock;
            m_State = 9;
            break;
        case 9:
            if (m_Clock - m_Mark >= 120.0f) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 11;
            }
            break;
        default:
            break;
    }
    // Runs in every state, after the switch, so m_Mark holds the time at the start of the frame
    // that began the fade.
    m_PrevClock = m_Clock;
    m_Clock += FrameStep();
}

// --- Variants ------------------------------------------------------------------------------

namespace {

// The shared byte is read as signed, so 0xFF gives -1 and not 255. The link block must exist; both
// callers return early when it does not.
int32_t SharedCategory() { return static_cast<int8_t>(CNetLinkData::Get()->Shared(0)[9]); }

}  // namespace

// Clears the record before looking for the link block, so without one the record is left empty and
// not holding values from an earlier run.
int TRootTotal::PrepareRecord() {
    NameEntryClearRecord();
    if (!CNetLinkData::Get()) return 0;
    // Nine 32-bit stage values could overflow a 32-bit sum, so they are added in 64 bits and
    // capped before narrowing. A total above the cap is stored as the cap itself.
    int64_t key = 0;
    for (int32_t stage = 0; stage <= 8; ++stage) key += PlayStats::GetValue(stage);
    const int32_t capped = static_cast<int32_t>(std::min<int64_t>(key, RANKING_TIME_MAX));
    int32_t place = NOT_RANKED;
    // Sets the place again on failure, so the result does not depend on what the search left in
    // it.
    if (!RankingFindTotalPlace(capped, &place)) place = NOT_RANKED;
    NameEntrySetValue0(SharedCategory());
    NameEntrySetKey(capped);
    NameEntrySetPlace(place);
    return 1;
}

// The same steps as the total variant, but the key is the sum of the stage scores, the place is
// sought within one category, and the rating is stored for the grade item.
int TRootCategory::PrepareRecord() {
    NameEntryClearRecord();
    if (!CNetLinkData::Get()) return 0;
    int64_t key = 0;
    for (int32_t stage = 0; stage <= 8; ++stage) key += PlayStats::GetPair(stage).sum;
    const int32_t capped = static_cast<int32_t>(std::min<int64_t>(key, RANKING_SCORE_MAX));
    const int32_t category = SharedCategory();
    int32_t place = NOT_RANKED;
    if (!RankingFindCategoryPlace(category, capped, &place)) place = NOT_RANKED;
    NameEntrySetValue0(category);
    NameEntrySetKey(capped);
    NameEntrySetPlace(place);
    NameEntrySetValue3(PlayStats::ComputeRating());
    return 1;
}

int TRootTotal::IsRanked() {
    int32_t key = 0;
    if (!NameEntryGetKey(&key)) return 0;
    // Passes null for the place because only the yes or no matters here.
    return RankingFindTotalPlace(key, nullptr);
}

// Both values are needed, since the same score can rank in one category and miss in another. An
// unreadable record counts as not ranked.
int TRootCategory::IsRanked() {
    int32_t category = 0, key = 0;
    if (!NameEntryGetValue0(&category) || !NameEntryGetKey(&key)) return 0;
    return RankingFindCategoryPlace(category, key, nullptr);
}

// Like the other creators below, returns 1 even if the allocation left the field null; the root
// checks the pointer itself.
int TRootTotal::CreateBackground(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TBackgroundTotal>(parent);
    return 1;
}

int TRootCategory::CreateBackground(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TBackgroundCategory>(parent);
    return 1;
}

int TRootTotal::CreateStagePanel(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TStagePanelTotal>(parent);
    return 1;
}

int TRootCategory::CreateStagePanel(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TStagePanelCategory>(parent);
    return 1;
}

int TRootTotal::CreateRecordPanel(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TTimeDigits>(parent);
    return 1;
}

int TRootCategory::CreateRecordPanel(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TScoreDigits>(parent);
    return 1;
}

int TRootCategory::CreateGradeItem(ApTask* parent, TItem** field) {
    // Stays 0 if the record cannot be read, so the item is still created with a defined grade.
    int32_t grade = 0;
    NameEntryGetValue3(&grade);
    *field = GameTaskCreate<TGradeItem>(parent, grade);
    return 1;
}

int TRootTotal::CreateBoard(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TBoardTotal>(parent);
    return 1;
}

// A null board still returns 1, so the root enters state 7 and leaves it on its next pass.
int TRootCategory::CreateBoard(ApTask* parent, TItem** field) {
    *field = GameTaskCreate<TBoardCategory>(parent);
    return 1;
}

}  // namespace NameEntry

// --- Record accessors ----------------------------------------------------------------------

using NameEntry::TResource;

namespace {

// The record lives inside the resource, so the pointer is valid only as long as that task and
// should not be kept between frames.
NameEntry::SRecord* ReadyRecord() {
    TResource* r = TResource::Get();
    return r && r->m_State == 3 ? &r->m_Record : nullptr;
}

// The member pointer picks the field, letting one function serve all four getters. On failure out
// is untouched, so callers set a default first; a null out merely tests readiness.
int GetField(int32_t NameEntry::SRecord::*field, int32_t* out) {
    NameEntry::SRecord* record = ReadyRecord();
    if (!record) return 0;
    if (out) *out = record->*field;
    return 1;
}

int SetField(int32_t NameEntry::SRecord::*field, int32_t value) {
    NameEntry::SRecord* record = ReadyRecord();
    if (!record) return 0;
    record->*field = value;
    return 1;
}

}  // namespace

int NameEntryGetValue0(int32_t* out) { return GetField(&NameEntry::SRecord::category, out); }
int NameEntryGetKey(int32_t* out) { return GetField(&NameEntry::SRecord::key, out); }
int NameEntryGetPlace(int32_t* out) { return GetField(&NameEntry::SRecord::place, out); }
int NameEntryGetValue3(int32_t* out) { return GetField(&NameEntry::SRecord::grade, out); }
int NameEntrySetValue0(int32_t value) { return SetField(&NameEntry::SRecord::category, value); }
int NameEntrySetKey(int32_t value) { return SetField(&NameEntry::SRecord::key, value); }
int NameEntrySetPlace(int32_t value) { return SetField(&NameEntry::SRecord::place, value); }
int NameEntrySetValue3(int32_t value) { return SetField(&NameEntry::SRecord::grade, value); }

int NameEntryClearRecord() {
    NameEntry::SRecord* record = ReadyRecord();
    if (!record) return 0;
    *record = NameEntry::SRecord{};
    return 1;
}

// A resource that is not ready gives 0, the same answer as a name the filter rejects, so callers
// cannot tell the two apart.
int NameEntryIsNameAllowed() {
    TResource* r = TResource::Get();
    if (!r || r->m_State != 3) return 0;
    return NameFilterCheck(r->m_Name);
}
