/*
 * Runs a timed drop-and-shoot stage. A dropper watches the remaining time and releases a box when
 * the clock crosses a mark; the box falls, settles on the tilting deck and breaks once its hit
 * points run out. Breaking rolls a weighted number of smaller pieces, and shooting a piece raises
 * a file-wide count that can clear the scene. Box and piece share physics, lifetime and matrix
 * code, while the piece swaps in its own items, corners, collider and drawing. All three wait for
 * loading in step 0 before they run, and the matrix has to be built once before physics or drawing
 * act.
 */
#include "game/hud/hud_callins.h"
#include "game/stage/gim_case.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// Remaining seconds at which a box drops, in falling order because the dropper tests one mark at a
// time and moves on only after it was crossed. Each row must end with the end mark, which is what
// stops the index.
constexpr float kSchedules[2][GIM_CASE_MARKS] = {
    {20.0f, 17.0f, 15.0f, 12.0f, 10.0f, 8.0f, 5.0f, 3.0f, 1.0f, -1.0f},
    {19.5f, 18.0f, 16.0f, 13.0f, 11.0f, 9.0f, 7.0f, 4.0f, 2.0f, -1.0f},
};
constexpr float kEndMark = -1.0f;

constexpr SGimCaseItems kBoxItems = {0, 3, 204, -1, 101};
// The piece's own Main takes just the model from this set: it makes a sphere for its collider and
// prepares no broken model.
constexpr SGimCaseItems kPieceItems = {6, -1, 207, -1, -1};

constexpr float kBoxCorners[8][3] = {
    {-4.784866f, -3.534843f, -1.0f}, {4.784866f, -3.534843f, -1.0f},  {-4.784866f, 3.534843f, -1.0f},
    {4.784866f, 3.534843f, -1.0f},   {-4.784866f, -3.534843f, 1.25f}, {4.784866f, -3.534843f, 1.25f},
    {-4.784866f, 3.534843f, 1.25f},  {4.784866f, 3.534843f, 1.25f},
};
constexpr float kPieceCorners[8][3] = {
    {-0.756482f, -2.523127f, -0.5f}, {0.756482f, -2.523127f, -0.5f}, {-0.756482f, 2.523127f, -0.5f},
    {0.756482f, 2.523127f, -0.5f},   {-1.052497f, -2.976771f, 0.5f}, {1.052497f, -2.976771f, 0.5f},
    {-1.052497f, 2.976771f, 0.5f},   {1.052497f, 2.976771f, 0.5f},
};

// Weight of getting 0, 1, 2 and so on pieces, by position. The sum is 99 here and 99.5 in the next
// table; the roll is scaled to that sum, so the weights need not add up to 100. A zero weight is
// never picked.
constexpr float kScene6Weights[8] = {10.0f, 60.0f, 20.0f, 9.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kScene94Weights[8] = {20.0f, 70.0f, 5.0f, 4.5f, 0.0f, 0.0f, 0.0f, 0.0f};

constexpr int32_t kCommonBank = 466;
constexpr int32_t kBreakEffect = 1;
constexpr int32_t kPieceEffect = 10;
constexpr uint32_t kAlphaOverride = 8;

int32_t g_Collected = 0;

const float* WeightsOf(int32_t scene) {
    if (scene == 6) return kScene6Weights;
    if (scene == 94) return kScene94Weights;
    return nullptr;
}

void SetCorners(xgVec3* out, const float (*table)[3]) {
    for (int i = 0; i < 8; ++i) out[i] = xgVec3{table[i][0], table[i][1], table[i][2], 1.0f};
}

// The angle moved by step toward the target, never past it.
int32_t Approach(int32_t angle, int32_t target, int32_t step) {
    if (angle < target) return angle + step < target ? angle + step : target;
    if (angle > target) return angle - step > target ? angle - step : target;
    return angle;
}

// One swing step clamped to +-amplitude, the direction reversing at a bound.
void Swing(int32_t* angle, int32_t* direction, int32_t amplitude, int32_t step) {
    // The step already carries the direction's sign. Once the amplitude has shrunk to 0, both
    // bounds meet and the angle is held at 0.
    int32_t a = *angle + step;
    if (a >= amplitude) {
        a = amplitude;
        *direction = -*direction;
    } else if (a <= -amplitude) {
        a = -amplitude;
        *direction = -*direction;
    }
    *angle = a;
}

// 1 - (cos - 0.99) x 100 - loss / 200: the deck's pull on a load; in double
// so a level deck gives exactly 1 - loss / 200 - 1 = below zero for any loss.
double DeckPull(int32_t angle, float loss) {
    // The pull turns positive once the cosine drops below 1 - loss / 20000. With a loss of 30 that
    // is 0.9985, a tilt of about 3 degrees; at a cosine of 0.98 and no loss the pull is 2.
    return 1.0 - (double(xgCos(angle)) - 0.99) * 100.0 - double(loss) / 200.0;
}

}  // namespace

