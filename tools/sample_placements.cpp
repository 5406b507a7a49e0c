#include "tools/sample_placements.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <set>

#include "game/flow/mid_event.h"
#include "game/state/play_scene.h"

std::vector<std::string> ToolSampleMxeFileNames() {
    std::set<std::string> names;
    const char* files[PLAY_SCENE_MAX_ENTITY_FILES];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, PLAY_SCENE_MAX_ENTITY_FILES, &count, files);
        for (int32_t i = 0; i < count; ++i) names.insert(files[i]);
    }
    for (int32_t area = 0; area < PLAY_SCENE_AREAS; ++area) {
        PlayScene::GetAreaEntityFiles(area, PLAY_SCENE_MAX_ENTITY_FILES, &count, files);
        for (int32_t i = 0; i < count; ++i) names.insert(files[i]);
    }
    // The tutorial's stage, which its director loads.
    names.insert("tutorial2.mxe");
    static const char* const kLayoutAreas[9] = {"stage_souko",   "pos_test",     "stage_hongkong",
                                                "stage_desert",  "stage_subway", "stage_ship",
                                                "stage_factory", "stage_japan",  "stage_boss"};
    for (const char* area : kLayoutAreas) {
        for (int i = 1; i <= 10; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s_%02d.mxe", area, i);
            names.insert(name);
        }
    }
    return {names.begin(), names.end()};
}

std::vector<uint8_t> ToolSampleMxeFile(const std::string& name) {
    ToolMxeWriter w;
    w.AddStaticModel(name);
    if (name == "crane.mxe") {
        const uint32_t block = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        w.AddEntity("CGimCrane", {block, w.AddDefinition(ToolMxeCraneSwitchBytes(1))});
    }
    if (name == "stage_desert_01.mxe") {
        // A car of each side and a pump of slot 1's chain.
        for (int32_t slot = 1; slot <= 2; ++slot) {
            ToolMxeBaseBlock base;
            base.position[0] = slot == 1 ? -40.0f : 40.0f;
            base.active = 1;
            base.word176 = 30;
            ToolMxeHideRecord hide;
            hide.slot = slot;
            hide.hideId = 1;
            w.AddEntity("CGimCar",
                        {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                         w.AddDefinition(ToolMxeCarBlockBytes({60, 0}))});
        }
        ToolMxeBaseBlock base;
        base.position[2] = 60.0f;
        base.active = 1;
        base.word176 = 20;
        ToolMxeHideRecord hide;
        hide.slot = 1;
        hide.hideId = 2;
        w.AddEntity("CGimPump",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                     w.AddDefinition(ToolMxePumpBlockBytes({100}))});
    }
    // The crowd of the desert's versus stage and of the story's mission
    // scene with target arrows (its second file): without it that mission
    // counted 00/00 and passed on the clock with nothing to shoot.
    if (name == "stage_desert_02.mxe" || name == "enemys.mxe") {
        w.AddEntity("CGimEnemys", {w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{})),
                                   w.AddDefinition(ToolMxeCrowdBlockBytes({1}))});
    }
    ToolAddSamplePropEntities(name, &w);
    if (name == "stage_hongkong_01.mxe") {
        for (int32_t form = 0; form <= 4; ++form) {
            ToolMxeBaseBlock base;
            base.position[0] = 60.0f * float(form);
            base.position[1] = 20.0f;
            base.active = 1;
            base.word176 = 30;
            ToolMxeHideRecord hide;
            hide.slot = form <= 2 ? 1 : 2;
            hide.hideId = static_cast<uint32_t>(form <= 2 ? form + 1 : form - 2);
            const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(base));
            const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(hide));
            const uint32_t b2 = w.AddDefinition(ToolMxeSignboardRecordBytes(ToolMxeSignboardRecord{form, 10}));
            w.AddEntity("CGimSignboard", {b0, b1, b2});
        }
    }
    ToolAddSampleMissionEntities(name, &w);
    // The subway's trains: {kind-list number, variant, x} each.
    auto trains = [&w](std::initializer_list<std::array<int32_t, 3>> list) {
        for (const auto& t : list) {
            ToolMxeBaseBlock base;
            base.kindList = t[0];
            base.position[0] = float(t[2]);
            w.AddEntity("CGimTrain", {w.AddDefinition(ToolMxeBaseBlockBytes(base)),
                                      w.AddDefinition(ToolMxeTrainBlockBytes({1000, t[1]}))});
        }
    };
    if (name == "mid_6_01_zp01.mxe") trains({{1, 0, 0}});                   // standing, breakable panes
    if (name == "mid_6_02_zp04.mxe") trains({{1, 5, 0}, {2, 2, 0}});        // passes with their blasts
    if (name == "mid_6_03_zp04_ex.mxe") trains({{1, 0, 0}, {2, 2, -200}});  // departing both ways
    if (name == kToolHongKongBombFile) {
        ToolMxeBaseBlock base;
        for (int i = 0; i < 3; ++i) base.position[i] = base.worldPosition[i] = kToolHongKongBombPosition[i];
        base.rotation[1] = kToolHongKongBombYaw;
        w.AddEntity("CGimHongkongBomb",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHongkongBombBlockBytes())});
    }
    if (name == "mid_8_01_zp01.mxe" || name == kToolArmLaneFile) {
        ToolMxeBaseBlock base;
        base.worldPosition[0] = 35.0f;
        base.worldPosition[1] = 10.0f;
        base.worldPosition[2] = -1000.0f;
        w.AddEntity("CGimFactoryArmTrapCtrl",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeArmTrapBlockBytes({0}))});
    }
    ToolAddSampleVersusCovers(name, &w);
    ToolAddSampleSceneCovers(name, &w);
    return w.Bytes();
}

