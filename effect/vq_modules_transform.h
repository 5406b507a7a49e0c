#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/vq_module.h"

// The module classes that move, turn and size a leaf, feed parameters to
// other modules, move texture coordinates, face the camera and set the
// leaf's rate:
// - keyed positional and rate sequences 8, 10, 11, 28 to 30, 48 to 50
//   ("MTGO", "MTAG", "MRGO", "MSAG", "MSGO");
// - texture animation 250, 251, 253 to 256 ("MTSA", "MTPA", "MTAE",
//   "MTPE", "MTLA", "MTXS");
// - translation 0 to 7, rotation 20 to 27, scale 40, 41, 43 to 47: constant,
//   rate, acceleration and sine, fixed and random ("MTNO" .. "SRSI");
// - "MRER" (31) rotation reset, "TRSR" (810001) wrap box ahead of the
//   camera, "MSCP" (550) field of view fed by sources;
// - parameter sources 700 to 712 ("SPNR" .. "SPES");
// - "MTSP" (9) translation along a key spline, "UVCD" (300) UVs from the
//   camera direction;
// - "MTHU" (600) camera-facing strip through a key spline;
// - "MUVN" (301), "MUVS" (302 sine, 303 fed), "MTCM" (150), "MTRN" (650).
// Parameter blocks are read in place, bounded by the block (GetParams); a
// block that is too short fails the module (flag 2), which then does
// nothing. Object flag 8 is a module's ready flag.

// One row per class: type id, tag, create function.
struct VqModuleClass {
    uint32_t type;
    const char* tag;
    VqModuleCreateFunc create;
    VqModuleTypeFunc typeId;
};

// The classes above; null for an id none of them has.
const VqModuleClass* VqFindTransformClass(uint32_t type);
// Every class above.
const VqModuleClass* VqTransformClasses(size_t* count);

// Create and type-id functions of each class, named after what it makes.
#define VQ_TRANSFORM_CLASS(Name)                                                      \
    VqModule* VqCreate##Name(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out); \
    uint32_t Vq##Name##TypeId();
