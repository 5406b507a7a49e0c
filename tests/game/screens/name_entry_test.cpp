// The name entry on the harness: the root's variants and instances, the
// record preparation, the name editing, the letter board driven through
// the link block's input record, and the result displays' numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/app_launch.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/screens/name_entry_board.h"
#include "game/screens/name_entry_items.h"
#include "game/screens/ranking_block.h"
#include "game/stage/game_timer.h"
#include "game/state/play_stats.h"
#include "tests/game/screens/screen_fixture.h"
#include "tools/area_blob_writer.h"

namespace {

using namespace NameEntry;

class NameEntryTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        CGameTimer::Create(m_Root);
        RankingWriteDefaultImage(CBackupMgr::GetRanking());
        PlayStats::ResetAll();
        PlayStats::ResetGame();
        SetMode(1);
        ClearInput();
    }
    void TearDown() override {
        RankingWriteDefaultImage(CBackupMgr::GetRanking());
        BoardIoGetState()->boardRecord.region = 0;
        AppSetSystemUsed(0);
        ScreenTest::TearDown();
    }
    static void SetMode(uint8_t mode) { CNetLinkData::Get()->shared0[1] = mode; }
    static void SetCategory(int8_t category) { CNetLinkData::Get()->shared0[9] = static_cast<uint8_t>(category); }
    static void ClearInput() { *CNetLinkData::Get()->Input(0) = SNetInput{}; }
    // Stage times in hundredths of a second for stages 0 to 8.
    static void SetStageTimes(int32_t each) {
        for (int32_t stage = 0; stage <= 8; ++stage) {
            PlayStats::SetStageIndex(stage);
            PlayStats::SetStageValue(each);
        }
    }
    TResource* ReadyResource(const SInfoSpr* info = GetNormalInfo()) {
        TResource* r = TResource::Create(m_Root, info);
        EXPECT_NE(r, nullptr);
        EXPECT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
        return r;
    }
    static std::string Name() {
        std::string name;
        for (int32_t i = 0; i < 3; ++i) {
            char c = '#';
            GetLetter(i, &c);
            name += c;
        }
        return name;
    }
    static int32_t Cursor() {
        int32_t c = -1;
        GetCursor(&c);
        return c;
    }
    // Points the gun at the key's centre (1280 x 768 layout).
    static void AimAt(int32_t key) {
        float l, t, r, b;
        ToolNameEntryKeyRect(key, false, &l, &t, &r, &b);
        SNetInput* in = CNetLinkData::Get()->Input(0);
        in->x = static_cast<int16_t>((l + r) / 2);
        in->y = static_cast<int16_t>((t + b) / 2);
        in->onScreen = 1;
    }
    static void AimOff() {
        SNetInput* in = CNetLinkData::Get()->Input(0);
        in->x = 5;
        in->y = 5;
    }
    // One frame with a newly pulled trigger or pressed pedal.
    void Pulse(int8_t SNetInput::*button) {
        CNetLinkData::Get()->Input(0)->*button = 1;
        Step();
        CNetLinkData::Get()->Input(0)->*button = 0;
    }
    // Aims at the key for two frames, then pulls the trigger.
    void Shoot(int32_t key) {
        AimAt(key);
        Step(2);
        Pulse(&SNetInput::trigger);
        Step();
    }
    // A board of the variant on a ready resource with a prepared record.
    template <class Board>
    Board* MakeBoard(int32_t category, int32_t key) {
        ReadyResource();
        NameEntrySetValue0(category);
        NameEntrySetKey(key);
        NameEntrySetValue3(4);
        Board* board = GameTaskCreate<Board>(m_Root);
        Step(3);  // built, keys built
        EXPECT_EQ(board->m_State, 3);
        Calls().clear();
        return board;
    }
    static RankingRecord Total(int32_t place) {
        RankingRecord r{};
        EXPECT_EQ(RankingGetTotal(&r, place), 1);
        return r;
    }
};

