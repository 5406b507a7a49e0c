/*
 * Turns the tilt of the floor matrix into a slide offset each frame, then builds the box's world
 * matrix from the floor, the placed position, that offset and the box's own angles. Main waits for
 * the bank in one step and creates the colliders in the next, before the per-frame part runs. Draw
 * uses the model from the first step and the matrix Main left behind. m_Position stays as placed
 * and only m_Slide moves, so the offset is never added twice.
 */
#include "game/stage/gim_iron_box.h"

#include "game/bank/data_bank.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {
constexpr int32_t kModel = 2;
constexpr int32_t kCollider = 206;
}  // namespace

CGimIronBox::CGimIronBox(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_IRON_BOX_TYPE;
    m_Bank = GIM_IRON_BOX_BANK;
    m_FlagA = 1;  // linkable: a hide position may link itself to the box
    m_FromPlacement = 1;
    // Returning here leaves m_Own null, which is what Main tests, so such a box never loads a
    // model and Draw has nothing to show.
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    m_Own = GetParam(1);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    m_SlideLoss = GimBlockWord(m_Own, 4);
    if (GameState::GetByte(SHARED_PLAY_KIND) > 0) m_Visible = 0;  // linked match: collision only
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
}

CGimIronBox::~CGimIronBox() {
    ReleaseParts();
    m_Object = nullptr;  // a template of the bank: only forgotten
}

// On a level deck cos is 1, so 1 - 1 - loss / 200 is left and the speed is 0. A loss of 200 needs
// a cos below 0.99, a roll of about 8 degrees. With cos 0.98 and a loss of 100, c is 1 + 1 - 0.5 =
// 1.5, or -1.5 for a negative angle.
float CGimIronBox::SlideSpeed(int32_t angle, int32_t loss) {
    // In double: on a level deck the speed must come out exactly 0.
    const double c = 1.0 - (double(xgCos(angle)) - 0.99) * 100.0 - double(loss) / 200.0;
    if (c < 0.0) return 0.0f;
    return float(angle >= 0 ? c : -c);
}

void CGimIronBox::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kModel));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateStageCollider(kCollider, 0);
            CreateShotCollider(kCollider);
            CreateStageCollider16(kCollider, 0);
            m_Step = 2;
            return;
        default:
            break;
    }
    if (ProcessColliderHits(m_ShotCollider)) m_State = 1;
    const xgMatrix* floor = PlayRootGetFloorMatrix(1);
    // While the background stands still the offset is kept, but the box is still placed on the
    // current floor matrix.
    if (CBgCtrl::IsRunning()) Slide(floor);
    xgMatrix world;
    xgMatrixTranslate(&world, floor, &m_Position);
    // The slide goes in before the box's own angles, so it runs along the floor's z and not along
    // the turned box.
    xgMatrixTranslate(&world, &world, &m_Slide);
    xgMatrixRotateXYZ(&m_World, &world, m_Angles[0], m_Angles[1], m_Angles[2]);
    UpdatePartTransforms();
    xgVec3 placed;
    xgMatrixGetTranslation(&placed, &m_World);
    placed.w = 1.0f;
    GimSetPlacementPosition(m_Params, placed);
    // Looked up anew each frame, so no pointer is held to a gimmick that may have left the lists.
    CGimBase* linked = m_Link ? CGimMgr::FindByKey(uint32_t(m_Link)) : nullptr;
    if (auto* cover = dynamic_cast<CGimHideBase*>(linked)) cover->SetLinkPoint(&m_Slide);
}

void CGimIronBox::Slide(const xgMatrix* floor) {
    int32_t roll = 0, second = 0, third = 0;
    AnglesFromMatrixXYZ(floor, &roll, &second, &third);
    // From 19.5, a speed of 1.5 over a frame step of 1 gives 21, which is cut to 20.
    const float z = m_Slide.z + SlideSpeed(roll, m_SlideLoss) * GimFrameStep();
    if (z > -GIM_IRON_BOX_SLIDE_LIMIT && z < GIM_IRON_BOX_SLIDE_LIMIT)
        m_Slide.z = z;
    else if (z > GIM_IRON_BOX_SLIDE_LIMIT)
        m_Slide.z = GIM_IRON_BOX_SLIDE_LIMIT;
    else if (z < -GIM_IRON_BOX_SLIDE_LIMIT)
        m_Slide.z = -GIM_IRON_BOX_SLIDE_LIMIT;
}

void CGimIronBox::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&at), 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    xgEnvPopMatrix(env);
    // On the ship stage the box is drawn a second time, into the layer just before the main one,
    // with that layer's own matrix push and pop.
    if (CBgCtrl::IsShipStage()) {
        XgEnv* second = CRenderLayerMgr::Select(RENDER_LAYER_MAIN - 1);
        if (second && xgEnvPushMatrix(second)) {
            xgEnvSetMatrix(second, &m_World);
            xgObjectDraw(m_Object);
            xgEnvPopMatrix(second);
        }
    }
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
