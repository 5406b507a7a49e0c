/*
 * Holds the camera, matrix stack, scene and node factory behind scene drawing. A scene owns its
 * stack and camera, and a factory owns its draw list. Two globals name the current scene and
 * factory without owning them, and each destructor clears its global if it points at the dying
 * object. Constructors report failure through a flag, which callers must test.
 */
#include "scene/scn_scene.h"

#include <cmath>
#include <new>

#include "graphics/xg_draw_list.h"
#include "graphics/xgld_math.h"

namespace {

ScnScene* g_CurrentScene = nullptr;
ScnNodeFactory* g_CurrentFactory = nullptr;
constexpr int32_t kDefaultStackCapacity = 64;

// A zero vector is left as it is, which avoids dividing by zero.
void Normalize3(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// The output must not overlap an input, since out[0] is written before a[0] and b[0] are last
// read.
void Cross3(float* out, const float* a, const float* b) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

ScnCamera::ScnCamera() {
    SetTag("SPCM");
    xggldMatIdentity(m_View);
}

ScnCamera::~ScnCamera() = default;

// Reads and clears in one step. The mark is separate from m_Dirty, so taking it does not cancel a
// pending view rebuild.
int32_t ScnCamera::TakeChanged() {
    const int32_t changed = m_Changed;
    m_Changed = 0;
    return changed;
}

void ScnCamera::GetEye(float* out) const {
    for (int i = 0; i < 4; ++i) out[i] = m_Eye[i];
}

void ScnCamera::GetTarget(float* out) const {
    for (int i = 0; i < 4; ++i) out[i] = m_Target[i];
}

const float* ScnCamera::GetViewMatrix() {
    if (m_Dirty) {
        // Looking from the eye to the target: view z points back at the eye.
        float z[3] = {m_Eye[0] - m_Target[0], m_Eye[1] - m_Target[1], m_Eye[2] - m_Target[2]};
        Normalize3(z);
        float x[3];
        Cross3(x, m_Up, z);
        Normalize3(x);
        float y[3];
        Cross3(y, z, x);
        const float rows[3][3] = {{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]}};
        for (int r = 0; r < 3; ++r) {
            // The axes form the rows of the rotation, stored column by column. The translation is
            // minus each axis dotted with the eye, which moves the eye to the origin: the default
            // eye (0, 0, 200) gives identity axes and a z translation of -200.
            for (int c = 0; c < 3; ++c) m_View[4 * c + r] = rows[r][c];
            m_View[12 + r] = -(rows[r][0] * m_Eye[0] + rows[r][1] * m_Eye[1] + rows[r][2] * m_Eye[2]);
            m_View[4 * r + 3] = 0.0f;
        }
        m_View[15] = 1.0f;
        m_Dirty = 0;
    }
    return m_View;
}

ScnMatrixStack::ScnMatrixStack(int32_t capacity) {
    SetTag("SPMS");
    // Without capacity there is no buffer: GetTop returns null and Load does nothing, but this
    // does not count as a failed construction.
    if (capacity <= 0) return;
    m_Buffer = static_cast<float*>(scnHeapAlloc(size_t(capacity) * 16 * sizeof(float), 0));
    if (m_Buffer == nullptr) {
        m_Flags |= kFlagConstructFailed;
        return;
    }
    m_Capacity = capacity;
    xggldMatIdentity(m_Buffer);
}

ScnMatrixStack::~ScnMatrixStack() { scnHeapFree(m_Buffer, 0); }

void ScnMatrixStack::Load(const float* matrix) {
    if (float* top = GetTop()) scnMatCopy(top, matrix);
}

ScnScene::ScnScene(int32_t stackCapacity, uint32_t lightSlots) : m_LightSlotCount(lightSlots) {
    SetTag("SPSB");
    xggldMatIdentity(m_Projection);
    // Only a negative capacity selects the default of 64; 0 is passed on and gives a stack without
    // matrices.
    m_Stack = new ScnMatrixStack(stackCapacity < 0 ? kDefaultStackCapacity : stackCapacity);
    m_Camera = new ScnCamera;
    if (m_Stack == nullptr || m_Stack->IsConstructFailed() || m_Camera == nullptr) m_Flags |= kFlagConstructFailed;
    // The light slots come with the scene library's lights.
}

ScnScene::~ScnScene() {
    if (g_CurrentScene == this) g_CurrentScene = nullptr;
    delete m_Camera;
    delete m_Stack;
}

void ScnScene::SetCamera(const float* eye, const float* target, const float* up, int32_t fov, float nearZ, float farZ,
                         float aspect) {
    if (m_Camera == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        m_Camera->m_Eye[i] = eye[i];
        m_Camera->m_Target[i] = target[i];
        m_Camera->m_Up[i] = up[i];
    }
    m_Camera->m_Fov = fov;
    m_Camera->m_Near = nearZ;
    m_Camera->m_Far = farZ;
    m_Camera->m_Aspect = aspect;
    // Without this mark GetViewMatrix would return the cached matrix of the old parameters. Only
    // x, y and z are replaced above, so the w components stay.
    m_Camera->m_Dirty = 1;
    m_Camera->GetViewMatrix();
}

void ScnScene::LoadMatrix(const float* matrix) {
    if (m_Stack != nullptr) m_Stack->Load(matrix);
}

void scnSceneSetCurrent(ScnScene* scene) { g_CurrentScene = scene; }
ScnScene* scnSceneGetCurrent() { return g_CurrentScene; }

ScnNodeFactory::ScnNodeFactory(int32_t capacity) {
    SetTag("SSGS");
    // Capacity 0 is a valid factory without a list, for which GetDrawList returns null.
    if (capacity == 0) return;
    m_DrawList = new XgDrawList(capacity);
    if (m_DrawList == nullptr || m_DrawList->IsConstructFailed()) m_Flags |= kFlagConstructFailed;
}

ScnNodeFactory::~ScnNodeFactory() {
    if (g_CurrentFactory == this) g_CurrentFactory = nullptr;
    delete m_DrawList;
}

int32_t scnNodeFactorySetCurrent(ScnNodeFactory* factory) {
    // A current factory must be cleared with null before another is set; setting the same one
    // again is refused too.
    if (factory != nullptr && g_CurrentFactory != nullptr) return 0;
    g_CurrentFactory = factory;
    return 1;
}

ScnNodeFactory* scnNodeFactoryGetCurrent() { return g_CurrentFactory; }