TEST_F(NameEntryTest, ModeByteChoosesTheVariant) {
    struct Case {
        uint8_t mode;
        bool overall;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SetMode(c.mode);
        TRoot* root = TRoot::Create(m_Root);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(dynamic_cast<TRootTotal*>(root) != nullptr, c.overall) << int(c.mode);
        EXPECT_EQ(dynamic_cast<TRootCategory*>(root) != nullptr, !c.overall) << int(c.mode);
        root->Kill();
        Step();
    }
}

// Screen mode 1 takes the VGA instance (bank 312) whatever the region; the
// wide mode the overseas instance outside Japan.
TEST_F(NameEntryTest, InstanceFollowsScreenModeThenRegion) {
    struct Case {
        int32_t mode;
        uint8_t region;
        const SInfoSpr* info;
        int32_t bank;
    };
    const Case cases[] = {{1, 0, GetVgaInfo(), 312},
                          {1, 1, GetVgaInfo(), 312},
                          {7, 0, GetNormalInfo(), 311},
                          {7, 2, GetOverseasInfo(), 311}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " region " << int(c.region));
        AppSetScreenMode(c.mode);
        AppSetSystemUsed(1);
        BoardIoGetState()->boardRecord.region = c.region;
        TRoot* root = TRoot::Create(m_Root);
        Step();
        ASSERT_NE(TResource::Get(), nullptr);
        EXPECT_EQ(TResource::Get()->m_Info, c.info);
        EXPECT_EQ(CDataBank::GetRefCount(c.bank), 1);
        root->Kill();
        Step();
        EXPECT_EQ(TResource::Get(), nullptr);
    }
    // The VGA coordinates: halved, the absolute y words 48 lower.
    EXPECT_EQ(GetVgaInfo()->Pos(263), 0.0f);
    EXPECT_EQ(GetVgaInfo()->Pos(264), 63.0f);
    EXPECT_EQ(GetVgaInfo()->Pos(257), 377.5f);
    EXPECT_EQ(GetVgaInfo()->Pos(258), 355.5f);
    EXPECT_EQ(GetVgaInfo()->Pos(159), 33.0f);
    EXPECT_EQ(GetVgaInfo()->Pos(186), -10.0f);  // relative: no shift
    EXPECT_EQ(GetOverseasInfo()->Item(158), 103);
    EXPECT_EQ(GetNormalInfo()->Item(158), 102);
    EXPECT_EQ(GetNormalInfo()->Pos(264), 30.0f);
}

// A second root keeps the resource that exists.
TEST_F(NameEntryTest, ExistingResourceIsKept) {
    TResource* r = ReadyResource();
    TRoot* root = TRoot::Create(m_Root);
    Step();
    EXPECT_EQ(TResource::Get(), r);
    EXPECT_EQ(CDataBank::GetRefCount(311), 1);
    EXPECT_EQ(TResource::Create(m_Root, GetNormalInfo()), nullptr);
    root->Kill();
    Step();
}

TEST_F(NameEntryTest, OverallKeyIsCappedAndARunThatDoesNotRankSkipsTheBoard) {
    SetStageTimes(100000);  // 9 x 1000 s
    TRoot* root = TRoot::Create(m_Root);
    ASSERT_TRUE(StepUntil([&] { return root->m_State >= 3; }, 10));
    int32_t key = 0, place = 0;
    NameEntryGetKey(&key);
    NameEntryGetPlace(&place);
    EXPECT_EQ(key, 599999);
    EXPECT_EQ(place, NOT_RANKED);
    ASSERT_TRUE(StepUntil([&] { return (root->GetStatus() & GAME_TASK_FINISHED) != 0; }, 2000));
    EXPECT_EQ(root->m_Board, nullptr);
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 12), 0);
    EXPECT_EQ(CountKind(SCREEN_CALL_OVERLAY_VISIBLE), 0);
    // The fade ran its 120 frames before the finish.
    EXPECT_GE(root->m_Clock - root->m_Mark, 120.0f);
    root->Kill();
    Step();
}

