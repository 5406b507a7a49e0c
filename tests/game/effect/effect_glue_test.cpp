// The game's effect glue (track, registry, set lists), the effect holder
// with its virtual resources, and the shared holder cache, over generated
// effect data and banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/bank/data_bank.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_chunk.h"
#include "scene/scn_holder.h"
#include "tools/nl_camera_light_writer.h"
#include "tests/game/effect/effect_fixture.h"
#include "tools/effect_writer.h"
#include "tools/sample_banks.h"

namespace {

std::vector<uint8_t> Abda(int32_t effects = 1, float endTime = -1.0f) {
    ToolAbda abda = ToolSimpleQuadEffect(2.0f, 2.0f, 0.0f, endTime);
    abda.effects[0].nodes[0].leaves[0].minLife = 3.0f;  // one leaf for three frames
    for (int32_t i = 1; i < effects; ++i) abda.effects.push_back(abda.effects[0]);
    return ToolWriteAbda(abda);
}
std::vector<uint8_t> Abrs(const std::vector<uint32_t>& ids) {
    std::vector<ToolAbrsItem> items;
    for (uint32_t id : ids) items.push_back({{}, id});
    return ToolWriteAbrs(items);
}

using EffectGlueTest = GameEffectTest;

TEST_F(EffectGlueTest, RegistryHoldsTheBuiltClassesOfTheList) {
    ASSERT_EQ(CEffectModuleRegistry::GetListLength(), 106u);
    EXPECT_EQ(CEffectModuleRegistry::GetListId(0), 0u);
    EXPECT_EQ(CEffectModuleRegistry::GetListId(13), 810001u);
    EXPECT_EQ(CEffectModuleRegistry::GetListId(105), 810004u);
    VqModuleRegistry* registry = CEffectModuleRegistry::Get();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(VqGetDefaultRegistry(), registry);
    for (uint32_t id :
         {0u, 105u, 373u, 611u, 101u, 103u, 200u, 207u, 60u, 612u, 5300u, 710u, 810004u, 120u, 230u, 500u, 501u, 502u})
        EXPECT_NE(registry->Find(id), nullptr) << id;
    CEffectModuleRegistry::Destroy();
    EXPECT_EQ(CEffectModuleRegistry::Get(), nullptr);
}

TEST_F(EffectGlueTest, NamesPickTheirList) {
    const struct {
        const char* name;
        int32_t list;
    } cases[] = {{"hit_o.abd", 1}, {"gun_c.abd", 2}, {"gun_x.abd", 0}, {"guno.abd", 0},
                 {"_o.ab", 0},     {"a_o.abd", 1},   {"", 0},          {"boom.abd", 0}};
    for (const auto& c : cases) EXPECT_EQ(CEffectSetList::ListOfName(c.name), c.list) << c.name;
}

TEST_F(EffectGlueTest, ReloadKeepsOneSetAndRenewReplays) {
    CEffectSetList list;
    list.Init(CEffectModuleRegistry::Get());
    const std::vector<uint8_t> abda = Abda(2), abrs = Abrs({});
    CEffectSet* first = list.LoadByName(LowCopy(abda), abda.size(), LowCopy(abrs), abrs.size(), "fire_o.abd", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.heads[1], first);
    EXPECT_EQ(first->count, 2u);
    CEffectSet* again = list.LoadByName(LowCopy(abda), abda.size(), LowCopy(abrs), abrs.size(), "fire_o.abd", 1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->next, nullptr);
    // The same name in another list is another set.
    CEffectSet* other = list.LoadInto(0, LowCopy(abda), abda.size(), LowCopy(abrs), abrs.size(), "fire_o.abd", 1);
    EXPECT_NE(other, first);
    EXPECT_EQ(list.heads[0], other);
    EXPECT_EQ(list.GetTrack(1, 1), first->tracks[1]);
    EXPECT_EQ(list.GetTrack(1, 2), nullptr);
    EXPECT_EQ(list.GetTrack(2, 0), nullptr);

    // Played to its end without renewing, every track finishes.
    int32_t finished = 0;
    for (int i = 0; i < 10; ++i) {
        list.Advance(1.0f, 0);
        list.Update();
        finished = list.IsAllFinished();  // polled every frame, as owners do
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(list.GetTrack(1, 0)->GetElapsed(), 10.0f);
    // With renew the ended track is replaced at once by a fresh one.
    list.Advance(1.0f, 1);
    EXPECT_EQ(list.GetTrack(1, 0)->GetElapsed(), 0.0f);
    list.Update();
    EXPECT_EQ(list.IsAllFinished(), 0);
    list.ReleaseAll();
    EXPECT_EQ(list.heads[0], nullptr);
    EXPECT_EQ(list.heads[1], nullptr);
}

TEST_F(EffectGlueTest, VariantPicksTheCategoryOfItsTextures) {
    // Texture 504 of category 10: with variant 3 from category 20's list
    // (bank 109, entry 14 + 3), with -1 from category 10's (bank 107, 16 + 3).
    for (int32_t bank : {107, 109}) {
        ToolBankWriter writer;
        writer.AddEmpty(0);
        LoadBank(bank, writer);
        CDataBank::Release("test", bank);
        RunFrames();
    }
    ASSERT_EQ(CDataBank::IsLoaded(109), false);
    const std::vector<uint8_t> abda = Abda(), abrs = Abrs({10010504u});
    const struct {
        int32_t variant;
        const char* text;
        int32_t bank;
    } cases[] = {{3, "(bank:109)(data:17)", 109}, {-1, "(bank:107)(data:19)", 107}};
    for (const auto& c : cases) {
        CAvpDiamante holder(0);
        TakePrinted();
        testing::internal::CaptureStderr();
        ASSERT_EQ(holder.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), c.variant), 1);
        const std::string err = testing::internal::GetCapturedStderr() + TakePrinted();
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
        // The bank was requested by the holder and loaded at once.
        EXPECT_EQ(holder.GetRequestedBank(0), c.bank);
        EXPECT_TRUE(CDataBank::IsLoaded(c.bank));
        EXPECT_EQ(holder.GetSlotCount(), 0);
        holder.Unload();
        RunFrames();
        EXPECT_EQ(CDataBank::GetRefCount(c.bank), 0);
    }
}