const float* GimCaseSchedule(int32_t schedule) {
    return schedule == 0 || schedule == 1 ? kSchedules[schedule] : nullptr;
}

float GimCaseContentWeightSum(int32_t scene) {
    const float* w = WeightsOf(scene);
    if (!w) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < 8; ++i) sum += w[i];
    return sum;
}

int32_t GimCaseContentCount(int32_t scene, float r) {
    const float* w = WeightsOf(scene);
    if (!w) return -1;
    // Subtracts weights until the roll is used up. For scene 6 a roll of 75 leaves 65, then 5,
    // then -15, so the answer is 2. A roll of exactly 0 gives 0.
    for (int32_t i = 0; i < 8; ++i) {
        r -= w[i];
        if (r <= 0.0f) return i;
    }
    return 0;  // past the last weight: no contents
}

int32_t GimCaseCollected() { return g_Collected; }

// ---------------------------------------------------------------------------
// CGimCase

CGimCase::CGimCase(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_CASE_TYPE;
    m_Bank = GIM_CASE_BANK;
    m_FromPlacement = 1;
    // The count outlives the tasks, so it has to be cleared here or a new run would start with the
    // old pieces.
    g_Collected = 0;
    // Starting from the full limit lets a mark equal to the limit count as crossed on the first
    // tick below it.
    m_LastTime = GameTimerGetLimit() / 60.0f;
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    m_Own = GetParam(1);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    m_Schedule = ParamWord(GIM_PARAM_FLOOR_MODE) == 1 ? 0 : 1;
}

CGimCase::~CGimCase() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

// Does nothing without the object's own parameter block. The HUD goal is set once, when play has
// begun, and the clock is watched from the following call on.
void CGimCase::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            if (PlayScene::GetSubIndex() < 1) return;
            HudMissionGroupSet(GIM_CASE_GOAL);
            m_Step = 2;
            return;
        default:
            break;
    }
    xgMatrix world;
    xgMatrixTranslate(&world, PlayRootGetBaseMatrix(1), &m_Position);
    xgMatrixRotateXYZ(&m_World, &world, m_Angles[0], m_Angles[1], m_Angles[2]);
    const float t = GameTimerGetRemaining() / 60.0f;
    // A clock that stands still, as in a pause, can cross no mark.
    if (t == m_LastTime) return;
    const float mark = kSchedules[m_Schedule][m_NextDrop];
    // The -1 mark ends the list: nothing is read past it.
    if (mark != kEndMark && m_LastTime >= mark && t < mark) {
        Drop();
        ++m_NextDrop;
    }
    m_LastTime = t;
}

void CGimCase::Drop() {
    SGimCaseDrop drop{};
    drop.bank = m_Bank;
    drop.start = xgVec3{m_Position.x, m_Position.y, m_Position.z, 1.0f};
    // With keep set, the box goes through the fade countdown at the end of its life instead of
    // being marked changed at once.
    drop.keep = 1;
    drop.scale = 1.0f;
    if (CGimCaseBox* box = GameTaskCreate<CGimCaseBox>(this, drop, GIM_CASE_LIFE)) CGimMgr::Register(box);
}