VQ_TRANSFORM_CLASS(Translation)
VQ_TRANSFORM_CLASS(TranslationRate)
VQ_TRANSFORM_CLASS(TranslationAccel)
VQ_TRANSFORM_CLASS(RandomTranslation)
VQ_TRANSFORM_CLASS(RandomTranslationRate)
VQ_TRANSFORM_CLASS(RandomTranslationAccel)
VQ_TRANSFORM_CLASS(TranslationSine)
VQ_TRANSFORM_CLASS(RandomTranslationSine)
VQ_TRANSFORM_CLASS(Rotation)
VQ_TRANSFORM_CLASS(RotationRate)
VQ_TRANSFORM_CLASS(RotationAccel)
VQ_TRANSFORM_CLASS(RandomRotation)
VQ_TRANSFORM_CLASS(RandomRotationRate)
VQ_TRANSFORM_CLASS(RandomRotationAccel)
VQ_TRANSFORM_CLASS(RotationSine)
VQ_TRANSFORM_CLASS(RandomRotationSine)
VQ_TRANSFORM_CLASS(RotationReset)
VQ_TRANSFORM_CLASS(Scale)
VQ_TRANSFORM_CLASS(ScaleRate)
VQ_TRANSFORM_CLASS(RandomScale)
VQ_TRANSFORM_CLASS(RandomScaleRate)
VQ_TRANSFORM_CLASS(RandomScaleAccel)
VQ_TRANSFORM_CLASS(ScaleSine)
VQ_TRANSFORM_CLASS(RandomScaleSine)
VQ_TRANSFORM_CLASS(FaceCamera)
VQ_TRANSFORM_CLASS(UvScroll)
VQ_TRANSFORM_CLASS(UvSineScroll)
VQ_TRANSFORM_CLASS(UvFed)
VQ_TRANSFORM_CLASS(FieldOfView)
VQ_TRANSFORM_CLASS(LeafRate)
VQ_TRANSFORM_CLASS(SourceConstant)
VQ_TRANSFORM_CLASS(SourceRate)
VQ_TRANSFORM_CLASS(SourceAccel)
VQ_TRANSFORM_CLASS(SourceSine)
VQ_TRANSFORM_CLASS(RandomSource)
VQ_TRANSFORM_CLASS(RandomSourceRate)
VQ_TRANSFORM_CLASS(RandomSourceAccel)
VQ_TRANSFORM_CLASS(RandomSourceSine)
VQ_TRANSFORM_CLASS(SourceSpread)
VQ_TRANSFORM_CLASS(WrapBox)
VQ_TRANSFORM_CLASS(TranslationKeys)
VQ_TRANSFORM_CLASS(TranslationRateKeys)
VQ_TRANSFORM_CLASS(RandomTranslationKeys)
VQ_TRANSFORM_CLASS(RotationKeys)
VQ_TRANSFORM_CLASS(RandomRotationKeys)
VQ_TRANSFORM_CLASS(RotationRateKeys)
VQ_TRANSFORM_CLASS(ScaleKeys)
VQ_TRANSFORM_CLASS(RandomScaleKeys)
VQ_TRANSFORM_CLASS(ScaleRateKeys)
VQ_TRANSFORM_CLASS(TextureFlipBook)
VQ_TRANSFORM_CLASS(CellFlipBook)
VQ_TRANSFORM_CLASS(TextureRange)
VQ_TRANSFORM_CLASS(CellRange)
VQ_TRANSFORM_CLASS(ResourceFlipBook)
VQ_TRANSFORM_CLASS(TextureSelect)
VQ_TRANSFORM_CLASS(SourceKeys)
VQ_TRANSFORM_CLASS(SourceRateKeys)
VQ_TRANSFORM_CLASS(SourceSpline)
VQ_TRANSFORM_CLASS(RandomSourceKeys)
VQ_TRANSFORM_CLASS(SplinePath)
VQ_TRANSFORM_CLASS(UvCamera)
VQ_TRANSFORM_CLASS(Strip)
#undef VQ_TRANSFORM_CLASS

// The family of constant, rate, acceleration and sine transforms (fixed
// and random), read from the block into one form.
class VqTransformModule : public VqModule {
public:
    enum Family { kTranslation, kRotation, kScale };
    enum Kind { kConstant, kRate, kAcceleration, kSine };

    VqTransformModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, uint32_t type);
    void Begin(float* m, float s) override;
    void Update(float* m, float s) override;
    void AfterEnd(float* m, float s) override;
    void Apply(float* m, float s) override;
    void Apply2(float* m, float s) override;

    const float* GetValue() const { return m_Value; }
    const int32_t* GetAngles() const { return m_Angles; }

private:
    void Draw();
    void Evaluate(float t);
    void SetFromScalar(const float* v);  // value by family from a vector (degrees for rotation)

    Family m_Family = kTranslation;
    Kind m_Kind = kConstant;
    bool m_Random = false;
    bool m_Uniform = false;
    int32_t m_RandomMode = 0;
    int32_t m_TimeKind = 0;
    int32_t m_Space = 0;
    uint32_t m_SecondPassParam = 0;
    float m_Lo[8] = {}, m_Hi[8] = {};  // random ranges in draw order
    float m_V[3] = {};                 // constant, rate or acceleration
    float m_Period = 0.0f, m_First[3] = {}, m_Second[3] = {}, m_Phase = 0.0f;
    float m_Frequency = 0.0f, m_Centre[3] = {}, m_Half[3] = {};
    float m_Value[3] = {};
    int32_t m_Angles[3] = {};
    float m_Pending[3] = {};  // degrees (random) or units (fixed rotation)
    int32_t m_PendingUnits[3] = {};
    uint16_t m_FirstStepBit = 2, m_SecondPassBit = 1;
};
