/*
 * Holds a bank model and its motion, moves the frames on by game time and draws the result into
 * the current layer's env under a world matrix. Both load calls release the old content first, and
 * motion calls come after them because they act on the loaded object. Update moves either the
 * blend or the motion frame, rebuilds the pose and then copies the node matrices out, so
 * GetNodeMatrices answers with the pose of the last Update. The draw calls leave both frame
 * counters alone and use what Update left.
 */
#include "game/model/model_obj.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_matrix_stack.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xgld_math.h"

namespace {

// One flag serves all banks and entries: after the first refusal, later ones return null without a
// message.
bool g_BadMotionReported = false;

// Motions, blends and material frames share this step, so the time scale slows them together:
// delta 1 at scale 0.5 gives half a frame.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

}  // namespace

XgMotion* RenderMotionEntry(int32_t bank, int32_t entry) {
    XgHandle* handle = CDataBank::GetEntry(bank, entry);
    // Bank entries come back as plain handles, so the type tag has to be checked before the cast.
    if (handle && CDataBank::GetEntryType(bank, entry) == DBE_HMOT) return static_cast<XgMotion*>(handle);
    if (!g_BadMotionReported) {
        g_BadMotionReported = true;
        KoPrintError("motion of bank %d entry %d refused: the entry is missing or holds no motion\n", bank, entry);
    }
    return nullptr;
}

// m_Matrix is the one member without an initializer in the class.
CModelObj::CModelObj() { xggldMatIdentity(m_Matrix); }

CModelObj::~CModelObj() { CModelObj::Release(); }

XgMotion* CModelObj::MotionEntry(int32_t bank, int32_t entry) { return RenderMotionEntry(bank, entry); }

const float* CModelObj::GetNodeMatrices() {
    if (!m_Object || !m_Object->block.model || m_NodeMatrices.empty()) return nullptr;
    return m_NodeMatrices.data();
}

// Asks GetNodeMatrices first, so a count above 0 goes with a non-null array. 48 floats make 3
// nodes.
int32_t CModelObj::GetNodeCount() { return GetNodeMatrices() ? int32_t(m_NodeMatrices.size() / 16) : 0; }

// Speed, loop flag, end mode, visibility, world matrix and texture frame are not reset here, so
// they carry over into the next load.
void CModelObj::Release() {
    // The object was built on the model copy, so it is released before the copy.
    if (m_Object) RenderReleaseHandle(m_Object);
    if (m_ModelCopy) RenderReleaseHandle(m_ModelCopy);
    m_Object = nullptr;
    m_ModelCopy = nullptr;
    m_MaterialMotion = nullptr;
    m_BlendTarget = nullptr;
    m_ModelBank = m_ModelIndex = m_MotionBank = m_MotionEntry = m_MaterialBank = m_MaterialEntry = -1;
    m_NodeMatrices.clear();
}

void CModelObj::Load(int32_t bank, int32_t model) {
    Release();
    m_ModelBank = bank;
    m_ModelIndex = model;
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(bank, model));
    BindMaterials();
}

void CModelObj::LoadRetextured(int32_t bank, int32_t model, int32_t mbank, int32_t mentry) {
    Release();
    m_ModelBank = bank;
    m_ModelIndex = model;
    m_MaterialBank = mbank;
    m_MaterialEntry = mentry;
    m_MaterialMotion = static_cast<XgMotion*>(CDataBank::GetEntry(mbank, mentry));
    auto* templ = static_cast<XgObject*>(CDataBank::GetModel(bank, model));
    // Without a template the ids stay set but m_Object stays null, and Update and the draw calls
    // then do nothing.
    if (!templ || !templ->block.model) return;
    // The copy shares the template's model data and textures; the material
    // motion animates the copy's materials alone.
    m_ModelCopy = new XgModel(templ->block.model, templ->block.textureTable);
    // Release emptied m_NodeMatrices and nothing refills it here, so GetNodeMatrices answers null
    // until the first Update.
    m_Object = new XgObject(m_ModelCopy, templ->block.textureTable);
}

