/*
 * Runs a wall of window panes that are hit, broken and dropped one by one. Static tables give each
 * pane its models, motion and collision; the constructor picks a table set and fills in hit points
 * and offsets, and Main loads the models, makes the colliders and then calls RunPane for each
 * pane. A pane at 0 hit points is marked broken, BreakWith spreads that to the panes it holds, and
 * a sweep turns marked panes into falling pieces. Draw rebuilds the pane matrices, and RunPane
 * takes the colliders' rotation from them, so the two share m_PaneMatrix.
 */
#include "game/stage/gim_wall_window.h"

#include <cstring>
#include <utility>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/util/game_math.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kHongKong = 470;
constexpr int32_t kDesert = 467;

// Sets 0 and 1 are the two Hong Kong layouts and set 2 is the desert. A row holds model, fall
// model, fall motion and collision, and -1 means there is none: no model is drawn, the pane never
// falls out, or it gets no colliders.
struct SPaneTables {
    SGimWallWindowPane panes[3][GIM_WALL_WINDOW_PANES];
    SPaneTables() {
        // Desert fills only its first rows, so the rest of set 2 has to read as empty.
        for (auto& set : panes)
            for (auto& p : set) p = {-1, -1, -1, -1};
        const int32_t models[2][16] = {{74, 168, 74, 168, 74, 168, 197, 232, 192, 194, 193, 195, 169, 170, 198, 196},
                                       {74, 168, 74, 168, 74, 168, 227, 232, 199, 201, 200, 202, 224, 225, 228, 226}};
        const int32_t falls[2][12] = {{74, 99, 74, 99, 74, 99, 197, 232, 123, 125, 124, 126},
                                      {74, 99, 74, 99, 74, 99, 197, 232, 127, 129, 128, 130}};
        const int32_t motions[2][12] = {{259, 268, 259, 268, 259, 268, -1, -1, 290, 292, 291, 293},
                                        {259, 268, 259, 268, 259, 268, -1, -1, 294, 296, 295, 297}};
        const int32_t collisions[2][16] = {
            {575, 619, 575, 619, 575, 619, 629, 644, 623, -1, 624, -1, -1, -1, 626, 625},
            {575, 619, 575, 619, 575, 619, 629, 644, 621, -1, 622, -1, -1, -1, 628, 627}};
        for (int32_t s = 0; s < 2; ++s) {
            for (int32_t i = 0; i < 21; ++i) {
                // The first 21 panes use consecutive items, with one collision number skipped: in
                // set 0 pane 6 has collision 588 and pane 7 has 590, with models 177 and 178.
                panes[s][i] = {(s == 0 ? 171 : 203) + i, (s == 0 ? 102 : 131) + i, 269 + i, i < 7 ? 582 + i : 583 + i};
            }
            for (int32_t i = 21; i < GIM_WALL_WINDOW_PANES; ++i) {
                const int32_t k = i - 21;
                // Worked for set 0: pane 27 (k = 6) has collision 629 but no fall motion, so it
                // can be hit yet stays in place. Pane 30 (k = 9) has fall motion 292 but no
                // collision, so it comes down only when pane 29 pulls it. From k = 12 on no pane
                // has a fall.
                panes[s][i] = {models[s][k], k < 12 ? falls[s][k] : -1, k < 12 ? motions[s][k] : -1, collisions[s][k]};
            }
        }
        const int32_t desert[GIM_WALL_WINDOW_DESERT_PANES][4] = {{12, 4, 23, 57}, {13, 5, 24, 58}, {14, 6, 25, 59},
                                                                 {15, 7, 26, 60}, {16, 8, 27, 61}, {10, 10, -1, 62}};
        for (int32_t i = 0; i < GIM_WALL_WINDOW_DESERT_PANES; ++i)
            panes[2][i] = {desert[i][0], desert[i][1], desert[i][2], desert[i][3]};
    }
};
const SPaneTables& Tables() {
    // Built on the first call and shared by all walls afterwards.
    static const SPaneTables tables;
    return tables;
}

// Panes that bring others down with them (Hong Kong).
struct SPull {
    // The second entry is -1 when only one pane is pulled.
    int32_t pane, first, second;
};
constexpr SPull kPulls[] = {{3, 23, 24},  {10, 21, 22}, {17, 25, 26}, {21, 22, -1},
                            {23, 24, -1}, {25, 26, -1}, {29, 30, -1}, {31, 32, -1}};

// These are the panes that start with 1 hit point in the Hong Kong variants, and they have a hit
// sound of their own.
bool IsSmallPane(int32_t i) { return i == 22 || i == 24 || i == 26; }

}  // namespace

const SGimWallWindowPane* GimWallWindowPane(int32_t set, int32_t pane) {
    if (set < 0 || set > 2) return nullptr;
    // The desert set is bounded by its own shorter count, so an index past it gives null even
    // though the array has room.
    const int32_t count = set == 2 ? GIM_WALL_WINDOW_DESERT_PANES : GIM_WALL_WINDOW_PANES;
    return pane >= 0 && pane < count ? &Tables().panes[set][pane] : nullptr;
}

