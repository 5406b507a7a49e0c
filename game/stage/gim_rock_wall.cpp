/*
 * Runs a breakable cover as one wall task with a child task for each of its pieces. Constant
 * tables choose models, motions, colliders and nodes by variant; the wall builds its own parts in
 * one step and its pieces in the next. Hits on the wall are read in its Main, while hits on a
 * piece are turned into wall damage through TakePieceDamage. Both routes share the wall's hit
 * points, the single swap to a damaged model and the broken flag, which keeps the closing blasts
 * from starting twice. A knocked-out piece marks itself fallen, and the wall's Draw then hides its
 * node.
 */
#include "game/stage/gim_rock_wall.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/model/model_obj.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// Indexed by variant, in the field order of SGimRockWallVariant. Main takes no collider item from
// rows 4 to 7: variant 4 gets kVariant4Shot instead, and for 5 to 7 it creates no collider on the
// wall, so their damage comes in through the pieces.
constexpr SGimRockWallVariant kVariants[GIM_ROCK_WALL_VARIANTS] = {
    {475, 64, 23, 24, 379, 379, 368, 0.0f},    {477, 20, 43, 65, 273, 273, 238, 20.0f},
    {464, 20, 100, 101, 405, 405, 405, 20.0f}, {197, 64, 11, 12, 260, -1, 261, 0.0f},
    {464, 1, 97, -1, -1, -1, -1, 5.0f},        {464, 3, 106, 107, -1, -1, -1, 5.0f},
    {464, 30, 102, -1, -1, -1, -1, 0.0f},      {464, 30, 104, -1, -1, -1, -1, 0.0f},
};
// The one-third swap of damage passed on by pieces (variants 0-3 and 5).
constexpr int32_t kPieceDamagedModel[GIM_ROCK_WALL_VARIANTS] = {24, 65, 101, 12, -1, 107, -1, -1};
constexpr int32_t kExtraTemplate = 78;
constexpr int32_t kVariant4Shot = 384;

// The counted tables {first model, first motion, first collision, rows}.
struct SCounted {
    int32_t model, motion, collision, rows;
};
// The row counts must agree with the pieces field in kVariants, because GimRockWallRow hands out
// rows up to that number and a row not filled stays zero. Variants 0 and 3 count no rows here
// since the ring tables fill them.
constexpr SCounted kCounted[GIM_ROCK_WALL_VARIANTS] = {
    {0, 0, 0, 0},      {3, 113, 253, 20}, {13, 118, 385, 20}, {0, 0, 0, 0},
    {12, 117, 382, 1}, {94, 198, 409, 3}, {33, 138, 317, 30}, {63, 168, 348, 30},
};
// The ringed tables of variants 0 and 3: even rows' first model and first
// motion per ring, odd rows' (model, motion) by k, first collision.
constexpr int32_t kRingModels[2][8] = {{10, 25, 35, 45, 55, 63, 71, 79}, {1, 13, 23, 33, 43, 51, 59, 67}};
constexpr int32_t kRingMotions[2][8] = {{128, 134, 139, 144, 149, 153, 157, 161}, {79, 84, 89, 94, 99, 103, 107, 111}};
constexpr int32_t kOddRows[2][4][2] = {{{18, 132}, {33, 138}, {43, 143}, {53, 148}},
                                       {{9, 83}, {21, 88}, {31, 93}, {41, 98}}};
constexpr int32_t kRingCollision[2] = {304, 196};

