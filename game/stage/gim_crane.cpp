/*
 * Steps a small point-and-distance simulation and turns the result into the poses that drawing,
 * collision and riding fighters use. Init places the points, measures the constraints and runs one
 * step, so the matrices hold a real pose before the first frame. In Main the data goes one way:
 * Simulate moves the head and the points, UpdateMatrices derives the model, collider and base
 * matrices from them, and SetBaseMatrices passes the base matrices on, so these calls must keep
 * their order. Prepare and Draw change no point; they read the girder and model matrices that the
 * last UpdateMatrices left.
 */
#include "game/hud/hud_callins.h"
#include "game/stage/gim_crane.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/fighter/zp_states.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// The order must match m_ModelMatrices: 0 is the bridge, 1 the head, 2-9 the chain links between
// points 0 to 8, 10 and 11 the pieces at the girder's ends, 12 the girder. The last link, from
// point 7 to 8, is 7.3 long instead of 1.8 and has its own item.
constexpr int32_t kModelItems[GIM_CRANE_MODEL_COUNT] = {102, 103, 110, 110, 110, 110, 110,
                                                        110, 110, 111, 105, 106, 104};

// Mass points at rest, relative to the head's start (0, 57.24, 0).
constexpr float kRestPoints[GIM_CRANE_POINT_COUNT][3] = {
    {0.0f, 0.0f, 0.0f},     {0.0f, -1.8f, 0.0f},   {0.0f, -3.6f, 0.0f},     {0.0f, -5.4f, 0.0f},
    {0.0f, -7.2f, 0.0f},    {0.0f, -9.0f, 0.0f},   {0.0f, -10.8f, 0.0f},    {0.0f, -12.6f, 0.0f},
    {0.0f, -19.9f, 0.0f},   {0.0f, -34.8f, 0.0f},  {-32.5f, -34.8f, -3.0f}, {32.5f, -34.8f, -3.0f},
    {-32.5f, -34.8f, 3.0f}, {32.5f, -34.8f, 3.0f}, {0.0f, -44.8f, 0.0f},
};

// Points 0-8 form the chain and 8 is the hook. Corners 10-13 form a rectangle of 65 by 6, held by
// its four sides and by ties from the hook and from the centre point 9, which keep it stiff
// without diagonals. Point 14 is the weight hanging under 9.
constexpr int32_t kPairs[GIM_CRANE_CONSTRAINT_COUNT][2] = {
    {0, 1},  {1, 2}, {2, 3},   {3, 4},   {4, 5},   {5, 6},   {6, 7},  {7, 8},  {8, 10}, {8, 11}, {8, 12},
    {8, 13}, {8, 9}, {10, 11}, {11, 13}, {13, 12}, {10, 12}, {10, 9}, {11, 9}, {12, 9}, {13, 9}, {9, 14},
};

// Contact damage by byte 9 of the shared game record, 0-7.
constexpr int32_t kContactDamage[8] = {70, 70, 70, 70, 70, 70, 26, 5};

constexpr float kPillarX = 45.0f;
constexpr float kPillarZ = -60.0f;
constexpr float kPillarRadius = 6.0f;
// Must equal the rest distance of pairs 10-11 and 12-13 (from -32.5 to 32.5); otherwise
// ConstrainEdges and the relaxation would pull against each other.
constexpr float kGirderLength = 65.0f;
constexpr float kGirderDrop = -4.07173f;  // the girder model's origin below the corners' plane
constexpr float kBridgeRise = 17.26f;
// The touch spheres sit 2.5 inside the corners at 32.5; with their radius of 6 they reach 3.5 past
// the girder's ends.
constexpr float kEndOffset = 30.0f;
constexpr float kGuideFrames = 60.0f;
constexpr float kTurnPause = 30.0f;

// The turn pause and the guide timer count with this scaled step, while the head and the mass
// points move a fixed amount per call.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

