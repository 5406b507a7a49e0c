// The stage result resource, the number and panel items and the result
// root on the harness with the sample result bank.
#include <gtest/gtest.h>

#include "game/machine/board_io.h"
#include "game/app_launch.h"
#include "game/screens/result_root.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "tests/game/screens/screen_fixture.h"

namespace {

using namespace Result;

class ResultTest : public ScreenTest {
protected:
    void TearDown() override {
        BoardIoGetState()->boardRecord.region = 0;
        AppSetSystemUsed(0);
        ScreenTest::TearDown();
    }
    TResource* MakeReadyResource() {
        TResource* r = Create(m_Root);
        EXPECT_NE(r, nullptr);
        EXPECT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
        return r;
    }
    // A cleared normal scene 2 of the play statistics at the attempt value:
    // life 2100, time 1500, condition 5000 points.
    static void PlayScene2(int32_t attempt) {
        PlayStats::ResetAll();
        PlayStats::ResetGame();
        PlayScene::Start(2);
        PlayStats::ResetScene(0);
        PlayStats::Count(4, 1);
        PlayScene::SetCleared(2, 120.0f);
        SPlayStatsSnapshot s;
        s.timeLimit = 3600;
        s.remainingFrames = 29.5f * 60.0f;
        s.life[0] = 140;
        ASSERT_TRUE(PlayStats::FinishScene(attempt, s));
    }
    // Frames from now until the number reports its count done.
    int FramesToCount(TNumber* number) {
        int frames = 0;
        while (!number->IsCounted() && frames < 200) {
            Step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ResultTest, InstanceFollowsScreenModeThenRegion) {
    struct Case {
        int32_t mode;
        uint8_t region;
        const SInfo* expected;
    };
    const Case cases[] = {{1, 0, GetMode1Info()},   {1, 1, GetMode1Info()},    {1, 2, GetMode1Info()},
                          {7, 0, GetDefaultInfo()}, {7, 1, GetOverseasInfo()}, {7, 2, GetOverseasInfo()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " region " << int(c.region));
        AppSetScreenMode(c.mode);
        AppSetSystemUsed(1);
        BoardIoGetState()->boardRecord.region = c.region;
        TResource* r = Create(m_Root);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->m_Info, c.expected);
        r->Kill();
        Step();
        EXPECT_EQ(Get(nullptr), 0);
    }
    // The overseas instance moves only the attempt digits and special kinds
    // 1, 5 and 6.
    for (int32_t word = 0; word < 182; ++word) {
        const bool moved = (word >= 112 && word <= 123) || (word >= 144 && word <= 149);
        const SInfo* a = GetDefaultInfo();
        const SInfo* b = GetOverseasInfo();
        const bool same = word < 100 ? a->Item(word) == b->Item(word) : a->Pos(word) == b->Pos(word);
        if (word == 113 || word == 115 || (word >= 117 && word <= 123 && word % 2 == 1) ||
            (word >= 145 && word % 2 == 1))
            continue;  // the y words keep their values
        EXPECT_EQ(same, !moved) << word;
    }
    EXPECT_EQ(GetMode1Info()->Pos(100), -51.5f);
    EXPECT_EQ(GetMode1Info()->Item(8), 72);
}

TEST_F(ResultTest, CreateTwiceGivesOneObjectAndOneRequest) {
    TResource* first = Create(m_Root);
    TResource* second = Create(m_Root);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CDataBank::GetRefCount(430), 1);
    EXPECT_EQ(IsReady(), 0);
    EXPECT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
    EXPECT_EQ(Create(m_Root), first);
    EXPECT_EQ(CDataBank::GetRefCount(430), 1);
    EXPECT_EQ(Count(SCREEN_CALL_CREATE_PLAYER, 4), 1);
    first->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(430), 0);
    EXPECT_EQ(CountKind(SCREEN_CALL_RELEASE_PLAYER), 1);
}

TEST_F(ResultTest, DigitsOutsideNineDrawNothing) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    EXPECT_EQ(DrawDigit(3, &m, nullptr), 0);  // no resource
    MakeReadyResource();
    for (int32_t digit : {-1, 10, 100}) {
        EXPECT_EQ(DrawDigit(digit, &m, nullptr), 0) << digit;
        EXPECT_EQ(DrawBigDigit(digit, &m, nullptr), 0) << digit;
    }
    const uint32_t colour[4] = {1, 2, 3, 4};
    for (int32_t digit : {0, 9}) {
        EXPECT_EQ(DrawDigit(digit, &m, colour), 1);
        EXPECT_EQ(DrawBigDigit(digit, &m, nullptr), 1);
    }
    TResource* r;
    ASSERT_EQ(Get(&r), 1);
    EXPECT_EQ(r->m_Parts[0].GetFrame(), 9.0f);  // the big digit's frame is the digit
}

