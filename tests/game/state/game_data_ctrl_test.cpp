/*
 * Checks how a set of wanted banks is turned into lists of banks to load, keep and free, and how
 * acting on those lists moves the reference counts in CDataBank. Each test sets a list, usually
 * loads it and runs frames until the data is there, then sets another list and looks at the
 * difference. The expectations read the controller's raw words directly, so they also fix the
 * layout: counts first, then id and state pairs, then three id lists closed by -1.
 */
#include <gmock/gmock.h>

#include <vector>

#include "game/state/game_state.h"
#include "tests/game/bank/bank_fixture.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

// Banks with files of their own; 464 and 475 are stage banks.
constexpr int32_t kBoss = 464;
constexpr int32_t kStageCommon = 466;
constexpr int32_t kSouko = 475;
constexpr int32_t kCommon = 161;

// The ids of one id list, up to its end mark.
std::vector<int32_t> IdList(const int32_t* list, int32_t start) {
    // The scan stops at GAME_DATA_MAX_ENTRIES as well as at -1, so a list that lost its end mark
    // gives a wrong result instead of running on through the words behind it.
    std::vector<int32_t> ids;
    for (int32_t i = start; i < start + GAME_DATA_MAX_ENTRIES && list[i] != -1; ++i) ids.push_back(list[i]);
    return ids;
}

// Word 0 holds the number of entries. Each entry is two words, the bank id and its state: 1 after
// a set, 2 once requested, 0 after everything was freed.
std::vector<std::pair<int32_t, int32_t>> Entries(const int32_t* list) {
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (int32_t i = 0; i < list[0]; ++i) {
        entries.emplace_back(list[GAME_DATA_ENTRIES + 2 * i], list[GAME_DATA_ENTRIES + 2 * i + 1]);
    }
    return entries;
}

class GameDataCtrlTest : public BankTest {
protected:
    // The bank files must be written before a test requests them. Each holds one small resource,
    // enough for the bank to become ready.
    void SetUp() override {
        BankTest::SetUp();
        for (int32_t id : {kBoss, kStageCommon, kSouko, kCommon}) {
            ToolBankWriter bank;
            bank.Add(0, "HCCL", Bytes("bank data"));
            WriteBank(CDataBank::GetFileName(id), bank);
        }
        ASSERT_TRUE(CGameDataCtrlCreate());
        m_Ctrl = CGameDataCtrlGet();
    }
    // The banks are released while the controller still knows them; destroying it first would make
    // CGameDataCtrlFreeAll return false and leave their counts up.
    void TearDown() override {
        CGameDataCtrlFreeAll();
        CGameDataCtrlDestroy();
        BankTest::TearDown();
    }
    // An empty vector passes a count of 0, a valid set that moves the loaded banks to the free
    // list.
    bool Set(std::vector<int32_t> ids) { return CGameDataCtrlSetList(ids.data(), static_cast<int32_t>(ids.size())); }
    std::vector<int32_t> Load() const { return IdList(m_Ctrl->current, GAME_DATA_LOAD); }
    std::vector<int32_t> Keep() const { return IdList(m_Ctrl->current, GAME_DATA_KEEP); }
    std::vector<int32_t> Free() const { return IdList(m_Ctrl->current, GAME_DATA_FREE); }

    CGameDataCtrl* m_Ctrl = nullptr;
};

TEST_F(GameDataCtrlTest, WithoutAControllerNothingHappensAndAllIsLoaded) {
    CGameDataCtrlDestroy();
    const int32_t ids[] = {kBoss};
    EXPECT_FALSE(CGameDataCtrlDestroy());
    EXPECT_FALSE(CGameDataCtrlSetList(ids, 1));
    EXPECT_FALSE(CGameDataCtrlLoad());
    EXPECT_FALSE(CGameDataCtrlFree());
    EXPECT_FALSE(CGameDataCtrlFreeAll());
    EXPECT_FALSE(CGameDataCtrlFreeStage());
    EXPECT_TRUE(CGameDataCtrlIsLoaded());
    EXPECT_EQ(CGameDataCtrlGet(), nullptr);
    // The controller is made again for TearDown, and a second create is refused while one exists.
    // The pointer from SetUp is stale by now and has to be fetched anew.
    ASSERT_TRUE(CGameDataCtrlCreate());
    EXPECT_FALSE(CGameDataCtrlCreate());
    m_Ctrl = CGameDataCtrlGet();
}

