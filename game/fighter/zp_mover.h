#pragma once

#include <cstdint>

#include "game/util/path.h"
#include "graphics/xg_vector.h"

class CCharaModel;

// a + d, d the signed 16-bit difference from a to b unwrapped by direction:
// 1 turns the positive way (a negative d gains a turn), 0 the negative way
// (a positive d loses a turn), any other value the shorter way.
int32_t TurnTargetAngle(int32_t from, int32_t to, int32_t direction);

// Position modes: where each frame's step comes from.
enum : int32_t {
    ZP_MOVE_NONE = 0,
    ZP_MOVE_ROOT = 1,           // the motion's root displacement
    ZP_MOVE_PATH_ROOT = 2,      // along the path by the root's distance
    ZP_MOVE_PATH_PROGRESS = 3,  // along the path by the motion's progress
    ZP_MOVE_ROOT_FORWARD = 4,   // the root's distance straight ahead
};

// Facing modes: how the target yaw is found.
enum : int32_t {
    ZP_FACE_FIXED = 1,
    ZP_FACE_MOTION = 2,
    ZP_FACE_PATH = 3,
    ZP_FACE_PATH_MOTION = 4,
    ZP_FACE_POINT = 5,
};

// A point list for BuildPath: a count, a word not read here, the points.
struct SZpPointList {
    int32_t count;
    int32_t reserved;
    const xgVec3* points;
};

// The fighter's movement record: each frame it advances the local position
// by a step from the channel-0 motion's root or from a path, smooths that
// step, and turns the yaw toward a target by one of eight turn rules. Angles
// are 16-bit units in 32-bit words and are not wrapped. The fighter carries
// the local position through its floor's base matrix. Main thread only.
class CZpMover {
public:
    // Stores the model (null: every model value reads 0) and resets.
    void Init(CCharaModel* model);
    // Position (0, 0, 0), identity orientation, position mode 1, facing mode
    // 2, turn mode 0, no speeds or offsets, fixed direction 2, no path
    // progress, both smoothed steps zero. Angles, motion-start angles and the
    // facing point are kept.
    void Reset();
    // The per-frame step (once a frame, after the model's update).
    void Update();

    void SetAngles(const int32_t* angles);  // four words
    void SetOrientation(const xgQuat* q);
    void SetMatrix(const xgMatrix* m);
    void SetPosition(const xgVec3* p);
    void GetMatrix(xgMatrix* out) const;
    xgVec3* GetPositionPtr() { return &m_Position; }
    xgQuat* GetOrientationPtr() { return &m_Orientation; }
    int32_t* GetAnglesPtr() { return m_Angles; }
    int32_t GetYaw() const { return m_Angles[1]; }

    void UseRootMotion() { m_PositionMode = ZP_MOVE_ROOT; }
    void FollowPathByRoot();
    void FollowPathByProgress();
    void UseForwardRootMotion() { m_PositionMode = ZP_MOVE_ROOT_FORWARD; }
    // Any other mode keeps the raw step of the last frame.
    void SetPositionMode(int32_t mode) { m_PositionMode = mode; }
    int32_t GetPositionMode() const { return m_PositionMode; }
    void SetRawStep(const xgVec3* step) { m_RawStep = *step; }
    const xgVec3& GetSmoothedStep() const { return m_Step; }

    void FollowMotionYaw(int32_t turnMode, int32_t turnSpeed);
    void TurnToYaw(int32_t yaw, int32_t direction, int32_t turnMode, int32_t turnSpeed);
    void TurnToYawShortest(int32_t yaw, int32_t turnMode, int32_t turnSpeed);
    void FollowPathYaw(int32_t turnMode, int32_t turnSpeed);
    void FollowPathMotionYaw(int32_t turnMode, int32_t turnSpeed);
    void FacePoint(int32_t turnMode, int32_t turnSpeed);
    void SetFacePoint(const xgVec3* p) { m_FacePoint = *p; }
    void SetTurnSpeed(int32_t speed) { m_TurnSpeed = speed; }
    int32_t GetTurnSpeed() const { return m_TurnSpeed; }
    void SetYawOffset(int32_t offset) { m_YawOffset = offset; }
    // Stores the mode and the ratio a blended turn begins at.
    void SetTurnMode(int32_t mode);
    int32_t GetTurnMode() const { return m_TurnMode; }
    int32_t GetFacingMode() const { return m_FacingMode; }
    int32_t GetTargetYaw() const { return m_TargetYaw; }
    int32_t GetFixedTargetYaw() const { return m_FixedTargetYaw; }
    float GetBlendStart() const { return m_BlendStart; }

    // Empties the path, adds the points at height 0 (past 32 the rest are
    // refused by the path), finishes and measures it; the start distance is
    // that of list point startIndex (0 outside the list).
    void BuildPath(const SZpPointList* list, int32_t startIndex);
    bool IsPathDone() const;
    float GetPathProgress() const;
    float GetPathLength() const { return m_PathLength; }
    float GetPathStart() const { return m_PathStart; }
    float GetPathDistance() const { return m_PathDistance; }
    float GetPathRemaining() const;
    void GetPathPoint(float distance, xgVec3* out) const;
    void GetPathMatrix(float distance, xgMatrix* out) const;
    const CPath& GetPath() const { return m_Path; }

private:
    void FaceMode(int32_t facing, int32_t turnMode, int32_t turnSpeed);
    int32_t PathYaw(float distance) const;
    void RebuildOrientation();

    CCharaModel* m_Model = nullptr;
    xgVec3 m_Position{0, 0, 0, 1};
    xgQuat m_Orientation{0, 0, 0, 1};
    int32_t m_Angles[4] = {};
    xgMatrix m_MotionStart{};
    int32_t m_MotionStartAngles[4] = {};
    int32_t m_TurnMode = 0;
    int32_t m_TurnSpeed = 0;
    int32_t m_YawOffset = 0;
    float m_BlendStart = 0.0f;
    int32_t m_FacingMode = ZP_FACE_MOTION;
    int32_t m_TargetYaw = 0;
    int32_t m_TurnStartYaw = 0;
    int32_t m_FixedTargetYaw = 0;
    int32_t m_FixedDirection = 2;
    int32_t m_PositionMode = ZP_MOVE_ROOT;
    xgVec3 m_FacePoint{0, 0, 0, 1};
    xgVec3 m_RawStep{0, 0, 0, 0};
    xgVec3 m_Step{0, 0, 0, 0};
    xgVec3 m_PreviousStep{0, 0, 0, 0};
    CPath m_Path;
    float m_PathDistance = 0.0f;
    float m_PathStart = 0.0f;
    float m_PathLength = 0.0f;
};