TEST_F(NameEntryTest, RankingRunOpensTheBoardWithMusicAndOverlay) {
    SetStageTimes(100);  // 9 s in all: first place
    SetCategory(2);
    TRoot* root = TRoot::Create(m_Root);
    ASSERT_TRUE(StepUntil([&] { return root->m_State == 7; }, 2000)) << root->m_State;
    int32_t key = 0, place = -1, category = -1;
    NameEntryGetKey(&key);
    NameEntryGetPlace(&place);
    NameEntryGetValue0(&category);
    EXPECT_EQ(key, 900);
    EXPECT_EQ(place, 0);
    EXPECT_EQ(category, 2);
    ASSERT_NE(root->m_Board, nullptr);
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 12), 1);
    EXPECT_EQ(Count(SCREEN_CALL_OVERLAY_VISIBLE, 1), 1);
    EXPECT_EQ(static_cast<TRecordPanel*>(root->m_RecordPanel)->m_NameShown, 1);
    // The time runs out: the board commits, the overlay goes off, the
    // screen fades and the root finishes.
    ASSERT_TRUE(StepUntil([&] { return root->m_Board->m_State == 3; }, 10));
    CGameTimer::Get()->SetElapsed(CGameTimer::Get()->GetLimit());
    ASSERT_TRUE(StepUntil([&] { return (root->GetStatus() & GAME_TASK_FINISHED) != 0; }, 300));
    EXPECT_EQ(Count(SCREEN_CALL_OVERLAY_VISIBLE, 0), 1);
    const RankingRecord first = Total(0);
    EXPECT_EQ(first.key, 900);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.name), 4), "AAA ");
    root->Kill();
    Step();
}

TEST_F(NameEntryTest, NameEditing) {
    EXPECT_EQ(EnterKey(0), 0);  // no resource
    ReadyResource();
    EXPECT_EQ(Name(), "   ");
    EXPECT_EQ(EnterKey(0), 1);
    EXPECT_EQ(EnterKey(1), 1);
    EXPECT_EQ(EnterKey(2), 1);
    EXPECT_EQ(Name(), "ABC");
    EXPECT_EQ(Cursor(), 2);
    EXPECT_EQ(TResource::Get()->m_Full, 1);
    EXPECT_EQ(EnterKey(25), 1);  // a fourth letter replaces the third
    EXPECT_EQ(Name(), "ABZ");
    EXPECT_EQ(CursorRight(), 0);  // on the third letter
    EXPECT_EQ(CursorBack(), 1);
    EXPECT_EQ(Name(), "AB ");
    EXPECT_EQ(Cursor(), 2);
    EXPECT_EQ(TResource::Get()->m_Full, 0);
    EXPECT_EQ(CursorBack(), 1);
    EXPECT_EQ(Name(), "A  ");
    EXPECT_EQ(Cursor(), 1);
    EXPECT_EQ(CursorBack(), 1);
    EXPECT_EQ(CursorBack(), 0);   // on the first letter
    EXPECT_EQ(CursorRight(), 1);  // a blank first letter, on to the second
    EXPECT_EQ(Cursor(), 1);
    EXPECT_EQ(EnterKey(30), 0);
    EXPECT_EQ(EnterKey(-1), 0);
    EXPECT_EQ(SetLetter(3, 'A'), 0);
    EXPECT_EQ(GetLetter(-1, nullptr), 0);
    EXPECT_EQ(EnterKey(26), 1);  // '.'
    EXPECT_EQ(Name(), " . ");
}

