// The rival appearance on the sample banks: the golden log of its sounds
// and lamps by frame, the timed sounds' crossing rule, the sides' parts,
// the closing and its end, the characters' tasks and the failures.
#include <tuple>

#include <gtest/gtest.h>

#include "game/machine/backup_mgr.h"
#include "game/screens/rival_appear.h"
#include "graphics/xg_vector.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

using RivalAppear::TRoot;

enum : int32_t { P0, P1, P2, P3, P4, P5, P6, P7, P8 };

// frame, kind, value
using Logged = std::tuple<int, int32_t, uint32_t>;

class RivalAppearTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBanks({354}));
        WriteSampleBank(351);
        for (int32_t id = 356; id <= 418; id += 2) WriteSampleBank(id);
        SetPlayers(1, 1, 2, 5, 0, 1);
        SetCabinet(0);
        CBackupMgr::GetSettings()->matchCount = 2;
        CBackupMgr::GetSettings()->maxMissionPoint = 4;
        m_Frame = 0;
    }
    static void SetPlayers(uint8_t a, uint8_t b, uint8_t chara1, uint8_t chara2, uint8_t v1, uint8_t v2) {
        Shared(0)[1] = a;
        Shared(1)[1] = b;
        Shared(0)[9] = chara1;
        Shared(1)[9] = chara2;
        Shared(0)[10] = v1;
        Shared(1)[10] = v2;
    }
    static void SetCabinet(uint8_t id) { CBackupMgr::GetSettings()->cabinetId = id; }
    // One frame with the frame number on every event it logs.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++m_Frame;
            const size_t before = Events().size();
            Step();
            for (size_t e = before; e < Events().size(); ++e)
                m_Log.emplace_back(m_Frame, Events()[e].kind, Events()[e].value);
        }
    }
    // The item a part was built from: the sample scenes sit at
    // (16 x (item % 8), 16 x (item / 8)).
    // The scene item a part shows: the sample numbers each picture's part by it.
    static int32_t ItemOf(const CSprPart& part) {
        const ScneScene* scene = part.player ? part.player->GetScene() : nullptr;
        if (!scene || scene->GetLayerCount() < 1) return -1;
        const ScnePart* first = scene->GetLayer(0)->GetPartList().GetPart(0);
        return first ? first->id - kSampleItemPartId : -1;
    }

    int m_Frame = 0;
    std::vector<Logged> m_Log;
};

TEST_F(RivalAppearTest, GoldenLogOfSoundsAndLampsWithTheEndRequestedAtConstruction) {
    TRoot* root = TRoot::CreateEnding(m_Root);
    ASSERT_NE(root, nullptr);
    int pastIntro = 0, ending = 0, finished = 0;
    for (int f = 0; f < 900 && !finished; ++f) {
        Tick();
        if (!pastIntro && root->IsPastIntro()) pastIntro = m_Frame;
        if (!ending && root->IsEnding()) ending = m_Frame;
        if (root->GetStatus() & GAME_TASK_FINISHED) finished = m_Frame;
    }
    root->Kill();
    Tick();
    const std::vector<Logged> expected = {
        {1, SCREEN_CALL_LAMP, 4},
        {1, SCREEN_CALL_STOP_ALL, 0},
        {3, SCREEN_CALL_SE, 0x800027b2u},  // time 1 crossed
        {42, SCREEN_CALL_VOICE, 1088},     // from 40 to 41
        {122, SCREEN_CALL_PLAY_BGM, 16},
        // Frame 241 sees 240 frames: the closing starts in the next one.
        {242, SCREEN_CALL_LAMP, 8},
        {244, SCREEN_CALL_SE, 0x800027b5u},
        {293, SCREEN_CALL_VOICE, 1101},  // cabinet 0: its own player's character (2) first
        {303, SCREEN_CALL_SE, 0x800027b6u},
        {333, SCREEN_CALL_SE, 0x8000278eu},
        {343, SCREEN_CALL_SE, 0x8000278eu},
        {383, SCREEN_CALL_VOICE, 1107},
        {453, SCREEN_CALL_VOICE, 1103},  // then the other's (5)
        {finished + 1, SCREEN_CALL_LAMP, 10},
    };
    EXPECT_EQ(m_Log, expected);
    EXPECT_EQ(pastIntro, 241);
    EXPECT_EQ(ending, 242 + 499);  // 500 frames into the closing
    EXPECT_EQ(finished, 242 + kSampleRivalEndFrames - 1);
    EXPECT_EQ(CDataBank::GetRefCount(351), 0);  // released with the screen
}

