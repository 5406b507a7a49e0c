/*
 * Runs short-lived scene tasks: a model that plays its motion once, and a thrown piece that falls,
 * spins and settles on the stage floor. The Create functions refuse null pointers, the
 * constructors copy what they need, Main then moves the state by one step, and Draw shows what the
 * last Main worked out. Both drawing tasks go through the local DrawObject, which also lowers the
 * alpha they share with Main. The model objects are borrowed, so each task keeps its own frame and
 * writes it to the object just before drawing.
 */
#include "game/model/model_tasks.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/util/game_math.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_stage.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "graphics/xgld_math.h"
#include "media/snd_manager.h"

namespace {

// Motion frames and lifetimes count in this scaled time. The alpha fade and the debris spin move
// by a fixed amount per call instead.
float Step() { return AppGetFrameDelta() * AppGetTimeScale(); }

bool HasMotion(XgObject* object) {
    if (!object) return false;
    XgMotion* motion = object->block.motion;
    // A pointer with all bits set means no motion just as null does, and must not be taken for a
    // real one.
    return motion != nullptr && motion != reinterpret_cast<XgMotion*>(~uintptr_t(0));
}

// The stage light set 3 on layer 4 (nothing outside stage play).
void StageLighting() { ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f); }

// Draws the object with the env's current matrix; with fade through the
// attribute alpha, which then sinks by 0.001 a draw.
void DrawObject(XgEnv* env, XgObject* object, int32_t fade, float* alpha) {
    // With no attribute to edit, nothing is drawn and the alpha stays as it was.
    xgEnvUnshareAttr(env);
    XgAttr* attr = xgEnvEditAttr(env);
    if (!attr) return;
    if (fade) {
        attr->flags |= XG_ATTR_ALPHA_OVERRIDE;
        attr->alpha = *alpha;
    }
    attr->depthWriteOff[0] = attr->depthWriteOff[1] = attr->depthWriteOff[2] = 0;
    xgObjectDraw(object);
    xgEnvUnshareAttr(env);
    attr = xgEnvEditAttr(env);
    if (!attr) return;
    // The attribute is left at fixed values (0, 0, 1), not at those it held before the draw.
    attr->depthWriteOff[0] = attr->depthWriteOff[1] = 0;
    attr->depthWriteOff[2] = 1;
    if (fade) {
        attr->alpha = 0.0f;
        attr->flags &= ~XG_ATTR_ALPHA_OVERRIDE;
        *alpha -= 0.001f;
    }
}

}  // namespace

TEmptyTask* TEmptyTask::Create(ApTask* parent) { return GameTaskCreate<TEmptyTask>(parent); }

bool TEmptyTask::Kill(TEmptyTask* task) {
    if (!task) return false;
    // The static Kill hides the inherited one, so the call has to name ApTask.
    task->ApTask::Kill();
    return true;
}

void TaskAnglesFromDirection(const float* d, int32_t* yaw, int32_t* pitch, int32_t* roll) {
    *yaw = *pitch = *roll = 0;
    // AnglesFromVector takes pitch before yaw, the reverse of this function's own order. The z
    // part alone does not count: (0, 0, 5) leaves all three angles 0.
    if (d[0] != 0.0f || d[1] != 0.0f) AnglesFromVector(d[0], d[1], d[2], pitch, yaw);
}

// ---- TModelAnimTask -----------------------------------------------------------

TModelAnimTask::TModelAnimTask(ApTask* parent, const SModelAnimParam* param, float lifetime) : CGameTask(parent) {
    m_Object = param->object;
    m_Speed = param->speed;
    m_Position = xgVec3{param->position[0], param->position[1], param->position[2], param->position[3]};
    // Without a direction m_Direction keeps its zeros, which give angles of 0.
    if (param->direction) {
        for (int i = 0; i < 3; ++i) m_Direction[i] = param->direction[i];
    }
    TaskAnglesFromDirection(m_Direction, &m_Yaw, &m_Pitch, &m_Roll);
    m_Fade = param->fade;
    m_Lifetime = lifetime;
    m_Alpha = 1.0f;
    if (m_Object && HasMotion(m_Object)) m_EndFrame = xgObjectGetEndFrame(m_Object) - 1.0f;
}

TModelAnimTask* TModelAnimTask::Create(ApTask* parent, const SModelAnimParam* param, float lifetime) {
    if (!param) return nullptr;
    return GameTaskCreate<TModelAnimTask>(parent, param, lifetime);
}

