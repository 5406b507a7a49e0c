/*
 * Shows a text model through three cooperating tasks. The owner holds the placement and creates a
 * load task, waits for its finished bit, then creates a draw task. The draw task fetches the model
 * once and reads position, scale and visibility from the owner in each draw, so changes to the
 * owner show without further calls. Its Prepare has to notice a killed owner before Main and Draw
 * use the pointer.
 */
#include "game/screens/string_model.h"

#include <new>

#include "game/bank/data_bank.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "graphics/xgld_math.h"

namespace {

struct SModelRow {
    int32_t bank;
    int32_t item;
};
// Indexed by the kind; a new row also needs the range check in GetModelRow widened.
constexpr SModelRow kModelTable[4] = {{459, 0}, {459, 1}, {459, 2}, {459, 3}};

constexpr int32_t kMainLayer = 4;

}  // namespace

// ---------------------------------------------------------------------------
// CTStringModel

CTStringModel::CTStringModel(ApTask* parent, const SDesc* desc) : CGameTask(parent) {
    // Without a description the member defaults stay: the origin, scale 1 and kind 0.
    if (desc) {
        m_Position = xgVec3{desc->position[0], desc->position[1], desc->position[2], desc->position[3]};
        m_Scale = desc->scale;
        m_Kind = desc->kind;
    }
}

CTStringModel* CTStringModel::Construct(void* memory, ApTask* parent, const SDesc* desc) {
    return memory ? new (memory) CTStringModel(parent, desc) : nullptr;
}

// Leaves both outputs untouched when it returns false.
bool CTStringModel::GetModelRow(int32_t* bank, int32_t* item) const {
    if (m_Kind < 0 || m_Kind > 3) return false;
    *bank = kModelTable[m_Kind].bank;
    *item = kModelTable[m_Kind].item;
    return true;
}

void CTStringModel::Main() {
    switch (m_State) {
        case 0:
            m_LoadTask = GameTaskCreate<CTStringModelLoadTask>(this, this);
            // A failed creation leaves the state at 0, so the next frame tries again; state 2
            // retries the draw task in the same way.
            if (!m_LoadTask) return;
            m_State = 1;
            [[fallthrough]];
        case 1:
            // Checked in the frame that made the load task too.
            if (!(m_LoadTask->GetStatus() & GAME_TASK_FINISHED)) return;
            m_State = 2;
            return;
        case 2:
            m_DrawTask = GameTaskCreate<CTStringModelDraw>(this, this);
            if (m_DrawTask) m_State = 3;
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------
// CTStringModelLoadTask

void CTStringModelLoadTask::Main() {
    int32_t bank = 0;
    int32_t item = 0;
    // A kind outside the table has nothing to load: the draw task draws nothing.
    if (!m_Owner->GetModelRow(&bank, &item)) {
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
        m_State = 3;
        return;
    }
    // With the bank already loaded this takes three calls: wait, skip the request, finish.
    switch (m_State) {
        case 0:
            m_State = 1;
            return;
        case 1:
            if (!CDataBank::IsReady(bank)) CDataBank::Request("void CTStringModelLoadTask::Main()", bank);
            m_State = 2;
            return;
        case 2:
            // A refused bank (its message names it) ends the load too: the
            // draw task finds no model and draws nothing.
            if (!CDataBank::IsReady(bank) && !CDataBank::IsRefused(bank)) return;
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_State = 3;
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------
// CTStringModelDraw

void StringModelFaceAngles(const xgVec3& d, int32_t* yaw, int32_t* pitch) {
    // Finds the pitch without a square root. With L the horizontal length, d.x = L sin(yaw) and
    // d.z = L cos(yaw), so scaling -d.y by the same sine or cosine keeps the ratio -d.y : L. The
    // test picks the sine near a quarter or three quarters of a turn and the cosine elsewhere, so
    // the factor is never near zero.
    const int32_t y = xgAtan2(d.x, d.z);
    float s = 0.0f;
    float h = 0.0f;
    if ((y + 0x2000) & 0x4000) {
        s = xgSin(y);
        h = d.x;
    } else {
        s = xgCos(y);
        h = d.z;
    }
    int32_t p = xgAtan2(-d.y * s, h);
    // A negative factor flips both arguments and puts the angle half a turn off. For d = (0, 1,
    // -1) the cosine is -1, atan2(1, -1) gives 24576, and taking off 32768 leaves -8192, an eighth
    // of a turn down. The cast wraps the result to 16 bits.
    if (s < 0.0f) p = static_cast<int16_t>(p - 0x8000);
    *yaw = y;
    *pitch = p;
}

void CTStringModelDraw::MakeMatrix(xgMatrix* out, const CTStringModel& model, const xgVec3& eye, const xgVec3& target) {
    // The turn follows the camera's line of sight, not the line from the model to the eye, so all
    // models under one camera turn alike wherever they stand.
    const xgVec3 d = xgVec3Diff(eye, target);
    int32_t yaw = 0;
    int32_t pitch = 0;
    StringModelFaceAngles(d, &yaw, &pitch);
    xgMatrix m;
    xgMatrixIdentity(&m);
    const xgVec3& p = model.GetPosition();
    // The w of the owner's position is replaced by 1 here.
    const xgVec3 at{p.x, p.y, p.z, 1.0f};
    xgMatrixTranslate(&m, &m, &at);
    xgMatrixRotateXYZ(&m, &m, pitch, yaw, 0);
    const float s = model.GetScale();
    xggldMatScale(out->m, m.m, s, s, s);
}

// State 2 is final: the owner is never set again, and both Main and Draw return early from then
// on.
void CTStringModelDraw::Prepare() {
    if (m_Owner && m_Owner->IsKilled()) {
        m_Owner = nullptr;
        m_State = 2;
    }
}

void CTStringModelDraw::Main() {
    if (m_State != 0 || !m_Owner) return;
    int32_t bank = 0;
    int32_t item = 0;
    // Fetched a single time. If the row or the model is missing, m_Model stays null and Draw
    // leaves the model out.
    if (m_Owner->GetModelRow(&bank, &item)) m_Model = CDataBank::GetModel(bank, item);
    m_State = 1;
}

void CTStringModelDraw::Draw() {
    if (m_State == 2 || !m_Owner || !m_Owner->IsVisible()) return;
    XgEnv* env = CRenderLayerMgr::GetEnv(kMainLayer);
    if (!env) return;
    if (xgEnvUnshareAttr(env)) {
        if (XgAttr* attr = xgEnvEditAttr(env)) attr->priority = 0xFFFF;
    }
    CRenderLayerMgr::Select(kMainLayer);
    ApplyStageLighting(kMainLayer, 3, 0.0f, 0.0f, 0.0f);
    // Comes after the priority and lighting setup, so a visible owner sets up the layer even in
    // frames where no model can be drawn.
    if (m_State != 1 || !m_Model || !env->camera) return;
    // No return may come between this push and the pop below, or the layer would keep the model's
    // matrix.
    xgEnvPushMatrix(env);
    xgVec3 eye{};
    xgVec3 target{};
    xgCameraGetPosition(env->camera, &eye);
    xgCameraGetTarget(env->camera, &target);
    xgMatrix m;
    MakeMatrix(&m, *m_Owner, eye, target);
    xgEnvSetMatrix(env, &m);
    xgObjectDraw(static_cast<XgObject*>(m_Model));
    xgEnvPopMatrix(env);
}
