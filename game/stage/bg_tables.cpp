/*
 * Supplies the stage data: model lists, one row and a set of collider lists per stage kind, the
 * story overrides, and the factory's floor plan and speed steps. The constant defaults stay
 * untouched; BgGetStageRow and BgGetCollLists hand out working copies, filled on first use, and
 * BgApplyOverrides edits those copies in place. An edit stays until something writes over it, so
 * the tables after an override depend on the calls before it, and BgRestoreTables brings back the
 * defaults. Factory and door names act as identities: they are compared by address, so lists and
 * lookups must use the same constants.
 */
#include "game/stage/bg_tables.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// The names the factory shift and the ship's door test compare by pointer.
constexpr char kFactoryA[] = "BG_FACTORY_A";
constexpr char kFactoryPlaneA[] = "BG_FACTORY_PLANE_A";
constexpr char kFactoryB[] = "BG_FACTORY_B";
constexpr char kFactoryPlaneB[] = "BG_FACTORY_PLANE_B";
constexpr char kFactoryPartsB[] = "BG_FACTORY_PARTS_B";
constexpr char kFactoryC[] = "BG_FACTORY_C";
constexpr char kFactoryPlaneC[] = "BG_FACTORY_PLANE_C";
constexpr char kFactoryD[] = "BG_FACTORY_D";
constexpr char kFactoryPlaneD[] = "BG_FACTORY_PLANE_D";
constexpr char kFactoryC1[] = "BG_FACTORY_C1";
constexpr char kFactoryPlaneC1[] = "BG_FACTORY_PLANE_C1";
constexpr char kFactoryC2[] = "BG_FACTORY_C2";
constexpr char kFactoryPlaneC2[] = "BG_FACTORY_PLANE_C2";
constexpr char kFactoryB1[] = "BG_FACTORY_B1";
constexpr char kFactoryPlaneB1[] = "BG_FACTORY_PLANE_B1";
constexpr char kFactoryPartsB1[] = "BG_FACTORY_PARTS_B1";
constexpr char kShipSky[] = "BG_SHIP_SKY";
constexpr char kShipMap[] = "BG_SHIP_MAP";
constexpr char kShipDoor[] = "BG_SHIP_TOBIRA";
constexpr char kJapan01[] = "BG_JAPAN01";
constexpr char kJapanFloor[] = "BG_JAPAN_YUKA";
constexpr char kBoss[] = "BG_BOSS";
constexpr char kCeilingGlass[] = "BG_TENJOU_GLASS";
constexpr char kCeilingFrame[] = "BG_TENJOU_WAKU";
constexpr char kWindow[] = "BG_MADO";
constexpr char kBossFloor[] = "BG_YUKA";
constexpr char kStatue[] = "BG_ZOU";
constexpr char kRail[] = "BG_TESURI";

// Records are placed by z only; x and y stay 0 and w 1. The shadow flag makes CBgStage draw the
// model as a shadow receiver, and the draw class becomes the render priority.
constexpr SBgModelRec At(int16_t entry, int32_t shadow, int32_t drawClass, const char* name, float z = 0.0f) {
    return SBgModelRec{entry, shadow, drawClass, name, {0.0f, 0.0f, z, 1.0f}};
}
// Readers stop at entry -1, so a list must end with this record. A list holding nothing else, such
// as kTutorial, is a stage without models.
constexpr SBgModelRec kEnd = SBgModelRec{-1, 0, 0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}};

constexpr SBgModelRec kWarehouse[] = {At(100, 0, 1, "BG"),
                                      At(101, 0, 1, "NIKAI"),
                                      At(109, 0, 1, "KABE"),
                                      At(113, 1, 1, "YUKA"),
                                      At(114, 1, 1, "YUKA_A"),
                                      At(112, 0, 1, "SOTO"),
                                      kEnd};
