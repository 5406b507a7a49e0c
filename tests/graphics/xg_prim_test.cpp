// Immediate primitives of the core: the open-primitive rules, batches and
// their stored vertices, what each type draws (recorded GL calls), the
// translucency passes, and the callback registry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

class XgPrimTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        m_Env = new XgEnv(16);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        xgCurrentEnv = m_Env;
        float ortho[16];
        // The volume is 640 x 480 units around the origin, the same extent as the screen mapping
        // set below.
        xggldMatOrtho(ortho, -320, 320, -240, 240, 0.1f, 100.0f);
        xggldSetProjection(ortho, 1);
        xggldSetClipRange(0.1f, 100.0f);
        xggldSetScreenMapping(320, 240, 640, 480);
    }
    void TearDown() override {
        // The open primitive is held outside the fixture. Ending it here, while its env still
        // exists, keeps a test that stopped early from leaving it open.
        if (xgPrimGetOpen() != nullptr) xgPrimEnd();
        xgCurrentEnv = nullptr;
        delete m_Env;
    }

    // All vertices lie on one diagonal, so they cover no area. That is enough for tests that count
    // calls and never look at pixels.
    static std::vector<XgPrimVertexEx> Quad(int32_t n) {
        std::vector<XgPrimVertexEx> v;
        for (int32_t i = 0; i < n; ++i) v.push_back({float(i), float(i), -1.0f, 0xFF00FF00u});
        return v;
    }
    // Draws the env's last entry in pass 0 (every batch).
    void DrawLast(int32_t pass = 0) {
        XgDrawEntry* entry = &m_Env->entries[m_Env->entryCount - 1];
        m_Recorder.Clear();
        xgDrawPrimEntry(entry, m_Env, pass);
    }
    size_t Begins(double mode) const {
        size_t n = 0;
        for (const auto& c : m_Recorder.CallsOf("glBegin")) n += c.args[0] == mode;
        return n;
    }

    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XgEnv* m_Env = nullptr;
};

TEST_F(XgPrimTest, ASecondBeginFailsAndKeepsTheFirstOpen) {
    ASSERT_EQ(xgPrimBegin(), 1);
    XgPrim* first = xgPrimGetOpen();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(xgPrimBegin(), 0);
    EXPECT_EQ(xgPrimGetOpen(), first);
    // The failed second begin must not have added an entry.
    EXPECT_EQ(m_Env->entryCount, 1);
    EXPECT_EQ(xgPrimEnd(), 1);
    // The primitive stays readable after it has been ended. The flag matters later, because
    // drawing skips a primitive that was not ended.
    EXPECT_EQ(first->ended, 1);
    EXPECT_EQ(xgPrimGetOpen(), nullptr);
}

TEST_F(XgPrimTest, SettersAndAddsWithoutAnOpenPrimitiveReturn0) {
    const auto v = Quad(4);
    EXPECT_EQ(xgPrimEnd(), 0);
    EXPECT_EQ(xgPrimSetType(3, 0), 0);
    EXPECT_EQ(xgPrimSetStageCount(1), 0);
    EXPECT_EQ(xgPrimSetBlend(4), 0);
    EXPECT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 0);
    // A refused call must not open a primitive as a side effect, so the env stays empty.
    EXPECT_EQ(m_Env->entryCount, 0);
}

TEST_F(XgPrimTest, BeginFillsTheDefaultsFromTheAttributeBlock) {
    m_Env->attr->blendMode = 4;
    // The low three bits become filterMode and the bits above them wrapMode: (2 << 3) | 3 splits
    // into 2 and 3.
    m_Env->attr->primitiveMode = (2 << 3) | 3;
    ASSERT_EQ(xgPrimBegin(), 1);
    const XgPrim* p = xgPrimGetOpen();
    // Type 25 is the default and draws nothing, so a primitive needs xgPrimSetType before it can
    // show.
    EXPECT_EQ(p->settings.type, 25);
    EXPECT_EQ(p->settings.stageCount, -1);
    EXPECT_EQ(p->settings.blend, 4);
    EXPECT_EQ(p->settings.wrapMode, 2);
    EXPECT_EQ(p->settings.filterMode, 3);
    EXPECT_EQ(p->params.program, -1);
    EXPECT_EQ(p->params.floatValues[31], -1.0f);
    EXPECT_EQ(m_Env->attrShared, 1);
    EXPECT_EQ(m_Env->entries[0].callback, &xgDrawPrimEntry);
}