struct STables {
    SGimRockWallRow rows[GIM_ROCK_WALL_VARIANTS][GIM_ROCK_WALL_MAX_PIECES];
    STables() : rows{} {
        for (int32_t v = 0; v < GIM_ROCK_WALL_VARIANTS; ++v) {
            if (v == 0 || v == 3) {
                const int32_t t = v == 0 ? 0 : 1;
                for (int32_t ring = 0; ring < 8; ++ring) {
                    for (int32_t k = 0; k < 4; ++k) {
                        const int32_t n = 8 * ring + 2 * k;
                        // Even row of a pair. Variant 0, ring 2, k 1 makes n = 18: model 35 + 2 =
                        // 37, motion 139 + 1 = 140, collision 304 + 18 = 322, node 20.
                        rows[v][n] = {kRingModels[t][ring] + 2 * k, kRingMotions[t][ring] + k, kRingCollision[t] + n,
                                      n + 2, 0};
                        // Odd rows take model and motion from k alone, so the eight rings share
                        // them and differ by yaw: -8192 for ring 0, 0 for ring 1, up to 49152 for
                        // ring 7. With ring 2 and k 1 again, row 19 gets model 33, collision 323,
                        // node 19 and yaw 8192. Nodes run opposite to the rows within a pair, yet
                        // the 64 rows cover nodes 1 to 64 once each.
                        rows[v][n + 1] = {kOddRows[t][k][0], kOddRows[t][k][1], kRingCollision[t] + n + 1, n + 1,
                                          (ring - 1) * 8192};
                    }
                }
                continue;
            }
            const SCounted& c = kCounted[v];
            // All columns advance together: row 5 of variant 1 gets model 8, motion 118, collision
            // 258 and node 6.
            for (int32_t i = 0; i < c.rows; ++i) rows[v][i] = {c.model + i, c.motion + i, c.collision + i, 1 + i, 0};
        }
    }
};
// Built on the first call and then shared by every wall. GimRockWallRow returns pointers into it,
// which stay valid because the object is static.
const STables& Tables() {
    static const STables tables;
    return tables;
}

// The division drops the remainder: a maximum of 100 gives 2 * 33 + 1 = 67, so 33 hit points (66
// doubled) are within the limit and 34 (68) are not.
int32_t ThirdLimit2(int32_t maxHp) { return 2 * (maxHp / 3) + 1; }  // twice (max / 3 + 0.5)

// hp <= max / 3 + 0.5, in whole numbers (doubled).
bool AtOrBelowThird(int32_t hp, int32_t maxHp) { return 2 * int64_t(hp) <= ThirdLimit2(maxHp); }

// An attacker id that finds no fighter gives false, so such damage is treated like a stranger's.
bool IsOwnSlotFighter(uint32_t attacker, int32_t slot) {
    CZp* zp = CCharaMgr::FindZpByHitBody(int32_t(attacker));
    return zp && zp->GetSlotNo() == slot;
}

}  // namespace

const SGimRockWallVariant* GimRockWallVariant(int32_t variant) {
    return variant >= 0 && variant < GIM_ROCK_WALL_VARIANTS ? &kVariants[variant] : nullptr;
}

// Checks against the variant's own piece count, not the array size, because the rows beyond it are
// zero filled and would look like real items.
const SGimRockWallRow* GimRockWallRow(int32_t variant, int32_t row) {
    const SGimRockWallVariant* v = GimRockWallVariant(variant);
    if (!v || row < 0 || row >= v->pieces) return nullptr;
    return &Tables().rows[variant][row];
}

// ---------------------------------------------------------------------------
// CGimRockWall

CGimRockWall::CGimRockWall(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimHideBase(parent, root, record) {
    m_TypeId = 1;
    m_HideType = 0;
    m_FadeTimer = 60.0f;
    // On failure m_Own stays null, which Main takes as the sign to do nothing.
    if (!TakePlacementBlocks(3)) return;
    m_Own = GetParam(2);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    m_Hp = m_MaxHp = GimBlockWord(m_Own, 0);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Variant = GimBlockWord(m_Own, 4);
    if (!GimRockWallVariant(m_Variant)) {
        KoPrintWarning("CGimRockWall: variant %d out of range (0-7); variant 0 used\n", m_Variant);
        m_Variant = 0;
    }
    const SGimRockWallVariant& v = kVariants[m_Variant];
    m_Bank = v.bank;
    m_PieceCount = v.pieces;
    // The raise goes into the placement block alone; m_Position, and with it the drawn matrix,
    // keeps the height that was read.
    if (v.raise != 0.0f) {
        xgVec3 raised = m_Position;
        raised.y += v.raise;
        GimSetPlacementPosition(m_Params, raised);
    }
    if (m_Variant == 4) m_Mark = 0;  // its single piece alone passes damage on
    UpdateWorld();
}

CGimRockWall::~CGimRockWall() {
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    m_Extra = nullptr;
}

CGimRockWallPiece* CGimRockWall::GetPiece(int32_t i) const {
    return i >= 0 && i < GIM_ROCK_WALL_MAX_PIECES ? m_Pieces[i] : nullptr;
}

// Releases the instance in use first, so the wall owns one at a time. Node flags need no copying,
// as Draw sets them again for each piece.
void CGimRockWall::ReplaceModel(int32_t item) {
    if (m_Object) m_Object->Release();
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, item));
    m_ModelItem = item;
}

