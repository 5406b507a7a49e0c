// A sound bank's "HSND" entry reaches the sound manager as a cue sheet when
// the bank loads; a sound timeline plays from a bank entry; the sound
// servers' step ticks the frame latch.
#include <gtest/gtest.h>

#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"
#include "media/ar_adx.h"
#include "media/snd_game_hooks.h"
#include "platform/adx_stream.h"
#include "tests/media/snd_fixture.h"
#include "tools/bank_writer.h"

namespace {

class BankSoundTest : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        CJobQue::Create();
        CDataBank::Create();
    }
    void TearDown() override {
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (m_OwnManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        SndTest::TearDown();
    }
    bool m_OwnManager = false;
};

TEST_F(BankSoundTest, CueSheetOfASoundBank) {
    constexpr int32_t kDesert = 438;
    const int32_t slot = SndGetSheetByBankType(kDesert);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(SndIsSheetLoaded(slot), 0);
    std::vector<ToolCue> cues(1);
    cues[0].cueId = 10200;
    ASSERT_TRUE(ToolWriteAdx(ToolMakeTone(440.0, 0.5, 4800, 1, 48000), 1, 48000, &cues[0].adx));
    std::vector<uint8_t> sheet;
    ASSERT_TRUE(ToolBuildCueSheet(cues, &sheet));
    ToolBankWriter bank;
    bank.Add(0, "HSND", sheet);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    WriteData(std::string("test/") + CDataBank::GetFileName(kDesert) + ".bnk", std::string(bytes.begin(), bytes.end()));
    CDataBank::Request("test", kDesert);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(kDesert));
    EXPECT_EQ(CDataBank::GetEntryType(kDesert, 0), DBE_HSND);
    EXPECT_EQ(SndIsSheetLoaded(slot), 1);
}

TEST_F(BankSoundTest, TimelineBoundToALoadedBankEntryPlaysItsEvents) {
    constexpr int32_t kBank = 92;
    ToolBankWriter bank;
    // A raw data entry (any tag the banks keep as a CBankData copy).
    bank.Add(0, "SKDB", ToolBuildTimeline({{1.5f, 0, 10118}, {2.5f, 1, 100001}}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    WriteData(std::string("test/") + CDataBank::GetFileName(kBank) + ".bnk", std::string(bytes.begin(), bytes.end()));

    CSeTimeline timeline;
    timeline.Bind(kBank, 0);  // not loaded yet: nothing bound
    EXPECT_EQ(timeline.Update(1.0f), 0);

    CDataBank::Request("test", kBank);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(kBank));
    ASSERT_EQ(timeline.SetTime(0.0f), 0);
    timeline.Bind(kBank, 0);
    EXPECT_EQ(timeline.GetEventCount(), 2);
    EXPECT_FLOAT_EQ(timeline.GetTime(), 0.0f);
    ASSERT_EQ(timeline.Update(1.0f), 1);
    EXPECT_EQ(Voices(), 0);
    ASSERT_EQ(timeline.Update(1.0f), 1);  // 1.5: the effect
    EXPECT_EQ(Voices(), 1);
    ASSERT_EQ(timeline.Update(1.0f), 1);  // 2.5: the voice, on its stream
    ServiceUntilIdle(1, 500);
    EXPECT_EQ(ArAdxGetStatus(1), ADXSTREAM_STATUS_PLAYEND);
    EXPECT_EQ(Voices(), 1);

    // An entry index past the bank binds nothing.
    timeline.Bind(kBank, 5);
    EXPECT_EQ(timeline.Update(1.0f), 0);
}

TEST_F(BankSoundTest, ServerStepTicksTheFrameLatchFirst) {
    CFrameLatch::Create();
    ASSERT_NE(CFrameLatch::GetState(), 3);
    SndServerStep();
    EXPECT_EQ(CFrameLatch::GetState(), 3);
    EXPECT_EQ(CFrameLatch::GetCounter(), 1);
    CFrameLatch::Destroy();

    // Without the game's hooks the step has no latch to tick.
    SndSetGameHooks(nullptr);
    CFrameLatch::Create();
    SndServerStep();
    EXPECT_NE(CFrameLatch::GetState(), 3);
    CFrameLatch::Destroy();
}

}  // namespace
