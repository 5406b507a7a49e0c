#pragma once

#include <cstdint>

#include "graphics/scn_base.h"

class ScnNode;
class ScnCamera;
class XgEnv;
struct XgAttr;
struct XgLightSet;
struct XgUniformSlot;

// One queued node of the draw list with the render state to apply before
// drawing it and its two sort keys.
struct XgDrawRecord {
    ScnNode* node;  // null: skipped
    XgAttr* attr;
    XgLightSet* lights;
    XgUniformSlot* uniforms;
    int32_t immediate;  // 1: the node draws with its own GL calls
    uint32_t keyALow, keyAHigh;
    uint32_t keyBLow, keyBHigh;
    int32_t priority;  // priority argument + the node's priority
    uint32_t done;     // bit 0 drawn in the first pass, bit 1 in the second
};

// The one sorted list of scene nodes that every env render fills, sorts and
// draws in two passes (owned by the scene library's node factory).
//
// Key A = (priority & 0xFFFF) << 40 | depth code, key B = the same with the
// depth code mirrored (2^40 - 1 - code): list A runs by priority and then
// near to far, list B by priority and then far to near. The node's pass
// mode and draw flags decide in which pass it is drawn (graphics/scn_node.h).
//
// All arrays are allocated once, on the library heap; when that fails the
// construct-failed flag is set and every add is refused. Main thread only;
// the state for new records, the immediate flag, the env and the pass state
// are module globals shared by all lists.
class XgDrawList : public ScnBase {
public:
    explicit XgDrawList(int32_t capacity);
    ~XgDrawList() override;

    int32_t m_Capacity = 0;
    XgDrawRecord* m_Pending = nullptr;
    int32_t m_PendingCount = 0;
    XgDrawRecord* m_Records = nullptr;
    int32_t m_Count = 0;
    XgDrawRecord** m_ListA = nullptr;
    XgDrawRecord** m_ListB = nullptr;
    int32_t m_ClearDepth = 0;  // clear depth between records of different priority
    int32_t m_DefaultPriority = 127;
    int32_t m_DefaultPassA = 7;
    int32_t m_DefaultPassB = 2;
};

// The state that new records take.
void xgDrawListSetState(XgAttr* attr, XgLightSet* lights, XgUniformSlot* uniforms);
void xgDrawListSetImmediate(int32_t flag);
// The env whose caches the state apply uses.
void xgDrawListSetEnv(XgEnv* env);
XgEnv* xgDrawListGetEnv();

// 1 when added; 0 for a null node, a full list or a list without arrays.
// The pass words have no further effect.
int32_t xgDrawListAdd(XgDrawList* list, ScnNode* node);
int32_t xgDrawListAddEx(XgDrawList* list, ScnNode* node, int32_t passA, int32_t passB, int32_t priority);
// The same into the pending array, whose records every sort appends again
// until xgDrawListClearPending.
int32_t xgDrawListAddPending(XgDrawList* list, ScnNode* node);
int32_t xgDrawListAddPendingEx(XgDrawList* list, ScnNode* node, int32_t passA, int32_t passB, int32_t priority);
void xgDrawListClearPending(XgDrawList* list);

// The 40-bit depth code of a view depth: non-decreasing, from 2^39 upwards
// for points in front of the camera.
uint64_t xgDrawListDepthCode(float depth);
// Writes the record's keys from its node's view depth; clears its done bits.
void xgDrawListMakeKeys(XgDrawRecord* record, ScnCamera* camera);
// Keys, pending records appended while they fit, then list A by key A and
// list B by key B (O(n log n); equal keys in no defined order).
void xgDrawListSort(XgDrawList* list, ScnCamera* camera);
// The two passes; selector non-zero walks list A, zero list B.
void xgDrawListDrawFirst(XgDrawList* list, float unused, int32_t selector);
void xgDrawListDrawSecond(XgDrawList* list, float unused, int32_t selector);
void xgDrawListClearDone(XgDrawList* list, uint32_t bits);
void xgDrawListClear(XgDrawList* list);
// The render state of one record before its node draws.
void xgDrawListApplyState(XgDrawRecord* record);
// Texture stages, colour mask, depth test and the primitives' depth state
// back to their defaults after an immediate node.
void xgDrawListResetStages();

// Key of a record as one 64-bit value.
inline uint64_t xgDrawRecordKeyA(const XgDrawRecord* r) { return (uint64_t(r->keyAHigh) << 32) | r->keyALow; }
inline uint64_t xgDrawRecordKeyB(const XgDrawRecord* r) { return (uint64_t(r->keyBHigh) << 32) | r->keyBLow; }
