#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

class CCollMesh;
class CCollBodyTarget;
class XgObject;

constexpr int32_t GIM_CRANE_TYPE = 10;
constexpr int32_t GIM_CRANE_BANK = 475;
constexpr int32_t GIM_CRANE_MODEL_COUNT = 13;
constexpr int32_t GIM_CRANE_POINT_COUNT = 15;
constexpr int32_t GIM_CRANE_CONSTRAINT_COUNT = 22;
constexpr int32_t GIM_CRANE_MESH_ITEM = 297;  // the girder's shot mesh and body shape
constexpr int32_t GIM_CRANE_GIRDER_MODEL = 12;
constexpr float GIM_CRANE_HEAD_Y = 57.24f;
constexpr float GIM_CRANE_FLOOR_Y = 9.143459f;  // the girder corners never go below it
constexpr float GIM_CRANE_GRAVITY = 0.294f;
constexpr int32_t GIM_CRANE_PASSES = 40;
constexpr float GIM_CRANE_STIFFNESS = 0.2f;
constexpr float GIM_CRANE_DAMPING = 0.97f;
constexpr float GIM_CRANE_BOUNCE = 0.9f;
constexpr float GIM_CRANE_END_RADIUS = 6.0f;  // the touch spheres at the girder's ends
constexpr int32_t GIM_CRANE_DAMAGE_TYPE = 6;
constexpr uint32_t GIM_CRANE_SPARK_SOUND = 0x8000277Du;
constexpr uint32_t GIM_CRANE_TURN_RIGHT_SOUND = 0x80027538u;  // at the left limit
constexpr uint32_t GIM_CRANE_TURN_LEFT_SOUND = 0x80027537u;   // at x 20

// One mass point of the girder's simulation.
struct SGimCranePoint {
    xgVec3 position;
    xgVec3 previous;
    xgVec3 velocity;
    xgVec3 spare;
};

// A distance constraint between two mass points.
struct SGimCraneConstraint {
    int32_t a;
    int32_t b;
    float rest;
};

// The overhead crane (type 10): its head travels along x above the stage
// and carries, on a chain and four cables, a girder simulated as 15 mass
// points under 22 distance constraints (Verlet steps with 40 relaxation
// passes, a floor under the corners and a pillar at x 45, z -60). Every
// frame it writes the character manager's base matrices 1 (the girder), 2
// (the weight) and 3 (the translation from 1 to 2), so that fighters on
// those floors ride it; the girder's ends hurt the fighters they touch and
// shots on the girder throw sparks.
//
// The placement record must carry two blocks (the gimmick block and the
// draw switch, a word that must be above 0 for the crane to be drawn);
// Create refuses any other record with one message. The bank (475) is read
// at construction: what is missing is left out (no models, no sparks, no
// touches) and the crane still moves. Main thread only.
class CGimCrane : public CGimBase {
public:
    CGimCrane(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimCrane() override;

    // The entity factory's creator: null, with one message, for a record
    // whose parameter count is not 2.
    static CEntity* Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record);

    void Prepare() override;
    void Main() override;
    void Draw() override;

    // 1 while the head travels toward negative x: the riders on the girder
    // have nothing to aim at then.
    int32_t IsHeadMovingBack() const { return m_Speed < 0.0f ? 1 : 0; }

    // The contact damage by byte 9 of player 0's shared game record: 70 for
    // 0-5, 26 for 6, 5 for 7; any other value (it may come from the other
    // cabinet) gives 70.
    static int32_t ContactDamageFor(int32_t index);

    // One simulation step (head, pulls, gravity, relaxation, damping).
    void Simulate();
    // The head, the floor under the corners and the chain's x range.
    void Pin();
    void ClampPillar();
    void ConstrainEdges();
    void UpdateMatrices();
    // The parameter t (0-1 inside) of the point of segment a-b nearest to p
    // in the horizontal plane, and that point.
    static float NearestOnSegment(const xgVec3& a, const xgVec3& b, const xgVec3& p, xgVec3* nearest);

    const SGimCranePoint& GetPoint(int32_t i) const { return m_Points[i]; }
    SGimCranePoint& EditPoint(int32_t i) { return m_Points[i]; }
    const SGimCraneConstraint* GetConstraints() const { return m_Constraints; }
    int32_t GetConstraintCount() const { return m_ConstraintCount; }
    const xgVec3& GetHead() const { return m_Head; }
    const xgMatrix& GetModelMatrix(int32_t i) const { return m_ModelMatrices[i]; }
    const xgMatrix& GetBaseMatrix1() const { return m_BaseMatrix1; }
    const xgMatrix& GetBaseMatrix2() const { return m_BaseMatrix2; }
    const xgVec3& GetEndPoint(int32_t i) const { return m_EndPoints[i]; }
    const xgVec3& GetTarget() const { return m_Target; }
    float GetSpeed() const { return m_Speed; }
    float GetLeftLimit() const { return m_LeftLimit; }
    float GetPause() const { return m_Pause; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetSwayCounter() const { return m_SwayCounter; }
    int32_t GetContactDamage() const { return m_ContactDamage ? *m_ContactDamage : 0; }
    int32_t IsGuideShown() const { return m_GuideShown; }
    float GetGuideTimer() const { return m_GuideTimer; }
    // Whether the gimmick operation guide stands shown by the crane's last
    // request (the HUD's mission guide follows it).
    int32_t IsGuideVisible() const { return m_GuideVisible; }
    int32_t GetLoaded() const { return m_Loaded; }
    XgObject* GetModel(int32_t i) const { return m_Models[i]; }
    CCollMesh* GetShotMesh() const { return m_ShotMesh; }
    CCollBodyTarget* GetBody() const { return m_Body; }

private:
    void Init();
    void ChooseContactDamage();
    void SetGuideVisible(int32_t visible);
    bool IsDrawSwitchOn() const;
    void SetBaseMatrices();

    XgObject* m_Models[GIM_CRANE_MODEL_COUNT] = {};
    xgMatrix m_ModelMatrices[GIM_CRANE_MODEL_COUNT];
    xgVec3 m_Head{0.0f, 0.0f, 0.0f, 1.0f};
    SGimCranePoint m_Points[GIM_CRANE_POINT_COUNT];
    SGimCraneConstraint* m_Constraints = nullptr;
    int32_t m_SwayCounter = 0;
    int32_t m_ConstraintCount = 0;
    xgVec3 m_Target{0.0f, 0.0f, 0.0f, 1.0f};
    const uint8_t* m_DrawSwitch = nullptr;
    int32_t m_Loaded = 0;
    CCollMesh* m_ShotMesh = nullptr;
    CCollBodyTarget* m_Body = nullptr;
    xgVec3 m_EndPoints[2];
    xgMatrix m_BaseMatrix1;
    xgMatrix m_BaseMatrix2;
    float m_Speed = -0.8f;
    float m_LeftLimit = -40.0f;
    float m_Pause = 0.0f;
    int32_t m_Phase = 0;
    int32_t m_GuideShown = 0;
    const int32_t* m_ContactDamage = nullptr;
    float m_GuideTimer = 0.0f;
    int32_t m_GuideVisible = 0;
    bool m_DamageIndexTold = false;
};

// The fighters' question in their crane states: 1 when the stage's crane
// (the first gimmick of type 10) has its head moving back, so that the
// riders have no target; 0 without a crane.
int32_t GimCraneHasNoTarget();
