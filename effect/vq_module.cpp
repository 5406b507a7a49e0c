/*
 * Keeps each module's clock and time window and turns them into hook calls, and maps type ids to
 * the functions that create modules. The update pass compares the clock with the record's start
 * and end and notes the outcome in state bits, which the second pass reads instead of the clock,
 * so it must run afterwards. Stepping then moves the clock. Flags and rate written to the output
 * are shared with the leaf and the other modules of its chain.
 */
#include "effect/vq_module.h"

#include "effect/vq_data_bank.h"
#include "effect/vq_util.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

VqModule::VqModule(VqTrackContext* context, VqBranchState* owner, VqLeafOutput* output)
    : m_Bank(context->bank),
      m_Record(context->bank->GetModule()),
      m_LeafRecord(context->bank->GetLeaf()),
      m_Context(context),
      m_Owner(owner),
      m_Output(output) {
    SetTag("VQMB");
    if (m_Record != nullptr && m_Record->params) {
        // The block is used in place, so it must outlive the module. The size is asked for now,
        // while the bank's cursor is still on this record.
        m_Params = m_Record->params.Get();
        m_ParamSize = m_Bank->GetModuleParamSize();
    }
    ClearFlag(1 | VQ_FLAG_ERROR);
}

VqModule::~VqModule() { SetFlag(VQ_FLAG_DEAD); }

// The passes call the hooks without any test, so these empty bodies let a class override just
// those it needs.
void VqModule::Begin(float*, float) {}
void VqModule::Update(float*, float) {}
void VqModule::End(float*, float) {}
void VqModule::AfterEnd(float*, float) {}
void VqModule::Apply(float*, float) {}
void VqModule::Begin2(float*, float) {}
void VqModule::Update2(float*, float) {}
void VqModule::End2(float*, float) {}
void VqModule::AfterEnd2(float*, float) {}
void VqModule::Apply2(float*, float) {}
void VqModule::OnEvent(int32_t, int32_t) {}
void VqModule::AddParamOffset(int32_t, float) {}
void VqModule::ResetParamOffsets() {}
void VqModule::OnTimeStep() {}

void VqModule::RunUpdatePass(VqModule* m, float* matrix, float step) {
    const VqModuleRecord* r = m->m_Record;
    // Both ends belong to the window, and a negative end keeps it open. With 10 to 20 and steps of
    // 4 from 0, Begin and Update run at 12, Update at 16 and 20, and End at 24. A clock that jumps
    // over the whole window calls neither Begin nor End.
    const bool inside = r->start <= m->m_Time && (r->end < 0.0f || m->m_Time <= r->end);
    if (inside) {
        if ((m->m_State & kBegun) == 0) {
            m->Begin(matrix, step);
            m->m_State |= kBegun | kActive;
        }
        m->Update(matrix, step);
    } else if ((m->m_State & kBegun) != 0) {
        if ((m->m_State & kEnded) == 0) {
            m->End(matrix, step);
            m->m_State = (m->m_State & ~uint32_t(kActive)) | kEnded;
        }
        // With record flag 1 this runs on every pass after the window, including the one that
        // called End.
        if ((r->flags & 1) != 0) m->AfterEnd(matrix, step);
    }
    // Flag 1 also makes Apply run before the window opens, so a class used with it must cope with
    // Apply before Begin.
    if ((m->m_State & kActive) != 0 || (r->flags & 1) != 0) m->Apply(matrix, step);
}

// The leaf calls this only for modules with kSecondPass in their state, so a class that wants the
// pass must set that bit.
void VqModule::RunSecondPass(VqModule* m, float* matrix, float step) {
    const uint32_t flags = m->m_Record->flags;
    if ((m->m_State & kActive) != 0) {
        if ((m->m_State & kBegun2) == 0) {
            m->Begin2(matrix, step);
            m->m_State |= kBegun2;
        }
        m->Update2(matrix, step);
        m->Apply2(matrix, step);
        return;
    }
    // End2 is owed only if Begin2 ran; a window that opened and closed without a second pass in
    // between gets neither.
    if ((m->m_State & kBegun2) != 0) {
        if ((m->m_State & kEnded2) == 0) {
            m->End2(matrix, step);
            m->m_State |= kEnded2;
        }
        if ((flags & 1) != 0) m->AfterEnd2(matrix, step);
    }
    if ((flags & 1) != 0) m->Apply2(matrix, step);
}

