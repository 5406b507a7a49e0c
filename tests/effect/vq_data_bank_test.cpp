// The ABDA and ABRS checks (versions, POF0, bounds of every record, a
// second check), the data bank's cursors and resource items, and the module
// registry's buckets with the game's registration list.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "framework/ko_chunk.h"
#include "scene/scn_holder.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::EffectLibraryTest;
using effecttest::LowBlock;

// Builds the description that the ABDA tests share; their expected counts and ids come from here.
// Effect 0 has two nodes, node 0 has two leaves, and leaf 0 has module list 4 with one module and
// list 6 with two. Changing a count here changes the positions and results checked below.
ToolAbda TwoEffects() {
    ToolAbda abda;
    ToolVqEffect effect;
    ToolVqNode node;
    node.id = 3;
    node.boneName = "hand";
    node.successors.push_back({2, 0, 1});
    ToolVqLeaf leaf;
    leaf.id = 9;
    leaf.lists[0] = {0, 1};
    leaf.lists[3] = {1};
    ToolVqModuleList list;
    list.id = 4;
    ToolVqModule module;
    module.type = effecttest::kLogType;
    // Eight distinct bytes, so that reading back the last one as 8 shows that the parameter
    // pointer leads to the right place.
    module.params = {1, 2, 3, 4, 5, 6, 7, 8};
    list.modules.push_back(module);
    leaf.moduleLists.push_back(list);
    ToolVqModuleList second;
    second.id = 6;
    second.modules.push_back(module);
    second.modules.push_back(module);
    leaf.moduleLists.push_back(second);
    node.leaves.push_back(leaf);
    // The empty leaf brings the node to two leaves, which makes 2 the first leaf index to be
    // refused.
    node.leaves.push_back(ToolVqLeaf());
    effect.nodes.push_back(node);
    effect.nodes.push_back(ToolVqNode());
    effect.keys.push_back({0.0f, 1, 2});
    effect.key = 0x1234;
    abda.effects.push_back(effect);
    ToolVqEffect absent;
    // An absent effect still takes a place in the table: the bank counts two effects but answers 0
    // to HasEffect(1).
    absent.present = false;
    abda.effects.push_back(absent);
    return abda;
}

// Runs the check with stderr captured and returns what it printed, while the header, or null on
// refusal, goes out through result. An empty string therefore means a silent check.
std::string Checked(LowBlock& block, VqAbdaHeader** result) {
    testing::internal::CaptureStderr();
    *result = VqCheckAbda(block.Data(), block.Size());
    return testing::internal::GetCapturedStderr();
}

TEST_F(EffectLibraryTest, VersionsAndMissingPof0AreRefusedWithTheirLines) {
    struct Case {
        uint32_t version;
        bool breakPof0;
        const char* printed;
    };
    // The first version is one revision below the accepted 2005080902, and its last two digits
    // appear in the message as R1 against R2. The second case has the accepted version, so the
    // check gets past that test and fails on the POF0 chunk instead.
    const Case cases[] = {
        {2005080901u, false,
         "[Vqk][Err]ABDA(Veltrix Native Data) Version is incorrect.\n"
         "[Vqk][Err] -> Mordane : Ver20050809 R2.\n"
         "[Vqk][Err] -> ABDA    : Ver20050809 R1.\n"},
        {2005080902u, true, "[Vqk][Err]Not found POF0.\n"},
    };
    for (const Case& c : cases) {
        ToolAbda abda = TwoEffects();
        abda.version = c.version;
        std::vector<uint8_t> bytes = ToolWriteAbda(abda);
        ASSERT_FALSE(bytes.empty());
        const std::vector<uint8_t> original = bytes;
        if (c.breakPof0) {
            // The header word at byte 24 holds the offset of the POF0 chunk. Overwriting the first
            // byte there spoils its tag while all lengths and offsets stay valid.
            const uint32_t at = KoChunkLoad32(bytes.data() + 24);
            bytes[at] = 'X';
        }
        LowBlock block(bytes);
        VqAbdaHeader* header = nullptr;
        EXPECT_EQ(Checked(block, &header), c.printed) << c.version;
        EXPECT_EQ(header, nullptr);
        // Byte 12 starts the flags word, which a successful check sets to 0x100. A refused block
        // must not carry that mark, or a later check could take it for one already relocated.
        EXPECT_EQ(KoChunkLoad16(block.Data() + 12), 0u);
    }
}

