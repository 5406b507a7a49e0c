#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// A shot from in front at a kind's head point (its point 2, where the
// tutorial and the players aim for a head shot) meets a sphere of a bone
// whose body part is the head (code 2) first, for every kind: a zoomed shot
// there is a head shot. The eyes' spheres stand in front of the head and
// had their own bones (codes 13 and 14) on some kinds, so those shots were
// plain hits.
TEST(SampleKindShapes, AShotAtTheHeadPointFromTheFrontMeetsTheHead) {
    for (int32_t type = 0; type < 10; ++type) {
        const SZpKindData& kind = *ZpKindData(type);
        SCOPED_TRACE(kind.name);
        const std::vector<std::array<float, 3>> places = BonePlaces(kind);
        const std::vector<ToolHitShape> shapes = ToolSampleKindGunShapes(kind);
        const int32_t headBone = kind.param->pointBones[2];
        ASSERT_GT(headBone, 0);
        ASSERT_LT(headBone, kind.bones);
        const std::array<float, 3>& head = places[size_t(headBone)];
        // Along -z from 20 units in front, from straight ahead and from a
        // little above and to the side (a camera over the player's shoulder).
        for (const std::array<float, 2>& from : {std::array<float, 2>{0.0f, 0.0f}, {1.5f, 2.0f}, {-1.5f, 1.0f}}) {
            const float origin[3] = {head[0] + from[0], head[1] + from[1], head[2] + 20.0f};
            float dir[3] = {head[0] - origin[0], head[1] - origin[1], head[2] - origin[2]};
            const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            for (float& d : dir) d /= length;
            float nearest = 1e9f;
            int32_t hitBone = -1;
            for (const ToolHitShape& s : shapes) {
                const std::array<float, 3>& c = places[size_t(s.bone)];
                const float oc[3] = {origin[0] - c[0] - s.offset[0], origin[1] - c[1] - s.offset[1],
                                     origin[2] - c[2] - s.offset[2]};
                const float b = oc[0] * dir[0] + oc[1] * dir[1] + oc[2] * dir[2];
                const float cc = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - s.size8 * s.size8;
                const float disc = b * b - cc;
                if (disc < 0.0f) continue;
                const float t = -b - std::sqrt(disc);
                if (t >= 0.0f && t < nearest) {
                    nearest = t;
                    hitBone = s.bone;
                }
            }
            ASSERT_GE(hitBone, 0) << "the shot meets nothing";
            EXPECT_EQ(kind.param->list1.entries[hitBone], 2)
                << "from (" << from[0] << ", " << from[1] << ") the shot meets bone " << hitBone << " first";
        }
    }
}

}  // namespace

namespace {

// The head shot's stun outlasts what waits on it: the fighter's head-shot
// sound frame (40 or 42) and the tutorial's head-shot lesson, which shows
// its message only after 100 frames of a stunned rival and moves on as soon
// as the rival stands again. A 60-frame stun ended that lesson unseen.
TEST(SampleKindMotions, TheHeadShotStunOutlastsTheTutorialsWaitForItsMessage) {
    const ToolSampleMotionShape headShot = ToolSampleDefaultMotion(57);
    EXPECT_GT(headShot.length, 100.0f);
}

}  // namespace