void VqModule::SendEvent(VqModule* m, int32_t event, int32_t valueA, int32_t valueB) {
    if (event == m->m_Record->event) m->OnEvent(valueA, valueB);
}

float VqModule::GetStep() const {
    // The fixed step wins over an own rate. Otherwise a frame delta of 2 at rate 0.5 gives 1.
    if ((m_Record->flags & 4) != 0) return m_Context->timeStep;
    if ((m_Output->flags & VQ_OUT_OWN_RATE) != 0) return m_Context->frameDelta * m_Output->rate;
    return m_Context->frameDelta;
}

void VqModule::Step() {
    // Offsets added during the frame have served their passes by now and must not reach the next
    // one.
    ResetParamOffsets();
    m_Time += GetStep();
}

float VqModule::GetLocalTime() const {
    // A negative start counts as 0 here: at clock 5, a start of -1 gives 5 and a start of 3 gives
    // 2. Before the start the result is negative.
    const float start = m_Record->start < 0.0f ? 0.0f : m_Record->start;
    return m_Time - start;
}

float VqModule::GetTime(int32_t kind) const {
    switch (kind) {
        case 0:
            return GetLocalTime();
        case 1:
            return m_Owner->time;
        case 2:
            return m_Owner->time - m_LeafRecord->startTime;
        default:
            // The module's start is taken as it stands, without the clamp of GetLocalTime. With a
            // branch time of 50, a leaf start of 20 and a module start of 5, kinds 1, 2 and 3 give
            // 50, 30 and 25.
            return m_Owner->time - m_LeafRecord->startTime - m_Record->start;
    }
}

int32_t VqModule::IsEffectFlagMode() const {
    return m_Context->effectFlagCopy != 0 && (m_Record->flags & 8) != 0 ? 1 : 0;
}

void VqModule::SetDetach() { m_Output->flags |= VQ_OUT_FREEZE; }

// Changes the step of the leaf and of its whole chain, except for modules with record flag 4.
void VqModule::SetStepScale(float value) {
    m_Output->flags |= VQ_OUT_OWN_RATE;
    m_Output->rate = value;
}

void VqModule::ClearStepScale() { m_Output->flags &= uint16_t(~VQ_OUT_OWN_RATE); }

namespace {
const VqResourceList* ResourceList(const VqLeafOutput* output) {
    if (output->kindData == nullptr) return nullptr;
    const auto* lists = static_cast<const VqResourceList*>(output->kindData);
    // These are the lists the leaf fills the node from: list 0 for kind 8, and list 3 for the
    // second index of kind 0.
    return output->kind == 8 && output->node != nullptr ? &lists[0] : &lists[3];
}
}  // namespace

uint32_t VqModule::GetResourceCount() const {
    const VqResourceList* list = ResourceList(m_Output);
    return list != nullptr ? list->count : 0;
}

ScnDataHolder* VqModule::GetResource(int32_t i) const {
    const VqResourceList* list = ResourceList(m_Output);
    // As an unsigned number a negative index becomes huge, so one comparison refuses both ends.
    if (list == nullptr || uint32_t(i) >= list->count) return nullptr;
    return m_Bank->GetItem(list->items.Get()[i]);
}

uint32_t VqModule::GetObjectResourceCount() const {
    if (m_Output->kind != 0 || m_Output->node == nullptr || m_Output->kindData == nullptr) return 0;
    return static_cast<const VqResourceList*>(m_Output->kindData)[0].count;
}

ScnDataHolder* VqModule::GetObjectResource(int32_t i) const {
    // The count is 0 without a node or lists, so this test also guards the pointer used next.
    if (uint32_t(i) >= GetObjectResourceCount()) return nullptr;
    return m_Bank->GetItem(static_cast<const VqResourceList*>(m_Output->kindData)[0].items.Get()[i]);
}

void VqModule::ApplyTranslation(float* matrix, int32_t kind, const float* v) {
    switch (kind) {
        case 0:
            scnMatTranslate(matrix, v, matrix);
            return;
        case 1:
            for (int i = 0; i < 3; ++i) matrix[12 + i] += v[i];
            return;
        case 2:
            for (int i = 0; i < 3; ++i) matrix[12 + i] = v[i];
            return;
        case 3:
        case 4: {
            ScnScene* scene = scnSceneGetCurrent();
            if (scene == nullptr) scene = scnGetDefaultScene();
            if (scene == nullptr || scene->m_Camera == nullptr) return;
            float turned[4];
            // Turns v from the camera's axes to the world's. Kind 3 adds it to the old position
            // and kind 4 puts it in place of that. Without a camera the matrix stays unchanged.
            scnVecRotateTransposed(turned, scene->m_Camera->GetViewMatrix(), v);
            for (int i = 0; i < 3; ++i) matrix[12 + i] = (kind == 3 ? matrix[12 + i] : 0.0f) + turned[i];
            return;
        }
        default:
            return;
    }
}