xgVec3 Sub(const xgVec3& a, const xgVec3& b) { return xgVec3{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Length(const xgVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
xgVec3 Cross(const xgVec3& a, const xgVec3& b) {
    return xgVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// The unit vector; false (v left) when its length is 0.
bool Normalize(xgVec3* v) {
    const float l = Length(*v);
    if (l <= 0.0f) return false;
    v->x /= l;
    v->y /= l;
    v->z /= l;
    return true;
}

// A matrix with the axes as its columns and the origin as its translation.
void SetFrame(xgMatrix* m, const xgVec3& x, const xgVec3& y, const xgVec3& z, const xgVec3& origin) {
    // The matrix is stored column by column, so the translation lands in elements 12-14, where the
    // rest of the code reads it.
    const float cols[4][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}, {origin.x, origin.y, origin.z}};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) m->m[c * 4 + r] = cols[c][r];
        m->m[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
}

// A frame at origin whose y axis runs along dir, its z axis from the world
// x axis by cross products; the axes alone when dir is 0 or along x.
void FrameAlong(xgMatrix* m, const xgVec3& origin, xgVec3 dir) {
    const xgVec3 unitX{1.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 z{0.0f, 0.0f, 1.0f, 0.0f};
    if (Normalize(&dir)) {
        // For a chain link hanging straight down, dir is (0, -1, 0), z becomes (0, 0, -1) and x
        // comes out as (1, 0, 0), so a hanging link keeps its x axis on the world's.
        xgVec3 c = Cross(unitX, dir);
        if (Normalize(&c))
            z = c;
        else
            dir = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
    } else {
        dir = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
    }
    xgVec3 x = Cross(dir, z);
    Normalize(&x);
    SetFrame(m, x, dir, z, origin);
}

void TranslationMatrix(xgMatrix* m, float x, float y, float z) {
    xgMatrixUnit(m);
    m->m[12] = x;
    m->m[13] = y;
    m->m[14] = z;
}

}  // namespace

int32_t GimCraneHasNoTarget() {
    CGimBase* crane = CGimMgr::FindByType(GIM_CRANE_TYPE);
    // The cast relies on type id 10 belonging to CGimCrane objects alone.
    return crane ? static_cast<CGimCrane*>(crane)->IsHeadMovingBack() : 0;
}

CEntity* CGimCrane::Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!record) return nullptr;
    if (record->paramCount != 2) {
        KoPrintWarning("CGimCrane: placement record with %u parameter blocks (2 needed); no crane\n",
                       record->paramCount);
        return nullptr;
    }
    return GameTaskCreate<CGimCrane>(loader, root, record);
}

CGimCrane::CGimCrane(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_FromPlacement = 1;
    if (GetParamCount() == 2) {
        m_Params = GetParam(0);
        // The block is kept by pointer and its word is read again at each draw, so it must outlive
        // the crane, and a change to it shows at the next draw.
        m_DrawSwitch = static_cast<const uint8_t*>(GetParam(1));
    }
    Init();
}

CGimCrane::~CGimCrane() {
    // Both colliders leave their registries before they are deleted, so neither registry is left
    // holding a freed pointer.
    if (m_ShotMesh) {
        CCollShot::Remove(m_ShotMesh);
        delete m_ShotMesh;
        m_ShotMesh = nullptr;
    }
    if (m_Body) {
        CCollBody::Unregister(m_Body);
        delete static_cast<CCollider*>(m_Body);
        m_Body = nullptr;
    }
    for (XgObject*& model : m_Models) {
        if (model) RenderReleaseHandle(model);
        model = nullptr;
    }
    delete[] m_Constraints;
    m_Constraints = nullptr;
    // Takes the guide down in case the crane goes away before the 60 frames of its display have
    // run out.
    SetGuideVisible(0);
}

void CGimCrane::Init() {
    m_TypeId = GIM_CRANE_TYPE;
    m_Bank = GIM_CRANE_BANK;
    // Stays 0 until the first matrices exist; Draw refuses to run before that.
    m_Loaded = 0;
    if (m_Params) {
        const uint8_t* p = static_cast<const uint8_t*>(m_Params);
        float f[9];
        std::memcpy(f, p + 64, 12);
        std::memcpy(f + 3, p + 80, 12);
        std::memcpy(f + 6, p + 96, 12);
        m_Position = xgVec3{f[0], f[1], f[2], 1.0f};
        // Degrees become angle units of 65536 to a turn, so 45 degrees gives about 8192.
        for (int i = 0; i < 3; ++i) m_Angles[i] = xgFloatToInt(f[3 + i] * 182.04444f);  // saturates: any file value
        m_Second = xgVec3{f[6], f[7], f[8], 1.0f};  // the scale: the simulation does not use it
        m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    }
    m_SwayCounter = 0;
    for (int32_t i = 0; i < GIM_CRANE_POINT_COUNT; ++i) {
        SGimCranePoint& pt = m_Points[i];
        // The head's height is added to the table's y, so the corners start at 57.24 - 34.8 =
        // 22.44, well above the floor. Setting previous to the same place starts the points
        // without speed.
        pt.position = xgVec3{kRestPoints[i][0], kRestPoints[i][1] + GIM_CRANE_HEAD_Y, kRestPoints[i][2], 1.0f};
        pt.previous = pt.position;
        pt.velocity = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
        pt.spare = xgVec3{0.0f, 0.0f, 0.0f, 0.0f};
    }
    m_Constraints = new SGimCraneConstraint[GIM_CRANE_CONSTRAINT_COUNT];
    m_ConstraintCount = GIM_CRANE_CONSTRAINT_COUNT;
    for (int32_t i = 0; i < GIM_CRANE_CONSTRAINT_COUNT; ++i) {
        const int32_t a = kPairs[i][0], b = kPairs[i][1];
        // Rest lengths are measured from the starting pose, so the points must be placed first.
        // Pair 0-1 gets 1.8 and pair 10-11 gets 65; a change to kRestPoints carries over by
        // itself.
        m_Constraints[i] = {a, b, Length(Sub(m_Points[b].position, m_Points[a].position))};
    }
    m_Head = m_Points[0].position;
    for (xgVec3& end : m_EndPoints) end = xgVec3{0.0f, 0.0f, 0.0f, 0.0f};
    for (xgMatrix& m : m_ModelMatrices) xgMatrixUnit(&m);
    xgMatrixUnit(&m_BaseMatrix1);
    xgMatrixUnit(&m_BaseMatrix2);
    m_Phase = 0;
    m_Speed = -0.8f;
    // This limit holds for the first sweep alone; each later turn at the right picks -20 or -32.
    m_LeftLimit = -40.0f;
    m_Pause = 0.0f;
    for (int32_t i = 0; i < GIM_CRANE_MODEL_COUNT; ++i)
        m_Models[i] = static_cast<XgObject*>(CDataBank::NewModelInstance(GIM_CRANE_BANK, kModelItems[i]));
    if ((m_ShotMesh = CCollMesh::CreateByItem(GIM_CRANE_BANK, GIM_CRANE_MESH_ITEM)) != nullptr)
        CCollShot::Add(m_ShotMesh);
    if (CCollBodyShape2* body = CCollBodyShape2::CreateByItem(GIM_CRANE_BANK, GIM_CRANE_MESH_ITEM)) {
        CCollBody::Register(body);
        m_Body = body;
    }
    m_Ready = 1;
    // Needs the points, the constraints and the colliders made above; UpdateMatrices then moves
    // the colliders to the stepped pose.
    Simulate();
    UpdateMatrices();
    m_Loaded = 1;
    m_GuideTimer = 0.0f;
    m_GuideShown = 0;
    ChooseContactDamage();
}

int32_t CGimCrane::ContactDamageFor(int32_t index) {
    return index >= 0 && index < 8 ? kContactDamage[index] : kContactDamage[0];
}

void CGimCrane::ChooseContactDamage() {
    // Read again on each Main, so a changed byte takes effect in the next frame. The member points
    // into the constant table and therefore stays valid.
    const int32_t index = GameState::GetByte(SHARED_CHARACTER);
    if (index < 0 || index >= 8) {
        // The byte may come from the other cabinet; the table ends at 7.
        KoPrintWarningOnce(&m_DamageIndexTold, "CGimCrane: damage index %d out of range (0-7); damage 70\n", index);
        m_ContactDamage = &kContactDamage[0];
        return;
    }
    m_ContactDamage = &kContactDamage[index];
}

void CGimCrane::SetGuideVisible(int32_t visible) {
    m_GuideVisible = visible;
    HudSetMissionGuideVisible(visible);
}

bool CGimCrane::IsDrawSwitchOn() const {
    // A crane without a switch block counts as switched off.
    if (!m_DrawSwitch) return false;
    int32_t word;
    std::memcpy(&word, m_DrawSwitch, 4);
    return word > 0;
}

// --- Simulation ---------------------------------------------------------------------

void CGimCrane::Simulate() {
    // The sub index gates the motion in steps: above 0 the head sways or travels, from 0 up the
    // corner is pulled toward the target, and at any value the z movement, gravity and relaxation
    // go on.
    const int32_t subIndex = PlayScene::GetSubIndex();
    m_Head.y = GIM_CRANE_HEAD_Y;
    if (m_Phase == 0) {
        // 144 steps of 455 make 65520, almost a full turn of 65536, so the sway repeats every 144
        // counts. At count 36 the angle is 16380, close to a quarter turn, and x is near 25.
        m_Head.x = 25.0f * xgSin(455 * (m_SwayCounter % 144));
        m_Target.z = -60.0f;
        // The head starts at z 0 and moves 0.5 per call, so it takes 101 calls to pass -50, and
        // the next call starts phase 1.
        if (std::fabs(-60.0f - m_Head.z) < 10.0f) m_Phase = 1;
    } else {
        if (m_Head.x < m_LeftLimit) {
            // The head stays beyond the limit during the pause, so this block is entered again on
            // each call. The sign test lets the pause and the sound start once; without it the
            // pause would restart forever and the head would never leave.
            if (m_Speed < 0.0f) {
                m_Pause = kTurnPause;
                ZpPlaySound(-1, GIM_CRANE_TURN_RIGHT_SOUND, 1.0f);
            }
            m_Speed = 1.2f;
            // Without player 0's fighter the girder keeps its last target.
            if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
                zp->CalcPosition(&m_Target);
                // Snaps the target to one side of the pillar's line at z -60: a fighter at -63
                // gives -70, one at -58 gives -50. It is refreshed for as long as the head is
                // beyond the limit, so the choice can still change during the pause.
                m_Target.z = m_Target.z < -60.0f ? -70.0f : -50.0f;
            }
        }
        if (m_Head.x > 20.0f) {
            if (m_Speed > 0.0f) {
                m_Pause = kTurnPause;
                m_LeftLimit = xgRand(3) == 0 ? -20.0f : -32.0f;
                ZpPlaySound(-1, GIM_CRANE_TURN_LEFT_SOUND, 1.0f);
            }
            m_Speed = -0.8f;
        }
        if (subIndex > 0) {
            // The head waits until the pause falls below 0, so even a pause of 0 costs one call. A
            // sweep from 20 to -32 takes about 65 calls at 0.8, the way back about 44 at 1.2.
            if (m_Pause >= 0.0f)
                m_Pause -= FrameStep();
            else
                m_Head.x += m_Speed;  // per frame, as the head always moved
        }
    }
    if (m_Head.x < 0.0f) {
        // Both candidates are at the girder's positive x end: 11 on the lower z side, 13 on the
        // other. Pulling the one on the target's side swings the girder round.
        SGimCranePoint& corner = m_Points[m_Target.z < -60.0f ? 11 : 13];
        xgVec3 toward{m_Target.x - corner.position.x, 0.0f, m_Target.z - corner.position.z, 0.0f};
        const float distance = Length(toward);
        // Stops pulling within 3 units, which also keeps the division below away from 0.
        if (distance > 3.0f && subIndex >= 0) {
            corner.velocity.x += 0.2f * toward.x / distance;
            corner.velocity.z += 0.2f * toward.z / distance;
        }
    }
    float dz = m_Target.z - m_Head.z;
    // Below 0.1 the head rests. Otherwise it moves at most 0.5 per call, so a change of target
    // from -70 to -50 takes 40 calls.
    if (std::fabs(dz) >= 0.1f) {
        if (dz > 0.5f) dz = 0.5f;
        if (dz < -0.5f) dz = -0.5f;
        m_Head.z += dz;
    }
    if (subIndex > 0) ++m_SwayCounter;

    // Points first move freely by their speed; the passes below then pull them back into shape.
    for (SGimCranePoint& pt : m_Points) {
        pt.velocity.y -= GIM_CRANE_GRAVITY;
        pt.position.x += pt.velocity.x;
        pt.position.y += pt.velocity.y;
        pt.position.z += pt.velocity.z;
    }
    for (int32_t pass = 0; pass < GIM_CRANE_PASSES; ++pass) {
        // Corrections move both ends of a pair, including point 0, so the fixed places are
        // restored before the pass and after each constraint. Later constraints then work from the
        // restored positions.
        Pin();
        for (int32_t i = 0; i < m_ConstraintCount; ++i) {
            const SGimCraneConstraint& c = m_Constraints[i];
            xgVec3& a = m_Points[c.a].position;
            xgVec3& b = m_Points[c.b].position;
            xgVec3 d = Sub(b, a);
            const float length = Length(d);
            if (length > 0.0f) {
                // Each end takes a fifth of the error. A link of rest 1.8 stretched to 2.8 moves
                // both ends by 0.2 and comes to 2.4; repeated passes close the remainder.
                const float e = (length - c.rest) * GIM_CRANE_STIFFNESS / length;  // folds in d's normalising
                b.x -= e * d.x;
                b.y -= e * d.y;
                b.z -= e * d.z;
                a.x += e * d.x;
                a.y += e * d.y;
                a.z += e * d.z;
            }
            Pin();
        }
        ClampPillar();
        ConstrainEdges();
    }
    for (SGimCranePoint& pt : m_Points) {
        // Speed is taken from the distance really covered, so the pushes of constraints, floor and
        // pillar count toward the next step. The factor 0.97 bleeds off swing, and previous must
        // be updated after it is used.
        pt.velocity.x = (pt.position.x - pt.previous.x) * GIM_CRANE_DAMPING;
        pt.velocity.y = (pt.position.y - pt.previous.y) * GIM_CRANE_DAMPING;
        pt.velocity.z = (pt.position.z - pt.previous.z) * GIM_CRANE_DAMPING;
        pt.previous = pt.position;
    }
}

