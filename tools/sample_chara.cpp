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
    return ToolSampleCharaBank160(bank, clientMemory, {});
}

bool ToolSampleCharaBank160(ToolBankWriter* bank, bool clientMemory, const std::vector<float>& extraLengths) {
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
    for (float length : extraLengths)
        bank->Add(0, "HMOT", Motion(length, [](XggldMotionWriter* m, float last) {
                      m->AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, kLinear, 0, 0, last, 0, last,
                                                {{0, 0}, {last, 0}});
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