TEST_F(EffectLibraryTest, NullAndForeignBlocksAreRefused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(VqCheckAbda(nullptr, 0), nullptr);
    EXPECT_EQ(VqCheckAbrs(nullptr, 0), nullptr);
    // Sixty-four bytes of 'A' give a block that is present but carries neither tag, which
    // separates the "is wrong" answer from the "is NULL" one.
    LowBlock wrong(std::vector<uint8_t>(64, 'A'));
    EXPECT_EQ(VqCheckAbda(wrong.Data(), wrong.Size()), nullptr);
    EXPECT_EQ(VqCheckAbrs(wrong.Data(), wrong.Size()), nullptr);
    // One capture spans all four calls, so the comparison fixes the order of the messages as well
    // as their text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Vqk][Err]ABDA chunk is NULL.\n[Vqk][Err]ABRS chunk is NULL.\n"
              "[Vqk][Err]ABDA is wrong.\n[Vqk][Err]ABRS is wrong.\n");
}

TEST_F(EffectLibraryTest, ASecondCheckPrintsNothingAndTheFlagsStayExactly0x100) {
    std::vector<uint8_t> bytes = ToolWriteAbda(TwoEffects());
    bytes[12] = 0x37;  // other flag bits go: the word becomes exactly 0x100
    LowBlock block(bytes);
    VqAbdaHeader* header = nullptr;
    EXPECT_EQ(Checked(block, &header), "");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->flags, 0x100u);
    // Taken after the first check, when the offsets have already become addresses. The second
    // check must leave these bytes alone, since relocating them again would turn good addresses
    // into wrong ones.
    const std::vector<uint8_t> relocated(block.Data(), block.Data() + block.Size());
    EXPECT_EQ(Checked(block, &header), "");
    EXPECT_EQ(header->flags, 0x100u);
    EXPECT_EQ(std::vector<uint8_t>(block.Data(), block.Data() + block.Size()), relocated);
}

// Each case breaks one word of a written block; the check refuses it,
// prints a "[Vqk][Err]" line and leaves the block as it was.
TEST_F(EffectLibraryTest, OffsetsAndCountsOutsideTheBlockAreRefusedAndTheBlockIsRestored) {
    const std::vector<uint8_t> good = ToolWriteAbda(TwoEffects());
    // Positions from the writer's layout: header 32, table 16, effect chunk
    // 16 at 48, effect record at 64, its key table pointer at 64 + 32.
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    // The block is not relocated yet, so each pointer field still holds an offset from the block's
    // start. The chain is followed by adding good.data() at each step: effect record to node
    // table, to node 0, to its leaf table, to leaf 0.
    const uint32_t nodeTable = KoChunkLoad32(good.data() + 64 + 40);
    const uint32_t node = KoChunkLoad32(good.data() + nodeTable);
    const uint32_t leafTable = KoChunkLoad32(good.data() + node + 72);
    const uint32_t leaf = KoChunkLoad32(good.data() + leafTable);
    // The values probe different limits. A node count of 0x40000000 times 4 bytes per table entry
    // is 0x100000000, which wraps to 0 in 32 bits, so a size computed that way would seem to fit.
    // The bone name at good.size() starts just past the last byte. The resource lists start at
    // leaf + 132 with 8 bytes each, so leaf + 140 is list 1, which TwoEffects leaves empty; its
    // pointer is refused although its count is 0.
    const Case cases[] = {
        {"body length beyond the entry", 4, 0x10000},
        {"effect count", 20, 50},
        {"key count", 64 + 28, 1000},
        {"node count", 64 + 36, 0x40000000},
        {"node pointer", nodeTable, 0x7FFFFFF0},
        {"leaf count", node + 68, 99},
        {"bone name at the block end", node + 36, uint32_t(good.size())},
        {"successor count", node + 52, 7},
        {"resource list count", leaf + 132, 5000},
        {"module list count", leaf + 180, 3},
        {"misaligned leaf", leafTable, leaf + 2},
        {"empty list pointing outside", leaf + 140 + 4, 0x5300},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one word is wrong at a time.
        std::vector<uint8_t> bytes = good;
        KoChunkStore32(bytes.data() + c.at, c.value);
        LowBlock block(bytes);
        VqAbdaHeader* header = nullptr;
        const std::string printed = Checked(block, &header);
        EXPECT_EQ(header, nullptr) << c.what;
        EXPECT_NE(printed.find("[Vqk][Err]"), std::string::npos) << c.what << ": " << printed;
        // The comparison is with the damaged copy, not with good: the broken word stays as it was,
        // and any address written before the refusal must have been turned back into its offset.
        EXPECT_EQ(std::vector<uint8_t>(block.Data(), block.Data() + block.Size()), bytes) << c.what;
    }
}

