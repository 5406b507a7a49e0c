/*
 * Builds a boat from one of four fixed table rows and hangs it from two swinging hangers. Create
 * checks the record and the variant, the constructor copies the row, and Main goes from waiting
 * for the bank, through building the colliders, to calling Run each frame. Run turns hits on the
 * hull into a larger rocking amplitude and derives the angles from the stage timer; Pose then
 * makes the hanger matrices from those angles and places the hull between the lower ends. Draw
 * uses the matrices Pose left behind.
 */
#include "game/stage/gim_boat.h"

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr float kHangerX0 = -116.171f;
constexpr float kHangerX1 = 116.171f;
constexpr float kUpper = 75.673f;
constexpr float kLower = 46.205f;

// Fills the fourth slot of a variant; the loops here stop at part 2, so its -1 items are not
// looked up.
constexpr SGimBoatPart kEmpty = {-1, -1, -1, -1, {0, 0, 0, 1}, {0, 0, 0, 1}};

constexpr SGimBoatPart Hull(int32_t model, int32_t target, float x, float y, float z) {
    return {model, target, -1, -1, {x, y, z, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
}
constexpr SGimBoatPart Hanger(int32_t model, int32_t target, float x, float z) {
    return {model, target, -1, -1, {x, kUpper, z, 1.0f}, {x, kLower, z, 1.0f}};
}

const SGimBoatVariant kVariants[GIM_BOAT_VARIANTS] = {
    {{Hull(13, 212, -117.062f, 35.248f, 22.093f), Hanger(18, 217, kHangerX0, 60.433f),
      Hanger(19, 218, kHangerX0, -16.131f), kEmpty}},
    {{Hull(14, 213, 117.062f, 33.183f, -127.613f), Hanger(20, 219, kHangerX1, 60.433f),
      Hanger(21, 220, kHangerX1, -16.131f), kEmpty}},
    {{Hull(15, 214, 117.062f, 33.183f, -127.613f), Hanger(22, 221, kHangerX0, -89.252f),
      Hanger(23, 222, kHangerX0, -165.816f), kEmpty}},
    {{Hull(16, 215, 117.062f, 33.183f, -127.613f), Hanger(24, 223, kHangerX1, -89.252f),
      Hanger(25, 224, kHangerX1, -165.816f), kEmpty}},
};
// With 65536 units to a turn, 0x4000 is a quarter turn per 60 frames, a full sway in 240 frames;
// 0x38E3 takes about 270 and 0x238E about 432.
const int32_t kSwaySpeeds[GIM_BOAT_VARIANTS] = {0x4000, 0x38E3, 0x238E, 0x4000};

// Block n of a placement record, read as CEntity::GetParam does (the
// loader has checked every index of the image).
const void* RecordBlock(SMxeRoot* root, SMxeEntityRecord* record, uint32_t n) {
    // Create is static and has no entity to ask, so the lookup works on the raw record: entry n of
    // its index list picks the definition whose data is the block.
    if (!root || !record || n >= record->paramCount) return nullptr;
    const uint32_t index = record->paramIndices.Get()[n];
    return root->definitions->definitions.Get()[index].data.Get();
}

xgVec3 Point(const float* p) { return xgVec3{p[0], p[1], p[2], p[3]}; }

}  // namespace

const SGimBoatVariant* GimBoatVariant(int32_t variant) {
    return variant >= 0 && variant < GIM_BOAT_VARIANTS ? &kVariants[variant] : nullptr;
}

int32_t GimBoatSwaySpeed(int32_t variant) {
    return variant >= 0 && variant < GIM_BOAT_VARIANTS ? kSwaySpeeds[variant] : 0;
}

CEntity* CGimBoat::Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!GimCheckBlockCount(record, 2)) return nullptr;
    // The hull and the hangers come from the variant's record: a boat
    // without one would have nothing to hang or draw.
    const int32_t variant = GimBlockWord(RecordBlock(root, record, 1), 4);
    if (!GimBoatVariant(variant)) {
        KoPrintWarning("CGimBoat: variant %d outside 0-3; not created\n", variant);
        return nullptr;
    }
    return GameTaskCreate<CGimBoat>(loader, root, record);
}

