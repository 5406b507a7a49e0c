/*
 * Brings camera and light nodes into the current ScnScene. Attach checks the holder's type and
 * takes pointers to its data; ApplyToScene then evaluates the motion at the node's frame and
 * writes the result to the scene. The camera node updates the scene's one camera and sets only
 * what its motion animates, so Attach gives that camera its starting values. The light node asks
 * for a free light slot on each ApplyToScene instead. The evaluated blocks come from the current
 * scene heap.
 */
#include "scene/scn_camera_node.h"

#include <cmath>
#include <cstring>

#include "graphics/xg_math.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "scene/scn_holder.h"
#include "graphics/scn_scene.h"
#include "graphics/scn_util.h"

namespace {

// Which scene-camera value a channel kind animates.
uint32_t FlagsOfChannel(uint32_t kind) {
    // A kind is a bit mask and may set several flags: 0x200100 gives SCN_CAMERA_EYE through 0x100
    // and SCN_CAMERA_ROLL_UP through 0x200000.
    uint32_t flags = 0;
    if (kind & 0x700) flags |= SCN_CAMERA_EYE;
    if (kind & (0x7800 | 0x1C0000)) flags |= SCN_CAMERA_TARGET;
    if (kind & 0x10000000) flags |= SCN_CAMERA_FOV;
    if (kind & 0x200000) flags |= SCN_CAMERA_ROLL_UP;
    if (kind & 0x1C00000) flags |= SCN_CAMERA_UP_TARGET;
    if (kind & 0xE000000) flags |= SCN_CAMERA_UP;
    if (kind & 0x20000000) flags |= SCN_CAMERA_NEAR;
    if (kind & 0x40000000) flags |= SCN_CAMERA_FAR;
    if (kind & 0x80000000u) flags |= SCN_CAMERA_ASPECT;
    return flags;
}

void CameraUp(const XggldCameraBlock* block, float* up) {
    // A roll block is first converted to a full parameter set, from which the up vector is then
    // taken; the other codes are read directly.
    if (block->code == XGGLD_CAMERA_ROLL) {
        XggldCameraParams converted;
        xggldCameraParamsFromBlock(&converted, block);
        xggldCameraGetUp(&converted, up);
    } else {
        xggldCameraGetUp(block->params, up);
    }
}

}  // namespace

ScnCameraNode::ScnCameraNode() { SetTag("SBCM"); }

ScnCameraNode::~ScnCameraNode() {
    // The heap must still be current here, as scnHeapFree does nothing without one.
    if (m_Block != nullptr) scnHeapFree(m_Block, 0);
}

uint32_t ScnCameraNode::MotionFlags(const void* motion) {
    const auto* m = static_cast<const XggldCameraMotion*>(motion);
    if (m == nullptr || !m->channels) return 0;
    uint32_t flags = 0;
    const XggldChannel* channels = m->channels.Get();
    // The flags of all channels are joined, so the result tells which values the motion animates
    // anywhere, not at one frame.
    for (uint32_t i = 0; i < m->channelCount; ++i) flags |= FlagsOfChannel(channels[i].kind);
    return flags;
}