TEST_F(EffectGlueTest, SixtyFourSlotsBindTheFirstItems) {
    ToolBankWriter writer;
    writer.AddEmpty(0);
    LoadBank(161, writer);
    std::vector<uint32_t> ids;
    for (uint32_t i = 1; i <= 70; ++i) ids.push_back(10000000u + i);  // category 10 models 1 to 70
    ids.push_back(99000001u);                                         // no such category
    const std::vector<uint8_t> abda = Abda(), abrs = Abrs(ids);
    CAvpDiamante holder(1);
    ASSERT_EQ(holder.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), -1), 1);
    EXPECT_EQ(holder.GetSlotCount(), 64);
    VqDataBank* bank = holder.GetDataBank();
    ASSERT_NE(bank, nullptr);
    for (int32_t i = 0; i < 71; ++i) EXPECT_EQ(bank->GetItem(i) != nullptr, i < 64) << i;
    EXPECT_EQ(holder.GetSlotKind(0), 0x4E4C4F42u);
    EXPECT_EQ(CDataBank::GetRefCount(161), 2);
    holder.Unload();
    EXPECT_EQ(CDataBank::GetRefCount(161), 1);
    EXPECT_EQ(CAvpDiamante::GetTableSize(), 537);

    // Kinds above 3 and numbers outside a list stay unbound.
    const std::vector<uint8_t> odd = Abrs({10040001u, 10000999u, 50020001u});
    CAvpDiamante other(0);
    ASSERT_EQ(other.LoadBlocks(abda.data(), abda.size(), odd.data(), odd.size(), -1), 1);
    EXPECT_EQ(other.GetSlotCount(), 1);  // only the motion of category 50
    EXPECT_EQ(other.GetDataBank()->GetItem(0), nullptr);
    EXPECT_EQ(other.GetDataBank()->GetItem(1), nullptr);
    EXPECT_EQ(other.GetSlotKind(0), 0x4E4C4D4Fu);  // "NLMO"
    EXPECT_EQ(other.GetRequestedBank(0), 188);
}

