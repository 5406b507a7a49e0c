// The core render state and the light table through the GL call recorder:
// the setters' rules, what one apply sends and that a clean state sends
// nothing; the back end's light slots, GL light numbering, colours,
// fall-off values and fog.
#include "graphics/xg_state.h"

#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_flags.h"
#include "graphics/xg_light_record.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

// What glLightfv received, by (light, parameter).
using LightValues = std::map<std::pair<int, int>, std::vector<float>>;

// One light parameter as recorded.
std::vector<float> Param(LightValues& values, GLenum light, GLenum pname) { return values[{int(light), int(pname)}]; }

// Render state, draw flags and light slots are global, so each test starts from a reset state with
// the back-end lights off. The call hook keeps the latest value sent for each light and parameter,
// which lets tests check what GL holds at the end instead of searching the call list.
class XgStateTest : public testing::Test {
protected:
    void SetUp() override {
        m_Recorder.RecordAll();
        m_Recorder.OnCall([this](const testkit::GLCall& call) {
            if (call.name == "glLightfv") {
                const int pname = int(call.args[1]);
                // A spot direction has three components while the other vector parameters read
                // here have four; reading four for it would run past the caller's array.
                const int n = pname == GL_SPOT_DIRECTION ? 3 : 4;
                const float* v = static_cast<const float*>(call.pointers.at(0));
                // The values are copied during the call, because the array belongs to the caller
                // and may be gone or reused when the test looks at it.
                m_Lights[{int(call.args[0]), pname}] = std::vector<float>(v, v + n);
            } else if (call.name == "glLightf") {
                m_Lights[{int(call.args[0]), int(call.args[1])}] = {float(call.args[2])};
            }
        });
        xgStateReset();
        // Slots left enabled would take GL light numbers and upset the light counts and the lists
        // of disabled lights below.
        for (int i = 0; i < XGGLD_LIGHT_SLOTS; ++i) xggldLightEnable(i, 0);
        m_Flags = xgGetDrawFlags();
    }
    // The 64-bit flags saved in SetUp go back as a low word and a high word, so flags switched on
    // by a test, such as the UV offset one, do not reach the next.
    void TearDown() override { xgSetDrawFlags(0, 0, uint32_t(m_Flags), uint32_t(m_Flags >> 32)); }

    testkit::GLRecorder m_Recorder;
    LightValues m_Lights;
    uint64_t m_Flags = 0;
};

TEST_F(XgStateTest, FogRangeAndColourRules) {
    struct Case {
        float a, b, c, d;
        float start, end, density;
    };
    // Density is the difference of the last two arguments over the length of the range: 0.5 / 1000
    // = 0.0005. Equal distances give 1 instead of dividing by zero, negative distances lose their
    // sign (-10, -20 becomes 10, 20 and 1 / 10 = 0.1), and equal end values give 0.
    for (const Case& c : {Case{0, 1000, 0, 0.5f, 0, 1000, 0.0005f}, Case{5, 5, 0, 1, 5, 5, 1.0f},
                          Case{-10, -20, 0, 1, 10, 20, 0.1f}, Case{0, 100, 0.25f, 0.25f, 0, 100, 0.0f}}) {
        xgStateSetFogRange(c.a, c.b, c.c, c.d);
        const XgRenderState* s = xgStateGetRecord();
        EXPECT_FLOAT_EQ(s->fogStart, c.start) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(s->fogEnd, c.end) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(s->fogDensity, c.density) << c.a << " " << c.b;
    }
    const float color[3] = {1.0f, 0.5f, 0.0f};
    xgStateSetFogColorV(color);
    // Components are scaled by 255 and truncated, so 0.5 gives 127.5 and then 0x7F; red lands in
    // the highest of the three bytes.
    EXPECT_EQ(xgStateGetRecord()->fogColor, 0xFF7F00);
}

TEST_F(XgStateTest, DefaultsAndTheDirtyMask) {
    const XgRenderState* s = xgStateGetRecord();
    EXPECT_EQ(s->fogColor, 0xFFFFFF);
    EXPECT_EQ(s->stencilFunc, 7);
    EXPECT_EQ(s->stencilMask, 255);
    // The weights 1, 2 and 4 fold the three flags into one number; 3 stands for the first two set
    // and the third clear.
    EXPECT_EQ(s->attrFlagsA[0] + s->attrFlagsA[1] * 2 + s->attrFlagsA[2] * 4, 3);
    // The mask holds clean bits, not dirty ones, so zero after a reset means that everything is
    // still to be sent.
    EXPECT_EQ(*xgStateGetMask(), 0u);

    xgStateApply();
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN | XG_STATE_LIGHTS_CLEAN), 1);
    xgStateFogOff();  // already off: stays clean
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN), 1);
    xgStateSetUvOffset(3, 0.0f, 0.0f);  // unchanged: stays clean
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN), 1);
    xgStateFogOn();
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN), 0);
    xgStateMarkDirty();
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN | XG_STATE_LIGHTS_CLEAN), 0);
}

