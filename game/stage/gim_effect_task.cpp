#include "game/stage/gim_effect_task.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/model/model_obj.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The big explosion item is authored around its base; it is drawn this much
// lower than the point it is started at.
constexpr int32_t kLoweredBank = 475;
constexpr int32_t kLoweredItem = 0;
constexpr float kLoweredBy = 35.0f;

constexpr int32_t kEffectLightSet = 6;
// Pieces receive the shadows cast on stage objects.
constexpr int32_t kPieceShadowKind = 2;

// On the ship stage the pieces ride with their owner.
constexpr int32_t kShipStageKind = 7;
// A see-through owner of this type shows its pieces at half alpha.
constexpr int32_t kSeeThroughOwnerType = 1;
constexpr float kSeeThroughPieceAlpha = 0.5f;

}  // namespace

// ---------------------------------------------------------------------------
// CGimEffectTask

CGimEffectTask* CGimEffectTask::Create(void* memory, ApTask* parent, const SGimEffectParam* param, int32_t mode) {
    if (memory == nullptr || param == nullptr) {
        if (memory != nullptr) CGameTask::operator delete(memory);
        return nullptr;
    }
    auto* task = new (memory) CGimEffectTask(parent, param, mode);
    if (task->GetSystem() == nullptr) {
        delete task;
        return nullptr;
    }
    return task;
}

CGimEffectTask::CGimEffectTask(ApTask* parent, const SGimEffectParam* param, int32_t mode)
    : CGameTask(parent), m_Mode(mode) {
    m_Param = *param;
    // The task keeps its own copy of the direction; the caller's may go.
    m_Param.direction = nullptr;
    m_Bank = param->bank;
    m_Item = param->item;
    m_Life = param->life;
    m_Position = xgVec3{param->position[0], param->position[1], param->position[2], param->position[3]};
    for (int i = 0; i < 3; ++i) m_Angles[i] = param->angles[i];
    const float* d = param->direction;
    m_Direction = d != nullptr ? xgVec3{d[0], d[1], d[2], d[3]} : xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    xgMatrixIdentity(&m_Matrix);

    CAvpDiamante* holder = CAvpDiamanteCache::Find(m_Bank, -1);
    // On the scene library's heap, like every track; a track that starts
    // nothing still lets the task end through the usual test.
    m_Track = new CEffectTrack();
    if (m_Track == nullptr || holder == nullptr) return;
    m_Track->Start(holder->GetDataBank(), m_Item, nullptr, holder->GetRegistry());
    m_Track->Respawn(-1, 1);
    xgMatrixTranslate(&m_Matrix, &m_Matrix, &m_Position);
    m_Track->SetMatrix(m_Matrix.m);
    SetStatus(GetStatus() | GAME_TASK_STARTED);
}

CGimEffectTask::~CGimEffectTask() { DeleteTrack(); }

void CGimEffectTask::DeleteTrack() {
    delete m_Track;
    m_Track = nullptr;
}

void CGimEffectTask::Main() {
    if (m_Track == nullptr) {
        // Only a track that could not be allocated leaves a mode-1 task here:
        // it has nothing to play, so it goes rather than live on unseen.
        if (m_Mode == 1) Kill();
        return;
    }
    const float d = FrameStep();
    m_Track->Advance(d);
    if (m_Life > 0.0f) {
        m_Life -= d;
        if (m_Life <= 0.0f) {
            ReportFinished();
            DeleteTrack();
            if (m_Mode == 1) Kill();
            return;
        }
    }
    if (m_Track->IsNodeAlive(-1) == 0 || m_Track->IsFinished() != 0) {
        ReportFinished();
        if (m_Mode == 1) {
            DeleteTrack();
            Kill();
        }
    }
}

void CGimEffectTask::Finish() {
    if (m_Track != nullptr) m_Track->Update();
}

void CGimEffectTask::TurnTowardDirection() {
    if (m_Direction.x == 0.0f && m_Direction.y == 0.0f) return;
    const float length =
        std::sqrt(m_Direction.x * m_Direction.x + m_Direction.y * m_Direction.y + m_Direction.z * m_Direction.z);
    if (length > 0.0f) {
        m_Direction.x /= length;
        m_Direction.y /= length;
        m_Direction.z /= length;
    }
    const float x = m_Direction.x, y = m_Direction.y, z = m_Direction.z;
    const int32_t yaw = xgAtan2(x, z);
    // The pitch is measured against whichever horizontal axis the yaw lies
    // nearer to, so that its cosine or sine never comes close to zero.
    float c;
    int32_t pitch;
    if (((yaw + 0x2000) & 0x4000) == 0) {
        c = xgCos(yaw);
        pitch = xgAtan2(-y * c, z);
    } else {
        c = xgSin(yaw);
        pitch = xgAtan2(-y * c, x);
    }
    if (c < 0.0f) pitch = static_cast<int16_t>(pitch - 0x8000);
    m_Angles[0] = pitch;
    m_Angles[1] = yaw;
    m_Angles[2] = 0;
}