void VqModule::ApplyTranslation2(float*, int32_t, const float*, uint32_t) {}

// The duration is a divisor and must not be 0, and t is not clamped to it.
float VqEase(int32_t kind, float t, float duration, int32_t easeIn, float exponent) {
    const float u = t / duration;
    if (kind == 0) return u;
    if (kind == 1) {
        // The factors make a full duration 90 x 182.04445 = 16384 angle units, a quarter turn.
        // Halfway is 8192, giving about 0.29 with ease in and 0.71 without.
        const int32_t angle = VqTruncate(u * 90.0f * 182.04445f);
        return easeIn != 0 ? 1.0f - scnCos(angle) : scnSin(angle);
    }
    if (easeIn != 0) return scnPow(u, exponent);
    // The power curve run backwards: with t 5 of 10 and exponent 2 this gives 0.75, where ease in
    // gives 0.25.
    return 1.0f - scnPow((duration - t) / duration, exponent);
}

void VqCombine4(float* result, int32_t operation, const float* a, const float* b) {
    float second[4];
    // The second operand is copied first, so result may be the same array as b.
    for (int i = 0; i < 4; ++i) second[i] = b != nullptr ? b[i] : result[i];
    for (int i = 0; i < 4; ++i) {
        switch (operation) {
            case 0:
                result[i] = second[i] * a[i];
                break;
            case 1:
                result[i] = a[i] + second[i];
                break;
            case 2:
                result[i] = second[i] - a[i];
                break;
            default:
                return;
        }
    }
}

// --- Registry ---

namespace {
VqModuleRegistry* g_DefaultRegistry = nullptr;
}

VqModuleRegistry::VqModuleRegistry() {
    SetTag("VQMS");
    ClearFlag(1 | VQ_FLAG_ERROR);
}

VqModuleRegistry::~VqModuleRegistry() {
    for (Node*& head : m_Heads) {
        while (head != nullptr) {
            Node* next = head->next;
            // Nodes come from VqHeapAlloc, so they are not deleted. Since head refers to the array
            // entry, each chain ends up null.
            VqHeapFree(head);
            head = next;
        }
    }
    // The default pointer does not own the registry, so it must not outlast it.
    if (g_DefaultRegistry == this) g_DefaultRegistry = nullptr;
}

int32_t VqModuleRegistry::Register(VqModuleCreateFunc create, VqModuleTypeFunc type) {
    if (create == nullptr || type == nullptr) return 0;
    const uint32_t id = type();
    // The walk ends on the null link at the chain's end, so first and later nodes are added alike.
    // Ids 7 and 12 both fall in chain 2. An id found on the way keeps its first create function.
    Node** at = &m_Heads[id % 5];
    for (; *at != nullptr; at = &(*at)->next)
        if ((*at)->type == id) return 0;
    auto* node = static_cast<Node*>(VqHeapAlloc(sizeof(Node)));
    // Nothing registered: say so rather than report success.
    if (node == nullptr) return 0;
    *node = {create, type(), nullptr};
    *at = node;
    return 1;
}

// Null for an unknown id, which makes the leaf's chain fail as a whole.
VqModuleCreateFunc VqModuleRegistry::Find(uint32_t type) const {
    for (const Node* n = m_Heads[type % 5]; n != nullptr; n = n->next)
        if (n->type == type) return n->create;
    return nullptr;
}

uint32_t VqModuleRegistry::GetChainLength(int32_t b) const {
    if (b < 0 || b >= 5) return 0;
    uint32_t count = 0;
    for (const Node* n = m_Heads[b]; n != nullptr; n = n->next) ++count;
    return count;
}

int32_t VqSetDefaultRegistry(VqModuleRegistry* registry) {
    // The first registry set stays until it is cleared or destroyed.
    if (g_DefaultRegistry != nullptr) return 0;
    g_DefaultRegistry = registry;
    return 1;
}

VqModuleRegistry* VqGetDefaultRegistry() { return g_DefaultRegistry; }
void VqClearDefaultRegistry() { g_DefaultRegistry = nullptr; }