// Acts when this damage crossed the limit, that is, the old value was above it and the new one is
// not. With a maximum of 90, going from 35 to 28 swaps, while 28 to 20 does not. m_Damaged makes
// it happen once, and pieces of variants 0 to 2 also read that flag to decide whether a type 5
// blast destroys them.
void CGimRockWall::SwapIfThird(int32_t before, bool allowed) {
    if (!allowed || m_Damaged) return;
    if (AtOrBelowThird(before, m_MaxHp) || !AtOrBelowThird(m_Hp, m_MaxHp)) return;
    const int32_t item = kPieceDamagedModel[m_Variant];
    if (item >= 0) ReplaceModel(item);
    m_Damaged = 1;
}

void CGimRockWall::Main() {
    if (!m_Own) return;
    const SGimRockWallVariant& v = kVariants[m_Variant];
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            ReplaceModel(v.wallModel);
            if (m_Variant <= 2) {
                CreateShotCollider(v.shotItem);
                CreateBodyShape3(v.bodyItem);
            } else if (m_Variant == 3) {
                m_Extra = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kExtraTemplate));
                CreateShotCollider(v.shotItem);
            }
            std::memset(m_Pieces, 0, sizeof m_Pieces);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            if (m_Variant <= 3) CreateStageCollider(v.stageItem, 0);
            if (m_Variant == 4) CreateShotCollider(kVariant4Shot);
            // Each piece copies bank, position, matrix and hide kind from the wall in its
            // constructor, so those must be set before this loop.
            for (int32_t i = 0; i < m_PieceCount; ++i) m_Pieces[i] = GameTaskCreate<CGimRockWallPiece>(this, this, i);
            m_Step = 2;
            return;
        default:
            break;
    }
    // Taken before both hit checks, so that a blast and a shot in the same frame are judged as one
    // drop.
    const int32_t before = m_Hp;
    const int32_t blast = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if (blast || shot) {
        m_State = 1;
        if (m_Hp > 0) {
            if (shot && !blast) ZpPlaySound(-1, GIM_ROCK_WALL_SHOT_SOUND, 1.0f);
            SwapIfThird(before, m_Variant <= 3);
        }
    }
    // Also catches a wall brought to zero by blasts on its pieces, since that route leaves
    // m_Broken clear. The first blast is left out when a blast on the wall itself was registered
    // this frame.
    if (m_Hp < 1 && !m_Broken) {
        ZpPlaySound(-1, GIM_ROCK_WALL_BREAK_SOUND, 1.0f);
        StartBlasts(this, m_HitPosition, !blast);
        m_Broken = 1;
    }
    // State 2 lasts while the 60 units of m_FadeTimer run down by the frame step, then state 3
    // stays.
    if (m_Hp < 1 && m_State != 3) {
        m_State = 2;
        m_FadeTimer -= GimFrameStep();
        if (m_FadeTimer <= 0.0f) m_State = 3;
    }
    UpdateWorld();
}

void CGimRockWall::StartBlasts(ApTask* starter, const xgVec3& contact, bool blastA) {
    const uint32_t damage = uint32_t(GetParam176());
    if (blastA) GimBlast(starter, contact, 15.0f, 15.0f, 25.0f, 2.0f, 2, damage, 13, int32_t(GetKey()));
    xgVec3 centre{contact.x, 0.0f, contact.z, 1.0f};
    const xgVec3* stand = GetStandPoint();
    // Example: with the wall at x 10 and the stand point at x 4, the centre is at 2 * 10 - 4 = 16,
    // as far beyond the wall as the fighter is in front of it.
    if (m_Bank == 475 && stand) {
        // Mirrored away from where the fighter stands, at the wall's height.
        centre = xgVec3{2.0f * m_Position.x - stand->x, m_Position.y, 2.0f * m_Position.z - stand->z, 1.0f};
    }
    GimBlast(starter, centre, 30.0f, 30.0f, 30.0f, 10.0f, 1, damage, 13, int32_t(GetKey()));
}