void CGimEffectTask::Draw() {
    if (!m_Visible || m_Track == nullptr) return;
    TurnTowardDirection();
    xgVec3 at = m_Position;
    if (m_Bank == kLoweredBank && m_Item == kLoweredItem) {
        at.y -= kLoweredBy;
        at.w = 1.0f;
    }
    xgMatrixIdentity(&m_Matrix);
    xgMatrixTranslate(&m_Matrix, &m_Matrix, &at);
    xgMatrixRotateXYZ(&m_Matrix, &m_Matrix, m_Angles[0], m_Angles[1], m_Angles[2]);
    m_Track->SetMatrix(m_Matrix.m);
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (env == nullptr) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, kEffectLightSet, 0.0f, 0.0f, 0.0f);
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, &m_Matrix);
    m_Track->Draw();
    xgEnvPopMatrix(env);
}

void CGimEffectTask::SetMatrix(const float* matrix) {
    if (m_Track != nullptr && matrix != nullptr) m_Track->SetMatrix(matrix);
}

void CGimEffectTask::Stop() {
    if (m_Track != nullptr) m_Track->Stop(-1, 1);
}

SGimEffectParam GimEffectParamAt(const xgVec3& position, int32_t bank, int32_t item, float life) {
    SGimEffectParam param{};
    param.position[0] = position.x;
    param.position[1] = position.y;
    param.position[2] = position.z;
    param.position[3] = position.w;
    param.direction = nullptr;
    param.bank = bank;
    param.item = item;
    param.life = life;
    return param;
}

CGimEffectTask* GimEffectStart(ApTask* parent, const SGimEffectParam& param, int32_t mode) {
    void* memory = CGameTask::operator new(sizeof(CGimEffectTask));
    if (memory == nullptr) return nullptr;
    return CGimEffectTask::Create(memory, parent, &param, mode);
}

// ---------------------------------------------------------------------------
// CGimPieceTask

CGimPieceTask::CGimPieceTask(ApTask* parent, CGimBase* owner, SGimPiece* piece, int32_t delay)
    : CGameTask(parent),
      m_Owner(owner),
      m_Speed(piece != nullptr ? piece->speed : 1.0f),
      m_Piece(piece),
      m_Delay(static_cast<float>(delay)),
      m_Fade(piece != nullptr ? piece->fade : 0) {
    if (piece != nullptr && piece->matrix != nullptr) {
        std::memcpy(m_Matrix.m, piece->matrix, sizeof m_Matrix.m);
    } else {
        xgMatrixIdentity(&m_Matrix);
    }
    if (piece != nullptr && HasMotion(piece->object))
        m_EndFrame = xgObjectGetEndFrame(piece->object->GetObject()) - 1.0f;
}

bool CGimPieceTask::HasMotion(const CModelObj* object) {
    if (object == nullptr || object->GetObject() == nullptr) return false;
    const XgMotion* motion = object->GetObject()->block.motion;
    return motion != nullptr && motion != reinterpret_cast<const XgMotion*>(~uintptr_t(0));
}

void CGimPieceTask::Main() {
    // A piece at its end that neither fades nor waits is left to its owner;
    // one with a delay still to run keeps counting it down, so that it
    // vanishes when the delay ends also after a shorter motion.
    if (m_Done && m_Fade == 0 && m_Delay <= 0.0f) return;
    if (m_Step == 0) {
        m_HasMotion = m_Piece != nullptr && HasMotion(m_Piece->object) ? 1 : 0;
        if (m_HasMotion) m_EndFrame = xgObjectGetEndFrame(m_Piece->object->GetObject()) - 1.0f;
        if (m_Delay == 0.0f) {
            m_Done = 1;
            m_FadeRate = 10.0f;
        }
        m_Step = 1;
        // Without fade and delay the piece stays frozen at its first frame;
        // otherwise its first frame already plays, waits and fades.
        if (m_Done && m_Fade == 0 && m_Delay <= 0.0f) return;
    }
    Step();
}

void CGimPieceTask::Step() {
    const float d = FrameStep();
    if (m_HasMotion && m_Frame < m_EndFrame) {
        m_Frame += d * m_Speed;
        if (m_Frame >= m_EndFrame) {
            m_Frame = m_EndFrame;
            m_Done = 1;
        }
    }
    if (m_Delay > 0.0f) {
        m_Delay -= d;
        if (m_Delay <= 0.0f) {
            if (m_Fade == 0) Kill();
            m_Done = 1;
        }
    }
    if (m_Fade != 0 && m_Done) {
        m_Alpha -= d * 0.01f * m_FadeRate;
        if (m_Alpha <= 0.0f) Kill();
    }
}

void CGimPieceTask::Draw() {
    if (!CGimMgr::IsStageShown()) return;
    if (m_Piece == nullptr || m_Piece->object == nullptr || m_Piece->object->GetObject() == nullptr) return;
    if (m_Owner != nullptr && PlayRootGetStageKind() == kShipStageKind) m_Matrix = *m_Owner->GetMatrix();
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (env == nullptr) return;
    const xgVec3 at{m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14], 1.0f};
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&at), 0.0f, 0.0f, 0.0f);
    CModelObj* model = m_Piece->object;
    model->SetMatrix(m_Matrix.m);
    if (m_HasMotion) model->SetFrame(m_Frame);
    if (m_Owner != nullptr && m_Owner->GetTypeId() == kSeeThroughOwnerType && m_Owner->IsSeeThrough()) {
        model->DrawAlpha(kSeeThroughPieceAlpha);
        return;
    }
    ShadowMgr::ApplyReceive(env, kPieceShadowKind);
    if (m_Fade == 0) {
        model->Draw();
    } else {
        model->DrawAlpha(m_Alpha);
    }
    ShadowMgr::ClearReceive(env);
}