void TModelAnimTask::Main() {
    if (m_Done && !m_Fade) return;
    // The first step only reads the motion's length; neither frame nor lifetime moves in it.
    if (m_State == 0) {
        m_HasMotion = HasMotion(m_Object) ? 1 : 0;
        if (m_HasMotion) m_EndFrame = xgObjectGetEndFrame(m_Object) - 1.0f;
        m_State = 1;
        return;
    }
    if (m_HasMotion && m_Frame < m_EndFrame) {
        m_Frame += Step() * m_Speed;
        if (m_Frame >= m_EndFrame) {
            // Clamped so that Draw holds the last frame: an end frame of 30 gives m_EndFrame 29.
            m_Frame = m_EndFrame;
            m_Done = 1;
        }
    }
    // A lifetime of 0 or less at the start means no limit.
    if (m_Lifetime > 0.0f) {
        m_Lifetime -= Step();
        if (m_Lifetime <= 0.0f) {
            if (!m_Fade) ApTask::Kill();
            m_Done = 1;
        }
    }
    // With fade, the end of the motion starts the fade as well as the end of the lifetime does.
    // From alpha 1 this alone takes about 100 steps, and the 0.001 of each draw shortens it,
    // including draws made before the fade began.
    if (m_Fade && m_Done) {
        m_Alpha -= 0.01f;
        if (m_Alpha <= 0.0f) ApTask::Kill();
    }
}