TEST_F(XgStateTest, StencilCodesTakeTheRenderStateTable) {
    struct Case {
        int32_t func;
        GLenum glFunc;
        int32_t op;
        GLenum glOp;
    };
    // The codes do not follow the order of GL's own constants: code 2 is GL_LEQUAL, where adding 2
    // to GL_NEVER would give GL_EQUAL. Function code 9 falls back to GL_ALWAYS, and the operations
    // 4 and -1 fall back to GL_KEEP.
    for (const Case& c :
         {Case{0, GL_NEVER, 1, GL_INCR}, Case{1, GL_LESS, 2, GL_DECR}, Case{2, GL_LEQUAL, 3, GL_REPLACE},
          Case{3, GL_GREATER, 0, GL_KEEP}, Case{4, GL_GEQUAL, 4, GL_KEEP}, Case{5, GL_EQUAL, -1, GL_KEEP},
          Case{6, GL_NOTEQUAL, 0, GL_KEEP}, Case{9, GL_ALWAYS, 0, GL_KEEP}}) {
        xgStateSetStencilFunc(c.func);
        xgStateSetStencilOp(c.op);
        xgStateSetStencilRef(3);
        xgStateSetStencilMask(0x0F);
        // Cleared after the setters and before the apply, so exactly one call of each kind must
        // come from this pass of the loop.
        m_Recorder.Clear();
        xgStateApply();
        const auto func = m_Recorder.CallsOf("glStencilFunc");
        const auto op = m_Recorder.CallsOf("glStencilOp");
        ASSERT_EQ(func.size(), 1u) << m_Recorder.Dump();
        ASSERT_EQ(op.size(), 1u);
        EXPECT_EQ(func[0].args, (std::vector<double>{double(c.glFunc), 3, 15})) << "code " << c.func;
        // The chosen operation goes only into the last argument, used when both the stencil and
        // depth tests pass; the two failure cases keep the stored value.
        EXPECT_EQ(op[0].args, (std::vector<double>{GL_KEEP, GL_KEEP, double(c.glOp)})) << "code " << c.op;
    }
}

TEST_F(XgStateTest, ASecondApplyWithoutChangeTouchesNothing) {
    xgStateApply();
    const size_t first = m_Recorder.Calls().size();
    EXPECT_GT(first, 0u);
    xgStateApply();
    // The recorder is not cleared between the two applies, so an unchanged total means that the
    // second one sent nothing.
    EXPECT_EQ(m_Recorder.Calls().size(), first) << m_Recorder.Dump();

    // The flag triples mark the record dirty but send the same GL calls.
    m_Recorder.Clear();
    // Dirtying the record without changing a value gives the full list of calls for a resend, the
    // reference for the comparison below.
    xgStateMarkDirtyBits(XG_STATE_RECORD_CLEAN);
    xgStateApply();
    const std::string plain = m_Recorder.Dump();
    m_Recorder.Clear();
    xgStateSetAttrFlagsA(1, 1, 1);
    xgStateSetAttrFlagsB(0, 0, 0);
    EXPECT_EQ(xgStateIsClean(XG_STATE_RECORD_CLEAN), 0);
    xgStateApply();
    EXPECT_EQ(m_Recorder.Dump(), plain);
}