void CGimCrane::Pin() {
    SGimCranePoint& top = m_Points[0];
    top.position = xgVec3{m_Head.x, m_Head.y, m_Head.z, 1.0f};
    // Moving previous along with the position keeps the head's own travel from being turned into
    // speed at the end of the step.
    top.previous = top.position;
    top.velocity = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 10; i <= 13; ++i) {
        SGimCranePoint& corner = m_Points[i];
        if (corner.position.y >= GIM_CRANE_FLOOR_Y) continue;
        corner.position.y = GIM_CRANE_FLOOR_Y;
        if (corner.velocity.y < 0.0f) corner.velocity.y = -corner.velocity.y * GIM_CRANE_BOUNCE;
    }
    // Keeps the chain from point 2 down to the hook within x -30 to 30, although the head itself
    // can go as far as about -40. Point 1 is left free to follow the head.
    for (int32_t i = 2; i <= 8; ++i) {
        float& x = m_Points[i].position.x;
        if (x < -30.0f) x = -30.0f;
        if (x > 30.0f) x = 30.0f;
    }
}

void CGimCrane::ClampPillar() {
    for (int32_t i = 10; i <= 13; ++i) {
        xgVec3& p = m_Points[i].position;
        const float ox = p.x - kPillarX, oz = p.z - kPillarZ;
        const float length = std::sqrt(ox * ox + oz * oz);
        // Pushes a corner straight out to the pillar's radius: one at (48, -60) goes to x 51.
        // Closer than 0.3 to the axis the direction is too uncertain, and this push is skipped.
        if (length < kPillarRadius && length > 0.3f) {
            p.x = kPillarX + ox * kPillarRadius / length;
            p.z = kPillarZ + oz * kPillarRadius / length;
        }
        // A corner beyond the pillar in x may not stay within 5 of its centre line, so it is set
        // to one side. The corner from the example above, now at (51, -60), ends at z -55.
        if (p.x > kPillarX && std::fabs(p.z - kPillarZ) < 5.0f) p.z = p.z < kPillarZ ? -65.0f : -55.0f;
    }
}

