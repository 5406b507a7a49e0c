// CZp09: the character kind that changes its weapon from bout to bout, and
// action 81's carried device with fading.
#include "framework/ko_print.h"
#include "game/fighter/zp_kinds.h"
#include "game/net/net_link_data.h"
#include "game/state/game_state.h"

namespace {

// Six orders of the three weapons; the order's row is drawn once per player
// and match, the bout counter picks the column.
constexpr int32_t kWeaponOrders[6][3] = {{0, 2, 5}, {0, 5, 2}, {2, 0, 5}, {2, 5, 0}, {5, 0, 2}, {5, 2, 0}};

// The orders drawn at bout 1, by player number, kept for the whole run.
uint32_t g_RememberedOrders[CZp09::kPlayers] = {};

constexpr int32_t kGunTurn[3] = {0x4000, 0xC000, 0x4000};
constexpr SZpAttachParam Gun(int32_t bank, int32_t item) {
    return SZpAttachParam{bank, item, 5, {1.4157f, -0.1876f, 0.1066f}, {kGunTurn[0], kGunTurn[1], kGunTurn[2]}};
}
// By variation: weapon kind 0 item 5, 2 item 6, 5 (and any other) item 4.
// Named point 5 is bone 43.
const SZpAttachParam kGuns[2][3] = {{Gun(150, 5), Gun(150, 6), Gun(150, 4)}, {Gun(152, 5), Gun(152, 6), Gun(152, 4)}};
// The device on named point 6 (bone 28) in variation 0, 5 (bone 43) in 1.
const SZpAttachParam kDevices[2] = {{150, 0, 6, {1.0f, -0.5f, 0.0f}, {0x6AAA, 0, 0}},
                                    {152, 0, 5, {1.0f, -0.5f, 0.0f}, {0x6AAA, 0, 0}}};

constexpr SZpGunDesc MakeGunDesc() {
    SZpGunDesc g{{0, 0.6278f, 1.0277f}, {-0.2f, 0.55f, -0.45f}, {0, 0, 0, 1.0f}, {0, 0, 0}, {}};
    g.motions[0][0] = g.motions[0][1] = -1;
    return g;
}
const SZpGunDesc kGunDesc = MakeGunDesc();

bool g_BadPlayerTold = false;

// The random word at byte 32 of player p's shared game record: this
// cabinet's record for player 0, the other cabinet's for player 1.
uint32_t SharedRandomOf(int32_t player) {
    if (player == 0) return GameState::GetWord(SHARED_RANDOM);
    if (player == 1) return GameState::GetPeerWord(SHARED_RANDOM);
    return 0;
}

}  // namespace

CZp09::CZp09(ApTask* parent, const SZpParticipant& participant) : CZpKind(parent, participant, *ZpKindData(7)) {
    m_Fading = 0;
    m_WeaponKind = 5;
}

int32_t CZp09::WeaponOf(uint32_t order, int32_t bout) {
    const uint32_t column = uint32_t(bout) % 3u;
    return kWeaponOrders[order % 6u][column];
}

int32_t CZp09::CsdOfWeapon(int32_t weaponKind) { return weaponKind == 0 ? 19 : weaponKind == 2 ? 20 : 21; }

const SZpAttachParam* CZp09::GunOf(int32_t weaponKind, int32_t variation) {
    const int32_t v = variation == 1 ? 1 : 0;
    return &kGuns[v][weaponKind == 0 ? 0 : weaponKind == 2 ? 1 : 2];
}

uint32_t CZp09::GetRememberedOrder(int32_t player) {
    return player >= 0 && player < kPlayers ? g_RememberedOrders[player] : 0;
}

void CZp09::ResetRememberedOrders() {
    for (uint32_t& order : g_RememberedOrders) order = 0;
}

void CZp09::RequestBaseStart() {
    // 1. The bout's weapon when the match task has set up the shared records.
    if (CNetLinkData::Get() && GameState::GetByte(SHARED_PLAY_KIND) != 0) {
        const int32_t p = GetPlayerNo();
        const int32_t bout = GameState::GetByte(SHARED_ROUND);
        if (p < 0 || p >= kPlayers) {
            KoPrintWarningOnce(&g_BadPlayerTold, "CZp09: player number %d is outside 0-%d; weapon kind 5 taken", p,
                               kPlayers - 1);
            m_WeaponKind = 5;
        } else {
            // The word is a random number taken unsigned, whatever the
            // other cabinet sent.
            if (bout == 1) g_RememberedOrders[p] = SharedRandomOf(p);
            m_WeaponKind = WeaponOf(g_RememberedOrders[p], bout);
            m_Participant.csdIndex = CsdOfWeapon(m_WeaponKind);
        }
    } else {
        m_WeaponKind = 5;
    }
    // 2. The gun of the first base start stays for the later bouts.
    if (!GetAttachment(0)) CZpAttach::Create(this, 0, GunOf(m_WeaponKind, m_Variation), &kGunDesc);
    CZp::RequestBaseStart();
}

void CZp09::RequestBaseStartPlain() {
    if (!m_Device) m_Device = GameTaskCreate<CZpAttach>(this, &kDevices[m_Variation]);
    m_Fading = 1;
    RequestBaseStart();
}

const SZpGunDesc* CZp09::GetGunDesc() { return &kGunDesc; }