void TModelAnimTask::Draw() {
    if (!m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(5);
    if (env) {
        StageLighting();
        xgEnvPushMatrix(env);
        xgMatrix m;
        xgMatrixIdentity(&m);
        // The translation comes first, so the turns and the scale below work around the model's
        // own origin and do not move its position.
        xgMatrixTranslate(&m, &m, &m_Position);
        xgMatrixRotateXYZ(&m, &m, m_Pitch, m_Yaw, m_Roll);
        xgMatrixRotateX(&m, &m, 4096);
        // The height sets the stretch along the model's z axis: y 40 leaves the size as it is, y
        // 80 doubles it.
        xggldMatScale(m.m, m.m, 1.0f, 1.0f, m_Position.y / 40.0f);
        xgEnvSetMatrix(env, &m);
        if (m_HasMotion) xgObjectSetFrame(m_Object, m_Frame);
        DrawObject(env, m_Object, m_Fade, &m_Alpha);
        xgEnvPopMatrix(env);
    }
    // Runs even when layer 5 has no env, so later drawing finds the main layer selected.
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// ---- TDebrisTask --------------------------------------------------------------

TDebrisTask::TDebrisTask(ApTask* parent, int32_t bank, int32_t entry, const xgVec3* position, const xgVec3* first,
                         const xgVec3* second)
    : CGameTask(parent) {
    m_Position = xgVec3{position->x, position->y, position->z, 1.0f};
    // Only the angles are taken from this vector; its length does not affect the speed. First (3,
    // 0, 0) and second (1, 0, 0) give (2, 0, 0).
    m_Flight = xgVec3{first->x - second->x, first->y - second->y, first->z - second->z, 0.0f};
    Setup(bank, entry);
}

TDebrisTask::TDebrisTask(ApTask* parent, int32_t bank, int32_t entry, const xgMatrix* matrix) : CGameTask(parent) {
    xgMatrixGetTranslation(&m_Position, matrix);
    m_Position.w = 1.0f;
    // w is 0 because this is a direction, while the position above gets 1.
    const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    xgMatrixTransformVector(&m_Flight, matrix, &forward);
    Setup(bank, entry);
}

// Both constructors must fill m_Flight before this call, since the angles are worked out from it
// here. A null model is accepted and dealt with in the first Main.
void TDebrisTask::Setup(int32_t bank, int32_t entry) {
    m_Bank = bank;
    m_Entry = entry;
    m_Model = static_cast<XgObject*>(CDataBank::GetModel(bank, entry));
    m_HasMotion = HasMotion(m_Model) ? 1 : 0;
    if (m_HasMotion) m_EndFrame = xgObjectGetEndFrame(m_Model) - 1.0f;
    const float direction[3] = {m_Flight.x, m_Flight.y, m_Flight.z};
    TaskAnglesFromDirection(direction, &m_Yaw, &m_Pitch, &m_Roll);
    m_Lifetime = 90.0f;
    m_HorizontalSpeed = 0.1f + xgRandf(0.3f);
    m_VerticalSpeed = 5.0f + static_cast<float>(xgRand(10));
    m_YawOffset = xgRand(8192) - 4096;
    m_Spin[0] = m_Spin[1] = 0;
    m_SpinLimit[0] = 8192;
    m_SpinLimit[1] = 4096;
    m_SpinDirection[0] = m_SpinDirection[1] = 1;
    m_FirstBounce = 1;
    m_Alpha = 1.0f;
    xgMatrixIdentity(&m_World);
}

TDebrisTask* TDebrisTask::Create(ApTask* parent, int32_t bank, int32_t entry, const xgVec3* position,
                                 const xgVec3* first, const xgVec3* second) {
    if (!position || !first || !second) return nullptr;
    return GameTaskCreate<TDebrisTask>(parent, bank, entry, position, first, second);
}

TDebrisTask* TDebrisTask::Create(ApTask* parent, int32_t bank, int32_t entry, const xgMatrix* matrix) {
    if (!matrix) return nullptr;
    return GameTaskCreate<TDebrisTask>(parent, bank, entry, matrix);
}

int32_t TDebrisTask::ProbeGround(const xgVec3* from, xgVec3* hit) {
    const SCollSegment down{*from, xgVec3{from->x, from->y - 10000.0f, from->z, 1.0f}};
    SCollHit floor;
    // On a miss hit is left untouched, so callers must look at the result first.
    if (!CCollStage::RayCast(1, &down, &floor)) return 0;
    *hit = floor.point;
    return 1;
}

void TDebrisTask::PlayContactSound() { SndPlaySe(kContactSound); }

void TDebrisTask::Main() {
    if (m_Done && !m_Fade) return;
    if (!m_Model) {
        // Static, so the message appears once for all pieces together.
        static bool s_Told = false;
        if (!s_Told) {
            KoPrintError("[TDebrisTask] bank %d has no model %d: the piece ends at once\n", m_Bank, m_Entry);
            s_Told = true;
        }
        m_Done = 1;
        ApTask::Kill();
        return;
    }
    const float step = Step();
    m_Lifetime -= step;
    if (m_Lifetime <= 0.0f) {
        // m_Fade starts at 0 and neither constructor sets it, so a piece is killed right here
        // unless its creator has set the field.
        if (!m_Fade) {
            ApTask::Kill();
            m_Done = 1;
            return;
        }
        m_Done = 1;
    }
    if (m_Fade && m_Done) {
        m_Alpha -= 0.01f;
        if (m_Alpha <= 0.0f) {
            ApTask::Kill();
            return;
        }
    }
    xgVec3 hit{};
    // With no floor below, the piece keeps its place and matrix for this step, though its lifetime
    // has already counted down.
    if (!ProbeGround(&m_Position, &hit)) return;
    m_Ground = hit;
    // m_Counter counts the steps since the last contact, so the pull grows with the time in the
    // air: at 6, n is 0.1 and the speed drops by 9.8.
    const float n = static_cast<float>(m_Counter) / 60.0f;
    m_VerticalSpeed += -980.0f * (n * n);
    const float height = m_Position.y + step / 60.0f * m_VerticalSpeed;
    static const int32_t kSpinStep[2] = {4096, 1280};
    // Each angle swings between plus and minus its limit and turns back when it gets there. In the
    // air m_Spin[0] goes 4096, 8128, 4032 while its limit sinks 8192, 8128, 8064.
    for (int i = 0; i < 2; ++i) {
        int32_t a = m_Spin[i] + m_SpinDirection[i] * kSpinStep[i];
        if (a >= m_SpinLimit[i]) {
            a = m_SpinLimit[i];
            m_SpinDirection[i] = -m_SpinDirection[i];
        } else if (a <= -m_SpinLimit[i]) {
            a = -m_SpinLimit[i];
            m_SpinDirection[i] = -m_SpinDirection[i];
        }
        m_Spin[i] = a;
    }
    // The sideways path is kept only in m_Travel. m_Position never changes in x or z, so the floor
    // is probed under the starting point.
    m_Travel += m_HorizontalSpeed;
    if (height > m_Ground.y) {
        m_Position.y = height;
        m_HorizontalSpeed -= 0.0005f;
        ++m_Counter;
    } else {
        if (m_FirstBounce) {
            PlayContactSound();
            m_FirstBounce = 0;
        }
        m_Position.y = m_Ground.y;
        // A tenth of the speed comes back upward: -50 becomes 5. The counter reset below lets the
        // pull build up afresh.
        m_VerticalSpeed = -m_VerticalSpeed * 0.1f;
        m_HorizontalSpeed -= 0.01f;
        if (m_HorizontalSpeed < 0.0f) m_HorizontalSpeed = 0.0f;
        m_Counter = 1;
    }
    // Close to the floor the piece lies flat, whatever the swing above worked out.
    if (m_Position.y < m_Ground.y + 0.05f) m_Spin[0] = m_Spin[1] = 0;
    for (int i = 0; i < 2; ++i) {
        // At 64 a step the limits reach 0 after 128 and 64 steps, and the clamp then holds the
        // angle at 0.
        m_SpinLimit[i] -= 64;
        if (m_SpinLimit[i] < 0) m_SpinLimit[i] = 0;
    }
    // The order matters: place, flight heading, lift, random yaw, then the slide along the turned
    // x axis. The spins come last so that they turn the piece in place without bending its path.
    xgMatrixIdentity(&m_World);
    xgMatrixTranslate(&m_World, &m_World, &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Pitch, m_Yaw, m_Roll);
    const xgVec3 lift{0.0f, 0.2f, 0.0f, 0.0f};
    xgMatrixTranslate(&m_World, &m_World, &lift);
    xgMatrixRotateY(&m_World, &m_World, m_YawOffset);
    const xgVec3 back{-m_Travel, 0.0f, 0.0f, 0.0f};
    xgMatrixTranslate(&m_World, &m_World, &back);
    xgMatrixRotateY(&m_World, &m_World, m_Spin[0]);
    xgMatrixRotateZ(&m_World, &m_World, m_Spin[1]);
}

void TDebrisTask::Draw() {
    // Once m_Done is set the piece is no longer drawn, even if its task is still running.
    if (m_Done || !m_Model) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    StageLighting();
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, &m_World);
    if (m_HasMotion) xgObjectSetFrame(m_Model, m_Frame);
    DrawObject(env, m_Model, m_Fade, &m_Alpha);
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
