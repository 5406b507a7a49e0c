#pragma once

#include <cstdint>
#include <vector>

#include "tools/zp_hit_shape_writer.h"

class ToolBankWriter;

// The sample boss banks, built on box figures.
//
// Banks 101-103 "boss_a", "boss_b", "boss_c": model 0 the boss figure
// (the fighters' upright figure SAMPLE_BOSS_SCALE times as large, its
// SAMPLE_BOSS_BONES bones placed by the boss's bone list; feet at the
// origin, facing +z), model 1 the extra model.
// Bank 104 "boss_com": effects (ABDA entry 0, ABRS entry 1) 0 to 12 as
// quads of the white texture; hit-shape lists at entries 2 (attack and
// body: one sphere round the trunk) and 3 (gun hits, ToolSampleBossGunShapes);
// models 0 to 5 at entries 4 to 9 (1 the extra model, 3 the drone of
// SAMPLE_DRONE_NODES nodes, 5 the missile); still motions at the entries
// the boss and its drones play (their lengths from ToolSampleBossMotionLength)
// and box colliders at entries 51 to 72 (x and y within 0.5 of the node,
// z from -1.0 to -0.2: behind it; triangle attribute 15, a shot's hit; 72
// attribute 16, armour).

constexpr int32_t SAMPLE_BOSS_COMMON_BANK = 104;
constexpr uint32_t SAMPLE_BOSS_BONES = 46;
constexpr uint32_t SAMPLE_DRONE_NODES = 38;
// The boss towers over the fighters: it hovers a hundred units and more
// from its opponent (its move points), where a fighter-sized figure is a
// few pixels.
constexpr float SAMPLE_BOSS_SCALE = 4.0f;

// Where a bone of the boss figure stands (bone 0, and a bone outside the
// boss's bone list, at the origin).
void ToolSampleBossBonePlace(int32_t bone, float out[3]);
// The boss's gun-hit shapes: a sphere on the root and on the bone of each
// of the 15 named points, each covering that bone's drawn box.
std::vector<ToolHitShape> ToolSampleBossGunShapes();

// Length in frames of a motion entry of bank 104; 0 for an entry that is
// no motion.
float ToolSampleBossMotionLength(int32_t entry);

// Bank id (101-104) as the sample tree holds it; false for another id.
bool ToolSampleBossBank(int32_t id, ToolBankWriter* bank, bool clientMemory);