void CModelObj::BindMaterials() {
    if (!m_Object || !m_Object->block.model) return;
    const int32_t count = xgObjectGetNodeCount(m_Object);
    if (count <= 0) return;
    // Each node takes 16 floats, so node n starts at n * 16.
    m_NodeMatrices.assign(static_cast<size_t>(count) * 16, 0.0f);
    for (int32_t n = 0; n < count; ++n) xgObjectGetNodeMatrix(m_Object, &m_NodeMatrices[size_t(n) * 16], n);
    xgObjectSetNodeMatrices(m_Object, m_NodeMatrices.data(), count);
}

void CModelObj::SetMotion(int32_t bank, int32_t entry) {
    if (!m_Object) return;
    m_MotionBank = bank;
    m_MotionEntry = entry;
    xgObjectSetMotion(m_Object, MotionEntry(bank, entry));
}

// Resets loop and speed, so SetLoop and SetSpeed have to follow this call to have an effect.
void CModelObj::PlayMotion(int32_t bank, int32_t entry) {
    SetMotion(bank, entry);
    SetFrame(0.0f);
    m_Loop = 0;
    m_Speed = 1.0f;
}

void CModelObj::BlendMotion(int32_t bank, int32_t entry, float frames, float startFrame) {
    if (!m_Object) return;
    // The ids name the new motion at once, while the object still plays the old one until Update
    // ends the blend.
    m_MotionBank = bank;
    m_MotionEntry = entry;
    m_BlendTarget = MotionEntry(bank, entry);
    m_BlendStart = startFrame;
    m_BlendProgress = 0.0f;
    // Blend share gained per frame: 10 frames give 0.1. One frame or less gives 1, which also
    // keeps 0 out of the division.
    m_BlendRate = frames > 1.0f ? 1.0f / frames : 1.0f;
    xgObjectSetBlendMotion(m_Object, m_BlendTarget, startFrame, 0.0f);
    m_Loop = 0;
    m_Speed = 1.0f;
}

void CModelObj::SetFrame(float frame) {
    if (m_Object) xgObjectSetFrame(m_Object, frame);
}

float CModelObj::GetFrame() const { return m_Object ? m_Object->block.frame : 0.0f; }

void CModelObj::SetSpeed(float speed) {
    if (m_Object) m_Speed = speed;
}

float CModelObj::GetEndFrame() const {
    if (!m_Object) return 0.0f;
    const float end = xgObjectGetEndFrame(m_Object);
    // In end mode 1 a motion with end frame 30 stops at 29.
    return m_EndMode == 1 ? end - 1.0f : end;
}

bool CModelObj::IsMotionEnd() const {
    if (!m_Object) return false;
    const float end = xgObjectGetEndFrame(m_Object);
    if (m_EndMode == 1) return GetFrame() >= end - 1.0f;
    // The exact compare relies on Update clamping an unlooped frame to the end value itself.
    return GetFrame() == end;
}

void CModelObj::SetTexFrameRate(float r) {
    // r is a fraction of the material motion's length: 0.25 of an end frame of 40 sets frame 10.
    if (m_MaterialMotion) m_TexFrame = xgMotionGetEndFrame(m_MaterialMotion) * r;
}

void CModelObj::SetMatrix(const float* m) { std::memcpy(m_Matrix, m, sizeof m_Matrix); }
void CModelObj::GetMatrix(float* out) const { std::memcpy(out, m_Matrix, sizeof m_Matrix); }

void CModelObj::GetPosition(float* out) const {
    out[0] = m_Matrix[12];
    out[1] = m_Matrix[13];
    out[2] = m_Matrix[14];
}

void CModelObj::GetNodeMatrix(float* out, int32_t node) {
    if (!m_Object) {
        GetMatrix(out);
        return;
    }
    float n[16];
    xgObjectGetNodeMatrix(m_Object, n, node);
    // The node matrix goes into a local first, then the world matrix is put in front of it.
    xggldMatMultiply(out, m_Matrix, n);
}

void CModelObj::GetNodeLocalMatrix(float* out, int32_t node) {
    // Written first so that each early return still leaves a usable matrix in out.
    xggldMatIdentity(out);
    if (!m_Object || !m_Object->block.model || !m_Object->block.motion) return;
    xgModelGetAnimatedNodeMatrix(m_Object->block.motion, out, m_Object->block.model, m_Object->block.frame, node);
}

