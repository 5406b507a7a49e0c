/*
 * Checks what the credit manager charges, shows and signals, with coins fed through the software
 * board as on a cabinet. Boot writes the prices into the coin record and starts the board on them.
 * InsertCoins then raises the node's coin counter and runs a frame, after which the tests ask the
 * manager about payment and read the library's own credit count beside it. The manager, the backup
 * manager and the clock source are shared by the whole process, so each test takes down what it
 * made. Two plain tests at the start and end do without the board fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "framework/ko_timer.h"
#include "media/snd_manager.h"
#include "tests/game/machine/credit_board_fixture.h"
#include "tools/sound_writers.h"

namespace {

// Set in SetUp and not advanced by the tests, so time stands still for the timers and no result
// depends on real time.
int64_t g_ClockUsec = 0;
int64_t TestClock() { return g_ClockUsec; }

class CreditMgrTest : public boardiotest::CreditBoardFixtureOn<testing::Test> {
protected:
    // The timers are initialised again after each change of clock source, here and in TearDown, so
    // that they don't carry a time from the other clock.
    void SetUp() override {
        CreditBoardFixtureOn<testing::Test>::SetUp();
        g_ClockUsec = 3'000'000'000;
        KoClockSetSource(TestClock);
        KoTimerInit0();
    }
    // The base's TearDown deletes the credit manager too; that does nothing here, because deleting
    // the manager makes Get() return null.
    void TearDown() override {
        delete CCreditMgr::Get();
        CBackupMgr::Destroy();
        KoClockSetSource(nullptr);
        KoTimerInit0();
        CreditBoardFixtureOn<testing::Test>::TearDown();
    }

    // The game's start with the given prices: the first boot writes the
    // game's coin settings, the operator then sets the prices, and the
    // board is started again with them.
    void Boot(uint8_t cost1, uint8_t cost3, uint8_t freePlay = 0) {
        // A failed assertion inside RestartWithCoinSettings returns from that function only; this
        // wrapper makes Boot stop as well, before it starts credits on a half-made board.
        ASSERT_NO_FATAL_FAILURE(RestartWithCoinSettings([&](AmCreditConfig& config) {
            config.cost[0] = cost1;
            config.cost[1] = 3;  // continue in versus
            config.cost[2] = cost3;
            config.cost[3] = 4;  // continue in story
            config.freePlay = freePlay;
        }));
        StartCredits();
    }

    // The node holds a running total, not a number of new coins, so the total is kept in m_Coins
    // and written whole. Don't mix this with the fixture's InsertCoin, which raises the node's
    // counter but not m_Coins: the next call here would write an outdated total. The frame at the
    // end has the coins counted before the call returns.
    void InsertCoins(int count) {
        m_Coins = static_cast<uint16_t>(m_Coins + count);
        PlatformJvsNodeInputs inputs = Board().GetInputs(0);
        inputs.coins[0] = m_Coins;
        Board().SetInputs(0, inputs);
        BoardFrame();
    }

    // Asks the credit library and not the manager, so a payment is checked against the real
    // balance. Only whole credits are returned.
    static int Credits() {
        AmCreditPlayer slot{};
        amCreditGetPlayerData(&slot);
        return slot.credit;
    }

    uint16_t m_Coins = 0;
};

TEST(CreditMgrCostCodes, CodesBecomeBoardCostIndices) {
    struct Case {
        int cost1, cost3;
        int eventMode;
        int code, index;
    };
    // Code 400 picks the cheaper price: index 0 for prices 1/2, index 2 for 2/1. Codes 100 and 200
    // give 7, the index of COST8, only when that mode is the dearer one, and 300 otherwise. On
    // equal prices 400 falls to index 0.
    const Case cases[] = {
        {1, 2, 0, 400, 0}, {1, 2, 0, 100, 300}, {1, 2, 0, 200, 7},    // story dearer
        {2, 1, 0, 400, 2}, {2, 1, 0, 100, 7},   {2, 1, 0, 200, 300},  // versus dearer
        {2, 2, 0, 400, 0}, {2, 2, 0, 100, 300}, {2, 2, 0, 200, 300},  // same price
        {0, 0, 0, 400, 0}, {0, 0, 0, 100, 300}, {0, 0, 0, 200, 300},  // FREE PLAY prices
        {2, 1, 1, 400, 0}, {2, 1, 1, 100, 7},                         // EVENT: the start fee is COST1
        {1, 2, 0, 0, 0},   {1, 2, 0, 3, 3},     {1, 2, 0, 7, 7},      // indices as they are
    };
    // The prices are set directly on the manager below, so no board is needed; the backup manager
    // is made because the operation mode is read from its settings.
    AppSetSystemUsed(0);
    CBackupMgr::Create(640, 480);
    CBackupMgr::Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cost1 << "/" << c.cost3 << " event " << c.eventMode << " code " << c.code);
        CCreditMgr::SetGameCost1(c.cost1);
        CCreditMgr::SetGameCost3(c.cost3);
        // Written for every case, since the settings outlive a case and an EVENT row would
        // otherwise change the rows after it.
        CBackupMgr::GetSettings()->operationMode = static_cast<uint8_t>(c.eventMode);
        EXPECT_EQ(CCreditMgr::GetCostIndex(c.code), c.index);
    }
    CBackupMgr::Destroy();
}

// CanPay answers 0 with no credits, 1 with some but too few, and 2 when the cost is covered.
// PayCostSingle answers 1 when paid, even if nothing was due, and 0 when refused.
TEST_F(CreditMgrTest, VersusDearerChargesTheDifferenceWhenChosen) {
    Boot(2, 1);  // versus 2 credits, story 1: COST8 becomes 1
    EXPECT_EQ(CCreditMgr::CanPay(CREDIT_CODE_START), 0);
    InsertCoins(1);
    EXPECT_EQ(Credits(), 1);
    EXPECT_EQ(CCreditMgr::CanPay(CREDIT_CODE_START), 2);  // the start fee is one credit

    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_START), 1);
    EXPECT_EQ(Credits(), 0);
    // With no credits left the two modes part: versus still lacks its difference of 2 - 1 = 1,
    // while story was covered by the start fee.
    EXPECT_EQ(CCreditMgr::CanPay(CREDIT_CODE_VERSUS), 0);
    EXPECT_EQ(CCreditMgr::CanPay(CREDIT_CODE_STORY), 2);
    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_STORY), 1);  // nothing more for story
    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_VERSUS), 0);

    InsertCoins(1);
    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_VERSUS), 1);  // versus: one more
    EXPECT_EQ(Credits(), 0);

    // Continues: COST2 in versus, COST4 in story.
    InsertCoins(3);
    EXPECT_EQ(CCreditMgr::CanPay(3), 1);  // short, but holding credits
    EXPECT_EQ(CCreditMgr::PayCostSingle(3), 0);
    EXPECT_EQ(CCreditMgr::PayCostSingle(1), 1);
    EXPECT_EQ(Credits(), 0);

    // Credits and coins reach the SRAM credit record at the frame's end.
    BoardFrame();
    // The balance is back at 0, but the bookkeeping counts coins and not credits left: 1 + 1 + 3 =
    // 5.
    AmSysDataCreditRecord saved;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT], &saved), 0);
    EXPECT_EQ(saved.slots[0].credit, 0);
    EXPECT_EQ(saved.bookkeeping.totalCoins, 5u);
}

// The start fee takes both credits, so the mode choices succeed on an empty balance. A second
// start is refused on that same balance, which shows that the start fee itself is still charged.
TEST_F(CreditMgrTest, SamePriceModesNeverChargeAfterTheStartFee) {
    Boot(2, 2);
    InsertCoins(2);
    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_START), 1);
    EXPECT_EQ(CCreditMgr::CanPay(CREDIT_CODE_VERSUS), 2);
    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_VERSUS), 1);
    EXPECT_EQ(CCreditMgr::PayCostSingle(CREDIT_CODE_STORY), 1);
    EXPECT_EQ(CCreditMgr::PayCost(0, CREDIT_CODE_START), 0);
    EXPECT_EQ(Credits(), 0);
}

// The prices 1 and 2 stay in the record, yet the manager reports price 0. Payments answer 2
// instead of 1, so callers can tell a free game from a paid one.
TEST_F(CreditMgrTest, FreePlayPaysEverythingAndShowsNoCredits) {
    Boot(1, 2, 1);
    EXPECT_EQ(CCreditMgr::IsFreePlay(), 1);
    for (int code : {CREDIT_CODE_START, CREDIT_CODE_VERSUS, CREDIT_CODE_STORY, 1, 3}) {
        EXPECT_EQ(CCreditMgr::CanPay(code), 2) << code;
        EXPECT_EQ(CCreditMgr::PayCostSingle(code), 2) << code;
    }
    EXPECT_EQ(CCreditMgr::GetGameCost1(), 0);
    EXPECT_EQ(CCreditMgr::GetCreditText(0), nullptr);
    // -5 is a value the call doesn't give, so the checks show that each output was really written.
    int whole = -5, numerator = -5, denominator = -5;
    CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(numerator, 0);
    EXPECT_EQ(denominator, 1);
    InsertCoins(1);
    EXPECT_EQ(CCreditMgr::IsCreditTextChanged(), 0);
}

TEST_F(CreditMgrTest, CreditTextChangeIsFlaggedForOneUpdate) {
    Boot(1, 2);
    // One more frame lets a change flagged during the start pass before the flag is checked.
    BoardFrame();
    EXPECT_EQ(CCreditMgr::IsCreditTextChanged(), 0);
    InsertCoins(1);
    EXPECT_EQ(CCreditMgr::IsCreditTextChanged(), 1);
    EXPECT_STREQ(CCreditMgr::GetCreditText(0), "1 ");
    // The update took the coin notice (the coin sound's cue).
    EXPECT_EQ(CCreditMgr::GetCoinNotice(), 0);
    BoardFrame();
    EXPECT_EQ(CCreditMgr::IsCreditTextChanged(), 0);

    // In the test mode the manager leaves coins and notices alone.
    BoardIoGetState()->testMode = 1;
    amCreditSetNotify(AM_CREDIT_NOTIFY_COIN);
    amCreditAddCoin(0, 1);
    // Only the manager is updated, without a board frame, so the notice and the coin put into the
    // library above can't be taken by anything else.
    CCreditMgr::Update();
    EXPECT_EQ(CCreditMgr::IsCreditTextChanged(), 0);
    EXPECT_EQ(CCreditMgr::GetCoinNotice(), AM_CREDIT_NOTIFY_COIN);
}

TEST_F(CreditMgrTest, CoinsSoundOnTheSystemPlayer) {
    Boot(1, 2);
    SndCreate();
    std::vector<ToolCue> cues;
    for (uint32_t id : {10118u, 10119u}) {
        ToolCue cue{id, {}};
        ASSERT_TRUE(
            ToolWriteAdx(ToolMakeTone(id == 10118u ? 800.0 : 1200.0, 0.5, 48000, 1, 48000), 1, 48000, &cue.adx));
        cues.push_back(std::move(cue));
    }
    std::vector<uint8_t> sheet;
    ASSERT_TRUE(ToolBuildCueSheet(cues, &sheet));
    SndLoadCueSheet(437, sheet.data(), static_cast<uint32_t>(sheet.size()));
    SndUpdate();
    int32_t voices = -1;
    InsertCoins(1);
    ASSERT_EQ(SndCountVoices(&voices), 1);
    EXPECT_GE(voices, 1);
    // Later counts are compared with this one, so the test doesn't depend on how many voices a
    // coin starts.
    const int32_t afterOneCoin = voices;
    // Effect switches and stops leave the system player's cues alone.
    SndStopAll();
    SndCountVoices(&voices);
    EXPECT_EQ(voices, afterOneCoin);
    InsertCoins(1);
    SndCountVoices(&voices);
    EXPECT_GT(voices, afterOneCoin);
    SndDestroy();
}

// Uses StartGame instead of Boot, because Boot's two frames would already enable the manager.
// CanPay answers as soon as a manager exists, while a payment also needs its first update. The two
// coins make two credits and the payment takes one.
TEST_F(CreditMgrTest, PaymentsWaitUntilTheManagerIsEnabled) {
    StartGame();
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    amCreditAddCoin(0, 2);

    EXPECT_EQ(CCreditMgr::PayCostSingle(0), 0);  // no manager yet
    EXPECT_EQ(CCreditMgr::CanPay(0), 0);
    EXPECT_EQ(CCreditMgr::IsCreditTextChanged(), 0);
    CCreditMgr::Create();
    EXPECT_EQ(CCreditMgr::CanPay(0), 2);
    EXPECT_EQ(CCreditMgr::PayCostSingle(0), 0);  // not enabled before its first update
    CCreditMgr::Update();
    EXPECT_EQ(CCreditMgr::PayCostSingle(0), 1);
    EXPECT_EQ(Credits(), 1);

    // The start lamp stays off while no attract loop runs.
    CSystemIo::SetStartLamp(1);
    CCreditMgr::Update();
    EXPECT_EQ(CSystemIo::GetOutputWord() & SYSTEM_IO_START_LAMP, 0u);
}

TEST_F(CreditMgrTest, StartLampRequestFollowsCreditsAndEventOperationNeedsTheLink) {
    Boot(2, 2);
    struct Case {
        int coins;  // inserted before the case
        int eventMode;
        int requested;
    };
    // Credits carry over from row to row: 1, 2, 2, 2 against a start fee of 2. The last two rows
    // differ only in the mode, so the balance can't be the cause of the refusal.
    const Case cases[] = {
        {1, 0, 0},  // one of two credits
        {1, 0, 1},  // enough for the start fee
        {0, 1, 0},  // EVENT: no cabinet link, so never startable
        {0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Credits() + c.coins << " credits, event " << c.eventMode);
        if (c.coins) InsertCoins(c.coins);
        CBackupMgr::GetSettings()->operationMode = static_cast<uint8_t>(c.eventMode);
        // Requests stay while no attract loop runs: start from a fresh
        // manager, enabled by its first step.
        CCreditMgr::Create();
        CCreditMgr::CheckStartable();
        CCreditMgr::CheckStartable();
        EXPECT_EQ(CCreditMgr::IsStartLampRequested(0), c.requested);
    }
    EXPECT_EQ(CCreditMgr::IsStartLampRequested(4), 0);
}

// A whole number alone leaves a trailing space in the text and gives -1 for both fraction parts.
// At two coins a credit, 7 coins make 3 credits and 1 coin over, so "3 1/2" reads as 3, 1, 2.
TEST(CreditMgrCount, CreditTextIsReadAsWholeAndFraction) {
    struct Case {
        uint8_t coinToCredit;
        int coins;
        const char* text;
        int whole, numerator, denominator;
    };
    const Case cases[] = {
        {2, 0, "0/2", 0, 0, 2},  {2, 1, "1/2", 0, 1, 2},     {2, 7, "3 1/2", 3, 1, 2},
        {2, 6, "3 ", 3, -1, -1}, {1, 12, "12 ", 12, -1, -1}, {1, 0, "0 ", 0, -1, -1},
    };
    CCreditMgr::Create();
    for (const Case& c : cases) {
        AmCreditConfig config = {99, 9, 1, 0, 0, 0, 1, 0, {1, 1}, 0, c.coinToCredit, {1, 1, 1, 1, 1, 1, 1, 1}, {}};
        // Starting the library anew drops the coins of the case before; otherwise the row with 6
        // coins would add to the 7 already in.
        ASSERT_EQ(amCreditInit(&config, nullptr, nullptr), 0);
        if (c.coins) amCreditAddCoin(0, c.coins);
        ASSERT_STREQ(CCreditMgr::GetCreditText(0), c.text);
        int whole = -5, numerator = -5, denominator = -5;
        CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_EQ(numerator, c.numerator) << c.text;
        EXPECT_EQ(denominator, c.denominator) << c.text;
    }
    amCreditExit();
    delete CCreditMgr::Get();
    EXPECT_EQ(CCreditMgr::Get(), nullptr);
}

}  // namespace
