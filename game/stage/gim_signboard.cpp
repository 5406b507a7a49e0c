/*
 * Sets up a sign that doubles as cover and hands its look to child pieces. The constructor reads
 * the placement through Init, writes the world position and the hide and stand points back into
 * the records, and leaves the rest to Main. Main makes the pieces on the first update that finds
 * the bank loaded, choosing their class by the form word. Draw renders nothing: it rebuilds the
 * board matrix, which stays a unit matrix until the first Draw.
 */
#include "game/stage/gim_signboard.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/ko_print.h"
#include "game/stage/gim_sign_panel.h"
#include "graphics/xg_math.h"

namespace {

// 65536 / 360: 90 degrees comes to just over 16384, so truncation in AngleFromDegrees still gives
// 16384.
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kHideRise = 5.0f;
constexpr float kStandAside = 10.0f;

void WriteFloats(uint8_t* at, const float* values, size_t count) { std::memcpy(at, values, count * sizeof(float)); }

}  // namespace

CGimSignboard::CGimSignboard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimHideBase(parent, root, record) {
    // Without the three blocks m_SignRecord stays null; GetForm then gives -1, RecordWord gives 0,
    // and CreatePieces makes nothing.
    if (TakePlacementBlocks(3)) {
        m_SignRecord = static_cast<uint8_t*>(GetParam(2));
    } else {
        KoPrintWarning("CGimSignboard: placement record with %u parameter blocks (3 needed); no sign pieces\n",
                       GetParamCount());
    }
    Init();
}

int32_t CGimSignboard::AngleFromDegrees(float degrees) {
    // The product in double; a NaN or a value past the 32-bit range (a
    // broken file) gives 0 or the nearest end, as xgFloatToInt does.
    const double angle = double(degrees) * double(kDegreesToAngle);
    if (std::isnan(angle)) return 0;
    // The limits come before the cast because converting an out-of-range double to int32_t is
    // undefined. The lower limit is one below INT32_MIN since truncation goes towards zero:
    // -2147483648.5 still converts.
    if (angle >= 2147483648.0) return INT32_MAX;
    if (angle <= -2147483649.0) return INT32_MIN;
    return int32_t(angle);
}

int32_t CGimSignboard::RecordWord(uint32_t offset) const {
    if (!m_SignRecord) return 0;
    int32_t v;
    std::memcpy(&v, m_SignRecord + offset, 4);
    return v;
}

// Form 0 is a valid form, so a missing record needs -1 rather than the 0 of RecordWord.
int32_t CGimSignboard::GetForm() const { return m_SignRecord ? RecordWord(0) : -1; }

int32_t CGimSignboard::GetHp() { return RecordWord(4); }

void CGimSignboard::Init() {
    m_TypeId = GIM_SIGNBOARD_TYPE;
    m_Keep = 1;
    m_Bank = GIM_SIGNBOARD_BANK;
    m_Step = 0;
    xgMatrixUnit(&m_BoardMatrix);
    if (m_Params) {
        uint8_t* p = static_cast<uint8_t*>(m_Params);
        m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
        float f[9];
        // Position, angles and scale are three floats each, 16 bytes apart; the fourth float of
        // each row is not read.
        std::memcpy(f, p + 64, 12);
        std::memcpy(f + 3, p + 80, 12);
        std::memcpy(f + 6, p + 96, 12);
        m_Position = xgVec3{f[0], f[1], f[2], 1.0f};
        for (int i = 0; i < 3; ++i) m_Angles[i] = AngleFromDegrees(f[3 + i]);
        m_Second = xgVec3{f[6], f[7], f[8], 1.0f};  // the scale
        const float world[4] = {m_Position.x, m_Position.y, m_Position.z, 1.0f};
        WriteFloats(p + GIM_PARAM_WORLD_POSITION, world, 4);
    }
    if (m_HideRecord) {
        const float hide[3] = {m_Position.x, m_Position.y + kHideRise, m_Position.z};
        float stand[4] = {m_Position.x, m_Position.y, m_Position.z, 1.0f};
        // Only kinds 1 and 2 move the stand point. With a placement at (100, 0, 20), kind 1 stands
        // at x 90 and kind 2 at x 110, both hiding at (100, 5, 20); another kind stands at the
        // placement itself.
        const int32_t slot = GetHideKind();
        if (slot == 1) stand[0] -= kStandAside;
        if (slot == 2) stand[0] += kStandAside;
        // Three floats here but four below: the word after the hide point keeps its value.
        WriteFloats(m_HideRecord + GIM_HIDE_POINT, hide, 3);
        WriteFloats(m_HideRecord + GIM_HIDE_STAND_POINT, stand, 4);
        m_StandPoint = xgVec3{stand[0], stand[1], stand[2], stand[3]};
    }
    // A copy taken once, whereas GetHp reads the record again on each call.
    m_MaxHp = RecordWord(4);
    for (CGimSignboardPiece*& piece : m_Pieces) piece = nullptr;
}

// No count may exceed GIM_SIGNBOARD_MAX_PIECES, because CreatePieces uses it to index m_Pieces
// without a further check.
int32_t CGimSignboard::PieceCountOf(int32_t form) {
    static const int32_t kCounts[5] = {1, 1, 3, 3, 6};
    return form >= 0 && form < 5 ? kCounts[form] : 0;
}

void CGimSignboard::CreatePieces() {
    const int32_t form = GetForm();
    for (int32_t i = 0; i < PieceCountOf(form); ++i) {
        CGimSignboardPiece* piece = nullptr;
        switch (form) {
            case 0:
                piece = GameTaskCreate<CGimSignboardPiece0>(this, this, i);
                break;
            case 1:
                piece = GameTaskCreate<CGimSignboardPiece1>(this, this, i);
                break;
            case 2:
                piece = GameTaskCreate<CGimSignboardPiece2>(this, this, i);
                break;
            case 3:
                piece = GameTaskCreate<CGimSignboardPiece3>(this, this, i);
                break;
            // Reached by form 4 alone, as the loop does not run for forms outside 0-4.
            default:
                piece = GameTaskCreate<CGimSignboardPiece4>(this, this, i);
                break;
        }
        m_Pieces[i] = piece;  // a failed allocation leaves the piece out
    }
}

void CGimSignboard::Main() {
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            CreatePieces();
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            m_Step = 2;
            return;
        default:
            return;
    }
}

void CGimSignboard::Draw() {
    xgMatrix unit;
    xgMatrixUnit(&unit);
    xgMatrixTranslate(&m_BoardMatrix, &unit, &m_Position);
    xgMatrixRotateXYZ(&m_BoardMatrix, &m_BoardMatrix, m_Angles[0], m_Angles[1], m_Angles[2]);
}

int32_t CGimSignboard::PoseOfFrame(float f) {
    // Each limit belongs to the next range: frame 45 gives 7, and frame 60 gives 3.
    if (f < 45.0f) return 4;
    if (f < 60.0f) return 7;
    if (f < 105.0f) return 3;
    if (f < 120.0f) return 7;
    if (f < 165.0f) return 5;
    return 7;
}

int32_t CGimSignboard::GetTiltPose(CGimBase* gimmick) {
    // The type id is what justifies the static_cast below, so it must be tested first.
    if (!gimmick || gimmick->GetTypeId() != GIM_SIGN_PIECE_TYPE) return 7;
    const auto* piece = static_cast<CGimSignboardPiece*>(gimmick);
    return piece->HasMaterial() ? PoseOfFrame(piece->GetMaterialFrame()) : 7;
}
