/*
 * Plays one effect track at a place that may move, and wraps that in game tasks that end with the
 * effect. A Play call drops the former track, chooses where the matrix comes from and starts the
 * new one; Update then works out the world matrix, gives it to the track and advances it.
 * PostUpdate and Draw follow as separate steps. Matrix providers, node sources and callbacks are
 * borrowed and must outlive their use by the effect.
 */
#include "game/effect/effect_obj.h"

#include <cstring>

#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/scn_util.h"

namespace {
void Identity(float* m) {
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}
// out = a x b (column vectors, element 4c + r).
void Multiply(float* out, const float* a, const float* b) {
    // The product is built in a local array so that out may be the same memory as a or b.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            // For translations the sum adds up: with a moving x by 5 and b by 2, element 12 is 1*2
            // + 0 + 0 + 5*1 = 7.
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}
}  // namespace

// ---------------------------------------------------------------------------
// CEffectAttachNode

int32_t CEffectAttachNode::GetNodeMatrix(float* out, int32_t node) {
    // Nodes lie end to end, 16 floats each, so node 2 starts at float 32. On a refused index, out
    // is left untouched.
    if (!m_Nodes || node < 0 || node >= m_Count) return 0;
    std::memcpy(out, m_Nodes + size_t(node) * 16, sizeof(float) * 16);
    return 1;
}

// A null base gives the node's matrix as stored, the same as GetNodeMatrix.
int32_t CEffectAttachNode::GetNodeWorldMatrix(float* out, const float* base, int32_t node) {
    if (!m_Nodes || node < 0 || node >= m_Count) return 0;
    if (base)
        Multiply(out, base, m_Nodes + size_t(node) * 16);
    else
        std::memcpy(out, m_Nodes + size_t(node) * 16, sizeof(float) * 16);
    return 1;
}

// ---------------------------------------------------------------------------
// CEffectObj

CEffectObj::CEffectObj() { Identity(m_Local); }

CEffectObj::~CEffectObj() { CEffectObj::Release(); }

// The track goes first because it was started with the attach node's pointer. Repeated calls are
// harmless. The source and callback pointers stay, and the Play methods reset them.
void CEffectObj::Release() {
    m_Provider = nullptr;
    delete m_Track;
    m_Track = nullptr;
    delete m_Attach;
    m_Attach = nullptr;
}

// Expects Release to have run, since m_Track is overwritten. Without a holder or bank no track is
// made, and IsFinished then returns true.
void CEffectObj::Start(CAvpDiamante* holder, int32_t number) {
    m_Number = number;
    if (!holder || !holder->GetDataBank()) return;
    m_Track = new CEffectTrack();
    if (m_Track) m_Track->Start(holder->GetDataBank(), number, m_Attach, holder->GetRegistry());
}

void CEffectObj::Play(CAvpDiamante* holder, int32_t number) {
    Identity(m_Local);
    Release();
    m_Source = nullptr;
    m_Callback = nullptr;
    Start(holder, number);
}

void CEffectObj::PlayFollow(CAvpDiamante* holder, int32_t number, CMatrixProvider* provider) {
    Play(holder, number);
    // Set after Play, whose Release clears the provider.
    m_Provider = provider;
}

void CEffectObj::PlayAttached(CAvpDiamante* holder, int32_t number, CNodeMatrixSource* source) {
    Release();
    m_Callback = nullptr;
    Identity(m_Local);
    m_Source = source;
    // The attach node must exist and have its nodes before Start, which passes it on to the track.
    m_Attach = new CEffectAttachNode();
    if (m_Attach && source) m_Attach->SetNodes(source->GetNodeMatrices(), source->GetNodeCount());
    Start(holder, number);
}

void CEffectObj::PlayCallback(CAvpDiamante* holder, int32_t number, CMatrixCallback* callback, int32_t argument) {
    Play(holder, number);
    m_Callback = callback;
    m_Argument = argument;
}

// Call after a Play method, since those reset the local matrix to identity. An effect following a
// node source ignores it.
void CEffectObj::SetMatrix(const float* m) { std::memcpy(m_Local, m, sizeof m_Local); }

// Like the other module calls below, does nothing when there is no track.
void CEffectObj::StartModule(int32_t node, int32_t force) {
    if (m_Track) m_Track->Respawn(node, force);
}
void CEffectObj::HideModule(int32_t node) {
    if (m_Track) m_Track->Hide(node);
}
void CEffectObj::ShowModule(int32_t node) {
    if (m_Track) m_Track->Show(node);
}
void CEffectObj::StopModule(int32_t node) {
    if (m_Track) m_Track->Stop(node, 0);
}
void CEffectObj::SetNodeParam(int32_t node, int32_t a, float b) {
    if (m_Track) m_Track->SetNodeParam(node, a, b);
}
// The colour lives in the track's context, so it has to be set again after each new Play.
void CEffectObj::SetColor(float r, float g, float b, float a) {
    if (!m_Track) return;
    VqTrackContext* c = m_Track->GetContext();
    c->colorFlag = 1;
    c->color[0] = r;
    c->color[1] = g;
    c->color[2] = b;
    c->color[3] = a;
}