TEST_F(ResultTest, TotalsAndCountSound) {
    int32_t total = -1;
    EXPECT_EQ(SetTotal(5), 0);
    EXPECT_EQ(PlayCountSe(), 0);
    MakeReadyResource();
    SetTotal(100);
    SetTotalPartial(40);
    ASSERT_EQ(GetTotal(&total), 1);
    EXPECT_EQ(total, 140);
    AddTotal(60);
    GetTotal(&total);
    EXPECT_EQ(total, 160);
    ResetTotal();
    GetTotal(&total);
    EXPECT_EQ(total, 0);
    Calls().clear();
    EXPECT_EQ(PlayCountSe(), 1);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].kind, SCREEN_CALL_STOP_PLAYER);
    EXPECT_EQ(Calls()[1].kind, SCREEN_CALL_SE_ON_PLAYER);
    EXPECT_EQ(Calls()[1].handle, 7);
    EXPECT_EQ(Calls()[1].value, COUNT_SE);
}

// A number counts over 30 frames, over 6 once SetFast; a value of 0 counts
// without the counting sound; the shown value grows linearly.
TEST_F(ResultTest, NumberCountsAtItsPace) {
    MakeReadyResource();
    struct Case {
        int32_t value;
        bool fast;
        int frames;
        int countSounds;
    };
    // Frames from the start to the count's end: the clock reaches 30 (6) at
    // the 31st (7th) update.
    const Case cases[] = {{1200, false, 31, 1}, {1200, true, 7, 1}, {0, false, 31, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.fast ? " fast" : ""));
        Calls().clear();
        const SInfo* info;
        ASSERT_EQ(GetInfo(&info), 1);
        auto* number = GameTaskCreate<TNumber>(m_Root, SNumberDesc{info->Item(58), info->Item(71), 0, 0, c.value});
        Step(3);  // built, waiting for its start
        EXPECT_EQ(number->m_State, 4);
        number->Start();
        if (c.fast) number->SetFast();
        Step();  // started
        if (!c.fast) {
            Step(15);
            EXPECT_EQ(number->ShownValue(), c.value / 2);
        }
        EXPECT_EQ(FramesToCount(number) + (c.fast ? 0 : 15), c.frames);
        EXPECT_EQ(number->ShownValue(), c.value);
        EXPECT_EQ(Count(SCREEN_CALL_SE_ON_PLAYER, COUNT_SE), c.countSounds);
        number->Close();
        EXPECT_TRUE(StepUntil([&] { return IsFinished(number); }, 40));
        number->Kill();
        Step();
    }
}

// The result root over a cleared scene: four counts of 30 frames with the
// HUD's life gauge draining over the first and the timer over the second;
// 60 frames after the last count the panel closes and the root finishes.
TEST_F(ResultTest, RootCountsTheSceneAndDrainsTheHud) {
    CNetLinkData::Get();  // the link block exists: START decides the pace
    HoldStart(false);
    PlayScene2(1);
    MakeReadyResource();
    TRoot* root = TRoot::Create(m_Root);
    ASSERT_NE(root, nullptr);
    Step();
    ASSERT_EQ(root->m_State, 5);
    auto* panel = static_cast<TScenePanel*>(root->m_Panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_Desc.v[0], 2100);
    EXPECT_EQ(panel->m_Desc.v[4], 1);
    Step(2);                                   // the panel builds its numbers
    ASSERT_NE(panel->m_Children[3], nullptr);  // attempt value 1: four counts
    int frames = 0;
    while (!Result::IsFinished(root) && frames < 400) {
        Step();
        ++frames;
    }
    ASSERT_TRUE(Result::IsFinished(root));
    // Four counts of 30 frames, 60 frames, then the closing animations.
    EXPECT_GT(frames, 4 * 30 + 60);
    EXPECT_LT(frames, 4 * 30 + 60 + 3 * kSampleResultFrames);
    EXPECT_EQ(Count(SCREEN_CALL_HUD_LIFE_FREEZE, 1), 1);
    const std::vector<float> life = Rates(SCREEN_CALL_HUD_LIFE_GAUGE);
    const std::vector<float> timer = Rates(SCREEN_CALL_HUD_TIMER);
    ASSERT_GE(life.size(), 28u);
    ASSERT_GE(timer.size(), 28u);
    EXPECT_TRUE(std::is_sorted(life.rbegin(), life.rend()));
    EXPECT_TRUE(std::is_sorted(timer.rbegin(), timer.rend()));
    EXPECT_NEAR(life.front(), 1.0f, 0.05f);
    EXPECT_NEAR(life.back(), 0.0f, 0.05f);
    EXPECT_NEAR(timer.front(), 1.0f, 0.05f);
    EXPECT_NEAR(timer.back(), 0.0f, 0.05f);
    // Each count with a value starts the counting sound.
    EXPECT_EQ(Count(SCREEN_CALL_SE_ON_PLAYER, COUNT_SE), 4);
    root->Kill();
    Step();
}

