#include "tools/sample_stage_banks.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "game/flow/mid_event.h"
#include "game/stage/bg_tables.h"
#include "game/stage/gim_bg_part.h"
#include "game/stage/gim_crane.h"
#include "game/stage/gim_drum.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_train.h"
#include "game/stage/gim_wall_window.h"
#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_material_motion.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_placements.h"
#include "tools/sample_stage_props.h"
#include "tools/effect_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// The item layout is taken from the classes' own tables where they publish
// them, so that the sample banks hold what the classes read.

std::vector<uint8_t> BoxModel(uint32_t nodes = 4) { return XggldWriteModelFile(XggldMakeBoxFigure(nodes)); }

// The box figure's motion cut to frames 0 to last, played once.
std::vector<uint8_t> ShortMotion(float last) {
    XggldMotionWriter m = XggldMakeBoxFigureMotion();
    m.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    m.SetRange(0.0f, last);
    return XggldWriteMotionFile(m);
}

std::vector<uint8_t> BoxMesh(ToolCollPoint min, ToolCollPoint max) {
    return ToolWriteCollMesh(ToolCollMeshBox(min, max));
}
// A box of side 20 standing on the floor at the origin.
std::vector<uint8_t> FloorBox() { return BoxMesh({-10.0f, 0.0f, -10.0f}, {10.0f, 20.0f, 10.0f}); }
// The box figure's own bounds (BoxModel: unit boxes at the origin, 1.5 above
// it and 1.5 to either side): the collider of a prop drawn as the figure, so
// that a shot stops where the prop shows and nowhere else.
std::vector<uint8_t> PropBox() { return BoxMesh({-2.0f, -0.5f, -0.5f}, {2.0f, 2.0f, 0.5f}); }

}  // namespace

void ToolAddSampleShipWindowWall(std::vector<XggldShadedBox>* boxes) {
    auto add = [&](float x0, float y0, float z0, float x1, float y1, float z1, uint8_t r, uint8_t g, uint8_t b) {
        boxes->push_back({{x0, y0, z0}, {x1, y1, z1}, {r, g, b}});
    };
    const SMidEventWindowRow* first = MidEventWindowRow(0);
    const SMidEventWindowRow* last = MidEventWindowRow(MID_EVENT_WINDOWS - 1);
    const float left = first->firstPivot.x - kToolShipWindowPost, right = last->secondPivot.x + kToolShipWindowPost;
    const float front = first->firstPivot.z, back = front - kToolShipWallThickness;
    const float top = last->firstPivot.y + kToolShipWindowTop + kToolShipWindowBand;
    // The room behind the windows: its back wall and a floor under each row.
    add(left, 0.0f, kToolShipShelfBack - 1.0f, right, top, kToolShipShelfBack, 45, 50, 60);
    for (int32_t row = 0; row < MID_EVENT_WINDOWS / 5; ++row) {
        const float floor = ToolShipWindowFloor(row);
        add(left, floor - 1.0f, kToolShipShelfBack, right, floor, ToolShipWindowFloorFront(), 110, 100, 90);
    }
    // The facade: bands between the rows and posts between the columns.
    float below = 0.0f;
    for (int32_t row = 0; row < MID_EVENT_WINDOWS / 5; ++row) {
        const float sill = ToolShipWindowSill(row), lintel = sill + kToolShipWindowHeight;
        if (sill > below) add(left, below, back, right, sill, front, 185, 190, 200);
        float post = left;
        for (int32_t column = 0; column < 5; ++column) {
            const SMidEventWindowRow* w = MidEventWindowRow(row * 5 + column);
            add(post, sill, back, w->firstPivot.x, lintel, front, 185, 190, 200);
            post = w->secondPivot.x;
        }
        add(post, sill, back, right, lintel, front, 185, 190, 200);
        below = lintel;
    }
    add(left, below, back, right, top, front, 185, 190, 200);
}

float ToolHostageTargetX(int32_t i) { return kToolHostageTargetStep * (float(i) - 3.0f); }

void ToolHostageTargetBoard(int32_t i, ToolCollPoint* low, ToolCollPoint* high) {
    const float x = ToolHostageTargetX(i);
    *low = {x - kToolHostageTargetHalfWidth, kToolHostageBoardBottom, -0.3f};
    *high = {x + kToolHostageTargetHalfWidth, kToolHostageTargetHeight, 0.3f};
}

void ToolSampleCoverCrate(const ToolStoryStartCover& c, ToolCollPoint* low, ToolCollPoint* high) {
    const float towards = c.slot == 1 ? 1.0f : -1.0f;
    const float z = c.z + kToolCoverCrateGap * towards;
    *low = {c.x - kToolCoverCrateHalfWidth, 0.0f, z - 0.6f};
    *high = {c.x + kToolCoverCrateHalfWidth, kToolCoverCrateHeight, z + 0.6f};
}

bool ToolSampleRoomIsOpenAlongZ(int32_t bank) { return bank == 469; }

std::vector<ToolStoryStartCover> ToolSampleRoomCrateCovers(int32_t bank) {
    std::vector<ToolStoryStartCover> covers;
    for (const ToolStoryStartCover& c : ToolSampleSceneCoverRows())
        if (bank != 469 || c.slot == 2) covers.push_back(c);
    if (bank == 474)
        for (const ToolStoryStartCover& c : ToolSampleSceneCovers(kToolWindowSceneFile))
            if (c.slot == 1) covers.push_back(c);
    return covers;
}

void ToolTutorialWallPiecePlace(int32_t node, ToolCollPoint* place) {
    const int32_t i = node - 1;
    const int32_t column = i % kToolTutorialWallColumns, row = i / kToolTutorialWallColumns;
    *place = {kToolTutorialWallEnd - (float(column) + 0.5f) * kToolTutorialWallStep,
              kToolTutorialWallBrick / 2.0f + float(row) * kToolTutorialWallStep, kToolTutorialWallFront};
}

void ToolTutorialWallBounds(ToolCollPoint* low, ToolCollPoint* high) {
    const int32_t rows = GIM_ROCK_WALL_MAX_PIECES / kToolTutorialWallColumns;
    // A little round every brick, and further out in front.
    const float half = kToolTutorialWallBrick / 2.0f + 0.05f;
    ToolCollPoint first, last;
    ToolTutorialWallPiecePlace(1, &first);
    ToolTutorialWallPiecePlace(kToolTutorialWallColumns * rows, &last);
    // The bricks run from the wall's end towards -x.
    *low = {last.x - half, 0.0f, kToolTutorialWallFront - half - 0.2f};
    *high = {first.x + half, last.y + half, kToolTutorialWallFront + half};
}

