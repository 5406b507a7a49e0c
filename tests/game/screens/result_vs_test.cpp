// The versus result on the sample bank 435: START after the minimum time,
// the maximum times, the parameter records, the parts shown and the bank
// released also while it still loads.
#include <gtest/gtest.h>

#include "scene/scne_data.h"
#include "tools/sample_screen_banks.h"

#include "game/screens/result_vs.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

using ResultVS::SParam;
using ResultVS::TRoot;

enum : int32_t { P0, P1, P2, P3, P4, P5, P6, P7, P8 };

class ResultVsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        WriteSampleBank(ResultVS::kBank);
    }
    static void Start(bool down) {
        CNetLinkData::Get()->queued[0].start = down ? 1 : 0;  // the delayed record
    }
    // Steps until the screen shows; the frames run.
    int UntilShown(TRoot* r) {
        int frames = 0;
        while (r->GetState() != 3 && frames < 100) {
            Step();
            ++frames;
        }
        return frames;
    }
    static bool Finished(const TRoot* r) { return (r->GetStatus() & GAME_TASK_FINISHED) != 0; }
    // Frames in the showing state until the finished bit, at most limit.
    int FramesToFinish(TRoot* r, int limit) {
        for (int f = 0; f < limit; ++f) {
            Step();
            if (Finished(r)) return f;
        }
        return -1;
    }
};

TEST_F(ResultVsTest, StartEndsTheScreenOnlyFromTheMinimumTime) {
    const SParam param{2, 3, 1, 0, 1, 180.0f, 1000.0f};
    TRoot* r = TRoot::Create(m_Root, &param);
    UntilShown(r);
    ASSERT_EQ(r->GetState(), 3);
    EXPECT_NE(r->GetStatus() & GAME_TASK_STARTED, 0u);
    EXPECT_EQ(ValuesOf(SCREEN_CALL_PLAY_BGM), std::vector<uint32_t>{2});
    Start(true);
    Step(180);  // times 0 to 179
    EXPECT_FALSE(Finished(r));
    Step();  // time 180 with START held: this frame
    EXPECT_TRUE(Finished(r));
    EXPECT_FLOAT_EQ(r->GetTime(), 181.0f);
    // It keeps animating until it is killed; the bit stays.
    Start(false);
    const float p8 = r->GetPart(P8).GetFrame();
    Step();
    EXPECT_TRUE(Finished(r));
    EXPECT_NE(r->GetPart(P8).GetFrame(), p8);
}

