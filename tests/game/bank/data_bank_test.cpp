/*
 * Checks the bank manager from its static table of banks up to loading, sharing, freeing and
 * refusing bank files. Most tests build a bank in memory, write it to the fixture's data tree,
 * request it and then drive the job queue, either frame by frame or with one Flush. After that
 * they look at the bank's state, its entries and the captured prints. The manager, the queue and
 * the print buffer are shared static state, so a test that goes through several cases releases its
 * bank and empties the prints between them. The plain TEST cases read tables and need none of the
 * fixture's set-up.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_chunk.h"
#include "game/render/shader_flag_tbl.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_std_shader.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/dds_writer.h"
#include "tools/sound_writers.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Banks without name variants, so that their own file loads on any screen.
constexpr int32_t kCommon = 161;
// Belongs to group 2, which the group release test frees.
constexpr int32_t kPlayerCommon = 320;
// No test here writes this bank's file, so a request for it finds the file missing.
constexpr int32_t kStageCommon = 466;

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BankTable, RowsAndVariants) {
    int morph = 0, flagTable1 = 0, group0 = 0, group1 = 0;
    for (int32_t id = 0; id < DATA_BANK_COUNT; ++id) {
        const SDataBankInfo* info = CDataBank::GetInfo(id);
        ASSERT_NE(info, nullptr);
        // The way back from name to id holds for each row only if no two rows share a name.
        EXPECT_EQ(CDataBank::FindByName(info->name), id) << info->name;
        // Each comparison adds 0 or 1, so the sums count rows. They pin the table down: a row
        // added or changed in these columns needs the numbers below changed with it.
        morph += info->modelFlag == 0;
        flagTable1 += info->shaderFlagTblId == 1;
        group0 += info->group == 0;
        group1 += info->group == 1;
    }
    EXPECT_EQ(morph, 22);
    EXPECT_EQ(flagTable1, 10);
    EXPECT_EQ(group0, 1);
    EXPECT_EQ(group1, 2);
    EXPECT_STREQ(CDataBank::GetName(165), "continue");
    EXPECT_STREQ(CDataBank::GetName(491 - 1), "test_stage3");
    EXPECT_EQ(CDataBank::GetGroup(167), 0);
    // The lookup minds the case of letters: the cases below show a bank named "continue_VGA", yet
    // "continue_vga" finds nothing and gives -1.
    EXPECT_EQ(CDataBank::FindByName("continue_vga"), -1);

    struct Case {
        int32_t id;
        bool overseas;
        int32_t screen;
        const char* file;
    };
    // Screen 1 takes the VGA file before the overseas one: 324 overseas gives practice_spr_VGA on
    // screen 1 and practice_spr_ENG on screen 2. Where there is no VGA file the English one serves
    // both screens, as for 238. Bank 309 treats screen 0 like screen 1, and 165 on screen 2 is the
    // same at home and overseas.
    const Case cases[] = {
        {165, true, 2, "continue"},           {165, false, 1, "continue_VGA"},    {165, true, 1, "continue_VGA"},
        {165, false, 2, "continue"},          {308, true, 1, "modeselect"},       {309, false, 1, "modeselect_VGA"},
        {309, true, 0, "modeselect_VGA"},     {309, true, 2, "modeselect_ENG"},   {238, true, 2, "ENG_mission_zp01_0"},
        {238, true, 1, "ENG_mission_zp01_0"}, {324, true, 2, "practice_spr_ENG"}, {324, true, 1, "practice_spr_VGA"},
        {170, true, 2, "epilogue_zp01_ENG"},  {420, false, 1, "ra_zp12l1"},       {162, true, 1, "commonspr_VGA"},
        {162, true, 2, "commonspr_ENG"},      {96, true, 2, "alphabet_spr"},      {167, false, 1, "credit_VGA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A variant is a bank row of its own: GetVariantId returns its id, and the name comes from
        // that row.
        EXPECT_STREQ(CDataBank::GetName(CDataBank::GetVariantId(c.id, c.overseas, c.screen)), c.file);
    }
}

TEST(BankTable, NeutralValuesOutsideTheTable) {
    // Valid ids run from 0 to 491, so -1 and 492 are the nearest ones outside. The queries answer
    // without a manager having been created, and the neutral model flag is 1, not 0, since 0 is
    // what marks the 22 rows counted above.
    for (int32_t id : {-1, 492, 100000}) {
        EXPECT_EQ(CDataBank::GetGroup(id), -1);
        EXPECT_EQ(CDataBank::GetModelFlag(id), 1);
        EXPECT_EQ(CDataBank::GetShaderFlagTbl(id), nullptr);
        EXPECT_EQ(CDataBank::GetState(id), 0);
        EXPECT_FALSE(CDataBank::IsReady(id));
        EXPECT_EQ(CDataBank::GetEntry(id, 0), nullptr);
        EXPECT_EQ(CDataBank::GetModelEntryIndex(id, 0), -1);
    }
}

TEST(BankTable, EntryTypesByTag) {
    const char* tags[] = {"HMDL", "HMOT", "HMAT", "HTEX", "HTSF", "HCCL", "HBCL", "HCAM",
                          "HLIT", "ABDA", "ABRS", "HCSA", "HCSC", "HNFN", "HMMT", "HMRT",
                          "HTTB", "HSND", "HDDM", "CCDB", "MCDB", "LSCB", "CSDB", "SKDB"};
    // A type number is the tag's place in this list, starting at 1; "HTEX" is fourth and so is
    // type 4. Moving a tag would change the numbers that other tests expect.
    for (int32_t type = 1; type <= 24; ++type) {
        EXPECT_EQ(DataBankEntryTypeOf(KoChunkTagValue(tags[type - 1])), type);
        EXPECT_STREQ(DataBankEntryTag(type), tags[type - 1]);
    }
    // Type 0 stands for a tag the banks do not know. In the other direction, a number past 24 has
    // no tag and gives null.
    EXPECT_EQ(DataBankEntryTypeOf(KoChunkTagValue("DBLK")), 0);
    EXPECT_EQ(DataBankEntryTag(25), nullptr);
}

TEST(ShaderFlagTables, TheSceneTablePairsEachKindWithBothSecondWords) {
    const XgShaderFlagPair* t = GetSceneShaderFlagTbl();
    // Eight pairs and the end row. 0x10000 and 0x20000 come with second word 0, then with 2; the
    // last four repeat this with 0x40000 added to the first word. The end row has all bits set in
    // both words.
    const uint32_t expected[9][2] = {{0x10000, 0}, {0x20000, 0}, {0x10000, 2},
                                     {0x20000, 2}, {0x50000, 0}, {0x60000, 0},
                                     {0x50000, 2}, {0x60000, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(t[i].flagsA, expected[i][0]) << i;
        EXPECT_EQ(t[i].flagsB, expected[i][1]) << i;
    }
}

TEST(ShaderFlagTables, TablesAndRefusedId) {
    // Counts the rows before the end mark. Both words must be all ones to end a table, so a row
    // with just one such word still counts.
    auto pairs = [](const XgShaderFlagPair* t) {
        int n = 0;
        while (t[n].flagsA != 0xFFFFFFFFu || t[n].flagsB != 0xFFFFFFFFu) ++n;
        return n;
    };
    EXPECT_EQ(pairs(GetDefaultShaderFlagTbl()), 26);
    EXPECT_EQ(pairs(GetShaderFlagTbl(0)), 12);
    EXPECT_EQ(pairs(GetShaderFlagTbl(1)), 28);
    EXPECT_EQ(pairs(GetShaderFlagTbl(2)), 8);
    // Table 1 closes with the whole of table 2: rows 20 to 27 of its 28 equal the 8 rows there.
    EXPECT_EQ(std::memcmp(GetShaderFlagTbl(1) + 20, GetShaderFlagTbl(2), 8 * sizeof(XgShaderFlagPair)), 0);

    std::string printed;
    // The setters return the former values, which are put back below. A callback that does nothing
    // stands in until sink is set, so no print can go through a null pointer.
    KoDebugCallback old = KoDebugSetCallback([](const char*) {});
    const uint32_t oldOutput = KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
    // The printing callback captures nothing and reaches the local string through this static
    // pointer.
    static std::string* sink;
    sink = &printed;
    KoDebugSetCallback([](const char* text) { *sink += text; });
    EXPECT_EQ(GetShaderFlagTbl(3), nullptr);
    EXPECT_EQ(GetShaderFlagTbl(-1), nullptr);
    // Put back before the test ends, as the string behind sink dies with it and a later print
    // would write to a dead object.
    KoDebugSetCallback(old);
    KoDebugSetOutput(oldOutput);
    EXPECT_THAT(printed, HasSubstr(" ShaderFlagTblID = 3"));
    EXPECT_THAT(printed, HasSubstr(" ShaderFlagTblID = -1"));
}

TEST_F(BankTest, ManagerResolvesFlagTables) {
    // Pointers are compared: the manager hands out the shared table itself, not a copy. Row 463
    // names table 1, row 161 table 0.
    EXPECT_EQ(CDataBank::GetShaderFlagTbl(463), GetShaderFlagTbl(1));
    EXPECT_EQ(CDataBank::GetShaderFlagTbl(kCommon), GetShaderFlagTbl(0));
}

TEST_F(BankTest, DataEntriesLoadOverFramesWithLevel3Messages) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("collision"));
    bank.Add(0, "ZZZZ", Bytes("unknown"));
    bank.Add(1, "SKDB", Bytes("skeleton-data"));
    bank.AddEmpty(1);
    WriteBank("common", bank);

    CDataBank::Request("test", kCommon);
    EXPECT_EQ(CDataBank::GetRefCount(kCommon), 1);
    EXPECT_EQ(CJobQue::GetJobCount(), 1);
    // Start, wait, parse, one call per list, finish: 4 + 2 frames.
    std::vector<int32_t> results;
    for (int i = 0; i < 10 && !CDataBank::IsReady(kCommon); ++i) results.push_back(Frame());
    // DoAJob gives 2 while the load is still going on and 1 on the call that ends it.
    EXPECT_EQ(results, (std::vector<int32_t>{2, 2, 2, 2, 2, 1}));
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    EXPECT_EQ(CDataBank::GetEntryCount(kCommon), 4);
    // HCCL is type 6 and SKDB type 24. The unknown tag and the empty entry keep their places with
    // type 0, so the second list starts at entry 2 whatever became of the entries before it.
    const int32_t types[] = {6, 0, 24, 0};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(CDataBank::GetEntryType(kCommon, i), types[i]) << i;
    EXPECT_EQ(CDataBank::GetEntry(kCommon, 1), nullptr);
    XgHandle* skeleton = CDataBank::GetEntry(kCommon, 2);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_TRUE(skeleton->HasTag("DCNT"));
    EXPECT_TRUE(skeleton->IsReady());
    EXPECT_EQ(std::memcmp(CBankData::GetData(skeleton), "skeleton-data", 13), 0);
    // The size is that of the padded chunk, 16 for 13 characters of text, so it must not be taken
    // for the exact length of the content.
    EXPECT_EQ(CBankData::GetDataSize(skeleton), 16u);
    // Entries are 0 to 3; the first index past them gives null.
    EXPECT_EQ(CDataBank::GetEntry(kCommon, 4), nullptr);
    EXPECT_EQ(CDataBank::GetModelCount(kCommon), 0);

    const std::string printed = TakePrinted();
    // The number in brackets follows the reference count: 1 here, 0 in the message when the bank
    // is freed.
    EXPECT_THAT(printed, HasSubstr("entry load start: (1)common(common)"));
    EXPECT_THAT(printed, HasSubstr("entry load end: (1)common"));

    CDataBank::Release("test", kCommon);
    // Unlike the load, the free is done within a single job step, which already reports 0.
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_FREE);
    EXPECT_THAT(TakePrinted(), HasSubstr("free : (0)common"));
}

TEST_F(BankTest, DataKindsKeepACopyOfTheirChunk) {
    const char* tags[] = {"HCCL", "HBCL", "ABDA", "ABRS", "HCSA", "HCSC", "HNFN",
                          "CCDB", "MCDB", "LSCB", "CSDB", "SKDB", "HSND"};
    ToolBankWriter bank;
    // Each chunk starts with its own tag, so comparing four bytes later shows that no entry got
    // another's data. Bank 161 keeps even an HSND text that is no cue sheet, while bank 437 below
    // has its sheet checked.
    for (const char* tag : tags) bank.Add(0, tag, Bytes(std::string(tag) + " data"));
    WriteBank("common", bank);
    CDataBank::Request("test", kCommon);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(tags)); ++i) {
        SCOPED_TRACE(tags[i]);
        EXPECT_EQ(CDataBank::GetEntryType(kCommon, i), DataBankEntryTypeOf(KoChunkTagValue(tags[i])));
        XgHandle* entry = CDataBank::GetEntry(kCommon, i);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->HasTag("DCNT"));
        EXPECT_EQ(std::memcmp(CBankData::GetData(entry), tags[i], 4), 0);
    }
    // The bank file's buffer is gone; the copies stay.
    EXPECT_EQ(CDataBank::GetJobStep(), -1);
}

TEST_F(BankTest, MessagesStayBelowLevel3) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    // The fixture starts at level 3. At level 2 the load messages vanish, but the refusals tested
    // further down are still printed.
    KoDebugSetLevel(2);
    CDataBank::Request("test", kCommon);
    CJobQue::Flush();
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
    EXPECT_THAT(TakePrinted(), Not(HasSubstr("entry load")));
}

TEST_F(BankTest, FlushLoadsInOneCall) {
    ToolBankWriter bank;
    for (uint32_t list = 0; list < 3; ++list) bank.Add(list, "CCDB", Bytes("list"));
    WriteBank("common", bank);
    CDataBank::Request("test", kCommon);
    // Frame by frame these three lists would take 4 + 3 = 7 calls; Flush runs them all before it
    // returns.
    CJobQue::Flush();
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
    EXPECT_EQ(CDataBank::GetEntryCount(kCommon), 3);
    EXPECT_EQ(CJobQue::DoAJob(), 0);
}

TEST_F(BankTest, RequestsAndReleasesCancelQueuedJobs) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);

    // Released before the load started: nothing is read.
    CDataBank::Request("test", kCommon);
    CDataBank::Release("test", kCommon);
    // The release takes the waiting load out of the queue instead of adding a free behind it, so
    // there is nothing left to run.
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    EXPECT_EQ(CDataBank::GetRefCount(kCommon), 0);
    RunFrames();
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_FREE);
    EXPECT_THAT(TakePrinted(), Not(HasSubstr("entry load start")));

    // Released while loaded and requested again before the free ran.
    CDataBank::Request("test", kCommon);
    CJobQue::Flush();
    CDataBank::Release("test", kCommon);
    // The bank is loaded, so the release has to queue a free job. The new request takes that job
    // out again and the bank stays as it is, which the single "load start" message proves.
    EXPECT_EQ(CJobQue::GetJobCount(), 1);
    CDataBank::Request("test", kCommon);
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    RunFrames();
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
    EXPECT_EQ(CountOf(TakePrinted(), "entry load start"), 1);

    // Two requests and one release keep it ready; an unrequested bank's
    // release changes nothing.
    CDataBank::Request("test", kCommon);
    // The count goes from 1 to 2 and back to 1. No free is due until it reaches 0.
    CDataBank::Release("test", kCommon);
    RunFrames();
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
    CDataBank::Release("test", kPlayerCommon);
    // The count stays at 0 instead of going negative, which would have swallowed the next request.
    EXPECT_EQ(CDataBank::GetRefCount(kPlayerCommon), 0);
    EXPECT_EQ(CJobQue::GetJobCount(), 0);

    // A reset count hides the entries of a loaded bank.
    CDataBank::ResetRefCounts(false);
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_LOADED);
    EXPECT_EQ(CDataBank::GetEntry(kCommon, 0), nullptr);
}

TEST_F(BankTest, ReleaseDuringTheLoadFreesAfterIt) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    CDataBank::Request("test", kCommon);
    EXPECT_EQ(Frame(), 2);  // the load is current, not queued
    CDataBank::Release("test", kCommon);
    // Two jobs: the load under way still counts, and the free waits behind it. A load that has
    // started is not cancelled but runs to its end first.
    EXPECT_EQ(CJobQue::GetJobCount(), 2);
    RunFrames();
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_FREE);
    EXPECT_THAT(TakePrinted(), HasSubstr("free : (0)common"));
}

TEST_F(BankTest, LoadOfABankNotFreeIsRefused) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    CDataBank::Request("test", kCommon);
    CJobQue::Flush();
    // A load job for a loaded bank: refused, consuming its job in one call.
    CJobQue::Push(JOB_BANK, BANK_JOB_LOAD, kCommon, false, false);
    EXPECT_EQ(CJobQue::DoAJob(), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("entry refcount : (1)common"));
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    // Freed, then loaded again by a later job.
    CDataBank::Release("test", kCommon);
    CJobQue::Flush();
    CDataBank::Request("test", kCommon);
    CJobQue::Flush();
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
}

TEST_F(BankTest, StepThreeYieldsAfterOneMebibyte) {
    ToolBankWriter bank;
    // 0x80000 bytes are 512 KiB, so two such chunks reach the limit of 1 MiB exactly.
    const std::vector<uint8_t> half(0x80000, 0x5A);
    for (int i = 0; i < 6; ++i) bank.Add(0, "HNFN", half);  // 3 MiB in one list
    WriteBank("common", bank);
    CDataBank::Request("test", kCommon);
    int step3Calls = 0;
    for (int i = 0; i < 20 && !CDataBank::IsReady(kCommon); ++i) {
        // The step is read before the frame runs, because the frame may move it on. What is
        // counted is the calls that begin in step 3. The bound of 20 frames ends the loop if the
        // load never finishes.
        const bool inStep3 = CDataBank::GetJobStep() == 3;
        Frame();
        step3Calls += inStep3;
    }
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    // Two chunks (exactly 0x100000 bytes) per call.
    EXPECT_EQ(step3Calls, 3);
    EXPECT_EQ(CDataBank::GetEntryCount(kCommon), 6);
}

struct BadBank {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Makes one file for each way a bank can be bad. The cases copy from bytes, which later builds
// overwrite, so each one is stored before the next build.
std::vector<BadBank> BadBanks() {
    std::vector<BadBank> cases;
    ToolBankWriter good;
    good.Add(0, "HCCL", Bytes("abcd"));
    good.Add(0, "HBCL", Bytes("efgh"));
    std::vector<uint8_t> bytes;
    good.Build(&bytes);
    cases.push_back({"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)});
    std::vector<uint8_t> wrongTag = bytes;
    // One letter off the archive's own tag, with the rest left as it was.
    std::memcpy(wrongTag.data(), "KOCB", 4);
    cases.push_back({"wrong tag", wrongTag});
    std::vector<uint8_t> hugeChunk = bytes;
    // The first chunk's data size runs past the archive.
    for (size_t at = 16; at + 4 <= hugeChunk.size(); at += 4) {
        if (std::memcmp(hugeChunk.data() + at, "HCCL", 4) == 0) {
            // The size word follows the four tag bytes. 0x7FFFFFF0 is still positive as a signed
            // 32-bit number, so a test for negative sizes would let it through; it has to be
            // compared with the archive's end.
            KoChunkStore32(hugeChunk.data() + at + 4, 0x7FFFFFF0);
            break;
        }
    }
    cases.push_back({"chunk outside the file", hugeChunk});
    cases.push_back({"garbage", std::vector<uint8_t>(64, 0xEE)});
    // An entry that cannot be made: a texture container of no known kind.
    ToolBankWriter badTexture;
    // A good entry comes first, so the texture fails when the bank already holds something that
    // must be undone.
    badTexture.Add(0, "HCCL", Bytes("abcd"));
    badTexture.Add(0, "HTEX", Bytes("not a texture container"));
    badTexture.Build(&bytes);
    cases.push_back({"failed entry", bytes});
    // Model and motion data that is no NL file ending inside its chunk.
    for (const char* tag : {"HMDL", "HMOT", "HMAT"}) {
        ToolBankWriter notNl;
        // The text begins with the letters NLIF, so looking at the first four bytes alone would
        // not reject it.
        notNl.Add(0, tag, Bytes("NLIF but no end chunk"));
        notNl.Build(&bytes);
        cases.push_back({tag, bytes});
    }
    // A texture table naming textures its list does not have.
    ToolBankWriter badTable;
    // The list has no texture at all, so both indices point outside it.
    badTable.AddChunk(0, ToolBankTextureTable({0, 1}));
    badTable.Build(&bytes);
    cases.push_back({"table outside its list", bytes});
    return cases;
}

TEST_F(BankTest, CorruptBanksAreRefusedWhole) {
    for (const BadBank& c : BadBanks()) {
        SCOPED_TRACE(c.what);
        WriteBytes("common", c.bytes);
        CDataBank::Request("test", kCommon);
        RunFrames();
        EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_FREE);
        EXPECT_FALSE(CDataBank::IsReady(kCommon));
        // Entries made before the fault was met do not remain either.
        EXPECT_EQ(CDataBank::GetEntryCount(kCommon), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr("common.bnk"));
        EXPECT_EQ(CDataBank::GetJobStep(), -1);
        // Pairs the request so that the next case starts from a count of zero.
        CDataBank::Release("test", kCommon);
        RunFrames();
    }
    // A sound bank afterwards loads again.
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("ok"));
    WriteBank("common", bank);
    CDataBank::Request("test", kCommon);
    CJobQue::Flush();
    EXPECT_TRUE(CDataBank::IsReady(kCommon));
}

// The sample "se2_common" bank as the tools write it, and where its cue
// sheet lies in the file.
struct SoundBankImage {
    std::vector<uint8_t> bytes;
    size_t sheet = 0;  // offset of the "HSND" sheet in bytes
    size_t sheetSize = 0;
};

SoundBankImage SampleSoundBank(int32_t id) {
    SoundBankImage image;
    std::vector<uint8_t> sheet;
    // EXPECT is used here because ASSERT needs a function that returns void.
    EXPECT_TRUE(ToolBuildSampleCueSheet(id, &sheet));
    ToolBankWriter bank;
    bank.Add(0, "HSND", sheet);
    EXPECT_TRUE(bank.Build(&image.bytes));
    // The sheet is looked up in the finished file, so the tests do not depend on how the bank
    // writer lays out what comes before it.
    const auto at = std::search(image.bytes.begin(), image.bytes.end(), sheet.begin(), sheet.end());
    EXPECT_NE(at, image.bytes.end());
    image.sheet = static_cast<size_t>(at - image.bytes.begin());
    image.sheetSize = sheet.size();
    return image;
}

uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t at) {
    // Reads four bytes with the lowest first, at any alignment: 10 01 00 00 gives 0x110, or 272.
    // The caller must keep at + 3 inside the vector.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// A sound bank whose cue sheet fails its checks is refused whole, with one
// message that names the bank file and the reason (at the default level).
TEST_F(BankTest, SoundBankWithACorruptCueSheetIsRefusedWithOneMessage) {
    constexpr int32_t kSeCommon = 437;
    ASSERT_STREQ(CDataBank::GetFileName(kSeCommon), "se2_common");
    const SoundBankImage image = SampleSoundBank(kSeCommon);
    const size_t sheet = image.sheet;
    // The offset stored for cue 0 counts from the start of the sheet, not of the bank file.
    const size_t firstCue = sheet + Le32At(image.bytes, sheet + 20);  // cue 0's ADX data
    // ADX numbers have the high byte first, unlike those of the sheet. The audio frames start 4
    // bytes past this offset: a stored 0x0020 would put them at 36.
    const size_t markOffset = size_t(image.bytes[firstCue + 2]) << 8 | image.bytes[firstCue + 3];
    const size_t firstFrame = firstCue + markOffset + 4;
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> flips;  // offset, xor mask
        const char* reason;
    };
    // Many masks hit the top byte of a number to push it far out of range: 0x40 at sheet + 23 adds
    // 0x40000000 to the cue offset. The last case goes 7 blocks of 18 bytes into the audio and
    // sets the top bit there, so that an end mark turns up too early.
    const Case cases[] = {
        {"version", {{sheet + 4, 0xFF}}, "unknown cue-sheet version"},
        {"cue count", {{sheet + 11, 0xFF}}, "cue table runs past the sheet"},
        {"cue id", {{sheet + 18, 0xFF}}, "cue id above 65535"},
        {"cue offset", {{sheet + 23, 0x40}}, "cue data runs past the sheet"},
        {"ADX signature", {{firstCue, 0xFF}}, "cue data is not ADX"},
        {"ADX sample count", {{firstCue + 12, 0xFF}}, "ADX frames run past the data"},
        {"end mark in the frames", {{firstFrame + 18 * 7, 0x80}}, "ADX data ends before its sample count"},
    };
    // At level 3 the load messages would name the bank as well, and the count of one below would
    // fail.
    KoDebugSetLevel(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that a case carries its own damage and none from the case
        // before.
        std::vector<uint8_t> bytes = image.bytes;
        for (const auto& [offset, mask] : c.flips) bytes[offset] ^= mask;
        WriteBytes("se2_common", bytes);
        TakePrinted();
        CDataBank::Request("test", kSeCommon);
        RunFrames();
        EXPECT_EQ(CDataBank::GetState(kSeCommon), DATA_BANK_FREE);
        EXPECT_EQ(CDataBank::GetEntryCount(kSeCommon), 0);
        const std::string printed = TakePrinted();
        EXPECT_EQ(CountOf(printed, "se2_common"), 1) << printed;
        EXPECT_THAT(printed, HasSubstr("\"se2_common.bnk\" of bank 437 refused: its cue sheet (entry 0) fails its "
                                       "checks: " +
                                       std::string(c.reason)));
        CDataBank::Release("test", kSeCommon);
        RunFrames();
    }

    // Forty bytes flipped in a row, anywhere in the sheet (a bad sector, a
    // torn copy): each such bank is refused with its one message.
    for (size_t start = 0; start + 40 <= image.sheetSize; start += 97) {
        SCOPED_TRACE(start);
        std::vector<uint8_t> bytes = image.bytes;
        for (size_t i = 0; i < 40; ++i) bytes[sheet + start + i] ^= 0xFF;
        TakePrinted();
        // Loads straight from the buffer, with no file and no queue; 0 is the refusal.
        EXPECT_EQ(CDataBank::LoadFromMemory(kSeCommon, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(CountOf(TakePrinted(), "\"se2_common.bnk\" of bank 437 refused"), 1);
        // If a damaged sheet did get through, the bank is freed so that the next round does not
        // fail because of it.
        if (CDataBank::GetState(kSeCommon) != DATA_BANK_FREE) CDataBank::ReleaseAll();
    }

    // The bank as written loads.
    WriteBytes("se2_common", image.bytes);
    CDataBank::Request("test", kSeCommon);
    CJobQue::Flush();
    EXPECT_TRUE(CDataBank::IsReady(kSeCommon));
    EXPECT_EQ(CDataBank::GetEntryType(kSeCommon, 0), DBE_HSND);
}

// A bank file cut in half, asked for again and again (as the warning and
// each attract loop ask for theirs): its whole refusal, the archive's
// complaint with it, is told at the first request only. Another cut of the
// file is told again, complaint and all.
TEST_F(BankTest, ARefusedFileIsToldOnceWithItsArchivesComplaint) {
    ToolBankWriter bank;
    // Eight texts of 71 characters make the file long enough for a half and a third to be clearly
    // different sizes.
    for (int i = 0; i < 8; ++i) bank.Add(0, "DCNT", Bytes("entry " + std::to_string(i) + std::string(64, 'x')));
    std::vector<uint8_t> whole;
    ASSERT_TRUE(bank.Build(&whole));
    struct Case {
        const char* what;
        size_t size;
        int told;  // times the refusal and its complaint are printed
    };
    // The order of the rows matters: the two that expect silence rely on the row before having
    // left the same bytes.
    const Case cases[] = {
        {"cut in half", whole.size() / 2, 1},
        {"the same file again", whole.size() / 2, 0},
        {"and again", whole.size() / 2, 0},
        {"cut elsewhere", whole.size() / 3, 1},
    };
    TakePrinted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("common", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.size)));
        CDataBank::Request("test", kCommon);
        RunFrames();
        // The refusal is remembered apart from the bank's state and also holds when nothing is
        // printed.
        EXPECT_TRUE(CDataBank::IsRefused(kCommon));
        const std::string printed = TakePrinted();
        const std::string complaint = "KOCA: truncated archive (" + std::to_string(c.size) + " bytes, " +
                                      std::to_string(KoChunkGetSize(whole.data()) + KO_CHUNK_HEADER_SIZE) + " needed)";
        EXPECT_EQ(CountOf(printed, complaint), c.told) << printed;
        // Counts the archive's messages of whatever kind, so a second complaint with other words
        // would show up too.
        EXPECT_EQ(CountOf(printed, "KOCA: "), c.told) << printed;
        EXPECT_EQ(CountOf(printed, "\"common.bnk\" of bank 161 is not a well-formed chunk archive; refused"), c.told)
            << printed;
        // The complaint comes first, then the bank's word on it.
        if (c.told) EXPECT_LT(printed.find(complaint), printed.find("\"common.bnk\"")) << printed;
        CDataBank::Release("test", kCommon);
        RunFrames();
    }
}

TEST_F(BankTest, MissingFileReturnsTheBankToStateZero) {
    CDataBank::Request("test", kStageCommon);
    const int frames = RunFrames();
    // A missing file must be given up within a few frames; RunFrames alone would go on for up to
    // 1000.
    EXPECT_LE(frames, 5);
    EXPECT_EQ(CDataBank::GetState(kStageCommon), DATA_BANK_FREE);
    EXPECT_THAT(TakePrinted(), HasSubstr("\"stage_common.bnk\""));
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
}

TEST_F(BankTest, BadIdsAreRefusedOnce) {
    TakePrinted();
    CDataBank::Request("test", -1);
    CDataBank::Request("test", 492);
    CDataBank::Release("test", 600);
    // None of the three ids may leave a job behind, since a job would carry the bad id on to the
    // loader.
    EXPECT_EQ(CJobQue::GetJobCount(), 0);
    const std::string printed = TakePrinted();
    // Printed once per process: at most one line here.
    EXPECT_LE(CountOf(printed, "refused: ids are 0 to 491"), 1);
}

TEST_F(BankTest, GroupReleaseKeepsGroupZeroCounts) {
    ToolBankWriter bank;
    bank.Add(0, "HCCL", Bytes("x"));
    WriteBank("common", bank);
    // Bank 167 loads one of two files depending on the screen, so both are written. Its state is
    // kept under 167 either way.
    WriteBank("credit_VGA", bank);
    WriteBank("credit", bank);
    WriteBank("player_common", bank);
    CDataBank::Request("test", kCommon);
    CDataBank::Request("test", 167);
    CDataBank::Request("test", kPlayerCommon);
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(167));
    // Clears the counts outside group 0 but frees group 2 alone, and does so at once: no frame
    // runs before the state is checked. Bank 161 is left loaded with a count of 0, and 167, being
    // in group 0, stays ready.
    CDataBank::ReleaseGroup(2);
    EXPECT_EQ(CDataBank::GetState(kPlayerCommon), DATA_BANK_FREE);
    EXPECT_EQ(CDataBank::GetRefCount(kCommon), 0);
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_LOADED);  // group 1 is not freed
    EXPECT_TRUE(CDataBank::IsReady(167));
    // This one spares no group: both remaining banks are freed, the one still requested included.
    CDataBank::ReleaseAll();
    EXPECT_EQ(CDataBank::GetState(kCommon), DATA_BANK_FREE);
    EXPECT_EQ(CDataBank::GetState(167), DATA_BANK_FREE);
}

}  // namespace