namespace {

// The areas whose stage file has no covers of its own: a versus match there
// (and the ship's story scene) would leave both fighters at the origin.
bool TakesVersusCovers(const std::string& name) {
    return name == "stage_subway_01.mxe" || name == "stage_japan_01.mxe" || name == "stage_factory_01.mxe" ||
           name == "stage_ship_01.mxe";
}

}  // namespace

std::vector<ToolStoryStartCover> ToolSampleVersusCovers(const std::string& name) {
    if (!TakesVersusCovers(name)) return {};
    return {{1, 1, 0.0f, 0.0f, -kToolSampleSceneStandOffset}, kToolSampleRivalFirstCover};
}

bool ToolCoverLooksAlongZ(const ToolStoryStartCover& cover) { return (cover.slot == 1) != cover.looksBack; }

int32_t ToolSampleCoverHideType(const ToolStoryStartCover& cover) {
    if (cover.standOffset == 0) return 0;
    // The view's right: -x looking along +z, +x looking along -z.
    const bool standsRight = ToolCoverLooksAlongZ(cover) ? cover.standOffset < 0 : cover.standOffset > 0;
    return standsRight ? kToolCoverLeansSide0 : kToolCoverLeansSide1;
}

bool ToolIsFactoryStoryFile(const std::string& name) {
    return name == "mid_8_01_zp01.mxe" || name == "mid_8_01_zp02.mxe";
}

namespace {

// A hide position at the hide point, its stand point standOffset along x
// (its own block's distance), active, of the hide type; one that stays is
// of floor mode 2 (base word 188), which no moving floor carries.
void AddHidePosition(int32_t slot, uint32_t hideId, const float hide[3], int32_t standOffset, int32_t hideType,
                     ToolMxeWriter* w, bool stays = false) {
    ToolMxeBaseBlock b;
    for (int i = 0; i < 3; ++i) b.position[i] = b.worldPosition[i] = hide[i];
    b.active = 1;
    if (stays) b.word188 = 2;
    ToolMxeHideRecord r;
    for (int i = 0; i < 3; ++i) r.hidePoint[i] = r.standPoint[i] = hide[i];
    r.standPoint[0] += float(standOffset);
    r.slot = slot;
    r.hideId = hideId;
    r.hideType = hideType;
    w->AddEntity("CGimHidePosition",
                 {w->AddDefinition(ToolMxeBaseBlockBytes(b)), w->AddDefinition(ToolMxeHideRecordBytes(r)),
                  w->AddDefinition(ToolMxeHidePositionBlockBytes({standOffset}))});
}

// A cover on the floor, leaning out on its open side.
void AddCover(const ToolStoryStartCover& c, ToolMxeWriter* w) {
    const float hide[3] = {c.x, 0.0f, c.z};
    AddHidePosition(c.slot, c.hideId, hide, c.standOffset, ToolSampleCoverHideType(c), w, c.stays);
}

// A point of the boss stage. Of plain hide type: the boss's start base and
// its drones' aim points are no covers a fighter leans out of (the boss, a
// fighter, would have its side fixed by a lean type), and the player's two
// covers there have no crate for the shoulder camera to stand behind.
void AddBossStagePoint(const ToolBossStagePoint& p, ToolMxeWriter* w) {
    AddHidePosition(p.slot, p.hideId, p.hide, p.standOffset, 0, w);
}

}  // namespace

