#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/bank/bank_fixture.h"

namespace {

using testing::HasSubstr;

constexpr int32_t kCommon = 161;
constexpr int32_t kPlayerCommon = 320;

using JobQueTest = BankTest;

TEST_F(JobQueTest, DoAJobResults) {
    EXPECT_EQ(CJobQue::DoAJob(), 0);  // empty

    // Only free jobs: all run in one call.
    for (int32_t id : {1, 2, 3}) CJobQue::Push(JOB_BANK, BANK_JOB_FREE, id, false, false);
    CJobQue::Push(JOB_BANK, BANK_JOB_FREE_GROUP + 10, 0, false, false);  // unknown op
    CJobQue::Push(7, 1, 0, false, false);                                // unknown type
    EXPECT_EQ(CJobQue::DoAJob(), 0);
    EXPECT_EQ(CJobQue::GetJobCount(), 0);

    // A flag job ends its call; a free-all job too.
    CJobQue::RequestSetFlag(3, -2, false);
    CJobQue::RequestFreeAll();
    EXPECT_EQ(CJobQue::DoAJob(), 1);
    EXPECT_EQ(CJobQue::GetFlag(3), -2);
    EXPECT_EQ(CJobQue::DoAJob(), 1);
    EXPECT_EQ(CJobQue::DoAJob(), 0);

    // Memory jobs are refused and cost nothing.
    CJobQue::RequestMalloc(64);
    EXPECT_EQ(CJobQue::DoAJob(), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("[CJobQue::DoAJob] unsupported 'MALLOC'"));
}

TEST_F(JobQueTest, FreeRunsAfterTheLoadBeforeIt) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    WriteBank("player_common", bank);
    CDataBank::Request("test", kPlayerCommon);
    CJobQue::Flush();
    CDataBank::Request("test", kCommon);
    CDataBank::Release("test", kPlayerCommon);
    EXPECT_EQ(Frame(), 2);
    while (CDataBank::GetState(kCommon) != DATA_BANK_LOADED) {
        EXPECT_EQ(CDataBank::GetState(kPlayerCommon), DATA_BANK_LOADED);
        ASSERT_NE(Frame(), 0);
    }
    EXPECT_EQ(CDataBank::GetState(kPlayerCommon), DATA_BANK_LOADED);
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(CDataBank::GetState(kPlayerCommon), DATA_BANK_FREE);
}

TEST_F(JobQueTest, FlagJobsWaitForLoadsAndReplaceEachOther) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    WriteBank("player_common", bank);
    CDataBank::Request("test", kCommon);
    CDataBank::Request("test", kPlayerCommon);
    CJobQue::RequestSetFlag(5, 1, true);
    CJobQue::RequestSetFlag(5, 9, true);  // replaces the first
    EXPECT_EQ(CJobQue::GetJobCount(), 3);
    while (!CDataBank::IsReady(kPlayerCommon)) {
        EXPECT_EQ(CJobQue::GetFlag(5), 0);
        Frame();
    }
    EXPECT_EQ(CJobQue::GetFlag(5), 0);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(CJobQue::GetFlag(5), 9);
    // Without cancelling both stay queued.
    CJobQue::RequestSetFlag(6, 1, false);
    CJobQue::RequestSetFlag(6, 2, false);
    EXPECT_EQ(CJobQue::GetJobCount(), 2);
    EXPECT_TRUE(CJobQue::CancelFlagJobs(6));
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
}

TEST_F(JobQueTest, FlagIndices) {
    CJobQue::SetFlag(40, 7);
    EXPECT_EQ(CJobQue::GetFlag(0), 7);
    EXPECT_EQ(CJobQue::GetFlag(33), 7);
    CJobQue::SetFlag(31, 4);
    EXPECT_EQ(CJobQue::GetFlag(31), 4);
    CJobQue::SetFlag(-1, 5);
    EXPECT_EQ(CJobQue::GetFlag(-1), 0);
    EXPECT_EQ(CJobQue::GetFlag(0), 7);
}