TEST_F(XgStateTest, UvOffsetSetsEveryRoleAndZeroClearsTheFlag) {
    // One non-zero offset is enough to raise the flag, and the apply then writes every role, with
    // zeros for those that have no offset of their own.
    xgStateSetUvOffset(1, 0.25f, 0.0f);
    xgStateApply();
    EXPECT_NE(xgGetDrawFlags() & XG_DRAW_A_UV_OFFSET, 0u);
    for (int32_t role = 0; role < XG_STATE_UV_ROLES; ++role) {
        // The -1 values are reset for each role, so a role that was never written cannot pass on
        // the results of the one before.
        int32_t mode = -1;
        float u = -1.0f, v = -1.0f;
        ASSERT_EQ(xggldGetTextureStageParams(role, &mode, &u, &v), 1);
        EXPECT_EQ(mode, 2) << "role " << role;
        EXPECT_EQ(u, role == 1 ? 0.25f : 0.0f) << "role " << role;
        EXPECT_EQ(v, 0.0f);
    }
    xgStateSetUvOffset(1, 0.0f, 0.0f);
    xgStateApply();
    EXPECT_EQ(xgGetDrawFlags() & XG_DRAW_A_UV_OFFSET, 0u);
    // The override table stays as it was; without the flag it is not read.
    int32_t mode = -1;
    float u = -1.0f, v = -1.0f;
    xggldGetTextureStageParams(1, &mode, &u, &v);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(u, 0.25f);

    xgStateSetLodBias(0.5f);
    xgStateSetDrawFlagBits(0xFFF, -1);
    // Only the low bits fit the profile field: 0x85 loses its 0x80 bit and 0x05 is stored two bits
    // up in the high word.
    xgStateSetUserProfile(0x85);
    xgStateApply();
    const uint64_t flags = xgGetDrawFlags();
    EXPECT_NE(flags & XG_DRAW_A_LOD_BIAS, 0u);
    float bias = 0.0f;
    xggldGetTextureStageOverride(19, &mode, &bias);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(bias, 0.5f);
    EXPECT_NE(flags & XG_DRAW_A_NO_TEXTURE, 0u);
    EXPECT_EQ((flags >> 32) & XG_DRAW_B_STAGE_REMOVAL, 0x3FFFC00u);
    EXPECT_EQ((flags >> 32) & XG_DRAW_B_USER_PROFILE, 0x05u << 2);
}

// Only the address of this function matters to the test; no mesh is drawn here, so it is not
// called.
int32_t SkipEveryMesh(XggldDrawMeshRecord*) { return 0; }

TEST_F(XgStateTest, MeshHookReachesTheMeshDraw) {
    xgStateSetDrawMeshHook(SkipEveryMesh);
    xgStateApply();
    EXPECT_EQ(xggldGetDrawMeshHook(), SkipEveryMesh);
    // Removing the hook takes the same route as setting it: the null reaches the back end with the
    // next apply.
    xgStateSetDrawMeshHook(nullptr);
    xgStateApply();
    EXPECT_EQ(xggldGetDrawMeshHook(), nullptr);
}

TEST_F(XgStateTest, FogReachesTheBackEnd) {
    xgStateFogOn();
    xgStateSetFogColor(255, 0, 51);
    xgStateSetFogRange(10, 20, 0, 1);
    m_Recorder.Clear();
    xgStateApply();
    EXPECT_EQ(xggldFogIsEnabled(), 1);
    float start, end, density;
    xggldFogGetRange(&start, &end, &density);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 20.0f);
    // The range 10 to 20 with end values 0 and 1 gives 1 / (20 - 10) = 0.1.
    EXPECT_FLOAT_EQ(density, 0.1f);
    EXPECT_EQ(m_Recorder.Count("glFogfv"), 1u);
    EXPECT_EQ(m_Recorder.CallsOf("glFogi")[0].args[1], double(GL_LINEAR));

    // Off: GL fog off, the range moved behind the clip range's far distance.
    xggldSetClipRange(1.0f, 10000.0f);
    m_Recorder.Clear();
    xggldFogApply(0);
    EXPECT_EQ(m_Recorder.CallsOf("glDisable")[0].args[0], double(GL_FOG));
    const auto fogf = m_Recorder.CallsOf("glFogf");
    ASSERT_EQ(fogf.size(), 3u);
    EXPECT_EQ(fogf[0].args, (std::vector<double>{GL_FOG_START, 10000}));
    // The end lies one unit past the start, so the linear fog formula, which divides by end minus
    // start, keeps a non-zero divisor even with fog off.
    EXPECT_EQ(fogf[1].args, (std::vector<double>{GL_FOG_END, 10001}));
    EXPECT_EQ(fogf[2].args, (std::vector<double>{GL_FOG_DENSITY, 0}));
    m_Recorder.Clear();
    xggldFogApply(1);
    EXPECT_EQ(m_Recorder.CallsOf("glEnable")[0].args[0], double(GL_FOG));
    // Getting 20 back shows that switching fog off changed only what GL was sent and not the
    // stored range.
    EXPECT_EQ(m_Recorder.CallsOf("glFogf")[1].args, (std::vector<double>{GL_FOG_END, 20}));
}

