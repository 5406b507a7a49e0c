// The library heap on its start-up, the start and stop of the library, the
// id table and registries, the loader registry and node factory, POF0 lists,
// the scene with its camera, stack and light slots, and the node base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xgld_math.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/support/graphics_session.h"

namespace {

// A started library on its own low-region area, stopped afterwards.
class ScnSystemTest : public testing::Test {
protected:
    // The start is checked as well as the area, because scnSystemInit's result is not looked at
    // here and the test bodies rely on a current heap and default scene.
    void SetUp() override {
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        ASSERT_EQ(scnSystemIsStarted(), 1);
    }
    void TearDown() override {
        // Loaders are unregistered while the library still runs, and the area is freed last
        // because the library's heap lies in it. Tests that registered nothing pass through here
        // too.
        scnUnregisterLoaders();
        scnSystemExit();
        KoHeapFree(m_Area, 0);
    }

    static constexpr size_t kAreaSize = 1 << 20;
    void* m_Area = nullptr;
};

TEST(ScnHeapStartTest, NewBeforeTheStartGivesNullSilently) {
    // This test has no fixture and depends on the library being stopped, so a test that leaves it
    // running would show up here.
    ASSERT_EQ(scnSystemIsStarted(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(scnNew(64), nullptr);
    scnDelete(nullptr);
    // Before the start a failed scnNew prints nothing. On a started library the same failure
    // writes a message, as the next test checks.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScnSystemTest, HeapBlocksAreAlignedAndMessagesNameOwnerZero) {
    void* block = scnNew(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    EXPECT_GE(scnHeapGetBlockSize(block, 0), 100u);
    // State 2 is what a block in use reports. It is read again after the first release to show
    // that the block is still held.
    EXPECT_EQ(scnHeapGetBlockState(block), 2);
    ScnHeap* heap = scnHeapGetCurrent();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetAlignment(0), 32u);
    EXPECT_EQ(heap->Check(0), 1);

    // One raised reference survives one release.
    EXPECT_EQ(scnHeapAddRef(block, 0), block);
    scnDelete(block);
    EXPECT_EQ(scnHeapGetBlockState(block), 2);
    // Taken between the two releases, so the difference in usedCount belongs to the second one,
    // which really frees the block.
    KoHeapInfo before{};
    ASSERT_EQ(heap->GetInfo(&before, 0), 1);
    scnDelete(block);
    KoHeapInfo after{};
    heap->GetInfo(&after, 0);
    EXPECT_EQ(after.usedCount + 1, before.usedCount);

    testing::internal::CaptureStderr();
    // The block is already free, so this third release is reported and otherwise ignored.
    scnDelete(block);
    // Twice the size of the area can never fit, which forces the allocation message.
    EXPECT_EQ(scnNew(kAreaSize * 2), nullptr);
    // Both messages run together without a line break; the 0 in each is the owner number.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal free call @ 0.heap alloc fail @ 0");
}

TEST_F(ScnSystemTest, FillOnAllocWritesTheFillByte) {
    ScnHeap* heap = scnHeapGetCurrent();
    heap->fillFlags = 1;
    heap->fillByte = 0xA5;
    auto* block = static_cast<uint8_t*>(scnNew(40));
    ASSERT_NE(block, nullptr);
    // The fill covers the whole block size, which may be larger than the 40 bytes asked for.
    for (uint32_t i = 0; i < scnHeapGetBlockSize(block, 0); ++i) ASSERT_EQ(block[i], 0xA5) << i;
    heap->fillMask = 0xFF;
    const uint32_t before = heap->pattern;
    auto* second = static_cast<uint8_t*>(scnNew(40));
    // With a fill mask set, an allocation also moves the heap's pattern on, so it must differ from
    // the value read before.
    EXPECT_NE(heap->pattern, before);
    scnDelete(second);
    scnDelete(block);
    heap->fillFlags = 0;
}

TEST_F(ScnSystemTest, ASecondStartChangesNothingAndTheStopClearsTheScene) {
    ScnScene* scene = scnGetDefaultScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scnSceneGetCurrent(), scene);
    ScnHeap* heap = scnHeapGetCurrent();
    // A start while the library runs must leave the scene and heap in place; building new ones
    // over the same area would break the pointers already handed out.
    scnSystemInit(m_Area, kAreaSize);
    EXPECT_EQ(scnGetDefaultScene(), scene);
    EXPECT_EQ(scnHeapGetCurrent(), heap);

    // A scene of an env made current survives the stop in its owner, but the
    // library forgets it.
    scnSystemExit();
    EXPECT_EQ(scnSceneGetCurrent(), nullptr);
    EXPECT_EQ(scnHeapGetCurrent(), nullptr);
    EXPECT_EQ(scnIdTableFind(1, nullptr), nullptr);
    // Started again so that TearDown finds a running library to stop, as after the other tests.
    scnSystemInit(m_Area, kAreaSize);
}

TEST_F(ScnSystemTest, IdTableAndRegistry) {
    int objects[3];
    EXPECT_EQ(scnIdTableAdd(&objects[0], 7, 2), 1);
    EXPECT_EQ(scnIdTableAdd(&objects[1], 7, 3), 0);  // duplicate id refused
    EXPECT_EQ(scnIdTableAdd(nullptr, 8, 1), 0);      // null refused
    int32_t kind = 0;
    // The find returns the object and writes its kind, still that of the first add: the refused
    // duplicate has not replaced it.
    EXPECT_EQ(scnIdTableFind(7, &kind), &objects[0]);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(scnIdTableFind(8, nullptr), nullptr);
    scnIdTableRemove(7);
    EXPECT_EQ(scnIdTableFind(7, nullptr), nullptr);

    // "AB" and "UZ" fall in one bucket (65 and 85 modulo 20).
    scnRegistryAddByName(&objects[0], "AB", 1, 2);
    scnRegistryAddByName(&objects[1], "UZ", 3, 4);
    scnRegistryAddByName(&objects[2], "AB", 5, 6);  // duplicate name refused
    // 99 is a value that no entry holds, so a write to e1 or e2 can be told from none.
    int32_t e1 = 99, e2 = 99;
    EXPECT_EQ(scnRegistryFindByName("UZ", &e1, &e2), &objects[1]);
    EXPECT_EQ(e1, 3);
    EXPECT_EQ(scnRegistryFindByName("AB", &e1, &e2), &objects[0]);
    // 2 comes from the first "AB" entry. Had the duplicate replaced it, this would read 6.
    EXPECT_EQ(e2, 2);
    e1 = e2 = 99;
    EXPECT_EQ(scnRegistryFindByName("STD_SHADER_DATA_BUFF", &e1, &e2), nullptr);
    // A miss leaves the outputs as they were, so callers must look at the returned pointer before
    // using them.
    EXPECT_EQ(e1, 99);
    EXPECT_EQ(scnRegistryRemoveByName("AB"), 1);
    EXPECT_EQ(scnRegistryRemoveByName("AB"), 0);
    // Removing "AB" must not cut off its neighbour in the same bucket. The outputs may be null
    // when the values are not wanted.
    EXPECT_EQ(scnRegistryFindByName("UZ", nullptr, nullptr), &objects[1]);

    scnRegistryAddByKey(&objects[0], 3, 0, 0);
    // 3 and 23 both give 3 modulo 20, so removing key 3 below has to leave a bucket with another
    // entry in it.
    scnRegistryAddByKey(&objects[1], 23, 0, 0);  // same bucket
    EXPECT_EQ(scnRegistryFindByKey(23, nullptr, nullptr), &objects[1]);
    EXPECT_EQ(scnRegistryRemoveByKey(3), 1);
    EXPECT_EQ(scnRegistryFindByKey(3, nullptr, nullptr), nullptr);
}

// Loaders are registered with a function that returns their tag, not with the tag itself; node
// makers are handled the same way with their type.
uint32_t TagA() { return 10; }
uint32_t TagB() { return 15; }  // same bucket as 10
// Serves as an address to compare; the test never calls it to load anything.
ScnDataHolder* MakeNothing(const void*, size_t) { return nullptr; }
ScnNode* MakeNode() { return new ScnNode; }
int32_t TypeThree() { return 3; }

TEST_F(ScnSystemTest, LoaderRegistryAndNodeFactory) {
    ScnLoaderRegistry* registry = new ScnLoaderRegistry;
    ScnLoaderRegistry* other = new ScnLoaderRegistry;
    ScnNodeFactory* factory = new ScnNodeFactory(16);
    ASSERT_NE(factory, nullptr);
    // Makes both objects current and fills them with the library's own loaders and node types,
    // which the finds below rely on.
    EXPECT_EQ(scnRegisterLoaders(registry, factory), 1);
    EXPECT_EQ(scnLoaderRegistryGetCurrent(), registry);
    // A current registry is not replaced: the call gives 0 and the first one stays until it is
    // unregistered.
    EXPECT_EQ(scnLoaderRegistrySetCurrent(other), 0);
    EXPECT_EQ(scnLoaderRegistryGetCurrent(), registry);
    // Keys are four letters with the first in the highest byte: 0x4E4C4946 reads "NLIF", and the
    // two below read "DDM " and "DDS ".
    EXPECT_EQ(scnLoaderRegistryFind(registry, 0x4E4C4946u), scnCreateNlHolders);
    EXPECT_EQ(scnLoaderRegistryFind(registry, 0x44444D20u), scnCreateDdmHolder);
    EXPECT_EQ(scnLoaderRegistryFind(registry, 0x44445320u), scnCreateDdsHolder);

    EXPECT_EQ(scnLoaderRegistryAdd(other, MakeNothing, TagA), 1);
    EXPECT_EQ(scnLoaderRegistryAdd(other, MakeNothing, TagB), 1);
    EXPECT_EQ(scnLoaderRegistryAdd(other, MakeNothing, TagA), 0);
    EXPECT_EQ(scnLoaderRegistryAdd(other, nullptr, TagA), 0);
    EXPECT_EQ(scnLoaderRegistryFind(other, 15), MakeNothing);
    // 20 is a further multiple of 5, like the stored 10 and 15, so a miss must come from comparing
    // tags and not from the bucket alone.
    EXPECT_EQ(scnLoaderRegistryFind(other, 20), nullptr);

    EXPECT_EQ(scnNodeFactoryAdd(factory, MakeNode, TypeThree), 1);
    EXPECT_EQ(scnNodeFactoryAdd(factory, MakeNode, TypeThree), 0);
    EXPECT_EQ(scnNodeFactoryFind(factory, 3), MakeNode);
    // The library's own node types: object 0, camera 5, light 7, primitive 8.
    for (int32_t type : {0, 5, 7, 8}) EXPECT_NE(scnNodeFactoryFind(factory, type), nullptr) << type;
    EXPECT_EQ(scnNodeFactoryFind(factory, 6), nullptr);

    // A record the heap cannot supply is not stored and not reported as stored.
    ScnHeap* heap = scnHeapGetCurrent();
    // Taking the heap away makes the record's allocation fail. It is put back right after the
    // call, before anything else needs memory.
    scnHeapSetCurrent(nullptr);
    EXPECT_EQ(scnNodeFactoryAdd(factory, MakeNode, [] { return int32_t(9); }), 0);
    scnHeapSetCurrent(heap);
    EXPECT_EQ(scnNodeFactoryFind(factory, 9), nullptr);

    // Unregistering clears both current pointers but does not delete the objects; they still
    // belong to the test, which deletes them below.
    EXPECT_EQ(scnUnregisterLoaders(), 1);
    EXPECT_EQ(scnLoaderRegistryGetCurrent(), nullptr);
    EXPECT_EQ(scnNodeFactoryGetCurrent(), nullptr);
    delete factory;
    delete other;
    delete registry;
}

// What the installed effect hooks were called with, in order (null: removal of all).
std::vector<std::pair<char, void (*)(int32_t)>>& EffectHookCalls() {
    // The list lives as long as the program, so a test has to clear it before counting calls.
    static std::vector<std::pair<char, void (*)(int32_t)>> calls;
    return calls;
}
void RecordAdd(void (*hook)(int32_t)) { EffectHookCalls().push_back({'+', hook}); }
void RecordRemove(void (*hook)(int32_t)) { EffectHookCalls().push_back({'-', hook}); }

TEST_F(ScnSystemTest, LoadersAddTheSpriteResetAsAnEffectBranchHookWhenInstalled) {
    ScnLoaderRegistry* registry = new ScnLoaderRegistry;
    ScnNodeFactory* factory = new ScnNodeFactory(16);
    EffectHookCalls().clear();
    const ScnEffectHooks hooks = {RecordAdd, RecordRemove};
    // The hooks are a local object. They are uninstalled with null further down, before the object
    // goes out of scope.
    scnSetEffectHooks(&hooks);
    EXPECT_EQ(scnRegisterLoaders(registry, factory), 1);
    // Fatal, because the next lines index the first call.
    ASSERT_EQ(EffectHookCalls().size(), 1u);
    EXPECT_EQ(EffectHookCalls()[0].first, '+');
    EXPECT_NE(EffectHookCalls()[0].second, nullptr);  // the sprite reset
    EXPECT_EQ(scnUnregisterLoaders(), 1);
    ASSERT_EQ(EffectHookCalls().size(), 2u);
    EXPECT_EQ(EffectHookCalls()[1].first, '-');
    // Null asks for the removal of all hooks, so the reset added at registration is not named
    // again.
    EXPECT_EQ(EffectHookCalls()[1].second, nullptr);

    // Without the effect runtime neither call reaches anything.
    scnSetEffectHooks(nullptr);
    // The same registry and factory can be registered again after an unregister. The count of 2
    // below shows that neither call reached a hook.
    EXPECT_EQ(scnRegisterLoaders(registry, factory), 1);
    EXPECT_EQ(scnUnregisterLoaders(), 1);
    EXPECT_EQ(EffectHookCalls().size(), 2u);
    delete factory;
    delete registry;
}

TEST_F(ScnSystemTest, DrawFlagPairTableHoldsAtMost512Pairs) {
    // 513 pairs, one over the limit, closed by a pair of all-ones words that ends the table and is
    // not counted.
    std::vector<XgShaderFlagPair> table(513, XgShaderFlagPair{0x10000u, 0});
    table.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
    const XgShaderFlagPair* before = scnGetShaderFlagTable();
    EXPECT_EQ(scnSetShaderFlagTable(table.data()), 0);  // 513 pairs
    // A refused table leaves the former one installed.
    EXPECT_EQ(scnGetShaderFlagTable(), before);
    // Starting one pair later leaves 512 before the end marker, the largest table accepted.
    EXPECT_EQ(scnSetShaderFlagTable(table.data() + 1), 1);  // 512 pairs
    EXPECT_EQ(scnGetShaderFlagTable(), table.data() + 1);
    EXPECT_EQ(scnSetShaderFlagTable(nullptr), 0);
    EXPECT_EQ(scnCollectShaderKeys(nullptr), -1);
    static const XgShaderFlagPair empty[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}};  // outlives the test
    // The library keeps the pointer and not a copy, so the table is changed to a static one before
    // the local vector dies. A table with just the end marker is valid.
    EXPECT_EQ(scnSetShaderFlagTable(empty), 1);
}

struct Pof0Case {
    const char* name;
    std::vector<uint8_t> entries;
    std::vector<uint32_t> relocated;  // byte offsets of the words that change
};

TEST_F(ScnSystemTest, Pof0ListsRelocateTheListedWords) {
    // The top two bits of an entry give its size: 01 for one byte, 10 for two, 11 for four. The
    // remaining bits times 4 are the distance from the previous word. So 0x41 gives 4 and 0x42
    // adds 8 to reach 12; 0x80 0x40 gives 64 * 4 = 256; 0xC0000100 gives 256 * 4 = 1024.
    const Pof0Case cases[] = {
        {"empty", {}, {}},
        {"one-byte", {0x41, 0x42}, {4, 12}},
        {"two-byte", {0x80, 0x40}, {256}},
        {"four-byte", {0xC0, 0x00, 0x01, 0x00}, {1024}},
    };
    constexpr size_t kBlock = 2048;
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(kBlock, 0));
    ASSERT_NE(block, nullptr);
    for (const Pof0Case& c : cases) {
        // Each word holds half its own offset, 6 at offset 12 for example, so a relocation of the
        // wrong word shows up as a wrong value.
        for (size_t i = 0; i < kBlock; i += 4) KoChunkStore32(block + i, uint32_t(i / 2));
        std::vector<uint8_t> original(block, block + kBlock);
        // Four bytes are kept free for the length word, which is stored once the final size is
        // known.
        std::vector<uint8_t> list(4, 0);
        list.insert(list.end(), c.entries.begin(), c.entries.end());
        list.push_back(0);
        while (list.size() % 4 != 0) list.push_back(0);
        // The length counts its own four bytes, the zero end byte and the padding: two entry bytes
        // give 4 + 2 + 1 = 7, rounded up to 8. An empty list is just the length word, so 4.
        KoChunkStore32(list.data(), c.entries.empty() ? 4 : uint32_t(list.size()));
        ASSERT_EQ(scnApplyPof0(block, list.data(), kBlock, list.size()), 1) << c.name;
        for (size_t i = 0; i < kBlock; i += 4) {
            const bool listed = std::find(c.relocated.begin(), c.relocated.end(), i) != c.relocated.end();
            // A listed word gains the block's address, cut to 32 bits; the others must stay as
            // they were.
            const uint32_t want = uint32_t(i / 2) + (listed ? uint32_t(reinterpret_cast<uintptr_t>(block)) : 0u);
            ASSERT_EQ(KoChunkLoad32(block + i), want) << c.name << " offset " << i;
        }
        // Revert subtracts the address again, and the comparison with the copy covers the whole
        // block, not just the listed words.
        EXPECT_EQ(scnRevertPof0(block, list.data()), 1);
        EXPECT_EQ(std::memcmp(block, original.data(), kBlock), 0) << c.name;
    }
    // A word outside the block, or a list running past its bytes, is refused untouched.
    const uint8_t outside[8] = {8, 0, 0, 0, 0xC0, 0x00, 0x10, 0x00};
    std::vector<uint8_t> before(block, block + kBlock);
    // The entry 0xC0001000 means 4096 words, which is byte 16384 and far beyond the 2048-byte
    // block.
    EXPECT_EQ(scnApplyPof0(block, outside, kBlock, sizeof outside), 0);
    // The length word claims 64 bytes while 8 are passed in. The entry 0x41 would be valid by
    // itself, so the refusal comes from the length.
    const uint8_t longList[8] = {64, 0, 0, 0, 0x41, 0, 0, 0};
    EXPECT_EQ(scnApplyPof0(block, longList, kBlock, sizeof longList), 0);
    EXPECT_EQ(std::memcmp(block, before.data(), kBlock), 0);
    EXPECT_EQ(scnApplyPof0(nullptr, outside, kBlock, sizeof outside), 0);
    EXPECT_EQ(scnRevertPof0(block, nullptr), 0);
    KoHeapFree(block, 0);
}