void CModelObj::ApplyNodeList(const float* nodes) {
    // The count comes from the object, so the caller's array must hold 16 floats for each of its
    // nodes.
    if (m_Object && nodes) xgObjectSetNodeMatrices(m_Object, nodes, xgObjectGetNodeCount(m_Object));
}

void CModelObj::Update() {
    if (!m_Object) return;
    if (m_Object->block.motion) {
        if (m_BlendTarget) {
            // While a blend runs, the old motion's frame stands still and m_Speed has no part in
            // the progress.
            m_BlendProgress += FrameStep() * m_BlendRate;
            if (m_BlendProgress >= 1.0f) {
                xgObjectClearBlend(m_Object);
                xgObjectSetMotion(m_Object, m_BlendTarget);
                // The blend was heading for the target's pose at m_BlendStart, so the target has
                // to take over at that same frame to avoid a jump.
                xgObjectSetFrame(m_Object, m_BlendStart);
                m_BlendTarget = nullptr;
            } else {
                xgObjectSetBlendMotion(m_Object, m_BlendTarget, m_BlendStart, m_BlendProgress);
            }
        } else {
            float frame = m_Object->block.frame + FrameStep() * m_Speed;
            const float end = GetEndFrame();
            if (!m_Loop) {
                if (frame > end) frame = end;
            } else if (frame > end) {
                // Keeps the overshoot: with end 30, frame 30.5 goes on at 0.5.
                frame -= end;
            }
            xgObjectSetFrame(m_Object, frame);
        }
        xgObjectUpdatePose(m_Object);
    }
    const int32_t count = xgObjectGetNodeCount(m_Object);
    if (count > 0) {
        // Has to follow the pose update, or readers would get the previous pose. The storage stays
        // in place as long as the node count does not change.
        m_NodeMatrices.resize(static_cast<size_t>(count) * 16);
        for (int32_t n = 0; n < count; ++n) xgObjectGetNodeMatrix(m_Object, &m_NodeMatrices[size_t(n) * 16], n);
    }
    if (m_MaterialMotion) {
        m_TexFrame += FrameStep() * m_TexSpeed;
        const float end = xgMotionGetEndFrame(m_MaterialMotion);
        // Wraps whatever m_Loop says, and by one length at most per Update.
        if (m_TexFrame >= end) m_TexFrame -= end;
    }
}

// Callers check m_Object first. The push and pop keep the world matrix from leaking into later
// draws of the same env.
void CModelObj::DrawObject() {
    XgEnv* env = CRenderLayerMgr::GetEnv(CRenderLayerMgr::GetCurrentIndex());
    if (!env) return;
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, reinterpret_cast<const xgMatrix*>(m_Matrix));
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
}

void CModelObj::Draw() {
    if (!m_Object || !m_Visible) return;
    if (m_MaterialMotion && m_ModelCopy) xgModelApplyMaterialMotion(m_ModelCopy, m_MaterialMotion, m_TexFrame);
    DrawObject();
}

void CModelObj::DrawAlpha(float alpha) {
    if (!m_Object || !m_Visible) return;
    XgEnv* env = CRenderLayerMgr::GetEnv(CRenderLayerMgr::GetCurrentIndex());
    if (!env) return;
    XgAttr* attr = xgEnvEditAttr(env);
    uint8_t first = 0, third = 0;
    if (attr) {
        // The override holds for this one draw; the flag is cleared below so that later draws in
        // the env do not take this alpha.
        attr->flags |= XG_ATTR_ALPHA_OVERRIDE;
        attr->alpha = alpha;
        first = attr->depthWriteOff[0];
        third = attr->depthWriteOff[2];
        attr->depthWriteOff[1] = first;
        attr->depthWriteOff[2] = 0;
    }
    if (m_MaterialMotion && m_ModelCopy) xgModelApplyMaterialMotion(m_ModelCopy, m_MaterialMotion, m_TexFrame);
    DrawObject();
    if ((attr = xgEnvEditAttr(env)) != nullptr) {
        attr->flags &= ~static_cast<uint32_t>(XG_ATTR_ALPHA_OVERRIDE);
        attr->depthWriteOff[0] = first;
        attr->depthWriteOff[1] = first;
        attr->depthWriteOff[2] = third;
    }
}