// The entries and their order match kWarehouse, since CBgStage draws the models loaded from the
// row by index. Only the shadow flags differ: record 1 gains it and record 4 loses it.
constexpr SBgModelRec kWarehouseDraw[] = {At(100, 0, 1, "BG"),
                                          At(101, 1, 1, "NIKAI"),
                                          At(109, 0, 1, "KABE"),
                                          At(113, 1, 1, "YUKA"),
                                          At(114, 0, 1, "YUKA_A"),
                                          At(112, 0, 1, "SOTO"),
                                          kEnd};
constexpr SBgModelRec kHongKong[] = {At(72, 1, 3, "BG_HONGKONG_A"),
                                     At(76, 1, 2, "BG_HONGKONG_B"),
                                     At(156, 0, 3, "BG_HONGKONG_C"),
                                     At(157, 0, 2, "BG_HONGKONG_D"),
                                     At(158, 0, 1, "BG_HONGKONG_D_OKU"),
                                     At(159, 0, 3, "BG_HONGKONG_E"),
                                     kEnd};
constexpr SBgModelRec kDesert[] = {At(3, 0, 1, "BG_DESERT"), At(11, 1, 1, "BG_DESERT_JIMEN"),
                                   At(20, 0, 1, "BG_DESERT_SKY"), At(19, 0, 1, "BG_DESERT_SHOP"), kEnd};
constexpr SBgModelRec kSubway[] = {At(71, 0, 1, "BG_SUBWAY_BG"), At(73, 1, 1, "BG_SUBWAY_YUKA"),
                                   At(72, 0, 1, "BG_SUBWAY_POSTER"), kEnd};
constexpr SBgModelRec kJapan[] = {At(38, 0, 1, kJapan01), At(46, 0, 1, "BG_JAPAN02"), At(47, 0, 1, "BG_JAPAN03"),
                                  At(48, 1, 1, kJapanFloor), kEnd};
constexpr SBgModelRec kBossStage[] = {At(103, 0, 2, kBoss),
                                      At(105, 0, 2, kCeilingGlass),
                                      At(109, 0, 2, kCeilingFrame),
                                      At(4, 0, 2, kWindow),
                                      At(7, 0, 2, "BG_HASHIRA"),
                                      At(110, 1, 1, kBossFloor),
                                      kEnd};
// Four segments lie 500 apart, each with its plane and any parts at the same z, so one shift moves
// them together. The shift of 2000 a loop is the length of all four: segment A goes from 500 to
// -1500, just behind D at -1000. CBgStage ties colliders to record numbers in this list.
constexpr SBgModelRec kFactory[] = {At(31, 0, 1, kFactoryA, 500.0f),        At(36, 0, 1, kFactoryPlaneA, 500.0f),
                                    At(31, 0, 1, kFactoryB, 0.0f),          At(37, 0, 1, kFactoryPlaneB, 0.0f),
                                    At(34, 0, 1, kFactoryPartsB, 0.0f),     At(32, 0, 1, kFactoryC, -500.0f),
                                    At(38, 0, 1, kFactoryPlaneC, -500.0f),  At(33, 0, 1, kFactoryD, -1000.0f),
                                    At(38, 0, 1, kFactoryPlaneD, -1000.0f), kEnd};
// The two skies must come first: CBgStage scrolls records 0 and 1, hides record 0 until a flash
// and puts the records from 2 on the deck.
constexpr SBgModelRec kShip[] = {At(5, 0, 1, kShipSky), At(4, 0, 1, kShipSky), At(52, 0, 1, kShipMap),
                                 At(94, 0, 1, kShipDoor), kEnd};
constexpr SBgModelRec kTestStage[] = {At(2, 0, 1, "SKY"), At(6, 0, 1, "JIMEN"), At(7, 0, 1, "JIMEN_E"),
                                      At(8, 0, 1, "JIMEN_F"), kEnd};
constexpr SBgModelRec kTutorial[] = {kEnd};

