/*
 * Supplies the do-nothing behaviour of a scene node: a new node gets its tag and an identity local
 * matrix, and nearly every other method ignores its arguments and answers with a neutral value. A
 * node type therefore overrides just the operations it supports, and callers can use any node
 * without knowing its type. The distance calculation is the one method that does real work, from
 * the local matrix alone.
 */
#include "scene/scn_node.h"

#include "graphics/xgld_math.h"

ScnNode::ScnNode() {
    SetTag("SPSB");
    xggldMatIdentity(m_Local);
}

ScnNode::~ScnNode() = default;

int32_t ScnNode::Attach(ScnDataHolder*) { return 0; }
float ScnNode::GetCameraDistance(const ScnCamera*) { return -1.0f; }

// Elements 12 to 14 of the column-major local matrix are its translation. The result stays
// squared, which saves a root: a node at (3, 4, 0) measured from the origin gives 25, not 5.
float ScnNode::GetDistanceSq(const float* point) {
    const float dx = m_Local[12] - point[0];
    const float dy = m_Local[13] - point[1];
    const float dz = m_Local[14] - point[2];
    return dx * dx + dy * dy + dz * dz;
}

float ScnNode::GetViewDepth(const ScnCamera*) { return -1.0f; }

int32_t ScnNode::GetNodeMatrix(float* out, int32_t) {
    xggldMatIdentity(out);
    return 0;
}

int32_t ScnNode::GetNodeWorldMatrix(float* out, const float*, int32_t) {
    xggldMatIdentity(out);
    return 0;
}

int32_t ScnNode::GetNodeMatrixByName(float* out, const char*) {
    xggldMatIdentity(out);
    return 0;
}

int32_t ScnNode::GetNodeWorldMatrixByName(float* out, const float*, const char*) {
    xggldMatIdentity(out);
    return 0;
}

int32_t ScnNode::GetNodePositionMatrix(float*, int32_t, float) { return 1; }
void ScnNode::Hook11() {}
void ScnNode::ApplyToScene() {}
void ScnNode::Draw(int32_t) {}
void ScnNode::Hook14() {}
void ScnNode::SetUVOffset(int32_t, float, float) {}
void ScnNode::SetUVRect(int32_t, float, float, float, float) {}
void ScnNode::ResetUV() {}
void ScnNode::ScrollUV(int32_t, float, float) {}
void ScnNode::ScrollUVRect(int32_t, float, float, float, float) {}
void ScnNode::SetFrame(float) {}
void ScnNode::SetMotionFrame(int32_t, float) {}
float ScnNode::GetMotionFrame(int32_t) { return 0.0f; }
void ScnNode::SetAnimation(int32_t) {}
ScnDataHolder* ScnNode::GetTextureHolder() { return nullptr; }
void ScnNode::SetTextureIndex(int32_t) {}
int32_t ScnNode::GetTextureIndex() { return -1; }
float ScnNode::GetBlendParam() { return 0.0f; }
float ScnNode::GetBlendWeight() { return 0.0f; }
void ScnNode::SetBlendParams(float, float) {}
float ScnNode::GetFrameCount() { return 0.0f; }
int32_t ScnNode::CreateInstances(int32_t, const float*) { return 0; }
void ScnNode::Hook32() {}
