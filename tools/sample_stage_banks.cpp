#include "tools/sample_stage_banks.h"

#include <vector>

#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_material_motion.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/dds_writer.h"
#include "tools/effect_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

void FillTo(ToolBankWriter* bank, int32_t index) {
    while (bank->GetEntryCount() < index) bank->AddEmpty(0);
}

// Quad effects 0 to count - 1 on a flat white texture.
void AddQuadEffects(ToolBankWriter* bank, size_t count) {
    ToolAbda abda = ToolSimpleQuadEffect(16.0f, 16.0f, 0.0f, 60.0f);
    while (abda.effects.size() < count) abda.effects.push_back(abda.effects[0]);
    std::vector<ToolAbrsItem> items(1);
    ToolDdsDesc white;
    white.width = white.height = 8;
    items[0].data = ToolAbrsItemBlock("DDS ", ToolWriteDds(white, {std::vector<uint32_t>(64, 0xFFFFFFFFu)}));
    bank->Add(0, "ABDA", ToolWriteAbda(abda));
    bank->Add(0, "ABRS", ToolWriteAbrs(items));
}

void AddModels(ToolBankWriter* bank, int32_t count) {
    const std::vector<uint8_t> box = XggldWriteModelFile(XggldMakeBoxFigure());
    for (int32_t i = 0; i < count; ++i) bank->Add(0, "HMDL", box);
}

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

std::vector<uint8_t> FallMotion() {
    XggldMotionWriter m = XggldMakeBoxFigureMotion();
    m.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    m.SetRange(0.0f, TOOL_SIGN_MOTION_END);
    return XggldWriteMotionFile(m);
}

void AddBox(ToolBankWriter* bank, ToolCollPoint min, ToolCollPoint max) {
    ToolAddCollMesh(bank, 0, ToolCollMeshBox(min, max));
}

}  // namespace

bool ToolSampleHongKongBank(ToolBankWriter* bank, bool textures) {
    AddQuadEffects(bank, 5);
    FillTo(bank, 3);
    const std::vector<uint8_t> material = SignMaterialMotion();
    for (int32_t entry = 3; entry <= 9; ++entry) bank->Add(0, "HMAT", material);
    if (textures) AddModels(bank, 232);
    FillTo(bank, 251);
    const std::vector<uint8_t> fall = FallMotion();
    for (int32_t entry = 251; entry <= 267; ++entry) bank->Add(0, "HMOT", fall);
    FillTo(bank, 541);
    for (int32_t entry = 541; entry <= 548; ++entry) AddBox(bank, {-10.0f, -10.0f, -2.0f}, {10.0f, 10.0f, 2.0f});
    FillTo(bank, 580);
    AddBox(bank, {-10.0f, -10.0f, -2.0f}, {10.0f, 10.0f, 2.0f});
    return true;
}

bool ToolSampleSoukoBank(ToolBankWriter* bank, bool textures) {
    AddQuadEffects(bank, 2);
    if (textures) AddModels(bank, 112);
    FillTo(bank, 297);
    AddBox(bank, {-32.5f, 0.0f, -3.0f}, {32.5f, 4.07173f, 3.0f});
    return true;
}