TEST_F(ScnSystemTest, Pof0BuilderWritesTheListsOfTheTable) {
    // Distances are written in words and in the shortest form. For 0, 4, 300 they are 0 (0x40), 1
    // (0x41) and 296 / 4 = 74, which exceeds the 63 of a one-byte entry and becomes 0x80 0x4A. The
    // second case fills up with zeros.
    const struct {
        std::vector<uint32_t> offsets;
        std::vector<uint8_t> bytes;  // after the length word
    } cases[] = {
        {{0, 4, 300}, {0x40, 0x41, 0x80, 0x4A}},
        {{0, 4}, {0x40, 0x41, 0x00, 0x00}},
    };
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(512, 0));
    for (const auto& c : cases) {
        std::memset(block, 0, 512);
        ScnPof0Builder* builder = new ScnPof0Builder(block);
        ASSERT_NE(builder, nullptr);
        for (uint32_t offset : c.offsets) EXPECT_EQ(builder->AddAddress(block + offset), 1);
        EXPECT_EQ(builder->AddAddress(block + c.offsets[0]), 0);  // already listed
        // A null address counts as handled and returns 1, but nothing is listed: the size below is
        // still 8.
        EXPECT_EQ(builder->AddAddress(nullptr), 1);
        // Fatal, because Write fills the 8-byte array below and a larger list would run past it.
        // Both cases give 8: 4 + 4 bytes, and 4 + 2 padded.
        ASSERT_EQ(builder->GetSize(), 8u);
        uint8_t list[8];
        ASSERT_EQ(builder->Write(list), 1);
        EXPECT_EQ(KoChunkLoad32(list), 8u);
        EXPECT_EQ(std::vector<uint8_t>(list + 4, list + 8), c.bytes);
        delete builder;
    }
    // AddPointer turns a stored address into an offset.
    KoChunkStore32(block + 16, uint32_t(reinterpret_cast<uintptr_t>(block)) + 40);
    ScnPof0Builder* builder = new ScnPof0Builder(block);
    EXPECT_EQ(builder->AddPointer(8), 1);  // zero word: nothing listed
    EXPECT_EQ(builder->AddPointer(16), 1);
    // The word held the block's address plus 40. AddPointer rewrites it in the block itself, so
    // the data is changed before any list is written.
    EXPECT_EQ(KoChunkLoad32(block + 16), 40u);
    delete builder;
    // Without a block the builder can still be created, but it has size 0 and refuses addresses.
    ScnPof0Builder* invalid = new ScnPof0Builder(nullptr);
    EXPECT_EQ(invalid->GetSize(), 0u);
    EXPECT_EQ(invalid->AddAddress(block), 0);
    delete invalid;
    KoHeapFree(block, 0);
}

