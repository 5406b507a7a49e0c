// A sound bank's "HSND" entry reaches the sound manager as a cue sheet when
// the bank loads.
#include <gtest/gtest.h>

#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"
#include "media/ar_adx.h"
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

}  // namespace