TEST_F(XgPrimTest, StageSettersKeepTheirRanges) {
    ASSERT_EQ(xgPrimBegin(), 1);
    // The setter returns 1 even for a count out of range, but stores 0 instead. Callers cannot
    // detect a bad count from the result: 7 is kept, while 8 and -1 both become 0.
    EXPECT_EQ(xgPrimSetStageCount(8), 1);
    EXPECT_EQ(xgPrimGetOpen()->settings.stageCount, 0);
    EXPECT_EQ(xgPrimSetStageCount(7), 1);
    EXPECT_EQ(xgPrimGetOpen()->settings.stageCount, 7);
    EXPECT_EQ(xgPrimSetStageCount(-1), 1);
    EXPECT_EQ(xgPrimGetOpen()->settings.stageCount, 0);
    // Stage indices end at 7. Index 8 is accepted with 1 and changes no stage.
    EXPECT_EQ(xgPrimSetStageTexture(nullptr, 8), 1);
    for (auto* t : xgPrimGetOpen()->settings.stageTextures) EXPECT_EQ(t, nullptr);
}

TEST_F(XgPrimTest, BlendAndModesAlsoGoIntoTheEntrysAttributeBlock) {
    ASSERT_EQ(xgPrimBegin(), 1);
    XgAttr* attr = m_Env->entries[0].attr;
    // Starts from 0 so that the final value can come only from the two setters: (3 << 3) | 4 = 28.
    // Each of them must leave the other's bits alone.
    attr->primitiveMode = 0;
    EXPECT_EQ(xgPrimSetBlend(5), 1);
    EXPECT_EQ(xgPrimSetModeHigh(3), 1);
    EXPECT_EQ(xgPrimSetModeLow(4), 1);
    EXPECT_EQ(attr->blendMode, 5);
    EXPECT_EQ(attr->primitiveMode, (3 << 3) | 4);
    EXPECT_EQ(xgPrimGetOpen()->settings.wrapMode, 3);
}

TEST_F(XgPrimTest, VertexColoursAreStoredRgba) {
    EXPECT_EQ(xgPrimColorToRGBA(0x11223344u), 0x22334411u);
    ASSERT_EQ(xgPrimBegin(), 1);
    // Half-transparent red: alpha 0x80 on top, red next.
    const XgPrimInputVertex in[1] = {{1, 2, 3, 0.25f, 0.75f, 0x80FF0000u}};
    ASSERT_EQ(xgPrimAddVertices(in, 1, 1, nullptr), 1);
    const auto* out = static_cast<const XgPrimVertex*>(xgPrimGetCurrentBatch()->vertices);
    EXPECT_EQ(out->color, 0xFF000080u);
    EXPECT_EQ(out->u, 0.25f);
    EXPECT_EQ(out->v, 0.75f);
    EXPECT_EQ(out->z, 3.0f);
}

TEST_F(XgPrimTest, ZeroVerticesPerPrimitiveIsRefused) {
    ASSERT_EQ(xgPrimBegin(), 1);
    const auto v = Quad(4);
    EXPECT_EQ(xgPrimAddVerticesEx(v.data(), 4, 0, nullptr), 0);
    EXPECT_EQ(xgPrimAddVerticesEx(v.data(), 4, -2, nullptr), 0);
    // Refusal comes before a batch is made. This differs from running out of scratch memory, which
    // leaves an empty batch behind.
    EXPECT_EQ(xgPrimGetOpen()->first, nullptr);
}

