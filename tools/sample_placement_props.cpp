// The stage props of the sample placement files (ToolAddSamplePropEntities).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sample_placements.h"

namespace {

// Adds the base definition the props share, breakable and active at (x, z), with the height left
// at the block's default. The result refers to that definition within this writer.
uint32_t BaseAt(ToolMxeWriter* w, float x, float z, int32_t kindList = 0, float yaw = 0.0f) {
    ToolMxeBaseBlock b;
    b.position[0] = x;
    b.position[2] = z;
    b.rotation[1] = yaw;
    b.breakable = 1;
    b.active = 1;
    b.kindList = kindList;
    return w->AddDefinition(ToolMxeBaseBlockBytes(b));
}

// The base comes first in the entity's list and the prop's own block second. As an argument,
// BaseAt has already run when the own block is added.
void Place(ToolMxeWriter* w, const char* name, uint32_t base, const std::vector<uint8_t>& own) {
    w->AddEntity(name, {base, w->AddDefinition(own)});
}

}  // namespace

// ToolSampleMxeFile calls this for each name it builds, so a name that matches no branch must
// simply add nothing. A Place added or removed here needs the same change in
// ToolSamplePropEntityCount.
void ToolAddSamplePropEntities(const std::string& name, ToolMxeWriter* w) {
    if (name == "stage_japan_01.mxe") {
        Place(w, "CGimTable", BaseAt(w, 0.0f, 40.0f), ToolMxeHpVariantBlockBytes({30, 0}));
        Place(w, "CGimBottle", BaseAt(w, -40.0f, 0.0f), ToolMxeHpVariantBlockBytes({1, 1}));
        // The pair is hit points, then variant: 3 hit points, variant 4.
        Place(w, "CGimBottle", BaseAt(w, -30.0f, 0.0f), ToolMxeHpVariantBlockBytes({3, 4}));
        Place(w, "CGimDish", BaseAt(w, -20.0f, 0.0f), ToolMxeHpVariantBlockBytes({1, 0}));
        Place(w, "CGimDish", BaseAt(w, 0.0f, 0.0f), ToolMxeHpVariantBlockBytes({1, 1}));
        Place(w, "CGimChair", BaseAt(w, 20.0f, 0.0f), ToolMxeHpVariantBlockBytes({10, 0}));
        Place(w, "CGimChair", BaseAt(w, 40.0f, 0.0f), ToolMxeHpVariantBlockBytes({10, 2}));
    } else if (name == "mid_9_01.mxe") {
        Place(w, "CGimStatue", BaseAt(w, 0.0f, 60.0f), ToolMxePumpBlockBytes({90}));
    } else if (name == "stage_factory_01.mxe") {
        Place(w, "CGimLiftBoard", BaseAt(w, 0.0f, -60.0f), ToolMxePumpBlockBytes({50}));
        Place(w, "CGimFactoryRing", BaseAt(w, 40.0f, 0.0f, 1), ToolMxeHpVariantBlockBytes({10, 0}));
        // The two belts run at z -20 and 20 and differ in kind list (1 and 2) and variant (0 and
        // 3).
        Place(w, "CGimFactoryBelt", BaseAt(w, -40.0f, -20.0f, 1), ToolMxeHpVariantBlockBytes({1, 0}));
        Place(w, "CGimFactoryBelt", BaseAt(w, -40.0f, 20.0f, 2), ToolMxeHpVariantBlockBytes({1, 3}));
    } else if (name == "mid_2_01_zp01.mxe") {
        Place(w, "CGimOutdoorMachine", BaseAt(w, -40.0f, 80.0f), ToolMxePumpBlockBytes({20}));
        Place(w, "CGimHKBgWall", BaseAt(w, 0.0f, -60.0f), ToolMxeHpVariantBlockBytes({1, 0}));
        Place(w, "CGimHKBgWall", BaseAt(w, 60.0f, -60.0f), ToolMxeHpVariantBlockBytes({0, 1}));
    } else if (name == "mid_2_02_zp02.mxe") {
        Place(w, "CGimOutdoorMachine", BaseAt(w, -40.0f, 80.0f), ToolMxePumpBlockBytes({20}));
    } else if (name == "mid_6_01_zp02.mxe") {
        Place(w, "CGimSubwayBoard", BaseAt(w, 0.0f, 0.0f, 2), ToolMxePumpBlockBytes({5}));
    } else if (name == "stage_ship_01.mxe") {
        // The deck's wooden box (10 hit points, weight 100): it slides with the roll.
        Place(w, "CGimWoodenBox", BaseAt(w, -80.0f, 0.0f), ToolMxePropBlockBytes({10, 100}));
    }
}

// Kept by hand in step with the branches above: the 7 are one table and two each of bottles,
// dishes and chairs. Covers that ToolSampleMxeFile adds to the same files aren't included.
int32_t ToolSamplePropEntityCount(const std::string& name) {
    if (name == "stage_japan_01.mxe") return 7;
    if (name == "mid_9_01.mxe" || name == "mid_2_02_zp02.mxe" || name == "mid_6_01_zp02.mxe" ||
        name == "stage_ship_01.mxe")
        return 1;
    if (name == "stage_factory_01.mxe") return 4;
    if (name == "mid_2_01_zp01.mxe") return 3;
    return 0;
}