// Bank 0 is the one that a free list still filled with zeros would name, so its count has to stay
// at 1.
TEST_F(GameDataCtrlTest, AFreeBeforeAnySetReleasesNothing) {
    CDataBank::Request("test", 0);
    EXPECT_TRUE(CGameDataCtrlFree());
    EXPECT_EQ(CDataBank::GetRefCount(0), 1);
    CDataBank::Release("test", 0);
}

TEST_F(GameDataCtrlTest, ASetIsSortedWithoutRepeatsAndLoadsOverFrames) {
    // Six values become three entries: -1 is skipped, the repeats of 475 and 464 fall away, and
    // the rest is sorted to 161, 464, 475.
    ASSERT_TRUE(Set({kSouko, kBoss, -1, kSouko, kCommon, kBoss}));
    EXPECT_THAT(Entries(m_Ctrl->current),
                ElementsAre(std::pair{kCommon, 1}, std::pair{kBoss, 1}, std::pair{kSouko, 1}));
    EXPECT_THAT(Load(), ElementsAre(kCommon, kBoss, kSouko));
    EXPECT_THAT(Keep(), IsEmpty());
    EXPECT_THAT(Free(), IsEmpty());
    // Word 1 counts the entries still to load and word 2 those requested; the load below moves all
    // three from one to the other.
    EXPECT_EQ(m_Ctrl->current[1], 3);
    EXPECT_EQ(m_Ctrl->current[2], 0);
    EXPECT_TRUE(CGameDataCtrlIsLoaded());  // nothing requested yet

    ASSERT_TRUE(CGameDataCtrlLoad());
    EXPECT_EQ(m_Ctrl->current[1], 0);
    EXPECT_EQ(m_Ctrl->current[2], 3);
    EXPECT_THAT(Entries(m_Ctrl->current),
                ElementsAre(std::pair{kCommon, 2}, std::pair{kBoss, 2}, std::pair{kSouko, 2}));
    // The references are taken at once by the load call, while the data arrives only over the
    // following frames.
    for (int32_t id : {kCommon, kBoss, kSouko}) EXPECT_EQ(CDataBank::GetRefCount(id), 1) << id;
    EXPECT_FALSE(CGameDataCtrlIsLoaded());
    RunFrames();
    EXPECT_TRUE(CGameDataCtrlIsLoaded());
    EXPECT_TRUE(CDataBank::IsReady(kSouko));
}

TEST_F(GameDataCtrlTest, TheSameSetTwiceKeepsEveryBank) {
    ASSERT_TRUE(Set({kBoss, kSouko}));
    CGameDataCtrlLoad();
    RunFrames();
    // The reversed order names the same set, so both banks are kept and neither count moves to 2
    // or 0.
    ASSERT_TRUE(Set({kSouko, kBoss}));
    EXPECT_THAT(Keep(), ElementsAre(kBoss, kSouko));
    EXPECT_THAT(Load(), IsEmpty());
    EXPECT_THAT(Free(), IsEmpty());
    EXPECT_TRUE(CGameDataCtrlLoad());
    EXPECT_TRUE(CGameDataCtrlFree());
    EXPECT_EQ(CDataBank::GetRefCount(kBoss), 1);
    EXPECT_EQ(CDataBank::GetRefCount(kSouko), 1);
    EXPECT_TRUE(CGameDataCtrlIsLoaded());
}

TEST_F(GameDataCtrlTest, DroppingABankFreesItAndAddingOneLoadsIt) {
    ASSERT_TRUE(Set({kBoss, kSouko}));
    CGameDataCtrlLoad();
    RunFrames();
    ASSERT_TRUE(Set({kSouko, kCommon}));
    EXPECT_THAT(Keep(), ElementsAre(kSouko));
    EXPECT_THAT(Load(), ElementsAre(kCommon));
    EXPECT_THAT(Free(), ElementsAre(kBoss));
    CGameDataCtrlLoad();
    EXPECT_EQ(CDataBank::GetRefCount(kCommon), 1);
    CGameDataCtrlFree();
    EXPECT_EQ(CDataBank::GetRefCount(kBoss), 0);
    EXPECT_EQ(CDataBank::GetState(kBoss), DATA_BANK_FREE);
    EXPECT_EQ(CDataBank::GetRefCount(kSouko), 1);
    RunFrames();
    EXPECT_TRUE(CGameDataCtrlIsLoaded());

    // This releases the two banks of the current set. Bank 464 was freed before and must not be
    // released again; the entries remain, with state 0.
    CGameDataCtrlFreeAll();
    for (int32_t id : {kBoss, kSouko, kCommon}) EXPECT_EQ(CDataBank::GetRefCount(id), 0) << id;
    EXPECT_EQ(m_Ctrl->current[1], 0);
    EXPECT_EQ(m_Ctrl->current[2], 0);
    EXPECT_THAT(Entries(m_Ctrl->current), ElementsAre(std::pair{kCommon, 0}, std::pair{kSouko, 0}));
}