// The first source present wins: provider, node source, callback, then the local matrix alone. The
// matrix is set before Advance so that the step runs at this frame's place.
void CEffectObj::Update() {
    if (!m_Track) return;
    CRenderLayerMgr::Select(m_Layer);
    float world[16];
    if (m_Provider) {
        Multiply(world, m_Provider->GetMatrix(), m_Local);
    } else if (m_Source) {
        std::memcpy(world, m_Source->GetMatrix(), sizeof world);
        // Fetched again each frame, so a changed node array or count is picked up.
        if (m_Attach) m_Attach->SetNodes(m_Source->GetNodeMatrices(), m_Source->GetNodeCount());
        m_Track->SetStartParam(m_Attach);
    } else if (m_Callback) {
        float m[16];
        // Starts as identity, so whatever the callback leaves unwritten still has a defined value.
        Identity(m);
        m_Callback->GetMatrix(m, m_Argument);
        Multiply(world, m, m_Local);
    } else {
        std::memcpy(world, m_Local, sizeof world);
    }
    m_Track->SetMatrix(world);
    // The factors multiply: a delta of 1.0 at time scale 0.5 and speed 2.0 advances by 1.0.
    m_Track->Advance(AppGetFrameDelta() * AppGetTimeScale() * m_Speed);
}

void CEffectObj::PostUpdate() {
    if (m_Track) m_Track->Update();
}

void CEffectObj::Draw() {
    if (!m_Track) return;
    if (!CRenderLayerMgr::Select(m_Layer)) return;
    ApplyStageLighting(m_Layer, 3, 0.0f, 0.0f, 0.0f);
    m_Track->Draw();
}

bool CEffectObj::IsFinished() { return !m_Track || m_Track->IsFinished() == 1; }

// True while the track reports the node alive, which is what keeps a TEffectTaskEvent running.
bool CEffectObj::HasReached(int32_t node) { return m_Track && m_Track->IsNodeAlive(node) != 0; }

// ---------------------------------------------------------------------------
// Effect tasks

TEffectTask::TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number) : CGameTask(parent) {
    m_Effect.Play(holder, number);
}
TEffectTask::TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixProvider* provider)
    : CGameTask(parent) {
    m_Effect.PlayFollow(holder, number, provider);
}
TEffectTask::TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CNodeMatrixSource* source)
    : CGameTask(parent) {
    m_Effect.PlayAttached(holder, number, source);
}
TEffectTask::TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixCallback* callback,
                         int32_t argument)
    : CGameTask(parent) {
    m_Effect.PlayCallback(holder, number, callback, argument);
}
TEffectTask::TEffectTask(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixCallback* callback,
                         int32_t argument, const float* matrix)
    : CGameTask(parent) {
    m_Effect.PlayCallback(holder, number, callback, argument);
    // Applied last, because PlayCallback resets the local matrix.
    if (matrix) m_Effect.SetMatrix(matrix);
}

TEffectTask::~TEffectTask() { m_Effect.Release(); }

bool TEffectTask::Paused() { return !AppIsRunLevelBelow(1); }

// The finish test comes before the step, so an effect that ends in this step is removed at the
// next unpaused Update.
void TEffectTask::Update() {
    if (Paused()) return;
    if (m_Effect.IsFinished())
        Kill();
    else
        m_Effect.Update();
}

// Not held back by the pause, so a paused effect stays on screen.
void TEffectTask::Draw() { m_Effect.Draw(); }

void TEffectTask::PostUpdate() {
    if (!Paused()) m_Effect.PostUpdate();
}

void TEffectTask::Kill() {
    m_Effect.Release();
    CGameTask::Kill();
}

// Does not test for the end, so the task lasts until something else kills it.
void TEffectTaskLoop::Update() {
    if (!Paused()) m_Effect.Update();
}

TEffectTaskEvent::TEffectTaskEvent(ApTask* parent, CAvpDiamante* holder, int32_t number, int32_t node)
    : TEffectTask(parent, holder, number), m_Node(node) {
    Arm();
}
TEffectTaskEvent::TEffectTaskEvent(ApTask* parent, CAvpDiamante* holder, int32_t number, CMatrixProvider* provider,
                                   int32_t node)
    : TEffectTask(parent, holder, number, provider), m_Node(node) {
    Arm();
}
TEffectTaskEvent::TEffectTaskEvent(ApTask* parent, CAvpDiamante* holder, int32_t number, CNodeMatrixSource* source,
                                   int32_t node)
    : TEffectTask(parent, holder, number, source), m_Node(node) {
    Arm();
}

// Runs in the constructors because the first unpaused Update kills the task if the node is not
// alive.
void TEffectTaskEvent::Arm() {
    if (m_Effect.GetTrack()) m_Effect.GetTrack()->Respawn(m_Node, 1);
}

void TEffectTaskEvent::Update() {
    if (Paused()) return;
    if (m_Effect.HasReached(m_Node))
        m_Effect.Update();
    else
        Kill();
}

// The matrix is copied, so the caller's may go away. The task acts as its own provider, and Update
// asks it for the matrix each frame.
TEffectTaskMtx::TEffectTaskMtx(ApTask* parent, CAvpDiamante* holder, int32_t number, const float* matrix)
    : TEffectTask(parent) {
    if (matrix)
        std::memcpy(m_World, matrix, sizeof m_World);
    else
        Identity(m_World);
    m_Effect.PlayFollow(holder, number, this);
}