CGimWallWindow::CGimWallWindow(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimHideBase(parent, root, record) {
    m_TypeId = 18;
    m_HideType = 2;
    for (xgMatrix& m : m_PaneMatrix) xgMatrixUnit(&m);
    // If the blocks are refused, m_Own stays null and Main does nothing.
    if (!TakePlacementBlocks(3)) return;
    m_Own = GetParam(2);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    GimSetPlacementPosition(m_Params, m_Position);
    if (m_HideRecord) {
        // 12 bytes are the x, y and z floats; w is not copied.
        std::memcpy(m_HideRecord + GIM_HIDE_POINT, &m_Position, 12);
        std::memcpy(m_HideRecord + GIM_HIDE_STAND_POINT, &m_Position, 12);
    }
    m_Variant = GimBlockWord(m_Own, 4);
    if (m_Variant < 0 || m_Variant > 2) {
        KoPrintWarning("CGimWallWindow: variant %d out of range (0-2); variant 0 used\n", m_Variant);
        m_Variant = 0;
    }
    m_Bank = m_Variant == 2 ? kDesert : kHongKong;
    // The tables by the stage kind alone: desert on kind 2.
    const bool desert = PlayRootGetStageKind() == 2;
    m_Set = desert ? 2 : (m_Variant == 1 ? 1 : 0);
    // Either sign of the desert, the variant or the stage kind, limits the wall to the short
    // count, which fits all three sets.
    m_PaneCount = m_Variant == 2 || desert ? GIM_WALL_WINDOW_DESERT_PANES : GIM_WALL_WINDOW_PANES;
    const int32_t hp = GimBlockWord(m_Own, 0);
    for (int32_t i = 0; i < GIM_WALL_WINDOW_PANES; ++i) {
        m_Present[i] = 1;
        m_PaneHp[i] = hp;
    }
    // Panes 21 to 26 ignore the block's hit points and take 2 or 1.
    if (m_Variant != 2) {
        m_PaneHp[21] = m_PaneHp[23] = m_PaneHp[25] = 2;
        m_PaneHp[22] = m_PaneHp[24] = m_PaneHp[26] = 1;
        // Variant 1 mirrors variant 0. With the wall at x = 100, variant 0 puts panes 23 and 24 at
        // 70 and panes 25 and 26 at 130; variant 1 swaps the two places.
        const float side = m_Variant == 0 ? 30.0f : -30.0f;
        m_Offset[23] = m_Offset[24] = -side;
        m_Offset[25] = m_Offset[26] = side;
    }
}

CGimWallWindow::~CGimWallWindow() {
    ReleasePanes();
    for (XgObject*& model : m_Models) {
        if (model) model->Release();
        model = nullptr;
    }
    for (SGimFall& fall : m_Falls) GimFallRelease(&fall);
}

void CGimWallWindow::ReleasePanes() {
    for (int32_t i = 0; i < GIM_WALL_WINDOW_PANES; ++i) {
        ReleaseShotColliderOf(&m_Shot[i]);
        ReleaseBodyShapeOf(&m_Body[i]);
        ReleaseStageCollider16Of(&m_Stage[i]);
    }
}

// The colliders live in per-pane arrays, so they are released here before the wall is flagged as
// changed.
void CGimWallWindow::MarkChanged() {
    ReleasePanes();
    m_Changed = 1;
    CGimMgr::RaiseChangeFlag();
}

void CGimWallWindow::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            for (int32_t i = 0; i < m_PaneCount; ++i) {
                const SGimWallWindowPane* pane = GimWallWindowPane(m_Set, i);
                if (pane && pane->model >= 0)
                    m_Models[i] = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, pane->model));
            }
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            for (int32_t i = 0; i < m_PaneCount; ++i) {
                const SGimWallWindowPane* pane = GimWallWindowPane(m_Set, i);
                // A pane without collision cannot be hit itself; it breaks only through BreakWith.
                if (!pane || pane->collision < 0) continue;
                CreateShotColliderTo(pane->collision, &m_Shot[i]);
                CreateStageCollider16To(pane->collision, &m_Stage[i], 0);
                CreateBodyShape3To(pane->collision, &m_Body[i]);
            }
            m_Step = 2;
            return;
        default:
            break;
    }
    for (int32_t i = 0; i < m_PaneCount; ++i) RunPane(i);
}