// Holding START makes the current and every later count 6 frames long.
TEST_F(ResultTest, StartHeldSpeedsUpTheCurrentAndLaterCounts) {
    HoldStart(false);
    PlayScene2(1);
    MakeReadyResource();
    TRoot* root = TRoot::Create(m_Root);
    Step(3);
    auto* panel = static_cast<TScenePanel*>(root->m_Panel);
    ASSERT_NE(panel, nullptr);
    Step(10);  // 10 frames into the first count
    EXPECT_FALSE(panel->m_Children[0]->IsCounted());
    HoldStart(true);
    Step();
    EXPECT_TRUE(panel->m_Children[0]->IsCounted());  // 10 frames measured against 6
    HoldStart(false);
    for (int i = 1; i < 4; ++i) {
        TNumber* child = panel->m_Children[i];
        EXPECT_EQ(child->m_Duration, 6.0f) << i;
        EXPECT_LE(FramesToCount(child), 8) << i;
    }
    root->Kill();
    Step();
}

TEST_F(ResultTest, AttemptValueFourGivesThreeCounts) {
    PlayScene2(4);
    MakeReadyResource();
    TRoot* root = TRoot::Create(m_Root);
    HoldStart(false);
    Step();
    auto* panel = static_cast<TScenePanel*>(root->m_Panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_Desc.v[4], 4);
    EXPECT_EQ(panel->m_Desc.v[3], 0);
    Step(2);
    ASSERT_NE(panel->m_Children[2], nullptr);
    EXPECT_EQ(panel->m_Children[3], nullptr);
    ASSERT_TRUE(StepUntil([&] { return panel->m_StepState == 5; }, 200));
    // Closes 60 frames after the third count.
    const float closeMark = panel->m_CloseMark;
    ASSERT_TRUE(StepUntil([&] { return panel->m_StepState == 6; }, 100));
    EXPECT_GT(panel->m_Time - closeMark, 60.0f);
    EXPECT_LE(panel->m_Time - closeMark, 62.0f);
    EXPECT_TRUE(StepUntil([&] { return Result::IsFinished(root); }, 100));
    root->Kill();
    Step();
}

// A special scene without a special kind of 0 to 6 shows nothing and the
// root finishes in the frame the resource is ready.
TEST_F(ResultTest, SpecialSceneWithoutKindFinishesWhenReady) {
    PlayStats::ResetAll();
    PlayStats::ResetGame();
    PlayScene::Start(6);  // an extra mission: not a normal scene
    PlayStats::ResetScene(0);
    ASSERT_FALSE(PlayScene::IsCurrentNormal());
    ASSERT_EQ(PlayStats::GetTotals().type, -1);
    TRoot* root = TRoot::Create(m_Root);
    Step();  // the bank loads
    EXPECT_FALSE(Result::IsFinished(root));
    Create(m_Root);
    ASSERT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
    EXPECT_TRUE(Result::IsFinished(root) || (Step(), Result::IsFinished(root)));
    EXPECT_EQ(root->m_Panel, nullptr);
    root->Kill();
    Step();
}

TEST_F(ResultTest, SpecialKindsMapToPanels) {
    const int32_t expected[] = {1, 2, 3, 4, 5, 6, 2};
    for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(SpecialPanelKind(kind), expected[kind]) << kind;
    for (int32_t kind : {-1, 7, 100}) EXPECT_EQ(SpecialPanelKind(kind), 0) << kind;
}

}  // namespace
