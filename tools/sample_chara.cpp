#include "tools/sample_chara.h"

#include <cstring>
#include <vector>

#include "graphics/xgld_material_motion.h"
#include "tools/bank_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// Motions clamp at their ends: the channels do the looping.
constexpr uint32_t kLinear = XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR;

std::vector<uint8_t> Figure(bool clientMemory) {
    XggldModelWriter figure = XggldMakeBoxFigure(SAMPLE_CHARA_NODES);
    if (clientMemory) figure.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    return XggldWriteModelFile(figure);
}

std::vector<uint8_t> Motion(float last, void (*channels)(XggldMotionWriter*, float)) {
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    motion.SetRange(0, last);
    channels(&motion, last);
    return XggldWriteMotionFile(motion);
}

}  // namespace

bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory) {
    return ToolSampleCharaBank160(bank, clientMemory, ToolSampleChara160Options{});
}

bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const std::vector<float>& extraLengths) {
    ToolSampleChara160Options options;
    options.extraLengths = extraLengths;
    return ToolSampleCharaBank160(bank, clientMemory, options);
}

ToolSampleMotionShape ToolSampleDefaultMotion(int32_t entry) {
    // Motions with phase ends: as long as their last phase end.
    static const struct {
        int32_t entry;
        float length;
    } kLengths[] = {{76, 99},  {69, 50},  {70, 50},  {102, 99}, {82, 99},  {80, 50},  {83, 40},  {103, 40},
                    {154, 80}, {155, 80}, {107, 80}, {156, 60}, {157, 60}, {167, 60}, {101, 60}, {98, 40},
                    {96, 40},  {99, 65},  {97, 65},  {57, 60},  {216, 24}, {52, 70},  {50, 60},  {49, 60}};
    // Runs and jumps carry the root forward; turns turn the yaw node.
    static const int32_t kRuns[] = {29, 32, 159, 160, 199, 198, 30, 33};
    static const int32_t kJumps[] = {154, 155, 107, 104, 101};
    static const int32_t kTurns[] = {5,  6,  7,   8,   9,   10,  31,  34,  88,  89,  90,
                                     91, 92, 126, 127, 128, 129, 130, 131, 132, 133, 134};
    ToolSampleMotionShape shape{30.0f, 0.0f, 0};
    for (const auto& row : kLengths)
        if (row.entry == entry) shape.length = row.length;
    for (int32_t e : kRuns)
        if (e == entry) shape.rootZ = 10.0f;
    for (int32_t e : kJumps)
        if (e == entry) shape.rootZ = 30.0f;
    for (int32_t e : kTurns)
        if (e == entry) shape.yaw = 16384;
    return shape;
}

namespace {

std::vector<uint8_t> DefaultMotion(int32_t entry) {
    const ToolSampleMotionShape shape = ToolSampleDefaultMotion(entry);
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
    const float last = shape.length;
    motion.SetRange(0, last);
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Z, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, shape.rootZ}});
    if (shape.yaw != 0)
        motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Y, kLinear, 1, 0, last, 0, last, {{0, 0}, {last, shape.yaw}});
    return XggldWriteMotionFile(motion);
}

}  // namespace

bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const ToolSampleChara160Options& options) {
    const std::vector<float>& extraLengths = options.extraLengths;
    bank->Add(0, "HMDL", Figure(clientMemory));
    bank->Add(0, "HMOT", Motion(30, [](XggldMotionWriter* m, float last) {
                  m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
              }));
    bank->Add(0, "HMOT", Motion(20, [](XggldMotionWriter* m, float last) {
                  m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Z, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 10}});
                  m->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Y, kLinear, 1, 0, last, 0, last, {{0, 0}, {last, 16384}});
              }));
    bank->Add(0, "HMOT", Motion(10, [](XggldMotionWriter* m, float last) {
                  m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, -1}});
              }));
    bank->Add(
        0, "HMOT", Motion(16, [](XggldMotionWriter* m, float last) {
            m->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kLinear, 2, 0, last, 0, last, {{0, 0}, {8, 8192}, {last, 0}});
        }));
    if (options.defaultMotions)
        for (int32_t entry = SAMPLE_MOTION_EXTRA; entry <= SAMPLE_DEFAULT_MOTION_LAST; ++entry)
            bank->Add(0, "HMOT", DefaultMotion(entry));
    for (float length : extraLengths)
        bank->Add(
            0, "HMOT", Motion(length, [](XggldMotionWriter* m, float last) {
                m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 0}});
            }));
    return true;
}

bool ToolSampleFighterBank(ToolBankWriter* bank, bool clientMemory) {
    for (int i = 0; i < 4; ++i) bank->Add(0, "HMDL", Figure(clientMemory));
    // The morph target swells the box of every node by half.
    XggldMorphTargetWriter targets(1);
    std::vector<uint8_t> positions(8 * 12);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 0.75f : -0.75f, (i & 2) ? 0.75f : -0.75f, (i & 4) ? 0.75f : -0.75f};
        std::memcpy(&positions[12 * i], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, positions);
    bank->Add(0, "HMRT", XggldWriteMorphTargetFile(targets));
    XggldMotionWriter morph;
    morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_REPEAT);
    morph.SetRange(0, 10);
    morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0, 10, 0, 10,
                     std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    bank->Add(0, "HMMT", XggldWriteMorphMotionFile(morph));
    XggldMotionWriter material;
    material.SetFlags(XGGLD_MOTION_KIND_MATERIAL | XGGLD_PLAY_REPEAT);
    material.SetRange(0, 12);
    material.AddChannel(0x1C0000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, XggldMaterialChannelTarget(0, 0), 0, 12, 0,
                        12, std::vector<XggldKeyF3>{{0, 1, 0, 0}, {12, 0, 0, 1}});
    bank->Add(0, "HMAT", XggldWriteMaterialMotionFile(material));
    bank->Add(
        0, "HMOT", Motion(40, [](XggldMotionWriter* m, float last) {
            m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 4}});
            m->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kLinear, 3, 0, last, 0, last, {{0, 0}, {20, 8192}, {last, 0}});
        }));
    return true;
}

bool ToolSampleGunBank(ToolBankWriter* bank, bool clientMemory) {
    XggldModelWriter gun = XggldMakeBoxFigure(1);
    if (clientMemory) gun.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    bank->Add(0, "HMDL", XggldWriteModelFile(gun));
    while (bank->GetEntryCount() < SAMPLE_GUN_MOTION_FIRST) bank->AddEmpty(0);
    for (int32_t entry = SAMPLE_GUN_MOTION_FIRST; entry <= SAMPLE_GUN_MOTION_LAST; ++entry) {
        XggldMotionWriter motion;
        const float last = SampleGunMotionLength(entry);
        motion.SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_CLAMP);
        motion.SetRange(0, last);
        motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_X, kLinear, 0, 0, last, 0, last, {{0, 0}, {last, 4096}});
        bank->Add(0, "HMOT", XggldWriteMotionFile(motion));
    }
    return true;
}
