#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/fighter/zp.h"
#include "game/fighter/zp_kinds.h"
#include "tools/sample_chara.h"

namespace {

// Where each bone of a kind's figure stands, as the sample figure places its
// boxes (bone 0 at the origin).
std::vector<std::array<float, 3>> BonePlaces(const SZpKindData& kind) {
    std::vector<std::array<float, 3>> places(size_t(kind.bones), {0.0f, 0.0f, 0.0f});
    for (int32_t bone = 1; bone < kind.bones; ++bone)
        ToolKindBonePlace(kind.param->list1.entries[bone], places[size_t(bone)].data());
    return places;
}

// Every corner of every body part's drawn box (a unit box at its bone; the
// root's, half under the floor, aside) lies inside one of the kind's gun-hit
// spheres: a shot on any drawn pixel of a fighter meets its hit body.
TEST(SampleKindShapes, TheGunHitSpheresCoverEveryDrawnBox) {
    for (int32_t type = 0; type < 10; ++type) {
        const SZpKindData& kind = *ZpKindData(type);
        SCOPED_TRACE(kind.name);
        const std::vector<std::array<float, 3>> places = BonePlaces(kind);
        const std::vector<ToolHitShape> shapes = ToolSampleKindGunShapes(kind);
        ASSERT_EQ(shapes.size(), 15u);
        for (int32_t bone = 1; bone < kind.bones; ++bone) {
            for (int corner = 0; corner < 8; ++corner) {
                const float p[3] = {places[size_t(bone)][0] + ((corner & 1) ? 0.5f : -0.5f),
                                    places[size_t(bone)][1] + ((corner & 2) ? 0.5f : -0.5f),
                                    places[size_t(bone)][2] + ((corner & 4) ? 0.5f : -0.5f)};
                bool covered = false;
                for (const ToolHitShape& s : shapes) {
                    ASSERT_GE(s.bone, 0);
                    ASSERT_LT(s.bone, kind.bones);
                    const std::array<float, 3>& c = places[size_t(s.bone)];
                    const float dx = p[0] - c[0] - s.offset[0], dy = p[1] - c[1] - s.offset[1],
                                dz = p[2] - c[2] - s.offset[2];
                    covered = covered || dx * dx + dy * dy + dz * dz <= s.size8 * s.size8;
                }
                EXPECT_TRUE(covered) << "bone " << bone << " (code " << kind.param->list1.entries[bone] << ") corner "
                                     << corner;
            }
        }
    }
}

}  // namespace
