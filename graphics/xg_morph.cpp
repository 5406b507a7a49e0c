// Morph handles.
#include "graphics/xg_morph.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_error.h"
#include "graphics/xgld_model_check.h"

namespace {

constexpr int32_t kBadShape = 55;
constexpr int32_t kBadMorphData = 56;
constexpr int32_t kBadTargetChunk = 68;
constexpr int32_t kBadMotionChunk = 69;
constexpr int32_t kCreationFailed = 70;
constexpr int32_t kNotImplemented = 119;

// The null and length tests come first so that the comparison never reads past the data. Three
// bytes of "NLI" are refused without looking at them.
bool IsNlif(const void* data, size_t size) { return data != nullptr && size >= 4 && std::memcmp(data, "NLIF", 4) == 0; }

// Adds the failure bit and leaves the other status bits as they are. The constructors return
// straight after it, so a failed handle never reaches SetReady.
void Fail(XgHandle* h) { h->SetStatus(h->GetStatus() | KoObject::kStatusConstructFailed); }

// Bytes of the NL block (its own size, bounded by what may be read).
size_t NlSize(const void* data, size_t size) { return data != nullptr ? xgFindNlChunkSize(data, size) : 0; }

// The deform buffer's GL side has to go before its memory, because the release call still needs
// the structure. Pointers are nulled as they are freed, so a second call does nothing.
void ReleaseBuffers(XgMorphBase* m, bool glBuffers) {
    if (m->deformBuffer != nullptr) {
        if (glBuffers) xggldDeformBufferRelease(m->deformBuffer);
        KoHeapFree(m->deformBuffer, 0);
        m->deformBuffer = nullptr;
    }
    if (m->fields.weights != nullptr) KoHeapFree(m->fields.weights, 0);
    m->fields.weights = nullptr;
    if (m->fields.workCopy != nullptr) KoHeapFree(m->fields.workCopy, 0);
    m->fields.workCopy = nullptr;
}

// The old buffers are dropped before anything is checked. A refused bind therefore leaves the
// morph unbound, not on its former target, and xgMorphUpdate then returns null.
int32_t Bind(XgMorphBase* m, XgMorphTarget* t, bool motion) {
    if (m == nullptr) return 0;
    ReleaseBuffers(m, motion);
    m->fields.targetData = nullptr;
    m->fields.weightCount = 0;
    if (t == nullptr || t->shape == nullptr || m->baseModel == nullptr) {
        xgReportError(3, kCreationFailed);
        return 0;
    }
    // The target set must fit the model it morphs.
    if (xggldCheckMorphTargetSet(t->shape, t->shapeSize, m->baseModel) != 0) {
        xgReportError(3, kCreationFailed);
        return 0;
    }
    const uint32_t size = xggldModelBuildBuffersSize(m->baseModel, t->shape, XGGLD_MORPH_MASK_ALL);
    m->fields.workCopy = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
    const int32_t count = static_cast<int32_t>(t->shape->count);
    // At least one float is allocated, so a null result can only mean a failed allocation: 3
    // targets take 12 bytes, 0 targets take 4.
    m->fields.weights = static_cast<float*>(KoHeapAlloc(4u * static_cast<uint32_t>(count > 0 ? count : 1), 0));
    if (m->fields.workCopy == nullptr || m->fields.weights == nullptr) {
        // One of the two allocations may have succeeded. ReleaseBuffers tests each pointer, so it
        // frees just what exists.
        ReleaseBuffers(m, motion);
        xgReportError(3, kCreationFailed);
        return 0;
    }
    // Keeps the address of the target's shape field, not the set itself. When the target's
    // AfterMove changes shape, the morph reads the new address at its next update.
    m->fields.targetData = &t->shape;
    m->fields.weightCount = count;
    for (int32_t i = 0; i < count; ++i) m->fields.weights[i] = 0.0f;
    // The work copy must be built before the deform buffer, whose size and contents are taken from
    // it.
    xggldModelBuildBuffers(m->fields.workCopy, m->baseModel, t->shape, XGGLD_MORPH_MASK_ALL);
    const uint32_t deformSize = xggldDeformBufferSize(m->fields.workCopy, 0);
    m->deformBuffer = static_cast<XggldDeformBuffer*>(KoHeapAlloc(deformSize, 0));
    if (m->deformBuffer != nullptr) xggldDeformBufferInit(m->deformBuffer, m->fields.workCopy, 0);
    return 1;
}

// Shifts a pointer into a moved block.
template <class T>
void Follow(T** p, const void* oldAddress, const void* newAddress) {
    // Keeps the offset within the block: when the block moves from 0x1000 to 0x5000, a pointer
    // 0x1040 becomes 0x5040. Null stays null.
    if (*p == nullptr) return;
    *p = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(*p) +
                              (static_cast<const uint8_t*>(newAddress) - static_cast<const uint8_t*>(oldAddress)));
}

}  // namespace