TEST_F(RivalAppearTest, ATimedSoundFiresInTheFrameThatPassesItsTimeOnce) {
    struct Case {
        float prevTime, time, delta;
        int voicesAfterOne, voicesAfterTwo;
    };
    const Case cases[] = {
        {38.0f, 39.5f, 1.5f, 0, 1},  // 39.5 to 41: once
        {39.0f, 40.0f, 1.0f, 0, 1},  // exactly 40: not yet, then 40 to 41
        {40.0f, 41.0f, 1.0f, 1, 1},  // from exactly 40 to above it
        {41.0f, 42.0f, 1.0f, 0, 0},  // already past
        {39.9f, 40.1f, 0.2f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Events().clear();
        TRoot* root = TRoot::Create(m_Root);
        Step(4);  // built, in the intro
        root->SetClock(c.time, c.prevTime);
        AppSetFixedFrameDelta(c.delta);
        Step();
        EXPECT_EQ(Count(SCREEN_CALL_VOICE, 1088), c.voicesAfterOne);
        Step();
        EXPECT_EQ(Count(SCREEN_CALL_VOICE, 1088), c.voicesAfterTwo);
        Step(3);
        EXPECT_EQ(Count(SCREEN_CALL_VOICE, 1088), c.voicesAfterTwo);
        AppSetFixedFrameDelta(1.0f);
        root->Kill();
        Step();
    }
}

TEST_F(RivalAppearTest, TheGameFlowsEndRequestStartsTheClosingInThatFrame) {
    TRoot* root = TRoot::Create(m_Root);
    Step(300);
    EXPECT_EQ(root->GetState(), 6);  // waits for the request without end
    EXPECT_TRUE(root->IsPastIntro());
    EXPECT_EQ(root->GetChara(0)->GetState(), 4);  // built, waiting for the start
    EXPECT_NE(root->GetChara(0)->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(root->RequestEnd(), 1);
    Events().clear();
    Step();
    EXPECT_EQ(root->GetState(), 7);
    EXPECT_EQ(root->GetPhase(), 1);
    EXPECT_EQ(ValuesOf(SCREEN_CALL_LAMP), std::vector<uint32_t>{8});
    EXPECT_FLOAT_EQ(root->GetPart(P8).GetFrame(), 1.0f);  // the closing step ran
    // Both characters play once and finish.
    Step(kSampleRivalCharaFrames);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(root->GetChara(i)->GetState(), 8);
        EXPECT_NE(root->GetChara(i)->GetStatus() & GAME_TASK_FINISHED, 0u);
    }
    // The caption parts are hidden once they have finished (100 frames).
    EXPECT_EQ(root->GetPart(P2).IsVisible(), 0);
    EXPECT_EQ(root->GetPart(P8).IsVisible(), 1);
    // P1 closes when the closing's time passes 20; P0 goes at 530.
    EXPECT_EQ(root->GetPart(P1).GetAnimation(), 2);
    Step(530 - kSampleRivalCharaFrames);
    EXPECT_EQ(root->GetPart(P0).IsVisible(), 1);  // the closing's time is 530
    Step();
    EXPECT_EQ(root->GetPart(P0).IsVisible(), 0);
}

TEST_F(RivalAppearTest, OnCabinetOneTheClosingVoicesComeRightThenLeft) {
    SetCabinet(1);
    TRoot* root = TRoot::CreateEnding(m_Root);
    Step(242 + 220);
    EXPECT_EQ(ValuesOf(SCREEN_CALL_VOICE), (std::vector<uint32_t>{1088, 1103, 1107, 1101}));
    root->Kill();
}

TEST_F(RivalAppearTest, TheSideChoosesThePartsAndOnlySideZeroShowsTheMatchCount) {
    struct Case {
        uint8_t a, b;
        uint8_t points;  // player 1's mission points (maximum 4)
        int32_t side;
        int32_t p0, p1, p2, p6, p7;  // items; -1 not built
    };
    const Case cases[] = {
        {1, 1, 0, 0, 2, 0, 12, 0, 2},  // match count 2: item 2
        {0, 1, 3, 1, 3, 1, 13, 6, -1},
        {0, 0, 4, 1, 3, 1, 13, 7, -1},  // at the maximum
        {1, 0, 0, 2, 3, 4, 14, 16, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a) << " " << int(c.b));
        SetPlayers(c.a, c.b, 0, 8, 1, 0);
        Shared(0)[20] = c.points;
        TRoot* root = TRoot::Create(m_Root);
        Step(20);
        ASSERT_EQ(root->GetState(), 5);
        EXPECT_EQ(root->GetSide(), c.side);
        EXPECT_EQ(ItemOf(root->GetPart(P0)), c.p0);
        EXPECT_EQ(ItemOf(root->GetPart(P1)), c.p1);
        EXPECT_EQ(ItemOf(root->GetPart(P2)), c.p2);
        EXPECT_EQ(ItemOf(root->GetPart(P6)), c.p6);
        EXPECT_EQ(ItemOf(root->GetPart(P7)), c.p7);
        // Cabinet 0: P4 item 8, P5 item 11.
        EXPECT_EQ(ItemOf(root->GetPart(P4)), 8);
        EXPECT_EQ(ItemOf(root->GetPart(P5)), 11);
        // Left: character 0 variant 1; right: character 8 (as 1) variant 0.
        EXPECT_EQ(root->GetChara(0)->GetBank(), 358);
        EXPECT_EQ(root->GetChara(1)->GetBank(), 368);
        root->Kill();
        Step();
    }
    // Match counts 1 to 4 show items 1 to 4.
    SetPlayers(1, 1, 0, 0, 0, 0);
    for (uint8_t count = 1; count <= 4; ++count) {
        CBackupMgr::GetSettings()->matchCount = count;
        TRoot* root = TRoot::Create(m_Root);
        Step(20);
        EXPECT_EQ(ItemOf(root->GetPart(P7)), count);
        root->Kill();
        Step();
    }
}

