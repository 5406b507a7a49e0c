/*
 * Queues scene nodes together with the render state that is current when they are added, sorts
 * them by priority and view depth, and draws them in two passes. An add copies the module globals
 * into a record, so the state and the immediate flag have to be set before it. The sort takes in
 * the pending records, builds the keys and fills the two pointer lists that the passes walk, so it
 * must run after the last add and before drawing. A pass chooses nodes by pass mode and draw
 * flags, applies the record's state, draws the node and marks the record done.
 */
#include "graphics/xg_draw_list.h"

#include <algorithm>
#include <cstring>

#include "graphics/xg_env.h"
#include "graphics/xg_state.h"
#include "graphics/xg_texture.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_prim.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"

#include "graphics/xg_gl.h"

namespace {

// A record takes these pointers and not the blocks behind them, so a block has to outlive the
// records that were added with it.
XgAttr* g_StateAttr = nullptr;
XgLightSet* g_StateLights = nullptr;
XgUniformSlot* g_StateUniforms = nullptr;
int32_t g_Immediate = 0;
XgEnv* g_Env = nullptr;
// Bit 0: the set-up for immediate records was done in the current pass.
uint32_t g_PassState = 0;

// Bit 39 puts every code in front of the camera above every code behind it, and the mask keeps
// depth below the priority, which starts at bit 40.
constexpr uint64_t kDepthFront = uint64_t(1) << 39;
constexpr uint64_t kDepthMask = (uint64_t(1) << 40) - 1;
constexpr int32_t kTextureStages = 20;

// The record is overwritten whole, so nothing from an earlier fill survives, and the count moves
// only on success. The node's priority is added to the argument: 127 and a node priority of 3 give
// 130.
int32_t AddTo(XgDrawRecord* array, int32_t* count, int32_t capacity, ScnNode* node, int32_t priority) {
    if (node == nullptr || array == nullptr || *count >= capacity) return 0;
    XgDrawRecord& r = array[*count];
    r = XgDrawRecord{};
    r.node = node;
    r.done = 0;
    r.priority = priority + node->m_Priority;
    r.attr = g_StateAttr;
    r.lights = g_StateLights;
    r.uniforms = g_StateUniforms;
    r.immediate = g_Immediate;
    ++*count;
    return 1;
}

// What a pass does with a node: 0 skip, 1 draw once, 2 draw (1) then (2).
int PassAction(const ScnNode* node, bool first) {
    // Bit 0x10 skips the node in both passes, 0x08 in the first and 0x04 in the second. These
    // skips win over the bits tested further down.
    const uint8_t mode = node->m_PassMode;
    const uint32_t flags = node->m_DrawFlags;
    const bool translucent = (flags & ScnNode::kDrawTranslucent) != 0;
    if (mode & (first ? 0x18 : 0x14)) return 0;
    // With 0x01 the node draws in one pass only: opaque in the first, translucent in the second.
    if ((mode & 0x01) && translucent == first) return 0;
    // With 0x02 a two-part node draws both parts back to back in a single pass, the first if
    // opaque and the second if translucent. Nodes that fall through draw part 1 in the first pass
    // and part 2 in the second.
    if ((mode & 0x02) && (flags & ScnNode::kDrawTwoPart)) return translucent == first ? 0 : 2;
    return 1;
}

// A record added after the last sort raises m_Count without having a place in the pointer lists,
// so no add may come between sort and draw. The early return on an empty list also covers arrays
// that were not allocated.
void DrawPass(XgDrawList* list, int32_t selector, bool first) {
    if (list->m_Count == 0) return;
    XgDrawRecord** order = selector != 0 ? list->m_ListA : list->m_ListB;
    const uint32_t doneBit = first ? 1u : 2u;
    g_PassState = 0;
    int32_t lastPriority = -1;
    for (int32_t i = 0; i < list->m_Count; ++i) {
        XgDrawRecord* r = order[i];
        // The done bit stops a repeated pass from drawing the node again until xgDrawListClearDone
        // or the next sort clears it.
        if (r->node == nullptr || (r->done & doneBit)) continue;
        const int action = PassAction(r->node, first);
        if (action == 0) continue;
        // Nothing is cleared before the first drawn record, and skipped records do not count.
        // Drawn priorities 127, 127, 130 clear depth once, before the third.
        if (lastPriority != -1 && r->priority != lastPriority && list->m_ClearDepth) scnClearDepth();
        xgDrawListApplyState(r);
        if (action == 2) {
            r->node->Draw(1);
            r->node->Draw(2);
        } else {
            r->node->Draw(first ? 1 : 2);
        }
        r->done |= doneBit;
        lastPriority = r->priority;
    }
}

}  // namespace

