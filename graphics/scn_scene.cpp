/*
 * Holds the state scene nodes are drawn with: a camera that builds its view matrix on demand, a
 * matrix stack, light slots, fog and a registry of node create functions. A scene owns its stack
 * and camera, and its matrix calls pass through to the stack, answering null when there is none.
 * Camera setters only store values and set marks; the matrix is rebuilt when it is next asked for.
 * One current scene and one current factory are kept as plain pointers that own nothing, and each
 * destructor clears its pointer if it refers to the dying object.
 */
#include "graphics/scn_scene.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "graphics/xg_draw_list.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_math.h"

namespace {

ScnScene* g_CurrentScene = nullptr;
ScnNodeFactory* g_CurrentFactory = nullptr;
constexpr int32_t kDefaultStackCapacity = 64;

void Set3(float* dst, float x, float y, float z) {
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

}  // namespace

ScnCamera::ScnCamera() {
    SetTag("SPCM");
    xggldMatIdentity(m_View);
}

ScnCamera::~ScnCamera() = default;

void ScnCamera::SetEye(const float* v) { SetEye(v[0], v[1], v[2]); }
void ScnCamera::SetEye(float x, float y, float z) {
    Set3(m_Eye, x, y, z);
    MarkChanged();
}
void ScnCamera::SetTarget(const float* v) { SetTarget(v[0], v[1], v[2]); }
void ScnCamera::SetTarget(float x, float y, float z) {
    Set3(m_Target, x, y, z);
    MarkChanged();
}
void ScnCamera::SetUp(const float* v) { SetUp(v[0], v[1], v[2]); }
void ScnCamera::SetUp(float x, float y, float z) {
    Set3(m_Up, x, y, z);
    MarkChanged();
}

void ScnCamera::GetEye(float* out) const { scnVecCopy(out, m_Eye); }
void ScnCamera::GetTarget(float* out) const { scnVecCopy(out, m_Target); }
void ScnCamera::GetUp(float* out) const { scnVecCopy(out, m_Up); }

// Only the resulting up vector is taken back from the conversion. The old up vector is not an
// input, but eye and target are, so they must be set first.
void ScnCamera::ApplyRoll(int32_t roll) {
    // The back end turns a rolled target camera into one with an up vector.
    XggldCameraParams rolled{};
    rolled.fov = m_Fov;
    rolled.aspect = m_Aspect;
    rolled.nearZ = m_Near;
    rolled.farZ = m_Far;
    for (int i = 0; i < 3; ++i) rolled.eye[i] = m_Eye[i];
    xggldCameraSetTarget(&rolled, m_Target);
    xggldCameraSetParamInt(&rolled, 11, roll);
    XggldCameraBlock block{XGGLD_CAMERA_ROLL, &rolled};
    XggldCameraParams converted{};
    xggldCameraParamsFromBlock(&converted, &block);
    float up[3];
    xggldCameraGetUp(&converted, up);
    Set3(m_Up, up[0], up[1], up[2]);
    // The roll now lives in the up vector; a value left here would make Update turn the view a
    // second time.
    m_Roll = 0;
    MarkChanged();
}

void ScnCamera::SetRoll(int32_t angle) { ApplyRoll(angle); }
void ScnCamera::AddRoll(int32_t delta) { ApplyRoll(m_Roll + delta); }

void ScnCamera::SetFov(int32_t fov) {
    m_Fov = fov;
    MarkChanged();
}
void ScnCamera::SetNear(float nearZ) {
    m_Near = nearZ;
    MarkChanged();
}
void ScnCamera::SetFar(float farZ) {
    m_Far = farZ;
    MarkChanged();
}
void ScnCamera::SetAspect(float aspect) {
    m_Aspect = aspect;
    MarkChanged();
}

// Reading clears the mark, so only one consumer sees each change. The dirty mark is separate and
// stays for Update.
int32_t ScnCamera::TakeChanged() {
    const int32_t changed = m_Changed;
    m_Changed = 0;
    return changed;
}

// Builds an orthonormal basis and stores its axes as the rows of a column-major matrix. For the
// default camera, eye (0, 0, 200) looking at the origin, the axes are the world axes and the
// translation is (0, 0, -200), so points in front have negative view z.
void ScnCamera::Update() {
    if (!m_Dirty) return;
    // Look-at: view z points from the target back at the eye.
    float z[4] = {m_Eye[0] - m_Target[0], m_Eye[1] - m_Target[1], m_Eye[2] - m_Target[2], 0.0f};
    scnVecNormalize(z, nullptr);
    // Removing the part of up that lies along z makes y perpendicular to it. Up must not be
    // parallel to the viewing direction, or y is zero before it is normalized.
    const float d = scnVecDot(z, m_Up);
    float y[4] = {m_Up[0] - z[0] * d, m_Up[1] - z[1] * d, m_Up[2] - z[2] * d, 0.0f};
    scnVecNormalize(y, nullptr);
    float x[4];
    scnVecCross(x, y, z);
    const float* rows[3] = {x, y, z};
    float look[16];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) look[4 * c + r] = rows[r][c];
        look[12 + r] = -scnVecDot(rows[r], m_Eye);
        look[4 * r + 3] = 0.0f;
    }
    look[15] = 1.0f;
    // The setters leave the roll at 0, so this branch runs only after the public field is written
    // directly. Multiplying from the left turns the finished view about its own z axis.
    if (m_Roll != 0) {
        float roll[16];
        xggldMatRotationZ(roll, -m_Roll);
        xggldMatMultiply(m_View, roll, look);
    } else {
        scnMatCopy(m_View, look);
    }
    m_Dirty = 0;
}