std::vector<XggldShadedBox> ToolSampleStageRoomBoxes(int32_t bank, bool crates) {
    // The area's ground colour; walls and crates are shades of it.
    uint8_t ground[3] = {150, 140, 120};
    switch (bank) {
        case 470:
            ground[0] = 90, ground[1] = 130, ground[2] = 135;
            break;  // Hong Kong street
        case 467:
            ground[0] = 205, ground[1] = 170, ground[2] = 110;
            break;  // desert sand
        case 477:
            ground[0] = 105, ground[1] = 115, ground[2] = 100;
            break;  // subway platform
        case 472:
            ground[0] = 170, ground[1] = 125, ground[2] = 80;
            break;  // Japanese wooden floor
        case 464:
            ground[0] = 175, ground[1] = 170, ground[2] = 185;
            break;  // boss hall marble
        case 469:
            ground[0] = 120, ground[1] = 125, ground[2] = 135;
            break;  // factory steel
        case 474:
            ground[0] = 70, ground[1] = 90, ground[2] = 130;
            break;  // ship's deck
        default:
            break;  // warehouse concrete
    }
    auto scaled = [&](float k, XggldShadedBox* b) {
        for (int i = 0; i < 3; ++i) b->rgb[i] = static_cast<uint8_t>(std::min(255.0f, ground[i] * k));
    };
    std::vector<XggldShadedBox> boxes;
    auto add = [&](float x0, float y0, float z0, float x1, float y1, float z1, float k) {
        XggldShadedBox b{{x0, y0, z0}, {x1, y1, z1}, {0, 0, 0}};
        scaled(k, &b);
        boxes.push_back(b);
    };
    // The floor slab the colliders stand on (top at y = 0), with darker
    // stripes every 10 along z and x so that distance reads.
    add(-250, -10, -250, 250, 0, 250, 1.0f);
    for (float z = -240; z <= 240; z += 10) add(-250, 0, z - 0.2f, 250, 0.02f, z + 0.2f, 0.7f);
    for (float x = -240; x <= 240; x += 10) add(x - 0.2f, 0, -250, x + 0.2f, 0.02f, 250, 0.8f);
    // The shell walls round it, darker, with a band at eye height, and a
    // ceiling: no view inside the room meets the empty clear colour. The
    // factory's room is a segment of its hall (ToolSampleRoomIsOpenAlongZ):
    // no walls across its ends.
    constexpr float kEdge = 250, kThick = 10, kHigh = 200;
    const bool open = ToolSampleRoomIsOpenAlongZ(bank);
    if (!open) {
        add(-kEdge - kThick, -10, kEdge, kEdge + kThick, kHigh, kEdge + kThick, 0.6f);
        add(-kEdge - kThick, -10, -kEdge - kThick, kEdge + kThick, kHigh, -kEdge, 0.6f);
    }
    add(-kEdge - kThick, -10, -kEdge, -kEdge, kHigh, kEdge, 0.5f);
    add(kEdge, -10, -kEdge, kEdge + kThick, kHigh, kEdge, 0.5f);
    add(-kEdge - kThick, kHigh, -kEdge - kThick, kEdge + kThick, kHigh + 10, kEdge + kThick, 0.3f);  // ceiling
    if (!open) add(-kEdge, 20, kEdge - 1, kEdge, 30, kEdge, 0.35f);
    add(-kEdge, 20, -kEdge, -kEdge + 1, 30, kEdge, 0.35f);
    add(kEdge - 1, 20, -kEdge, kEdge, 30, kEdge, 0.35f);
    if (bank == 474) ToolAddSampleShipWindowWall(&boxes);
    // A crate on the far side of every cover of the story scenes' rows
    // (seen from the cover's own fighter), as the shot mesh has it.
    for (const ToolStoryStartCover& c : crates ? ToolSampleRoomCrateCovers(bank) : std::vector<ToolStoryStartCover>{}) {
        ToolCollPoint low, high;
        ToolSampleCoverCrate(c, &low, &high);
        XggldShadedBox crate{{low.x, low.y, low.z}, {high.x, high.y, high.z}, {0, 0, 0}};
        crate.rgb[0] = 150, crate.rgb[1] = 95, crate.rgb[2] = 45;  // wooden crates on every stage
        boxes.push_back(crate);
    }
    return boxes;
}

XggldModelWriter ToolSampleStageRoom(int32_t bank, bool crates) {
    return XggldMakeShadedBoxes(ToolSampleStageRoomBoxes(bank, crates));
}

bool ToolPutStageQuadEffects(ToolBankAssembly* a, size_t count, const char* source) {
    // As small as the fighters' flashes: the sample's props are a few units wide.
    ToolAbda abda = ToolSimpleQuadEffect(kSampleFighterEffectSize, kSampleFighterEffectSize, 0.0f, 60.0f);
    while (abda.effects.size() < count) abda.effects.push_back(abda.effects[0]);
    std::vector<ToolAbrsItem> items(1);
    ToolDdsDesc white;
    white.width = white.height = 8;
    items[0].data = ToolAbrsItemBlock("DDS ", ToolWriteDds(white, {std::vector<uint32_t>(64, 0xFFFFFFFFu)}));
    return a->Put(0, "ABDA", ToolWriteAbda(abda), source) && a->Put(1, "ABRS", ToolWriteAbrs(items), source);
}

namespace {

// --- Rock walls -------------------------------------------------------------
// The wall model is the box figure with a node for every piece: node 0 at
// the origin, 1 above it, 2 at +1.5 along x, every further node 1.5 further
// along -x. A piece's collider is a unit box at its node, a little deeper
// than the wall's own collider so that a shot there meets the piece first.

constexpr uint32_t kWallNodes = GIM_ROCK_WALL_MAX_PIECES + 1;
constexpr int32_t kTutorialWall = 3;

ToolCollPoint NodePlace(int32_t variant, int32_t node) {
    if (variant == kTutorialWall && node > 0) {
        ToolCollPoint c;
        ToolTutorialWallPiecePlace(node, &c);
        return c;
    }
    if (node == 1) return {0.0f, 1.5f, 0.0f};
    if (node == 2) return {1.5f, 0.0f, 0.0f};
    return {node <= 0 ? 0.0f : -1.5f * float(node - 2), 0.0f, 0.0f};
}

// A piece's mesh: a unit box at its node, deeper than the wall's own; the
// tutorial wall's pieces are their bricks, inside the wall's mesh (its shots
// meet the wall itself, which takes their whole damage; the pieces fall in
// its blast).
std::vector<uint8_t> PieceMesh(int32_t variant, int32_t node) {
    const ToolCollPoint c = NodePlace(variant, node);
    if (variant == kTutorialWall) {
        const float h = kToolTutorialWallBrick / 2.0f;
        return BoxMesh({c.x - h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z + h});
    }
    return BoxMesh({c.x - 0.5f, c.y - 0.5f, -0.75f}, {c.x + 0.5f, c.y + 0.5f, 0.75f});
}

std::vector<uint8_t> WallMesh(int32_t variant, int32_t pieces) {
    if (variant == kTutorialWall) {
        ToolCollPoint low, high;
        ToolTutorialWallBounds(&low, &high);
        return BoxMesh(low, high);
    }
    const float left = NodePlace(variant, pieces + 1).x - 0.5f;
    return BoxMesh({left, -0.5f, -0.5f}, {2.0f, 2.0f, 0.5f});
}

// The tutorial wall as a brick wall of its pieces, one colour, and a
// darker one once it is damaged.
std::vector<uint8_t> TutorialWallModel(bool damaged) {
    std::vector<std::array<float, 3>> places(kWallNodes);
    for (uint32_t node = 1; node < kWallNodes; ++node) {
        const ToolCollPoint c = NodePlace(kTutorialWall, int32_t(node));
        places[node] = {c.x, c.y, c.z};
    }
    const uint8_t* rgb = damaged ? kToolTutorialWallDamagedRgb : kToolTutorialWallRgb;
    return XggldWriteModelFile(XggldMakeBoxFigure(places, kToolTutorialWallBrick, rgb));
}

bool PutRockWalls(int32_t bank, ToolBankAssembly* a) {
    const char* source = "CGimRockWall";
    for (int32_t variant = 0; variant < GIM_ROCK_WALL_VARIANTS; ++variant) {
        const SGimRockWallVariant* v = GimRockWallVariant(variant);
        if (!v || v->bank != bank) continue;
        const bool tutorial = variant == kTutorialWall;
        a->PutModel(v->wallModel, tutorial ? TutorialWallModel(false) : BoxModel(kWallNodes), source);
        if (v->damagedModel >= 0)
            a->PutModel(v->damagedModel, tutorial ? TutorialWallModel(true) : BoxModel(kWallNodes), source);
        if (tutorial) {
            a->PutModel(78, BoxModel(), source);  // the tutorial wall's second model
            // The tutorial's cover mark, drawn on the rival's cover while
            // the scenery lesson's first message asks the player to look at
            // it: a yellow arrow standing over the cover, pointing down at
            // it, tall enough to read at the rival's distance (a default
            // figure there was a few pixels under the rival).
            auto box = [](float x0, float y0, float x1, float y1) {
                return XggldShadedBox{{x0, y0, -0.6f}, {x1, y1, 0.6f}, {250, 210, 40}};  // yellow
            };
            a->PutModel(
                77,
                XggldWriteModelFile(XggldMakeShadedBoxes({box(-0.6f, 7.0f, 0.6f, 13.0f), box(-2.6f, 5.8f, 2.6f, 7.0f),
                                                          box(-1.7f, 4.7f, 1.7f, 5.8f), box(-0.9f, 3.8f, 0.9f, 4.7f)})),
                "CTutorial2");
        }
        for (int32_t item : {v->shotItem, v->bodyItem, v->stageItem})
            if (item >= 0 && !a->Put(item, "MCDB", WallMesh(variant, v->pieces), source)) return false;
        if (variant == 4 && !a->Put(384, "MCDB", WallMesh(variant, v->pieces), source)) return false;
        for (int32_t i = 0; i < v->pieces; ++i) {
            const SGimRockWallRow* row = GimRockWallRow(variant, i);
            a->PutModel(row->model, BoxModel(), source);
            if (!a->Put(row->motion, "HMOT", ShortMotion(30.0f), source)) return false;
            if (row->collision > 0 && !a->Put(row->collision, "MCDB", PieceMesh(variant, row->node), source))
                return false;
        }
    }
    return true;
}

// --- Drums ------------------------------------------------------------------

// A falling drum's motion lasts past its burst frame and its last bounce.
float DrumFallLength(const SGimDrumMotion& row) {
    int32_t last = row.burst;
    for (int32_t i = 0; i < row.bounceCount; ++i) last = std::max(last, row.bounces[i]);
    return float(last + 30);
}

bool PutDrums(int32_t bank, ToolBankAssembly* a) {
    const char* source = "CGimDrum";
    for (int32_t stage : {0, 3, 6}) {
        SGimDrumStage s;
        if (!GimDrumStageOf(stage, &s) || s.bank != bank) continue;
        a->PutModel(s.fallModel, BoxModel(), source);
        a->PutModel(6, BoxModel(), source);  // plain
        a->PutModel(8, BoxModel(), source);  // play-scene kind 12
        for (int32_t item : {s.collision1, s.collision2})
            if (!a->Put(item, "MCDB", PropBox(), source)) return false;
        for (int32_t r = 0; r < GIM_DRUM_MOTION_ROWS; ++r) {
            const SGimDrumMotion* row = GimDrumMotion(r);
            if (!a->Put(row->motion, "HMOT", ShortMotion(DrumFallLength(*row)), source)) return false;
        }
        if (bank == 475) {
            a->PutModel(7, BoxModel(), source);  // debris
            if (!a->Put(127, "HMOT", ShortMotion(30.0f), source)) return false;
        }
    }
    return true;
}

// The practice course's three lesson markers (models 115-117).
bool PutPracticeMarkers(ToolBankAssembly* a) {
    for (int32_t model : {115, 116, 117}) a->PutModel(model, BoxModel(), "CPracticeCourse");
    return true;
}

// The dent: model 0 (entry 1) the box figure, its morph target (entry 2)
// pressing the top of every node's box down to its middle.
bool PutDentedBox(ToolBankAssembly* a) {
    const char* source = "CGimDrum";
    XggldMorphTargetWriter targets(1);
    std::vector<uint8_t> positions(8 * 12);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.0f : -0.5f, (i & 4) ? 0.5f : -0.5f};
        std::memcpy(&positions[12 * size_t(i)], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, positions);
    a->SetModelStart(1);
    a->PutModel(0, BoxModel(), source);
    return a->Put(2, "HMRT", XggldWriteMorphTargetFile(targets), source);
}