void CGimWallWindow::RunPane(int32_t i) {
    const xgVec3 at{m_Position.x + m_Offset[i], m_Position.y, m_Position.z, 1.0f};
    xgQuat rotation;
    // This is the matrix from the last Draw, or the unit matrix for a pane not drawn yet; the
    // position is worked out afresh above.
    xgMatrixToQuat(&rotation, &m_PaneMatrix[i]);
    if (m_Body[i]) {
        CCollBodyShape::SetPosition(m_Body[i], &at);
        CCollBodyShape::SetRotation(m_Body[i], &rotation);
        // The base's touch rule, with this pane's own last toucher.
        std::swap(m_LastToucher[i], CGimBase::m_LastToucher);
        // Must stay between the two swaps: without the second one, this pane's last toucher would
        // be carried over to the next pane.
        ProcessBodyHitsOf(m_Body[i], &m_PaneHp[i]);
        std::swap(m_LastToucher[i], CGimBase::m_LastToucher);
    }
    if (m_Shot[i]) {
        CCollider::SetPosition(m_Shot[i], &at);
        CCollider::SetRotation(m_Shot[i], &rotation);
        int32_t contacts = 0;
        if (CCollider::GetHitCount(m_Shot[i], &contacts)) {
            for (int32_t c = 0; c < contacts; ++c) {
                float damage = 0.0f;
                CCollider::GetHitPosition(m_Shot[i], c, &m_HitPosition);
                CCollider::GetHitNormal(m_Shot[i], c, &m_HitNormal);
                CCollider::GetHitValue(m_Shot[i], c, &damage);
                // Each contact of the frame counts, and the fraction is cut off per contact: two
                // hits of 1.9 take 2 in all, not 3, and a hit of 0.9 takes nothing.
                m_PaneHp[i] -= int32_t(damage);
                SGimEffectParam effect = GimEffectParamAt(m_HitPosition, 466, 13);
                // Points into a member, not a local, so the address outlives this loop; the next
                // contact overwrites the value.
                effect.direction = &m_HitNormal.x;
                GimEffectStart(this, effect, 1);
                if (m_Variant != 2)
                    ZpPlaySound(-1, IsSmallPane(i) ? GIM_WALL_WINDOW_SMALL_SOUND : GIM_WALL_WINDOW_SOUND, 1.0f);
            }
        }
    }
    // The m_Broken test makes a pane break once, although its hit points stay at or below 0 on
    // later frames.
    if (m_PaneHp[i] <= 0 && !m_Broken[i]) {
        m_Broken[i] = 1;
        if (m_Variant == 2) {
            GimEffectAt(this, m_HitPosition, kDesert, 6, 1);
        } else {
            BreakWith(i);
        }
    }
    // Broken panes of this frame (also those pulled down) fall out.
    for (int32_t j = 0; j < m_PaneCount; ++j) {
        const SGimWallWindowPane* pane = GimWallWindowPane(m_Set, j);
        if (!m_Broken[j] || !m_Present[j] || !pane || pane->fallMotion < 0) continue;
        m_Present[j] = 0;
        const int32_t fallBank = m_Variant == 2 ? kDesert : kHongKong;
        if (GimFallMake(&m_Falls[j], fallBank, pane->fallModel, m_Bank, pane->fallMotion)) {
            xgMatrix matrix;
            xgMatrixUnit(&matrix);
            const xgVec3 paneAt{m_Position.x + m_Offset[j], m_Position.y, m_Position.z, 1.0f};
            xgMatrixSetTranslation(&matrix, &paneAt);
            xgMatrixRotateXYZ(&matrix, &matrix, m_Angles[0], m_Angles[1], m_Angles[2]);
            GimFallStart(&m_Falls[j], this, matrix, 2.0f);
        }
        // Only the shot collider goes now; the body shape and the stage collider stay until
        // ReleasePanes.
        ReleaseShotColliderOf(&m_Shot[j]);
    }
}

// Breaks the panes that hang on pane i, and in turn those that hang on them. Breaking pane 3 marks
// 23, whose own entry marks 24; back in the first entry 24 is already broken and is skipped.
// Marking before the recursive call is what keeps a pane from being handled twice.
void CGimWallWindow::BreakWith(int32_t i) {
    for (const SPull& pull : kPulls) {
        if (pull.pane != i) continue;
        for (int32_t j : {pull.first, pull.second}) {
            if (j < 0 || m_Broken[j]) continue;
            m_Broken[j] = 1;
            m_PaneHp[j] = 0;
            BreakWith(j);
        }
    }
}

void CGimWallWindow::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    const int32_t scene = PlayScene::GetCurrentNo();
    // While this holds, panes 23 and 24 are left out of the drawing only; RunPane still handles
    // them, with the matrices they last had.
    const bool waits =
        GameState::GetByte(SHARED_PLAY_KIND) == 0 && (scene == 30 || scene == 75) && PlayScene::GetSubIndex() < 0;
    for (int32_t i = 0; i < m_PaneCount; ++i) {
        if (!m_Present[i] || !m_Models[i]) continue;
        if (waits && (i == 23 || i == 24)) continue;
        const xgVec3 at{m_Position.x + m_Offset[i], m_Position.y, m_Position.z, 1.0f};
        // Rebuilt from unit on each draw so that rotations do not add up from frame to frame.
        xgMatrixUnit(&m_PaneMatrix[i]);
        xgMatrixSetTranslation(&m_PaneMatrix[i], &at);
        xgMatrixRotateXYZ(&m_PaneMatrix[i], &m_PaneMatrix[i], m_Angles[0], m_Angles[1], m_Angles[2]);
        xgEnvSetMatrix(env, &m_PaneMatrix[i]);
        xgObjectDraw(m_Models[i]);
    }
    xgEnvPopMatrix(env);
}
