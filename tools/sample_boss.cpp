#include "tools/sample_boss.h"

#include <array>
#include <vector>

#include "game/fighter/boss.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/dds_writer.h"
#include "tools/effect_writer.h"
#include "tools/sample_chara.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"
#include "tools/zp_hit_shape_writer.h"

namespace {

constexpr uint32_t kLinear = XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR;

std::vector<uint8_t> Figure(uint32_t nodes, float step, bool clientMemory) {
    XggldModelWriter figure = XggldMakeBoxFigure(nodes, step);
    if (clientMemory) figure.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    return XggldWriteModelFile(figure);
}

// The boss figure: the fighters' upright figure (feet at the origin, facing
// +z) SAMPLE_BOSS_SCALE times as large, every one of its 46 bones placed by
// the body part the boss's bone list gives it.
std::vector<uint8_t> BossFigure(bool clientMemory) {
    std::vector<std::array<float, 3>> places(SAMPLE_BOSS_BONES);
    for (uint32_t bone = 1; bone < SAMPLE_BOSS_BONES; ++bone)
        ToolSampleBossBonePlace(int32_t(bone), places[bone].data());
    XggldModelWriter figure = XggldMakeBoxFigure(places, SAMPLE_BOSS_SCALE);
    if (clientMemory) figure.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    return XggldWriteModelFile(figure);
}

std::vector<uint8_t> StillMotion(float last) {
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    motion.SetRange(0, last);
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
    return XggldWriteMotionFile(motion);
}

std::vector<uint8_t> WhiteTexture() {
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    return ToolWriteDds(desc, {std::vector<uint32_t>(64, 0xFFFFFFFFu)});
}

}  // namespace

void ToolSampleBossBonePlace(int32_t bone, float out[3]) {
    const SZpIntList& parts = BossParam().list1;
    out[0] = out[1] = out[2] = 0.0f;
    // Bone 0 is the root at the origin.
    if (bone <= 0 || bone >= parts.count) return;
    ToolKindBonePlace(parts.entries[bone], out);
    for (int i = 0; i < 3; ++i) out[i] *= SAMPLE_BOSS_SCALE;
}

std::vector<ToolHitShape> ToolSampleBossGunShapes() {
    const SZpParam& param = BossParam();
    // The root's box at the origin, then a sphere on the bone of each of
    // the 15 body-part points: a shot on any drawn box of the figure meets
    // one, and the head's is the head (a head shot).
    ToolHitShape root;
    root.bone = 0;
    root.size8 = TOOL_HIT_UNIT_BOX_RADIUS * SAMPLE_BOSS_SCALE;
    std::vector<ToolHitShape> shapes = {root};
    for (int32_t code = 0; code < 15; ++code) {
        ToolHitShape s;
        s.bone = param.pointBones[code];
        s.size8 = TOOL_HIT_UNIT_BOX_RADIUS * SAMPLE_BOSS_SCALE;
        shapes.push_back(s);
    }
    return shapes;
}

float ToolSampleBossMotionLength(int32_t entry) {
    static const struct {
        int32_t first, last;
        float length;
    } kRows[] = {
        // The boss: laser start, fire (long enough for the charge's 120
        // frames), charge loop, head shot, middle damage, lose (its sound
        // at frame 66), moves and the idle hover, the extra model's motion.
        {10, 10, 30},
        {12, 12, 150},
        {13, 13, 60},
        {14, 14, 120},
        {15, 15, 30},
        {16, 16, 90},
        {37, 41, 60},
        {43, 43, 30},
        // The drone: charge, machine-gun open, close and fire for one, two
        // and three bursts, laser (over the charge's 120 frames), missile
        // launches (past the third launch at 90), hover.
        {17, 17, 30},
        {18, 19, 20},
        {20, 20, 10},
        {21, 22, 20},
        {23, 23, 10},
        {24, 25, 20},
        {26, 26, 10},
        {27, 27, 30},
        {28, 28, 150},
        {29, 29, 30},
        {30, 32, 110},
        {33, 33, 60},
    };
    for (const auto& row : kRows)
        if (entry >= row.first && entry <= row.last) return row.length;
    return 0.0f;
}

bool ToolSampleBossBank(int32_t id, ToolBankWriter* bank, bool clientMemory) {
    if (id >= 101 && id <= 103) {
        bank->Add(0, "HMDL", BossFigure(clientMemory));
        bank->Add(0, "HMDL", Figure(4, 1.5f, clientMemory));
        return true;
    }
    if (id != SAMPLE_BOSS_COMMON_BANK) return false;
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, 60.0f);
    while (abda.effects.size() < 13) abda.effects.push_back(abda.effects[0]);
    std::vector<ToolAbrsItem> items(1);
    items[0].data = ToolAbrsItemBlock("DDS ", WhiteTexture());
    bank->Add(0, "ABDA", ToolWriteAbda(abda));
    bank->Add(0, "ABRS", ToolWriteAbrs(items));
    // Attack and body overlap: one sphere round the figure's trunk (the
    // body point's bone); gun hits: every drawn part.
    ToolHitShape body;
    body.bone = BossParam().pointBones[0];
    body.size8 = 2.0f * SAMPLE_BOSS_SCALE;
    ToolAddHitShapeList(bank, 0, {body});
    ToolAddHitShapeList(bank, 0, ToolSampleBossGunShapes());
    // Models 0-5: the extra model (1), the drone (3), the missile (5).
    const std::vector<uint8_t> small = Figure(4, 1.5f, clientMemory);
    bank->Add(0, "HMDL", small);
    bank->Add(0, "HMDL", small);
    bank->Add(0, "HMDL", small);
    bank->Add(0, "HMDL", Figure(SAMPLE_DRONE_NODES, 0.1f, clientMemory));
    bank->Add(0, "HMDL", small);
    bank->Add(0, "HMDL", small);
    for (int32_t entry = 10; entry <= 50; ++entry) {
        const float length = ToolSampleBossMotionLength(entry);
        if (length > 0.0f)
            bank->Add(0, "HMOT", StillMotion(length));
        else
            bank->AddEmpty(0);
    }
    // The drone's colliders: shots count on every one (attribute 15) but
    // item 72, armour that only sparks (16). Each box lies behind its node,
    // so that the drone's own shots from its muzzle nodes leave it.
    for (int32_t item = 51; item <= 72; ++item) {
        ToolCollMesh box = ToolCollMeshBox(ToolCollPoint{-0.5f, -0.5f, -1.0f}, ToolCollPoint{0.5f, 0.5f, -0.2f});
        for (ToolCollTriangle& t : box.parts[0].triangles) t.attribute = item == 72 ? 16 : 15;
        ToolAddCollMesh(bank, 0, box);
    }
    return true;
}
