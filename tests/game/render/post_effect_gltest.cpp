// Post effects and shader variant sets under the test's own Xvfb: the Gauss
// weights, the depth-of-field record, the pass chains, filters read back in
// the composited frame, the overlay, a program that fails to load; variant
// sets compiled from the generated test pair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/ko_file.h"
#include "game/render/post_effect.h"
#include "game/render/shader_variant.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/temp_dirs.h"
#include "tools/post_effect_shader_writer.h"

namespace {

// A queued entry keeps only a pointer to the fill, so the fill must live until the layers are
// rendered. The tests use static ones.
struct Fill {
    int x0, y0, x1, y1;  // target pixels from the bottom left
    float r, g, b;
};

// Draw callback that paints by clearing under a scissor rectangle, so it needs no shader or
// vertices. It draws in pass 1 only, so the fill is not repeated in other passes. The scissor is
// switched off again, since it would otherwise clip later drawing.
int32_t FillRect(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    if (pass != 1) return 1;
    const Fill* fill = static_cast<const Fill*>(entry->callbackData);
    glEnable(GL_SCISSOR_TEST);
    glScissor(fill->x0, fill->y0, fill->x1 - fill->x0, fill->y1 - fill->y0);
    glClearColor(fill->r, fill->g, fill->b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return 1;
}

// Puts the fill on a layer without drawing it; FillRect runs when the layers are rendered. The
// const_cast only fits the entry's pointer type, as FillRect reads the data and does not change
// it.
void Queue(int32_t layer, const Fill* fill) {
    XgEnv* env = CRenderLayerMgr::Select(layer);
    ASSERT_NE(env, nullptr);
    XgDrawEntry* entry = xgEnvAddPrimEntry(env);
    ASSERT_NE(entry, nullptr);
    entry->callback = FillRect;
    entry->callbackData = const_cast<Fill*>(fill);
}

class PostEffectGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        m_ShaderDir = m_Dirs.Fs() + "/shader/";
        // The shaders must exist, and "shader+" must lead to their directory, before a test calls
        // Create, which loads them.
        ASSERT_TRUE(ToolWritePostEffectShaders(m_ShaderDir));
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("shader+", KOFS_DEVICE_HOST, m_ShaderDir.c_str(), KOFS_MODE_STD), 1);
        CRenderLayerMgr::ResetMainBuffers();
    }
    void TearDown() override {
        // The effects and variants go before the file server and before the base fixture takes
        // down what it set up for rendering.
        CPostEffect::Destroy();
        CShaderVariant::Destroy();
        KoFileServerDestroy();
        RenderGLTest::TearDown();
    }
    // One frame: the fill on layer 4, the post effects, every layer.
    void Frame(const Fill* fill) {
        // CPostEffect::Render records the output layer for this frame, so it runs before the
        // layers are rendered and composited.
        Queue(4, fill);
        CPostEffect::Render();
        CRenderLayerMgr::Render(-1);
    }

    testkit::TempDirs m_Dirs;
    std::string m_ShaderDir;
};

TEST(PostEffectMathTest, GaussWeightsSumToHalfTheIntensity) {
    struct Case {
        float sigma, k;
    } cases[] = {{0.5f, 1.0f}, {2.0f, 1.0f}, {3.0f, 0.6f}, {8.0f, 2.0f}};
    for (const Case& c : cases) {
        float w[8];
        // The eight weights are the centre and one side of the curve, so they sum to k / 2: with k
        // = 0.6 the sum is 0.3.
        CPostEffect::ComputeGaussWeights(w, c.sigma, c.k);
        double sum = 0.0;
        for (int i = 0; i < 8; ++i) {
            sum += w[i];
            if (i > 0) EXPECT_LE(w[i], w[i - 1]);  // falling away from the centre
        }
        EXPECT_NEAR(sum, c.k / 2.0, 1e-6) << c.sigma;
    }
    // A sigma that is zero, negative or as small as 1e-4 gives eight zero weights and not a
    // division by almost nothing.
    for (float sigma : {0.0f, 1e-4f, -1.0f}) {
        float w[8];
        CPostEffect::ComputeGaussWeights(w, sigma, 1.0f);
        for (float v : w) EXPECT_EQ(v, 0.0f) << sigma;
    }
}