TEST_F(GameDataCtrlTest, FreeStageTakesTheFirstStageBankOfTheFreeList) {
    ASSERT_TRUE(Set({kCommon, kStageCommon, kSouko, kBoss}));
    CGameDataCtrlLoad();
    RunFrames();
    ASSERT_TRUE(Set({}));
    // The free list is in id order: 161, 464, 466, 475. Each call takes one bank, first 464, then
    // 475; 161 and 466 are passed over and left to CGameDataCtrlFree.
    EXPECT_THAT(Free(), ElementsAre(kCommon, kBoss, kStageCommon, kSouko));
    EXPECT_TRUE(CGameDataCtrlFreeStage());
    EXPECT_THAT(Free(), ElementsAre(kCommon, kStageCommon, kSouko));
    // Four ids had their end mark at index 4. With one removed the mark moves to index 3, and the
    // word it leaves is cleared.
    EXPECT_EQ(m_Ctrl->current[GAME_DATA_FREE + 4], 0);
    EXPECT_EQ(CDataBank::GetRefCount(kBoss), 0);
    EXPECT_EQ(CDataBank::GetRefCount(kSouko), 1);
    EXPECT_TRUE(CGameDataCtrlFreeStage());
    EXPECT_THAT(Free(), ElementsAre(kCommon, kStageCommon));
    EXPECT_EQ(CDataBank::GetRefCount(kSouko), 0);
    EXPECT_FALSE(CGameDataCtrlFreeStage());
    CGameDataCtrlFree();
    EXPECT_EQ(CDataBank::GetRefCount(kCommon), 0);
    EXPECT_EQ(CDataBank::GetRefCount(kStageCommon), 0);

    // A stage bank that stands first is taken as well.
    ASSERT_TRUE(Set({kBoss}));
    // No frames run here, so the bank is released straight after its request.
    CGameDataCtrlLoad();
    ASSERT_TRUE(Set({}));
    EXPECT_TRUE(CGameDataCtrlFreeStage());
    EXPECT_THAT(Free(), IsEmpty());
    EXPECT_EQ(CDataBank::GetRefCount(kBoss), 0);
}

TEST_F(GameDataCtrlTest, ASetWithoutRoomForTheEndMarkIsRefused) {
    std::vector<int32_t> all;
    for (int32_t id = 0; id < DATA_BANK_COUNT; ++id) all.push_back(id);
    ASSERT_TRUE(Set({kBoss}));
    std::vector<int32_t> before(m_Ctrl->current, m_Ctrl->current + GAME_DATA_LIST_WORDS);
    // 492 ids would fill the list and leave no word for the -1, so the set is refused before any
    // word of the current list changes.
    EXPECT_FALSE(Set(all));
    EXPECT_THAT(std::vector<int32_t>(m_Ctrl->current, m_Ctrl->current + GAME_DATA_LIST_WORDS),
                ElementsAreArray(before));
    EXPECT_THAT(TakePrinted(), HasSubstr("a bank set of 492 banks refused"));
    all.pop_back();
    // With 491 ids the mark just fits, at index 491. Bank 464 was set earlier but never requested,
    // so it counts among those to load, not to keep.
    EXPECT_TRUE(Set(all));
    EXPECT_EQ(m_Ctrl->current[0], 491);
    EXPECT_EQ(Load().size(), 491u);
    EXPECT_EQ(m_Ctrl->current[GAME_DATA_LOAD + 491], -1);
    // The layout keeps its size: both lists, one after the other.
    EXPECT_EQ(sizeof(CGameDataCtrl), 2u * GAME_DATA_LIST_WORDS * 4);
    std::vector<int32_t> copy(GAME_DATA_LIST_WORDS);
    ASSERT_TRUE(CGameDataCtrlCopyOut(copy.data()));
    EXPECT_EQ(copy[0], 491);
    // Emptying the set first shows that the 491 entries come back from the copy.
    ASSERT_TRUE(Set({}));
    ASSERT_TRUE(CGameDataCtrlCopyIn(copy.data()));
    EXPECT_EQ(m_Ctrl->current[0], 491);
}

}  // namespace