// --- Valves, pipes, boxes and cardboard -------------------------------------

bool PutWarehouseProps(ToolBankAssembly* a) {
    a->PutModel(124, BoxModel(), "CGimVulve");
    a->PutModel(98, BoxModel(), "CGimVulve");
    a->PutModel(99, BoxModel(), "CGimVulvePipe");
    a->PutModel(107, BoxModel(), "CGimCardBoard");
    a->PutModel(108, BoxModel(), "CGimCardBoard");
    return a->Put(166, "HMOT", ShortMotion(30.0f), "CGimVulve") && a->Put(294, "MCDB", PropBox(), "CGimVulve") &&
           a->Put(295, "MCDB", BoxMesh({-2.0f, -0.5f, -0.5f}, {2.0f, 3.0f, 0.5f}), "CGimVulve") &&
           a->Put(371, "MCDB", PropBox(), "CGimVulvePipe") && a->Put(298, "MCDB", PropBox(), "CGimCardBoard") &&
           a->Put(299, "MCDB", PropBox(), "CGimCardBoard");
}

// The stage models: effects 0-11 (they carry 2 to 7 and break with 11),
// templates 44-49 among 0-49 (the mission's models, put first, keep their
// numbers), shot colliders 237-242.
bool PutShipStageModels(ToolBankAssembly* a) {
    const char* source = "CGimStageModel";
    if (!ToolPutStageQuadEffects(a, 12, source)) return false;
    for (int32_t model = 0; model < 50; ++model) a->PutModel(model, BoxModel(), source);
    for (int32_t item = 237; item <= 242; ++item)
        if (!a->Put(item, "MCDB", PropBox(), source)) return false;
    return true;
}

bool PutShipProps(ToolBankAssembly* a) {
    const char* source = "CGimWoodenBox";
    for (int32_t model : {50, 51, 53}) a->PutModel(model, BoxModel(), source);
    return a->Put(104, "HMOT", ShortMotion(30.0f), source) && a->Put(243, "MCDB", PropBox(), source) &&
           a->Put(244, "MCDB", BoxMesh({-2.0f, -0.5f, -0.5f}, {2.0f, 0.5f, 0.5f}), source);
}

// The ship's window wall: the door models (54-93, two a window) and the
// doors' colliders, each a leaf 16 high reaching from its pivot halfway
// across the window (251 to +x from the first pivot, 252 to -x from the
// second).
bool PutShipWindows(ToolBankAssembly* a) {
    const char* source = "TMidEventWindow";
    const SMidEventWindowRow* row = MidEventWindowRow(0);
    const float half = (row->secondPivot.x - row->firstPivot.x) / 2.0f;
    const float bottom = kToolShipWindowBottom, top = kToolShipWindowTop;
    // The leaves as they are drawn: shutters of the window's opening (the
    // facade of the ship's room), with a darker frame so that an open one
    // reads against the wall.
    auto leaf = [&](float x0, float x1) {
        std::vector<XggldShadedBox> boxes;
        boxes.push_back({{x0, bottom, -0.5f}, {x1, top, 0.5f}, {150, 70, 40}});
        boxes.push_back({{x0, bottom, 0.5f}, {x1, bottom + 1.0f, 0.8f}, {80, 40, 25}});
        boxes.push_back({{x0, top - 1.0f, 0.5f}, {x1, top, 0.8f}, {80, 40, 25}});
        return XggldWriteModelFile(XggldMakeShadedBoxes(boxes));
    };
    const std::vector<uint8_t> firstLeaf = leaf(0.0f, half), secondLeaf = leaf(-half, 0.0f);
    for (int32_t i = 0; i < MID_EVENT_WINDOWS; ++i) {
        const SMidEventWindowRow* w = MidEventWindowRow(i);
        a->PutModel(w->firstModel, firstLeaf, source);
        a->PutModel(w->secondModel, secondLeaf, source);
    }
    return a->Put(MID_EVENT_FIRST_COLLIDER, "MCDB", BoxMesh({0.0f, bottom, -1.0f}, {half, top, 1.0f}), source) &&
           a->Put(MID_EVENT_SECOND_COLLIDER, "MCDB", BoxMesh({-half, bottom, -1.0f}, {0.0f, top, 1.0f}), source);
}

// The ship's case: a brown leather case filling its body's box
// (kToolShipCaseLow, kToolShipCaseHigh) with a handle on its top edge and
// two brass latches on its front; broken, the lid stands open from the
// bottom half.
std::vector<XggldShadedBox> ShipCaseBoxes(bool broken) {
    const float* lo = kToolShipCaseLow;
    const float* hi = kToolShipCaseHigh;
    const uint8_t leather[3] = {110, 65, 30}, dark[3] = {60, 35, 15}, brass[3] = {225, 185, 60};
    auto box = [](float x0, float y0, float z0, float x1, float y1, float z1, const uint8_t* rgb) {
        return XggldShadedBox{{x0, y0, z0}, {x1, y1, z1}, {rgb[0], rgb[1], rgb[2]}};
    };
    const float middle = 0.5f * (lo[2] + hi[2]);
    std::vector<XggldShadedBox> boxes;
    if (broken) {
        // The bottom half, and the lid turned up over its top edge.
        boxes.push_back(box(lo[0], lo[1], lo[2], hi[0], hi[1], middle, leather));
        boxes.push_back(
            box(lo[0], hi[1], lo[2], hi[0], hi[1] + 0.6f * (hi[1] - lo[1]), lo[2] + (hi[2] - middle), dark));
        return boxes;
    }
    boxes.push_back(box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], leather));
    // The seam round the middle, the handle and the latches.
    boxes.push_back(
        box(lo[0] - 0.05f, lo[1] - 0.05f, middle - 0.1f, hi[0] + 0.05f, hi[1] + 0.05f, middle + 0.1f, dark));
    boxes.push_back(box(-1.5f, hi[1], middle - 0.25f, 1.5f, hi[1] + 0.9f, middle + 0.25f, dark));
    for (const float x : {-3.0f, 3.0f})
        boxes.push_back(box(x - 0.4f, hi[1] - 1.2f, hi[2], x + 0.4f, hi[1] - 0.4f, hi[2] + 0.1f, brass));
    return boxes;
}

