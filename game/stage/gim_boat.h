#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_BOAT_TYPE = 30;
constexpr int32_t GIM_BOAT_BANK = 474;
constexpr int32_t GIM_BOAT_VARIANTS = 4;
constexpr float GIM_BOAT_REST_AMPLITUDE = 0.05f;

// One drawn part of a boat variant: its model, its shot target (also its
// group-16 stage shape), a group-2 shape (none in every variant) and two
// points in the ship floor's space (hull: start and origin; hanger: upper
// pivot A and the lower end B below it).
struct SGimBoatPart {
    int32_t model;
    int32_t target;
    int32_t group2;
    int32_t spare;
    float a[4];
    float b[4];
};
// Part 0 the hull, 1 and 2 the hangers, 3 empty.
struct SGimBoatVariant {
    SGimBoatPart parts[4];
};
// Variant 0-3; null for any other.
const SGimBoatVariant* GimBoatVariant(int32_t variant);
// The hangers' sway speed of a variant (angle units per 60 frames).
int32_t GimBoatSwaySpeed(int32_t variant);

// The boat hanging at the ship's side from two hangers: the hangers sway in
// a slow figure-of-eight with the ship's floor, the hull hangs between
// their lower ends and rolls once a second; each frame with a shot on the
// hull rocks it harder (amplitude +0.1, at most 1.0), and the rocking dies
// down by 0.002 a frame to its rest of 0.05. It never breaks and gives no
// cover. Placed with two blocks: the base block and {hit points, variant
// 0-3}; Create refuses other records with one message.
class CGimBoat : public CGimBase {
public:
    CGimBoat(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimBoat() override;
    static CEntity* Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record);

    void Main() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetVariant() const { return m_VariantNo; }
    float GetAmplitude() const { return m_Amplitude; }
    int32_t GetRoll() const { return m_Angles[2]; }
    const int32_t* GetHangerAngles() const { return m_HangerAngles; }
    const xgMatrix& GetHangerMatrix(int32_t k) const { return m_HangerMatrix[k == 1 ? 1 : 0]; }
    CCollNode* GetHangerTarget(int32_t k) const { return m_HangerShot[k == 1 ? 1 : 0]; }
    CCollStageMesh* GetHangerShape16(int32_t k) const { return m_HangerShape16[k == 1 ? 1 : 0]; }

private:
    void BuildParts();
    void Run();
    void Pose();

    const SGimBoatVariant* m_Variant = nullptr;
    void* m_Own = nullptr;
    int32_t m_Step = 0;
    int32_t m_VariantNo = 0;
    int32_t m_SwaySpeed = 0;
    float m_Amplitude = GIM_BOAT_REST_AMPLITUDE;
    float m_RollSpeed = 65536.0f;
    XgObject* m_HangerModel[2] = {};
    xgVec3 m_HangerPivot[2];
    xgVec3 m_HangerArm[2];
    xgMatrix m_HangerMatrix[2];
    int32_t m_HangerAngles[3] = {0, 0, 0};  // both hangers: x, y (0), z
    CCollNode* m_HangerShot[2] = {};
    CCollStageMesh* m_HangerShape2[2] = {};
    CCollStageMesh* m_HangerShape16[2] = {};
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