TEST(PostEffectMathTest, DepthOfFieldRecordIsCorrected) {
    SPostDepthOfField record{3.0f, {0.5f, 0.5f, 0.5f, 0.5f}};
    // The caller's record is changed in place. The first depth is raised to at least 1.0, and a
    // depth below the one before it becomes that one plus 0.01, so four times 0.5 turns into 1.0,
    // 1.01, 1.02, 1.03. Depths already in order stay as they are.
    CPostEffect::SetDepthOfField(&record);  // corrects even without the state
    EXPECT_EQ(record.sigma, 3.0f);
    EXPECT_FLOAT_EQ(record.d[0], 1.0f);
    EXPECT_FLOAT_EQ(record.d[1], 1.01f);
    EXPECT_FLOAT_EQ(record.d[2], 1.02f);
    EXPECT_FLOAT_EQ(record.d[3], 1.03f);
    SPostDepthOfField ordered{1.0f, {5.0f, 10.0f, 20.0f, 40.0f}};
    CPostEffect::SetDepthOfField(&ordered);
    EXPECT_EQ(ordered.d[1], 10.0f);
    // The arguments are distance, near and far; the near plane maps to 0 and the far plane to 1.
    EXPECT_FLOAT_EQ(CPostEffect::DepthOf(1.0f, 1.0f, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(CPostEffect::DepthOf(100.0f, 1.0f, 100.0f), 1.0f);
}

TEST(PostEffectMathTest, PassChains) {
    using P = CPostEffect::Pass;
    // Each pass is written as target layer, source layer and parameter block. A source of -1 names
    // no work layer; other sources are the target of the pass before. Filter 5, for example, draws
    // into 9, then from 9 into 10, then into 11. Every chain that exists ends in layer 11, and an
    // unknown filter has no passes.
    struct Case {
        int32_t filter;
        std::vector<std::vector<int32_t>> passes;  // target, source, block
    } cases[] = {
        {0, {{11, -1, 0}}},
        {1, {{11, -1, 1}}},
        {2, {{11, -1, 2}}},
        {3, {{11, -1, 3}}},
        {4, {{10, -1, 4}, {11, 10, 5}}},
        {5, {{9, -1, 12}, {10, 9, 13}, {11, -1, 6}}},
        {6, {{11, -1, 7}}},
        {7, {{11, -1, 8}}},
        {8, {{9, -1, 16}, {10, 9, 17}, {11, -1, 9}}},
        {9, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        // The longest chain has three passes, which is the room GetChain needs here.
        P passes[3];
        const int32_t n = CPostEffect::GetChain(c.filter, passes);
        ASSERT_EQ(n, static_cast<int32_t>(c.passes.size())) << c.filter;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ((std::vector<int32_t>{passes[i].target, passes[i].source, passes[i].block}), c.passes[i])
                << c.filter << " pass " << i;
        }
    }
    EXPECT_EQ(CPostEffect::ComputeOutputLayer(), 4);  // none made
}

TEST_F(PostEffectGLTest, CreateLoadsEveryProgramAndBindsTheTable) {
    ASSERT_EQ(CPostEffect::Create(), 1);
    // A second Create is refused while the first state exists.
    EXPECT_EQ(CPostEffect::Create(), 0);
    // Only blocks 0 to 11 have a program of their own. Blocks 12 to 17 are copies, and 18 is past
    // the end.
    for (int32_t i = 0; i < 12; ++i) {
        const XgPrimParams* block = CPostEffect::GetProgram(i);
        ASSERT_NE(block, nullptr);
        EXPECT_GT(block->program, 0) << i;
        EXPECT_GE(block->baseSampler, 0) << i;
    }
    EXPECT_EQ(CPostEffect::GetProgram(18), nullptr);
    const SPostEffect* p = CPostEffect::Get();
    EXPECT_EQ(p->blocks[6].samplerCount, 2);
    EXPECT_EQ(p->blocks[6].samplerUnits[0], 4);
    EXPECT_EQ(p->blocks[6].samplerUnits[1], 5);
    EXPECT_EQ(p->blocks[11].samplerCount, 1);
    // The twelve floats of a Gauss block are four values for the sampling steps, which depend on
    // the buffer size, followed by the eight weights from index 4 on.
    EXPECT_EQ(p->blocks[4].floatCount, 12);
    EXPECT_FLOAT_EQ(p->blocks[4].floatValues[0], 1.0f / kWidth);
    EXPECT_FLOAT_EQ(p->blocks[4].floatValues[3], 8.0f / kHeight);
    EXPECT_FLOAT_EQ(p->blocks[8].floatValues[4], float(kWidth));
    EXPECT_FLOAT_EQ(p->blocks[11].floatValues[1], 0.6666667f);
    // The copies share the Gauss programs and are not owned.
    for (int32_t i = 12; i < 18; ++i) {
        // Even copies take the program of block 4, odd ones that of block 5. Each copy has its own
        // float values, so one effect's weights do not disturb another's. They are marked as not
        // owned because the program belongs to the block it was copied from.
        EXPECT_EQ(p->blocks[i].program, p->blocks[i % 2 == 0 ? 4 : 5].program) << i;
        EXPECT_FALSE(p->owned[i]);
    }
    // Work layers: 256-square for 5-7, 9, 10; the buffer for 8 and 11.
    EXPECT_NE(CRenderLayerMgr::GetColorTarget(5), nullptr);
    EXPECT_NE(CRenderLayerMgr::GetColorTarget(11), nullptr);
    // Corner 3 is the one opposite the origin, so it shows the size of each quad: 256 for the
    // square work layers, the buffer size for the others.
    EXPECT_EQ(p->quadA[3].x, 256.0f);
    EXPECT_EQ(p->quadB[3].x, float(kWidth));
    EXPECT_EQ(p->quadB[3].y, float(kHeight));
    EXPECT_EQ(p->outputLayer, 4);
    EXPECT_FALSE(CPostEffect::IsActive());

    // Weight setters: one side sums to k / 2 in both blocks.
    SPostBlur blur{2.0f, 0.8f};
    // An intensity of 0.8 must give 0.4 in both the block 4 and the block 5 weights.
    CPostEffect::SetBlurWeights(&blur);
    for (int32_t b : {4, 5}) {
        double sum = 0;
        for (int i = 0; i < 8; ++i) sum += p->blocks[b].floatValues[4 + i];
        EXPECT_NEAR(sum, 0.4, 1e-6);
    }
    SPostGlare glare{0.0f, 1.0f, 0.25f};
    // A sigma of 0 gives zero weights in block 14, and the third member goes to block 10
    // unchanged.
    CPostEffect::SetGlareParam(&glare);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p->blocks[14].floatValues[4 + i], 0.0f);
    EXPECT_EQ(p->blocks[10].floatValues[0], 0.25f);
    // Equal depths: the blur rates become 1.0e24.
    SPostDepthOfField flat{1.0f, {0.5f, 0.5f, 0.5f, 0.5f}};
    CPostEffect::SetDepthOfField(&flat);
    // These depths are not below their predecessors, so the correction leaves them equal and both
    // ranges are zero wide.
    SPostDepthOfField equal{1.0f, {5.0f, 5.0f, 7.0f, 7.0f}};
    CPostEffect::SetDepthOfField(&equal);
    EXPECT_EQ(p->blocks[6].floatValues[2], 1.0e24f);
    EXPECT_EQ(p->blocks[6].floatValues[3], 1.0e24f);
    EXPECT_LT(p->blocks[6].floatValues[0], p->blocks[6].floatValues[1]);
}

TEST_F(PostEffectGLTest, FilterSwitchesAndOutputLayer) {
    ASSERT_EQ(CPostEffect::Create(), 1);
    static const Fill kRed = {0, 0, kWidth, kHeight, 1.0f, 0.0f, 0.0f};
    CPostEffect::SetFilter(3);
    EXPECT_TRUE(CPostEffect::IsActive());
    // ComputeOutputLayer answers from the current settings at once, while GetOutputLayer returns
    // what the last Render recorded. The two can differ between frames.
    EXPECT_EQ(CPostEffect::ComputeOutputLayer(), 11);
    Frame(&kRed);
    EXPECT_EQ(CPostEffect::GetOutputLayer(), 11);
    CPostEffect::SetFilter(-1);
    EXPECT_EQ(CPostEffect::GetOutputLayer(), 11);  // recorded at the next Render
    Frame(&kRed);
    EXPECT_EQ(CPostEffect::GetOutputLayer(), 4);
    // Starting the fade also selects filter 0 and sets the rate to the start value. With 0 frames
    // there is nothing to step through, so the rate is the end value at once.
    CPostEffect::StartMonochromeFade(0.25f, 1.0f, 30);
    EXPECT_EQ(CPostEffect::Get()->filterIndex, 0);
    EXPECT_EQ(CPostEffect::Get()->blocks[0].floatValues[0], 0.25f);
    CPostEffect::StartMonochromeFade(0.25f, 0.75f, 0);
    EXPECT_EQ(CPostEffect::Get()->blocks[0].floatValues[0], 0.75f);
    CPostEffect::Disable();
    EXPECT_EQ(CPostEffect::ComputeOutputLayer(), 4);
    // Disable keeps the chosen filter, so Enable brings layer 11 back without another SetFilter.
    CPostEffect::Enable();
    EXPECT_EQ(CPostEffect::ComputeOutputLayer(), 11);
    CPostEffect::SetFilter(12);  // no such chain: nothing to show
    EXPECT_EQ(CPostEffect::ComputeOutputLayer(), 4);
}

TEST_F(PostEffectGLTest, MonochromeGreysTheComposite) {
    ASSERT_EQ(CPostEffect::Create(), 1);
    ClearWindow(0.0f, 0.0f, 0.0f);
    static const Fill kRed = {0, 0, kWidth, kHeight, 1.0f, 0.0f, 0.0f};
    Frame(&kRed);
    EXPECT_THAT(Pixel(160, 120), NearColor(255, 0, 0));  // no filter
    CPostEffect::SetFilter(0);
    CPostEffect::SetMonochromeRate(1.0f);
    Frame(&kRed);
    const std::vector<int32_t>& trace = CRenderLayerMgr::GetRenderTrace();
    // The trace holds an entry for each composited layer. Layer 11 must take the place of layer 4,
    // not be drawn as well as it.
    EXPECT_NE(std::find(trace.begin(), trace.end(), RENDER_TRACE_COMPOSITE + 11), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), RENDER_TRACE_COMPOSITE + 4), trace.end());
    EXPECT_THAT(Pixel(160, 120), NearColor(76, 76, 76));  // 0.299 of full red
    // Half the rate: halfway between red and its grey.
    CPostEffect::SetMonochromeRate(0.5f);
    Frame(&kRed);
    // Full red is 255 and its grey 76, so red becomes (255 + 76) / 2, about 166, and the other two
    // channels 76 / 2 = 38.
    EXPECT_THAT(Pixel(160, 120), NearColor(166, 38, 38));
}