// Three segments of 500 make the loop 1500 long: C1 goes from 500 to -1000, just behind C2 at
// -500. The names with a digit are separate constants, so that BgFactoryPartOfName can tell them
// from the segments that loop by 2000.
constexpr SBgModelRec kFactory1500[] = {At(32, 0, 1, kFactoryC1, 500.0f),       At(38, 0, 1, kFactoryPlaneC1, 500.0f),
                                        At(31, 0, 1, kFactoryB1, 0.0f),         At(37, 0, 1, kFactoryPlaneB1, 0.0f),
                                        At(34, 0, 1, kFactoryPartsB1, 0.0f),    At(32, 0, 1, kFactoryC2, -500.0f),
                                        At(38, 0, 1, kFactoryPlaneC2, -500.0f), kEnd};
constexpr SBgModelRec kFactoryFour[] = {
    At(33, 0, 1, kFactoryA, 500.0f),    At(38, 0, 1, kFactoryPlaneA, 500.0f),   At(32, 0, 1, kFactoryB, 0.0f),
    At(38, 0, 1, kFactoryPlaneB, 0.0f), At(33, 0, 1, kFactoryC, -500.0f),       At(38, 0, 1, kFactoryPlaneC, -500.0f),
    At(32, 0, 1, kFactoryD, -1000.0f),  At(38, 0, 1, kFactoryPlaneD, -1000.0f), kEnd};
constexpr SBgModelRec kJapanShort[] = {At(38, 0, 1, kJapan01), At(48, 1, 1, kJapanFloor), kEnd};
constexpr SBgModelRec kShipNoDoor[] = {At(5, 0, 1, kShipSky), At(4, 0, 1, kShipSky), At(52, 0, 1, kShipMap), kEnd};
constexpr SBgModelRec kBossA[] = {
    At(103, 0, 2, kBoss), At(105, 0, 2, kCeilingGlass), At(109, 0, 2, kCeilingFrame), At(4, 0, 2, kWindow),
    At(2, 0, 2, kStatue), At(8, 0, 2, kRail),           At(110, 1, 1, kBossFloor),    kEnd};
// Ceiling glass and frame lead here, unlike in kBossA; CBgStage hides records 0 and 1 in story
// scenes of kind 9 while the sub index is negative.
constexpr SBgModelRec kBossB[] = {
    At(3, 0, 2, kCeilingGlass), At(108, 0, 2, kCeilingFrame), At(103, 0, 2, kBoss), At(4, 0, 2, kWindow),
    At(111, 1, 1, kBossFloor),  At(8, 0, 1, kRail),           At(2, 0, 2, kStatue), kEnd};

// Indexed by stage kind. Kinds 0 and 8 start with the same bank and list but have separate working
// rows. Overrides replace the list and not the bank, so the entries of a replacement list are
// looked up in the row's own bank.
constexpr SBgStageRow kDefaultRows[BG_STAGE_KINDS] = {
    {475, kWarehouse}, {470, kHongKong}, {467, kDesert},    {477, kSubway},    {472, kJapan},   {464, kBossStage},
    {469, kFactory},   {474, kShip},     {475, kWarehouse}, {490, kTestStage}, {193, kTutorial}};

// Appends the end mark; the elements after it are zero, so a reader that missed the -1 would take
// 0 for an entry.
#define BG_LIST(...) \
    { __VA_ARGS__, -1 }
#define BG_NONE \
    { -1 }
constexpr SBgCollLists kDefaultLists[BG_STAGE_KINDS] = {
    {BG_LIST(372, 375), BG_LIST(374), BG_LIST(376), BG_LIST(373), -1},
    {BG_LIST(577, 630, 579, 647, 632), BG_LIST(608), BG_LIST(648), BG_LIST(620), 609},
    {BG_LIST(53), BG_NONE, BG_LIST(56), BG_LIST(63, 64), -1},
    {BG_LIST(239), BG_LIST(251), BG_LIST(351), BG_LIST(240), -1},
    {BG_LIST(136, 177, 179), BG_LIST(150, 165), BG_LIST(176), BG_LIST(153, 178, 180), -1},
    {BG_LIST(314), BG_LIST(315), BG_LIST(408, 407), BG_LIST(316), -1},
    {BG_LIST(132, 132, 132, 132, 141), BG_LIST(119, 119, 119, 119), BG_LIST(142, 142, 142, 142),
     BG_LIST(133, 133, 135, 135, 140), -1},
    {BG_LIST(247, 248), BG_LIST(245), BG_LIST(246), BG_LIST(249), -1},
    {BG_LIST(372, 375), BG_LIST(374), BG_LIST(376), BG_LIST(373), -1},
    {BG_LIST(20, 24, 25), BG_NONE, BG_NONE, BG_LIST(20, 24, 25), -1},
    {BG_LIST(9), BG_NONE, BG_NONE, BG_LIST(10), -1},
};
#undef BG_LIST
#undef BG_NONE