// ---------------------------------------------------------------------------
// CGimCaseBox

CGimCaseBox::CGimCaseBox(CGimBase* creator, const SGimCaseDrop& drop, float life) : CGimBase(creator) {
    m_TypeId = GIM_CASE_TYPE;
    m_Items = &kBoxItems;
    m_Alpha = 1.0f;
    m_Bank = drop.bank;
    m_Visible = 1;
    m_Keep = drop.keep;
    m_Life = life;
    m_Position = drop.start;
    // The box takes over the dropper's current hit points, so the placement record sets how much
    // damage each box stands.
    m_Hp = m_MaxHp = creator ? creator->GetHp() : 0;
    // A dropped box has no placement record, so it points the parameters at a block inside itself
    // and fills in the slot and a zero position.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, creator ? creator->GetSlotNo() : 0);
    GimSetBlockWord(m_Block, GIM_PARAM_176, 50);
    GimSetPlacementPosition(m_Block, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    SetCorners(m_Corners, kBoxCorners);
    m_XSlide = xgRandf(1.0f);
    m_Rest[1] = int32_t(float(xgRand(180)) * GIM_DEGREES_TO_ANGLE);
    (void)xgRandf(0.3f);
    // The discarded draws around this line still consume random numbers; removing one would shift
    // the values drawn after it. The starting upward speed runs from 4 to about 7.
    m_Upward = m_Bounce = xgRandf(3.0f) + 4.0f;
    (void)xgRandf(5.0f);
    m_Angles[0] = xgRand(8192) - 4096;
    m_Angles[1] = m_Angles[2] = 0;
    xgMatrixUnit(&m_World);
}

CGimCaseBox::~CGimCaseBox() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    // The broken model is an instance of its own, apart from m_Object, and needs its own release.
    GimFallRelease(&m_Break);
}

// The shot collider and the stage collider are built from the same item number; the argument is
// ignored.
void CGimCaseBox::CreatePartsForItem(int32_t) {
    CreateShotCollider(m_Items->collider);
    CreateStageCollider16(m_Items->collider, 0);
}

void CGimCaseBox::Main() {
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, m_Items->model));
            // Its own instance of the broken model, bound to the break motion.
            GimFallMake(&m_Break, m_Bank, m_Items->brokenModel, m_Bank, m_Items->motion);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreatePartsForItem(0);
            m_Step = 2;
            return;
        default:
            break;
    }
    // Hits are handled before the movement, so a box that breaks on this call is already hidden
    // and Physics leaves it where it is.
    if (ProcessColliderHits(m_ShotCollider)) {
        m_State = 1;
        TraceLife();
        if (m_Hp <= 0) Break();
    }
    Physics();
    UpdateMatrix();
    CountLife(false);
    if (m_ShotCollider && m_Hp > 0) TraceAim();
}

void CGimCaseBox::TraceAim() {
    // With tracing on, every few frames the screen point of a case or piece
    // a shot can take, as player 0's view camera shows it: the case is not
    // an active stage object and the pieces are not registered, so the
    // manager's object lines leave them out.
    if (!AppObjectAimDue(&m_TraceTick)) return;
    if (!m_Visible || !m_MatrixReady) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    const float point[3] = {m_World.m[12], m_World.m[13], m_World.m[14]};
    AppTraceObjectAim(camera, GetKey(), point, GetSightSize());
}

