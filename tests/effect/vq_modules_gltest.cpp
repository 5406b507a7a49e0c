// Transform-family modules drawn under Mesa and read back, for what only a
// picture shows: the UV scroll ("MUVN") moves a striped texture across its
// quad by the scrolled amount from frame to frame; the strip ("MTHU")
// covers the pixels along its key spline and none off it, and keeps its
// width towards a camera looking along the spline's plane; the face-camera
// module ("MTCM") turns a quad the camera sees obliquely or edge-on to
// cover its full rectangle on the screen.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effect/vq_modules_transform.h"
#include "effect/vq_spline.h"
#include "tests/effect/effect_gl_fixture.h"
#include "tools/dds_writer.h"
#include "tools/effect_transform_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::EffectGLTest;
using effecttest::PlayingEffect;

class ModulesGLTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        if (HasFatalFailure()) return;
        m_Registry->Register(VqCreateUvScroll, VqUvScrollTypeId);
        m_Registry->Register(VqCreateStrip, VqStripTypeId);
        m_Registry->Register(VqCreateFaceCamera, VqFaceCameraTypeId);
        std::srand(5);
    }

    // One effect of one primitive leaf, a quad of the half sizes, running
    // the modules (none: the quad alone).
    static std::vector<uint8_t> Effect(float halfWidth, float halfHeight, const std::vector<ToolVqModule>& modules) {
        ToolAbda abda = ToolSimpleQuadEffect(halfWidth, halfHeight, 0.0f, -1.0f);
        if (!modules.empty())
            abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(ToolVqModuleList{0, 0, 0, -1, modules});
        return ToolWriteAbda(abda);
    }
    static std::vector<uint8_t> Resources(const std::vector<uint8_t>& dds) {
        return ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}});
    }
    static std::vector<uint8_t> White() { return ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu); }
    static ToolVqModule Module(uint32_t type, const std::vector<uint8_t>& params) {
        ToolVqModule m;
        m.type = type;
        m.params = params;
        return m;
    }
};

// --- UV scroll ---------------------------------------------------------------

constexpr uint32_t kStripes[4] = {0xFF0000u, 0x00FF00u, 0xFFFF00u, 0xFFFFFFu};

// 16 x 16 texels in four bands of four: columns left to right, or rows top
// to bottom.
std::vector<uint8_t> BandedTexture(bool columns) {
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels[y * 16 + x] = 0xFF000000u | kStripes[(columns ? x : y) / 4];
    ToolDdsDesc desc;
    desc.width = desc.height = 16;
    return ToolWriteDds(desc, {pixels});
}

TEST_F(ModulesGLTest, UvScrollMovesTheBandsByTheScrolledAmountEachFrame) {
    // A rate of a quarter per frame moves the bands one band a frame; the
    // scroll is rate x leaf time (0 in the first frame), wrapped into 0..1.
    struct Case {
        const char* what;
        float uRate, vRate;
        bool columns;  // bands across u (columns) or v (rows)
        int bandsPerFrame;
    };
    const Case cases[] = {
        {"u forward", 0.25f, 0.0f, true, 1},
        {"u backward", -0.25f, 0.0f, true, -1},
        {"v forward", 0.0f, 0.25f, false, 1},
        {"v only leaves columns", 0.0f, 0.25f, true, 0},
    };
    const float half = 30.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayingEffect effect(Effect(half, half, {Module(301, ToolWriteUvScroll(c.uRate, c.vRate, 0, 0))}),
                             Resources(BandedTexture(c.columns)), m_Registry);
        ASSERT_TRUE(effect.Ready());
        for (int frame = 1; frame <= 5; ++frame) {
            Frame(effect.Track());
            const int shift = c.bandsPerFrame * (frame - 1);
            for (int band = 0; band < 4; ++band) {
                // The centre of the band-th quarter of the quad, across the
                // bands (left to right, or top to bottom).
                const float along = -half + 2.0f * half * (float(band) + 0.5f) / 4.0f;
                float x, y;
                if (c.columns)
                    Project(along, 0.0f, &x, &y);
                else
                    Project(0.0f, -along, &x, &y);
                EXPECT_EQ(Pixel(x, y), kStripes[((band + shift) % 4 + 4) % 4]) << "frame " << frame << " band " << band;
            }
        }
    }
}

// --- Strip -------------------------------------------------------------------

// A strip of 16 segments through (-30, -10), (0, 15), (30, -10) in the
// leaf's z = 0 plane, opaque white.
constexpr float kControls[3][3] = {{-30.0f, -10.0f, 0.0f}, {0.0f, 15.0f, 0.0f}, {30.0f, -10.0f, 0.0f}};
constexpr float kHalfWidth = 5.0f;

ToolStrip ArcStrip() {
    ToolStrip strip;
    strip.segments = 16;
    strip.blend = 0;
    strip.halfWidth = kHalfWidth;
    for (int k = 0; k < 3; ++k) {
        ToolStripControl control;
        control.time = 0.5f * float(k);
        for (int a = 0; a < 3; ++a) control.point[a] = kControls[k][a];
        strip.controls.push_back(control);
    }
    return strip;
}