float CGimCrane::NearestOnSegment(const xgVec3& a, const xgVec3& b, const xgVec3& p, xgVec3* nearest) {
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float length2 = ex * ex + ez * ez;
    // The value is not clamped: below 0 or above 1 the point lies on the line outside the segment,
    // and the caller must check. A segment without horizontal length gives 0 and the point a.
    const float t = length2 > 0.0f ? ((p.x - a.x) * ex + (p.z - a.z) * ez) / length2 : 0.0f;
    if (nearest) *nearest = xgVec3{a.x + t * ex, 0.0f, a.z + t * ez, 0.0f};
    return t;
}

void CGimCrane::ConstrainEdges() {
    // Both long edges run from the negative x corner to the positive one. The corner tests in
    // ClampPillar do not notice a pillar standing between two corners, which is the case handled
    // here.
    static const int32_t kEdges[2][2] = {{12, 13}, {10, 11}};
    const xgVec3 axis{kPillarX, 0.0f, kPillarZ, 0.0f};
    for (const auto& edge : kEdges) {
        xgVec3& first = m_Points[edge[0]].position;
        xgVec3& second = m_Points[edge[1]].position;
        xgVec3 nearest;
        const float t = NearestOnSegment(first, second, axis, &nearest);
        if (t <= 0.0f || t >= 1.0f) continue;
        const float ox = nearest.x - axis.x, oz = nearest.z - axis.z;
        const float distance = std::sqrt(ox * ox + oz * oz);
        // An edge right through the axis has no side to be pushed to.
        if (distance >= kPillarRadius || distance <= 0.0f) continue;
        // The first corner is the pivot and the second swings until the edge passes through the
        // pushed point. With corners at (0, -58) and (65, -58) the nearest point (45, -58) is
        // pushed to (45, -54), and the second corner lands near (64.7, -52.2). Heights are left
        // alone.
        const float px = axis.x + ox * kPillarRadius / distance, pz = axis.z + oz * kPillarRadius / distance;
        const float dx = px - first.x, dz = pz - first.z;
        const float along = std::sqrt(dx * dx + dz * dz);
        if (along <= 0.0f) continue;
        second.x = first.x + dx * kGirderLength / along;
        second.z = first.z + dz * kGirderLength / along;
    }
}