TEST_F(JobQueTest, RequestsCancelTheirOpposite) {
    EXPECT_EQ(CJobQue::Request(JOB_BANK, 1, 12, false), 1);
    EXPECT_EQ(CJobQue::Request(JOB_BANK, 2, 12 | BANK_JOB_MODEL_FLAG, false), 1);
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    EXPECT_EQ(CJobQue::Request(JOB_BANK, 1, -5, false), 0);
    // Push cancels only when asked.
    CJobQue::Push(JOB_BANK, 1, 12, false, false);
    CJobQue::Push(JOB_BANK, 2, 12, false, false);
    EXPECT_EQ(CJobQue::GetJobCount(), 2);
    // A list with its op replaced: two loads cancel nothing and queue at the head.
    const SJobRequest list[] = {{JOB_BANK, 2, 30}, {JOB_BANK, 2, 31}, {0, 0, 0}};
    CJobQue::RequestList(list, 1, true);
    EXPECT_EQ(CJobQue::GetJobCount(), 4);
    EXPECT_EQ(CJobQue::Next(nullptr)->argument, 31);
    EXPECT_TRUE(CJobQue::CancelLoad(30));
    EXPECT_FALSE(CJobQue::CancelLoad(30));
    EXPECT_TRUE(CJobQue::CancelAllLoads());
    EXPECT_EQ(CJobQue::GetJobCount(), 1);
    CJobQue::Clear();
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    CJobQue::Push(JOB_BANK, 1, kCommon, false, false);
    CJobQue::Push(JOB_BANK, 1, kPlayerCommon, false, false);
    EXPECT_TRUE(CJobQue::CancelGroupLoads(1));
    EXPECT_EQ(CJobQue::GetJobCount(), 1);
}

TEST_F(JobQueTest, The513thJobIsRefused) {
    for (int32_t i = 0; i < JOB_QUE_SIZE; ++i) ASSERT_EQ(CJobQue::Push(JOB_FLAG, 1, i << 16 | 1, false, false), 1);
    EXPECT_EQ(CJobQue::Push(JOB_FLAG, 1, 1, false, false), 0);
    EXPECT_EQ(CJobQue::AllocJob(), nullptr);
    EXPECT_EQ(CJobQue::GetJobCount(), JOB_QUE_SIZE);
    // A bank request at the limit keeps no count, so it can try again.
    CDataBank::Request("test", kCommon);
    EXPECT_EQ(CDataBank::GetRefCount(kCommon), 0);
    CJobQue::Clear();
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
}

TEST_F(JobQueTest, FlushOfAnEmptyQueueRunsNoService) {
    CFrameLatch::Create();
    CJobQue::Flush();
    EXPECT_EQ(CFrameLatch::GetState(), 0);
    CJobQue::RequestSetFlag(1, 1, false);
    CJobQue::Flush();
    EXPECT_EQ(CFrameLatch::GetState(), 3);
    CFrameLatch::Destroy();
}

// A budget spreads the queue over calls (frames) in the queue's order; the
// end is the same as one Flush.
TEST_F(JobQueTest, FlushForSpreadsTheQueueOverCallsInOrder) {
    EXPECT_TRUE(CJobQue::FlushFor(0.0));  // nothing queued
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    WriteBank("player_common", bank);
    CDataBank::Request("test", kCommon);
    CJobQue::RequestSetFlag(2, 5, false);
    CDataBank::Request("test", kPlayerCommon);
    // The call after which each was first seen done.
    int calls = 0, commonAt = -1, flagAt = -1, playerAt = -1;
    auto seen = [&calls](bool done, int* at) {
        if (done && *at < 0) *at = calls;
    };
    bool empty = false;
    while (!empty) {
        empty = CJobQue::FlushFor(0.0);
        ++calls;
        ASSERT_LT(calls, 100);
        seen(CDataBank::IsReady(kCommon), &commonAt);
        seen(CJobQue::GetFlag(2) == 5, &flagAt);
        seen(CDataBank::IsReady(kPlayerCommon), &playerAt);
    }
    // Each bank takes more than one step: the zero budget made several
    // calls, and the jobs ended in the order they were queued.
    EXPECT_GT(calls, 2);
    EXPECT_GT(commonAt, 0);
    EXPECT_LE(commonAt, flagAt);
    EXPECT_LT(flagAt, playerAt);
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
    EXPECT_TRUE(CDataBank::IsReady(kPlayerCommon));
    EXPECT_EQ(CJobQue::GetFlag(2), 5);
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    EXPECT_EQ(CJobQue::DoAJob(), 0);

    // A budget the work fits in empties the queue in one call.
    CDataBank::Release("test", kCommon);
    CDataBank::Release("test", kPlayerCommon);
    EXPECT_TRUE(CJobQue::FlushFor(10.0));
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_FREE);
    EXPECT_EQ(CDataBank::GetState(kPlayerCommon), DATA_BANK_FREE);
}

TEST(FrameLatch, TicksOnce) {
    CFrameLatch::Tick();  // no latch: nothing
    EXPECT_EQ(CFrameLatch::GetState(), -1);
    CFrameLatch::Create();
    EXPECT_EQ(CFrameLatch::GetState(), 0);
    CFrameLatch::Tick();
    EXPECT_EQ(CFrameLatch::GetState(), 3);
    EXPECT_EQ(CFrameLatch::GetCounter(), 1);
    CFrameLatch::Tick();
    EXPECT_EQ(CFrameLatch::GetCounter(), 1);
    CFrameLatch::Destroy();
    EXPECT_FALSE(CFrameLatch::Exists());
}

}  // namespace