TEST_F(ScnSystemTest, SceneCameraStackAndLights) {
    ScnScene* scene = scnGetDefaultScene();
    ScnCamera* camera = scene->m_Camera;
    const float origin[3] = {0, 0, 0};
    float mapped[3];
    xggldMatTransformPoint(mapped, camera->GetViewMatrix(), origin);
    EXPECT_FLOAT_EQ(mapped[0], 0.0f);
    EXPECT_FLOAT_EQ(mapped[1], 0.0f);
    EXPECT_FLOAT_EQ(mapped[2], -200.0f);

    float x = 0, y = 0;
    // The origin is straight ahead of the default camera, so it lands in the middle of the
    // 1024-wide screen.
    ASSERT_EQ(scene->ProjectToScreen(origin, 0.0f, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 512.0f);
    EXPECT_FLOAT_EQ(y, 384.0f);
    const float behind[3] = {0, 0, 200};  // at the eye: depth 0
    EXPECT_EQ(scene->ProjectToScreen(behind, 0.0f, &x, &y), 0);

    // A roll turns into a new up vector; the stored roll reads 0.
    float upBefore[4], upAfter[4];
    camera->GetUp(upBefore);
    camera->SetRoll(16384);
    camera->GetUp(upAfter);
    EXPECT_EQ(camera->GetRoll(), 0);
    EXPECT_GT(std::fabs(upAfter[0] - upBefore[0]) + std::fabs(upAfter[1] - upBefore[1]), 0.5f);
    // The roll marked the camera as changed, and this call takes the mark.
    EXPECT_EQ(camera->TakeChanged(), 1);

    // The current scene's projection and matrix (both identity here).
    const float point[3] = {1.0f, 1.0f, -2.0f};
    ASSERT_EQ(scnProjectToScreen(nullptr, point, &x, &y), 1);
    // Dividing by the z of -2 gives -0.5 for x and y. On screen x is 512 - 0.5 * 512 = 256, while
    // y grows downwards and becomes 384 + 0.5 * 384 = 576.
    EXPECT_FLOAT_EQ(x, 256.0f);
    EXPECT_FLOAT_EQ(y, 576.0f);
    // Without a current scene there is no projection to use, so the call fails. The scene is put
    // back at once for the rest of the test.
    scnSceneSetCurrent(nullptr);
    EXPECT_EQ(scnProjectToScreen(nullptr, point, &x, &y), 0);
    scnSceneSetCurrent(scene);

    ScnScene* small = new ScnScene(2, 3);
    ASSERT_NE(small, nullptr);
    // A stack of 2 starts with its base matrix in place, so one push fits and the second gives
    // null. Likewise one pop works and the base cannot be removed.
    EXPECT_NE(small->PushMatrix(), nullptr);
    EXPECT_EQ(small->PushMatrix(), nullptr);
    EXPECT_NE(small->PopMatrix(), nullptr);
    EXPECT_EQ(small->PopMatrix(), nullptr);
    for (int i = 0; i < 3; ++i) {
        ScnLightSlot* slot = small->FindFreeLight();
        ASSERT_NE(slot, nullptr) << i;
        // FindFreeLight does not reserve the slot. Without setting inUse here the loop would get
        // the same slot each time.
        slot->inUse = 1;
    }
    EXPECT_EQ(small->FindFreeLight(), nullptr);
    // The background colour has a word of its own.
    small->m_BackgroundColor = 0xFF00FF00u;
    EXPECT_EQ(small->m_ViewportWidth, 1024u);
    small->SetFlags(0xFFFFFFFFu);
    // Asking for all flags shows which ones reach the shadow features: just the bits of
    // 0x80000CC0.
    EXPECT_EQ(small->m_ShadowFeatures[0], 0x80000CC0u);
    delete small;
}

TEST_F(ScnSystemTest, NodeDefaultsAndColours) {
    ScnDrawNode* node = new ScnDrawNode;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::string(node->GetTag(), 4), "SBPM");
    EXPECT_EQ(node->GetCameraDistance(nullptr), -1.0f);
    EXPECT_EQ(node->GetViewDepth(nullptr), -1.0f);
    EXPECT_EQ(node->GetTextureIndex(), -1);
    EXPECT_EQ(node->GetMotionFrame(0), 0.0f);
    EXPECT_EQ(node->Attach(nullptr), 0);
    node->SetMotionFrame(2, 4.5f);
    EXPECT_EQ(node->GetMotionFrame(2), 4.5f);
    // A bad slot is ignored on writing and reads as 0, so it cannot disturb the other motion
    // frames.
    node->SetMotionFrame(9, 1.0f);  // no such slot
    EXPECT_EQ(node->GetMotionFrame(9), 0.0f);
    node->SetBlendParams(0.25f, 0.75f);
    EXPECT_EQ(node->GetBlendParam(), 0.25f);
    EXPECT_EQ(node->GetBlendWeight(), 0.75f);

    // The cases build on each other, so their order matters: 3 replaces the colour, 0 multiplies,
    // 1 adds, 7 changes nothing and 2 subtracts. For the second component that gives 0.2, 0.04,
    // 0.24, 0.24 and 0.04.
    const struct {
        int32_t operation;
        float expected[4];
    } cases[] = {
        {3, {0.1f, 0.2f, 0.3f, 0.4f}},
        {0, {0.1f * 0.1f, 0.2f * 0.2f, 0.3f * 0.3f, 0.4f * 0.4f}},
        {1, {0.1f * 0.1f + 0.1f, 0.2f * 0.2f + 0.2f, 0.3f * 0.3f + 0.3f, 0.4f * 0.4f + 0.4f}},
        {7, {0.1f * 0.1f + 0.1f, 0.2f * 0.2f + 0.2f, 0.3f * 0.3f + 0.3f, 0.4f * 0.4f + 0.4f}},
        {2, {0.1f * 0.1f, 0.2f * 0.2f, 0.3f * 0.3f, 0.4f * 0.4f}},
    };
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (const auto& c : cases) {
        node->CombineColor(c.operation, colour);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(node->m_Color[i], c.expected[i]) << c.operation;
    }
    // The second colour is stored apart from the first. Operation 3 copies it, so the bytes can be
    // compared exactly.
    node->CombineColor2(3, colour);
    EXPECT_EQ(std::memcmp(node->m_Color2, colour, sizeof colour), 0);
    delete node;
}