TEST_F(ResultVsTest, WithoutStartTheScreenEndsAtItsMaximumTime) {
    struct Case {
        bool null;
        SParam param;
        int frames;  // the showing frame whose time reaches the maximum
    };
    const Case cases[] = {
        {false, {0, 0, 0, 0, 1, 180.0f, 1000.0f}, 1000},
        {false, {0, 0, 1, 1, 0, 180.0f, 600.0f}, 600},
        {true, {}, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TRoot* r = TRoot::Create(m_Root, c.null ? nullptr : &c.param);
        UntilShown(r);
        ASSERT_EQ(r->GetState(), 3);
        EXPECT_EQ(FramesToFinish(r, 1200), c.frames);
        r->Kill();
        Step();
    }
}

TEST_F(ResultVsTest, ANullRecordTakesTheFirstPlayersSharedRecord) {
    Shared(0)[15] = 4;
    Shared(0)[8] = 6;
    TRoot* r = TRoot::Create(m_Root, nullptr);
    const SParam& p = r->GetParam();
    EXPECT_EQ(p.number, 5);
    EXPECT_EQ(p.character, 6);
    EXPECT_EQ(p.showDetail, 1);
    EXPECT_EQ(p.showLoopA, 1);
    EXPECT_EQ(p.showLoopB, 0);
    EXPECT_FLOAT_EQ(p.minTime, 180.0f);
    EXPECT_FLOAT_EQ(p.maxTime, 420.0f);
}

TEST_F(ResultVsTest, TheRecordChoosesThePartsShownAndAdvanced) {
    struct Case {
        int32_t detail, loopA, loopB;
        std::vector<int32_t> shown;
    };
    const Case cases[] = {
        {1, 1, 0, {P0, P8, P4, P6, P7, P1, P2}},
        {0, 0, 1, {P0, P8, P5, P1, P3}},  // P5 only, never P4, P6 or P7
        {0, 0, 0, {P0, P8, P5}},
        {1, 1, 1, {P0, P8, P4, P6, P7, P1, P2, P3}},
    };
    for (const Case& c : cases) {
        const SParam param{0, 0, c.detail, c.loopA, c.loopB, 180.0f, 600.0f};
        TRoot* r = TRoot::Create(m_Root, &param);
        UntilShown(r);
        int32_t shown[9];
        const int32_t n = r->GetShownParts(shown);
        EXPECT_EQ(std::vector<int32_t>(shown, shown + n), c.shown);
        Step(3);
        // Looping parts advance only when shown; the others always.
        EXPECT_FLOAT_EQ(r->GetPart(P2).GetFrame(), c.loopA ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(r->GetPart(P3).GetFrame(), c.loopB ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(r->GetPart(P5).GetFrame(), 3.0f);
        r->Kill();
        Step();
    }
}

TEST_F(ResultVsTest, CharacterEightShowsCharacterZerosPictureAndBadRecordsFailTheBuild) {
    // The sample scenes of items 1 to 23 sit at (16 x ((item + 40) % 8),
    // 16 x ((item + 40) / 8)).
    // The scene item a part shows: the sample numbers each picture's part by
    // it (the pictures of items 1-23 stand 40 places on in the item colours).
    auto itemOf = [](const CSprPart& part) {
        const ScneScene* scene = part.player ? part.player->GetScene() : nullptr;
        if (!scene || scene->GetLayerCount() < 1) return -1;
        const ScnePart* first = scene->GetLayer(0)->GetPartList().GetPart(0);
        return first ? first->id - kSampleItemPartId - 40 : -1;
    };
    for (int32_t chara : {0, 8}) {
        const SParam param{8, chara, 1, 1, 0, 180.0f, 600.0f};
        TRoot* r = TRoot::Create(m_Root, &param);
        UntilShown(r);
        EXPECT_EQ(itemOf(r->GetPart(P6)), 17);
        EXPECT_EQ(itemOf(r->GetPart(P7)), 14);  // 6 + number 8
        r->Kill();
        Step();
    }
    for (SParam bad : {SParam{0, 9, 1, 1, 0, 180.0f, 600.0f}, SParam{9, 0, 1, 1, 0, 180.0f, 600.0f}}) {
        Events().clear();
        TRoot* r = TRoot::Create(m_Root, &bad);
        Step(20);
        EXPECT_EQ(r->GetState(), 2);
        EXPECT_TRUE(Finished(r));
        EXPECT_EQ(r->GetStatus() & GAME_TASK_STARTED, 0u);
        EXPECT_GE(Count(SCREEN_CALL_PLAY_BGM, 2), 1);
        r->Kill();
        Step();
    }
}

TEST_F(ResultVsTest, AScreenKilledWhileItsBankLoadsReleasesIt) {
    const SParam param{0, 0, 1, 1, 0, 180.0f, 600.0f};
    TRoot* r = TRoot::Create(m_Root, &param);
    m_Stepper.Step();  // the request, no load step yet
    ASSERT_EQ(r->GetState(), 1);
    EXPECT_EQ(CDataBank::GetRefCount(ResultVS::kBank), 1);
    EXPECT_FALSE(CDataBank::IsReady(ResultVS::kBank));
    r->Kill();
    m_Stepper.Step();
    EXPECT_EQ(CDataBank::GetRefCount(ResultVS::kBank), 0);
    RunFrames();
    EXPECT_FALSE(CDataBank::IsReady(ResultVS::kBank));
    // A shown screen releases it too.
    r = TRoot::Create(m_Root, &param);
    UntilShown(r);
    EXPECT_EQ(CDataBank::GetRefCount(ResultVS::kBank), 1);
    r->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(ResultVS::kBank), 0);
}

// Bank 435 cut in half: the bank is refused with a message naming it, and
// the screen ends at once, unseen and without its music, so that the versus
// game goes on.
TEST_F(ResultVsTest, ARefusedBankEndsTheScreenUnseen) {
    WriteSampleBankCutInHalf(ResultVS::kBank);
    TakePrinted();
    const SParam param{0, 0, 1, 1, 0, 180.0f, 600.0f};
    TRoot* r = TRoot::Create(m_Root, &param);
    ASSERT_NE(r, nullptr);
    int frames = 0;
    while (!Finished(r) && frames < 10) {
        Step();
        ++frames;
    }
    EXPECT_TRUE(Finished(r));
    EXPECT_TRUE(CDataBank::IsRefused(ResultVS::kBank));
    EXPECT_NE(TakePrinted().find("of bank " + std::to_string(ResultVS::kBank)), std::string::npos);
    EXPECT_EQ(Count(SCREEN_CALL_PLAY_BGM, 2), 0);  // the screen's music never starts
    r->Kill();
    Step();
    EXPECT_EQ(CDataBank::GetRefCount(ResultVS::kBank), 0);
}

}  // namespace