// The ship's mission objects: the case (model 0, broken 3 with its break
// motion 101, mesh 204), the bomb (model 1, mesh 205), the iron box (model
// 2, mesh 206), the piece (model 6, blended, mesh 207) and the boats' hulls and
// hangers (models 13-25, meshes 212-224). The bomb and the iron box sit on
// their origin.
bool PutShipMission(ToolBankAssembly* a) {
    const char* source = "CGimShipMission";
    a->PutModel(0, XggldWriteModelFile(XggldMakeShadedBoxes(ShipCaseBoxes(false))), source);
    a->PutModel(3, XggldWriteModelFile(XggldMakeShadedBoxes(ShipCaseBoxes(true))), source);
    for (int32_t model : {1, 2}) a->PutModel(model, BoxModel(), source);
    // The piece fades out by its alpha: its materials blend.
    a->PutModel(6, XggldWriteModelFile(XggldMakeBoxFigure(4, 1.5f, true)), source);
    for (int32_t model = 13; model <= 25; ++model) a->PutModel(model, BoxModel(), source);
    if (!a->Put(101, "HMOT", ShortMotion(30.0f), source)) return false;
    const std::vector<uint8_t> box = BoxMesh({-5.0f, -4.0f, -5.0f}, {5.0f, 4.0f, 5.0f});
    for (int32_t item : {204, 205, 206, 207})
        if (!a->Put(item, "MCDB", box, source)) return false;
    for (int32_t item = 212; item <= 224; ++item)
        if (!a->Put(item, "MCDB", box, source)) return false;
    return true;
}

// The Japan stage's hostage targets (models 17-23 and 31-37, dying motions
// 59-65, meshes 158-164 round each target's place) and the bomber's bomb
// (model 0).
bool PutJapanMission(ToolBankAssembly* a) {
    const char* source = "CGimHostage";
    // The bomb: a dark round-edged body with a red band and a lit fuse,
    // within its shot capsule (radius 2.5) and within the two units round
    // its point that the test trace's sight probe takes an object's
    // surface to lie in (a bomb of half-width 2 read as hidden by itself).
    a->PutModel(
        0,
        XggldWriteModelFile(XggldMakeShadedBoxes({{{-1.5f, -1.2f, -1.2f}, {1.5f, 1.2f, 1.2f}, {35, 35, 40}},
                                                  {{-1.2f, -1.5f, -1.2f}, {1.2f, 1.5f, 1.2f}, {35, 35, 40}},
                                                  {{-1.2f, -1.2f, -1.5f}, {1.2f, 1.2f, 1.5f}, {35, 35, 40}},
                                                  {{-1.6f, -0.3f, -1.6f}, {1.6f, 0.3f, 1.6f}, {210, 30, 25}},
                                                  {{-0.25f, 1.5f, -0.25f}, {0.25f, 2.3f, 0.25f}, {250, 200, 40}}})),
        "CGimBomberMan");
    // Each target a board on a post where its collider stands, in the
    // gimmick's frame: red in pose 0, orange in pose 1 (the idle toggle).
    auto target = [](int32_t i, uint8_t green) {
        const float x = ToolHostageTargetX(i);
        ToolCollPoint low, high;
        ToolHostageTargetBoard(i, &low, &high);
        std::vector<XggldShadedBox> boxes;
        boxes.push_back({{x - 0.3f, 0.0f, -0.3f}, {x + 0.3f, low.y, 0.3f}, {90, 70, 50}});
        boxes.push_back({{low.x, low.y, low.z}, {high.x, high.y, high.z}, {230, green, 40}});
        return XggldWriteModelFile(XggldMakeShadedBoxes(boxes));
    };
    for (int32_t i = 0; i < 7; ++i) {
        a->PutModel(31 + i, target(i, 40), source);
        a->PutModel(17 + i, target(i, 140), source);
    }
    for (int32_t motion = 59; motion <= 65; ++motion)
        if (!a->Put(motion, "HMOT", ShortMotion(30.0f), source)) return false;
    for (int32_t i = 0; i < 7; ++i) {
        // The board's box, as deep as it is wide.
        ToolCollPoint low, high;
        ToolHostageTargetBoard(i, &low, &high);
        const float h = kToolHostageTargetHalfWidth;
        if (!a->Put(158 + i, "MCDB", BoxMesh({low.x, low.y, -h}, {high.x, high.y, h}), source)) return false;
    }
    return true;
}

// --- Crane ------------------------------------------------------------------

// Each part in its own frame as the crane places it: the bridge across x
// and the trolley on it, the chain links, hook and cables from their top
// point down their +y axis (the crane turns that axis along the segment),
// the girder along x with z across. The girder's origin is where a rider
// stands (the rider sits at the origin of the girder's frame), so its deck
// lies just under it and the lugs rise to the cable corners 4.07 above;
// its mesh is the deck alone, so that a shot at the rider meets the rider.
std::vector<uint8_t> CraneModel(std::vector<XggldShadedBox> boxes) {
    return XggldWriteModelFile(XggldMakeShadedBoxes(boxes));
}

bool PutCrane(ToolBankAssembly* a) {
    const char* source = "CGimCrane";
    const uint8_t steel[3] = {70, 75, 85}, yellow[3] = {215, 170, 40}, chain[3] = {55, 55, 60};
    auto box = [](float x0, float y0, float z0, float x1, float y1, float z1, const uint8_t* rgb) {
        return XggldShadedBox{{x0, y0, z0}, {x1, y1, z1}, {rgb[0], rgb[1], rgb[2]}};
    };
    const float deck = kToolCraneDeckDepth, corner = kToolCraneCornerRise;
    a->PutModel(102, CraneModel({box(-80, -1.5f, -3, 80, 1.5f, 3, steel)}), source);
    a->PutModel(103, CraneModel({box(-4, -3, -4, 4, 2, 4, yellow), box(-1, -17.26f, -1, 1, -3, 1, chain)}), source);
    a->PutModel(110, CraneModel({box(-0.5f, 0, -0.5f, 0.5f, 1.8f, 0.5f, chain)}), source);
    a->PutModel(111, CraneModel({box(-0.6f, 0, -0.6f, 0.6f, 6.3f, 0.6f, chain), box(-2, 6.3f, -1, 2, 7.3f, 1, yellow)}),
                source);
    for (int32_t model : {105, 106})
        a->PutModel(model, CraneModel({box(-0.3f, 0, -0.3f, 0.3f, 35.8f, 0.3f, chain)}), source);
    std::vector<XggldShadedBox> girder = {box(-32.5f, -deck, -3, 32.5f, 0, 3, yellow)};
    for (float x : {-32.5f, 31.5f})
        for (float z : {-3.0f, 2.0f}) girder.push_back(box(x, 0, z, x + 1, corner, z + 1, steel));
    a->PutModel(104, CraneModel(girder), source);
    return a->Put(GIM_CRANE_MESH_ITEM, "MCDB", BoxMesh({-32.5f, -deck, -3.0f}, {32.5f, 0.0f, 3.0f}), source);
}

// --- Wall windows -------------------------------------------------------------

bool PutWallWindows(int32_t bank, ToolBankAssembly* a) {
    const char* source = "CGimWallWindow";
    const int32_t first = bank == 467 ? 2 : 0;
    const int32_t last = bank == 467 ? 2 : 1;
    for (int32_t set = first; set <= last; ++set) {
        const int32_t panes = set == 2 ? GIM_WALL_WINDOW_DESERT_PANES : GIM_WALL_WINDOW_PANES;
        for (int32_t i = 0; i < panes; ++i) {
            const SGimWallWindowPane* p = GimWallWindowPane(set, i);
            if (p->model >= 0) a->PutModel(p->model, BoxModel(), source);
            if (p->fallModel >= 0) a->PutModel(p->fallModel, BoxModel(), source);
            if (p->fallMotion >= 0 && !a->Put(p->fallMotion, "HMOT", ShortMotion(30.0f), source)) return false;
            if (p->collision >= 0 &&
                !a->Put(p->collision, "MCDB", BoxMesh({-5.0f, 0.0f, -1.0f}, {5.0f, 10.0f, 1.0f}), source))
                return false;
        }
    }
    return true;
}