TEST_F(XgPrimTest, EachAddTakesTheSettingsInForce) {
    ASSERT_EQ(xgPrimBegin(), 1);
    const auto v = Quad(4);
    XgPrim* p = xgPrimGetOpen();
    // Texture-unit references are opaque here; the batches keep their own.
    p->settings.texture = reinterpret_cast<XgTextureUnit*>(0x1000);
    ASSERT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 1);
    p->settings.texture = reinterpret_cast<XgTextureUnit*>(0x2000);
    xgPrimSetType(4, 1);
    ASSERT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 1);
    const XgPrimBatch* a = p->first;
    ASSERT_NE(a, nullptr);
    const XgPrimBatch* b = a->next;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->next, nullptr);
    // A batch holds a copy of the settings from the time of its add, so the later change of
    // texture and type does not reach back to the first one.
    EXPECT_EQ(a->settings.texture, reinterpret_cast<XgTextureUnit*>(0x1000));
    EXPECT_EQ(b->settings.texture, reinterpret_cast<XgTextureUnit*>(0x2000));
    EXPECT_EQ(a->settings.type, 25);
    EXPECT_EQ(b->settings.type, 4);
    EXPECT_NE(a->vertices, b->vertices);
}

TEST_F(XgPrimTest, AnUnendedPrimitiveAndTheDefaultTypeDrawNothing) {
    ASSERT_EQ(xgPrimBegin(), 1);
    const auto v = Quad(4);
    ASSERT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 1);
    // Nothing is drawn here because the primitive is still open. After xgPrimEnd the reason is a
    // different one: its type is still the default 25.
    DrawLast();
    EXPECT_EQ(m_Recorder.Count("glBegin"), 0u);
    xgPrimEnd();
    DrawLast();
    EXPECT_EQ(m_Recorder.Count("glBegin") + m_Recorder.Count("glDrawArrays"), 0u) << m_Recorder.Dump();
}

// One row of the table below: `runs` is the number of glBegin calls expected with `mode`, normally
// count / perPrimitive rounded down.
struct CountCase {
    int32_t type;
    int32_t count;
    int32_t perPrimitive;
    double mode;
    size_t runs;
};

TEST_F(XgPrimTest, PrimitiveCountsFollowTheVerticesPerPrimitive) {
    // The remainder is dropped: 7 vertices at 3 give 2 strips, and 10 at 4 give 2 quads. Type 4
    // changes its GL mode with the vertices per primitive, whereas type 23 draws nothing unless
    // there are 4.
    const CountCase cases[] = {
        {4, 10, 4, GL_QUADS, 2},          // the last 2 vertices ignored
        {4, 9, 3, GL_TRIANGLE_STRIP, 3},  // strips when not 4
        {3, 8, 4, GL_QUADS, 2},           // textured 2D
        {8, 6, 2, GL_LINE_STRIP, 3},      // 2D line strips
        {2, 7, 3, GL_TRIANGLE_STRIP, 2},  // 3D strips (drawn between glBegin and glEnd)
        {23, 6, 3, GL_QUADS, 0},          // the cube cross needs 4 per primitive
        {23, 4, 4, GL_QUADS, 1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case adds its own entry to the same env. The seven cases fit into its 16 entries,
        // and DrawLast draws only the newest.
        ASSERT_EQ(xgPrimBegin(), 1);
        xgPrimSetType(c.type, 0);
        std::vector<XgPrimInputVertex> wide(size_t(c.count), XgPrimInputVertex{1, 2, -1, 0, 0, 0xFFFFFFFFu});
        const auto narrow = Quad(c.count);
        // The odd types in the table take the wider vertices with texture coordinates, the even
        // ones position and colour only.
        if (c.type & 1) {
            ASSERT_EQ(xgPrimAddVertices(wide.data(), c.count, c.perPrimitive, nullptr), 1);
        } else {
            ASSERT_EQ(xgPrimAddVerticesEx(narrow.data(), c.count, c.perPrimitive, nullptr), 1);
        }
        xgPrimEnd();
        DrawLast();
        EXPECT_EQ(Begins(c.mode), c.runs) << m_Recorder.Dump();
    }
}

TEST_F(XgPrimTest, QuadsAreDrawnFirstSecondFourthThird) {
    ASSERT_EQ(xgPrimBegin(), 1);
    xgPrimSetType(4, 0);
    // The corners are given row by row: (0, 0), (10, 0), (0, 10), (10, 10). Sent in that order,
    // GL_QUADS would cross itself; swapping the last two walks around the outline.
    const XgPrimVertexEx v[4] = {{0, 0, -1, 0xFF000000u}, {10, 0, -1, 0}, {0, 10, -1, 0}, {10, 10, -1, 0}};
    ASSERT_EQ(xgPrimAddVerticesEx(v, 4, 4, nullptr), 1);
    xgPrimEnd();
    DrawLast();
    const auto vertices = m_Recorder.CallsOf("glVertex3f");
    ASSERT_EQ(vertices.size(), 4u);
    float expected[4][3];
    const int order[4] = {0, 1, 3, 2};
    // Converts with the library's own screen-to-view function, so the test checks the order of the
    // vertices and not the projection.
    for (int k = 0; k < 4; ++k) xggldPrimScreenToView(expected[k], v[order[k]].x, v[order[k]].y, -1.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(float(vertices[size_t(k)].args[0]), expected[k][0]) << k;
        EXPECT_FLOAT_EQ(float(vertices[size_t(k)].args[1]), expected[k][1]) << k;
    }
}

TEST_F(XgPrimTest, PassesSelectBatchesByTranslucency) {
    ASSERT_EQ(xgPrimBegin(), 1);
    const auto v = Quad(4);
    xgPrimSetType(4, 0);
    ASSERT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 1);
    xgPrimSetType(4, 1);
    ASSERT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 1);
    xgPrimEnd();
    // Pass 1 takes the opaque batch, pass 2 the translucent one, and pass 0 both. Unlike a
    // primitive list, the same entry can be drawn again and again.
    DrawLast(1);
    EXPECT_EQ(Begins(GL_QUADS), 1u);
    DrawLast(2);
    EXPECT_EQ(Begins(GL_QUADS), 1u);
    DrawLast(0);
    EXPECT_EQ(Begins(GL_QUADS), 2u);
    // Attribute flag 0x2000000 makes every batch opaque.
    m_Env->entries[m_Env->entryCount - 1].attrFlags = 0x2000008u;
    DrawLast(2);
    EXPECT_EQ(Begins(GL_QUADS), 0u);
}