// The strip's spline at the fraction u of its length.
void ArcAt(float u, float* p) {
    VqSplineKey keys[3];
    for (int k = 0; k < 3; ++k)
        keys[k].Set(0.5f * float(k), kControls[k][0], kControls[k][1], kControls[k][2], 0, 0, 0, 0, 0);
    VqSpline spline;
    spline.SetKeys(keys, 3);
    spline.Evaluate(&p[0], &p[1], &p[2], u);
}

TEST_F(ModulesGLTest, StripCoversItsSplineAndFacesTheCamera) {
    // The leaf's own quad is a speck at the origin, off the arc.
    PlayingEffect effect(Effect(0.01f, 0.01f, {ToolStripModule(ArcStrip())}), Resources(White()), m_Registry);
    ASSERT_TRUE(effect.Ready());
    Frame(effect.Track());
    Frame(effect.Track());
    SCOPED_TRACE(Picture());
    // From the front: on the arc at the crest and between it and the ends
    // (the ends themselves are cut square across the arc).
    for (float u : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
        float p[3];
        ArcAt(u, p);
        EXPECT_EQ(PixelAt(p), 0xFFFFFFu) << "u " << u;
    }
    // Off it: under the crest, above it, and beyond both ends.
    const float off[][3] = {{0.0f, -10.0f, 0.0f},
                            {0.0f, 30.0f, 0.0f},
                            {-38.0f, -16.0f, 0.0f},
                            {38.0f, -16.0f, 0.0f},
                            {-15.0f, 20.0f, 0.0f}};
    for (const float* p : off) EXPECT_EQ(PixelAt(p), kBlue) << p[0] << ", " << p[1];

    // From +x the arc's plane is seen edge-on: the arc is a vertical line
    // from y -10 to 15, and the strip keeps its width across the screen only
    // by turning towards the camera.
    LookFrom(100.0f, 0.0f, 0.0f);
    Frame(effect.Track());
    const float side[][3] = {{0.0f, 2.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, -5.0f, 0.0f}};
    const float reach = kHalfWidth * 0.6f;  // inside the half width along z (screen x)
    for (const float* p : side) {
        EXPECT_EQ(PixelAt(p), 0xFFFFFFu) << p[1];
        const float left[3] = {p[0], p[1], p[2] + reach}, right[3] = {p[0], p[1], p[2] - reach};
        EXPECT_EQ(PixelAt(left), 0xFFFFFFu) << p[1];
        EXPECT_EQ(PixelAt(right), 0xFFFFFFu) << p[1];
    }
    const float sideOff[][3] = {{0.0f, 25.0f, 0.0f}, {0.0f, 2.0f, 3.0f * kHalfWidth}, {0.0f, 2.0f, -3.0f * kHalfWidth}};
    for (const float* p : sideOff) EXPECT_EQ(PixelAt(p), kBlue) << p[1] << ", " << p[2];
}

// --- Face camera -------------------------------------------------------------

TEST_F(ModulesGLTest, FaceCameraTurnsTheQuadToCoverItsFullRectangle) {
    // A 30 x 20 quad in the leaf's z = 0 plane: seen from 50 degrees it
    // would be narrowed to two thirds, from 90 degrees edge-on. Faced, it
    // covers the rectangle it covers from the front.
    struct Case {
        const char* what;
        int32_t style, axis;
    };
    const Case cases[] = {{"shortest turn", 0, 0}, {"upright", 1, 0}, {"about y", 2, 1}};
    const float hw = 15.0f, hh = 10.0f;
    for (const Case& c : cases) {
        for (float degrees : {50.0f, 90.0f}) {
            SCOPED_TRACE(testing::Message() << c.what << " from " << degrees << " degrees");
            LookFromAngle(degrees);
            PlayingEffect effect(Effect(hw, hh, {Module(150, ToolWriteFaceCamera(c.style, 0.0f, c.axis))}),
                                 Resources(White()), m_Registry);
            ASSERT_TRUE(effect.Ready());
            Frame(effect.Track());
            Frame(effect.Track());
            SCOPED_TRACE(Picture());
            // The faced rectangle: hw x hh at the origin's distance.
            const float s = ScaleAtOrigin();
            const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
            const float left = cx - hw * s, right = cx + hw * s, top = cy - hh * s, bottom = cy + hh * s;
            ASSERT_LT(left + 3, right - 3);
            EXPECT_EQ(Pixel(left + 1.5f, top + 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(right - 1.5f, top + 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(left + 1.5f, bottom - 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(right - 1.5f, bottom - 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(left - 1.5f, cy), kBlue);
            EXPECT_EQ(Pixel(right + 1.5f, cy), kBlue);
            EXPECT_EQ(Pixel(cx, top - 1.5f), kBlue);
            EXPECT_EQ(Pixel(cx, bottom + 1.5f), kBlue);
        }
    }
}

}  // namespace
