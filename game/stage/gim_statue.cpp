/*
 * Runs a statue whose body absorbs shots while three child parts take the damage. The statue swaps
 * its model and hides nodes; the parts own the hit points and drive those changes by calling back
 * into it. Each update the statue reads the hit points of part 1 to decide on the broken model.
 * When part 1 is destroyed it sets the statue's hit points to 0, and the other parts see that in
 * their own Main and drop off. The statue must therefore outlive its parts, which hold a plain
 * pointer to it.
 */
#include "game/stage/gim_statue.h"

#include "game/bank/data_bank.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kShotItem = 412;
constexpr float kWorldRise = 20.0f;

// Model, collider and motion items and the statue node of parts 0-2.
struct SPartRow {
    int32_t model, collider, motion, node;
};
constexpr SPartRow kPartRows[GIM_STATUE_PARTS] = {{94, 409, 198, 1}, {95, 410, 199, 2}, {96, 411, 200, 3}};

}  // namespace

// ---------------------------------------------------------------------------
// CGimStatue

CGimStatue::CGimStatue(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_STATUE_TYPE;
    m_Bank = GIM_STATUE_BANK;
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    // Each part copies this value when it is created, so one number sets the strength of all
    // three.
    m_Hp = m_MaxHp = GimBlockWord(GetParam(1), 0);
    // Only the position in the parameter block is raised by 20; m_Position, which places the
    // model, stays as read.
    GimSetPlacementPosition(m_Params, xgVec3{m_Position.x, m_Position.y + kWorldRise, m_Position.z, 1.0f});
}

CGimStatue::~CGimStatue() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

void CGimStatue::ShowModel(int32_t item) {
    if (m_Object) m_Object->Release();
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, item));
    m_ModelNo = item;
    if (!m_Object) return;
    // A new instance knows nothing of nodes hidden on the previous one, so the remembered flags
    // are applied again after each swap.
    for (int32_t node = 1; node <= 3; ++node)
        if (m_NodeHidden[node - 1]) xgObjectSetNodeHidden(m_Object, node, 1);
}

// Destruct calls this before HidePartNode. For the first part lost no node is hidden yet and the
// model changes; for later ones a flag is already set and nothing happens. The broken model is not
// replaced either.
void CGimStatue::ShowDamaged() {
    if (m_Damaged || m_Broken) return;
    for (int32_t flag : m_NodeHidden)
        if (flag) return;
    ShowModel(GIM_STATUE_DAMAGED_MODEL);
    m_Damaged = 1;
}

void CGimStatue::HidePartNode(int32_t node) {
    if (node < 1 || node > 3) return;
    if (m_Object) xgObjectSetNodeHidden(m_Object, node, 1);
    // Remembered even when there is no object, so that a model shown later starts with the node
    // hidden.
    m_NodeHidden[node - 1] = 1;
}

void CGimStatue::Destroy() {
    // The parts test for hit points below 1 in their Main, and this is what makes the remaining
    // ones fall.
    m_Hp = 0;
    m_Visible = 0;
    ReleaseParts();
    m_Breakable = 0;
}

void CGimStatue::Main() {
    if (!m_Params) return;
    if (m_Step == 0) {
        if (IsLoaded() != 2) return;
        ShowModel(GIM_STATUE_MODEL);
        m_Ready = 1;
        // Done after the bank has loaded and while m_Hp still holds the placed value, which the
        // part constructor copies.
        for (int32_t i = 0; i < GIM_STATUE_PARTS; ++i) m_Parts[i] = GameTaskCreate<CGimStatuePart>(this, i);
        CreateShotCollider(kShotItem);
        m_Step = 1;
        return;
    }
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
    // Shots on the body give contacts and hit effects, and the damage goes
    // to a word that is thrown away.
    int32_t ignored = m_Hp;
    // The flag is saved and put back so that whatever hit processing does to m_Breakable is
    // undone, just as the damage goes to a local.
    const int32_t breakable = m_Breakable;
    ProcessColliderHitsAtAngles(m_ShotCollider, &ignored, nullptr);
    m_Breakable = breakable;
    CGimStatuePart* keystone = m_Parts[1];
    // The third is an integer division, and the half makes the comparison tolerant: with a maximum
    // of 100 the limit is 33.5, so 33 breaks the model and 34 does not. m_Broken lets the swap
    // happen once.
    if (keystone && !m_Broken && float(keystone->GetHp()) <= float(keystone->GetMaxHp() / 3) + 0.5f) {
        m_Broken = 1;
        ShowModel(GIM_STATUE_BROKEN_MODEL);
    }
}

void CGimStatue::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&at), 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// ---------------------------------------------------------------------------
// CGimStatuePart