XgDrawList::XgDrawList(int32_t capacity) {
    m_Capacity = capacity > 0 ? capacity : 0;
    // Zero capacity is not a construction failure; adds are still refused because the arrays stay
    // null.
    if (m_Capacity == 0) return;
    const size_t records = size_t(m_Capacity) * sizeof(XgDrawRecord);
    const size_t pointers = size_t(m_Capacity) * sizeof(XgDrawRecord*);
    m_Records = static_cast<XgDrawRecord*>(scnHeapAlloc(records, 0));
    m_Pending = static_cast<XgDrawRecord*>(scnHeapAlloc(records, 0));
    m_ListA = static_cast<XgDrawRecord**>(scnHeapAlloc(pointers, 0));
    m_ListB = static_cast<XgDrawRecord**>(scnHeapAlloc(pointers, 0));
    if (!m_Records || !m_Pending || !m_ListA || !m_ListB) m_Flags |= kFlagConstructFailed;
    g_PassState = 0;
}

XgDrawList::~XgDrawList() {
    scnHeapFree(m_ListB, 0);
    scnHeapFree(m_ListA, 0);
    scnHeapFree(m_Pending, 0);
    scnHeapFree(m_Records, 0);
}

void xgDrawListSetState(XgAttr* attr, XgLightSet* lights, XgUniformSlot* uniforms) {
    g_StateAttr = attr;
    g_StateLights = lights;
    g_StateUniforms = uniforms;
}

void xgDrawListSetImmediate(int32_t flag) { g_Immediate = flag; }
void xgDrawListSetEnv(XgEnv* env) { g_Env = env; }
XgEnv* xgDrawListGetEnv() { return g_Env; }

int32_t xgDrawListAdd(XgDrawList* list, ScnNode* node) {
    return xgDrawListAddEx(list, node, list->m_DefaultPassA, list->m_DefaultPassB, list->m_DefaultPriority);
}

int32_t xgDrawListAddEx(XgDrawList* list, ScnNode* node, int32_t, int32_t, int32_t priority) {
    if (list->IsConstructFailed()) return 0;
    return AddTo(list->m_Records, &list->m_Count, list->m_Capacity, node, priority);
}

int32_t xgDrawListAddPending(XgDrawList* list, ScnNode* node) {
    return xgDrawListAddPendingEx(list, node, list->m_DefaultPassA, list->m_DefaultPassB, list->m_DefaultPriority);
}

int32_t xgDrawListAddPendingEx(XgDrawList* list, ScnNode* node, int32_t, int32_t, int32_t priority) {
    if (list->IsConstructFailed()) return 0;
    return AddTo(list->m_Pending, &list->m_PendingCount, list->m_Capacity, node, priority);
}

void xgDrawListClearPending(XgDrawList* list) { list->m_PendingCount = 0; }

uint64_t xgDrawListDepthCode(float x) {
    // Single precision throughout, truncation towards zero. A NaN depth
    // (no defined place) sorts as depth 0.
    if (x != x) x = 0.0f;
    // Far depths are coded by their reciprocal, so resolution is finest near the camera. For x = 2
    // the reciprocal is 67108864 and the code 2^39 + (67108863 << 12).
    if (x > 1.0f) {
        const float inverse = 134217728.0f / x;  // 2^27 / x
        return kDepthFront + ((uint64_t(134217727) - uint64_t(int64_t(inverse))) << 12);
    }
    // Here 0.5 gives 2^39 + 2047 and 1 gives 2^39 + 4095, below the codes of the branch above.
    if (x > 0.0f) return kDepthFront + uint64_t(int64_t(4095.0f * x));
    // Behind the camera codes fall towards 0 with distance: 0 gives 4095 << 27, just under 2^39,
    // -0.5 gives 2048 << 27 and -2 gives 67108864.
    if (x > -1.0f) return (uint64_t(4095) - uint64_t(int64_t(-4095.0f * x))) << 27;
    return uint64_t(int64_t((-1.0f / x) * 134217728.0f));
}