// Gun, trigger and pedals through the input record: A, B, C, then the left
// pedal; the end key stores "AB " with the record.
TEST_F(NameEntryTest, BoardEntersLettersAndCommits) {
    auto* board = MakeBoard<TBoardTotal>(1, 4321);
    AimAt(0);
    Step(2);
    EXPECT_EQ(board->m_AimedKey, 0);
    EXPECT_EQ(board->m_Keys[0]->m_KeyState, 1);
    EXPECT_EQ(CountSe(AIM_SE), 1);
    Pulse(&SNetInput::trigger);
    EXPECT_EQ(CountSe(LETTER_SE), 1);
    EXPECT_EQ(board->m_Keys[0]->m_KeyState, 3);
    Shoot(1);
    Shoot(2);
    EXPECT_EQ(Name(), "ABC");
    EXPECT_EQ(Cursor(), 2);
    Pulse(&SNetInput::pedalLeft);
    EXPECT_EQ(Name(), "AB ");
    EXPECT_EQ(Cursor(), 2);
    Pulse(&SNetInput::pedalRight);  // refused on the third letter
    EXPECT_EQ(CountSe(REFUSED_SE), 1);
    EXPECT_EQ(CountSe(LETTER_SE), 3);
    Shoot(END_KEY);
    EXPECT_EQ(CountSe(END_SE), 1);
    Step();
    EXPECT_EQ(board->m_Committed, 1);
    EXPECT_TRUE(board->GetStatus() & GAME_TASK_FINISHED);
    const RankingRecord first = Total(0);
    EXPECT_EQ(first.key, 4321);
    EXPECT_EQ(first.category, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.name), 4), "AB  ");
}

// Moving off the board in sub-state 1 releases the key (its closing
// animation); in sub-state 2 the key goes straight to idle.
TEST_F(NameEntryTest, BoardAimRelease) {
    auto* board = MakeBoard<TBoardTotal>(0, 5000);
    AimAt(5);
    Step(2);
    ASSERT_EQ(board->m_SubState, 1);
    AimAt(6);
    Step();
    EXPECT_EQ(board->m_Keys[5]->m_KeyState, 2);
    EXPECT_EQ(board->m_AimedKey, 6);
    AimOff();
    Step();
    EXPECT_EQ(board->m_Keys[6]->m_KeyState, 2);
    EXPECT_EQ(board->m_SubState, 0);
    EXPECT_TRUE(StepUntil([&] { return board->m_Keys[6]->m_KeyState == 0; }, 40));
    Shoot(7);
    ASSERT_EQ(board->m_SubState, 2);
    AimOff();
    Step();
    EXPECT_EQ(board->m_Keys[7]->m_KeyState, 0);
    EXPECT_EQ(board->m_AimedKey, NO_KEY);
    // More than 60 idle frames after a pick: back to waiting; aiming plays
    // the aim sound again.
    Step(62);
    EXPECT_EQ(board->m_SubState, 0);
    const int aims = CountSe(AIM_SE);
    AimAt(7);
    Step();
    EXPECT_EQ(CountSe(AIM_SE), aims + 1);
    // A trigger with no aimed key does nothing.
    AimOff();
    Step();
    Pulse(&SNetInput::trigger);
    EXPECT_EQ(Name(), "H  ");
}

TEST_F(NameEntryTest, ThreeBlanksStoreTheDefaultName) {
    auto* board = MakeBoard<TBoardCategory>(3, 700000);
    Shoot(END_KEY);
    Step();
    EXPECT_EQ(board->m_Committed, 1);
    EXPECT_EQ(Name(), std::string(kDefaultName, 3));
    RankingRecord first{};
    ASSERT_EQ(RankingGetCategory(&first, 3, 0), 1);
    EXPECT_EQ(first.key, 700000);
    EXPECT_EQ(first.grade, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.name), 3), std::string(kDefaultName, 3));
    EXPECT_EQ(first.name[3], ' ');
}

