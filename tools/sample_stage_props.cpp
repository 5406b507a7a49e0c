/*
 * Fills one sample bank with the box models, short motions, collision boxes and quad effects of a
 * stage's props, picking the set by bank number. ToolAddStagePropItems hands the caller's
 * ToolBankAssembly to the builder for that bank, which puts its items there directly or through
 * Meshes and Motions. The first Put that reports false ends the builder with false, and nothing
 * here takes back the items put before it.
 */
#include "tools/sample_stage_banks.h"
#include "tools/sample_stage_props.h"

#include <vector>

#include "game/stage/gim_japan_props.h"
#include "game/stage/gim_subway_board.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/dds_writer.h"
#include "tools/effect_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

std::vector<uint8_t> BoxModel() { return XggldWriteModelFile(XggldMakeBoxFigure(4)); }

// Reuses the box figure's own motion with its range set to frames 0 to last, so the sample motions
// differ only in where they end.
std::vector<uint8_t> ShortMotion(float last) {
    XggldMotionWriter m = XggldMakeBoxFigureMotion();
    m.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    m.SetRange(0.0f, last);
    return XggldWriteMotionFile(m);
}

std::vector<uint8_t> Box(ToolCollPoint min, ToolCollPoint max) { return ToolWriteCollMesh(ToolCollMeshBox(min, max)); }

// Puts the same mesh bytes under each listed entry, in order, and stops at the first entry the
// assembly refuses.
bool Meshes(ToolBankAssembly* a, std::initializer_list<int32_t> items, const std::vector<uint8_t>& mesh,
            const char* source) {
    for (int32_t item : items)
        if (!a->Put(item, "MCDB", mesh, source)) return false;
    return true;
}

bool Motions(ToolBankAssembly* a, std::initializer_list<int32_t> items, float last, const char* source) {
    for (int32_t item : items)
        if (!a->Put(item, "HMOT", ShortMotion(last), source)) return false;
    return true;
}

// Quad effects 0 to count - 1 at entries 0 and 1 on a flat white texture.
bool Japan(ToolBankAssembly* a) {
    a->SetModelStart(2);
    if (!ToolPutStageQuadEffects(a, 6, "CGimBottle")) return false;
    // The room's own number among them (38) stays the background's.
    for (int32_t model = 0; model <= 45; ++model)
        if (!ToolIsStageBackgroundModel(472, model)) a->PutModel(model, BoxModel(), "CGimTable");
    const std::vector<uint8_t> small = Box({-2.0f, 0.0f, -2.0f}, {2.0f, 6.0f, 2.0f});
    if (!Meshes(a, {141, 142, 143, 144, 145, 151, 152, 157}, small, "CGimBottle") ||
        !Meshes(a, {154, 155, 156, 137, 138, 139}, Box({-5.0f, 0.0f, -5.0f}, {5.0f, 10.0f, 5.0f}), "CGimChair") ||
        !Meshes(a, {171, 140, 175, 135}, Box({-12.0f, 0.0f, -6.0f}, {12.0f, 10.0f, 6.0f}), "CGimTable"))
        return false;
    // Centres -8, 0 and 8 with a half width of 3 give entries 172 to 174 the x spans -11 to -5, -3
    // to 3 and 5 to 11, so gaps of 2 keep the pieces apart.
    for (int32_t piece = 0; piece < 3; ++piece) {
        const float x = -8.0f + 8.0f * float(piece);
        if (!a->Put(172 + piece, "MCDB", Box({x - 3.0f, 0.0f, -3.0f}, {x + 3.0f, 12.0f, 3.0f}), "CGimTablePiece"))
            return false;
    }
    return Motions(a, {66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 80, 81, 82, 83, 53, 54, 55, 56, 57, 58}, 30.0f,
                   "CGimBottle") &&
           Motions(a, {51}, 30.0f, "CGimTable");
}