int32_t ScnCameraNode::Attach(ScnDataHolder* holder) {
    auto* cameraHolder = dynamic_cast<ScnCameraHolder*>(holder);
    if (cameraHolder == nullptr) return 0;
    // Taken before the camera chunk is checked. From here on the result is 1 even if no camera
    // could be set up; 0 means only a holder of the wrong type.
    m_Motion = cameraHolder->m_Motion;
    const auto* chunk = static_cast<const XggldCameraChunk*>(cameraHolder->m_Camera);
    if (chunk == nullptr || !chunk->params) return 1;
    if (m_Block == nullptr) {
        m_Block = static_cast<XggldCameraEvaluated*>(scnHeapAlloc(sizeof(XggldCameraEvaluated), 0));
        if (m_Block == nullptr) return 1;
    }
    m_Block->block.code = chunk->code;
    // Only the words of the camera's code lie in its chunk (codes 255 and
    // 3135 have 12); the rest read as zero.
    std::memset(&m_Block->params, 0, sizeof(XggldCameraParams));
    std::memcpy(&m_Block->params, chunk->params.Get(), xggldCameraParamSize(chunk->code));
    // Points the block at the node's own copy, so evaluation does not write into the holder's
    // chunk.
    m_Block->block.params = &m_Block->params;

    const uint32_t code = chunk->code;
    // Other codes keep their block for ApplyToScene but leave the scene camera alone here.
    if (code != XGGLD_CAMERA_ROLL && code != XGGLD_CAMERA_UP && code != XGGLD_CAMERA_UP_TARGET) return 1;
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr || scene->m_Camera == nullptr) return 1;
    const XggldCameraParams& p = m_Block->params;
    float interest[3];
    xggldCameraGetTarget(&p, interest);
    // Points from the interest back to the eye, so the camera's own z axis faces backwards and it
    // looks along -z.
    const float d[3] = {p.eye[0] - interest[0], p.eye[1] - interest[1], p.eye[2] - interest[2]};
    // A NaN or infinite point in the file gives a NaN direction: angle 0.
    const int32_t angles[3] = {xgFloatToInt(-std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])) * SCN_RAD_TO_ANGLE),
                               xgFloatToInt(std::atan2(d[0], d[2]) * SCN_RAD_TO_ANGLE), 0};
    float placed[16];
    scnMatIdentity(placed);
    scnMatTranslateXyz(placed, p.eye[0], p.eye[1], p.eye[2], placed);
    scnMatRotateXYZ(placed, angles, placed);
    float camera[16];
    // The node's local matrix moves the camera as a whole, so eye and target are both read from
    // the product.
    scnMatMultiply(camera, m_Local, placed);
    const float eye[3] = {camera[12], camera[13], camera[14]};
    // Elements 8 to 10 are the z axis; the target lies 100 units the other way, whatever the
    // distance to the interest was. With an identity m_Local, eye (0, 0, 10) and interest at the
    // origin both angles are 0, the axis is (0, 0, 1) and the target is (0, 0, -90).
    const float target[3] = {eye[0] - 100.0f * camera[8], eye[1] - 100.0f * camera[9], eye[2] - 100.0f * camera[10]};
    float up[3];
    CameraUp(&m_Block->block, up);
    ScnCamera* c = scene->m_Camera;
    c->SetEye(eye);
    c->SetTarget(target);
    c->SetFov(p.fov);
    c->SetNear(p.nearZ);
    c->SetFar(p.farZ);
    c->SetAspect(p.aspect);
    c->SetUp(up);
    return 1;
}

void ScnCameraNode::ApplyToScene() {
    if (m_Motion == nullptr || m_Block == nullptr) return;
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr || scene->m_Camera == nullptr) return;
    const auto* motion = static_cast<const XggldCameraMotion*>(m_Motion);
    XggldCameraEvaluated evaluated;
    xggldCameraEvalMotion(&evaluated, &m_Block->block, motion, m_Frame);
    // The result goes back into m_Block, so the next call starts from this frame's values and not
    // from those Attach loaded.
    m_Block->block.code = evaluated.block.code;
    std::memcpy(&m_Block->params, evaluated.block.params, xggldCameraParamSize(evaluated.block.code));
    m_Block->block.params = &m_Block->params;
    const uint32_t flags = MotionFlags(motion);
    m_LastFlags = flags;

    const XggldCameraParams& p = m_Block->params;
    ScnCamera* c = scene->m_Camera;
    if (flags & SCN_CAMERA_EYE) c->SetEye(p.eye);
    if (flags & SCN_CAMERA_TARGET) {
        // The target is taken from a converted copy, so the block keeps its own code and
        // parameters for the next evaluation.
        XggldCameraParams converted;
        xggldCameraParamsFromBlock(&converted, &m_Block->block);
        float target[3];
        xggldCameraGetTarget(&converted, target);
        c->SetTarget(target);
    }
    if (flags & SCN_CAMERA_FOV) c->SetFov(p.fov);
    if (flags & SCN_CAMERA_NEAR) c->SetNear(p.nearZ);
    if (flags & SCN_CAMERA_FAR) c->SetFar(p.farZ);
    if (flags & SCN_CAMERA_ASPECT) c->SetAspect(p.aspect);
    const uint32_t code = m_Block->block.code;
    // The up vector is set only if the motion animates the kind of up value this camera code uses;
    // a roll channel on an XGGLD_CAMERA_UP block changes nothing.
    if (((flags & SCN_CAMERA_ROLL_UP) && code == XGGLD_CAMERA_ROLL) ||
        ((flags & SCN_CAMERA_UP_TARGET) && code == XGGLD_CAMERA_UP_TARGET) ||
        ((flags & SCN_CAMERA_UP) && code == XGGLD_CAMERA_UP)) {
        float up[3];
        CameraUp(&m_Block->block, up);
        c->SetUp(up);
    }
}

