// A generated effect drawn through an env under Mesa and read back: a
// primitive leaf with a DDS texture on a track queued into the env draws
// its quad at the pixels its corners project to, nothing before the start
// delay, after the end time or while hidden, and in the track's colour.
#include <cstdint>
#include <vector>

#include "tests/effect/effect_gl_fixture.h"
#include "tools/dds_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

using VqTrackGLTest = effecttest::EffectGLTest;

TEST_F(VqTrackGLTest, AQueuedQuadLeafDrawsAtItsProjectedPixelsOnlyWhileItPlays) {
    const float w = 20.0f, h = 10.0f;
    LowBlock abda(ToolWriteAbda(ToolSimpleQuadEffect(w, h, 2.0f, 6.0f)));
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    ASSERT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
    ASSERT_EQ(bank->GetStatus(), 1u);
    auto* track = new VqTrack(1.0f);
    ASSERT_EQ(track->Start(bank, 0, nullptr, nullptr), 1);

    float left, top, right, bottom;
    Project(-w, h, &left, &top);
    Project(w, -h, &right, &bottom);
    ASSERT_LT(left + 2, right - 2);
    ASSERT_LT(top + 2, bottom - 2);
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    std::vector<uint32_t> centre;
    for (int frame = 1; frame <= 8; ++frame) {
        if (frame == 4) track->Hide(-1);
        if (frame == 5) track->Show(-1);
        Frame(track);
        centre.push_back(Pixel(cx, cy));
        if (frame == 3) {
            // Inside near every corner, outside just beyond the edges.
            EXPECT_EQ(Pixel(left + 1.5f, top + 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(right - 1.5f, bottom - 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(left - 1.5f, cy), kBlue);
            EXPECT_EQ(Pixel(right + 1.5f, cy), kBlue);
            EXPECT_EQ(Pixel(cx, top - 1.5f), kBlue);
            EXPECT_EQ(Pixel(cx, bottom + 1.5f), kBlue);
        }
    }
    // Delay 2: from frame 3; hidden in frame 4; killed at time 6 (frame 8's update).
    EXPECT_EQ(centre, (std::vector<uint32_t>{kBlue, kBlue, 0xFFFFFF, kBlue, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, kBlue}));
    delete track;
    delete bank;
}

TEST_F(VqTrackGLTest, TheTrackColourTintsTheQuad) {
    LowBlock abda(ToolWriteAbda(ToolSimpleQuadEffect(20.0f, 20.0f, 0.0f, -1.0f)));
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    bank->BindResources(abrs.Data(), abrs.Size());
    auto* track = new VqTrack(1.0f);
    ASSERT_EQ(track->Start(bank, 0, nullptr, nullptr), 1);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(track->GetContext()->color, red, sizeof red);
    Frame(track);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0xFF0000u);
    delete track;
    delete bank;
}

}  // namespace