TEST_F(PostEffectGLTest, EveryChainDrawsItsLastPassIntoLayer11) {
    ASSERT_EQ(CPostEffect::Create(), 1);
    static const Fill kGreen = {0, 0, kWidth, kHeight, 0.0f, 1.0f, 0.0f};
    for (int32_t filter = 0; filter < 9; ++filter) {
        CPostEffect::SetFilter(filter);
        // The window is cleared to magenta, a colour the green fill does not contain. A pixel with
        // full red and full blue would mean the picture of layer 11 never reached it.
        ClearWindow(1.0f, 0.0f, 1.0f);
        Frame(&kGreen);
        EXPECT_EQ(CPostEffect::GetOutputLayer(), 11) << filter;
        // Whatever the filter does, layer 11's picture covers the screen.
        const std::vector<int> pixel = Pixel(160, 120);
        EXPECT_FALSE(pixel[0] == 255 && pixel[2] == 255) << filter;
    }
    // Posterization of a mid grey into two levels.
    static const Fill kGrey = {0, 0, kWidth, kHeight, 0.3f, 0.3f, 0.3f};
    CPostEffect::SetFilter(3);
    // The grey of 0.3 is nearer to 0 than to 1, so with two levels it becomes black.
    CPostEffect::SetPosterization(1.0f);
    Frame(&kGrey);
    EXPECT_THAT(Pixel(160, 120), NearColor(0, 0, 0));
    CPostEffect::SetFilter(2);  // solarization above 0.2 flips
    // 0.3 is above the limit of 0.2 and is turned into 1 - 0.3 = 0.7, about 178 of 255.
    CPostEffect::SetSolarization(0.2f, 0.2f, 0.2f);
    Frame(&kGrey);
    EXPECT_THAT(Pixel(160, 120), NearColor(178, 178, 178));
}

