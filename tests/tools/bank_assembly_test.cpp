// Banks put together by entry index from several sources: models keep their
// numbers by taking the entries the others leave free, sources that name
// one entry share it only when the kinds agree, and the sample stage banks
// hold every item the gimmick classes read at its number.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "tests/support/print_capture.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_stage_banks.h"

namespace {

// The tag of every entry of list 0 of the built bank ("" for an empty
// entry), in entry order.
std::vector<std::string> EntryTags(const ToolBankWriter& bank) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(bank.Build(&bytes));
    void* archive = KoHeapAlloc(bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(archive));
    std::vector<std::string> tags;
    if (KoChunkArchiveCheck(archive, bytes.size()) == 1 && KoChunkArchiveRelocate(archive, nullptr) == 1) {
        const uint32_t count = KoChunkArchiveGetChunkCount(archive, 0);
        for (uint32_t i = 0; i < count; ++i) {
            const void* chunk = KoChunkArchiveGetChunk(archive, 0, i);
            std::string tag;
            if (chunk) {
                const uint32_t value = KoChunkGetTag(chunk);
                for (int shift = 24; shift >= 0; shift -= 8) tag.push_back(char(value >> shift));
            }
            tags.push_back(tag);
        }
    }
    KoHeapFree(archive, 0);
    return tags;
}

// The entry of model n: the (n + 1)-th model entry; -1 when there is none.
int32_t ModelEntry(const std::vector<std::string>& tags, int32_t model) {
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i] == "HMDL" && model-- == 0) return int32_t(i);
    return -1;
}

const std::vector<uint8_t> kModel = {'m', 'o', 'd', 'l'};
const std::vector<uint8_t> kOther = {'o', 't', 'h', 'r'};