// A virtual camera (category 50, kind 3, number 1: bank 188 entry 10) is
// bound with the entry's camera header, so the camera nodes that play it
// have a camera to move: its type and the word of its parameters.
TEST_F(EffectGlueTest, AVirtualCameraCarriesItsEntrysHeader) {
    ToolBankWriter writer;
    for (int32_t i = 0; i < 10; ++i) writer.AddEmpty(0);
    ASSERT_EQ(writer.Add(0, "HCAM", NlSampleCameraMotion(40.0f, 20.0f)), 10);
    LoadBank(188, writer);
    const std::vector<uint8_t> abda = Abda(), abrs = Abrs({50030001u});
    CAvpDiamante holder(0);
    ASSERT_EQ(holder.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), -1), 1);
    ASSERT_EQ(holder.GetSlotCount(), 1);
    EXPECT_EQ(holder.GetSlotKind(0), 0x4E4C4341u);  // "NLCA"
    auto* camera = dynamic_cast<ScnCameraHolder*>(holder.GetSlotObject(0));
    ASSERT_NE(camera, nullptr);
    auto* entry = dynamic_cast<XgCameraMotion*>(CDataBank::GetEntry(188, 10));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->m_Pair, nullptr);
    EXPECT_EQ(camera->m_Motion, entry->m_Pair->motion);
    ASSERT_NE(camera->m_Camera, nullptr);
    EXPECT_EQ(camera->m_OwnsCamera, 1);
    uint32_t header[2] = {};
    std::memcpy(header, camera->m_Camera, sizeof header);
    EXPECT_EQ(header[0], 255u);
    EXPECT_EQ(std::memcmp(camera->m_Camera, entry->m_Pair->object, sizeof header), 0);
    EXPECT_NE(header[1], 0u);  // the entry's parameters
    holder.Unload();
    RunFrames();
}

TEST_F(EffectGlueTest, HolderRefusesBlocksLongerThanTheirEntry) {
    const std::vector<uint8_t> abda = Abda(), abrs = Abrs({});
    CAvpDiamante holder(1);
    TakePrinted();
    testing::internal::CaptureStderr();
    EXPECT_EQ(holder.LoadBlocks(abda.data(), abda.size() - 8, abrs.data(), abrs.size(), -1), 0);
    EXPECT_NE((testing::internal::GetCapturedStderr() + TakePrinted()).find("[Vqk][Err]"), std::string::npos);
    EXPECT_EQ(holder.IsLoaded(), 0);
    EXPECT_EQ(holder.IsFinished(), 1);
    // Without create tracks a loaded holder plays nothing.
    CAvpDiamante quiet(0);
    ASSERT_EQ(quiet.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), -1), 1);
    EXPECT_EQ(quiet.IsFinished(), 1);
    EXPECT_EQ(quiet.GetTrackCount(), 0u);
    // With tracks and the loop flag, an ended effect is renewed.
    ASSERT_EQ(holder.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), -1), 1);
    EXPECT_EQ(holder.GetTrackCount(), 1u);
    for (int i = 0; i < 12; ++i) {
        holder.Advance();
        holder.Update();
    }
    EXPECT_GE(holder.GetRenewCount(), 1);
}

class CacheTest : public GameEffectTest {
protected:
    void SetUp() override {
        GameEffectTest::SetUp();
        for (int32_t id : {320, 466}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleEffectBank(id, &bank, false));
            LoadBank(id, bank);
        }
        CAvpDiamanteCache::Create();
    }
    void TearDown() override {
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        GameEffectTest::TearDown();
    }
};