// --- Record operations ----------------------------------------------------------

void* xgMorphTargetOpenData(void* data, size_t size) {
    if (!IsNlif(data, size)) {
        xgReportErrorCode(3, kBadShape);
        return nullptr;
    }
    return xgNlGetFirstPayload(data, NlSize(data, size));
}

int32_t xgMorphTargetBindShape(XgMorphTarget* target, void* data, size_t size) {
    void* set = xgMorphTargetOpenData(data, size);
    if (set == nullptr) return 0;
    // Reached only after the payload was found, so refused data leaves the earlier shape in place.
    // The payload lies inside data, which must outlive the target's use of it.
    target->shape = static_cast<XggldMorphTargetSet*>(set);
    return 1;
}

int32_t xgMorphRecordInit(XgMorphFields* f, void* data, size_t size) {
    if (!IsNlif(data, size)) {
        xgReportErrorCode(3, kBadMorphData);
        return 0;
    }
    // Clearing comes after the tag test, so refused data leaves the record untouched, and before
    // the motion is stored, or it would wipe it. The ready field is left for the constructor to
    // set.
    xgMorphRecordClear(f);
    f->motionData = static_cast<XggldMotionData*>(xgNlGetFirstPayload(data, NlSize(data, size)));
    return 1;
}

// Drops the pointers without freeing them, so buffers owned through the record have to be released
// first, as the destructor does. It leaves ready alone.
int32_t xgMorphRecordClear(XgMorphFields* f) {
    f->workCopy = nullptr;
    f->motionData = nullptr;
    f->targetData = nullptr;
    f->weights = nullptr;
    f->weightCount = 0;
    return 1;
}

void xgMorphRecordReset(XgMorphFields* f) { f->workCopy = nullptr; }

float xgMorphDataEndFrame(const XgMorphFields* f) { return f->motionData != nullptr ? f->motionData->last : 0.0f; }

float xgMorphSetWeight(XgMorphFields* f, int32_t i, float value) {
    // A refused index returns 0.0, which a caller cannot tell from an old weight of 0.
    if (f->weights == nullptr || i < 0 || i >= f->weightCount) return 0.0f;
    const float old = f->weights[i];
    f->weights[i] = value;
    return old;
}

float xgMorphGetWeight(const XgMorphFields* f, int32_t i) {
    if (f->weights == nullptr || i < 0 || i >= f->weightCount) return 0.0f;
    return f->weights[i];
}

int32_t xgMorphUnsupported() {
    xgReportError(3, kNotImplemented);
    return 1;
}

// --- Handles ----------------------------------------------------------------------

XgMorphTarget::XgMorphTarget(const void* data, size_t dataSize) : XgHandle(data, dataSize) {
    SetTag("HMRT");
    SetReleaseDelay(0);
    SetStateWord(1);
    if (IsConstructFailed()) return;
    void* copy = GetData();
    // With an unknown size, the block's own size is used once the tag matches. Otherwise the size
    // becomes 0, which the tag test inside the bind refuses.
    const size_t size = dataSize == XG_DATA_SIZE_UNKNOWN ? (IsNlif(copy, 16) ? NlSize(copy, dataSize) : 0) : dataSize;
    XggldMorphTargetSet* set = xgMorphTargetBindShape(this, copy, size) ? shape : nullptr;
    // The field stays null until the set has passed its checks, so a failed handle never exposes
    // an unchecked set.
    shape = nullptr;
    if (set != nullptr) {
        copySize = NlSize(copy, size);
        shapeSize = xggldNlPayloadSize(copy, copySize, set);
        // No model is known yet, so the set is checked against its own chunk here, and against the
        // base model later in Bind.
        if (shapeSize == 0 || xggldCheckMorphTargetSet(set, shapeSize, nullptr) != 0) set = nullptr;
    }
    if (set == nullptr) {
        xgReportError(3, kBadTargetChunk);
        Fail(this);
        return;
    }
    shape = set;
    // AfterMove and the destructor go by this flag, so it is raised only once shape and copySize
    // are both valid.
    ready = 1;
    SetReady();
}

XgMorphTarget::~XgMorphTarget() {
    if (ready) {
        shape = nullptr;
        ready = 0;
    }
}

void XgMorphTarget::AfterMove(void* oldAddress, void* newAddress) {
    if (oldAddress == nullptr || newAddress == nullptr || !ready) return;
    // The moved block is rebased first, then shape is shifted by the same distance. copySize
    // bounds the block.
    if (xgNlRebase(newAddress, copySize, oldAddress)) {
        Follow(&shape, oldAddress, newAddress);
    } else {
        xgReportError(3, kNotImplemented);
    }
}