void ToolAddSampleVersusCovers(const std::string& name, ToolMxeWriter* w) {
    for (const ToolStoryStartCover& c : ToolSampleVersusCovers(name)) AddCover(c, w);
}

namespace {

bool IsStoryFirstFile(const std::string& name) {
    const char* files[PLAY_SCENE_MAX_ENTITY_FILES];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, PLAY_SCENE_MAX_ENTITY_FILES, &count, files);
        if (count > 0 && name == files[0]) return true;
    }
    return false;
}

bool IsBossSceneFile(const std::string& name) {
    return name == "mid_9_02.mxe" || name == "mid_9_03.mxe" || name == "mid_9_04.mxe";
}

}  // namespace

std::vector<ToolStoryStartCover> ToolSampleSceneCovers(const std::string& name) {
    if (!IsStoryFirstFile(name) || name == "tutorial1.mxe" || name == "mid_practice.mxe" ||
        name == "stage_souko_01.mxe" || name == "stage_boss_01.mxe" || IsBossSceneFile(name) ||
        !ToolSampleStoryCovers(name).empty())
        return {};
    // The ids the file has already (the versus covers, a mission's own).
    std::vector<ToolStoryStartCover> have = ToolSampleVersusCovers(name);
    if (name == "mid_3_03_zp01_ex.mxe") have.push_back({1, 1, 60.0f, -10.0f, -10});
    for (const ToolWindowCover& c : ToolSampleWindowCovers(name)) have.push_back({c.slot, c.hideId, 0.0f, 0.0f, 0});
    std::vector<ToolStoryStartCover> rows = ToolSampleSceneCoverRows();
    if (name == kToolBombCarFile || ToolIsDriveInCarFile(name)) {
        // The fixed-view scenes: the opponent's two covers inside the zoomed
        // picture (kToolBombCarOpponentCovers, kToolDriveInOpponentCovers).
        const bool driveIn = ToolIsDriveInCarFile(name);
        const ToolFixedViewCover* opponent = driveIn ? kToolDriveInOpponentCovers : kToolBombCarOpponentCovers;
        std::vector<ToolStoryStartCover> kept;
        for (const ToolStoryStartCover& c : rows)
            if (c.slot == 3 || (c.slot == 1 && (!driveIn || c.hideId <= kToolDriveInPlayerCovers))) kept.push_back(c);
        for (uint32_t id = 1; id <= 2; ++id)
            kept.push_back({2, id, opponent[id - 1].x, kToolSampleSceneCoverZ[1], opponent[id - 1].standOffset});
        rows = kept;
    }
    if (ToolIsFactoryStoryFile(name)) {
        // The rows turned round: the player behind the crates of the
        // opponents' row, the opponents nearer (ToolIsFactoryStoryFile).
        for (ToolStoryStartCover& c : rows) {
            const bool player = c.slot == 1;
            c.z = player ? kToolSampleSceneCoverZ[1] : kToolFactoryOpponentCoverZ;
            c.standOffset = -c.standOffset;
            c.looksBack = true;
            c.stays = player;
        }
    }
    if (name == kToolArmLaneFile) {
        // The player's covers in the arms' lanes, riding conveyor 1 down
        // the hall with it (kToolArmLaneFile).
        std::vector<ToolStoryStartCover> kept;
        for (const ToolStoryStartCover& c : rows)
            if (c.slot != 1) kept.push_back(c);
        for (uint32_t id = 1; id <= 2; ++id) {
            ToolStoryStartCover c{1, id, kToolArmLaneCoverX[id - 1], kToolSampleSceneCoverZ[1],
                                  kToolSampleSceneStandOffset};
            c.looksBack = true;
            kept.push_back(c);
        }
        rows = kept;
    }
    if (name == kToolCraneSceneFile || name == kToolWindowSceneFile) {
        for (ToolStoryStartCover& c : rows) {
            if (c.slot != 1) continue;
            c.z = name == kToolWindowSceneFile ? kToolWindowScenePlayerZ : kToolSampleSceneCoverZ[1];
            c.standOffset = -c.standOffset;
            c.looksBack = true;
        }
    }
    std::vector<ToolStoryStartCover> out;
    for (const ToolStoryStartCover& c : rows) {
        bool taken = false;
        for (const ToolStoryStartCover& h : have) taken = taken || (h.slot == c.slot && h.hideId == c.hideId);
        if (!taken) out.push_back(c);
    }
    return out;
}