// --- Light table and back-end slots -----------------------------------------

XgLightRecord PointRecord(float x) {
    XgLightRecord r{};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The light sits on the x axis, so x alone tells one light from another; its fall-off runs
    // from 2 to 10.
    xgLightRecordMakePoint(&r, x, 0.0f, 0.0f, 2.0f, 10.0f, white, black);
    xgLightRecordSetIntensity(&r, 1.0f);
    return r;
}

XgLightRecord ParallelRecord(float y) {
    XgLightRecord r{};
    const float color[4] = {0.8f, 0.6f, 0.4f, 0.5f};
    xgLightRecordMakeDirectional(&r, 0.0f, y, 0.0f, color, color);
    xgLightRecordSetIntensity(&r, 0.5f);
    return r;
}

TEST_F(XgStateTest, ParallelLightsComeBeforePointLights) {
    const XgLightRecord point = PointRecord(1.0f);
    const XgLightRecord parallel = ParallelRecord(-2.0f);
    // Table entries 3 and up map to back-end slots by subtracting 3. The point light takes the
    // lower slot on purpose, so that slot order alone would put it first in GL.
    xgLightTableSetEntry(3, &point);  // slot 0
    xgLightTableEnable(3, 1);
    xgLightTableSetEntry(8, &parallel);  // slot 5
    xgLightTableEnable(8, 1);
    // This alpha has to be put in the slot by hand; finding it again in the diffuse colour below
    // shows that the intensity leaves alpha alone.
    xggldLightSetDiffuseAlpha(5, 0.5f);  // the conversion sets r, g and b only
    xgLightTableApply();
    EXPECT_EQ(xgStateIsClean(XG_STATE_LIGHTS_CLEAN), 1);
    EXPECT_EQ(xggldLightGetSlot(0)->kind, XGGLD_LIGHT_POINT);
    EXPECT_EQ(xggldLightGetSlot(5)->kind, XGGLD_LIGHT_PARALLEL);

    // GL_LIGHT0: the parallel light, placed at minus its direction with w 0;
    // the record's words hold the light's negated direction (0, 2, 0),
    // normalised by the conversion.
    EXPECT_EQ(Param(m_Lights, GL_LIGHT0, GL_POSITION), (std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}));
    // Intensity 0.5 halves r, g and b of all three colours and keeps alpha.
    for (GLenum pname : {GL_DIFFUSE, GL_SPECULAR}) {
        const std::vector<float>& c = Param(m_Lights, GL_LIGHT0, int(pname));
        EXPECT_FLOAT_EQ(c[0], 0.4f);
        EXPECT_FLOAT_EQ(c[1], 0.3f);
        EXPECT_FLOAT_EQ(c[2], 0.2f);
    }
    EXPECT_FLOAT_EQ(Param(m_Lights, GL_LIGHT0, GL_DIFFUSE)[3], 0.5f);
    EXPECT_EQ(Param(m_Lights, GL_LIGHT0, GL_SPOT_CUTOFF), (std::vector<float>{180.0f}));
    // GL_LIGHT1: the point light at its position, attenuated by its range.
    EXPECT_EQ(Param(m_Lights, GL_LIGHT1, GL_POSITION), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    // The quadratic term is one over the square of the near range: 1 / (2 * 2) = 0.25.
    EXPECT_EQ(Param(m_Lights, GL_LIGHT1, GL_QUADRATIC_ATTENUATION), (std::vector<float>{0.25f}));
    const XggldShaderLights* shader = xggldLightGetShaderData();
    EXPECT_EQ(shader->parallelLightCount, 1);
    EXPECT_EQ(shader->pointLightCount, 1);
    EXPECT_EQ(shader->pointFallOffEnd[0], 10.0f);
    // The shader's scale is one over the length of the fall-off: 1 / (10 - 2) = 0.125.
    EXPECT_FLOAT_EQ(shader->pointFallOffScale[0], 0.125f);
    // The rest are off.
    std::vector<double> disabled;
    // Subtracting GL_LIGHT0 turns the constants into light numbers. Numbers 0 and 1 are in use, so
    // exactly the six after them must be switched off, whichever slots the lights came from.
    for (const auto& call : m_Recorder.CallsOf("glDisable")) disabled.push_back(call.args[0] - GL_LIGHT0);
    EXPECT_EQ(disabled, (std::vector<double>{2, 3, 4, 5, 6, 7}));

    // Nothing changed: a second apply sends nothing.
    m_Recorder.Clear();
    xgLightTableApply();
    EXPECT_TRUE(m_Recorder.Calls().empty());
}

