#include "media/ml_sfd.h"

#include "framework/ko_print.h"

namespace {

MlSfdSystem* g_System = nullptr;

// The kit's render latency as the system reports it.
constexpr int32_t kRenderLatency = 2;

}  // namespace

MlSfdSystem::MlSfdSystem(float vsyncRate, int32_t vsyncCycle) {
    SetTag("SFDS");
    // The decoder keeps no global state: what the start sets up is the timer
    // channel the play clock is read from.
    m_TimerChannel = 1;
    KoPrintDebug("\n[mlsfd]-- system.");
    KoPrintDebug("\tV-Sync Hz       ... %.3f", static_cast<double>(vsyncRate));
    KoPrintDebug("\tV-Sync Cycle    ... %d", vsyncCycle);
    KoPrintDebug("\trender laytency ... %d", kRenderLatency);
    KoPrintDebug("\ttimer channel   ... %d", m_TimerChannel);
    KoPrintDebug("--\n");
    SetStatus(GetStatus() | MLSFD_STATUS_READY);
}

MlSfdSystem::~MlSfdSystem() {
    for (int32_t i = 0; i < m_Capacity; ++i) {
        // Only released objects ever reach their deletion: ticking one that
        // was never released would go on for ever. A released object that
        // failed is deleted too (its tick skips the update), so that its
        // decoder and memory go with it.
        while (m_Objects[i] && m_Objects[i]->IsReleased()) {
            if (Tick(m_Objects[i])) break;
        }
    }
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Objects[i]) KoPrintWarning("[mlsfd]err: MlSfdBase has not been deleted.\n");
    }
    SetTag("DEAD");
}

int32_t MlSfdSystem::Register(MlSfdBase* object) {
    if (!IsReady() || !object) return 0;
    for (MlSfdBase* o : m_Objects) {
        if (o == object) {
            KoPrintWarning("[mlsfd]war: registered twice.\n");
            return 1;
        }
    }
    for (MlSfdBase*& slot : m_Objects) {
        if (!slot) {
            slot = object;
            object->m_Id = m_NextId++;
            return 1;
        }
    }
    KoPrintWarning("[mlsfd]err: cannot registe.\n");
    return 0;
}

void MlSfdSystem::Unregister(MlSfdBase* object) {
    for (MlSfdBase*& slot : m_Objects) {
        if (slot == object) slot = nullptr;
    }
}

int32_t MlSfdSystem::IsRegisteredId(uint32_t id) const {
    for (const MlSfdBase* o : m_Objects) {
        if (o && o->m_Id == id) return 1;
    }
    return 0;
}

int32_t MlSfdSystem::HasObjects() const {
    for (const MlSfdBase* o : m_Objects) {
        if (o) return 1;
    }
    return 0;
}

bool MlSfdSystem::Tick(MlSfdBase* object) {
    if (object->IsReleased()) --object->m_TimeToLive;
    if (object->m_TimeToLive < 0) {
        delete object;
        return true;
    }
    if (!object->IsFailed()) object->Update();
    return false;
}

void MlSfdSystem::Update() {
    if (!IsReady()) return;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Objects[i]) Tick(m_Objects[i]);
    }
}

int32_t MlSfdSystemCreate(float vsyncRate, int32_t vsyncCycle) {
    if (g_System) return g_System->IsReady() ? 1 : 0;
    g_System = new MlSfdSystem(vsyncRate, vsyncCycle);
    if (g_System->IsReady()) return 1;
    delete g_System;
    g_System = nullptr;
    return 0;
}

void MlSfdSystemDestroy() {
    MlSfdSystem* system = g_System;
    if (!system) return;
    delete system;
    g_System = nullptr;
}

void MlSfdSystemUpdate() {
    if (g_System) g_System->Update();
}

MlSfdSystem* MlSfdSystemGet() { return g_System; }

MlSfdBase::MlSfdBase() {
    SetTag("SFDB");
    if (!g_System || !g_System->Register(this)) SetBits(MLSFD_STATUS_FAILED);
}

MlSfdBase::~MlSfdBase() {
    if (m_TimeToLive >= 0) KoPrintWarning("[mlsfd]war: TTL doesn't pass.<%d>\n", m_TimeToLive);
    if (g_System) g_System->Unregister(this);
    SetTag("DEAD");
}

void MlSfdBase::Release() {
    Stop();
    ReleaseSurfaces();
    SetBits(MLSFD_STATUS_RELEASED);
}

void MlSfdBase::DumpBase() const {
    KoPrintDebug("\n[mlsfd]-- base.\n");
    KoPrintDebug("\tID  ... %u", m_Id);
    KoPrintDebug("\tTTL ... %d", m_TimeToLive);
    KoPrintDebug("--");
}