int32_t ToolWindowOfCover(uint32_t hideId) {
    return int32_t((uint32_t(MID_EVENT_START_WINDOW) + hideId - 1) % uint32_t(MID_EVENT_WINDOWS));
}

std::vector<ToolWindowCover> ToolSampleWindowCovers(const std::string& name) {
    if (name != kToolWindowSceneFile) return {};
    std::vector<ToolWindowCover> covers;
    for (int32_t k = 0; k < MID_EVENT_WINDOWS; ++k) {
        const int32_t window = ToolWindowOfCover(uint32_t(k + 1));
        const SMidEventWindowRow* w = MidEventWindowRow(window);
        covers.push_back({2,
                          uint32_t(k + 1),
                          {w->centre.x, ToolShipWindowFloor(window / 5), w->centre.z},
                          kToolSampleSceneStandOffset});
    }
    return covers;
}

void ToolAddSampleSceneCovers(const std::string& name, ToolMxeWriter* w) {
    for (const ToolStoryStartCover& c : ToolSampleSceneCovers(name)) AddCover(c, w);
    // The window covers stand their fighter beside the window's middle, as
    // the rows do: they lean out on that side, into the opening.
    for (const ToolWindowCover& c : ToolSampleWindowCovers(name))
        AddHidePosition(c.slot, c.hideId, c.hide, c.standOffset,
                        ToolSampleCoverHideType({c.slot, c.hideId, c.hide[0], c.hide[2], c.standOffset}), w);
    // The boss scenes stand on the points of their boss's variant.
    if (IsBossSceneFile(name))
        for (const ToolBossStagePoint& p : ToolSampleBossStagePoints(ToolSampleBossSceneVariant(name)))
            AddBossStagePoint(p, w);
}

bool ToolIsBomberFile(const std::string& name) {
    for (const char* file : kToolBomberFiles)
        if (name == file) return true;
    return false;
}

bool ToolIsDriveInCarFile(const std::string& name) {
    for (const char* file : kToolDriveInCarFiles)
        if (name == file) return true;
    return false;
}