float CGimCaseBox::GetSightSize() const {
    float size = kAppObjectSightSize;
    // The farthest corner from the model's origin sets the size: about 6.08 for the box and 3.20
    // for the piece, unless the default is larger.
    for (const xgVec3& c : m_Corners) size = std::fmax(size, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
    return size;
}

void CGimCaseBox::TraceLife() {
    AppTrace("object %u life %d", GetKey(), m_Hp > 0 ? m_Hp : 0);
}

void CGimCaseBox::Break() {
    ZpPlaySound(-1, GIM_CASE_BREAK_SOUND, 1.0f);
    if (m_Break.model) {
        xgMatrix at;
        // Only the position is taken from the box, so the break motion starts unrotated however
        // the box was lying.
        xgMatrixUnit(&at);
        xgVec3 t;
        xgMatrixGetTranslation(&t, &m_World);
        xgMatrixSetTranslation(&at, &t);
        GimFallStart(&m_Break, this, at, 1.0f);
    }
    ReleaseParts();
    m_Visible = 0;
    ReleaseContents();
    GimEffectStart(this, GimEffectParamAt(m_Position, kCommonBank, kBreakEffect), 1);
    m_State = 2;
}

// Scenes without a weight table release nothing. The height adds up from piece to piece, each
// starting up to 10 above the one before, which keeps them from all starting at one point.
void CGimCaseBox::ReleaseContents() {
    const int32_t scene = PlayScene::GetCurrentNo();
    if (!WeightsOf(scene)) return;
    float y = m_Position.y + xgRandf(10.0f);
    const int32_t count = GimCaseContentCount(scene, xgRandf(GimCaseContentWeightSum(scene)));
    if (count <= 0) return;
    ZpPlaySound(-1, GIM_CASE_CONTENTS_SOUND, 1.0f);
    for (int32_t i = 0; i < count; ++i) {
        y += xgRandf(10.0f);
        SGimCaseDrop drop{};
        drop.bank = m_Bank;
        drop.start = xgVec3{m_Position.x, y, m_Position.z, m_Position.w};
        drop.keep = 1;
        drop.scale = 1.0f;
        GameTaskCreate<CGimCasePiece>(this, drop, GIM_CASE_PIECE_LIFE);  // a failed one is skipped
    }
}

// Life counts down only during play, and a life that starts at 0 or less never runs out. A kept
// object then loses 0.01 alpha per call, about 100 calls, before it ends. The box's Draw does not
// use the alpha, so for the box this is just a delay.
void CGimCaseBox::CountLife(bool killAtEnd) {
    if (PlayScene::GetSubIndex() < 1) return;
    if (m_Life > 0.0f) {
        m_Life -= GimFrameStep();
        if (m_Life <= 0.0f) {
            if (!m_Keep) MarkChanged();
            m_Fading = 1;
        }
    }
    if (m_Keep && m_Fading && m_Alpha > 0.0f) {
        m_Alpha = float(double(m_Alpha) - 0.01);
        if (m_Alpha <= 0.0f) {
            // A piece kills its own task here, while a box is marked changed, which also stops its
            // drawing.
            if (killAtEnd)
                Kill();
            else
                MarkChanged();
        }
    }
}

// Position and offset are applied in the play root's frame, so the object rides along with the
// deck. The result goes to the caller, which lets Physics try a pose without touching m_World.
void CGimCaseBox::BuildWorld(xgMatrix* out) const {
    xgMatrix m;
    xgMatrixTranslate(&m, PlayRootGetBaseMatrix(1), &m_Position);
    xgMatrixTranslate(&m, &m, &m_Offset);
    xgMatrixRotateXYZ(out, &m, m_Angles[0], m_Angles[1], m_Angles[2]);
}

void CGimCaseBox::UpdateMatrix() {
    BuildWorld(&m_World);
    UpdatePartTransforms();
    m_MatrixReady = 1;
}

void CGimCaseBox::Physics() {
    // The first call after setup is skipped, because UpdateMatrix has not yet run. Without a floor
    // below, the object does not move at all.
    if (!m_Visible || !m_MatrixReady) return;
    xgVec3 below;
    if (!FindFloorBelow(&below)) return;
    const float step = GimFrameStep();
    const xgMatrix* base = PlayRootGetBaseMatrix(1);
    const float fall = float(m_FallCount) / 60.0f;
    // The pull grows with the square of the time since the last contact: after 30 calls fall is
    // 0.5 and the speed drops by 12.25 in that call.
    m_Upward += -49.0f * fall * fall;
    m_Position.y += step / 60.0f * m_Upward;
    // The tumbling stops at the first ground contact; from then on the angles are steered to their
    // resting values.
    if (m_Landing == 0) {
        Swing(&m_Angles[1], &m_YawDirection, m_YawAmplitude, int32_t(float(m_YawDirection * 4096) * step));
        Swing(&m_Angles[2], &m_RollDirection, m_RollAmplitude, int32_t(float(m_RollDirection * 1280) * step));
    }
    int32_t roll = 0, second = 0, third = 0;
    AnglesFromMatrixXYZ(base, &roll, &second, &third);
    const double c = DeckPull(roll, m_SlideLoss);
    // A level deck gives a pull below zero and no slide. Otherwise the sign of the tilt picks the
    // direction. Beyond 200 either way the object no longer moves along z.
    if (c >= 0.0 && m_Position.z > -200.0f && m_Position.z < 200.0f && m_Landing != 3)
        m_Position.z += float(roll >= 0 ? c : -c) * step;
    // Sideways sliding starts only after the first contact, at a fifth of the pull times the
    // object's random factor, so objects on one deck spread out.
    if (m_Landing > 0) {
        const double a = DeckPull(third, m_SlideLoss);
        if (a >= 0.0) m_Position.x -= float(third >= 0 ? a : -a) * 0.2f * step * m_XSlide;
    }
    // Turning speeds toward rest: at a step of 1 they are 460 and 768 angle units per call, the
    // faster one used once landing has reached 4.
    const int32_t s = int32_t(step * 0.3f * 1536.0f);
    const int32_t f = int32_t(step * 0.5f * 1536.0f);
    switch (m_Landing) {
        case 0: {
            const int32_t loss = int32_t(step * 64.0f);
            m_YawAmplitude = m_YawAmplitude > loss ? m_YawAmplitude - loss : 0;
            m_RollAmplitude = m_RollAmplitude > loss ? m_RollAmplitude - loss : 0;
            break;
        }
        case 1:
            m_Angles[1] = Approach(m_Angles[1], 0, s);
            m_Angles[2] = Approach(m_Angles[2], 0, s);
            m_Angles[1] = Approach(m_Angles[1], m_Rest[1], s);
            break;
        default: {
            const int32_t by = m_Landing == 4 ? f : s;
            m_Angles[2] = Approach(m_Angles[2], m_Rest[2], by);
            m_Angles[0] = Approach(m_Angles[0], m_Rest[0], by);
            m_Angles[1] = Approach(m_Angles[1], m_Rest[1], by);
            break;
        }
    }
    // Corners below the ground lift the body at once.
    bool contact = false;
    xgMatrix world;
    BuildWorld(&world);
    for (int i = 0; i < 8; ++i) {
        xgVec3 corner, ground;
        xgMatrixTransformPoint(&corner, &world, &m_Corners[i]);
        FindFloorBelowPoint(&ground, &corner);
        if (corner.y <= ground.y) {
            m_Position.y += ground.y - corner.y;
            // The pose is rebuilt after each lift so that later corners are tested from the new
            // height. On a level deck, corners 0.3 and 0.5 deep lift by 0.3 and then 0.2, not by
            // 0.8 together.
            BuildWorld(&world);
            contact = true;
        }
    }
    if (contact) {
        // A tenth of the falling speed comes back as a bounce: -20 becomes 2. Clearing the fall
        // count restarts the pull from zero.
        m_Upward = m_Bounce = -m_Upward * 0.1f;
        m_FallCount = 0;
        // Counts contacts up to 4. The fourth stops the bounce, and later ones no longer raise the
        // count or play the landing sound.
        if (m_Landing < 4) {
            ++m_Landing;
            if (m_Landing == 4) m_Upward = m_Bounce = 0.0f;
            // The piece has another type id, so it shares this code but lands silently.
            if (m_TypeId == GIM_CASE_TYPE) ZpPlaySound(-1, GIM_CASE_LAND_SOUND, 1.0f);
        }
    } else {
        ++m_FallCount;
    }
    ++m_DriftCount;
}

void CGimCaseBox::Draw() {
    if (!m_Visible || !m_MatrixReady || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // A failed push returns before the pop at the end, which keeps the matrix stack balanced.
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// ---------------------------------------------------------------------------
// CGimCasePiece

CGimCasePiece::CGimCasePiece(CGimBase* creator, const SGimCaseDrop& drop, float life)
    : CGimCaseBox(creator, drop, life) {
    m_TypeId = GIM_CASE_PIECE_TYPE;
    m_Items = &kPieceItems;
    SetCorners(m_Corners, kPieceCorners);
    // The box constructor copied the creator's hit points, which are 0 or less when a broken box
    // releases its pieces, so the piece sets its own.
    m_Hp = m_MaxHp = 5;
    (void)xgRandf(3.0f);
    m_SlideLoss = xgRandf(30.0f);
    m_XSlide = xgRandf(1.0f);
    m_Keep = 1;
    m_Alpha = 1.0f;
}

CGimCasePiece::~CGimCasePiece() { ReleaseSphere(); }

void CGimCasePiece::ReleaseSphere() {
    if (!m_Sphere) return;
    // The sphere must leave the shot list before it is deleted, or the list would keep a dangling
    // pointer.
    CCollShot::Remove(m_Sphere);
    delete m_Sphere;
    m_Sphere = nullptr;
}

void CGimCasePiece::Main() {
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, m_Items->model));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            m_Sphere = CCollSphereShape::Create(3.0f);
            // If no sphere could be made, the piece still falls and runs out its life but cannot
            // be collected.
            if (m_Sphere) CCollShot::Add(m_Sphere);
            m_Step = 2;
            return;
        default:
            break;
    }
    // The base applies the shot and shows its hit effect at the contact.
    if (!CGimMgr::IsHitsLocked() && m_Sphere && ProcessColliderHits(m_Sphere)) Collect();
    if (PlayScene::GetSubIndex() >= 1) {
        Physics();
        CountLife(true);
    }
    UpdateMatrix();
    // Done after UpdateMatrix so that the sphere sits where the piece is now drawn.
    if (m_Sphere) CCollider::SetMatrix(m_Sphere, &m_World);
    if (m_Sphere) TraceAim();
}