// Refuses such a hit whole instead of trimming it: with 12 hit points left, 12 damage from the own
// slot's fighter changes nothing, while 11 leaves 1. Other attackers may push the value below
// zero. Unlike the wall's Main, this swaps the model even when the hit takes the last points.
void CGimRockWall::TakePieceDamage(int32_t damage, uint32_t attacker) {
    // The own slot's fighter never takes the last hit points (mark or not).
    if (IsOwnSlotFighter(attacker, GetHideKind()) && damage >= m_Hp) return;
    if (m_Hp <= 0) return;
    const int32_t before = m_Hp;
    m_Hp -= damage;
    if (m_Hp <= 0) m_Breakable = 0;
    SwapIfThird(before, kPieceDamagedModel[m_Variant] >= 0);
}

void CGimRockWall::UpdateWorld() {
    GimPoseMatrix(&m_World, m_Position, m_Angles, m_Scale);
    UpdatePartTransforms();
}

void CGimRockWall::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&m_Position), 0.0f, 0.0f, 0.0f);
    // Flags are set on every draw from the pieces' state, so a model swapped in later also shows
    // the fallen pieces as gone. An empty slot leaves its node visible.
    for (int32_t i = 0; i < m_PieceCount; ++i) {
        const SGimRockWallRow* row = GimRockWallRow(m_Variant, i);
        if (!row || row->node < 0) continue;
        xgObjectSetNodeHidden(m_Object, row->node, m_Pieces[i] && m_Pieces[i]->IsFallen() ? 1 : 0);
    }
    xgEnvSetMatrix(env, &m_World);
    if (m_Extra) xgObjectDraw(m_Extra);
    DrawModel();
    xgEnvPopMatrix(env);
}

// ---------------------------------------------------------------------------
// CGimRockWallPiece

CGimRockWallPiece::CGimRockWallPiece(ApTask* parent, CGimRockWall* wall, int32_t row)
    : CGimBase(parent), m_Wall(wall), m_Row(row) {
    // A piece has no placement record, so it points the base's parameters at its own block and
    // fills in the words itself. The slot word is the wall's hide kind.
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_ACTIVE, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_BREAKABLE, 1);
    GimSetBlockWord(m_Block, GIM_PARAM_176, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, wall->GetHideKind());
    if (const xgVec3* at = wall->GetWorldPosition()) GimSetPlacementPosition(m_Block, *at);
    m_Bank = wall->GetBank();
    // These are the banks of variants 0 and 3: their pieces have 1 hit point and the lower fall
    // speed, the others 12.
    const bool light = m_Bank == 475 || m_Bank == 197;
    m_FallSpeed = light ? 0.5f : 1.5f;
    m_Hp = m_MaxHp = light ? 1 : 12;
    m_Position = *wall->GetPosition();
    m_World = *wall->GetMatrix();
}

CGimRockWallPiece::~CGimRockWallPiece() { GimFallRelease(&m_Fall); }

const SGimRockWallRow* CGimRockWallPiece::GetRow() const { return GimRockWallRow(m_Wall->GetVariant(), m_Row); }

void CGimRockWallPiece::Main() {
    const SGimRockWallRow* row = GetRow();
    if (!row) return;
    if (m_Step == 0) {
        if (row->collision > 0) {
            CreateShotCollider(row->collision);
            CreateBodyShape3(row->collision);
        }
        m_Step = 1;
    } else if (m_Step == 1 && m_Hp > 0) {
        // A blast that counted takes the frame; shots are looked at when ProcessBodyHits returns
        // 0.
        if (ProcessBodyHits()) {
            if (m_Hp < 1) m_Step = 2;
        } else {
            ProcessShot();
        }
    }
    m_World = *m_Wall->GetMatrix();
    UpdatePartTransforms();
}

