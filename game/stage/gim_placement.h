#pragma once

#include <cstdint>

#include "game/stage/entity_factory.h"
#include "graphics/xg_vector.h"

// What the placed gimmick classes share: reading the base parameter block's
// pose, the refusal of a record with the wrong block count, and the frame
// step of their timers.

// Byte offsets of the pose in the base parameter block.
constexpr uint32_t GIM_PARAM_POSITION = 64;  // x, y, z floats
constexpr uint32_t GIM_PARAM_ROTATION = 80;  // degrees
constexpr uint32_t GIM_PARAM_SCALE = 96;
constexpr uint32_t GIM_PARAM_FLOOR_MODE = 188;

// Degrees to 65536ths of a turn.
constexpr float GIM_DEGREES_TO_ANGLE = 182.04445f;

struct SGimPose {
    xgVec3 position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t angles[3] = {0, 0, 0};
    xgVec3 scale{1.0f, 1.0f, 1.0f, 1.0f};
};
// The pose of a base block (null: the origin, unturned, unit scale).
SGimPose GimReadPose(const void* block);
// Writes the placement position (words 192-204) of a base block.
void GimSetPlacementPosition(void* block, const xgVec3& position);
// A float word at a byte offset of a block.
float GimBlockFloat(const void* block, uint32_t offset);
int32_t GimBlockWord(const void* block, uint32_t offset);
void GimSetBlockWord(void* block, uint32_t offset, int32_t value);

// translation x rotation (x, y, z angles) x scale.
void GimPoseMatrix(xgMatrix* out, const xgVec3& position, const int32_t* angles, const xgVec3& scale);

// Frame delta x time scale.
float GimFrameStep();

// Create function of a placed gimmick that reads exactly count parameter
// blocks: a record listing another number is refused with one message
// naming the class, and nothing is created (so nothing is registered).
bool GimCheckBlockCount(const SMxeEntityRecord* record, uint32_t count);
template <class T, uint32_t Count>
CEntity* GimCreateWithBlocks(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!GimCheckBlockCount(record, Count)) return nullptr;
    return GameTaskCreate<T>(loader, root, record);
}

class CGimBase;
class CModelObj;
#include "game/stage/gim_effect_task.h"

// A piece a gimmick shows falling or breaking through a CGimPieceTask: its
// own model instance bound to a motion, and the record the task reads while
// it lives (so the gimmick keeps it).
struct SGimFall {
    CModelObj* model = nullptr;
    SGimPiece piece{};
    xgMatrix matrix;
};
// Makes the model and binds the motion (a negative motion: none); false,
// with nothing kept, when the model or a named motion is missing.
bool GimFallMake(SGimFall* fall, int32_t modelBank, int32_t model, int32_t motionBank, int32_t motion);
// Starts the piece task under the owner at the matrix: fade 1, the speed,
// no delay (it plays to its end, then fades out). False when not made.
bool GimFallStart(SGimFall* fall, CGimBase* owner, const xgMatrix& matrix, float speed);
void GimFallRelease(SGimFall* fall);

// An effect of the common bank 466 (or another) at a point, in a mode.
void GimEffectAt(ApTask* parent, const xgVec3& at, int32_t bank, int32_t item, int32_t mode);
// Starts a self-ending blast under the parent; centre w 1.
void GimBlast(ApTask* parent, const xgVec3& centre, float radius, float maxRadius, float life, float growth,
              int32_t selection, uint32_t damage, int32_t damageType, int32_t key);