// The sample's common fighter effects (320: hits, knocks, the stagger and
// fighter effects that follow a fighter all fight) and the stage's shot
// marks and sparks (466: 4-17) are marks at the size of a fighter's flash,
// the never-ending ones smaller still: at the size of effect 0 they laid
// white sheets over the opponent and the wall behind it.
TEST_F(CacheTest, TheFightersAndShotsEffectsAreMarksNotSheets) {
    CAvpDiamanteCache::Add(466, 0, 1);
    CAvpDiamanteCache::Add(320, 0, 1);
    auto widest = [](int32_t bankId, int32_t effect) {
        VqDataBank* bank = CAvpDiamanteCache::Find(bankId, -1)->GetDataBank();
        float widest = 0.0f;
        EXPECT_EQ(bank->SelectEffect(effect), 1);
        for (int32_t node = 0; bank->SelectNode(node); ++node)
            for (int32_t leaf = 0; bank->SelectLeaf(leaf); ++leaf)
                widest = std::max({widest, bank->GetLeaf()->halfWidth, bank->GetLeaf()->halfHeight});
        return widest;
    };
    ASSERT_NE(CAvpDiamanteCache::Find(320, -1), nullptr);
    ASSERT_NE(CAvpDiamanteCache::Find(466, -1), nullptr);
    // The shot trails' tracers start at the shooter's gun, before the
    // player's camera, and the line task widens them three times.
    for (int32_t effect = 2; effect <= 6; ++effect) EXPECT_LE(widest(320, effect), kSampleShotTrailSize) << effect;
    for (int32_t effect = 8; effect <= 25; ++effect) {
        const bool endless = effect == 22 || effect == 23 || effect == 25;
        EXPECT_LE(widest(320, effect), endless ? kSampleFighterGlintSize : kSampleFighterEffectSize) << effect;
    }
    for (int32_t effect = 4; effect <= 17; ++effect) EXPECT_LE(widest(466, effect), kSampleFighterEffectSize) << effect;
    // The gimmicks' metal spark is a glint that soon ends: the crane's girder
    // swings close to the camera, where a flash-sized mark whitened the sight.
    EXPECT_LE(widest(466, kSampleGimmickSparkEffect), kSampleFighterGlintSize);
    VqDataBank* stage = CAvpDiamanteCache::Find(466, -1)->GetDataBank();
    ASSERT_EQ(stage->SelectEffect(kSampleGimmickSparkEffect), 1);
    EXPECT_GT(stage->GetEffect()->endTime, 0.0f);
    EXPECT_LE(stage->GetEffect()->endTime, 15.0f);
    // Effect 0 is still the wide quad the effect tests draw over the screen.
    EXPECT_GT(widest(466, 0), 4.0f * kSampleFighterEffectSize);
}

TEST_F(CacheTest, CountsUsesAndFindsByBank) {
    CAvpDiamanteCache::Add(466, 0, 1);
    CAvpDiamanteCache::Add(320, 0, 1);
    CAvpDiamante* holder = CAvpDiamanteCache::Find(320, 0);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->IsLoaded(), 1);
    // Bank 320 holds the quad and particle effects, the line effects up to 6,
    // the particle, flare and band effect and the fighters' effects 8 to 25.
    EXPECT_EQ(holder->GetTrackCount(), 26u);
    EXPECT_EQ(CAvpDiamanteCache::Find(320, -1), holder);
    EXPECT_NE(CAvpDiamanteCache::Find(466, -1), holder);
    // Bank 466 up to the boss's explosions 19 and 20.
    ASSERT_NE(CAvpDiamanteCache::Find(466, -1), nullptr);
    EXPECT_EQ(CAvpDiamanteCache::Find(466, -1)->GetTrackCount(), 21u);
    EXPECT_EQ(CAvpDiamanteCache::Find(320, 5), nullptr);

    // Add twice, release once: kept; the second release destroys it.
    CAvpDiamanteCache::Add(320, 0, 1);
    EXPECT_EQ(CAvpDiamanteCache::GetUseCount(320, 0), 2);
    CAvpDiamanteCache::Release(320, 0);
    EXPECT_EQ(CAvpDiamanteCache::Find(320, 0), holder);
    CAvpDiamanteCache::Release(320, 7);  // not cached: nothing
    CAvpDiamanteCache::Release(-1, 0);
    EXPECT_EQ(CAvpDiamanteCache::GetUseCount(320, 0), 1);
    CAvpDiamanteCache::Release(320, 0);
    EXPECT_EQ(CAvpDiamanteCache::Find(320, 0), nullptr);
    CAvpDiamanteCache::Add(-5, 0, 1);
    EXPECT_EQ(CAvpDiamanteCache::Find(-5, -1), nullptr);
}

TEST_F(CacheTest, ThirtyThirdPairIsNotCached) {
    testing::internal::CaptureStderr();
    for (int32_t item = 0; item < 32; ++item) CAvpDiamanteCache::Add(320, item, 1);
    CAvpDiamanteCache::Add(320, 32, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(CAvpDiamanteCache::Find(320, 31), nullptr);
    EXPECT_EQ(CAvpDiamanteCache::Find(320, 32), nullptr);
    CAvpDiamanteCache::ReleaseAll();
    EXPECT_EQ(CAvpDiamanteCache::Find(320, -1), nullptr);
}

}  // namespace
