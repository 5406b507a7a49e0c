#pragma once

#include <cstdint>
#include <vector>

#include "tools/zp_hit_shape_writer.h"

class ToolBankWriter;
struct SZpKindData;

// The sample character banks: the shared motion bank 160 "ch2_zpall" and a
// fighter bank, built on box figures of SAMPLE_CHARA_NODES nodes (node 0 the
// body and root, node 1 the head, 2 and 3 the arms, then a chain along -X).
// clientMemory makes models without GL buffers (for tests without GL).

constexpr int32_t SAMPLE_SHARED_BANK = 160;
constexpr int32_t SAMPLE_FIGHTER_BANK = 107;  // "ch2_zp01a"
constexpr uint32_t SAMPLE_CHARA_NODES = 6;

// Bank 160 entries: 0 the retarget skeleton (model 0), then the motions.
enum : int32_t {
    SAMPLE_SHARED_SKELETON = 0,
    SAMPLE_MOTION_IDLE = 1,   // 0..30, still
    SAMPLE_MOTION_RUN = 2,    // 0..20: root z 0 to 10, head turns a quarter turn about y
    SAMPLE_MOTION_HIDE = 3,   // 0..10: root y 0 to -1
    SAMPLE_MOTION_SHOOT = 4,  // 0..16: node 2 turns about z to 8192 and back
    SAMPLE_MOTION_EXTRA = 5,  // the first of the still motions of chosen lengths
};

// Fighter bank entries: parts 0 to 2 (models 0 to 2), the morph model
// (model 3) with its morph target set and morph motion, a material motion
// and a motion of the fighter's own.
enum : int32_t {
    SAMPLE_FIGHTER_PART0 = 0,
    SAMPLE_FIGHTER_PART1 = 1,
    SAMPLE_FIGHTER_PART2 = 2,
    SAMPLE_FIGHTER_MORPH_MODEL = 3,
    SAMPLE_FIGHTER_MORPH_TARGET = 4,
    SAMPLE_FIGHTER_MORPH_MOTION = 5,  // 0..10
    SAMPLE_FIGHTER_MATERIAL = 6,      // 0..12
    SAMPLE_FIGHTER_WAVE = 7,          // 0..40: root x 0 to 4, arm 3 waves
};

// A gun bank in the place of "ch2_zp01": the gun model (a one-node box) at
// entry 0 and the gun's own motions at the entries the kinds' gun tables
// name (53 to 59), each turning the gun about x over its own length.
constexpr int32_t SAMPLE_GUN_BANK = 106;
enum : int32_t {
    SAMPLE_GUN_MODEL = 0,
    SAMPLE_GUN_MOTION_FIRST = 53,
    SAMPLE_GUN_MOTION_LAST = 59,
};
// Length in frames of gun motion entry 53-59: 10, 12, ... 22.
constexpr float SampleGunMotionLength(int32_t entry) { return 10.0f + 2.0f * float(entry - SAMPLE_GUN_MOTION_FIRST); }

bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory);
// The same with still motions 0..length appended from SAMPLE_MOTION_EXTRA
// on, for states that wait for a motion of a given length.
bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const std::vector<float>& extraLengths);

// The motions that the fighter's default parameter tables name: with this
// option entries 1 to 4 stay as above and entries 5 to
// SAMPLE_DEFAULT_MOTION_LAST follow ToolSampleDefaultMotion; extra motions
// then start after SAMPLE_DEFAULT_MOTION_LAST.
constexpr int32_t SAMPLE_DEFAULT_MOTION_LAST = 240;
struct ToolSampleChara160Options {
    bool defaultMotions = false;
    std::vector<float> extraLengths;
};
bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const ToolSampleChara160Options& options);

// The shape of a default motion: its last frame (at least the last phase
// end its table gives it), the root's travel along +Z (node 0) and the yaw
// it turns (node 1, the yaw-measure node of the sample fighters).
struct ToolSampleMotionShape {
    float length;
    float rootZ;
    int32_t yaw;
};
ToolSampleMotionShape ToolSampleDefaultMotion(int32_t entry);
bool ToolSampleFighterBank(ToolBankWriter* bank, bool clientMemory);
bool ToolSampleGunBank(ToolBankWriter* bank, bool clientMemory);

// The character kinds' banks 106-159 (tools/sample_chara): box figures of
// the kind's skeleton (46, 51 or 74 bones), each bone a box placed by its
// body-part code, with the gun models and the kind's motions.
// - Own bank ("ch2_zpNN"): entries 0 and 1 the effect holder and its
//   resources when given (else empty), 2-4 the attack-hit, body-overlap
//   and gun-hit shape lists, the gun motions and the kind's own rows at the
//   entries its tables name, and at SAMPLE_KIND_MOTION_BASE + e the kind's
//   copy of shared motion e (0 to SAMPLE_DEFAULT_MOTION_LAST).
// - Model banks ("ch2_zpNNa", "b"): the three body parts (entries 0-2; 1-3
//   for CZp09, whose device is entry 0), the gun models at the kind's items;
//   every entry holds a model, so that item numbers are model numbers.
// - Face banks ("_morph"): the face morph model (0), its morph targets (1)
//   and the face motions (3-9, 10 frames each).
// - "_effect" banks: like an own bank's effects only.
constexpr int32_t SAMPLE_KIND_MOTION_BASE = 300;
struct ToolKindEffects {
    std::vector<uint8_t> abda;
    std::vector<uint8_t> abrs;
};
// False for a bank outside the kinds' banks.
bool ToolIsSampleKindBank(int32_t id);
bool ToolSampleKindBank(int32_t id, ToolBankWriter* bank, bool clientMemory, const ToolKindEffects* effects = nullptr);
// Where a bone of a body-part code stands in the figure (node 0 at the origin).
void ToolKindBonePlace(int32_t code, float out[3]);
// The kind's gun-hit shapes (own bank list 4): a sphere on the bone of each
// of the 15 body-part points, large enough to cover the part's drawn box.
std::vector<ToolHitShape> ToolSampleKindGunShapes(const SZpKindData& kind);