void ToolAddSampleMissionEntities(const std::string& name, ToolMxeWriter* w) {
    if (name == kToolBombCarFile || ToolIsDriveInCarFile(name)) {
        // The bomb car, and the drive-in scenes' car: nobody's cover (slot
        // 0, id 0), so that the player's shots can wreck it.
        ToolMxeBaseBlock base;
        for (int i = 0; i < 3; ++i) base.position[i] = base.worldPosition[i] = kToolBombCarPosition[i];
        base.rotation[1] = kToolBombCarYaw;
        base.active = 1;
        w->AddEntity("CGimCar", {w->AddDefinition(ToolMxeBaseBlockBytes(base)),
                                 w->AddDefinition(ToolMxeHideRecordBytes(ToolMxeHideRecord{})),
                                 w->AddDefinition(ToolMxeCarBlockBytes({TOOL_BOMB_CAR_HP, 0}))});
    }
    if (ToolIsBomberFile(name)) {
        ToolMxeBaseBlock base;
        for (int i = 0; i < 3; ++i) base.position[i] = base.worldPosition[i] = kToolBomberPosition[i];
        w->AddEntity("CGimBomberMan", {w->AddDefinition(ToolMxeBaseBlockBytes(base))});
    }
    if (name == kToolHostageFile) {
        ToolMxeBaseBlock base;
        for (int i = 0; i < 3; ++i) base.position[i] = kToolHostagePosition[i];
        w->AddEntity("CGimHostage", {w->AddDefinition(ToolMxeBaseBlockBytes(base))});
    }
    if (name == "mid_3_03_zp01_ex.mxe") {
        // The listing deck carries a landed case down towards -x: dropped on
        // the picture's left, it crosses the picture before it leaves it.
        ToolMxeBaseBlock dropper;
        dropper.position[0] = kToolCaseDropperX;
        dropper.position[1] = kToolCaseDropperY;
        dropper.position[2] = 40.0f;
        dropper.word188 = 1;  // schedule 0
        w->AddEntity("CGimCase",
                     {w->AddDefinition(ToolMxeBaseBlockBytes(dropper)), w->AddDefinition(ToolMxeHpBlockBytes({10}))});
        w->AddEntity("CGimBoat", {w->AddDefinition(ToolMxeBaseBlockBytes({})),
                                  w->AddDefinition(ToolMxeHpVariantBlockBytes({100, 0}))});
        ToolMxeBaseBlock box;
        box.position[0] = box.worldPosition[0] = 60.0f;  // where the cover finds it
        box.active = 1;
        box.kindList = 1;  // the player's side: its own cover's box, not a target
        w->AddEntity("CGimIronBox", {w->AddDefinition(ToolMxeBaseBlockBytes(box)),
                                     w->AddDefinition(ToolMxePropBlockBytes({100, 20}))});
        ToolMxeBaseBlock cover = box;
        cover.kindList = 0;
        cover.position[2] = -10.0f;
        ToolMxeHideRecord hide;
        hide.hidePoint[0] = hide.standPoint[0] = 60.0f;
        hide.hidePoint[2] = -10.0f;
        hide.standPoint[2] = -20.0f;
        hide.slot = 1;
        hide.hideId = 1;
        w->AddEntity("CGimHidePosition",
                     {w->AddDefinition(ToolMxeBaseBlockBytes(cover)), w->AddDefinition(ToolMxeHideRecordBytes(hide)),
                      w->AddDefinition(ToolMxeHidePositionBlockBytes({-10}))});
    }
    if (name == "mid_3_02_zp04.mxe") {
        ToolMxeBaseBlock base;
        base.position[2] = 30.0f;
        w->AddEntity("CGimShipBomb",
                     {w->AddDefinition(ToolMxeBaseBlockBytes(base)), w->AddDefinition(ToolMxeHpBlockBytes({10}))});
    }
}

std::vector<uint8_t> ToolSampleWarehouseMxe(const std::string& description) {
    ToolMxeWriter w;
    w.AddStaticModel(description);
    auto base = [&](float x, float z, int32_t breakable) {
        ToolMxeBaseBlock b;
        b.position[0] = x;
        b.position[2] = z;
        b.breakable = breakable;
        b.active = 1;
        b.word176 = 30;  // blast damage
        return w.AddDefinition(ToolMxeBaseBlockBytes(b));
    };
    // Slot 1's stand points lie before their covers, slot 2's behind.
    auto hide = [&](float x, float z, int32_t slot, uint32_t id) {
        ToolMxeHideRecord r;
        r.hidePoint[0] = x;
        r.hidePoint[2] = z;
        r.standPoint[0] = x;
        r.standPoint[2] = slot == 2 ? z + 10.0f : z - 10.0f;
        r.slot = slot;
        r.hideId = id;
        return w.AddDefinition(ToolMxeHideRecordBytes(r));
    };
    w.AddEntity("CGimRockWall",
                {base(0.0f, 60.0f, 1), hide(0.0f, 60.0f, 0, 0), w.AddDefinition(ToolMxeHpVariantBlockBytes({100, 0}))});
    for (float x : {-40.0f, 40.0f})
        w.AddEntity("CGimDrum",
                    {base(x, 30.0f, 1), hide(x, 30.0f, 0, 0), w.AddDefinition(ToolMxeDrumBlockBytes({20}))});
    ToolMxeDummyBlock dummy;
    dummy.hp = 10;
    dummy.countsShots = 1;
    w.AddEntity("CGimDummy",
                {base(80.0f, 60.0f, 1), hide(80.0f, 60.0f, 0, 0), w.AddDefinition(ToolMxeDummyBlockBytes(dummy))});
    // The chain: ids 1 to 3 of fighter slot 1, the first where the ship's
    // wooden box stands in its own file (the box's bank is the ship stage's,
    // which the warehouse never loads).
    const float chain[3] = {-80.0f, -40.0f, 0.0f};
    for (uint32_t id = 1; id <= 3; ++id) {
        const float x = chain[id - 1];
        w.AddEntity("CGimHidePosition",
                    {base(x, 10.0f, 0), hide(x, 10.0f, 1, id), w.AddDefinition(ToolMxeHidePositionBlockBytes({-10}))});
    }
    // The rival's chain (a versus match's second fighter): ids 1 to 3 of
    // slot 2 across the floor, facing the first.
    const float rival[3] = {-40.0f, 0.0f, 40.0f};
    for (uint32_t id = 1; id <= 3; ++id) {
        const float x = rival[id - 1];
        w.AddEntity("CGimHidePosition",
                    {base(x, 150.0f, 0), hide(x, 150.0f, 2, id), w.AddDefinition(ToolMxeHidePositionBlockBytes({10}))});
    }
    return w.Bytes();
}