// A refused name on the end key stores nothing and shows the notice; the
// end key still plays its pick.
TEST_F(NameEntryTest, RefusedNameShowsTheNotice) {
    auto* board = MakeBoard<TBoardTotal>(0, 100);
    const std::vector<uint8_t> before(CBackupMgr::GetRanking(), CBackupMgr::GetRanking() + BACKUP_RANKING_SIZE);
    Shoot(23);  // X
    Shoot(23);
    Shoot(23);
    ASSERT_EQ(Name(), "XXX");
    Shoot(END_KEY);
    EXPECT_EQ(CountSe(END_SE), 1);
    EXPECT_EQ(board->m_Committed, 0);
    EXPECT_NE(board->m_Notice, nullptr);
    EXPECT_EQ(Cursor(), 2);
    EXPECT_EQ(std::vector<uint8_t>(CBackupMgr::GetRanking(), CBackupMgr::GetRanking() + BACKUP_RANKING_SIZE), before);
    // The notice ends 120 frames later and is removed.
    EXPECT_TRUE(StepUntil([&] { return board->m_Notice == nullptr; }, 200));
}

// The time running out to exactly 0 commits the current name (the default
// one when the name is refused), also on the board's first step.
TEST_F(NameEntryTest, TimeOutCommits) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    for (const Case& c : {Case{"", "AAA "}, Case{"XXX", "AAA "}}) {
        SCOPED_TRACE(c.typed);
        RankingWriteDefaultImage(CBackupMgr::GetRanking());
        auto* board = MakeBoard<TBoardTotal>(0, 50);
        for (const char* p = c.typed; *p; ++p) EnterKey(*p - 'A');
        CGameTimer::Get()->SetElapsed(CGameTimer::Get()->GetLimit() - 2.0f);
        Step();
        EXPECT_EQ(board->m_Committed, 0);  // remaining 1 frame
        Step();
        EXPECT_EQ(board->m_Committed, 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Total(0).name), 4), c.stored);
        board->Kill();
        TResource::KillInstance();
        Step();
    }
    // On the first step: the typed name as it stands.
    RankingWriteDefaultImage(CBackupMgr::GetRanking());
    ReadyResource();
    NameEntrySetKey(60);
    EnterKey(1);
    auto* board = GameTaskCreate<TBoardTotal>(m_Root);
    Step(2);  // built: the limit set to 30 s and started
    CGameTimer::Get()->SetElapsed(CGameTimer::Get()->GetLimit());
    Step();
    EXPECT_EQ(board->m_Committed, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Total(0).name), 4), "B   ");
}

// Create hooks whose allocation failed report success with an empty field:
// the root counts the missing stage panel and board as finished instead of
// waiting for them for ever.
class RootWithFailedAllocations : public TRootTotal {
public:
    using TRootTotal::TRootTotal;
    int IsRanked() override { return 1; }
    int CreateStagePanel(ApTask*, TItem** field) override {
        *field = nullptr;
        return 1;
    }
    int CreateBoard(ApTask*, TItem** field) override {
        *field = nullptr;
        return 1;
    }
};

TEST_F(NameEntryTest, FailedChildAllocationsCountAsFinished) {
    auto* root = GameTaskCreate<RootWithFailedAllocations>(m_Root);
    ASSERT_TRUE(StepUntil([&] { return root->m_State == 8 || root->m_State == 11; }, 400)) << root->m_State;
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 12), 1);  // the board was due
    EXPECT_EQ(Count(SCREEN_CALL_OVERLAY_VISIBLE, 0), 1);
    EXPECT_TRUE(StepUntil([&] { return (root->GetStatus() & GAME_TASK_FINISHED) != 0; }, 200));
    EXPECT_EQ(root->m_State, 11);
    root->Kill();
    Step();
}