CGimStatuePart::CGimStatuePart(CGimStatue* statue, int32_t index) : CGimBase(statue), m_Statue(statue), m_Index(index) {
    m_TypeId = GIM_STATUE_TYPE;
    m_Alpha = 1.0f;
    m_Bank = statue->GetBank();
    m_Position = *statue->GetPosition();
    for (int i = 0; i < 3; ++i) m_Angles[i] = statue->GetAngles()[i];
    m_Visible = 0;
    m_Hp = m_MaxHp = statue->GetHp();
    m_Params = m_Block;
    // The part has no placement record, so it fills a block of its own. The blast damage stored
    // here is what Destruct reads back through GetParam176.
    GimSetBlockWord(m_Block, GIM_PARAM_ACTIVE, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_BREAKABLE, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_176, GIM_STATUE_BLAST_DAMAGE);
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, statue->GetSlotNo());
    GimSetPlacementPosition(m_Block, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
}

CGimStatuePart::~CGimStatuePart() {
    ReleaseParts();
    GimFallRelease(&m_Fall);
}

void CGimStatuePart::BreakOff() {
    // Without a part model nothing below happens: no fall, no dust, and the colliders stay.
    if (!m_Fall.model) return;
    // The fall starts from m_World as the last completed update left it.
    if (GimFallStart(&m_Fall, this, m_World, 1.5f)) m_BrokenOff = 1;
    ReleaseParts();
    m_Visible = 0;
    GimEffectAt(this, m_Position, 466, 1, 1);
}

// Runs once, when a hit has brought the part to 0. The colliders are still needed for the side and
// the hit position, so BreakOff, which releases them, comes near the end.
void CGimStatuePart::Destruct(bool bodyContact) {
    const SPartRow& row = kPartRows[m_Index];
    m_Statue->ShowDamaged();
    m_Statue->HidePartNode(row.node);
    if (m_Index == 1) {
        m_Statue->Destroy();
        SGimAreaDamageParam blast{};
        blast.centre[0] = m_Position.x;
        blast.centre[1] = m_Position.y;
        blast.centre[2] = m_Position.z;
        blast.centre[3] = 1.0f;
        blast.radius = blast.maxRadius = 21.0f;
        blast.life = 25.0f;
        blast.growth = 1.5f;
        blast.selection = 1;
        blast.damage = uint32_t(GetParam176());
        blast.key = int32_t(GetKey());
        CGimAreaDamage::Create(this, &blast, GIM_STATUE_BLAST_TYPE, 0, 1);
        // Stays -1 without a shot collider, and then the side test below fails and nothing is
        // counted.
        int32_t side = -1;
        if (m_ShotCollider) CCollider::GetId(m_ShotCollider, &side);
        if (PlayScene::GetCurrentKind() == 24 && side == 0 && GetSlotNo() != 1) PlayStats::Count(GIM_STATUE_STAT, -1);
    }
    // The dust where the shot landed (where the body was touched, for a
    // contact without a shot).
    xgVec3 at = m_HitPosition;
    if (m_ShotCollider) CCollider::GetHitPosition(m_ShotCollider, 0, &at);
    GimEffectAt(this, at, GIM_STATUE_BANK, 5, 1);
    // A body contact suppresses the sound, even if a shot landed in the same update.
    if (!bodyContact) ZpPlaySound(-1, GIM_STATUE_PART_SOUND, 1.0f);
    m_Visible = 0;
    BreakOff();
    // Marker 2 closes both branches in Main, so neither Destruct nor BreakOff is entered again.
    m_HitMarker = 2;
}

void CGimStatuePart::Main() {
    const SPartRow& row = kPartRows[m_Index];
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            // The falling piece is prepared at load time, so BreakOff only has to start it.
            GimFallMake(&m_Fall, m_Bank, row.model, m_Bank, row.motion);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateShotCollider(row.collider);
            CreateBodyShape(row.collider);
            CreateStageCollider16(row.collider, 0);
            m_Step = 2;
            return;
        default:
            break;
    }
    const int32_t touched = ProcessBodyHits();
    // Both calls are made before the test; joining them with || would skip the shots whenever the
    // body was touched.
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if ((touched || shot) && m_HitMarker != 2) {
        m_HitMarker = 1;
        if (m_Hp <= 0) Destruct(touched != 0);
    } else if (m_Index != 1 && m_HitMarker != 2 && m_Statue->GetHp() < 1) {
        // Part 1 is excluded above because its own Destruct is what brings the statue to 0.
        BreakOff();  // the statue is gone: the part falls with it
        m_HitMarker = 2;
    }
    // A missing background gives the identity base matrix.
    xgMatrix placed;
    xgMatrixUnit(&placed);
    xgMatrixSetTranslation(&placed, &m_Position);
    xgMatrixRotateXYZ(&placed, &placed, m_Angles[0], m_Angles[1], m_Angles[2]);
    // The part's own placement is combined with the stage base matrix, which the statue does not
    // use for its m_World.
    xgMatrixMultiply(&m_World, &placed, PlayRootGetBaseMatrix(1));
    UpdatePartTransforms();
    m_Visible = 1;
}
