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

// Create and type-id functions of each class, named by id.
#define VQ_TRANSFORM_CLASS(id)                                                            \
    VqModule* VqCreateModule##id(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out); \
    uint32_t VqModuleTypeId##id();
VQ_TRANSFORM_CLASS(0)
VQ_TRANSFORM_CLASS(1)
VQ_TRANSFORM_CLASS(2)
VQ_TRANSFORM_CLASS(3)
VQ_TRANSFORM_CLASS(4)
VQ_TRANSFORM_CLASS(5)
VQ_TRANSFORM_CLASS(6)
VQ_TRANSFORM_CLASS(7)
VQ_TRANSFORM_CLASS(20)
VQ_TRANSFORM_CLASS(21)
VQ_TRANSFORM_CLASS(22)
VQ_TRANSFORM_CLASS(23)
VQ_TRANSFORM_CLASS(24)
VQ_TRANSFORM_CLASS(25)
VQ_TRANSFORM_CLASS(26)
VQ_TRANSFORM_CLASS(27)
VQ_TRANSFORM_CLASS(31)
VQ_TRANSFORM_CLASS(40)
VQ_TRANSFORM_CLASS(41)
VQ_TRANSFORM_CLASS(43)
VQ_TRANSFORM_CLASS(44)
VQ_TRANSFORM_CLASS(45)
VQ_TRANSFORM_CLASS(46)
VQ_TRANSFORM_CLASS(47)
VQ_TRANSFORM_CLASS(150)
VQ_TRANSFORM_CLASS(301)
VQ_TRANSFORM_CLASS(302)
VQ_TRANSFORM_CLASS(303)
VQ_TRANSFORM_CLASS(550)
VQ_TRANSFORM_CLASS(650)
VQ_TRANSFORM_CLASS(700)
VQ_TRANSFORM_CLASS(701)
VQ_TRANSFORM_CLASS(702)
VQ_TRANSFORM_CLASS(703)
VQ_TRANSFORM_CLASS(704)
VQ_TRANSFORM_CLASS(705)
VQ_TRANSFORM_CLASS(706)
VQ_TRANSFORM_CLASS(707)
VQ_TRANSFORM_CLASS(712)
VQ_TRANSFORM_CLASS(810001)
VQ_TRANSFORM_CLASS(8)
VQ_TRANSFORM_CLASS(10)
VQ_TRANSFORM_CLASS(11)
VQ_TRANSFORM_CLASS(28)
VQ_TRANSFORM_CLASS(29)
VQ_TRANSFORM_CLASS(30)
VQ_TRANSFORM_CLASS(48)
VQ_TRANSFORM_CLASS(49)
VQ_TRANSFORM_CLASS(50)
VQ_TRANSFORM_CLASS(250)
VQ_TRANSFORM_CLASS(251)
VQ_TRANSFORM_CLASS(253)
VQ_TRANSFORM_CLASS(254)
VQ_TRANSFORM_CLASS(255)
VQ_TRANSFORM_CLASS(256)
VQ_TRANSFORM_CLASS(708)
VQ_TRANSFORM_CLASS(709)
VQ_TRANSFORM_CLASS(710)
VQ_TRANSFORM_CLASS(711)
VQ_TRANSFORM_CLASS(9)
VQ_TRANSFORM_CLASS(300)
VQ_TRANSFORM_CLASS(600)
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