TEST_F(XgPrimTest, AFullScratchAreaLeavesAnEmptyBatch) {
    ASSERT_EQ(xgPrimBegin(), 1);
    // 65536 vertices are more than the scratch area can hold, so the add fails after its batch has
    // already been linked in.
    std::vector<XgPrimVertexEx> many(size_t(1) << 16, XgPrimVertexEx{0, 0, -1, 0});
    EXPECT_EQ(xgPrimAddVerticesEx(many.data(), int32_t(many.size()), 4, nullptr), 0);
    const XgPrimBatch* b = xgPrimGetOpen()->first;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertices, nullptr);
    EXPECT_EQ(b->count, 0);
    // The empty batch is reused by the next add.
    const auto v = Quad(4);
    ASSERT_EQ(xgPrimAddVerticesEx(v.data(), 4, 4, nullptr), 1);
    // The same address and no successor show that the failed add did not leave a dead batch in the
    // chain.
    EXPECT_EQ(xgPrimGetOpen()->first, b);
    EXPECT_EQ(b->next, nullptr);
}

// --- Callback registry ------------------------------------------------------------

int g_Order[4];
// Index of the next free place in g_Order, which has 4. A test that checks the order sets it back
// to 0 before running the lists.
int g_Runs = 0;
void CallA() { g_Order[g_Runs++] = 1; }
void CallB() { g_Order[g_Runs++] = 2; }

TEST(XgCallbackTest, IdsComeFrom32DownAndRemovedIdsComeBack) {
    xgCallbackSysInit();
    EXPECT_EQ(xgCallbackAddFirst(CallA), 32);
    // Odd ids go to the second list and even ones to the first, so the run down to 1 shows that
    // both lists draw on one pool of 32 slots.
    for (int32_t i = 31; i >= 1; --i) {
        EXPECT_EQ((i & 1) ? xgCallbackAddSecond(CallB) : xgCallbackAddFirst(CallA), i);
    }
    // Id 0 means that no slot was free, so it is never a valid registration.
    EXPECT_EQ(xgCallbackAddFirst(CallA), 0);
    EXPECT_EQ(xgCallbackAddSecond(CallB), 0);
    EXPECT_EQ(xgCallbackRemove(32), 1);
    EXPECT_EQ(xgCallbackAddSecond(CallB), 32);
    // After the final call the registry refuses new callbacks on both lists, just as when it is
    // full.
    xgCallbackSysFinal();
    EXPECT_EQ(xgCallbackAddFirst(CallA), 0);
    EXPECT_EQ(xgCallbackAddSecond(CallB), 0);
}

