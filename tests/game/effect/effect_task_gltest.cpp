// An effect task from the holder cache drawn in layer 4 under Mesa and read
// back: the sample effect bank's quad covers the centre of the screen, and
// its particle effect draws the same pixels for the same rand seed.
#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/bank/data_bank.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "graphics/xg_model.h"
#include "scene/scn_holder.h"
#include "tools/effect_writer.h"
#include "tests/game/effect/effect_task_gl_fixture.h"

namespace {

class CachedEffectGLTest : public EffectTaskGLTest {
protected:
    // Frames of one looping effect task; the screen of the last one.
    std::vector<std::vector<int>> Play(int32_t effect, int frames) {
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        GameTaskCreate<TEffectTaskLoop>(root, CAvpDiamanteCache::Find(466, -1), effect);
        RenderFrames(&system, frames);
        std::vector<std::vector<int>> rows = Screen();
        delete root;
        return rows;
    }
};

TEST_F(CachedEffectGLTest, CachedEffectDrawsInLayer4) {
    LoadSampleEffectBank(466);
    CAvpDiamanteCache::Add(466, 0, 1);
    ASSERT_NE(CAvpDiamanteCache::Find(466, 0), nullptr);
    ASSERT_EQ(CAvpDiamanteCache::Find(466, 0)->IsLoaded(), 1);

    const std::vector<std::vector<int>> quad = Play(0, 3);
    EXPECT_THAT(Pixel(kWidth / 2, kHeight / 2), NearColor(255, 255, 255));
    EXPECT_LT(Pixel(2, 2)[0], 128);  // the layer's clear colour around it
    EXPECT_GT(Lit(quad), 0);

    std::srand(11);
    const std::vector<std::vector<int>> first = Play(1, 12);
    std::srand(11);
    const std::vector<std::vector<int>> second = Play(1, 12);
    EXPECT_GT(Lit(first), 0);
    EXPECT_EQ(first, second);
}

// A virtual model (category 50, kind 0, number 100: bank 466 entry 5) is
// bound with its model object's material and texture lists.
TEST_F(CachedEffectGLTest, AVirtualModelCarriesItsTextureList) {
    LoadSampleEffectBank(466);
    const std::vector<uint8_t> abda = ToolWriteAbda(ToolSimpleQuadEffect(2.0f, 2.0f, 0.0f, -1.0f));
    const std::vector<uint8_t> abrs = ToolWriteAbrs({ToolAbrsItem{{}, 50000100u}});
    CAvpDiamante holder(0);
    ASSERT_EQ(holder.LoadBlocks(abda.data(), abda.size(), abrs.data(), abrs.size(), -1), 1);
    ASSERT_EQ(holder.GetSlotCount(), 1);
    auto* model = dynamic_cast<ScnModelHolder*>(holder.GetSlotObject(0));
    ASSERT_NE(model, nullptr);
    auto* entry = dynamic_cast<XgModel*>(CDataBank::GetEntry(466, 5));
    ASSERT_NE(entry, nullptr);
    const XgModelObject* object = entry->GetModelObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(model->IsLoaded());
    EXPECT_EQ(model->m_Model, object->modelData);
    // (The sample model carries no texture list of its own.)
    EXPECT_EQ(model->m_TextureList, object->texListChunk);
    EXPECT_EQ(model->m_MaterialList, object->morphTargets);
    holder.Unload();
}

}  // namespace
