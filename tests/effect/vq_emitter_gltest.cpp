// Particles and a band trail drawn through an env under Mesa and read back:
// a quad particle and a sprite particle placed away from the leaf show at
// the pixels their positions project to, and a point band trail covers the
// pixels between its history points.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effect/vq_modules_band.h"
#include "effect/vq_modules_emitter.h"
#include "tests/effect/effect_gl_fixture.h"
#include "tools/dds_writer.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

class EmitterGLTest : public effecttest::EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        if (HasFatalFailure()) return;
        m_Registry->Register(VqCreateBillboardEmitter, VqBillboardEmitterTypeId);
        m_Registry->Register(VqCreateSpriteEmitter, VqSpriteEmitterTypeId);
        m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
        std::srand(3);
    }

    // One effect of one primitive leaf (tiny own quad) running the module.
    std::vector<uint8_t> Effect(const ToolVqModule& module) {
        ToolAbda abda = ToolSimpleQuadEffect(0.01f, 0.01f, 0.0f, -1.0f);
        abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(ToolVqModuleList{0, 0, 0, -1, {module}});
        return ToolWriteAbda(abda);
    }
};

TEST_F(EmitterGLTest, ParticlesShowAtTheirProjectedPixels) {
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    for (bool sprite : {false, true}) {
        ToolEmitter p;
        p.centre[0] = 30.0f;
        p.centre[1] = -10.0f;
        p.width[0] = p.width[1] = 10.0f;
        p.height[0] = p.height[1] = 10.0f;
        p.lifeValue = 100.0f;
        p.interval = 100.0f;
        p.blend = 0;
        LowBlock abda(Effect(ToolEmitterModule(p, sprite)));
        LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
        auto* bank = new VqDataBank(abda.Data(), abda.Size());
        ASSERT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
        auto* track = new VqTrack(1.0f);
        ASSERT_EQ(track->Start(bank, 0, nullptr, m_Registry), 1);
        Frame(track);
        Frame(track);
        float x, y, farX, farY;
        Project(30.0f, -10.0f, &x, &y);
        Project(-30.0f, 10.0f, &farX, &farY);
        EXPECT_EQ(Pixel(x, y), 0xFFFFFFu) << sprite;
        EXPECT_EQ(Pixel(farX, farY), 0x0000FFu) << sprite;
        delete track;
        delete bank;
    }
}

TEST_F(EmitterGLTest, BandTrailCoversThePathBetweenItsPoints) {
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    ToolPointTrail p;
    p.headWidth = p.tailWidth = 6.0f;
    p.segments = 4;
    p.historyMinusOne = 5;
    p.blend = 0;
    LowBlock abda(Effect(ToolPointTrailModule(p)));
    LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    ASSERT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
    auto* track = new VqTrack(1.0f);
    ASSERT_EQ(track->Start(bank, 0, nullptr, m_Registry), 1);
    // The effect moves from x = -30 to x = 30 in steps of 10.
    for (int i = 0; i <= 6; ++i) {
        const float at[3] = {-30.0f + 10.0f * float(i), 0.0f, 0.0f};
        Frame(track, at);
    }
    float x, y;
    for (float px : {-5.0f, 5.0f, 15.0f}) {
        Project(px, 0.0f, &x, &y);
        EXPECT_EQ(Pixel(x, y), 0xFFFFFFu) << px;
    }
    Project(0.0f, 20.0f, &x, &y);
    EXPECT_EQ(Pixel(x, y), 0x0000FFu);
    delete track;
    delete bank;
}

}  // namespace