void xgDrawListMakeKeys(XgDrawRecord* r, ScnCamera* camera) {
    if (r->node == nullptr) return;
    // The cut to 16 bits makes a negative priority sort after the positive ones: -1 becomes 65535.
    const uint64_t p = uint64_t(uint16_t(r->priority)) << 40;
    const uint64_t d = xgDrawListDepthCode(r->node->GetViewDepth(camera)) & kDepthMask;
    const uint64_t a = p + d;
    const uint64_t b = p + (kDepthMask - d);
    r->keyALow = uint32_t(a);
    r->keyAHigh = uint32_t(a >> 32);
    r->keyBLow = uint32_t(b);
    r->keyBHigh = uint32_t(b >> 32);
    r->done &= ~3u;
}

void xgDrawListSort(XgDrawList* list, ScnCamera* camera) {
    if (list->IsConstructFailed()) return;
    for (int32_t i = 0; i < list->m_Count; ++i) xgDrawListMakeKeys(&list->m_Records[i], camera);
    // Pending records that do not fit are left out. The copies stay in m_Count, so without
    // xgDrawListClear a second sort would add them twice.
    for (int32_t i = 0; i < list->m_PendingCount && list->m_Count < list->m_Capacity; ++i) {
        XgDrawRecord& r = list->m_Records[list->m_Count];
        r = list->m_Pending[i];
        xgDrawListMakeKeys(&r, camera);
        ++list->m_Count;
    }
    // An introspective sort: O(n log n) also on equal or presorted keys, where
    // a first-element-pivot quicksort degrades to n^2 steps and n-deep
    // recursion.
    XgDrawRecord* records = list->m_Records;
    const int32_t count = list->m_Count;
    if (count >= 2) {
        std::sort(records, records + count, [](const XgDrawRecord& a, const XgDrawRecord& b) {
            return xgDrawRecordKeyA(&a) < xgDrawRecordKeyA(&b);
        });
    }
    // Pointers are taken only now because the sort above moves the records themselves. List A is
    // thereby in order already.
    for (int32_t i = 0; i < count; ++i) list->m_ListA[i] = list->m_ListB[i] = &records[i];
    if (count >= 2) {
        std::sort(list->m_ListB, list->m_ListB + count, [](const XgDrawRecord* a, const XgDrawRecord* b) {
            return xgDrawRecordKeyB(a) < xgDrawRecordKeyB(b);
        });
    }
}

void xgDrawListDrawFirst(XgDrawList* list, float, int32_t selector) { DrawPass(list, selector, true); }
void xgDrawListDrawSecond(XgDrawList* list, float, int32_t selector) { DrawPass(list, selector, false); }

void xgDrawListClearDone(XgDrawList* list, uint32_t bits) {
    for (int32_t i = 0; i < list->m_Count; ++i) list->m_Records[i].done &= ~bits;
}

void xgDrawListClear(XgDrawList* list) { list->m_Count = 0; }

void xgDrawListApplyState(XgDrawRecord* r) {
    XgEnv* env = g_Env;
    if (env != nullptr) {
        xgEnvApplyAttr(env, r->attr);
        xgEnvApplyLights(env, r->lights, 1023);
        xgEnvApplyUniforms(env, r->uniforms);
    }
    // The first such record after an immediate one marks the state dirty, and clearing the pass
    // bit makes the next immediate record repeat its set-up.
    if (r->immediate == 0) {
        if (g_PassState & 1u) xgStateMarkDirtyBits(XG_STATE_RECORD_CLEAN);
        g_PassState = 0;
        return;
    }
    xgStateApply();
    if (env != nullptr) env->lastAttr = nullptr;
    if ((g_PassState & 1u) == 0) {
        scnSpriteInvalidate();
        if (env != nullptr && env->scene != nullptr) {
            // At most four projectors are applied, whatever count the scene holds.
            const int32_t count = env->scene->m_ProjectorCount < 4 ? env->scene->m_ProjectorCount : 4;
            for (int32_t k = 0; k < count; ++k) {
                if (env->projectors[k] != nullptr) xgTextureProjectorApply(env->projectors[k], uint32_t(k));
            }
        }
        g_PassState |= 1u;
    }
    xgDrawListResetStages();
}

void xgDrawListResetStages() {
    // The mesh draw's per-stage overrides go back to none, and the
    // primitives' depth state to its defaults.
    for (int32_t i = 0; i < kTextureStages; ++i) {
        xggldSetTextureStageParams(i, 0, 0, 0);
        xggldSetTextureStageOverride(i, 0, 0);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    xggldPrimSetDepthMask(1);
    xggldPrimSetDepthFunc(GL_LEQUAL);
    xggldPrimSetAlphaWrite(1);
    xggldPrim3DSetDepthMask(1);
    xggldPrim3DSetDepthFunc(GL_LEQUAL);
    xggldPrim3DSetAlphaWrite(1);
}
