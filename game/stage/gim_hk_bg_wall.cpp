/*
 * Draws a wall made of two models and switches the alpha of each while its collider lies between
 * player 0's fighter and the main camera. Main fetches the models, creates the two stage colliders
 * an update later, and from then on tests the line from fighter to camera to choose the alphas
 * that Draw uses. A wall placed with no hit points also counts down and then marks itself changed.
 */
#include "game/stage/gim_hk_bg_wall.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_outdoor_machine.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr uint32_t kBlendFlag = 8;

// First and second stage collider, model A and B of variants 0 and 1.
constexpr int32_t kItems[2][4] = {{574, 650, 73, 239}, {576, 651, 77, 240}};

}  // namespace

CGimHKBgWall::CGimHKBgWall(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_HK_BG_WALL_TYPE;
    m_Bank = GIM_HONG_KONG_BANK;
    m_Mark = 0;                        // shots never damage it
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    void* own = GetParam(1);
    m_Hp = m_MaxHp = GimBlockWord(own, 0);
    m_Variant = GimBlockWord(own, 4);
    if (m_Variant != 0 && m_Variant != 1) {
        KoPrintWarning("CGimHKBgWall: variant %d is neither 0 nor 1; not built\n", m_Variant);
        return;
    }
    // Set last: Main runs only with m_Own, so a refused variant never reaches kItems as an index.
    m_Own = own;
}

CGimHKBgWall::~CGimHKBgWall() {
    ReleaseParts();
    ReleaseStageColliderOf(&m_Second);
    m_Object = nullptr;  // bank templates: only forgotten
    m_ModelB = nullptr;
}

void CGimHKBgWall::Main() {
    if (!m_Own) return;
    const int32_t* items = kItems[m_Variant];
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, items[2]));
            m_ModelB = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, items[3]));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateStageCollider(items[0], 0);
            CreateStageColliderTo(items[1], &m_Second, 0);
            m_Step = 2;
            return;
        default:
            break;
    }
    // Without a camera or a fighter the last alphas stay.
    XgCamera* camera = PlayRootGetMainCamera();
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    if (camera && zp) {
        SCollSegment segment;
        zp->CalcPosition(&segment.start);
        segment.start.w = 1.0f;
        xgCameraGetPosition(camera, &segment.end);
        segment.end.w = 1.0f;
        const float dx = segment.end.x - segment.start.x, dy = segment.end.y - segment.start.y,
                    dz = segment.end.z - segment.start.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Fighter and camera at one spot give a zero direction rather than a division by zero.
        const float inv = length > 0.0f ? 1.0f / length : 0.0f;
        SCollRay ray;
        ray.origin = segment.start;
        ray.direction = xgVec3{dx * inv, dy * inv, dz * inv, 0.0f};
        if (m_StageCollider) m_Alpha = m_StageCollider->TestSegment(&segment) ? GIM_HK_BG_WALL_ALPHA : 1.0f;
        // The ray is asked only when the segment misses. It is given no end point, so it can hit
        // beyond the camera. The || binds before the ?:, so either hit sets the alpha.
        if (m_Second)
            m_AlphaB = m_Second->TestSegment(&segment) || m_Second->TestRay(&ray) ? GIM_HK_BG_WALL_ALPHA : 1.0f;
    }
    // The placed hit points in the block decide here, not m_Hp, so a change of m_Hp does not start
    // the countdown.
    if (GimBlockWord(m_Own, 0) > 0) {
        m_State = 0;
        return;
    }
    if (m_State == 3) return;  // gone already
    // Counted in updates, not scaled by the frame delta.
    m_Countdown -= 1.0f;
    m_State = 2;
    // The exact compare needs a start that is a positive whole number: from 3.0 the third update
    // reaches 0, from 2.5 none does.
    if (m_Countdown == 0.0f) {
        m_State = 3;
        MarkChanged();
    }
}

void CGimHKBgWall::DrawPiece(XgObject* model, float alpha, const xgMatrix& world) {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // The push is tried last, so an early return leaves nothing to pop.
    if (!model || !env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &world);
    // An opaque piece leaves the attributes alone. Draw puts model B right after model A, so B
    // relies on the reset below having cleared the blend flag when A was blended.
    XgAttr* attr = alpha < 1.0f ? xgEnvEditAttr(env) : nullptr;
    if (attr) {
        xgAttrSetFlags(attr, ~0u, kBlendFlag);
        attr->alpha = alpha;
    }
    xgObjectDraw(model);
    // The queued draw keeps the block it was given: the reset goes into a
    // fresh copy.
    if (attr && (attr = xgEnvEditAttr(env))) {
        attr->alpha = 0.0f;
        xgAttrSetFlags(attr, ~kBlendFlag, 0);
    }
    xgEnvPopMatrix(env);
}

void CGimHKBgWall::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed) return;
    xgMatrix world;
    GimPoseMatrix(&world, m_Position, m_Angles, m_Scale);
    DrawPiece(m_Object, m_Alpha, world);
    DrawPiece(m_ModelB, m_AlphaB, world);
}