TEST_F(EffectLibraryTest, CursorsFollowTheRecordsAndRefuseIndexesAtTheCounts) {
    LowBlock block(ToolWriteAbda(TwoEffects()));
    testing::internal::CaptureStderr();
    auto* bank = new VqDataBank(block.Data(), block.Size(), 5, 6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetStatus(), 1u);
    EXPECT_EQ(bank->GetEffectCount(), 2u);
    EXPECT_EQ(bank->HasEffect(0), 1);
    EXPECT_EQ(bank->HasEffect(1), 0);
    EXPECT_EQ(bank->GetEffectKey(0), 0x1234u);
    EXPECT_EQ(bank->SelectEffect(2), 0);  // equal to the count
    // Cursors are set from the top down, effect, node, leaf and module, because each selection
    // indexes the record chosen by the one before it.
    ASSERT_EQ(bank->SelectEffect(0), 1);
    ASSERT_NE(bank->GetEffect(), nullptr);
    EXPECT_EQ(bank->GetEffect()->nodeCount, 2u);
    EXPECT_EQ(bank->SelectNode(2), 0);
    ASSERT_EQ(bank->SelectNode(0), 1);
    EXPECT_EQ(bank->GetNode()->id, 3);
    EXPECT_STREQ(bank->GetNode()->boneName.Get(), "hand");
    EXPECT_EQ(bank->SelectLeaf(2), 0);
    ASSERT_EQ(bank->SelectLeaf(0), 1);
    EXPECT_EQ(bank->GetLeaf()->id, 9);
    // No list has the id -1, yet the answer is 1, the size of the first list (id 4). List 6 would
    // give 2, so the two lookups can be told apart.
    EXPECT_EQ(bank->GetModuleCount(-1), 1u);
    EXPECT_EQ(bank->GetModuleCount(6), 2u);
    // 5 lies between the existing ids 4 and 6, so a lookup that settled for the nearest id would
    // show up here.
    EXPECT_EQ(bank->FindModuleList(5), nullptr);
    EXPECT_EQ(bank->SelectModule(6, 2), 0);
    ASSERT_EQ(bank->SelectModule(-1, 0), 1);
    EXPECT_EQ(bank->GetModule()->type, effecttest::kLogType);
    // The parameter block's bound reaches the block's end.
    EXPECT_GE(bank->GetModuleParamSize(), 8u);
    // The size is only an upper bound on the parameters, not their written length of 8, so the
    // test accepts a range.
    EXPECT_LE(bank->GetModuleParamSize(), block.Size());
    EXPECT_EQ(bank->GetModule()->params.Get()[7], 8);
    // Selecting a node clears the lower cursors.
    bank->SelectNode(1);
    EXPECT_EQ(bank->GetLeaf(), nullptr);
    EXPECT_EQ(bank->GetModule(), nullptr);
    delete bank;
}

TEST_F(EffectLibraryTest, AnInvalidBlockLeavesTheBankWithoutData) {
    ToolAbda abda = TwoEffects();
    abda.version = 1;
    LowBlock block(ToolWriteAbda(abda));
    testing::internal::CaptureStderr();
    auto* bank = new VqDataBank(block.Data(), block.Size());
    testing::internal::GetCapturedStderr();
    // The description holds two effects, but after the failed check the bank reports none, so even
    // index 0 is refused and no cursor is set.
    EXPECT_EQ(bank->GetEffectCount(), 0u);
    EXPECT_EQ(bank->SelectEffect(0), 0);
    EXPECT_EQ(bank->GetEffect(), nullptr);
    delete bank;
}

// These counters are global and outlast a single test, so each test that uses them sets them to
// zero first.
int g_Loads = 0;
int g_Deletes = 0;
// Stands in for a loaded resource and counts loads and destructions, which lets the tests tell
// what the bank creates, shares and owns.
struct CountingHolder : ScnDataHolder {
    uint32_t GetFamily() override { return 0x54455354; }
    int32_t Load(const void*, size_t) override {
        ++g_Loads;
        return 1;
    }
    ~CountingHolder() override { ++g_Deletes; }
};
ScnDataHolder* CreateCounting(const void*, size_t) { return new CountingHolder(); }
uint32_t TestTag() { return 0x54455354; }  // "TEST"