// Lets the base apply the shot to the piece, then passes the loss to the wall. The piece keeps its
// loss even if the wall refuses the damage.
void CGimRockWallPiece::ProcessShot() {
    int32_t contacts = 0;
    if (!m_ShotCollider || !CCollider::GetHitCount(m_ShotCollider, &contacts) || contacts <= 0) return;
    ZpPlaySound(-1, GIM_ROCK_WALL_PIECE_SOUND, 1.0f);
    const int32_t before = m_Hp;
    uint32_t attacker = 0;
    CCollider::GetHitId(m_ShotCollider, 0, &attacker);
    SShotRecord record{};
    const bool code5 = CCollider::GetHitRecord(m_ShotCollider, &record, 0) && record.id == 5;
    ProcessColliderHits(m_ShotCollider);
    if (m_Wall->IsMarked() || m_Wall->GetVariant() == 4) {
        if (code5) {
            m_Hp = 0;
            m_Wall->TakePieceDamage(1000, attacker);
        } else {
            // What the piece lost, at most what it had.
            m_Wall->TakePieceDamage(before - (m_Hp > 0 ? m_Hp : 0), attacker);
        }
    } else {
        // On an unmarked wall the shot is undone, so the piece still sounds and reacts but cannot
        // be shot away.
        m_Hp = before;
    }
    m_State = 1;
    CCollider::GetHitPosition(m_ShotCollider, 0, &m_HitPosition);
    // The piece that breaks the wall starts the blasts at its own contact point. SetBroken must
    // follow here, or the wall's Main would start them again.
    if (m_Wall->GetHp() < 1 && !m_Wall->IsBroken()) {
        ZpPlaySound(-1, GIM_ROCK_WALL_BREAK_SOUND, 1.0f);
        m_Wall->StartBlasts(this, m_HitPosition, true);
        m_Fallen = 1;
        m_Wall->SetBroken();
        m_Wall->ReleaseBodyShape();
    }
    if (m_Hp < 1) KnockOut(true);
}

// Without a model, or when making the fall fails, the piece still disappears: it is hidden, loses
// its colliders and goes to step 2, where Main reads no more hits.
void CGimRockWallPiece::KnockOut(bool makeModel) {
    const SGimRockWallRow* row = GetRow();
    if (makeModel && row && GimFallMake(&m_Fall, m_Bank, row->model, m_Bank, row->motion)) {
        const int32_t* angles = m_Wall->GetAngles();
        xgMatrix fall;
        xgMatrixUnit(&fall);
        xgMatrixSetTranslation(&fall, &m_Position);
        xgMatrixRotateXYZ(&fall, &fall, angles[0], angles[1] + row->yaw, angles[2]);
        GimFallStart(&m_Fall, this, fall, m_FallSpeed);
    }
    m_Visible = 0;
    m_Fallen = 1;
    ReleaseParts();
    m_Step = 2;
}

// Blasts on a piece: every other frame of a continuous touch counts; the
// damage type decides what the wall takes and whether the piece falls.
int32_t CGimRockWallPiece::ProcessBodyHits() {
    if (m_Hp <= 0 || !m_BodyShape) {
        m_LastToucher = 0;
        return 0;
    }
    int32_t toucher = 0;
    CCollBodyShape::GetProp1(m_BodyShape, &toucher);
    // Clearing the remembered toucher on a repeat lets the next frame count again: one toucher
    // over four frames gives hit, skip, hit, skip. A different toucher counts at once.
    if (toucher == 0 || toucher == m_LastToucher) {
        m_LastToucher = 0;
        return 0;
    }
    m_LastToucher = toucher;
    int32_t type = 0;
    uint32_t attacker = 0;
    float value = 0.0f;
    CCollBodyShape::GetProp3(m_BodyShape, &type);
    const bool known = CCollBodyShape::GetProp4(m_BodyShape, &attacker) != 0;
    CCollBodyShape::GetProp6(m_BodyShape, &value);
    float radius = 0.0f;
    CCollBodyShape::GetProp2(m_BodyShape, &m_HitPosition, &radius);
    // Type 15 skips the own-slot check below, so it removes the piece whoever caused it.
    if (type == 15) {
        m_Hp = 0;
        m_Fallen = 1;
    }
    if (known && type != 15 && IsOwnSlotFighter(attacker, m_Wall->GetHideKind())) return 0;
    const int32_t variant = m_Wall->GetVariant();
    bool destroyed = true;
    int32_t damage = 0;
    if (type == 5) {
        if (variant <= 2) {
            damage = variant == 0 ? 1 : 5;
            // Read before the damage is passed on, so the blast that brings the wall to its
            // damaged look leaves this piece standing and a later one destroys it.
            destroyed = m_Wall->IsDamaged() != 0;
        } else {
            damage = 10;
        }
    } else if (type == 8) {
        damage = 5;
    } else {
        // Half the value, cut to a whole number: 25 gives 12.
        damage = int32_t(value * 0.5f);
    }
    // Without a known attacker the wall loses nothing, but the piece can still fall.
    if (!known) damage = 0;
    m_Wall->TakePieceDamage(damage, attacker);
    m_State = 1;
    if (destroyed) {
        m_Hp = 0;
        KnockOut(GetRow() && GetRow()->model >= 0);
    }
    return 1;
}