void CGimCrane::UpdateMatrices() {
    const xgVec3* p[GIM_CRANE_POINT_COUNT];
    for (int32_t i = 0; i < GIM_CRANE_POINT_COUNT; ++i) p[i] = &m_Points[i].position;
    // The bridge follows the head in z alone, while the head's own model follows it in x as well.
    TranslationMatrix(&m_ModelMatrices[0], 0.0f, m_Head.y + kBridgeRise, m_Head.z);
    TranslationMatrix(&m_ModelMatrices[1], m_Head.x, m_Head.y + kBridgeRise, m_Head.z);
    // Link n starts at point n - 2 and points to n - 1, which covers points 0 to 8.
    for (int32_t n = 2; n <= 9; ++n) FrameAlong(&m_ModelMatrices[n], *p[n - 2], Sub(*p[n - 1], *p[n - 2]));

    // The girder: x along the long edge, y toward the hook, z across.
    xgVec3 x = Sub(*p[11], *p[10]);
    xgVec3 y = Sub(*p[8], *p[9]);
    if (!Normalize(&x)) x = xgVec3{1.0f, 0.0f, 0.0f, 0.0f};
    // The hook direction need not be square to the long edge, so z is built first and y is then
    // rebuilt from z and x. If the two directions are parallel, the short edge from 10 to 12
    // stands in for z.
    xgVec3 z = Cross(x, y);
    if (!Normalize(&z)) {
        z = Sub(*p[12], *p[10]);
        if (!Normalize(&z)) z = xgVec3{0.0f, 0.0f, 1.0f, 0.0f};
    }
    y = Cross(z, x);
    Normalize(&y);
    // The midpoint of corners 10 and 13, which lie diagonally, is the rectangle's centre. In the
    // starting pose that is y 22.44, and the origin comes to about 18.37.
    xgVec3 origin{(p[10]->x + p[13]->x) * 0.5f + kGirderDrop * y.x, (p[10]->y + p[13]->y) * 0.5f + kGirderDrop * y.y,
                  (p[10]->z + p[13]->z) * 0.5f + kGirderDrop * y.z, 1.0f};
    xgMatrix& girder = m_ModelMatrices[GIM_CRANE_GIRDER_MODEL];
    SetFrame(&girder, x, y, z, origin);
    xgQuat rotation, unit;
    xgMatrixToQuat(&rotation, &girder);
    // The colliders and base matrix 1 take their rotation from the same unit quaternion, so shots,
    // touches and riders agree on the girder's pose.
    xgQuatNormalize(&unit, &rotation);
    if (m_ShotMesh) {
        m_ShotMesh->SetPosition(&origin);
        m_ShotMesh->SetRotation(&unit);
    }
    if (m_Body) {
        CCollBodyShape::SetPosition(m_Body, &origin);
        CCollBodyShape::SetRotation(m_Body, &unit);
    }
    xgQuatToMatrix(&m_BaseMatrix1, &unit);
    m_BaseMatrix1.m[12] = origin.x;
    m_BaseMatrix1.m[13] = origin.y;
    m_BaseMatrix1.m[14] = origin.z;
    m_BaseMatrix1.m[15] = 1.0f;
    m_World = girder;

    const xgVec3 hook = *p[8];
    const xgVec3 ends[2] = {
        {(p[10]->x + p[12]->x) * 0.5f, (p[10]->y + p[12]->y) * 0.5f, (p[10]->z + p[12]->z) * 0.5f, 1.0f},
        {(p[11]->x + p[13]->x) * 0.5f, (p[11]->y + p[13]->y) * 0.5f, (p[11]->z + p[13]->z) * 0.5f, 1.0f}};
    // The end pieces stand midway between the two corners of their end and point at the hook.
    for (int32_t i = 0; i < 2; ++i) FrameAlong(&m_ModelMatrices[10 + i], ends[i], Sub(hook, ends[i]));
    // The weight has a translation alone, so whatever rides it stays upright while it swings.
    TranslationMatrix(&m_BaseMatrix2, p[14]->x, p[14]->y, p[14]->z);
}