TEST_F(EffectLibraryTest, BindingKeepsIdsOfVirtualItemsAndIndexesOfSharedOnes) {
    ASSERT_EQ(scnLoaderRegistryAdd(m_Loaders, CreateCounting, TestTag), 1);
    g_Loads = g_Deletes = 0;
    const std::vector<uint8_t> payload(8, 0x11);
    std::vector<ToolAbrsItem> items = {
        {ToolAbrsItemBlock("TEST", payload), 100},
        {{}, 200},                                        // virtual: id only
        {ToolAbrsItemBlock("TEST", payload, 0x40), 300},  // shared: its index
    };
    LowBlock abda(ToolWriteAbda(TwoEffects()));
    LowBlock abrs(ToolWriteAbrs(items));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    // The result is the number of binds so far, 1 here and 2 after the repeat below, not the
    // number of items.
    EXPECT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
    EXPECT_EQ(bank->GetStatus(), 1u);
    // Of the three items only the first is loaded: the virtual one has no block, and the shared
    // one, flagged 0x40, gets no object of its own.
    EXPECT_EQ(g_Loads, 1);
    ASSERT_NE(bank->GetItem(0), nullptr);
    EXPECT_EQ(bank->GetItemId(0), 100);
    EXPECT_EQ(bank->GetItem(1), nullptr);
    EXPECT_EQ(bank->GetItemId(1), 200);
    EXPECT_EQ(bank->GetItem(2), nullptr);
    // The shared item was written with id 300 but reports 2, its own index in the table.
    EXPECT_EQ(bank->GetItemId(2), 2);
    EXPECT_EQ(bank->GetItem(-1), nullptr);
    EXPECT_EQ(bank->GetItem(3), nullptr);

    // A second bind makes nothing twice but counts the generation.
    EXPECT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 2u);
    EXPECT_EQ(g_Loads, 1);

    // The game binds an object of its own to the virtual item: not deleted by the bank.
    CountingHolder* own = new CountingHolder();
    EXPECT_EQ(bank->SetItemById(own, 200, 0), 1);
    EXPECT_EQ(bank->GetItem(1), own);
    EXPECT_EQ(bank->SetItemById(own, 999, 0), 0);
    delete bank;
    // The single deletion is the holder loaded for item 0. This has to be checked before own is
    // deleted, because that destructor raises the same counter.
    EXPECT_EQ(g_Deletes, 1);
    delete own;
}

TEST_F(EffectLibraryTest, ABankInErrorStillDeletesTheObjectsItOwns) {
    ASSERT_EQ(scnLoaderRegistryAdd(m_Loaders, CreateCounting, TestTag), 1);
    g_Loads = g_Deletes = 0;
    const std::vector<uint8_t> payload(8, 0);
    // The second item's tag has no loader: status 4, error, the first object stays.
    std::vector<ToolAbrsItem> items = {{ToolAbrsItemBlock("TEST", payload), 1},
                                       {ToolAbrsItemBlock("NONE", payload), 2}};
    LowBlock abda(ToolWriteAbda(TwoEffects()));
    LowBlock abrs(ToolWriteAbrs(items));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    bank->BindResources(abrs.Data(), abrs.Size());
    EXPECT_EQ(bank->GetStatus(), 4u);
    EXPECT_TRUE(bank->HasFlag(VQ_FLAG_ERROR));
    // The object for item 0 was loaded, but a bank in error hands out no items. The deletion
    // counted below shows that the bank still held it.
    EXPECT_EQ(bank->GetItem(0), nullptr);
    delete bank;
    EXPECT_EQ(g_Deletes, 1);
}

