// The build of the match's HUD: which elements exist, where they stand and
// in which lists and slots they go.
#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_bullet.h"
#include "game/hud/hud_chara_plate.h"
#include "game/hud/hud_chstate.h"
#include "game/hud/hud_life_gauge.h"
#include "game/hud/hud_mission_gauge.h"
#include "game/hud/hud_mission_group.h"
#include "game/hud/hud_mgr.h"
#include "game/hud/hud_move.h"
#include "game/hud/hud_overlay.h"
#include "game/hud/hud_timer.h"
#include "game/hud/hud_win_symbol.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/stage/game_timer.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

// The character-status word the plate of type 10 reads, at byte 420.
constexpr int32_t kCsdWord420 = 420 / 4;

// A player without a fighter gets the default-constructed record back; Build tests exists before
// it uses the type for a plate.
SHudBuildFighter ManagerFighter(int32_t player) {
    SHudBuildFighter f;
    CZp* zp = CCharaMgr::GetZpByPlayer(player);
    if (!zp) return f;
    f.exists = true;
    f.charaType = zp->GetCharaType();
    const int32_t* csd = zp->GetCsdRecord();
    // A fighter without a status record reads as word 0, which HudGetCharaKind answers with plate
    // 10 and not 11 when the type is 10.
    f.csdWord420 = csd ? csd[kCsdWord420] : 0;
    return f;
}

void ManagerDisableDamage(int32_t player) {
    if (CZp* zp = CCharaMgr::GetZpByPlayer(player)) zp->SetDamageEnable(0);
}

const SHudBuildFighters kManagerFighters{ManagerFighter, ManagerDisableDamage};
// Null stands for the manager's pair. Only the pointer is kept, so an installed table must stay
// alive until it is replaced.
const SHudBuildFighters* g_Fighters = nullptr;

// A table counts only with both functions set; a half-filled one is passed over as a whole.
// Callers can therefore call either function without a null test, and never mix answers of two
// sources.
const SHudBuildFighters& Fighters() {
    return g_Fighters && g_Fighters->get && g_Fighters->disableDamage ? *g_Fighters : kManagerFighters;
}

// What the build reads of the match once.
struct SMatch {
    int32_t width = 0, height = 0;
    bool vga = false;
    const uint8_t* shared = nullptr;  // the shared game record
    int32_t versus = 0;               // signed byte 2
    // ReadScene fills these in story only. Outside story they stay 0, so tests on flags and
    // enemyWord find no bit set there.
    int32_t scene = 0, kind = 0, flags = 0, enemyWord = 0, specials = 0;
    SHudBuildFighter fighter[3];

    // The byte is signed, so a negative value is neither story nor versus > 0: the build then
    // takes the win symbol's branch, but shows an opponent plate only if player 1's fighter
    // exists.
    bool Story() const { return versus == 0; }
    // A story scene of two special enemies whose kind is not 15.
    bool ThirdSet() const { return Story() && kind != 15 && specials >= 2; }
    // With versus above 0 the plate is wanted even before the fighter is known, and Build stops if
    // that fighter is missing. Otherwise flag 0x20 or an absent fighter just drops the plate, with
    // no error.
    bool OpponentPlate() const { return versus > 0 || (!(flags & 0x20) && fighter[1].exists); }
    // x, y in the wide layout, halved in the 4:3 one.
    float Scaled(float v) const { return vga ? v * 0.5f : v; }
};

// Story facts of the current play scene: flag word, word 1 of the first
// enemy entry, kind and special enemies.
void ReadScene(SMatch* m) {
    // The scene number has to be stored first, since the count of special enemies at the end is
    // asked for that number.
    m->scene = PlayScene::GetCurrentNo();
    m->kind = PlayScene::GetCurrentKind();
    m->flags = PlayScene::GetCurrentFlags();
    const SPlaySceneEntry* enemy = PlayScene::GetCurrentEnemyEntry(0, 0);
    // An entry with a negative character counts as no enemy and gives word 0. Bit 0 of this word
    // later decides whether the opponent gets life gauges.
    m->enemyWord = enemy && enemy->character >= 0 ? enemy->variation : 0;
    m->specials = PlayScene::CountSpecialEnemies(m->scene);
}