const float* ScnCamera::GetViewMatrix() {
    Update();
    return m_View;
}

void ScnCamera::CopyViewMatrix(float* out) {
    Update();
    scnMatCopy(out, m_View);
}

ScnMatrixStack::ScnMatrixStack(int32_t capacity) {
    SetTag("SPMS");
    // A capacity of 0 or less is not a failure: the flag stays clear and the stack simply has no
    // top.
    if (capacity <= 0) return;
    m_Buffer = static_cast<float*>(scnHeapAlloc(size_t(capacity) * 16 * sizeof(float), 0));
    if (m_Buffer == nullptr) {
        m_Flags |= kFlagConstructFailed;
        return;
    }
    m_Capacity = capacity;
    // Only the first matrix needs a value; Push fills each later slot before it becomes the top.
    xggldMatIdentity(m_Buffer);
}

ScnMatrixStack::~ScnMatrixStack() {
    // The block goes back to whichever heap is current, so the one that supplied it must still be
    // current here.
    if (m_Buffer != nullptr) scnHeapFree(m_Buffer, 0);
}

void ScnMatrixStack::Load(const float* matrix) {
    if (float* top = GetTop()) scnMatCopy(top, matrix);
}

// The first matrix takes a slot, so capacity 64 allows 63 pushes. A failed push leaves the depth
// alone and must not be matched by a Pop, which would drop an outer level.
float* ScnMatrixStack::Push() {
    if (m_Buffer == nullptr || m_Depth + 1 >= m_Capacity) return nullptr;
    float* top = GetTop();
    scnMatCopy(top + 16, top);
    ++m_Depth;
    return GetTop();
}

float* ScnMatrixStack::Pop() {
    if (m_Buffer == nullptr || m_Depth == 0) return nullptr;
    --m_Depth;
    return GetTop();
}

// The library's new returns null on failure instead of throwing, hence the null tests. A stack
// without its buffer is deleted, so later code need only test the pointer. Missing light slots do
// not fail the scene; the count drops to 0 and lookups find nothing.
ScnScene::ScnScene(int32_t stackCapacity, uint32_t lightSlots) : m_LightSlotCount(lightSlots) {
    SetTag("SPSB");
    xggldMatIdentity(m_Projection);
    m_Stack = new ScnMatrixStack(stackCapacity < 0 ? kDefaultStackCapacity : stackCapacity);
    m_Camera = new ScnCamera;
    if (m_Stack != nullptr && m_Stack->IsConstructFailed()) {
        delete m_Stack;
        m_Stack = nullptr;
    }
    if (m_Stack == nullptr || m_Camera == nullptr) m_Flags |= kFlagConstructFailed;
    if (lightSlots != 0) {
        m_LightSlots = static_cast<ScnLightSlot*>(std::calloc(lightSlots, sizeof(ScnLightSlot)));
        if (m_LightSlots == nullptr) m_LightSlotCount = 0;
    }
}