void CGimCrane::SetBaseMatrices() {
    CCharaMgr::SetBaseMatrix(1, &m_BaseMatrix1);
    CCharaMgr::SetBaseMatrix(2, &m_BaseMatrix2);
    xgMatrix between;
    // The difference is taken along world axes and leaves out the girder's rotation. In the
    // starting pose the weight at 12.44 and the girder at about 18.37 give a y of about -5.93.
    TranslationMatrix(&between, m_BaseMatrix2.m[12] - m_BaseMatrix1.m[12], m_BaseMatrix2.m[13] - m_BaseMatrix1.m[13],
                      m_BaseMatrix2.m[14] - m_BaseMatrix1.m[14]);
    CCharaMgr::SetBaseMatrix(3, &between);
}

// --- Task phases --------------------------------------------------------------------

void CGimCrane::Main() {
    if (m_Changed) return;
    ChooseContactDamage();
    Simulate();
    // Hits are read before UpdateMatrices moves the mesh to the new pose. However many shots
    // landed, one spark and one sound start per frame.
    if (m_ShotMesh && m_ShotMesh->HasHits()) {
        xgVec3 hit{0.0f, 0.0f, 0.0f, 1.0f};
        m_ShotMesh->GetFirstHitPosition(&hit);
        GimEffectStart(this, GimEffectParamAt(hit, 466, 13), 1);
        ZpPlaySound(-1, GIM_CRANE_SPARK_SOUND, 1.0f);
    }
    UpdateMatrices();
    SetBaseMatrices();
}