// --- Signboards -----------------------------------------------------------------

// Material 0's diffuse colour: red at 0, green at the middle, blue at the end.
std::vector<uint8_t> SignMaterialMotion() {
    XggldMotionWriter m;
    m.SetFlags(XGGLD_MOTION_KIND_MATERIAL | XGGLD_PLAY_REPEAT);
    m.SetRange(0.0f, TOOL_SIGN_MOTION_END);
    const float mid = TOOL_SIGN_MOTION_END / 2.0f;
    m.AddChannel(0xE00, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, XggldMaterialChannelTarget(0, 0), 0.0f,
                 TOOL_SIGN_MOTION_END, 0.0f, TOOL_SIGN_MOTION_END,
                 std::vector<XggldKeyF3>{
                     {0.0f, 1.0f, 0.0f, 0.0f}, {mid, 0.0f, 1.0f, 0.0f}, {TOOL_SIGN_MOTION_END, 0.0f, 0.0f, 1.0f}});
    return XggldWriteMaterialMotionFile(m);
}

bool PutSignboards(ToolBankAssembly* a) {
    const char* source = "CGimSignboardPiece";
    const std::vector<uint8_t> material = SignMaterialMotion();
    for (int32_t entry = 3; entry <= 9; ++entry)
        if (!a->Put(entry, "HMAT", material, source)) return false;
    // Sign models 35-51, panels 78-89 and the flicker models 229-231 among
    // the templates below 232; the street's own models among them (72, 76,
    // 156-159) stay the background's room, or the stage draws as a few
    // small boxes in the dark.
    for (int32_t model = 0; model < 232; ++model)
        if (!ToolIsStageBackgroundModel(470, model)) a->PutModel(model, BoxModel(), source);
    const std::vector<uint8_t> fall = ShortMotion(TOOL_SIGN_MOTION_END);
    for (int32_t entry = 251; entry <= 267; ++entry)
        if (!a->Put(entry, "HMOT", fall, source)) return false;
    const std::vector<uint8_t> box = BoxMesh({-10.0f, -10.0f, -2.0f}, {10.0f, 10.0f, 2.0f});
    for (int32_t entry = 541; entry <= 548; ++entry)
        if (!a->Put(entry, "MCDB", box, source)) return false;
    return a->Put(580, "MCDB", box, source);
}

// --- Car and pump ----------------------------------------------------------------

// Bank 316 "obj_car": the car's models 0-40 (bodies, parts and their
// wrecks in both colour variants, the shadow 13), the windows' breaking
// motions (46-51), the wreck motions (75-78, 83; the body's wrecks 2 and 33
// have no arms), the drive-in and bomb-car
// motions of the body and wheels (84-98), the front part's area (52) and the
// colliders (146-150, 158, 160-166). A wreck motion passes frame 126.
// The bodies (0 and 31) are shaded boxes of the car's size, where its parts
// sit (kToolCarBodyMin to kToolCarBodyMax, the front towards +z), and their
// shot and stage colliders (146, 166) are that box: a box figure a few units
// across left the car's parts floating in the air round an unseen collider.
// The bomb car's motions (84, 89) hold the body still: the box figure's
// motion moved it 3 units along x and back twice a second.
std::vector<uint8_t> CarBodyModel(uint8_t r, uint8_t g, uint8_t b) {
    const float* lo = kToolCarBodyMin;
    const float* hi = kToolCarBodyMax;
    const float cabin = lo[1] + 0.6f * (hi[1] - lo[1]);
    return XggldWriteModelFile(XggldMakeShadedBoxes({{{lo[0], 1.5f, lo[2]}, {hi[0], cabin, hi[2]}, {r, g, b}},
                                                     {{lo[0] + 1.0f, cabin, lo[2] + 0.3f * (hi[2] - lo[2])},
                                                      {hi[0] - 1.0f, hi[1], lo[2] + 0.75f * (hi[2] - lo[2])},
                                                      {uint8_t(r * 3 / 5), uint8_t(g * 3 / 5), uint8_t(b * 3 / 5)}}}));
}

std::vector<uint8_t> StillMotion(float last) {
    XggldMotionWriter m;
    m.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    m.SetRange(0.0f, last);
    const uint32_t mode = XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR;
    m.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, mode, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
    return XggldWriteMotionFile(m);
}

bool PutCar(ToolBankAssembly* a) {
    const char* source = "CGimCar";
    // The body's wrecks (2, 33) stack the figure's boxes on the body instead
    // of the arms beside it, so a wreck looks unlike the intact car.
    const std::vector<uint8_t> wreck = XggldWriteModelFile(
        XggldMakeBoxFigure({{{0.0f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, 4.5f, 0.0f}}}));
    for (int32_t model = 0; model <= 40; ++model)
        a->PutModel(model,
                    model == 0                  ? CarBodyModel(170, 40, 35)
                    : model == 31               ? CarBodyModel(70, 95, 150)
                    : model == 2 || model == 33 ? wreck
                                                : BoxModel(),
                    source);
    for (int32_t motion = 46; motion <= 51; ++motion)
        if (!a->Put(motion, "HMOT", ShortMotion(30.0f), source)) return false;
    for (int32_t motion : {75, 76, 77, 78, 83})
        if (!a->Put(motion, "HMOT", ShortMotion(150.0f), source)) return false;
    for (int32_t motion = 84; motion <= 98; ++motion)
        if (!a->Put(motion, "HMOT", motion == 84 || motion == 89 ? StillMotion(60.0f) : ShortMotion(60.0f), source))
            return false;
    if (!a->Put(52, "MCDB", BoxMesh({-10.0f, 0.0f, -5.0f}, {10.0f, 10.0f, 5.0f}), source)) return false;
    const ToolCollPoint lo{kToolCarBodyMin[0], kToolCarBodyMin[1], kToolCarBodyMin[2]};
    const ToolCollPoint hi{kToolCarBodyMax[0], kToolCarBodyMax[1], kToolCarBodyMax[2]};
    if (!a->Put(146, "MCDB", BoxMesh(lo, hi), source) || !a->Put(166, "MCDB", BoxMesh(lo, hi), source)) return false;
    for (int32_t item : {147, 148, 149, 150, 158, 160, 161, 162, 163, 164, 165})
        if (!a->Put(item, "MCDB", BoxMesh({-2.0f, -2.0f, -2.0f}, {2.0f, 2.0f, 2.0f}), source)) return false;
    return true;
}

// The pump of bank 467: models 0-2 and the wreck 9, its collapse motion
// (28) and colliders 54, 55 (the wreck, lower) and 65.
bool PutPump(ToolBankAssembly* a) {
    const char* source = "CGimPump";
    for (int32_t model : {0, 1, 2, 9}) a->PutModel(model, BoxModel(), source);
    return a->Put(28, "HMOT", ShortMotion(60.0f), source) && a->Put(54, "MCDB", PropBox(), source) &&
           a->Put(65, "MCDB", PropBox(), source) &&
           a->Put(55, "MCDB", BoxMesh({-2.0f, -0.5f, -0.5f}, {2.0f, 0.5f, 0.5f}), source);
}

// --- The subway train ------------------------------------------------------------