ScnScene::~ScnScene() {
    if (g_CurrentScene == this) g_CurrentScene = nullptr;
    delete m_Camera;
    delete m_Stack;
    // The slots came from calloc, not from the library heap.
    std::free(m_LightSlots);
}

float* ScnScene::PushMatrix() { return m_Stack != nullptr ? m_Stack->Push() : nullptr; }
float* ScnScene::PopMatrix() { return m_Stack != nullptr ? m_Stack->Pop() : nullptr; }
float* ScnScene::GetCurrentMatrix() { return m_Stack != nullptr ? m_Stack->GetTop() : nullptr; }

void ScnScene::LoadMatrix(const float* matrix) {
    if (m_Stack != nullptr) m_Stack->Load(matrix);
}

// Writes the fields directly and rebuilds at once. The changed mark is cleared last, which also
// drops any earlier change not yet taken.
void ScnScene::SetCamera(const float* eye, const float* target, const float* up, int32_t fov, float nearZ, float farZ,
                         float aspect) {
    if (m_Camera == nullptr) return;
    Set3(m_Camera->m_Eye, eye[0], eye[1], eye[2]);
    Set3(m_Camera->m_Target, target[0], target[1], target[2]);
    Set3(m_Camera->m_Up, up[0], up[1], up[2]);
    m_Camera->m_Fov = fov;
    m_Camera->m_Near = nearZ;
    m_Camera->m_Far = farZ;
    m_Camera->m_Aspect = aspect;
    m_Camera->m_Dirty = 1;
    m_Camera->Update();
    m_Camera->m_Changed = 0;
}

// Needs no up vector because SetRoll derives one. Eye and target must be stored before that call,
// and the changed mark cleared after it, since SetRoll sets the mark.
void ScnScene::SetCameraRoll(const float* eye, const float* target, int32_t fov, float nearZ, float farZ, float aspect,
                             int32_t roll) {
    if (m_Camera == nullptr) return;
    Set3(m_Camera->m_Eye, eye[0], eye[1], eye[2]);
    Set3(m_Camera->m_Target, target[0], target[1], target[2]);
    m_Camera->m_Fov = fov;
    m_Camera->m_Near = nearZ;
    m_Camera->m_Far = farZ;
    m_Camera->m_Aspect = aspect;
    m_Camera->SetRoll(roll);
    m_Camera->Update();
    m_Camera->m_Changed = 0;
}

// Does not reserve the slot: until the caller sets inUse, the next call returns the same one.
ScnLightSlot* ScnScene::FindFreeLight() {
    for (uint32_t i = 0; i < m_LightSlotCount; ++i)
        if (m_LightSlots[i].inUse == 0) return &m_LightSlots[i];
    return nullptr;
}

void ScnScene::ApplyFog() {
    if (!m_FogEnable) {
        scnFogEnable(0);
        return;
    }
    scnFogSetColor(m_FogColor[0], m_FogColor[1], m_FogColor[2]);
    scnFogSetLinear(m_FogStart, m_FogEnd);
    scnFogEnable(1);
}

int32_t ScnScene::ProjectToScreen(const float* point, float radius, float* x, float* y) {
    if (m_Camera == nullptr) return 0;
    const float width = static_cast<float>(m_ViewportWidth);
    const float height = static_cast<float>(m_ViewportHeight);
    const int32_t half = m_Camera->m_Fov / 2;
    // Focal length in pixels. Height 768 and the default field of view, about 45 degrees, give 384
    // / 0.414, roughly 927.
    const float f = height / (2.0f * scnTan(half));
    float p[3];
    xggldMatTransformPoint(p, m_Camera->GetViewMatrix(), point);
    const float depth = p[2] - radius;
    if (depth == 0.0f) return 0;
    // Depth is negative in front of the camera, so ky is negative and turns y downwards while kx
    // stays positive. View point (10, 0, -200) with radius 0 lands near x = 512 + 46 on a
    // 1024-wide viewport.
    const float ky = f / depth;
    const float kx = -f / depth;
    // Each test asks whether the whole sphere lies beyond one edge. The centre may therefore be
    // outside the viewport when 1 is returned; on 0 the outputs are untouched.
    if (height / 2 + (p[1] - radius) * ky < 0.0f || height / 2 + (p[1] + radius) * ky > height ||
        width / 2 + (p[0] + radius) * kx < 0.0f || width / 2 + (p[0] - radius) * kx > width)
        return 0;
    *x = width / 2 + p[0] * kx;
    *y = height / 2 + p[1] * ky;
    return 1;
}