TEST_F(XgStateTest, AFifthPointLightIsSwitchedOff) {
    // Entries 3 to 7 fill slots 0 to 4, one light more than the four point lights that are passed
    // on.
    for (int entry = 3; entry < 8; ++entry) {
        const XgLightRecord r = PointRecord(float(entry));
        xgLightTableSetEntry(entry, &r);
        xgLightTableEnable(entry, 1);
    }
    xgLightTableApply();
    EXPECT_EQ(xggldLightGetShaderData()->pointLightCount, 4);
    // The surplus light is switched off in the slot itself and not just left out of the count.
    EXPECT_EQ(xggldLightGetSlot(4)->enabled, 0);
    // Each light's x is its entry number, so 6 identifies entry 6, the fourth and last light kept.
    EXPECT_EQ(Param(m_Lights, GL_LIGHT3, GL_POSITION)[0], 6.0f);
    std::vector<double> disabled;
    for (const auto& call : m_Recorder.CallsOf("glDisable")) disabled.push_back(call.args[0] - GL_LIGHT0);
    EXPECT_EQ(disabled, (std::vector<double>{4, 5, 6, 7}));
}

TEST_F(XgStateTest, SlotSettersAndFallOffGuards) {
    xggldLightSetRange(0, 0.0f, 10.0f);
    // A near range of zero would mean dividing by zero, so a large finite value is stored; with 2
    // the result is 1 / 4 = 0.25.
    EXPECT_EQ(xggldLightGetSlot(0)->attenuation[2], 1e12f);
    xggldLightSetRange(0, 2.0f, 10.0f);
    EXPECT_EQ(xggldLightGetSlot(0)->attenuation[2], 0.25f);
    xggldLightSetCone(0, 0x1000, 0x2000);
    // A full turn is 0x10000 in these angle units, so the second angle, 0x2000, gives 45 degrees;
    // the first one would give 22.5.
    EXPECT_EQ(xggldLightGetSlot(0)->spotCutoff, 45.0f);
    xggldLightSetKind(9, 2);  // ignored

    // A spot light with equal cones and equal ranges: large finite values.
    xggldLightSetKind(0, XGGLD_LIGHT_SPOT_TARGET);
    xggldLightSetRange(0, 5.0f, 5.0f);
    xggldLightSetCone(0, 0x1000, 0x1000);
    xggldLightEnable(0, 1);
    // The slots are applied directly here, without the light table, so what the setters stored is
    // not overwritten by a converted record.
    xggldLightApplyAll();
    const XggldShaderLights* shader = xggldLightGetShaderData();
    EXPECT_EQ(shader->spotLightCount, 1);
    EXPECT_EQ(shader->spotFallOffScale[0], 1e12f);
    EXPECT_EQ(shader->spotAngleScale[0], -1e12f);

    // Rotation order 4 with angles 0 points along -z.
    xggldLightSetRotation(1, 4, 0, 0, 0);
    EXPECT_EQ(xggldLightGetSlot(1)->direction[2], -1.0f);

    xggldLightTableDefaults();
    EXPECT_EQ(xggldLightGetSlot(3)->innerCone, 0x4000);
    EXPECT_EQ(xggldLightGetAmbient()[0], 0.2f);
}

TEST_F(XgStateTest, UnknownRecordTypesKeepTheirSlot) {
    // The slot is given a kind and a position first, so the check can tell a kept slot from one
    // filled out of the record, whose x is 1.
    xggldLightSetKind(2, XGGLD_LIGHT_POINT);
    xggldLightSetPosition(2, 7.0f, 8.0f, 9.0f);
    XgLightRecord odd = PointRecord(1.0f);
    odd.type = 18;  // the kind-6 light: no conversion
    xgLightTableSetEntry(5, &odd);
    xgLightTableEnable(5, 1);
    xgLightTableApply();
    EXPECT_EQ(xggldLightGetSlot(2)->position[0], 7.0f);
    // Enabling does not depend on the conversion: the slot is switched on although the record's
    // contents were passed over.
    EXPECT_EQ(xggldLightGetSlot(2)->enabled, 1);
}

}  // namespace