TEST(XgCallbackTest, IdsNotOnAListAreRefused) {
    xgCallbackSysInit();
    // Id 5 is in range but not registered, while 0 and 33 lie just outside 1 to 32.
    EXPECT_EQ(xgCallbackRemove(5), 0);  // free
    EXPECT_EQ(xgCallbackRemove(0), 0);
    EXPECT_EQ(xgCallbackRemove(33), 0);
    const int32_t id = xgCallbackAddFirst(CallA);
    EXPECT_EQ(xgCallbackRemove(id), 1);
    // Removing the same id twice must not put its slot on the free list twice. The loop below
    // would then be able to register more than 32.
    EXPECT_EQ(xgCallbackRemove(id), 0);
    // The free list holds each slot once: exactly 32 registrations fit.
    int32_t taken = 0;
    while (xgCallbackAddFirst(CallA) != 0) ++taken;
    EXPECT_EQ(taken, 32);
    xgCallbackSysFinal();
}

TEST(XgCallbackTest, ListsRunNewestFirst) {
    xgCallbackSysInit();
    g_Runs = 0;
    xgCallbackAddFirst(CallA);
    xgCallbackAddFirst(CallB);
    xgCallbackAddSecond(CallA);
    xgCallbackRunFirst();
    ASSERT_EQ(g_Runs, 2);
    // CallB was added last and runs first, so the order reads 2, 1.
    EXPECT_EQ(g_Order[0], 2);
    EXPECT_EQ(g_Order[1], 1);
    xgCallbackRunSecond();
    // The second list adds just one call, which shows that each list runs on its own.
    EXPECT_EQ(g_Runs, 3);
    xgCallbackSysFinal();
}

TEST(XgCallbackTest, TheGraphicsStartSetsUpTheRegistryAndTheStopClearsIt) {
    {
        // The inner scope ends the session. Inside it the registry works without a call to
        // xgCallbackSysInit, and after it an add returns 0.
        testkit::GraphicsSession session;
        ASSERT_TRUE(session.Ok());
        EXPECT_EQ(xgCallbackAddFirst(CallA), 32);
        EXPECT_EQ(xgPrimGetOpen(), nullptr);
    }
    EXPECT_EQ(xgCallbackAddFirst(CallA), 0);
}

}  // namespace

namespace {
int32_t g_FirstArg = 0;
void* g_FirstWord = nullptr;
// Stores both arguments for the test to inspect. The 77 is there to be recognised when
// xgCallFirstCallback passes it back.
int32_t FirstCallback(int32_t a, void* word) {
    g_FirstArg = a;
    g_FirstWord = word;
    return 77;
}
}  // namespace

TEST(XgCallbackTest, TheFirstCallbackSeesEntryZerosFunctionWord) {
    xgCallbackSysInit();
    xgSetFirstCallbackFunction(nullptr);
    // With no function set, the call returns 0 and does nothing more.
    EXPECT_EQ(xgCallFirstCallback(), 0);
    // Entry 0 (id 1) is the last slot the free list hands out.
    for (int32_t i = 32; i >= 2; --i) ASSERT_EQ(xgCallbackAddFirst(CallB), i);
    ASSERT_EQ(xgCallbackAddFirst(CallA), 1);
    xgSetFirstCallbackFunction(FirstCallback);
    EXPECT_EQ(xgCallFirstCallback(), 77);
    EXPECT_EQ(g_FirstArg, 1);
    ASSERT_NE(g_FirstWord, nullptr);
    // The callback receives the address of the entry's function word, not the function itself, so
    // one dereference is needed to reach CallA.
    EXPECT_EQ(*static_cast<XgCallbackFunction*>(g_FirstWord), &CallA);
    // The function is set apart from the registry, so the test takes it out itself before closing.
    xgSetFirstCallbackFunction(nullptr);
    xgCallbackSysFinal();
}
