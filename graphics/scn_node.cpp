/*
 * Supplies the neutral answers a scene node gives until a derived class overrides them: identity
 * matrices, distances of -1, empty drawing and refused attachments. The drawable node's
 * constructor runs after the base one and writes its own tag over the base tag. It then keeps
 * motion frames, blend parameters and a texture index behind the same virtual calls, so a caller
 * holding a base pointer reads the stored values. Colour combining is not virtual and works alike
 * for both.
 */
#include "graphics/scn_node.h"

#include "graphics/xgld_math.h"

ScnNode::ScnNode() {
    SetTag("SPSB");
    xggldMatIdentity(m_Local);
}

ScnNode::~ScnNode() = default;

int32_t ScnNode::Attach(ScnDataHolder*) { return 0; }
float ScnNode::GetCameraDistance(const ScnCamera*) { return -1.0f; }

// Elements 12 to 14 hold the translation of the column-major local matrix. No square root is
// taken: position (3, 4, 0) against the origin gives 25, not 5.
float ScnNode::GetDistanceSq(const float* point) {
    const float dx = m_Local[12] - point[0];
    const float dy = m_Local[13] - point[1];
    const float dz = m_Local[14] - point[2];
    return dx * dx + dy * dy + dz * dz;
}

float ScnNode::GetViewDepth(const ScnCamera*) { return -1.0f; }

// The output is filled with identity even though 0 is returned, so it is never left unset; the
// three getters below do the same.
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

namespace {
// Works in place. With target 0.5 and colour 0.25, operations 0 to 3 give 0.125, 0.75, 0.25 and
// 0.25. Nothing is clamped, so sums can pass 1 and differences can fall below 0.
void Combine(float* target, int32_t operation, const float* color) {
    for (int i = 0; i < 4; ++i) {
        switch (operation) {
            case 0:
                target[i] *= color[i];
                break;
            case 1:
                target[i] += color[i];
                break;
            case 2:
                target[i] -= color[i];
                break;
            case 3:
                target[i] = color[i];
                break;
            default:
                // Taken on the first component, before anything has been written.
                return;
        }
    }
}
}  // namespace

void ScnNode::CombineColor(int32_t operation, const float* color) { Combine(m_Color, operation, color); }
void ScnNode::CombineColor2(int32_t operation, const float* color) { Combine(m_Color2, operation, color); }

ScnDrawNode::ScnDrawNode() { SetTag("SBPM"); }
ScnDrawNode::~ScnDrawNode() = default;

int32_t ScnDrawNode::Attach(ScnDataHolder*) { return 0; }
void ScnDrawNode::Draw(int32_t) {}
// Same as SetMotionFrame(0, frame); slots 1 and 2 keep their frames.
void ScnDrawNode::SetFrame(float frame) { m_MotionFrames[0] = frame; }

void ScnDrawNode::SetMotionFrame(int32_t motion, float frame) {
    // Keeps the index inside the three-element array; -1 or 3 is dropped without a report.
    if (motion >= 0 && motion < 3) m_MotionFrames[motion] = frame;
}

float ScnDrawNode::GetMotionFrame(int32_t motion) { return motion >= 0 && motion < 3 ? m_MotionFrames[motion] : 0.0f; }
void ScnDrawNode::SetTextureIndex(int32_t index) { m_TextureIndex = index; }
int32_t ScnDrawNode::GetTextureIndex() { return m_TextureIndex; }
float ScnDrawNode::GetBlendParam() { return m_BlendParams[0]; }
float ScnDrawNode::GetBlendWeight() { return m_BlendParams[1]; }

void ScnDrawNode::SetBlendParams(float param, float weight) {
    m_BlendParams[0] = param;
    m_BlendParams[1] = weight;
}

void ScnDrawNode::Hook32() {}