// A scene outside the table gives kind 0. The group is still created then, because Build decides
// that by scene flag 8 and not by this answer.
int32_t MissionGroupKind(int32_t scene) {
    switch (scene) {
        case 6:
        case 94:
            return 1;
        case 120:
            return 2;
        case 10:
        case 98:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

// Takes effect at the next question about a fighter, as Fighters() looks the pointer up each time.
// Hand the returned pointer back in to restore the earlier source.
const SHudBuildFighters* HudSetBuildFighters(const SHudBuildFighters* fighters) {
    const SHudBuildFighters* old = g_Fighters;
    g_Fighters = fighters;
    return old;
}

SHudBuildFighter HudGetBuildFighter(int32_t player) { return Fighters().get(player); }

int32_t HudGetCharaKind(int32_t type) {
    switch (type) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 4;
        case 4:
            return 5;
        case 5:
            return 6;
        case 6:
            return 7;
        case 7:
            return 9;
        case 8:
            return 13;
        case 9:
            return 8;
        case 10:
            // The one type whose plate needs more than the type: the status word of player 1's
            // fighter splits it, 2 giving 11 and other values 10.
            return HudGetBuildFighter(1).csdWord420 == 2 ? 11 : 10;
        default:
            return 2;
    }
}

// The answer serves as index twice, into the bullet icon table of TCSprBullet and into kPlaces
// below, so all three must change together. Types not listed share slot 0.
int32_t HudGetCharaSlot(int32_t type) {
    switch (type) {
        case 2:
            return 1;
        case 3:
            return 2;
        case 5:
            return 3;
        case 6:
            return 4;
        default:
            return 0;
    }
}

// Only x and y are halved in the 4:3 layout, z stays 3000: slot 1 stands at (174, 137), or at (87,
// 68.5) in 4:3. A slot outside 0 to 4 gives the origin with z 0.
xgVec3 HudGetCharaPlacement(int32_t slot) {
    static const float kPlaces[5][2] = {{160, 129}, {174, 137}, {154, 135}, {164, 137}, {174, 140}};
    if (slot < 0 || slot > 4) return xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    const float half = CBackupMgr::IsVgaLayout() ? 0.5f : 1.0f;
    return xgVec3{kPlaces[slot][0] * half, kPlaces[slot][1] * half, 3000.0f, 1.0f};
}

// Returns 1 once built and 0 on failure. Each check that can fail comes before the first Create,
// so a refused build leaves no half-made HUD behind; a new check belongs up there too.
int32_t CHudMgr::Build() {
    CNetLinkData* link = CNetLinkData::Get();
    if (!link) {
        KoPrintError("[CHudMgr] no link data block: HUD not built\n");
        return 0;
    }
    SMatch m;
    AppGetScreenSize(&m.width, &m.height);
    m.vga = CBackupMgr::IsVgaLayout() != 0;
    m.shared = link->shared0;
    // The cast keeps the sign: a byte of 0xFF reads as -1, not 255, and so fails the versus > 0
    // tests.
    m.versus = static_cast<int8_t>(m.shared[2]);
    if (m.Story()) ReadScene(&m);
    for (int32_t p = 0; p < 3; ++p) m.fighter[p] = HudGetBuildFighter(p);
    // The opponent plates read the fighters of players 1 and 2.
    const bool needOpponent = m.versus > 0;
    // The same two conditions guard the third plate further down, so a fighter missing there is
    // caught here.
    const bool needThird = m.OpponentPlate() && m.ThirdSet();
    if ((needOpponent && !m.fighter[1].exists) || (needThird && !m.fighter[2].exists)) {
        // If player 1's fighter exists, the failed test can only be the one for player 2, so the
        // message names the right player.
        KoPrintError("[CHudMgr] the fighter of player %d is missing: HUD not built\n", m.fighter[1].exists ? 2 : 1);
        return 0;
    }
    const float W = static_cast<float>(m.width);
    const float H = static_cast<float>(m.height);

    // 1-2. The stage timer and its display.
    int32_t limit = 60;
    if (m.Story()) {
        const SPlaySceneDesc* desc = PlayScene::GetDesc(m.scene);
        // Whole division drops the remainder: a time of 5430 gives 90, and so does 5459. A scene
        // without a description gets 0, while a match outside story keeps the 60 set above.
        limit = desc ? desc->time / 60 : 0;
    }
    // A test run's time cap holds here too (the play root set it first).
    GameTimerSetLimit(static_cast<float>(AppCapSceneTime(limit)));
    GameTimerStop();
    const int32_t timerRecord[2] = {1, 0};
    m_Timer = TCSprTimer::Create(this, SHudPlace{0.0f, 0.0f, 2000.0f}, timerRecord, 1);
    m_Lists[LIST_TIMER].Append(m_Timer);

    // 3. The character-state displays of players 1 and 0, in no list.
    TCSprChstate::Create(this, SHudPlace{0.0f, 0.0f, 3000.0f}, 1);
    TCSprChstate::Create(this, SHudPlace{0.0f, 0.0f, 3000.0f}, 0);

    // 4. The sight.
    OverlaySetVisible(1);
    OverlaySetValueB(1);

    // 5. Operation guides, kept by kinds 1, 2, 0, 3, 4, 5, 6; listed 0 to 6.
    const float guideY = m.vga ? H * 0.8463542f : 650.0f;
    // The 4:3 height factor is 650 / 768, so the guides keep their relative height: a screen 480
    // high puts them at 406.25.
    const SHudPlace left{m.vga ? 85.0f : 170.0f, guideY, 5000.0f};
    const SHudPlace right{W - (m.vga ? 85.0f : 170.0f), guideY, 5000.0f};
    for (int32_t kind = 0; kind <= 6; ++kind) {
        // Kinds 1 to 5 share the one place on the right; kind 0 stands alone on the left and kind
        // 6 at the origin.
        const SHudPlace place = kind == 0 ? left : kind == 6 ? SHudPlace{0.0f, 0.0f, 5000.0f} : right;
        TCSprMove* guide = TCSprMove::Create(this, place, kind);
        // Slot and kind differ only for the first three: kind 0 goes to slot 2, kind 1 to slot 0,
        // kind 2 to slot 1. The list keeps plain kind order.
        static const int32_t kSlotOfKind[7] = {2, 0, 1, 3, 4, 5, 6};
        m_Guides[kSlotOfKind[kind]] = guide;
        m_Lists[LIST_GUIDES].Append(guide);
    }

    // 6. Banners; the slots hold kinds 26, 0, 22, 23, 1, 20, 25, 27.
    struct SBanner {
        int32_t kind;
        SHudPlace place;
        int32_t slot;  // -1 list only
    };
    // Row order is the order of creation and of the list, and is independent of the slot column.
    // Kinds 2, 24 and 8 have no slot, so here they are kept by the list alone. Kind 1 is centred
    // by whole division, so an odd width loses its half.
    const SBanner banners[] = {
        {0, {0.0f, 0.0f, 5000.0f}, 1},
        {2, {0.0f, 0.0f, 5000.0f}, -1},
        {22, {0.0f, m.vga ? -110.0f : -220.0f, 5000.0f}, 2},
        {23, {0.0f, 0.0f, 5000.0f}, 3},
        {25, {0.0f, 0.0f, 5000.0f}, 6},
        {26, {0.0f, 0.0f, 5000.0f}, 0},
        {24, {0.0f, 0.0f, 5000.0f}, -1},
        {8, {0.0f, 0.0f, 3000.0f}, -1},
        {1, {static_cast<float>(m.width / 2), static_cast<float>(m.height / 2), 3000.0f}, 4},
        {20, {0.0f, 0.0f, 3000.0f}, 5},
        {27, {0.0f, 0.0f, 3000.0f}, 7},
    };
    for (const SBanner& b : banners) {
        TCSprBanner* banner = TCSprBanner::Create(this, b.place, b.kind);
        if (b.slot >= 0) m_Banners[b.slot] = banner;
        m_Lists[LIST_BANNERS].Append(banner);
    }

    // 7. Life gauges: player 0's set, then the opponent's, then a third set
    // for the second special enemy.
    int32_t gaugeSlot = 0;
    // Slots fill in call order: player 0's set takes 0 to 3, the opponent's 4 to 8, the third 9 to
    // 13, so the array needs room for 14. A slot does not name a kind (kind 11 sits in 7 and in
    // 12); look gauges up by GetKind, as HudSetLifeGaugeValue does.
    auto gauge = [&](int32_t kind, float x, float y, float z, int32_t opponent) {
        const int32_t record[5] = {kind, 0, 0, 0, 0};
        TCSprLifeGauge* g = TCSprLifeGauge::Create(this, SHudPlace{x, y, z}, record, opponent);
        m_Gauges[gaugeSlot++] = g;
        m_Lists[LIST_GAUGES].Append(g);
    };
    gauge(2, 0.0f, 0.0f, 3000.0f, 0);
    gauge(4, 0.0f, 0.0f, 7000.0f, 0);
    gauge(6, 0.0f, 0.0f, 5000.0f, 0);
    gauge(8, 0.0f, 0.0f, 3100.0f, 0);
    // An odd enemy word in story means no opponent gauges, and that fighter's damage is switched
    // off with them. This test comes first: scene flag 0x20 also drops the gauges but leaves
    // damage alone, so with both set damage is still switched off.
    if (m.Story() && (m.enemyWord & 1)) {
        if (m.fighter[1].exists) Fighters().disableDamage(1);
    } else if (!(m.Story() && (m.flags & 0x20))) {
        gauge(3, 0.0f, 0.0f, 3000.0f, 0);
        gauge(5, 0.0f, 0.0f, 7000.0f, 0);
        gauge(7, 0.0f, 0.0f, 5010.0f, 0);
        gauge(11, 0.0f, 0.0f, 5000.0f, 0);
        gauge(9, 0.0f, 0.0f, 3100.0f, 0);
        if (m.ThirdSet()) {
            // The third set repeats the opponent's kinds 50 to the right and 50 down (25 in 4:3)
            // so the two do not cover each other; the last argument 2 tells them apart.
            const float xy = m.Scaled(50.0f);
            gauge(3, xy, xy, 3000.0f, 2);
            gauge(5, xy, xy, 7000.0f, 2);
            gauge(7, xy, xy, 5001.0f, 2);
            gauge(11, xy, xy, 5000.0f, 2);
            gauge(9, xy, xy, 3100.0f, 2);
        }
    }

    // 8. Side plates: swapped and apart on cabinet 1; plate B only with a
    // second cabinet's game (S byte 6).
    HudElementList& plates = m_Lists[LIST_PLATES];
    // Slots: 0 player 0, 1 the opponent, 2 the second special enemy, 3 and 4 the side plates. The
    // list also takes the bullet row and the mission group, so it can't be indexed by plate slot.
    auto plate = [&](int32_t slot, float x, float y, float z, int32_t kind, int32_t index) {
        m_Plates[slot] = TCSprCharaPlate::Create(this, xgVec3{x, y, z, 1.0f}, kind, index);
        plates.Append(m_Plates[slot]);
        return m_Plates[slot];
    };
    const bool cabinet1 = CBackupMgr::GetCabinetId() == 1;
    // On cabinet 1 the kinds trade places and slot 3 moves 1105 to the left, slot 4 as far to the
    // right (552.5 in 4:3). On other cabinets both stand at x 0.
    const float apart = cabinet1 ? m.Scaled(1105.0f) : 0.0f;
    plate(3, -apart, 0.0f, 3000.0f, cabinet1 ? 3 : 2, 0);
    if (m.shared[6] != 0) plate(4, apart, 0.0f, 3000.0f, cabinet1 ? 2 : 3, 0);

    // 9. Player 0's plate and bullet row.
    if (m.fighter[0].exists) {
        // One character type gives two unrelated numbers, the plate picture and the bullet slot.
        // Type 3 has plate 4 but slot 2, which puts its bullet row at (154, 135).
        plate(0, m.Scaled(90.0f), m.Scaled(117.0f), 5000.0f, 4, HudGetCharaKind(m.fighter[0].charaType));
        const int32_t slot = HudGetCharaSlot(m.fighter[0].charaType);
        const xgVec3 at = HudGetCharaPlacement(slot);
        m_Bullet = TCSprBullet::Create(this, SHudPlace{at.x, at.y, at.z}, slot);
        plates.Append(m_Bullet);
    }

    // 10. The opponent's plate; beside a second special enemy both shrink
    // and part.
    if (m.OpponentPlate()) {
        // Mirrors player 0's plate, measured from the right edge: on a 4:3 screen 640 wide, x is
        // 640 - 45 = 595 and y 58.5.
        const float x = W - m.Scaled(90.0f);
        const float y = m.Scaled(117.0f);
        TCSprCharaPlate* p1 = plate(1, x, y, 5000.0f, 5, HudGetCharaKind(m.fighter[1].charaType));
        if (m.ThirdSet()) {
            if (p1) {
                p1->SetScale(0.7f);
                // In the wide layout this plate goes to y 77 and the second enemy's to y 147, with
                // x 50 apart, so the two shrunken plates stand on a diagonal.
                p1->SetPosition(x - m.Scaled(25.0f), y - m.Scaled(40.0f), 5000.0f, 1.0f);
            }
            // Made at the opponent's own spot and then moved. The check at the top has already
            // made sure that player 2's fighter exists.
            if (TCSprCharaPlate* p2 = plate(2, x, y, 5000.0f, 5, HudGetCharaKind(m.fighter[2].charaType))) {
                p2->SetScale(0.7f);
                p2->SetPosition(x + m.Scaled(25.0f), y + m.Scaled(30.0f), 5000.0f, 1.0f);
            }
        }
    }

    // 11-12. Win symbol in versus; mission gauge and group in story.
    if (!m.Story()) {
        m_WinSymbol = TCSprWinSymbol::Create(this, xgVec3{0.0f, 0.0f, 3000.0f, 1.0f}, 0);
        if (m_WinSymbol) {
            // Bytes 16 and 17 of the shared record are the wins of sides 0 and 1, so a new symbol
            // starts from the counts held there.
            m_WinSymbol->SetWinCount(m.shared[16], 0);
            m_WinSymbol->SetWinCount(m.shared[17], 1);
        }
        m_Lists[LIST_SCORE].Append(m_WinSymbol);
    } else {
        // A scene of kind 4 has no mission gauge, and HudMissionGaugeSet then has nothing to
        // change.
        if (m.kind != 4) {
            m_MissionGauge = TCSprMissionGauge::Create(this, xgVec3{0.0f, 0.0f, 3000.0f, 1.0f}, 0, m.shared[20],
                                                       GameState::GetMaxMissionPoint());
            m_Lists[LIST_SCORE].Append(m_MissionGauge);
        }
        // Independent of the gauge, so a scene can have both. The group goes into the plates'
        // list, so call-in group 2 shows and hides it, while the gauge follows group 5.
        if (m.flags & 8) {
            m_MissionGroup =
                TCSprMissionGroup::Create(this, xgVec3{0.0f, 0.0f, 3000.0f, 1.0f}, MissionGroupKind(m.scene));
            plates.Append(m_MissionGroup);
        }
    }
    return 1;
}