std::vector<uint8_t> ToolSampleTutorialMxe(const std::string& description) {
    ToolMxeWriter w;
    w.AddStaticModel(description);
    auto base = [&](float x, float z, int32_t breakable) {
        ToolMxeBaseBlock b;
        b.position[0] = b.worldPosition[0] = x;
        b.position[2] = b.worldPosition[2] = z;
        b.breakable = breakable;
        b.active = 1;
        return w.AddDefinition(ToolMxeBaseBlockBytes(b));
    };
    // Covers face along z: the player's (slot 1) stand before theirs, the
    // rival's (slot 2) behind theirs.
    auto hide = [&](float x, float z, int32_t slot, uint32_t id) {
        ToolMxeHideRecord r;
        r.hidePoint[0] = r.standPoint[0] = x;
        r.hidePoint[2] = z;
        r.standPoint[2] = slot == 1 ? z - 10.0f : z + 10.0f;
        r.slot = slot;
        r.hideId = id;
        return w.AddDefinition(ToolMxeHideRecordBytes(r));
    };
    if (description == "tutorial1.mxe") {
        // The player's covers are in the scene's own file: the player is
        // made with it, and a fighter notes only the covers its slot had
        // then.
        for (uint32_t id = 1; id <= 2; ++id) {
            const float x = kSampleTutorialPlayerCoverX[id - 1];
            w.AddEntity("CGimHidePosition", {base(x, 0.0f, 0), hide(x, 0.0f, 1, id),
                                             w.AddDefinition(ToolMxeHidePositionBlockBytes({-10}))});
        }
        return w.Bytes();
    }
    // The rival's first cover is the breakable tutorial wall (variant 3)
    // that the scenery lesson has the player shoot away.
    const ToolMxeHpVariantBlock wall{TOOL_SAMPLE_TUTORIAL_WALL_HP, 3};
    w.AddEntity("CGimRockWall",
                {base(0.0f, 150.0f, 1), hide(0.0f, 150.0f, 2, 1), w.AddDefinition(ToolMxeHpVariantBlockBytes(wall))});
    // Its second cover lies farther from the origin than the wall: a
    // fighter made without a cover takes the nearest one of its slot, and
    // the rival must start at the wall.
    w.AddEntity("CGimHidePosition", {base(kSampleTutorialRivalCover2[0], kSampleTutorialRivalCover2[1], 0),
                                     hide(kSampleTutorialRivalCover2[0], kSampleTutorialRivalCover2[1], 2, 2),
                                     w.AddDefinition(ToolMxeHidePositionBlockBytes({10}))});
    // Beside the player's second cover, a small wall of the kind that
    // starts unmarked (variant 4): the surprise lesson marks every gimmick,
    // and only then does that cover count as one under fire, which the
    // player notes (a fighter notes each cover once).
    const ToolMxeHpVariantBlock target{TOOL_SAMPLE_TUTORIAL_TARGET_HP, 4};
    w.AddEntity("CGimRockWall", {base(kSampleTutorialTarget[0], kSampleTutorialTarget[1], 1), hide(0.0f, 0.0f, 0, 0),
                                 w.AddDefinition(ToolMxeHpVariantBlockBytes(target))});
    return w.Bytes();
}

std::vector<uint8_t> ToolSampleStoryStartMxe(const std::string& description) {
    ToolMxeWriter w;
    w.AddStaticModel(description);
    // Hide positions only: nothing breaks, so every run finds the same
    // covers where the fighters start.
    for (const ToolStoryStartCover& c : ToolSampleStoryCovers(description)) AddCover(c, &w);
    return w.Bytes();
}