void CGimCasePiece::Collect() {
    m_Hp = 0;
    m_State = 1;
    TraceLife();
    ZpPlaySound(-1, GIM_CASE_PIECE_SOUND, 1.0f);
    ++g_Collected;
    HudMissionGroupSetCount(g_Collected);
    // The statistic is counted only while the timer runs; the shared count and the goal test go on
    // without it.
    if (GameTimerIsRunning()) PlayStats::Count(26, -1);
    if (g_Collected >= GIM_CASE_GOAL) PlayScene::SetCleared(6, 120.0f);
    xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
    // The contact has to be read before ReleaseSphere deletes the shape that holds it.
    CCollider::GetHitPosition(m_Sphere, 0, &at);
    at.w = 1.0f;
    GimEffectStart(this, GimEffectParamAt(at, GIM_CASE_BANK, kPieceEffect), 1);
    ReleaseParts();
    ReleaseSphere();
    m_Visible = 0;
    m_State = 2;
}

void CGimCasePiece::Draw() {
    if (!m_Visible || !m_MatrixReady || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    XgAttr* attr = m_Alpha < 1.0f ? xgEnvEditAttr(env) : nullptr;
    if (attr) {
        attr->flags |= kAlphaOverride;
        attr->alpha = m_Alpha;
    }
    xgObjectDraw(m_Object);
    // Undoes the alpha override after the draw so that it does not carry over to whatever is drawn
    // next with this environment.
    if (attr && (attr = xgEnvEditAttr(env)) != nullptr) {
        attr->alpha = 0.0f;
        attr->flags &= ~kAlphaOverride;
    }
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