SBgStageRow g_Rows[BG_STAGE_KINDS] = {};
SBgCollLists g_Lists[BG_STAGE_KINDS] = {};
bool g_Restored = false;

void EnsureRestored() {
    if (!g_Restored) BgRestoreTables();
}

// A list := the given entries (at most BG_LIST_MAX), ended by -1.
template <size_t N>
void SetList(int32_t (&list)[BG_LIST_MAX + 1], const int32_t (&entries)[N]) {
    static_assert(N <= BG_LIST_MAX);
    // Elements past the new end mark keep their old values: writing 135, 133, 135 over 133, 133,
    // 135, 135, 140, -1 leaves 135, 133, 135, -1, 140, -1. Readers must stop at the first -1.
    for (size_t i = 0; i < N; ++i) list[i] = entries[i];
    list[N] = -1;
}

// Covers the lists of all stage kinds but no row, so a model list swapped in by an override stays.
void RestoreLists() { std::memcpy(g_Lists, kDefaultLists, sizeof g_Lists); }

bool In(int32_t n, std::initializer_list<int32_t> set) {
    for (int32_t v : set)
        if (v == n) return true;
    return false;
}

// The story overrides by play-scene number; unlisted scenes restore the
// lists.
void ApplySceneOverride(int32_t kind, int32_t scene, SBgOverrideResult* out) {
    // The first match wins and writes only what it names. Other lists keep what an earlier call
    // left: on the same kind, scene 13 sets group1 and leaves the shot list as scene 12 set it.
    SBgStageRow& row = g_Rows[kind];
    SBgCollLists& lists = g_Lists[kind];
    if (In(scene, {2, 24, 46, 68, 90, 112})) {
        SetList(lists.group1, {372});
    } else if (In(scene, {6, 94})) {
        SetList(lists.group1, {250});
        out->tiltFloors = 1;
    } else if (In(scene, {12, 100})) {
        SetList(lists.shot, {63});
    } else if (scene == 13) {
        SetList(lists.group1, {334});
    } else if (BgIsFactory1500Scene(scene)) {
        row.models = kFactory1500;
        // Three entries in each list, as kFactory1500 has three segments; the factory's default
        // lists hold four or five.
        SetList(lists.shot, {135, 133, 135});
        SetList(lists.group4, {119, 119, 119});
        SetList(lists.group8, {142, 142, 142});
    } else if (In(scene, {26, 72})) {
        SetList(lists.group4, {150});
    } else if (In(scene, {27, 52, 73, 96})) {
        row.models = kJapanShort;
        SetList(lists.group1, {136});
        SetList(lists.shot, {153});
    } else if (In(scene, {29, 20003})) {
        SetList(lists.group1, {577, 630, 579, 647, 632});
    } else if (In(scene, {30, 75})) {
        SetList(lists.group4, {631});
    } else if (BgIsFactoryFourScene(scene)) {
        row.models = kFactoryFour;
    } else if (In(scene, {70, 114})) {
        SetList(lists.group1, {250});
    } else if (In(scene, {71, 115})) {
        row.models = kShipNoDoor;
    } else if (In(scene, {78, 117})) {
        SetList(lists.group1, {330});
    } else if (In(scene, {79, 118})) {
        SetList(lists.group1, {332});
    } else {
        RestoreLists();
    }
}

}  // namespace