TEST_F(RivalAppearTest, UnreadablePlayersEndTheScreenAtOnce) {
    struct Case {
        uint8_t a, b, chara2, v2;
        bool link;
    };
    const Case cases[] = {
        {2, 1, 0, 0, true},                       // a mode other than 0 or 1
        {1, 5, 0, 0, true},  {1, 1, 9, 0, true},  // a character outside the table
        {1, 1, 0, 2, true},                       // a variant outside the table
        {1, 1, 0, 0, false},                      // no link block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a) << " " << int(c.b) << " " << int(c.chara2) << " " << c.link);
        if (!c.link) CNetLinkData::Destroy();
        if (c.link) SetPlayers(c.a, c.b, 0, c.chara2, 0, c.v2);
        Events().clear();
        TRoot* root = TRoot::Create(m_Root);
        Step();
        EXPECT_EQ(root->GetState(), 8);
        EXPECT_NE(root->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(root->GetChara(0), nullptr);
        EXPECT_EQ(Count(SCREEN_CALL_LAMP, 4), 0);
        root->Kill();
        Step();
        if (!c.link) CNetLinkData::Create();
    }
}

// A bank cut in half is refused: without the common bank the screen ends
// at once as one that could not read its players; without a portrait's bank
// that portrait ends unseen and the screen goes on.
TEST_F(RivalAppearTest, ARefusedBankEndsTheScreenOrItsPortraitUnseen) {
    const int32_t portrait = RivalAppear::CharaBank(2, false, 0);
    WriteSampleBankCutInHalf(portrait);
    TRoot* root = TRoot::Create(m_Root);
    for (int i = 0; i < 10 && !(root->GetChara(0) && (root->GetChara(0)->GetStatus() & GAME_TASK_FINISHED)); ++i)
        Step();
    ASSERT_NE(root->GetChara(0), nullptr);
    EXPECT_NE(root->GetChara(0)->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_TRUE(CDataBank::IsRefused(portrait));
    EXPECT_EQ(root->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_NE(root->GetState(), 8);
    root->Kill();
    // The frees still queued run out, so that the next screen loads anew.
    for (int i = 0; i < 20 && (i < 2 || CJobQue::GetJobCount() != 0 || CJobQue::GetCurrent()); ++i) Step();
    ASSERT_EQ(CDataBank::GetRefCount(351), 0);
    WriteSampleBank(portrait);

    WriteSampleBankCutInHalf(351);
    Events().clear();
    root = TRoot::Create(m_Root);
    for (int i = 0; i < 10 && !(root->GetStatus() & GAME_TASK_FINISHED); ++i) Step();
    EXPECT_NE(root->GetStatus() & GAME_TASK_FINISHED, 0u);
    EXPECT_EQ(root->GetState(), 8);
    EXPECT_TRUE(CDataBank::IsRefused(351));
    root->Kill();
    Step(2);
}

TEST(RivalAppearBanks, TheCharacterTableAscendsByTwoAndCharacterEightIsOne) {
    struct Case {
        int32_t chara;
        bool right;
        int32_t variant, bank;
    };
    const Case cases[] = {{0, false, 0, 356}, {0, false, 1, 358}, {0, true, 0, 360},  {0, true, 1, 362},
                          {1, false, 0, 364}, {7, true, 1, 418},  {8, false, 0, 364}, {8, true, 1, 370},
                          {9, false, 0, -1},  {-1, false, 0, -1}, {3, true, 2, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(RivalAppear::CharaBank(c.chara, c.right, c.variant), c.bank) << c.chara << c.right << c.variant;
}

}  // namespace
