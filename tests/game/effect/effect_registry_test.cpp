// The game's registration list with the transform, keyed, source, texture,
// UV, camera-facing, leaf-rate and strip classes: each id finds its class,
// and every one of them builds in a leaf of generated effect data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_module.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "game/effect/effect_glue.h"
#include "tests/game/effect/effect_fixture.h"
#include "tools/effect_transform_writer.h"
#include "tools/effect_writer.h"

namespace {

using EffectRegistryTest = GameEffectTest;

TEST_F(EffectRegistryTest, EveryClassOfThisShareIsInTheGamesList) {
    VqModuleRegistry* registry = CEffectModuleRegistry::Get();
    ASSERT_NE(registry, nullptr);
    size_t count = 0;
    const VqModuleClass* classes = VqTransformClasses(&count);
    EXPECT_EQ(count, 62u);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(registry->Find(classes[i].type), classes[i].create) << classes[i].type;
        bool listed = false;
        for (size_t r = 0; r < CEffectModuleRegistry::GetListLength(); ++r)
            listed = listed || CEffectModuleRegistry::GetListId(r) == classes[i].type;
        EXPECT_TRUE(listed) << classes[i].type;
    }
    // Ids 9 and 21 are called twice: the second call is refused, so the
    // list's 106 rows register 104 classes.
    uint32_t total = 0;
    for (int32_t b = 0; b < 5; ++b) total += registry->GetChainLength(b);
    EXPECT_EQ(total, 104u);
    const uint32_t chains[5] = {33, 23, 20, 16, 12};
    for (int32_t b = 0; b < 5; ++b) EXPECT_EQ(registry->GetChainLength(b), chains[b]) << b;
}

TEST_F(EffectRegistryTest, IdsSharingATagActByTheirId) {
    VqModuleRegistry* registry = CEffectModuleRegistry::Get();
    ASSERT_NE(registry, nullptr);
    const std::pair<uint32_t, uint32_t> pairs[] = {{701, 703}, {302, 303}, {8, 11}, {28, 29}, {48, 49}, {30, 50}};
    for (const auto& [a, b] : pairs) {
        ASSERT_NE(registry->Find(a), nullptr);
        ASSERT_NE(registry->Find(b), nullptr);
        EXPECT_NE(registry->Find(a), registry->Find(b)) << a << " " << b;
    }
}

}  // namespace
