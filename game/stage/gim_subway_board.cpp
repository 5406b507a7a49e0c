/*
 * Runs rows of breakable boards from one placed owner. The owner draws nothing: after loading it
 * picks four of the eight boards by its slot, creates them as children and registers them with the
 * manager. Each board copies the owner's angles and hit points, then loads, makes its colliders
 * and takes hits until it has no hit points left. Breaking hands the look over to a piece task and
 * leaves the board idle in step 3.
 */
#include "game/stage/gim_subway_board.h"

#include "game/bank/data_bank.h"
#include "game/fighter/zp_sound.h"
#include "game/model/model_obj.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// Item numbers of board 0; the board index is added to each. Board 5 uses model 28, motion 138 and
// collider 248.
constexpr int32_t kModel = 23;
constexpr int32_t kMotion = 133;
constexpr int32_t kCollider = 243;

// Boards 0-3 lie on the negative z side and 4-7 on the positive one, matching the two groups of
// four that the owner chooses from.
constexpr float kBoardPoints[GIM_SUBWAY_BOARDS][3] = {
    {93.63988f, 16.065912f, -55.559353f}, {119.321465f, 28.862772f, -55.559353f}, {146.00003f, 35.180367f, -55.559353f},
    {172.8575f, 41.77394f, -55.55412f},   {93.63988f, 16.065912f, 55.557964f},    {119.321465f, 28.862772f, 55.557964f},
    {146.00003f, 35.180367f, 55.557964f}, {172.8575f, 41.77394f, 55.55093f},
};

void PoseMatrix(xgMatrix* out, const xgVec3& position, const int32_t* angles) {
    xgMatrixUnit(out);
    xgMatrixSetTranslation(out, &position);
    xgMatrixRotateXYZ(out, out, angles[0], angles[1], angles[2]);
}

}  // namespace

const float* CGimSubwayBoard::BoardPoint(int32_t board) {
    return board >= 0 && board < GIM_SUBWAY_BOARDS ? kBoardPoints[board] : nullptr;
}

// ---------------------------------------------------------------------------
// CGimSubwayBoard

CGimSubwayBoard::CGimSubwayBoard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_SUBWAY_BOARD_TYPE;
    m_Bank = GIM_SUBWAY_BANK;
    m_Breakable = 0;
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    // Cleared in the block as well as in the member, whatever the record held.
    GimSetBlockWord(m_Params, GIM_PARAM_BREAKABLE, 0);
    m_Hp = m_MaxHp = GimBlockWord(GetParam(1), 0);
}

void CGimSubwayBoard::Main() {
    if (!m_Params) return;
    switch (m_Step) {
        case 0: {
            if (IsLoaded() != 2) return;
            const int32_t slot = GetSlotNo();
            // Slot 2 makes boards 0-3 and slot 1 boards 4-7. Any other slot gives -1, which stops
            // the loop at once, yet the owner still becomes ready.
            const int32_t first = slot == 2 ? 0 : slot == 1 ? 4 : -1;
            for (int32_t i = 0; first >= 0 && i < 4; ++i) {
                CGimSubwayBoardPart* board = GameTaskCreate<CGimSubwayBoardPart>(this, first + i);
                if (!board) continue;
                CGimMgr::Register(board);
                // Boards are packed: if one cannot be made the next takes its place, so an index
                // into m_Boards need not match the board number.
                m_Boards[m_BoardCount++] = board;
            }
            m_Ready = 1;
            m_Step = 1;
            return;
        }
        case 1:
            m_Step = 2;
            return;
        default:
            return;
    }
}

void CGimSubwayBoard::Draw() { PoseMatrix(&m_World, m_Position, m_Angles); }

// ---------------------------------------------------------------------------
// CGimSubwayBoardPart