TEST_F(PostEffectGLTest, OverlayBlendsTheLastPictureAtItsLevel) {
    ASSERT_EQ(CPostEffect::Create(), 1);
    ClearWindow(0.0f, 0.0f, 0.0f);
    static const Fill kRed = {0, 0, kWidth, kHeight, 1.0f, 0.0f, 0.0f};
    static const Fill kBlue = {0, 0, kWidth, kHeight, 0.0f, 0.0f, 1.0f};
    // The red frame is the last picture that the overlay mixes into the next one. At level 0.5
    // half of it lies over the blue, which gives roughly equal red and blue.
    Frame(&kRed);
    CPostEffect::SetOverlayLevel(0.5f);
    Frame(&kBlue);
    EXPECT_THAT(Pixel(160, 120), NearColor(128, 0, 127));
    CPostEffect::ClearOverlayLevel();
    Frame(&kBlue);
    EXPECT_THAT(Pixel(160, 120), NearColor(0, 0, 255));
}

TEST_F(PostEffectGLTest, AProgramThatFailsToLoadDrawsNothing) {
    // The broken text replaces the good shader that SetUp wrote, and it must do so before Create
    // reads the file.
    ASSERT_TRUE(testkit::WriteFile(m_ShaderDir + "Sepia.frag", "void main() { this is not GLSL }\n"));
    testing::internal::CaptureStderr();
    // One failed program does not fail Create: its block keeps program 0, and a chain that needs
    // it is treated as having nothing to show.
    ASSERT_EQ(CPostEffect::Create(), 1);
    EXPECT_EQ(CPostEffect::GetProgram(1)->program, 0);
    static const Fill kRed = {0, 0, kWidth, kHeight, 1.0f, 0.0f, 0.0f};
    ClearWindow(0.0f, 0.0f, 0.0f);
    CPostEffect::SetFilter(1);
    EXPECT_EQ(CPostEffect::ComputeOutputLayer(), 4);
    // Two frames are drawn with the broken filter so that the count below can prove the message is
    // printed once and not on every frame.
    Frame(&kRed);
    Frame(&kRed);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CPostEffect::GetOutputLayer(), 4);
    EXPECT_THAT(Pixel(160, 120), NearColor(255, 0, 0));  // the main picture, unfiltered
    size_t count = 0;
    // The search starts again one character after each match, so every occurrence is counted.
    for (size_t at = printed.find("filter 1 has"); at != std::string::npos; at = printed.find("filter 1 has", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    // The other filters still work.
    CPostEffect::SetFilter(0);
    Frame(&kRed);
    EXPECT_EQ(CPostEffect::GetOutputLayer(), 11);
}

// ---- Shader variant sets --------------------------------------------------------

const SShaderSwitch kTwoSwitches[] = {
    {"TEST_GAIN", {"1.0", "0.5"}},
    {"TEST_BIAS", {"0.0", "0.25"}},
    {"", {nullptr, nullptr}},
};
// The last entry only ends the list and is not counted: the three entries above make two switches,
// this one entry makes none, and the two entries below make one uniform.
const SShaderSwitch kNoSwitch[] = {{"", {nullptr, nullptr}}};
const SShaderUniform kUniforms[] = {{"OrigPic", 0}, {"", 0}};

TEST_F(PostEffectGLTest, VariantSetsCompileEveryCombination) {
    ASSERT_EQ(CShaderVariant::Create(), 1);
    // DefineSet only lays out the set. Two switches with two values each give 2 x 2 = 4 programs,
    // whose locations stay at -1 until they are built.
    ASSERT_EQ(CShaderVariant::DefineSet(0, "test.vert", "test.frag", kTwoSwitches, kUniforms), 1);
    const SShaderVariantSet* set = CShaderVariant::GetSet(0);
    EXPECT_EQ(set->switchCount, 2);
    EXPECT_EQ(set->uniformCount, 1);
    EXPECT_EQ(set->programCount, 4);
    EXPECT_EQ(set->programs[3].locations[0], -1);
    const int32_t bits[2] = {1, 0};
    // The choices form a binary number with the first switch as the lowest bit, so {1, 0} is
    // program 1. It takes the second value of TEST_GAIN and the first of TEST_BIAS.
    EXPECT_EQ(CShaderVariant::GetIndex(0, bits), 1);
    EXPECT_EQ(CShaderVariant::MakeDefines(kTwoSwitches, bits), "#define TEST_GAIN 0.5\n#define TEST_BIAS 0.0\n");
    EXPECT_EQ(CShaderVariant::MakeDefines(kNoSwitch, bits), "");
    EXPECT_EQ(CShaderVariant::BuildAll(0), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_GT(set->programs[i].program, 0) << i;
        EXPECT_GE(set->programs[i].locations[0], 0) << i;
    }
    CShaderVariant::Select(0, bits);
    int32_t current = 0;
    // Summing the flags shows that Select leaves exactly one program current, not just that
    // program 1 is.
    for (int32_t i = 0; i < 4; ++i) current += set->programs[i].current;
    EXPECT_EQ(current, 1);
    EXPECT_EQ(CShaderVariant::GetCurrent(0), &set->programs[1]);
    // The value is stored as raw 32 bits. A slot number outside the set's uniforms is ignored and
    // leaves slot 0 alone.
    CShaderVariant::SetUniform(0, 0, 0x3F800000u);
    CShaderVariant::SetUniform(0, 5, 1u);  // no such slot
    EXPECT_EQ(set->values[0], 0x3F800000u);

    // No switch: one program.
    ASSERT_EQ(CShaderVariant::DefineSet(1, "test.vert", "test.frag", kNoSwitch, kUniforms), 1);
    EXPECT_EQ(CShaderVariant::GetSet(1)->programCount, 1);
    const SShaderSwitch gainOnly[] = {{"TEST_GAIN", {"1.0", "2.0"}}, {"TEST_BIAS", {"0.0", "0.0"}}, {"", {}}};
    const int32_t zero[2] = {0, 0};
    // Build takes its own switch list, so the set defined without switches can still be compiled
    // with both macros. The zero choices give index 0, the only program this set has.
    EXPECT_EQ(CShaderVariant::Build(1, "test.vert", "test.frag", gainOnly, kUniforms, zero), 1);
    EXPECT_GT(CShaderVariant::GetSet(1)->programs[0].program, 0);
    CShaderVariant::FreeSet(1);
    // A freed set keeps its place in the table, so GetSet still returns it, now marked as
    // undefined.
    EXPECT_FALSE(CShaderVariant::GetSet(1)->defined);
    // Set number 10 is outside the table and is refused.
    EXPECT_EQ(CShaderVariant::DefineSet(10, "a", "b", kNoSwitch, kUniforms), 0);
}

TEST_F(PostEffectGLTest, AFailedVariantKeepsNoProgram) {
    ASSERT_EQ(CShaderVariant::Create(), 1);
    // The second gain value is not valid GLSL, so each combination whose lowest bit is set fails:
    // programs 1 and 3. Programs 0 and 2 still build, which is why BuildAll returns 2.
    const SShaderSwitch broken[] = {{"TEST_GAIN", {"1.0", "nonsense("}}, {"TEST_BIAS", {"0.0", "0.0"}}, {"", {}}};
    ASSERT_EQ(CShaderVariant::DefineSet(2, "test.vert", "test.frag", broken, kUniforms), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CShaderVariant::BuildAll(2), 2);  // the two combinations with gain 1.0
    testing::internal::GetCapturedStderr();
    const SShaderVariantSet* set = CShaderVariant::GetSet(2);
    EXPECT_GT(set->programs[0].program, 0);
    EXPECT_EQ(set->programs[1].program, 0);
    // A failed build leaves the location at -1, the same as before any build.
    EXPECT_EQ(set->programs[1].locations[0], -1);
    EXPECT_EQ(set->programs[3].program, 0);
    // A missing file builds nothing.
    const int32_t zero[2] = {0, 0};
    // The message about the missing file is expected, so it is caught and thrown away.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CShaderVariant::Build(2, "missing.vert", "test.frag", broken, kUniforms, zero), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CShaderVariant::Destroy(), 1);
    // With nothing left to destroy the call returns 0, so TearDown can call it once more after
    // this test.
    EXPECT_EQ(CShaderVariant::Destroy(), 0);
}

}  // namespace