// Bank 477: the trains (models 75 and 77, box figures of 35 nodes so that
// nodes 2-34 exist), the pane pieces (models 31-42, motions 141-152), the
// pose motions (103-110, 120 frames), the body's shot and stage colliders
// (338, 340, 341, 347, 348, 350) and a small box per pane at its row's
// offset in the train's frame (275-297, 304-323).
bool PutTrain(ToolBankAssembly* a) {
    const char* source = "CGimTrain";
    for (int32_t model : {75, 77}) a->PutModel(model, BoxModel(35), source);
    for (int32_t model = 31; model <= 42; ++model) a->PutModel(model, BoxModel(), source);
    for (int32_t motion = 103; motion <= 110; ++motion)
        if (!a->Put(motion, "HMOT", ShortMotion(120.0f), source)) return false;
    for (int32_t motion = 141; motion <= 152; ++motion)
        if (!a->Put(motion, "HMOT", ShortMotion(30.0f), source)) return false;
    const std::vector<uint8_t> body = BoxMesh({-85.0f, 0.0f, -12.0f}, {85.0f, 20.0f, 12.0f});
    for (int32_t item : {338, 340, 341, 347, 348, 350})
        if (!a->Put(item, "MCDB", body, source)) return false;
    for (int32_t group = 0; group < 2; ++group) {
        for (int32_t row = 0; row < GimTrainPartCount(group); ++row) {
            const float* o = GimTrainPartOffset(group, row);
            const std::vector<uint8_t> pane =
                BoxMesh({o[0] - 2.0f, o[1] - 2.0f, o[2] - 1.0f}, {o[0] + 2.0f, o[1] + 2.0f, o[2] + 1.0f});
            if (!a->Put(GimTrainPartRow(group, row)->collider, "MCDB", pane, source)) return false;
        }
    }
    return true;
}

// --- The Hong Kong bomb ----------------------------------------------------------

// Bank 470: the bomb's body model 238 and its eleven colliders (633-643),
// boxes in the bomb's frame (ToolHongKongBombBox) that do not overlap, so
// that a shot from the front meets the one it aims at.
constexpr int32_t kBombColliders[11] = {643, 633, 640, 641, 642, 634, 635, 636, 637, 638, 639};

// The digit strip: 256 x 64 texels, cell c of the 5 x 2 grid (45 x 32
// texels from the top left) flat in the colour of digit (c + 1) mod 10.
std::vector<uint8_t> BombDigitStrip() {
    std::vector<uint32_t> texels(256 * 64, 0xFF000000u);
    for (int32_t c = 0; c < 10; ++c) {
        const uint8_t* rgb = kToolBombDigitRgb[(c + 1) % 10];
        const uint32_t argb = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        for (int32_t y = 32 * (c / 5); y < 32 * (c / 5) + 32; ++y)
            for (int32_t x = 45 * (c % 5); x < 45 * (c % 5) + 45; ++x) texels[size_t(256 * y + x)] = argb;
    }
    ToolDdsDesc desc;
    desc.width = 256;
    desc.height = 64;
    return ToolWriteDds(desc, {texels});
}

// The bomb's look in its own frame, on the colliders' boxes: the body a dark
// case behind the rest, each part a wire of its own colour, and a cut part
// its two ends with the gap between them (the front step's pulse the game
// draws over the intact look).
constexpr uint8_t kBombWireRgb[GIM_HONGKONG_BOMB_PARTS][3] = {{220, 40, 40},  {40, 90, 230},   {240, 210, 40},
                                                              {40, 190, 60},  {235, 235, 235}, {240, 130, 30},
                                                              {160, 60, 200}, {40, 200, 210},  {240, 120, 170}};

XggldShadedBox BombBox(int32_t collider, const uint8_t rgb[3]) {
    ToolCollPoint min, max;
    ToolHongKongBombBox(collider, &min, &max);
    return XggldShadedBox{{min.x, min.y, min.z}, {max.x, max.y, max.z}, {rgb[0], rgb[1], rgb[2]}};
}

void PutBombLook(ToolBankAssembly* a, const char* source) {
    static const uint8_t kCase[3] = {60, 70, 60};
    a->PutModel(238, XggldWriteModelFile(XggldMakeShadedBoxes({BombBox(0, kCase)})), source);
    for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k) {
        const XggldShadedBox wire = BombBox(k + 2, kBombWireRgb[k]);
        XggldShadedBox low = wire, high = wire;
        low.max[1] = wire.min[1] + 3.0f;
        high.min[1] = wire.max[1] - 3.0f;
        const std::vector<uint8_t> intact = XggldWriteModelFile(XggldMakeShadedBoxes({wire}));
        const std::vector<uint8_t> cut = XggldWriteModelFile(XggldMakeShadedBoxes({low, high}));
        const int32_t first = ToolHongKongBombPartModel(k);
        a->PutModel(first, intact, source);
        a->PutModel(first + 1, cut, source);
        a->PutModel(first + 2, intact, source);
    }
}

bool PutHongKongBomb(ToolBankAssembly* a) {
    const char* source = "CGimHongkongBomb";
    PutBombLook(a, source);
    // The display's cells show the strip's first cell until scrolled (the
    // strip's top row is texture row 0).
    for (int32_t cell = 0; cell < 5; ++cell) {
        XggldTexturedQuad quad;
        quad.x0 = ToolHongKongBombCellX(cell);
        quad.x1 = quad.x0 + 5.0f;
        quad.y0 = kToolBombCellY[0];
        quad.y1 = kToolBombCellY[1];
        quad.z = 0.5f;
        quad.u0 = 0.0f;
        quad.u1 = 45.0f / 256.0f;
        quad.v0 = 0.5f;
        quad.v1 = 0.0f;
        quad.shaderMaterial = true;
        a->PutModel(67 + cell, XggldWriteModelFile(XggldMakeTexturedQuad(quad), 1), source);
        a->PutModelTable(67 + cell, {0});
    }
    a->SetModelTexture(BombDigitStrip());
    for (int32_t i = 0; i < 11; ++i) {
        ToolCollPoint min, max;
        ToolHongKongBombBox(i, &min, &max);
        if (!a->Put(kBombColliders[i], "MCDB", BoxMesh(min, max), source)) return false;
    }
    return true;
}

// --- The factory's arms and their bombs ----------------------------------------

// Bank 469 "stage_factory": the plain bomb (model 0), the arms (models
// 45-53, box figures of 8 nodes so that nodes 2, 3, 4 and 7 exist) and their
// motions (56, 58, 60, 62, 63; 60 frames, the strike from frame 0).
bool PutFactoryArms(ToolBankAssembly* a) {
    const char* source = "CGimFactoryArm";
    a->PutModel(0, BoxModel(), source);
    for (int32_t model = 45; model <= 53; ++model) a->PutModel(model, BoxModel(8), source);
    for (int32_t motion : {56, 58, 60, 62, 63})
        if (!a->Put(motion, "HMOT", ShortMotion(60.0f), source)) return false;
    return true;
}

// Bank 476: the morph bomb's shot collider (entry 5), a box of side 6
// around the bomb's point.
bool PutArmBombCollider(ToolBankAssembly* a) {
    return a->Put(5, "MCDB", BoxMesh({-3.0f, -3.0f, -3.0f}, {3.0f, 3.0f, 3.0f}), "CGimArmMorphBomb");
}

// --- The dummy's test stage bank -----------------------------------------------

// The dummy stands in for a wall or a drum without a look of its own: its
// colliders are cover-sized boxes, not the size of its models.
bool PutDummies(ToolBankAssembly* a) {
    const char* source = "CGimDummy";
    for (int32_t model : {3, 4, 5}) a->PutModel(model, BoxModel(), source);
    for (int32_t item : {21, 22, 23})
        if (!a->Put(item, "MCDB", FloorBox(), source)) return false;
    return true;
}

// --- The background's items ------------------------------------------------------
// Every model of the stage table's lists (defaults and override variants)
// as the box figure, every collision entry of the per-kind lists and their
// overrides: the ground groups (1, and 8 the camera's) a floor slab 500
// wide whose top is y = 0, the camera's target walls (group 4) walls round
// it, the shot items the slab with its walls, the area a box of side 20 on
// the floor.

// The floor reaches well beyond the room's walls: a fighter that enters
// from behind them (or is knocked through one) still runs on a floor.
std::vector<uint8_t> FloorSlab() { return BoxMesh({-1000.0f, -10.0f, -1000.0f}, {1000.0f, 0.0f, 1000.0f}); }

std::vector<uint8_t> ShipGround() { return ToolWriteCollMesh(ToolSampleShipGroundMesh()); }

// The ship's skies stand still while its deck sways (up to 50 up and down,
// 120 fore and aft) and carries the room: a second, unmoving room would
// cut through the deck's floor and hide the fighters. The sample sky is a
// small slab far under the sea, out of every view (the room's walls and
// ceiling close the view anyway).
bool IsShipSky(int32_t bank, const SBgModelRec& rec) {
    return bank == 474 && rec.name && std::strcmp(rec.name, "BG_SHIP_SKY") == 0;
}