CGimSubwayBoardPart::CGimSubwayBoardPart(CGimSubwayBoard* owner, int32_t board)
    : CGimBase(owner), m_Board(board), m_Owner(owner) {
    m_TypeId = GIM_SUBWAY_BOARD_TYPE;
    m_Bank = GIM_SUBWAY_BANK;
    m_Params = m_Block;
    GimSetBlockWord(m_Block, GIM_PARAM_ACTIVE, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_BREAKABLE, 1);
    GimSetBlockWord(m_Block, GIM_PARAM_176, 0);
    GimSetBlockWord(m_Block, GIM_PARAM_SLOT, owner->GetSlotNo());
    const float* point = CGimSubwayBoard::BoardPoint(board);
    // BoardPoint gives null outside 0-7, so the board number must be valid; the owner passes only
    // such numbers. The point goes into the block alone, while m_Position is the origin and the
    // drawing matrix carries just the angles.
    GimSetPlacementPosition(m_Block, xgVec3{point[0], point[1], point[2], 1.0f});
    m_Position = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) m_Angles[i] = owner->GetAngles()[i];
    m_Hp = m_MaxHp = owner->GetHp();
}

CGimSubwayBoardPart::~CGimSubwayBoardPart() {
    ReleaseParts();
    m_Object = nullptr;  // a bank template: only forgotten
    // Unlike the template above, the broken piece was made for this board by GimFallMake and is
    // released with it.
    GimFallRelease(&m_Piece);
}

void CGimSubwayBoardPart::UpdateMatrix() { PoseMatrix(&m_World, m_Position, m_Angles); }

void CGimSubwayBoardPart::Break() {
    // The piece plays its motion when the bank has one, and stays.
    if (GimFallMake(&m_Piece, m_Bank, kModel + m_Board, m_Bank, kMotion + m_Board) ||
        GimFallMake(&m_Piece, m_Bank, kModel + m_Board, m_Bank, -1)) {
        PoseMatrix(&m_Piece.matrix, m_Position, m_Angles);
        // Built from the model and matrix inside m_Piece, and the task below gets the address of
        // this member, so m_Piece is kept until the destructor.
        m_Piece.piece = SGimPiece{m_Piece.model, m_Piece.matrix.m, 0, 1.0f};
    }
    ZpPlaySound(-1, GIM_SUBWAY_BOARD_BREAK_SOUND, 1.0f);
    if (m_Piece.model) GameTaskCreate<CGimPieceTask>(this, this, &m_Piece.piece, -1);
    m_Visible = 0;
    // Main returns at once in step 3, so the break happens a single time.
    m_Step = 3;
    ReleaseParts();
}

void CGimSubwayBoardPart::Main() {
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kModel + m_Board));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateShotCollider(kCollider + m_Board);
            CreateBodyShape3(kCollider + m_Board);
            // All three colliders come from the same item and are dropped together by
            // ReleaseParts.
            CreateStageCollider16(kCollider + m_Board, 0);
            m_Step = 2;
            return;
        case 2:
            break;
        default:
            return;
    }
    const int32_t touched = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if (touched || shot) {
        // State 1 lasts while shots alone land on a surviving board; a body touch or an update
        // without hits returns it to 0. A hit that uses up the hit points leaves it at 1.
        m_State = 1;
        if (m_Hp >= 1) {
            if (touched) m_State = 0;
            if (shot) ZpPlaySound(-1, GIM_SUBWAY_BOARD_HIT_SOUND, 1.0f);
        }
    } else if (m_Hp >= 1) {
        m_State = 0;
    }
    // Tested outside the hit branch, so a board placed with 0 hit points breaks on its first
    // update in step 2.
    if (m_Hp < 1) Break();
}

void CGimSubwayBoardPart::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    // The matrix and the part transforms are refreshed here rather than in Main, so they are not
    // updated while the board is not drawn.
    UpdateMatrix();
    xgEnvSetMatrix(env, &m_World);
    UpdatePartTransforms();
    DrawModel();
    xgEnvPopMatrix(env);
}