// A drawable node that logs its draws.
std::vector<std::string> g_Draws;
// Logs the pass number it is given, so the joined text "12" stands for pass 1 followed by pass 2.
class LoggingNode : public ScnDrawNode {
public:
    void Draw(int32_t pass) override { g_Draws.push_back(std::to_string(pass)); }
};

TEST(ScnNodePassTest, PassProtocolThroughTheDrawList) {
    testkit::GraphicsSession session;
    ASSERT_TRUE(session.Ok());
    XgDrawList* list = session.DrawList();
    // The two strings are the passes drawn in the opaque and the translucent half. In mode 2 the
    // passes are split, "1" and "2"; flag 0x20 keeps them together in one half, and adding 0x8
    // moves that half to the translucent side. Mode 4 draws in the opaque half alone, mode 8 in
    // the translucent half alone, and mode 16 in neither.
    const struct {
        uint8_t mode;
        uint32_t flags;
        const char* opaque;
        const char* translucent;
    } cases[] = {
        {1, 0x8, "", "2"}, {2, 0x28, "", "12"}, {2, 0x0, "1", "2"}, {2, 0x20, "12", ""},
        {16, 0x0, "", ""}, {4, 0x8, "1", ""},   {8, 0x0, "", "2"},
    };
    for (const auto& c : cases) {
        LoggingNode* node = new LoggingNode;
        // Mode and flags are set before the node is added and the list sorted, so both steps see
        // the values under test.
        node->m_PassMode = c.mode;
        node->m_DrawFlags = c.flags;
        ASSERT_EQ(xgDrawListAdd(list, node), 1);
        xgDrawListSort(list, nullptr);
        // Draws one half of the list and returns its passes as text. The log is global and is
        // cleared first, so the halves do not mix.
        auto run = [&](bool opaque) {
            g_Draws.clear();
            if (opaque)
                xgDrawListDrawFirst(list, 0.0f, 1);
            else
                xgDrawListDrawSecond(list, 0.0f, 0);
            std::string text;
            for (const std::string& d : g_Draws) text += d;
            return text;
        };
        EXPECT_EQ(run(true), c.opaque) << "mode " << int(c.mode) << " flags " << c.flags;
        EXPECT_EQ(run(false), c.translucent) << "mode " << int(c.mode) << " flags " << c.flags;
        // The list is emptied before the node is deleted, since the next case reuses it and it
        // would otherwise still hold the old pointer.
        xgDrawListClear(list);
        delete node;
    }
}

}  // namespace