// A small slab far under the floor, out of every view: the model of a list
// entry that is not its place's room.
std::vector<uint8_t> HiddenSlab() {
    return XggldWriteModelFile(XggldMakeShadedBoxes({{{-1, -2001, -1}, {1, -2000, 1}, {40, 60, 90}}}));
}

}  // namespace

std::vector<const SBgModelRec*> ToolSampleBankModelLists(int32_t bank) {
    std::vector<const SBgModelRec*> lists;
    for (int32_t kind = 0; kind < BG_STAGE_KINDS; ++kind) {
        const SBgStageRow* row = BgGetDefaultStageRow(kind);
        if (row && row->bank == bank && row->models &&
            std::find(lists.begin(), lists.end(), row->models) == lists.end())
            lists.push_back(row->models);
    }
    // The lists that per-scene overrides put in the stage rows.
    const std::pair<int32_t, BgList> overrides[] = {
        {464, BgList::BossA},      {464, BgList::BossB},      {469, BgList::Factory1500},  {469, BgList::FactoryFour},
        {472, BgList::JapanShort}, {474, BgList::ShipNoDoor}, {475, BgList::WarehouseDraw}};
    for (const auto& [listBank, list] : overrides)
        if (listBank == bank) lists.push_back(BgGetModelList(list));
    return lists;
}

std::set<int32_t> ToolSampleRoomEntries(int32_t bank) {
    // A place: where the background draws a record (its position and, in
    // the factory, the hall segment whose loop moves it).
    using Place = std::tuple<float, float, float, int32_t>;
    auto placeOf = [](const SBgModelRec& rec) {
        return Place{rec.position[0], rec.position[1], rec.position[2], BgFactoryPartOfName(rec.name)};
    };
    std::set<int32_t> rooms;
    for (const SBgModelRec* list : ToolSampleBankModelLists(bank)) {
        std::map<Place, std::vector<const SBgModelRec*>> places;
        for (int32_t i = 0; list[i].entry != -1; ++i)
            if (!IsShipSky(bank, list[i])) places[placeOf(list[i])].push_back(&list[i]);
        for (const auto& [place, records] : places) {
            if (std::any_of(records.begin(), records.end(),
                            [&](const SBgModelRec* r) { return rooms.count(r->entry); }))
                continue;
            // The first record drawn without shadow reception, where there
            // is one: the room's look does not hang on the shadow maps.
            auto plain = std::find_if(records.begin(), records.end(), [](const SBgModelRec* r) { return !r->shadow; });
            rooms.insert((plain != records.end() ? *plain : records.front())->entry);
        }
    }
    return rooms;
}

ToolCollMesh ToolSampleShipGroundMesh() {
    ToolCollMesh mesh = ToolCollMeshBox({-250.0f, -10.0f, -250.0f}, {250.0f, 0.0f, 250.0f});
    const SMidEventWindowRow* first = MidEventWindowRow(0);
    const SMidEventWindowRow* last = MidEventWindowRow(MID_EVENT_WINDOWS - 1);
    for (int32_t row = 0; row < MID_EVENT_WINDOWS / 5; ++row) {
        const float floor = ToolShipWindowFloor(row);
        mesh.parts.push_back(ToolCollMeshBox({first->firstPivot.x, floor - 1.0f, kToolShipShelfBack},
                                             {last->secondPivot.x, floor, ToolShipWindowFloorFront()})
                                 .parts[0]);
    }
    return mesh;
}

namespace {

// The walls round the floor slab, 10 thick and 200 high, standing outside
// its edges: far beyond every fighter, cover and camera of the sample
// placements, so that they stop only what flies past the play area.
// Open along z (the factory's hall), only the side walls.
void AddShellWalls(ToolCollMesh* mesh, bool openAlongZ = false) {
    constexpr float kEdge = 250.0f, kThick = 10.0f, kHigh = 200.0f;
    const ToolCollPoint corners[4][2] = {
        {{-kEdge - kThick, -10.0f, -kEdge}, {-kEdge, kHigh, kEdge}},                    // left
        {{kEdge, -10.0f, -kEdge}, {kEdge + kThick, kHigh, kEdge}},                      // right
        {{-kEdge - kThick, -10.0f, -kEdge - kThick}, {kEdge + kThick, kHigh, -kEdge}},  // near
        {{-kEdge - kThick, -10.0f, kEdge}, {kEdge + kThick, kHigh, kEdge + kThick}}};   // far
    for (int32_t i = 0; i < (openAlongZ ? 2 : 4); ++i)
        mesh->parts.push_back(ToolCollMeshBox(corners[i][0], corners[i][1]).parts[0]);
}

// The background's shot mesh: the floor slab, its walls and the cover
// crates, where the stage is drawn. A shot at a fighter or a prop passes
// over the floor and lands on the fighter; one that misses lands on the
// floor or a wall; one at a fighter hiding behind its crate lands on the
// crate, so that cover protects.
// `bank` is the stage bank whose room it follows (-1: none in particular).
std::vector<uint8_t> StageShotShell(int32_t bank = -1, bool crates = true) {
    ToolCollMesh mesh = ToolCollMeshBox({-250.0f, -10.0f, -250.0f}, {250.0f, 0.0f, 250.0f});
    AddShellWalls(&mesh, ToolSampleRoomIsOpenAlongZ(bank));
    for (const ToolStoryStartCover& c : crates ? ToolSampleRoomCrateCovers(bank) : std::vector<ToolStoryStartCover>{}) {
        ToolCollPoint low, high;
        ToolSampleCoverCrate(c, &low, &high);
        mesh.parts.push_back(ToolCollMeshBox(low, high).parts[0]);
    }
    return ToolWriteCollMesh(mesh);
}

// The camera's target walls: the shell's walls alone.
std::vector<uint8_t> StageWalls(bool openAlongZ = false) {
    ToolCollMesh mesh;
    AddShellWalls(&mesh, openAlongZ);
    return ToolWriteCollMesh(mesh);
}

void PutModelList(const SBgModelRec* list, ToolBankAssembly* a, int32_t bank) {
    const std::vector<uint8_t> room = XggldWriteModelFile(ToolSampleStageRoom(bank));
    const std::vector<uint8_t> slab = HiddenSlab();
    const std::set<int32_t> rooms = ToolSampleRoomEntries(bank);
    for (int32_t i = 0; list && list[i].entry != -1; ++i)
        a->PutModel(list[i].entry, rooms.count(list[i].entry) ? room : slab, "CBgStage");
}

bool PutMeshes(std::initializer_list<int32_t> entries, const std::vector<uint8_t>& mesh, ToolBankAssembly* a) {
    for (int32_t entry : entries)
        if (!a->Put(entry, "MCDB", mesh, "CBgCtrl")) return false;
    return true;
}

bool PutList(const int32_t* list, const std::vector<uint8_t>& mesh, ToolBankAssembly* a) {
    for (int32_t i = 0; i < BG_LIST_MAX && list[i] != -1; ++i)
        if (!a->Put(list[i], "MCDB", mesh, "CBgCtrl")) return false;
    return true;
}

// The ground of the ship's group-1 list that the deck does not carry (all
// but the first, which rides the deck with the deck's other colliders):
// a slab under the sea, below the deck's lowest point. A slab at the
// deck's rest height would stand above the sunken deck and push the
// fighters' body probes through the deck's floor.
std::vector<uint8_t> SeaBed() { return BoxMesh({-250.0f, -510.0f, -250.0f}, {250.0f, -500.0f, 250.0f}); }

bool PutGround(int32_t kind, const int32_t* list, ToolBankAssembly* a) {
    if (kind != BG_SHIP_KIND || list[0] == -1) return PutList(list, FloorSlab(), a);
    // The deck's own ground carries the floors behind the window wall too.
    if (!a->Put(list[0], "MCDB", ShipGround(), "CBgCtrl")) return false;
    return PutList(list + 1, SeaBed(), a);
}

// The items of the factory floor parts and their pieces.
bool PutFloorParts(ToolBankAssembly* a) {
    const char* source = "CGimBgPart";
    for (int32_t part = 0; part < GIM_BG_PART_COUNT; ++part) {
        const SGimBgPartRow* row = GimBgPartRow(part);
        a->PutModel(row->model, BoxModel(), source);
        if (!a->Put(row->shot, "MCDB", PropBox(), source)) return false;
    }
    for (int32_t variant = 0; variant < 6; ++variant) {
        const SGimBgPieceRow* row = GimBgPieceRow(variant);
        a->PutModel(row->model, BoxModel(), source);
        if (!a->Put(row->collider, "MCDB", PropBox(), source)) return false;
    }
    return true;
}

bool PutBackground(int32_t id, ToolBankAssembly* a) {
    for (int32_t kind = 0; kind < BG_STAGE_KINDS; ++kind) {
        const SBgStageRow* row = BgGetDefaultStageRow(kind);
        const SBgCollLists* lists = BgGetDefaultCollLists(kind);
        if (!row || row->bank != id) continue;
        PutModelList(row->models, a, id);
        // The shot items first: an entry that is also a ground item (the
        // test stage's) keeps the shell, whose floor is the slab's top.
        const bool open = ToolSampleRoomIsOpenAlongZ(id);
        if (!PutList(lists->shot, StageShotShell(id), a) || !PutGround(kind, lists->group1, a) ||
            !PutList(lists->group4, StageWalls(open), a) || !PutList(lists->group8, FloorSlab(), a))
            return false;
        if (lists->area != -1 && !a->Put(lists->area, "MCDB", FloorBox(), "CBgCtrl")) return false;
    }
    // What the per-scene overrides put into the rows and lists.
    switch (id) {
        case 464:
            PutModelList(BgGetModelList(BgList::BossA), a, id);
            PutModelList(BgGetModelList(BgList::BossB), a, id);
            return true;
        case 469:
            PutModelList(BgGetModelList(BgList::Factory1500), a, id);
            PutModelList(BgGetModelList(BgList::FactoryFour), a, id);
            return PutFloorParts(a);
        case 472:
            return PutMeshes({150}, StageWalls(), a);
        case 474:
            return PutMeshes({250}, ShipGround(), a);
        case 475:
            return PutMeshes({372}, FloorSlab(), a);
        case 477:
            return PutMeshes({334, 330, 332}, FloorSlab(), a);
        case 470:
            return PutMeshes({631}, StageWalls(), a);
        case 467:
            return PutMeshes({63}, StageShotShell(id), a);
        case 197:
            // The tutorial's stage kind lists no background models: the
            // tutorial draws its room itself as the lesson stage model
            // (model 0), the story stages' room without their crates: the
            // tutorial's covers are its own (a crate at a story cover would
            // stand before the rival's wall and take the player's shots).
            a->PutModel(0, XggldWriteModelFile(ToolSampleStageRoom(id, false)), "CTutorial2");
            return true;
        default:
            return true;
    }
}

// What the background's scenery reads: the boss hall's lights (effects
// 0-7 of 464), the factory's belt machinery (effect 2 of 469), the ship's
// effects, deck and mirror models (95, 96) and departure (models 7 and 8,
// motions 102 and 103 of 100 frames), the warehouse's model 2.
bool PutScenery(int32_t id, ToolBankAssembly* a) {
    const char* source = "CBgScenery";
    switch (id) {
        case 464:
            return ToolPutStageQuadEffects(a, 8, source);
        case 469:
            return ToolPutStageQuadEffects(a, 3, source);
        case 474:
            for (int32_t model : {7, 8, 95, 96}) a->PutModel(model, BoxModel(), source);
            return ToolPutStageQuadEffects(a, 12, source) && a->Put(102, "HMOT", ShortMotion(100.0f), source) &&
                   a->Put(103, "HMOT", ShortMotion(100.0f), source);
        case 475:
            a->PutModel(2, BoxModel(), source);
            return true;
        default:
            return true;
    }
}

}  // namespace