void BgRestoreTables() {
    std::memcpy(g_Rows, kDefaultRows, sizeof g_Rows);
    RestoreLists();
    g_Restored = true;
}

// Points into the working table, so an override made later shows through a pointer already held; a
// kind outside the table gives null.
const SBgStageRow* BgGetStageRow(int32_t kind) {
    if (kind < 0 || kind >= BG_STAGE_KINDS) return nullptr;
    EnsureRestored();
    return &g_Rows[kind];
}

const SBgStageRow* BgGetDefaultStageRow(int32_t kind) {
    return kind >= 0 && kind < BG_STAGE_KINDS ? &kDefaultRows[kind] : nullptr;
}

SBgCollLists* BgGetCollLists(int32_t kind) {
    if (kind < 0 || kind >= BG_STAGE_KINDS) return nullptr;
    EnsureRestored();
    return &g_Lists[kind];
}

const SBgCollLists* BgGetDefaultCollLists(int32_t kind) {
    return kind >= 0 && kind < BG_STAGE_KINDS ? &kDefaultLists[kind] : nullptr;
}

int32_t BgGetStoryArea(int32_t) { return -1; }

void BgApplyOverrides(int32_t kind, bool versus, int32_t sceneNo, int32_t sceneKind, SBgOverrideResult* out) {
    SBgOverrideResult result{};
    if (kind >= 0 && kind < BG_STAGE_KINDS) {
        EnsureRestored();
        if (versus) {
            // Versus play resets group1 for all kinds and leaves the other lists and the rows as
            // they stand.
            for (int32_t k = 0; k < BG_STAGE_KINDS; ++k)
                std::memcpy(g_Lists[k].group1, kDefaultLists[k].group1, sizeof g_Lists[k].group1);
        } else {
            ApplySceneOverride(kind, sceneNo, &result);
            // The boss variants follow the scene's kind whatever the stage.
            if (sceneKind == 8) {
                // Runs after the scene override, so the boss list wins over a model list chosen by
                // scene number, while other changes such as tilted floors stay.
                g_Rows[kind].models = kBossA;
                SetList(g_Lists[kind].group8, {407});
            } else if (sceneKind == 9 || sceneKind == 10) {
                g_Rows[kind].models = kBossB;
                SetList(g_Lists[kind].group8, {407});
            }
        }
    }
    if (out) *out = result;
}

const SBgModelRec* BgGetModelList(BgList list) {
    switch (list) {
        case BgList::Factory1500:
            return kFactory1500;
        case BgList::FactoryFour:
            return kFactoryFour;
        case BgList::JapanShort:
            return kJapanShort;
        case BgList::ShipNoDoor:
            return kShipNoDoor;
        case BgList::BossA:
            return kBossA;
        case BgList::BossB:
            return kBossB;
        case BgList::WarehouseDraw:
            return kWarehouseDraw;
        case BgList::Ship:
            return kShip;
    }
    return kTutorial;
}

int32_t BgFactoryPartOfName(const char* name) {
    // Addresses are compared, not text: a name spelled the same but stored elsewhere gives -1, and
    // so does null. Parts 0 to 3 loop by 2000 in CBgStage, parts 4 to 6 by 1500.
    if (name == kFactoryA || name == kFactoryPlaneA) return 0;
    if (name == kFactoryB || name == kFactoryPlaneB || name == kFactoryPartsB) return 1;
    if (name == kFactoryC || name == kFactoryPlaneC) return 2;
    if (name == kFactoryD || name == kFactoryPlaneD) return 3;
    if (name == kFactoryC1 || name == kFactoryPlaneC1) return 4;
    if (name == kFactoryC2 || name == kFactoryPlaneC2) return 5;
    if (name == kFactoryB1 || name == kFactoryPlaneB1 || name == kFactoryPartsB1) return 6;
    return -1;
}

bool BgIsShipDoor(const char* name) { return name == kShipDoor; }