ScnLightNode::ScnLightNode() { SetTag("SBLT"); }

ScnLightNode::~ScnLightNode() {
    if (m_Block != nullptr) scnHeapFree(m_Block, 0);
}

int32_t ScnLightNode::Attach(ScnDataHolder* holder) {
    auto* lightHolder = dynamic_cast<ScnLightHolder*>(holder);
    if (lightHolder == nullptr) return 0;
    // Only pointers are kept, so the light and motion data must outlive the node's use of them.
    m_Light = static_cast<const XggldLightBlock*>(lightHolder->m_Light);
    m_Motion = lightHolder->m_Motion;
    return 1;
}

void ScnLightNode::ApplyToScene() {
    if (m_Light == nullptr) return;
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr) return;
    uint32_t kind = m_Light->kind;
    const uint8_t* params = nullptr;
    if (m_Motion != nullptr) {
        // Allocated at the first animated call and reused afterwards; the light's own block stays
        // unchanged as the base for each evaluation.
        if (m_Block == nullptr) {
            m_Block = static_cast<XggldEvaluatedLight*>(scnHeapAlloc(sizeof(XggldEvaluatedLight), 0));
            if (m_Block == nullptr) return;
        }
        xggldLightSetFromParams(m_Block, m_Light, static_cast<const XggldMotionHeader*>(m_Motion), GetMotionFrame(0));
        kind = m_Block->kind;
        params = m_Block->params.Get();
    } else {
        params = m_Light->params ? m_Light->params.Get() : nullptr;
    }
    if (params == nullptr) return;
    // Bit 0x10000 stays in the mask, so a kind with it set is turned away: 0x101 gives 1 and
    // passes, 0x10001 does not.
    const uint32_t type = kind & 0x1003Fu;
    if (type != 1 && type != 2) return;
    // Asked for only after the checks above, so a light that cannot be used takes no slot.
    ScnLightSlot* slot = scene->FindFreeLight();
    if (slot == nullptr) return;
    // Both light types share this start of the record: four color floats from byte 4 and one float
    // at byte 20. What follows from byte 24 depends on the type.
    std::memcpy(slot->color, params + 4, 16);
    std::memcpy(&slot->param, params + 20, 4);
    if (type == 1) {
        // A directional light's record ends after three direction floats.
        slot->kind = 0;
        std::memcpy(slot->direction, params + 24, 12);
        slot->direction[3] = 0.0f;
    } else {
        slot->kind = 1;
        std::memcpy(slot->position, params + 24, 16);
        std::memcpy(slot->pointParams, params + 36, 8);
    }
    // Marks the slot as taken once it is filled; the node does not release it again.
    slot->inUse = 1;
}

// The caller gets a new node from each create function and owns it.
ScnNode* scnCreateCameraNode() { return new ScnCameraNode; }
int32_t scnCameraNodeTypeId() { return 5; }
ScnNode* scnCreateLightNode() { return new ScnLightNode; }
int32_t scnLightNodeTypeId() { return 7; }