float ToolHongKongBombCellX(int32_t cell) { return -15.0f + 6.0f * float(cell); }

int32_t ToolHongKongBombPartModel(int32_t part) { return part < 3 ? 25 + 3 * part : 7 + 3 * (part - 3); }

void ToolHongKongBombBox(int32_t collider, ToolCollPoint* min, ToolCollPoint* max) {
    if (collider <= 0) {  // the body, behind the rest
        *min = {-20.0f, 0.0f, -5.0f};
        *max = {20.0f, 30.0f, -3.0f};
    } else if (collider == 1) {  // the detonator, top right
        *min = {14.0f, 22.0f, -2.0f};
        *max = {18.0f, 26.0f, 2.0f};
    } else {  // part k = collider - 2 in a row along x
        const float x = -17.0f + 4.0f * float(collider - 2);
        *min = {x - 1.5f, 5.0f, -1.0f};
        *max = {x + 1.5f, 15.0f, 1.0f};
    }
}

std::vector<uint8_t> ToolSampleStageFloorMesh() { return FloorSlab(); }

std::vector<uint8_t> ToolSampleStageShotMesh() { return StageShotShell(); }
std::vector<uint8_t> ToolSampleStageShellMesh() { return StageShotShell(-1, false); }

bool ToolIsStageBackgroundModel(int32_t bank, int32_t model) {
    for (int32_t kind = 0; kind < BG_STAGE_KINDS; ++kind) {
        const SBgStageRow* row = BgGetDefaultStageRow(kind);
        if (!row || row->bank != bank) continue;
        for (int32_t i = 0; row->models && row->models[i].entry != -1; ++i)
            if (row->models[i].entry == model) return true;
    }
    return false;
}

bool ToolIsSampleStageBank(int32_t id) {
    for (int32_t stage : kToolSampleStageBanks)
        if (stage == id) return true;
    return false;
}

bool ToolAddStageGimmickItems(int32_t id, ToolBankAssembly* a) {
    a->SetModelFill(BoxModel());
    // The Japan stage's mission objects before its props, whose boxes take
    // every other model number up to 45: the hostage's targets and the
    // bomber's bomb were drawn as those boxes.
    if (id == 472 && !PutJapanMission(a)) return false;
    if (!ToolAddStagePropItems(id, a)) return false;
    switch (id) {
        case 464:
            return PutRockWalls(id, a);
        case 467:
            return ToolPutStageQuadEffects(a, 7, "CGimWallWindow") && PutWallWindows(id, a) && PutPump(a);
        case 316:
            return PutCar(a);
        case 470:
            a->SetModelStart(10);
            // The bomb first: its display's models 67-71 are its own, the
            // signs fill every other number up to 231 with boxes.
            return ToolPutStageQuadEffects(a, 5, "CGimSignboardPiece") && PutHongKongBomb(a) && PutSignboards(a) &&
                   PutWallWindows(id, a);
        case 474:
            a->SetModelStart(2);
            // The mission first: its case (models 0 and 3) is its own, the
            // stage models fill every other number up to 49 with boxes.
            return PutShipMission(a) && PutShipStageModels(a) && PutShipProps(a) && PutShipWindows(a);
        case 475:
            a->SetModelStart(2);
            return ToolPutStageQuadEffects(a, 2, "CGimVulve") && PutRockWalls(id, a) && PutDrums(id, a) &&
                   PutWarehouseProps(a) && PutCrane(a) && PutPracticeMarkers(a);
        case 476:
            return PutDentedBox(a) && PutDrums(id, a) && PutArmBombCollider(a);
        case 469:
            return PutFactoryArms(a);
        case 477:
            return ToolPutStageQuadEffects(a, 5, "CGimBase") && PutRockWalls(id, a) && PutDrums(id, a) && PutTrain(a);
        case 197:
            return PutRockWalls(id, a);
        case 490:
            return PutDummies(a);
        default:
            return true;
    }
}

bool ToolAddStageBackgroundItems(int32_t id, ToolBankAssembly* a) {
    a->SetModelFill(BoxModel());
    return PutBackground(id, a) && PutScenery(id, a);
}

bool ToolSampleStageBank(int32_t id, ToolBankWriter* bank, bool textures) {
    ToolBankAssembly assembly;
    if (!ToolAddStageGimmickItems(id, &assembly) || !ToolAddStageBackgroundItems(id, &assembly)) return false;
    return assembly.Write(bank, textures);
}

bool ToolSampleHongKongBank(ToolBankWriter* bank, bool textures) { return ToolSampleStageBank(470, bank, textures); }

bool ToolSampleSoukoBank(ToolBankWriter* bank, bool textures) { return ToolSampleStageBank(475, bank, textures); }
