/*
 * Builds a textured model instance and requests a screen copy in the constructor, then lets Main
 * wait two calls before playing the motion by elapsed time. Draw places the instance on its layer
 * from state 2 on. When the motion ends, or when there is none, the task kills itself.
 */
#include "game/screens/screen_copy_model.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/model/model_obj.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"

namespace {

constexpr int32_t kBank = 161;
constexpr int32_t kModel = 1;
constexpr int32_t kMotionItem = 87;
constexpr int32_t kCopyTarget = 1;
constexpr int32_t kLayer = 14;
constexpr float kDepth = 84.0f;

bool g_NoModelTold = false;

}  // namespace

TScreenCopyModel* TScreenCopyModel::Create(ApTask* parent) { return GameTaskCreate<TScreenCopyModel>(parent); }

TScreenCopyModel::TScreenCopyModel(ApTask* parent) : CGameTask(parent) {
    m_Instance = static_cast<XgObject*>(CDataBank::NewModelInstance(kBank, kModel));
    m_Motion = RenderMotionEntry(kBank, kMotionItem);
    if (m_Instance) {
        xgObjectSetMotion(m_Instance, m_Motion);
        // Texture 0 of the instance is replaced by the copy target, so the model shows the copied
        // picture.
        if (m_Instance->block.textureTable)
            xgTextureListSetTexture(m_Instance->block.textureTable, CRenderLayerMgr::GetCopyTarget(kCopyTarget), 0);
    } else {
        KoPrintWarningOnce(&g_NoModelTold, "TScreenCopyModel: bank %d has no model %d; the transition shows nothing",
                           kBank, kModel);
    }
    CRenderLayerMgr::RequestScreenCopy();
}

TScreenCopyModel::~TScreenCopyModel() {
    if (m_Instance) m_Instance->Release();
    m_Instance = nullptr;
}

void TScreenCopyModel::Main() {
    switch (m_State) {
        // Two calls pass with Draw still showing nothing, after the copy was requested in the
        // constructor.
        case 0:
        case 1:
            ++m_State;
            return;
        case 2: {
            m_Elapsed += AppGetFrameDelta() * AppGetTimeScale();
            // Without a motion the end is 0, so the first call in this state already kills the
            // task. A missing instance does not stop the clock.
            const float end = m_Motion ? xgMotionGetEndFrame(m_Motion) : 0.0f;
            if (m_Elapsed < end) {
                if (m_Instance) xgObjectSetFrame(m_Instance, m_Elapsed);
                m_ShownFrame = m_Elapsed;
            } else {
                Kill();
                m_State = 3;
            }
            return;
        }
        default:
            return;
    }
}

void TScreenCopyModel::Draw() {
    if (m_State < 2 || !m_Instance) return;
    XgEnv* env = CRenderLayerMgr::Select(kLayer);
    // Leaving before the push keeps the matrix stack balanced.
    if (!env) return;
    xgEnvPushMatrix(env);
    xgMatrix m;
    xgMatrixIdentity(&m);
    const xgVec3 at{0.0f, 0.0f, kDepth, 1.0f};
    xgMatrixTranslate(&m, &m, &at);
    xgMatrixRotateXYZ(&m, &m, 0, 0, 0);
    xgEnvSetMatrix(env, &m);
    xgObjectDraw(m_Instance);
    xgEnvPopMatrix(env);
}