TEST(BankAssembly, ModelsTakeTheFreeEntriesInModelOrderAndWithoutModelsEveryIndexHolds) {
    ToolBankAssembly a;
    a.SetModelStart(1);
    ASSERT_TRUE(a.Put(2, "HMOT", kOther, "motions"));
    ASSERT_TRUE(a.Put(4, "MCDB", kOther, "meshes"));
    a.PutModel(0, kModel, "models");
    a.PutModel(3, kModel, "models");
    a.SetModelFill(kModel);  // models 1 and 2
    EXPECT_EQ(a.ModelCount(), 4);
    struct Case {
        bool models;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {true, {"", "HMDL", "HMOT", "HMDL", "MCDB", "HMDL", "HMDL"}},
        {false, {"", "", "HMOT", "", "MCDB", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models);
        ToolBankWriter bank;
        ASSERT_TRUE(a.Write(&bank, c.models));
        EXPECT_EQ(EntryTags(bank), c.tags);
    }
    const int32_t entries[] = {1, 3, 5, 6};
    for (int32_t model = 0; model < 4; ++model) EXPECT_EQ(a.ModelEntry(model), entries[model]) << model;
    EXPECT_EQ(a.ModelEntry(4), -1);
}

// Model tables follow the last entry after the texture, one per model up to
// the highest with a table, in model order (empty ones between), since the
// bank pairs the n-th model with the n-th table; without models empty
// entries hold their places, and tables without a texture are refused.
TEST(BankAssembly, ModelTablesFollowTheTextureInModelOrder) {
    ToolBankAssembly a;
    ASSERT_TRUE(a.Put(1, "HMOT", kOther, "motions"));
    a.SetModelFill(kModel);
    a.PutModel(2, kModel, "models");
    a.PutModelTable(2, {0});
    ToolBankWriter refused;
    testkit::PrintCapture print;
    EXPECT_FALSE(a.Write(&refused, true));
    EXPECT_EQ(print.CountLines("model tables without a texture"), 1);
    a.SetModelTexture(kOther);
    a.PutModelTable(2, {1});  // the first source's table stays
    ToolBankWriter bank;
    ASSERT_TRUE(a.Write(&bank, true));
    EXPECT_EQ(EntryTags(bank),
              (std::vector<std::string>{"HMDL", "HMOT", "HMDL", "HMDL", "HTEX", "HTTB", "HTTB", "HTTB"}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    // The tables' counts: 0, 0, then model 2's one entry 0.
    void* archive = KoHeapAlloc(bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(archive));
    ASSERT_EQ(KoChunkArchiveCheck(archive, bytes.size()), 1);
    ASSERT_EQ(KoChunkArchiveRelocate(archive, nullptr), 1);
    const uint32_t counts[3] = {0, 0, 1};
    for (uint32_t i = 0; i < 3; ++i) {
        const auto* chunk = static_cast<const uint8_t*>(KoChunkArchiveGetChunk(archive, 0, 5 + i));
        ASSERT_NE(chunk, nullptr);
        const uint8_t* table = chunk + KoChunkGetHeaderSize(chunk);
        EXPECT_EQ(KoChunkLoad32(table), counts[i]) << i;
        if (counts[i] == 1) EXPECT_EQ(KoChunkLoad32(table + 4), 0u);
    }
    KoHeapFree(archive, 0);
    ToolBankWriter plain;
    ASSERT_TRUE(a.Write(&plain, false));
    EXPECT_EQ(EntryTags(plain), (std::vector<std::string>{"", "HMOT", "", "", "", "", "", ""}));
}

TEST(BankAssembly, TwoSourcesShareAnEntryOnlyWhenTheKindsAgree) {
    struct Case {
        const char* secondTag;
        bool accepted;
    };
    for (const Case& c : {Case{"HMOT", true}, Case{"MCDB", false}}) {
        SCOPED_TRACE(c.secondTag);
        ToolBankAssembly a;
        ASSERT_TRUE(a.Put(3, "HMOT", kModel, "CGimDrum"));
        testkit::PrintCapture print;
        EXPECT_EQ(a.Put(3, c.secondTag, kOther, "CGimCrane"), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(print.CountLines("bank assembly"), 0);
        } else {
            EXPECT_EQ(print.CountLines("entry 3 is \"HMOT\" for CGimDrum and \"MCDB\" for CGimCrane"), 1);
        }
        ToolBankWriter bank;
        ASSERT_TRUE(a.Write(&bank, true));
        EXPECT_EQ(EntryTags(bank), (std::vector<std::string>{"", "", "", "HMOT"}));  // the first source's entry
    }
}

TEST(BankAssembly, RefusesAWriterWithEntriesAModelWithoutAFileAndANegativeIndex) {
    testkit::PrintCapture print;
    ToolBankAssembly a;
    a.PutModel(2, kModel, "models");
    ToolBankWriter bank;
    EXPECT_FALSE(a.Write(&bank, true));  // models 0 and 1 have no file
    EXPECT_EQ(print.CountLines("model 0 has no file"), 1);
    a.SetModelFill(kModel);
    bank.AddEmpty(0);
    EXPECT_FALSE(a.Write(&bank, true));
    EXPECT_EQ(print.CountLines("already holds entries"), 1);
    EXPECT_FALSE(a.Put(-1, "HMOT", kOther, "motions"));
    EXPECT_EQ(print.CountLines("index -1"), 1);
}

// Items the gimmick classes read, by bank: model numbers and entries of a
// kind. The warehouse bank's crane models 102-111 and valve templates 98
// and 99 share their numbers with falling-drum motion entries.
TEST(SampleStageBanks, HoldEveryItemTheGimmicksReadAtItsNumber) {
    struct Item {
        int32_t bank;
        const char* tag;  // "HMDL": a model number, else an entry index
        int32_t item;
    };
    const Item items[] = {
        // Warehouse: rock wall 0, drums, valve, pipe, cardboard, crane.
        {475, "ABDA", 0},
        {475, "ABRS", 1},
        {475, "HMDL", 23},
        {475, "HMDL", 24},
        {475, "HMDL", 85},
        {475, "MCDB", 304},
        {475, "MCDB", 367},
        {475, "MCDB", 368},
        {475, "MCDB", 379},
        {475, "HMOT", 128},
        {475, "HMOT", 164},
        {475, "HMDL", 5},
        {475, "HMDL", 8},
        {475, "HMOT", 82},
        {475, "HMOT", 98},
        {475, "HMOT", 102},
        {475, "HMOT", 127},
        {475, "MCDB", 300},
        {475, "MCDB", 301},
        {475, "HMDL", 98},
        {475, "HMDL", 99},
        {475, "HMDL", 124},
        {475, "HMOT", 166},
        {475, "MCDB", 294},
        {475, "MCDB", 295},
        {475, "MCDB", 371},
        {475, "MCDB", 298},
        {475, "MCDB", 299},
        {475, "HMDL", 107},
        {475, "HMDL", 108},
        {475, "HMDL", 102},
        {475, "HMDL", 111},
        {475, "MCDB", 297},
        // The dent and stage 6's drums.
        {476, "HMDL", 0},
        {476, "HMRT", 2},
        {476, "HMDL", 5},
        {476, "MCDB", 5},
        {476, "MCDB", 6},
        {476, "HMOT", 82},
        // Subway: rock wall 1, stage 3's drums, the hit effect.
        {477, "ABDA", 0},
        {477, "HMDL", 43},
        {477, "HMDL", 65},
        {477, "HMDL", 22},
        {477, "HMOT", 113},
        {477, "HMOT", 132},
        {477, "MCDB", 253},
        {477, "MCDB", 273},
        {477, "MCDB", 238},
        {477, "MCDB", 235},
        {477, "MCDB", 236},
        {477, "HMOT", 102},
        // Boss: rock walls 2 and 4-7.
        {464, "HMDL", 12},
        {464, "HMDL", 92},
        {464, "HMDL", 97},
        {464, "HMDL", 107},
        {464, "HMOT", 117},
        {464, "HMOT", 200},
        {464, "MCDB", 382},
        {464, "MCDB", 384},
        {464, "MCDB", 405},
        {464, "MCDB", 411},
        {464, "MCDB", 317},
        {464, "MCDB", 377},
        // Tutorial: rock wall 3.
        {197, "HMDL", 11},
        {197, "HMDL", 12},
        {197, "HMDL", 78},
        {197, "HMOT", 79},
        {197, "HMOT", 114},
        {197, "MCDB", 196},
        {197, "MCDB", 260},
        {197, "MCDB", 261},
        // Hong Kong: signs, and the wall window (its motion 259 is a sign's).
        {470, "HMAT", 3},
        {470, "HMAT", 9},
        {470, "HMDL", 35},
        {470, "HMDL", 231},
        {470, "HMDL", 232},
        {470, "HMOT", 251},
        {470, "HMOT", 259},
        {470, "HMOT", 268},
        {470, "HMOT", 297},
        {470, "MCDB", 541},
        {470, "MCDB", 580},
        {470, "MCDB", 575},
        {470, "MCDB", 588},
        {470, "MCDB", 590},
        {470, "MCDB", 603},
        {470, "MCDB", 644},
        // Desert window and its effects.
        {467, "ABDA", 0},
        {467, "HMDL", 16},
        {467, "HMDL", 4},
        {467, "HMOT", 23},
        {467, "HMOT", 27},
        {467, "MCDB", 57},
        {467, "MCDB", 62},
        // Ship: stage models and the wooden box.
        {474, "HMDL", 44},
        {474, "HMDL", 53},
        {474, "HMOT", 104},
        {474, "MCDB", 237},
        {474, "MCDB", 243},
        {474, "MCDB", 244},
        // The dummy's test stage bank.
        {490, "HMDL", 5},
        {490, "MCDB", 23},
    };
    int32_t loaded = -1;
    std::vector<std::string> tags, bare;
    for (const Item& it : items) {
        SCOPED_TRACE(testing::Message() << it.bank << " " << it.tag << " " << it.item);
        if (it.bank != loaded) {
            ToolBankWriter with, without;
            ASSERT_TRUE(ToolSampleBank(it.bank, &with, true));
            ASSERT_TRUE(ToolSampleBank(it.bank, &without, false));
            tags = EntryTags(with);
            bare = EntryTags(without);
            ASSERT_EQ(tags.size(), bare.size());
            loaded = it.bank;
        }
        if (std::string(it.tag) == "HMDL") {
            const int32_t entry = ModelEntry(tags, it.item);
            ASSERT_GE(entry, 0);
            EXPECT_EQ(bare[size_t(entry)], "");  // no model without graphics
        } else {
            ASSERT_LT(size_t(it.item), tags.size());
            EXPECT_EQ(tags[size_t(it.item)], it.tag);
            EXPECT_EQ(bare[size_t(it.item)], it.tag);  // the same index without models
        }
    }
}

}  // namespace