TEST(NameEntryGlyphs, TimesDrawEveryDigit) {
    struct Case {
        int32_t t;
        int32_t digits[6];
    };
    const Case cases[] = {{599999, {9, 9, 5, 9, 9, 9}}, {0, {0, 0, 0, 0, 0, 0}}, {123456, {2, 0, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        SGlyph g[9];
        ASSERT_EQ(TimeGlyphs(c.t, 173, 185, g), 9);
        std::vector<int32_t> digits, words, separators;
        for (const SGlyph& glyph : g) {
            if (glyph.separator)
                separators.push_back(glyph.word);
            else
                digits.push_back(glyph.digit), words.push_back(glyph.word);
        }
        EXPECT_EQ(digits, std::vector<int32_t>(c.digits, c.digits + 6)) << c.t;
        EXPECT_EQ(words, (std::vector<int32_t>{173, 175, 177, 179, 181, 183}));
        EXPECT_EQ(separators, (std::vector<int32_t>{185, 187, 189}));
        EXPECT_TRUE(g[2].separator && g[5].separator && g[6].separator);
    }
}

TEST(NameEntryGlyphs, ScoresDropLeadingZerosAndCommaFromThousands) {
    struct Case {
        int32_t value, slots;
        std::vector<int32_t> digits;
        bool comma;
    };
    const Case cases[] = {
        {0, 5, {0}, false},
        {9, 5, {9}, false},
        {10, 5, {1, 0}, false},
        {999, 5, {9, 9, 9}, false},
        {1000, 5, {1, 0, 0, 0}, true},
        {99999, 5, {9, 9, 9, 9, 9}, true},
        {123456, 5, {2, 3, 4, 5, 6}, true},
        {10, 6, {1, 0}, false},
        {100, 6, {1, 0, 0}, false},
        {1000, 6, {1, 0, 0, 0}, true},
        {10000, 6, {1, 0, 0, 0, 0}, true},
        {100000, 6, {1, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SGlyph g[7];
        const int32_t n = ScoreGlyphs(c.value, c.slots, 159, 169, g);
        std::vector<int32_t> digits;
        bool comma = false;
        int32_t lastWord = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (g[i].separator) {
                comma = true;
                EXPECT_EQ(g[i].word, 169);
            } else {
                digits.push_back(g[i].digit);
                lastWord = g[i].word;
            }
        }
        EXPECT_EQ(digits, c.digits) << c.value;
        EXPECT_EQ(comma, c.comma) << c.value;
        EXPECT_EQ(lastWord, 159 + 2 * (c.slots - 1)) << c.value;  // right-aligned
    }
}

// The total counts up to the key over 60 frames; the rank label shows from
// clock 150 when ranked, never when not.
TEST_F(NameEntryTest, RecordPanelCountsAndShowsTheRank) {
    for (int32_t place : {3, NOT_RANKED}) {
        SCOPED_TRACE(place);
        ReadyResource();
        NameEntrySetKey(6000);
        NameEntrySetPlace(place);
        auto* panel = GameTaskCreate<TScoreDigits>(m_Root);
        Step(2);
        ASSERT_EQ(panel->m_State, 3);
        EXPECT_EQ(Count(SCREEN_CALL_SE_ON_PLAYER, PANEL_SE), 1);
        StepUntil([&] { return panel->m_Clock >= 30.0f; }, 100);
        EXPECT_EQ(panel->ShownValue(), 3000);
        StepUntil([&] { return panel->m_Clock >= 60.0f; }, 100);
        EXPECT_EQ(panel->ShownValue(), 6000);
        StepUntil([&] { return panel->m_Clock >= 149.0f; }, 200);
        EXPECT_EQ(panel->IsRankShown(), 0);
        Step(2);
        EXPECT_EQ(panel->IsRankShown(), 1);
        EXPECT_EQ(panel->IsRanked(), place != NOT_RANKED);
        EXPECT_EQ(panel->m_RankLabel.player != nullptr, place != NOT_RANKED);
        EXPECT_EQ(CountKind(SCREEN_CALL_STOP_PLAYER), 2);  // the panel sound, then stopped at 60
        panel->Kill();
        TResource::KillInstance();
        Step();
        Calls().clear();
    }
}

}  // namespace
