#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xg_handle.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_morph.h"

// Morph handles: a morph target set ("HMRT", from an NL file), a morph that
// game code weights ("HMRP") and a morph motion that evaluates its weights
// from motion data at the object's frame ("HMMT", from an NL file).
//
// Order of use: create, attach to an object (which sets the base model),
// bind to a target (which builds a private work copy of the base model with
// its deform buffer and one weight per target, all 0), then set weights or
// let the draw evaluate the motion. Binding again discards the old work
// copy, deform buffer and weights. A target must outlive the morphs bound
// to it (they read the target set through it at every draw).
// Loaded data is checked against its chunk: a target set or morph motion
// whose counts or records reach outside is refused (the handle fails), and a
// bind checks the target set against the base model before building.
// When the object manager's compaction moves a handle's data copy, the
// opened copy and the handle's pointers into it follow.
// Main thread only.

class XgMorphTarget : public XgHandle {
public:
    XgMorphTarget(const void* data, size_t dataSize = XG_DATA_SIZE_UNKNOWN);
    ~XgMorphTarget() override;
    void BeforeMove(void*, void*) override {}
    void AfterMove(void* oldAddress, void* newAddress) override;

    XggldMorphTargetSet* shape = nullptr;
    int32_t ready = 0;
    size_t shapeSize = 0;  // bytes from the set to the end of its chunk
    size_t copySize = 0;   // bytes of the opened NL copy
};

// The fields a morph and a morph motion share, in order.
struct XgMorphFields {
    XggldModel* workCopy;
    XggldMotionData* motionData;
    XggldMorphTargetSet** targetData;  // the bound target's `shape`
    float* weights;
    int32_t weightCount;
    int32_t ready;
};

class XgMorphBase : public XgHandle {
public:
    ~XgMorphBase() override;
    void BeforeMove(void*, void*) override {}
    void AfterMove(void* oldAddress, void* newAddress) override;

    XgMorphFields fields{};
    const XggldModel* baseModel = nullptr;
    XggldDeformBuffer* deformBuffer = nullptr;
    size_t copySize = 0;

protected:
    XgMorphBase(const void* data, size_t dataSize);
};

class XgMorph : public XgMorphBase {
public:
    XgMorph();
};

class XgMorphMotion : public XgMorphBase {
public:
    XgMorphMotion(const void* data, size_t dataSize = XG_DATA_SIZE_UNKNOWN);
};

// (Re)build the work copy for target t; 1 on success, 0 (error 70, the
// morph left unbound) without a target, a base model, memory, or with a
// target set that does not fit the base model.
int32_t xgMorphBindTarget(XgMorph* m, XgMorphTarget* t);
int32_t xgMorphMotionBindTarget(XgMorphMotion* m, XgMorphTarget* t);
void xgMorphSetBaseModel(XgMorph* m, const XggldModel* model);
void xgMorphMotionSetBaseModel(XgMorphMotion* m, const XggldModel* model);
// Every weight = w; 1.
int32_t xgMorphSetAllWeights(XgMorph* m, float w);
// Weight i (0 to weightCount - 1); an index outside is refused (0, or 0.0
// for the read).
int32_t xgMorphSetTargetWeight(XgMorph* m, int32_t i, float w);
float xgMorphGetTargetWeight(XgMorph* m, int32_t i);
// The motion's end frame when ready, else 0.
float xgMorphMotionGetEndFrame(XgMorphMotion* m);

// Record operations on the shared fields.
// The first payload of an "NLIF" block (opened), or null with (3, 55)
// through xgReportErrorCode.
void* xgMorphTargetOpenData(void* data, size_t size);
// The target's shape := that payload: 1, or 0 (shape unchanged) when the
// data is not "NLIF". The target constructor binds its copy through it.
int32_t xgMorphTargetBindShape(XgMorphTarget* target, void* data, size_t size);
// Zeroes workCopy .. weightCount and stores the first payload as the motion;
// 1, or 0 with (3, 56) through xgReportErrorCode when not "NLIF".
int32_t xgMorphRecordInit(XgMorphFields* fields, void* data, size_t size);
int32_t xgMorphRecordClear(XgMorphFields* fields);  // 1
void xgMorphRecordReset(XgMorphFields* fields);     // clears workCopy
float xgMorphDataEndFrame(const XgMorphFields* fields);
// Stores weight i and returns the old value; reads weight i. An index
// outside 0 .. weightCount - 1 is refused (nothing stored, 0.0 returned).
float xgMorphSetWeight(XgMorphFields* fields, int32_t i, float value);
float xgMorphGetWeight(const XgMorphFields* fields, int32_t i);
// Reports error 119 at level 3; 1.
int32_t xgMorphUnsupported();

// The draw step of an object's morph: the motion's weights at the frame
// (morph motions only), then the work copy rebuilt (mask 0x3FF). Returns the
// work copy to draw, or null when the morph is not bound.
XggldModel* xgMorphUpdate(XgMorphBase* m, float frame);