CGimBoat::CGimBoat(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_BOAT_TYPE;
    m_Bank = GIM_BOAT_BANK;
    m_FromPlacement = 1;
    // With any other count m_Variant stays null, and Main returns at once.
    if (GetParamCount() != 2) return;
    m_Params = GetParam(0);
    m_Own = GetParam(1);
    const SGimPose pose = GimReadPose(m_Params);
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    m_VariantNo = GimBlockWord(m_Own, 4);
    m_Variant = GimBoatVariant(m_VariantNo);
    m_Breakable = 0;
    if (!m_Variant) return;
    m_SwaySpeed = GimBoatSwaySpeed(m_VariantNo);
    // Only a starting place: the first Pose replaces it with the midpoint of the hangers' lower
    // ends.
    m_Position = Point(m_Variant->parts[0].a);
    for (int k = 0; k < 2; ++k) {
        const SGimBoatPart& hanger = m_Variant->parts[1 + k];
        m_HangerPivot[k] = Point(hanger.a);
        // The arm runs from pivot to lower end, straight down in each row: 46.205 - 75.673 =
        // -29.468 along y. Pose swings this fixed vector.
        m_HangerArm[k] = xgVec3{hanger.b[0] - hanger.a[0], hanger.b[1] - hanger.a[1], hanger.b[2] - hanger.a[2], 0.0f};
        xgMatrixUnit(&m_HangerMatrix[k]);
    }
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
}

CGimBoat::~CGimBoat() {
    ReleaseParts();
    // The hangers' colliders live in this class's own arrays, so they are released here, apart
    // from the hull's.
    for (int k = 0; k < 2; ++k) {
        ReleaseStageColliderOf(&m_HangerShape2[k]);
        ReleaseShotColliderOf(&m_HangerShot[k]);
        ReleaseStageCollider16Of(&m_HangerShape16[k]);
    }
    m_Object = nullptr;  // templates of the bank: only forgotten
    m_HangerModel[0] = m_HangerModel[1] = nullptr;
}

void CGimBoat::BuildParts() {
    const SGimBoatPart& hull = m_Variant->parts[0];
    CreateStageCollider(hull.group2, 0);
    CreateShotCollider(hull.target);
    CreateStageCollider16(hull.target, 0);
    for (int k = 0; k < 2; ++k) {
        const SGimBoatPart& hanger = m_Variant->parts[1 + k];
        CreateStageColliderTo(hanger.group2, &m_HangerShape2[k], 0);
        CreateShotColliderTo(hanger.target, &m_HangerShot[k]);
        CreateStageCollider16To(hanger.target, &m_HangerShape16[k], 0);
    }
}

void CGimBoat::Main() {
    if (!m_Variant) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() == 2) {
                m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, m_Variant->parts[0].model));
                for (int k = 0; k < 2; ++k)
                    m_HangerModel[k] =
                        static_cast<XgObject*>(CDataBank::GetModel(m_Bank, m_Variant->parts[1 + k].model));
                m_Ready = 1;
                m_Step = 1;
            }
            break;
        case 1:
            BuildParts();
            // The colliders get a call of their own after the models, and Run starts on the call
            // after that.
            m_Step = 2;
            break;
        default:
            Run();
            break;
    }
    // Compared in double, as the rest value 0.05 is not exact in float.
    if (double(m_Amplitude) > 0.05) {
        // With a frame step of 1, one hit from rest (0.15) fades in about 50 frames and a full 1.0
        // in about 475. At rest the float 0.05 is still slightly above the double, so this branch
        // keeps running and the clamp puts the same value back.
        const float a = m_Amplitude - GimFrameStep() * 0.002f;
        m_Amplitude = a > GIM_BOAT_REST_AMPLITUDE ? a : GIM_BOAT_REST_AMPLITUDE;
    }
}