void CGimCrane::Prepare() {
    m_GuideTimer += FrameStep();
    // The timer runs from construction and is reset when the guide appears, so this hides the
    // guide once more than 60 frames have passed since then.
    if (m_GuideTimer > kGuideFrames) SetGuideVisible(0);
    if (PlayScene::GetSubIndex() < 0 || !m_Body) return;
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    if (!zp) return;
    const int32_t state = zp->GetActionStateId();
    // A fighter in either of these two states is not tested against the girder's ends.
    if (state == ZP_ST_BASE_START || state == ZP_ST_BASE_WAIT) return;
    const xgMatrix& girder = m_ModelMatrices[GIM_CRANE_GIRDER_MODEL];
    const xgVec3 local[2] = {{kEndOffset, 0.0f, 0.0f, 1.0f}, {-kEndOffset, 0.0f, 0.0f, 1.0f}};
    for (int32_t i = 0; i < 2; ++i) {
        xgMatrixTransformPoint(&m_EndPoints[i], &girder, &local[i]);
        SCollQuery query;
        query.Set(0, float(GetContactDamage()), GIM_CRANE_DAMAGE_TYPE, 0);
        // The touch test comes first in the condition because it must run for both ends in each
        // frame, also after the guide has been shown. m_GuideShown is not cleared again, so a
        // crane brings up its guide once.
        if (CCollBody::TestType1(&m_EndPoints[i], GIM_CRANE_END_RADIUS, &query) && !m_GuideShown) {
            m_GuideShown = 1;
            m_GuideTimer = 0.0f;
            SetGuideVisible(1);
        }
    }
}