// The overrides and the floor plan both ask here, which keeps the models and the loop code in
// step. BgGetSpeedSchedule holds its own scene numbers, so a scene added here needs an entry there
// too, or it has no schedule.
bool BgIsFactory1500Scene(int32_t sceneNo) { return In(sceneNo, {17, 60, 127}); }
bool BgIsFactoryFourScene(int32_t sceneNo) { return In(sceneNo, {38, 39, 61, 83, 105}); }

void BgGetFactoryPlan(bool versus, int32_t sceneNo, SBgFactoryPlan* out) {
    *out = SBgFactoryPlan{20.0f, 1, 0, {}, {}};
    auto add = [out](float z, int32_t firstPart, int32_t row, int32_t flag) {
        // One call lays two neighbouring parts at the same z with the same row and flag: a first
        // part of 6 at z 750 gives parts 6 and 7 there. Four calls make eight entries, which parts
        // and flags must have room for.
        for (int32_t part : {firstPart, firstPart + 1}) {
            out->parts[out->count] = SBgPartPlacement{{0.0f, 0.0f, z, 1.0f}, part, row};
            out->flags[out->count] = flag;
            ++out->count;
        }
    };
    // Tested first, so the scene number does not matter in versus play. A story scene in neither
    // factory group keeps the starting values with no parts added.
    if (versus) {
        out->loopCode = 4;
        add(750.0f, 6, 0, 0);
        add(-250.0f, 0, 1, 1);
        add(-250.0f, 0, 2, 0);
        add(-750.0f, 10, 3, 0);
    } else if (BgIsFactory1500Scene(sceneNo)) {
        // CBgSceneryLoopEffect takes code 3 of the floor as 1500 a loop and code 4 as 2000, so the
        // code must agree with the model list the override picks for the same scene.
        out->loopCode = 3;
        add(250.0f, 4, 1, 0);
        add(-250.0f, 2, 2, 0);
        add(-750.0f, 2, 2, 0);
        add(-1250.0f, 2, 2, 1);
    } else if (BgIsFactoryFourScene(sceneNo)) {
        out->speed = 17.0f;
        out->loopCode = 4;
        add(250.0f, 8, 0, 0);
        add(-250.0f, 10, 1, 0);
        add(-750.0f, 8, 2, 0);
        add(-1250.0f, 10, 3, 0);
    }
}

// Picks a table by versus play or scene number; without a match it returns null and a length of 0.
// The tables are static, so the returned pointer stays valid after the call, and the first numbers
// in each run downward.
const SBgSpeedStep* BgGetSpeedSchedule(bool versus, int32_t sceneNo, int32_t* length) {
    static constexpr SBgSpeedStep kVersus[] = {{61, 20.0f}, {55, 10.0f}, {47, 20.0f}, {40, 10.0f}, {32, 25.0f}};
    static constexpr SBgSpeedStep kScene17[] = {{26, 2.0f}, {21, 5.5f}, {10, 7.5f}};
    static constexpr SBgSpeedStep kScene60[] = {{26, 2.0f}, {21, 5.0f}, {10, 7.0f}};
    static constexpr SBgSpeedStep kScene38[] = {{31, 20.0f}, {29, 10.0f}};
    static constexpr SBgSpeedStep kScene39[] = {{21, 20.0f}, {13, 40.0f}, {7, 20.0f}};
    static constexpr SBgSpeedStep kScene61[] = {{21, 13.0f}, {8, 40.0f}, {2, 15.0f}};
    const SBgSpeedStep* steps = nullptr;
    int32_t n = 0;
    // Takes the array by reference so that its length is still known; std::size could not count a
    // plain pointer.
    auto pick = [&](const auto& table) {
        steps = table;
        n = int32_t(std::size(table));
    };
    if (versus)
        pick(kVersus);
    else if (sceneNo == 17)
        pick(kScene17);
    else if (sceneNo == 60 || sceneNo == 127)
        pick(kScene60);
    else if (In(sceneNo, {38, 83, 105}))
        pick(kScene38);
    else if (sceneNo == 39)
        pick(kScene39);
    else if (sceneNo == 61)
        pick(kScene61);
    if (length) *length = n;
    return steps;
}