bool Statue(ToolBankAssembly* a) {
    const char* source = "CGimStatue";
    // Eight: the boss hall's scenery lights read effects 0-7 of this bank.
    if (!ToolPutStageQuadEffects(a, 8, source)) return false;
    for (int32_t model : {6, 106, 107, 94, 95, 96}) a->PutModel(model, BoxModel(), source);
    // The four boxes share one space: the body spans x -10 to 10 and y 0 to 40, the side boxes end
    // 2 short of it at x -12 and 12, and the top box starts exactly at y 40.
    return Motions(a, {198, 199, 200}, 30.0f, source) &&
           a->Put(412, "MCDB", Box({-10.0f, 0.0f, -10.0f}, {10.0f, 40.0f, 10.0f}), source) &&
           a->Put(409, "MCDB", Box({-20.0f, 10.0f, -4.0f}, {-12.0f, 30.0f, 4.0f}), source) &&
           a->Put(410, "MCDB", Box({-6.0f, 40.0f, -6.0f}, {6.0f, 50.0f, 6.0f}), source) &&
           a->Put(411, "MCDB", Box({12.0f, 10.0f, -4.0f}, {20.0f, 30.0f, 4.0f}), source);
}

bool Factory(ToolBankAssembly* a) {
    for (int32_t model = 3; model <= 13; ++model) a->PutModel(model, BoxModel(), "CGimFactoryBelt");
    return Meshes(a, {120, 121}, Box({-15.0f, 0.0f, -2.0f}, {15.0f, 20.0f, 2.0f}), "CGimLiftBoard") &&
           Meshes(a, {122, 123}, Box({-10.0f, 0.0f, -10.0f}, {10.0f, 20.0f, 10.0f}), "CGimFactoryRing");
}

bool HongKong(ToolBankAssembly* a) {
    // The wall's models blend by alpha: the wall turns see-through.
    const std::vector<uint8_t> blended = XggldWriteModelFile(XggldMakeBoxFigure(4, 1.5f, true));
    for (int32_t model : {73, 77, 239, 240}) a->PutModel(model, blended, "CGimHKBgWall");
    // A unit has the same offset in three number ranges: unit 3 has models 94 and 163 and box 614,
    // which spans x 26 to 34.
    for (int32_t unit = 0; unit < 8; ++unit) {
        a->PutModel(91 + unit, BoxModel(), "CGimOutdoorMachine");
        a->PutModel(160 + unit, BoxModel(), "CGimOutdoorMachine");
        const float x = 10.0f * float(unit);
        if (!a->Put(611 + unit, "MCDB", Box({x - 4.0f, 0.0f, -4.0f}, {x + 4.0f, 10.0f, 4.0f}), "CGimOutdoorMachine"))
            return false;
    }
    return a->Put(540, "MCDB", Box({-10.0f, 0.0f, -10.0f}, {10.0f, 20.0f, 10.0f}), "CGimOutdoorMachine") &&
           Meshes(a, {574, 576, 650, 651}, Box({-30.0f, 0.0f, -1.0f}, {30.0f, 40.0f, 1.0f}), "CGimHKBgWall");
}

bool Subway(ToolBankAssembly* a) {
    const char* source = "CGimSubwayBoard";
    for (int32_t board = 0; board < GIM_SUBWAY_BOARDS; ++board) {
        a->PutModel(23 + board, BoxModel(), source);
        // The collider is centred in all three axes on the point the game class itself gives, so
        // it follows when the game's board positions change.
        const float* p = CGimSubwayBoard::BoardPoint(board);
        if (!a->Put(243 + board, "MCDB",
                    Box({p[0] - 5.0f, p[1] - 5.0f, p[2] - 1.0f}, {p[0] + 5.0f, p[1] + 5.0f, p[2] + 1.0f}), source) ||
            !a->Put(133 + board, "HMOT", ShortMotion(30.0f), source))
            return false;
    }
    return true;
}

}  // namespace

bool ToolAddStagePropItems(int32_t id, ToolBankAssembly* a) {
    switch (id) {
        case 472:
            return Japan(a);
        case 464:
            return Statue(a);
        case 469:
            return Factory(a);
        case 470:
            return HongKong(a);
        case 477:
            return Subway(a);
        // A bank without stage props is no error: nothing is added and the call succeeds, so false
        // means that an item or effect could not be put.
        default:
            return true;
    }
}