void CGimCrane::Draw() {
    if (PlayScene::GetSubIndex() < 0 || !m_Visible || m_Changed || !CGimMgr::IsStageShown()) return;
    if (!IsDrawSwitchOn() || m_Loaded <= 0) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    ShadowMgr::ApplyReceive(env, 2);
    for (int32_t i = 0; i < GIM_CRANE_MODEL_COUNT; ++i) {
        // A failed push skips the model without a pop, which keeps the matrix stack balanced.
        if (!m_Models[i] || !xgEnvPushMatrix(env)) continue;
        xgEnvSetMatrix(env, &m_ModelMatrices[i]);
        xgObjectDraw(m_Models[i]);
        xgEnvPopMatrix(env);
    }
    ShadowMgr::ClearReceive(env);
    // The girder alone casts its shadow into the shadow map.
    if (XgEnv* shadow = CRenderLayerMgr::Select(1); shadow && m_Models[GIM_CRANE_GIRDER_MODEL]) {
        // Sets one attribute bit for the shadow draw; the matching call below clears it again,
        // even if the push fails.
        xgEnvSetAttrFlags(shadow, ~0u, 0x200000u);
        if (xgEnvPushMatrix(shadow)) {
            xgEnvSetMatrix(shadow, &m_ModelMatrices[GIM_CRANE_GIRDER_MODEL]);
            xgObjectDraw(m_Models[GIM_CRANE_GIRDER_MODEL]);
            xgEnvPopMatrix(shadow);
        }
        xgEnvSetAttrFlags(shadow, ~0x200000u, 0);
    }
    // The shadow pass selected another layer, so the main one is selected again before its
    // lighting is set.
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    ApplyStageLighting(RENDER_LAYER_MAIN, 7, 0.0f, 0.0f, 0.0f);
}