XgMorphBase::XgMorphBase(const void* data, size_t dataSize) : XgHandle(data, dataSize) {
    SetReleaseDelay(0);
    SetStateWord(1);
}

XgMorphBase::~XgMorphBase() {
    // Must come before the record is cleared, since clearing forgets the weights and work copy
    // without freeing them.
    ReleaseBuffers(this, true);
    if (fields.ready) {
        xgMorphRecordClear(&fields);
        fields.ready = 0;
    }
}

void XgMorphBase::AfterMove(void* oldAddress, void* newAddress) {
    if (oldAddress == nullptr || newAddress == nullptr || !fields.ready) return;
    if (fields.motionData == nullptr) return;  // a plain morph holds nothing in its data
    if (xgNlRebase(newAddress, copySize, oldAddress)) {
        Follow(&fields.motionData, oldAddress, newAddress);
    } else {
        xgReportError(3, kNotImplemented);
    }
}

// A plain morph has no data to load and is ready at once, but xgMorphUpdate returns null for it
// until it is bound.
XgMorph::XgMorph() : XgMorphBase(nullptr, XG_DATA_SIZE_UNKNOWN) {
    SetTag("HMRP");
    if (IsConstructFailed()) return;
    xgMorphRecordClear(&fields);
    fields.ready = 1;
    SetReady();
}

XgMorphMotion::XgMorphMotion(const void* data, size_t dataSize) : XgMorphBase(data, dataSize) {
    SetTag("HMMT");
    if (IsConstructFailed()) return;
    void* copy = GetData();
    const size_t size = dataSize == XG_DATA_SIZE_UNKNOWN ? (IsNlif(copy, 16) ? NlSize(copy, dataSize) : 0) : dataSize;
    bool good = xgMorphRecordInit(&fields, copy, size) != 0;
    if (good) {
        copySize = NlSize(copy, size);
        const size_t motionSize = xggldNlPayloadSize(copy, copySize, fields.motionData);
        good = fields.motionData != nullptr && motionSize != 0 &&
               xggldCheckMorphMotion(fields.motionData, motionSize) == 0;
    }
    if (!good) {
        // Without this a failed handle would keep a pointer to a motion that did not pass its
        // check.
        xgMorphRecordClear(&fields);
        xgReportError(3, kBadMotionChunk);
        Fail(this);
        return;
    }
    fields.ready = 1;
    SetReady();
}

// --- Operations ---------------------------------------------------------------------

int32_t xgMorphBindTarget(XgMorph* m, XgMorphTarget* t) { return Bind(m, t, false); }
int32_t xgMorphMotionBindTarget(XgMorphMotion* m, XgMorphTarget* t) { return Bind(m, t, true); }

void xgMorphSetBaseModel(XgMorph* m, const XggldModel* model) { m->baseModel = model; }
void xgMorphMotionSetBaseModel(XgMorphMotion* m, const XggldModel* model) { m->baseModel = model; }

// An unbound morph has weightCount 0, so the loop does nothing and the result is still 1.
int32_t xgMorphSetAllWeights(XgMorph* m, float w) {
    for (int32_t i = 0; i < m->fields.weightCount; ++i) m->fields.weights[i] = w;
    return 1;
}

int32_t xgMorphSetTargetWeight(XgMorph* m, int32_t i, float w) {
    if (m->fields.weights == nullptr || i < 0 || i >= m->fields.weightCount) return 0;
    m->fields.weights[i] = w;
    return 1;
}

float xgMorphGetTargetWeight(XgMorph* m, int32_t i) { return xgMorphGetWeight(&m->fields, i); }

float xgMorphMotionGetEndFrame(XgMorphMotion* m) {
    if (m == nullptr || !m->fields.ready) return 0.0f;
    return xgMorphDataEndFrame(&m->fields);
}

XggldModel* xgMorphUpdate(XgMorphBase* m, float frame) {
    if (m == nullptr || m->fields.workCopy == nullptr || m->fields.targetData == nullptr) return nullptr;
    const XggldMorphTargetSet* set = *m->fields.targetData;
    if (set == nullptr) return nullptr;
    // A motion overwrites the weights at each update, so values set by hand last only in a morph
    // without one.
    if (m->fields.motionData != nullptr) {
        xggldMorphMotionEvalWeights(m->fields.weights, set, m->fields.motionData, frame);
    }
    // The result is made from the untouched base model, not from the previous result, so weights
    // do not build up from frame to frame.
    xggldMorphApply(m->fields.workCopy, m->baseModel, set, m->fields.weights, XGGLD_MORPH_MASK_ALL);
    return m->fields.workCopy;
}