// Of the value only bits 7, 10, 11 and 31 survive, and bit 6 is always set. All ones gives
// 0x80000CC0, the field's initial value.
void ScnScene::SetFlags(uint32_t value) {
    m_ShadowFeatures[0] = (value & 0x80000C80u) | 0x40u;
    m_ShadowFeatures[1] = 0;
}

// Uses the top of the matrix stack rather than the scene's camera, so the view must already be
// loaded there. It makes no visibility test: 1 only means that both outputs were written.
int32_t scnProjectToScreen(void*, const float* point, float* x, float* y) {
    ScnScene* scene = g_CurrentScene;
    if (scene == nullptr || scene->GetCurrentMatrix() == nullptr) return 0;
    float model[16];
    xggldMatTranslation(model, point[0], point[1], point[2]);
    float view[16];
    xggldMatMultiply(view, scene->GetCurrentMatrix(), model);
    float clip[16];
    xggldMatMultiply(clip, scene->m_Projection, view);
    const float px = clip[12], py = clip[13], pz = clip[14];
    // Halved as integers, so an odd width of 1025 gives 512.
    const float halfWidth = static_cast<float>(scene->m_ViewportWidth / 2);
    const float halfHeight = static_cast<float>(scene->m_ViewportHeight / 2);
    *x = px / pz * halfWidth + halfWidth;
    *y = -(py / pz) * halfHeight + halfHeight;
    return 1;
}

void scnSceneSetCurrent(ScnScene* scene) { g_CurrentScene = scene; }
ScnScene* scnSceneGetCurrent() { return g_CurrentScene; }

ScnNodeFactory::ScnNodeFactory(int32_t capacity) {
    SetTag("SSGS");
    // Capacity 0 gives a factory without a draw list, which is not a failure.
    if (capacity == 0) return;
    m_DrawList = new XgDrawList(capacity);
    if (m_DrawList == nullptr || m_DrawList->IsConstructFailed()) m_Flags |= kFlagConstructFailed;
}

ScnNodeFactory::~ScnNodeFactory() {
    if (g_CurrentFactory == this) g_CurrentFactory = nullptr;
    for (Record*& head : m_Buckets) {
        while (head != nullptr) {
            // The link must be read before its record is released.
            Record* next = head->next;
            scnHeapFree(head, 0);
            head = next;
        }
    }
    delete m_DrawList;
}

// Walks the links rather than the records, so a new record is appended at the chain's end without
// a special case for an empty bucket. The first registration of a type id stays.
int32_t scnNodeFactoryAdd(ScnNodeFactory* factory, ScnNodeCreateFunc create, ScnNodeTypeFunc type) {
    if (factory == nullptr || create == nullptr || type == nullptr) return 0;
    const int32_t id = type();
    // The unsigned cast keeps negative ids in range: -1 becomes 4294967295 and lands in bucket 0.
    // The lookup must use the same formula.
    ScnNodeFactory::Record** at = &factory->m_Buckets[static_cast<uint32_t>(id) % 5];
    for (; *at != nullptr; at = &(*at)->next)
        if ((*at)->type == id) return 0;
    auto* record = static_cast<ScnNodeFactory::Record*>(scnHeapAlloc(sizeof(ScnNodeFactory::Record), 0));
    if (record == nullptr) return 0;
    *record = {create, id, nullptr};
    *at = record;
    return 1;
}

ScnNodeCreateFunc scnNodeFactoryFind(ScnNodeFactory* factory, int32_t type) {
    if (factory == nullptr) return nullptr;
    for (ScnNodeFactory::Record* r = factory->m_Buckets[static_cast<uint32_t>(type) % 5]; r != nullptr; r = r->next)
        if (r->type == type) return r->create;
    return nullptr;
}

// Switching factories takes two calls, null first and then the new one. Setting the factory that
// is already current also returns 0.
int32_t scnNodeFactorySetCurrent(ScnNodeFactory* factory) {
    if (factory != nullptr && g_CurrentFactory != nullptr) return 0;
    g_CurrentFactory = factory;
    return 1;
}

ScnNodeFactory* scnNodeFactoryGetCurrent() { return g_CurrentFactory; }
