/*
 * Gives placed gimmicks their shared helpers for parameter blocks, poses, timing, falling pieces
 * and blasts. The block functions copy single words by byte offset; GimReadPose builds a pose from
 * them, which GimPoseMatrix can turn into a matrix. A falling piece goes through GimFallMake,
 * GimFallStart and GimFallRelease in that order, all on one SGimFall that owns its model.
 */
#include "game/stage/gim_placement.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/model/model_obj.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_base.h"
#include "graphics/xg_math.h"

// The copy through memcpy needs no alignment. The offset is not checked against the block's size,
// and a null block reads as 0.
float GimBlockFloat(const void* block, uint32_t offset) {
    float v = 0.0f;
    if (block) std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, 4);
    return v;
}

int32_t GimBlockWord(const void* block, uint32_t offset) {
    int32_t v = 0;
    if (block) std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, 4);
    return v;
}

void GimSetBlockWord(void* block, uint32_t offset, int32_t value) {
    if (block) std::memcpy(static_cast<uint8_t*>(block) + offset, &value, 4);
}

SGimPose GimReadPose(const void* block) {
    SGimPose pose;
    if (!block) return pose;
    pose.position = xgVec3{GimBlockFloat(block, GIM_PARAM_POSITION), GimBlockFloat(block, GIM_PARAM_POSITION + 4),
                           GimBlockFloat(block, GIM_PARAM_POSITION + 8), 1.0f};
    // 90 degrees becomes 16384, a quarter of the 65536 units in a turn.
    for (int i = 0; i < 3; ++i)
        pose.angles[i] = xgFloatToInt(GimBlockFloat(block, GIM_PARAM_ROTATION + 4 * i) * GIM_DEGREES_TO_ANGLE);
    pose.scale = xgVec3{GimBlockFloat(block, GIM_PARAM_SCALE), GimBlockFloat(block, GIM_PARAM_SCALE + 4),
                        GimBlockFloat(block, GIM_PARAM_SCALE + 8), 1.0f};
    return pose;
}

// Fills the four floats at byte 192 and leaves the pose at byte 64, which GimReadPose reads, as it
// was.
void GimSetPlacementPosition(void* block, const xgVec3& position) {
    if (!block) return;
    const float p[4] = {position.x, position.y, position.z, 1.0f};
    std::memcpy(static_cast<uint8_t*>(block) + 192, p, sizeof p);
}

void GimPoseMatrix(xgMatrix* out, const xgVec3& position, const int32_t* angles, const xgVec3& scale) {
    xgMatrixUnit(out);
    xgMatrixSetTranslation(out, &position);
    xgMatrixRotateXYZ(out, out, angles[0], angles[1], angles[2]);
    // Only the first twelve elements are scaled, so the translation set above keeps its size.
    for (int i = 0; i < 4; ++i) {
        out->m[i] *= scale.x;
        out->m[4 + i] *= scale.y;
        out->m[8 + i] *= scale.z;
    }
}

// At a time scale of 0.5 a 540-frame timer lasts twice as long; at 0 it stands still.
float GimFrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

bool GimCheckBlockCount(const SMxeEntityRecord* record, uint32_t count) {
    if (!record) return false;
    if (record->paramCount == count) return true;
    const char* name = record->className.Get();
    KoPrintWarning("%s: %u parameter blocks where %u are needed; not created\n", name ? name : "a gimmick",
                   record->paramCount, count);
    return false;
}

bool GimFallMake(SGimFall* fall, int32_t modelBank, int32_t model, int32_t motionBank, int32_t motion) {
    if (!fall) return false;
    // A model already held is given up first, even if making the new one then fails.
    GimFallRelease(fall);
    if (!CDataBank::GetModel(modelBank, model)) return false;
    // Both bank checks come before the allocation, so a missing entry leaves nothing to undo.
    if (motion >= 0 && CDataBank::GetEntryType(motionBank, motion) != DBE_HMOT) return false;
    fall->model = new CModelObj();
    fall->model->Load(modelBank, model);
    if (!fall->model->GetObject()) {
        GimFallRelease(fall);
        return false;
    }
    if (motion >= 0) fall->model->PlayMotion(motionBank, motion);
    return true;
}

bool GimFallStart(SGimFall* fall, CGimBase* owner, const xgMatrix& matrix, float speed) {
    if (!fall || !fall->model || !owner) return false;
    fall->matrix = matrix;
    // The piece points at the copy in fall, so the caller's matrix may be a temporary, but the
    // SGimFall must stay at its address while the task runs.
    fall->piece = SGimPiece{fall->model, fall->matrix.m, 1, speed};
    return GameTaskCreate<CGimPieceTask>(owner, owner, &fall->piece, -1) != nullptr;
}

// The cleared pointer makes a second release do nothing.
void GimFallRelease(SGimFall* fall) {
    if (!fall || !fall->model) return;
    fall->model->Release();
    delete fall->model;
    fall->model = nullptr;
}

// The started task is not handed back; a caller that must stop its effect later uses
// GimEffectStart and keeps the id.
void GimEffectAt(ApTask* parent, const xgVec3& at, int32_t bank, int32_t item, int32_t mode) {
    GimEffectStart(parent, GimEffectParamAt(at, bank, item), mode);
}

void GimBlast(ApTask* parent, const xgVec3& centre, float radius, float maxRadius, float life, float growth,
              int32_t selection, uint32_t damage, int32_t damageType, int32_t key) {
    // Zeroed first, so a field not set below is 0.
    SGimAreaDamageParam blast{};
    blast.centre[0] = centre.x;
    blast.centre[1] = centre.y;
    blast.centre[2] = centre.z;
    blast.centre[3] = 1.0f;
    blast.radius = radius;
    blast.maxRadius = maxRadius;
    blast.life = life;
    blast.growth = growth;
    blast.selection = selection;
    blast.damage = damage;
    blast.key = key;
    CGimAreaDamage::Create(parent, &blast, damageType, 0, 1);
}