void CGimBoat::Run() {
    // Any number of contacts in a frame rock it once.
    if (ProcessColliderHits(m_ShotCollider)) {
        // Done before the roll is worked out, so a hit shows in the same frame. Only the hull's
        // target is polled, not the hangers'.
        const float a = m_Amplitude + 0.1f;
        if (a > 1.0f) {
            m_Amplitude = 1.0f;
            m_State = 1;
        } else {
            m_Amplitude = a;
            m_State = 2;
        }
    }
    float t = GameTimerGetElapsed();
    if (t < 0.0f) t = 0.0f;  // no stage timer: the boat hangs at rest
    // The angles are computed from the elapsed time rather than summed up, so a long or skipped
    // frame cannot shift their phase.
    const float s = float(m_SwaySpeed);
    // The quarter turn 0x4000 makes the cosine start at zero, so at time 0 the hangers are
    // straight. The peak of 3640 units is about 20 degrees around z; x swings about 10 degrees at
    // twice the rate, which draws the figure-of-eight.
    m_HangerAngles[2] = int32_t(xgCos(int32_t(s * t / 60.0f) + 0x4000) * 3640.0f);
    m_HangerAngles[0] = int32_t(xgCos(int32_t(2.0f * s * t / 60.0f) + 0x4000) * 1820.0f);
    m_HangerAngles[1] = 0;
    // The amplitude is a fraction of 90 degrees: 0.05 rolls the hull 4.5 degrees to each side, 1.0
    // a full 90.
    const float peak = float(int32_t(90.0f * m_Amplitude * GIM_DEGREES_TO_ANGLE));
    m_Angles[2] = int32_t(peak * xgCos(int32_t(m_RollSpeed * t / 60.0f) + 0x4000));
    Pose();
    UpdatePartTransforms();
}

void CGimBoat::Pose() {
    const xgMatrix* floor = PlayRootGetFloorMatrix(1);
    xgVec3 top[2], end[2];
    for (int k = 0; k < 2; ++k) {
        // Read from the table each frame, not from m_HangerPivot, which already holds last frame's
        // point moved by the floor; feeding that back would add up the floor's motion.
        const xgVec3 a = Point(m_Variant->parts[1 + k].a);
        xgVec3 pivot;
        xgMatrixTransformPoint(&pivot, floor, &a);
        m_HangerPivot[k] = pivot;
        xgMatrix m;
        xgMatrixUnit(&m);
        xgMatrixSetTranslation(&m, &pivot);
        // Rotating after the translation turns the hanger about its own pivot, so the origin maps
        // to the pivot whatever the angles are.
        xgMatrixRotateXYZ(&m, &m, m_HangerAngles[0], m_HangerAngles[1], m_HangerAngles[2]);
        m_HangerMatrix[k] = m;
        const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
        xgMatrixTransformPoint(&top[k], &m, &origin);
        xgMatrixTransformPoint(&end[k], &m, &m_HangerArm[k]);
    }
    m_Position = xgVec3{(end[0].x + end[1].x) * 0.5f, (end[0].y + end[1].y) * 0.5f, (end[0].z + end[1].z) * 0.5f, 1.0f};
    // The difference of the two hangers' summed ends points from the second hanger to the first.
    // Both swing by the same angles, so the sway cancels out and only the floor's motion turns the
    // hull.
    xgVec3 d{(top[0].x + end[0].x) - (top[1].x + end[1].x), (top[0].y + end[0].y) - (top[1].y + end[1].y),
             (top[0].z + end[0].z) - (top[1].z + end[1].z), 0.0f};
    xgVec3Normalize(&d, &d);
    // Sets only the x and y angles; the roll in m_Angles[2] is the one Run stored just before, so
    // Run must set it before calling Pose.
    AnglesFromVector(d.x, d.y, d.z, &m_Angles[0], &m_Angles[1]);
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
}

void CGimBoat::Draw() {
    // The hull's model is required: without it the hangers are not drawn either.
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    for (int k = 0; k < 2; ++k) {
        if (!m_HangerModel[k]) continue;
        xgEnvSetMatrix(env, &m_HangerMatrix[k]);
        xgObjectDraw(m_HangerModel[k]);
    }
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
