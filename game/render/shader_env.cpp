/*
 * Keeps the values behind user shader uniforms 0 to 3 and uploads them, and separately holds a
 * small table of index objects. Setting a vector only stores it: the shaders get it at the next
 * Update, which may first rebuild the direction from the main camera. The vectors live in one
 * state object between Create and Destroy, and without it the setter returns 0, the getter null,
 * and Update does nothing.
 */
#include "game/render/shader_env.h"

#include "framework/ko_print.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_screen.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_math.h"

namespace {

struct State {
    int32_t flags[3] = {0, 0, 0};
    float vector1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vector2[4] = {0.0f, 0.0f, 0.0f, 4.0f};
    float direction[4] = {0.65f, 0.65f, 0.0f, 0.0f};
};

State* g_Env = nullptr;
// The world direction that mode 1 turns into view space, with the fourth
// value it hands on.
float g_WorldDirection[4] = {0.0f, 0.0f, 1.0f, 100.0f};
bool g_BadVectorReported = false;

constexpr int32_t kRegistrySlots = 2;
CSlotRegistry* g_Registry[kRegistrySlots] = {};
bool g_BadSlotReported = false;

bool SlotInRange(int32_t i) {
    if (i >= 0 && i < kRegistrySlots) return true;
    if (!g_BadSlotReported) {
        g_BadSlotReported = true;
        KoPrintError("[CSlotRegistry] slot %d refused: slots are 0 and 1\n", i);
    }
    return false;
}

}  // namespace

namespace CShaderEnv {

void Create() {
    if (g_Env) return;
    g_Env = new State;
    g_WorldDirection[0] = 0.0f;
    g_WorldDirection[1] = 0.0f;
    g_WorldDirection[2] = 1.0f;
    g_WorldDirection[3] = 100.0f;
    Update();
}

void Destroy() {
    delete g_Env;
    g_Env = nullptr;
}

bool Exists() { return g_Env != nullptr; }

// The index is not the uniform number. Index 2 fills the direction, which goes to uniform 0 and
// comes back from GetVector(0), while 0 and 1 go to uniforms 1 and 2.
int32_t SetVector(int32_t i, float x, float y, float z, float w, int32_t flag) {
    if (!g_Env) return 0;
    float* v = nullptr;
    if (i == 0)
        v = g_Env->vector1;
    else if (i == 1)
        v = g_Env->vector2;
    else if (i == 2)
        v = g_Env->direction;
    if (!v) {
        if (!g_BadVectorReported) {
            g_BadVectorReported = true;
            KoPrintError("[CShaderEnv] vector %d refused: vectors are 0 to 2\n", i);
        }
        return 0;
    }
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
    g_Env->flags[i] = flag;
    return 1;
}

void Update() {
    if (!g_Env) return;
    xggldSetUserUniform(1, g_Env->vector1[0], g_Env->vector1[1], g_Env->vector1[2], g_Env->vector1[3]);
    xggldSetUserUniform(2, g_Env->vector2[0], g_Env->vector2[1], g_Env->vector2[2], g_Env->vector2[3]);
    // In mode 1 the result overwrites the stored direction, so values set for it last only until
    // an Update finds a main camera. Without a camera the stored direction is uploaded as it is.
    if (g_Env->flags[2] == 1) {
        if (XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN)) {
            float view[16];
            xgCameraGetViewMatrix(camera, view);
            // With the translation cleared, the camera's position cannot shift the direction.
            view[12] = view[13] = view[14] = 0.0f;
            float out[3];
            xggldMatTransformVector(out, view, g_WorldDirection);
            g_Env->direction[0] = out[0];
            g_Env->direction[1] = out[1];
            g_Env->direction[2] = out[2];
            g_Env->direction[3] = g_WorldDirection[3];
        }
    }
    xggldSetUserUniform(0, g_Env->direction[0], g_Env->direction[1], g_Env->direction[2], g_Env->direction[3]);
    XgEnv* main = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    if (main && main->screen) {
        xggldSetUserUniform(3, xgScreenGetWidth(main->screen), xgScreenGetHeight(main->screen), 0.0f, 0.0f);
    }
}

// The pointer leads into the live state: SetVector and Update change what it shows, and it is
// invalid after Destroy.
const float* GetVector(int32_t i) {
    if (!g_Env) return nullptr;
    if (i == 0) return g_Env->direction;
    if (i == 1) return g_Env->vector1;
    if (i == 2) return g_Env->vector2;
    return nullptr;
}

}  // namespace CShaderEnv

CSlotRegistry* CSlotRegistry::Create(int32_t i) {
    if (!SlotInRange(i)) return nullptr;
    // The object enters the table here, not in its constructor, so a second call for the same slot
    // returns the first object.
    if (!g_Registry[i]) g_Registry[i] = new CSlotRegistry(i);
    return g_Registry[i];
}

int32_t CSlotRegistry::Delete(int32_t i) {
    if (!SlotInRange(i) || !g_Registry[i]) return 0;
    delete g_Registry[i];
    g_Registry[i] = nullptr;
    return 1;
}

// Tests the range without SlotInRange, so a bad index gives null without a message and does not
// use up the single report.
CSlotRegistry* CSlotRegistry::Get(int32_t i) { return i >= 0 && i < kRegistrySlots ? g_Registry[i] : nullptr; }