std::vector<ToolStoryStartCover> ToolSampleStoryCovers(const std::string& name) {
    if (name == "mid_0_01.mxe" || name == "mid_0_02.mxe")
        return {{1, 1, kToolSampleSceneCoverX[1], 0.0f, -kToolSampleSceneStandOffset},
                {1, 2, 0.0f, 0.0f, -kToolSampleSceneStandOffset},
                {1, 3, 0.0f, 0.0f, -kToolSampleSceneStandOffset},
                kToolSampleRivalFirstCover};
    if (name == kToolChaseFile) {
        std::vector<ToolStoryStartCover> covers = {kToolChasePlayerCover};
        float x = kToolChaseFirstCoverX, z = kToolChaseRowZ;
        for (uint32_t id = 1; id <= kToolChaseCovers; ++id) {
            covers.push_back({2, id, x, z, 0});
            if (x < kToolChaseLastCoverX)
                x += kToolChaseCoverStep;
            else
                z += kToolChaseCoverStep;
        }
        return covers;
    }
    return {};
}

std::vector<ToolBossStagePoint> ToolSampleBossStagePoints(int32_t variant) {
    // Variant 2 flies on the far side of the origin (its move points at
    // negative z): its scene is variant 0's mirrored in z.
    const float side = variant == 2 ? -1.0f : 1.0f;
    const float startHeight = variant == 2 ? 55.0f : 30.0f;
    std::vector<ToolBossStagePoint> points;
    points.push_back({2, SAMPLE_BOSS_START_ID, {0.0f, startHeight, side * (variant == 2 ? 165.0f : 110.0f)}, 10});
    for (uint32_t id = 1; id <= 6; ++id)
        points.push_back({2, id, {-50.0f + 20.0f * float(id - 1), 20.0f, side * 60.0f}, 10});
    // The opponent's covers stand at x = 0 and 20, near the plane x = 20
    // that the satellite laser aims into. In the scenes of variants 0 and 2,
    // whose camera looks well below the boss, they stand back from the
    // boss's move points so that the whole boss shows from them, also when
    // a hit on the reeling boss narrows the view.
    const float coverZ = -side * ToolSampleBossSceneCoverBack(variant);
    points.push_back({1, 1, {10.0f, 0.0f, coverZ}, -10});
    points.push_back({1, 2, {30.0f, 0.0f, coverZ}, -10});
    return points;
}

float ToolSampleBossSceneCoverBack(int32_t variant) {
    // Variant 0's start point is low (30) and near (110): from there its
    // head climbs highest in the picture.
    if (variant == 0) return 100.0f;
    if (variant == 2) return 70.0f;
    return 0.0f;
}

int32_t ToolSampleBossSceneVariant(const std::string& name) {
    if (name == "mid_9_02.mxe") return 0;
    if (name == "mid_9_03.mxe") return 1;
    if (name == "mid_9_04.mxe") return 2;
    return -1;
}

std::vector<uint8_t> ToolSampleBossStageMxe(const std::string& description) {
    ToolMxeWriter w;
    w.AddStaticModel(description);
    for (const ToolBossStagePoint& p : ToolSampleBossStagePoints(-1)) AddBossStagePoint(p, &w);
    return w.Bytes();
}

bool ToolMakeSampleMxe(const std::string& fsFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(fsFolder) / "MxTestData";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "sample placement files: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    for (const std::string& name : ToolSampleMxeFileNames()) {
        const fs::path path = folder / name;
        const std::vector<uint8_t> bytes = name == "stage_souko_01.mxe"  ? ToolSampleWarehouseMxe(name)
                                           : name == "stage_boss_01.mxe" ? ToolSampleBossStageMxe(name)
                                           : name == "tutorial1.mxe" || name == "tutorial2.mxe"
                                               ? ToolSampleTutorialMxe(name)
                                           : !ToolSampleStoryCovers(name).empty() ? ToolSampleStoryStartMxe(name)
                                                                                  : ToolSampleMxeFile(name);
        // A file that already holds these bytes is left alone; an older
        // sample's file is brought up to date.
        if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
            std::vector<uint8_t> current(bytes.size());
            FILE* f = std::fopen(path.c_str(), "rb");
            const bool same =
                f && std::fread(current.data(), 1, current.size(), f) == current.size() && current == bytes;
            if (f) std::fclose(f);
            if (same) continue;
        }
        if (!ToolWriteMxeFile(path.string(), bytes)) {
            std::fprintf(stderr, "sample placement files: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