TEST_F(EffectLibraryTest, RebindsStayWithinTheFirstItemCount) {
    ASSERT_EQ(scnLoaderRegistryAdd(m_Loaders, CreateCounting, TestTag), 1);
    g_Loads = g_Deletes = 0;
    const std::vector<uint8_t> payload(8, 0);
    LowBlock abda(ToolWriteAbda(TwoEffects()));
    // The first bind fixes the table at one slot, and its virtual item leaves that slot without an
    // object.
    LowBlock one(ToolWriteAbrs({{{}, 1}}));
    LowBlock three(ToolWriteAbrs({{ToolAbrsItemBlock("TEST", payload), 1},
                                  {ToolAbrsItemBlock("TEST", payload), 2},
                                  {ToolAbrsItemBlock("TEST", payload), 3}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    bank->BindResources(one.Data(), one.Size());
    EXPECT_EQ(bank->GetItemCount(), 1u);
    bank->BindResources(three.Data(), three.Size());
    EXPECT_EQ(bank->GetItemCount(), 1u);
    // The second bind fills the empty slot 0 from the first of the three items; the other two have
    // no slot and are never loaded.
    EXPECT_EQ(g_Loads, 1);
    delete bank;
    EXPECT_EQ(g_Deletes, 1);
}

TEST_F(EffectLibraryTest, AbrsAccessorsAnswerOnlyForTheirTag) {
    LowBlock abrs(ToolWriteAbrs({{{}, 7}}, 2005080902u));
    EXPECT_EQ(VqIsAbrsCurrent(abrs.Data()), 1);
    // The count can be read before the check, whereas item ids can be read only once the block is
    // relocated.
    EXPECT_EQ(VqAbrsGetCount(abrs.Data()), 1u);
    EXPECT_EQ(VqAbrsGetItemId(abrs.Data(), 0), 0u);  // not relocated yet
    ASSERT_NE(VqCheckAbrs(abrs.Data(), abrs.Size()), nullptr);
    EXPECT_EQ(VqAbrsGetItemId(abrs.Data(), 0), 7u);
    EXPECT_EQ(VqAbrsGetItemId(abrs.Data(), 1), 0u);
    LowBlock old(ToolWriteAbrs({}, 2005080901u));
    EXPECT_EQ(VqIsAbrsCurrent(old.Data()), 0);
    EXPECT_EQ(VqIsAbrsCurrent(nullptr), 0);
    // The version is not a condition of the check.
    EXPECT_NE(VqCheckAbrs(old.Data(), old.Size()), nullptr);
}

// --- Registry ---

VqModule* NullCreate(VqTrackContext*, VqBranchState*, VqLeafOutput*) { return nullptr; }
VqModule* OtherCreate(VqTrackContext*, VqBranchState*, VqLeafOutput*) { return nullptr; }

// The list has 106 entries but 104 different ids: 9 stands at indexes 9 and 12, and 21 at indexes
// 14 and 16. The order matters, because the first registration of an id wins.
constexpr std::array<uint32_t, 106> kGameIds = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,   11,   9,    810001, 21,     20,    21,  22,
    23,  24,  25,  26,  27,  28,  29,  30,  31,  41,  42,   50,   48,   40,     45,     44,    49,  43,
    47,  46,  60,  61,  62,  63,  450, 451, 452, 150, 612,  300,  370,  373,    374,    602,   302, 301,
    303, 401, 400, 200, 201, 202, 203, 204, 205, 206, 207,  502,  500,  501,    101,    103,   120, 105,
    122, 611, 102, 230, 250, 253, 256, 251, 254, 255, 550,  650,  600,  613,    607,    702,   701, 709,
    712, 708, 700, 706, 705, 711, 704, 707, 703, 710, 5200, 5300, 5400, 5500,   810003, 810004};

// The registry takes plain functions without a context argument, so each table index needs an
// instantiation of its own to return its id.
template <size_t I>
uint32_t GameId() {
    return kGameIds[I];
}
template <size_t I>
VqModule* GameCreate(VqTrackContext*, VqBranchState*, VqLeafOutput*) {
    return nullptr;
}

// The elements of a braced list are evaluated from left to right, so the classes are registered in
// table order and result i belongs to kGameIds[i].
template <size_t... I>
std::vector<int32_t> RegisterAll(VqModuleRegistry* registry, std::index_sequence<I...>) {
    return {registry->Register(GameCreate<I>, GameId<I>)...};
}

// Chosen by remainder modulo 5, which picks the bucket: 0, 5, 10, 40 and 5200 all give 0, while 4
// and 9 give 4.
uint32_t Id0() { return 0; }
uint32_t Id5() { return 5; }
uint32_t Id10() { return 10; }
uint32_t Id40() { return 40; }
uint32_t Id5200() { return 5200; }
uint32_t Id4() { return 4; }
uint32_t Id9() { return 9; }

TEST_F(EffectLibraryTest, TheGameListKeeps104ClassesInChainsOf33_23_20_16_12) {
    auto* registry = new VqModuleRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(std::string(registry->GetTag(), 4), "VQMS");
    const std::vector<int32_t> results = RegisterAll(registry, std::make_index_sequence<106>());
    int32_t accepted = 0;
    for (int32_t r : results) accepted += r;
    EXPECT_EQ(accepted, 104);
    EXPECT_EQ(results[12], 0);  // the second 9
    EXPECT_EQ(results[16], 0);  // the second 21
    // Entry b counts the accepted ids whose remainder modulo 5 is b. The five add up to 104, so
    // the two refused duplicates left nothing in a chain.
    const uint32_t chains[5] = {33, 23, 20, 16, 12};
    for (int b = 0; b < 5; ++b) EXPECT_EQ(registry->GetChainLength(b), chains[b]) << b;
    // Each id finds the function registered first for it; chains keep their order.
    EXPECT_EQ(registry->Find(9), GameCreate<9>);
    EXPECT_EQ(registry->Find(810004), GameCreate<105>);
    // 13 is not in the list, but its bucket 3 holds 16 entries, so the search has to compare ids
    // and run to the chain's end.
    EXPECT_EQ(registry->Find(13), nullptr);
    delete registry;
}

TEST_F(EffectLibraryTest, IdsSharingABucketFindTheirOwnFunctions) {
    auto* registry = new VqModuleRegistry();
    VqModuleCreateFunc creates[] = {GameCreate<0>, GameCreate<1>, GameCreate<2>, GameCreate<3>, GameCreate<4>};
    VqModuleTypeFunc ids[] = {Id0, Id5, Id10, Id40, Id5200};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(registry->Register(creates[i], ids[i]), 1);
    EXPECT_EQ(registry->GetChainLength(0), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(registry->Find(ids[i]()), creates[i]);
    EXPECT_EQ(registry->Register(NullCreate, Id4), 1);
    EXPECT_EQ(registry->Register(OtherCreate, Id9), 1);
    EXPECT_EQ(registry->GetChainLength(4), 2u);
    EXPECT_EQ(registry->Find(4), NullCreate);
    EXPECT_EQ(registry->Find(9), OtherCreate);
    EXPECT_EQ(registry->Register(nullptr, Id4), 0);
    delete registry;
}

TEST_F(EffectLibraryTest, ARegistrationTheHeapCannotHoldAnswers0) {
    auto* registry = new VqModuleRegistry();
    // Use up the library heap, then try.
    std::vector<void*> blocks;
    // Blocks of 4096 bytes are taken until that fails, then blocks of 16 use up the remainder, so
    // no room is left for a registry entry. The capture keeps anything printed meanwhile out of
    // the test output.
    testing::internal::CaptureStderr();
    while (void* b = scnHeapAlloc(4096, 0)) blocks.push_back(b);
    while (void* b = scnHeapAlloc(16, 0)) blocks.push_back(b);
    EXPECT_EQ(registry->Register(NullCreate, Id4), 0);
    testing::internal::GetCapturedStderr();
    // The blocks go back first, since the registration repeated below needs room in the same heap.
    for (void* b : blocks) scnHeapFree(b, 0);
    EXPECT_EQ(registry->Find(4), nullptr);
    // The same id is accepted now. Had the failed attempt left an entry behind, this would be
    // refused as a duplicate.
    EXPECT_EQ(registry->Register(NullCreate, Id4), 1);
    delete registry;
}

TEST_F(EffectLibraryTest, TheDefaultRegistryIsSetOnce) {
    auto* first = new VqModuleRegistry();
    auto* second = new VqModuleRegistry();
    EXPECT_EQ(VqSetDefaultRegistry(first), 1);
    EXPECT_EQ(VqSetDefaultRegistry(second), 0);
    EXPECT_EQ(VqGetDefaultRegistry(), first);
    // The default registry is global state that outlasts the test, so it is cleared before first
    // is deleted; otherwise it would keep pointing at freed memory. Clearing only drops the
    // pointer, and the test deletes both registries itself.
    VqClearDefaultRegistry();
    EXPECT_EQ(VqGetDefaultRegistry(), nullptr);
    delete first;
    delete second;
}

}  // namespace
