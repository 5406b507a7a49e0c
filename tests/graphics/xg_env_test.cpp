// Render contexts: copy-on-write of attribute blocks, light sets and uniform
// lists, the attribute and light stacks, entry queueing, the frame-end reset,
// construction failure, the scene mirrors and the attribute application's
// draw flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "graphics/scn_scene.h"
#include "tests/support/graphics_session.h"
#include "tests/support/gl_recorder.h"

namespace {

std::string g_Printed;
void Collect(const char* text) { g_Printed += text; }

// The env here holds only 8 entries, a number the test of the full env depends on.
class XgEnvTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        g_Printed.clear();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Collect);
        m_Env = new XgEnv(8);
        ASSERT_FALSE(m_Env->IsConstructFailed());
    }
    void TearDown() override {
        delete m_Env;
        KoDebugInit();
    }
    // Uses up the frame area.
    static void FillFrameArea() {
        // Nothing keeps or returns the pieces, so the area stays full for the rest of the test and
        // later block copies fail.
        while (xgFrameAlloc(64) != nullptr) {
        }
    }

    // The lambda is called on the spot, because one option has to change before the session is
    // constructed. Four uniform slots make indices 0 to 3 valid, and the tests write to slots 2
    // and 3.
    testkit::GraphicsSession m_Session{[] {
        testkit::GraphicsSessionOptions options;
        options.uniformSlots = 4;
        return options;
    }()};
    testkit::GLRecorder m_Recorder;
    XgEnv* m_Env = nullptr;
};

TEST_F(XgEnvTest, ANewEnvHasItsDefaultsAndIsInTheList) {
    EXPECT_EQ(std::string(m_Env->GetTag(), 4), "HENV");
    EXPECT_EQ(xgEnvGetListHead(), m_Env);
    // A new env uses the block embedded in itself; it moves to another one only when a shared
    // block is about to change.
    EXPECT_EQ(m_Env->attr, &m_Env->baseAttr);
    EXPECT_EQ(m_Env->attr->priority, 127);
    EXPECT_EQ(m_Env->attr->stencilFunc, 7);
    EXPECT_EQ(m_Env->attr->stencilMask, 255);
    EXPECT_EQ(m_Env->attr->depthWriteOff[2], 1);
    EXPECT_EQ(m_Env->attr->blendMode, 3);
    EXPECT_EQ(m_Env->lights->enableMask, 0x3FFu);
    EXPECT_EQ(m_Env->uniformCount, 4);
    EXPECT_EQ(m_Env->objectEntryType, 1);
    EXPECT_EQ(m_Env->cull, 1);
    ASSERT_NE(m_Env->scene, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Env->matrixSlots) % 64, 0u);

    XgEnv* second = new XgEnv(2);
    EXPECT_EQ(xgEnvGetListHead(), second);
    EXPECT_EQ(second->next, m_Env);
    // Making the second env current first shows that its destructor clears the global pointer as
    // well as unlinking it from the head of the list.
    xgCurrentEnv = second;
    delete second;
    EXPECT_EQ(xgCurrentEnv, nullptr);
    EXPECT_EQ(xgEnvGetListHead(), m_Env);
}

TEST_F(XgEnvTest, EntriesShareABlockUntilAChangeCopiesIt) {
    XgAttr* base = m_Env->attr;
    // No entry uses the base block yet, so it may be written in place without a copy.
    base->priority = 40;
    XgDrawEntry* first = xgEnvAddPrimEntry(m_Env);
    XgDrawEntry* second = xgEnvAddObjectEntry(m_Env);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->attr, second->attr);
    EXPECT_EQ(first->lights, second->lights);
    EXPECT_EQ(first->uniforms, second->uniforms);
    // The entry carries the priority as a field of its own, besides the one in its attribute
    // block.
    EXPECT_EQ(first->priority, 40);
    EXPECT_EQ(first->type, 4);
    EXPECT_EQ(second->type, 1);

    ASSERT_EQ(xgEnvUnshareAttr(m_Env), 1);
    EXPECT_NE(m_Env->attr, base);
    // The block is private after the unshare, so 90 applies to later entries only and the two
    // queued ones keep 40.
    m_Env->attr->priority = 90;
    EXPECT_EQ(first->attr->priority, 40);
    XgDrawEntry* third = xgEnvAddEntry(m_Env, 0x17, 0x12, 33);
    EXPECT_EQ(third->attr->priority, 90);
    // Both pass arguments lose their 0x10 bit: 0x17 is stored as 7 and 0x12 as 2.
    EXPECT_EQ(third->passA, 7);
    EXPECT_EQ(third->passB, 2);
    EXPECT_EQ(third->type, 33);

    // Light sets and uniform lists copy the same way.
    ASSERT_NE(xgEnvEditLights(m_Env), nullptr);
    m_Env->lights->enableMask = 1;
    EXPECT_EQ(first->lights->enableMask, 0x3FFu);
    // The edit call returns the list that may be written, which is a new copy here because the
    // queued entries share the old one. A pointer fetched before it would still lead to their
    // list.
    XgUniformSlot* uniforms = xgEnvEditUniforms(m_Env);
    ASSERT_NE(uniforms, nullptr);
    uniforms[2].kind = 5;
    EXPECT_EQ(first->uniforms[2].kind, 0u);
}

TEST_F(XgEnvTest, EntriesCopyTheMatrixTopIntoTheirSlots) {
    xgMatrix* top = xgEnvPushMatrix(m_Env);
    ASSERT_NE(top, nullptr);
    top->m[12] = 5.0f;
    XgDrawEntry* first = xgEnvAddPrimEntry(m_Env);
    // The entry took a copy of the matrix when it was queued, so moving the top now affects only
    // the next entry.
    top->m[12] = 6.0f;
    XgDrawEntry* second = xgEnvAddPrimEntry(m_Env);
    EXPECT_EQ(first->World()[12], 5.0f);
    EXPECT_EQ(second->World()[12], 6.0f);
    EXPECT_EQ(second->matrixSlot - first->matrixSlot, 32);
    EXPECT_NE(xgEnvPopMatrix(m_Env), nullptr);
    EXPECT_EQ(xgEnvPopMatrix(m_Env), nullptr);  // empty
    // The matrix in place before any push takes one level, so a stack of depth N accepts N - 1
    // pushes. That is why the loop starts at 1, and also why the second pop above is refused.
    for (int i = 1; i < XG_ENV_MATRIX_STACK_DEPTH; ++i) ASSERT_NE(xgEnvPushMatrix(m_Env), nullptr);
    EXPECT_EQ(xgEnvPushMatrix(m_Env), nullptr);  // full
}

TEST_F(XgEnvTest, AFullEnvRefusesTheNextEntryAndKeepsItsCount) {
    for (int i = 0; i < 8; ++i) ASSERT_NE(xgEnvAddPrimEntry(m_Env), nullptr);
    EXPECT_EQ(xgEnvAddPrimEntry(m_Env), nullptr);
    // Effect entries share the same capacity as the others, so they are refused too once 8 entries
    // are queued.
    EXPECT_EQ(xgEnvAddEffectEntry(m_Env), nullptr);
    EXPECT_EQ(m_Env->entryCount, 8);
}

TEST_F(XgEnvTest, PushMakesChangesPrivateAndPopRestoresTheSavedContents) {
    XgAttr* before = m_Env->attr;
    before->lineWidth = 2.0f;
    ASSERT_EQ(xgEnvPushAttr(m_Env), 1);
    // The push saves the contents and leaves the env on a private copy, so the 7 written next does
    // not touch the old block.
    EXPECT_NE(m_Env->attr, before);
    m_Env->attr->lineWidth = 7.0f;
    EXPECT_EQ(before->lineWidth, 2.0f);
    XgAttr* current = m_Env->attr;
    ASSERT_EQ(xgEnvPopAttr(m_Env), 1);
    // The pop writes the saved contents into the block in use, taking its line width from 7 back
    // to 2. Pointers to that block stay valid, but what was written through them is lost.
    EXPECT_EQ(m_Env->attr, current);  // already private: no new copy
    EXPECT_EQ(m_Env->attr->lineWidth, 2.0f);
    EXPECT_EQ(xgEnvPopAttr(m_Env), 0);
    EXPECT_NE(g_Printed.find("(HENV)/attr stack under."), std::string::npos) << g_Printed;
    EXPECT_EQ(xgEnvPopLights(m_Env), 0);
    EXPECT_NE(g_Printed.find("(HENV)/light stack under."), std::string::npos) << g_Printed;
}

TEST_F(XgEnvTest, TheThirtyFirstPushAppendsABlockAndPoppingItFreesIt) {
    // A stack block holds 30 saves. The 31st appends a second block, the pop of that save frees
    // it, and the remaining 30 pops free the first one and leave the stack pointer null.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(xgEnvPushLights(m_Env), 1);
    EXPECT_EQ(xgEnvStackBlockCount(m_Env->lightStack), 1);
    ASSERT_EQ(xgEnvPushLights(m_Env), 1);
    EXPECT_EQ(xgEnvStackBlockCount(m_Env->lightStack), 2);
    EXPECT_EQ(xgEnvStackCount(m_Env->lightStack), 31);
    ASSERT_EQ(xgEnvPopLights(m_Env), 1);
    EXPECT_EQ(xgEnvStackBlockCount(m_Env->lightStack), 1);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(xgEnvPopLights(m_Env), 1);
    EXPECT_EQ(m_Env->lightStack, nullptr);
}

TEST_F(XgEnvTest, AnUnbalancedPushIsReportedAtFrameEndAndKept) {
    ASSERT_EQ(xgEnvPushAttr(m_Env), 1);
    xgEnvAddPrimEntry(m_Env);
    // The width is written through whichever block is current at the end of the frame; its
    // contents are what the reset carries over.
    m_Env->attr->lineWidth = 3.0f;
    xgEndFrame();
    EXPECT_NE(g_Printed.find("(HENV)/Attr stack was left.\n"), std::string::npos) << g_Printed;
    EXPECT_EQ(g_Printed.find("Light stack was left."), std::string::npos);
    // Frame end reports the missing pop but does not perform it, so the save is still on the stack
    // in the next frame.
    EXPECT_EQ(xgEnvStackCount(m_Env->attrStack), 1);
    // The frame's last block became the base; the entries are gone.
    EXPECT_EQ(m_Env->attr, &m_Env->baseAttr);
    // The contents were copied into the env's own block, not just the pointer reset: the 3 set
    // during the frame survives. With the entries gone nothing shares the block, so attrShared is
    // 0 and it can be written in place again.
    EXPECT_EQ(m_Env->attr->lineWidth, 3.0f);
    EXPECT_EQ(m_Env->attrShared, 0);
    EXPECT_EQ(m_Env->entryCount, 0);
}

TEST_F(XgEnvTest, TheFrameEndKeepsTheLastUniformsAsTheBase) {
    xgEnvAddPrimEntry(m_Env);
    XgUniformSlot* uniforms = xgEnvEditUniforms(m_Env);
    // The queued entry shares the base list, so the edit had to move to a copy. Only then does the
    // check after the reset prove that values are copied back.
    ASSERT_NE(uniforms, m_Env->baseUniforms);
    uniforms[3].value[1] = 4.5f;
    xgEnvResetAll();
    EXPECT_EQ(m_Env->uniforms, m_Env->baseUniforms);
    EXPECT_EQ(m_Env->baseUniforms[3].value[1], 4.5f);
}

TEST_F(XgEnvTest, AFullFrameAreaRefusesTheUnshareAndKeepsQueuedBlocks) {
    m_Env->attr->lineWidth = 1.5f;
    // The entry has to be queued before the area is filled: it makes the blocks shared, and only a
    // shared block needs a copy that can fail.
    XgDrawEntry* entry = xgEnvAddPrimEntry(m_Env);
    FillFrameArea();
    g_Printed.clear();
    EXPECT_EQ(xgEnvUnshareAttr(m_Env), 0);
    EXPECT_NE(g_Printed.find("(HENV)/prim buffer full."), std::string::npos) << g_Printed;
    // The shared mark must survive the failure. If it were cleared, the next edit would write
    // straight into the block the queued entry uses.
    EXPECT_EQ(m_Env->attrShared, 1);
    EXPECT_EQ(xgEnvEditAttr(m_Env), nullptr);
    const uint32_t flags = m_Env->attr->flags;
    // On failure the setter returns the flags unchanged, without 0x40, so a caller can tell from
    // the result that nothing was set.
    EXPECT_EQ(xgEnvSetAttrFlags(m_Env, 0, 0x40), flags);
    EXPECT_EQ(xgEnvEditLights(m_Env), nullptr);
    EXPECT_EQ(xgEnvEditUniforms(m_Env), nullptr);
    EXPECT_EQ(xgEnvPopAttr(m_Env), 0);
    EXPECT_EQ(entry->attr->flags, flags);
    EXPECT_EQ(entry->attr->lineWidth, 1.5f);
}

TEST_F(XgEnvTest, APushWithAFullFrameAreaLeavesTheSavedBlockUntouchedByPop) {
    XgAttr* base = m_Env->attr;
    base->lineWidth = 1.0f;
    FillFrameArea();
    // The push reports 1 even though no private copy could be made: the save itself does not
    // depend on the frame area. The env goes on using the base block, and the pop still succeeds.
    ASSERT_EQ(xgEnvPushAttr(m_Env), 1);
    EXPECT_EQ(m_Env->attr, base);  // the copy could not be made
    EXPECT_EQ(xgEnvPopAttr(m_Env), 1);
    EXPECT_EQ(base->lineWidth, 1.0f);
}

TEST_F(XgEnvTest, WithoutALibraryHeapConstructionFailsCleanly) {
    scnHeapSetCurrent(nullptr);
    XgEnv* env = new XgEnv(4);
    // The heap is missing only while the constructor runs. It is put back at once because the
    // fixture's own env still needs it.
    scnHeapSetCurrent(m_Session.SceneHeap());
    EXPECT_TRUE(env->IsConstructFailed());
    // A failed env is still an object that has to be deleted. Its capacity of 0 fits the refusal
    // of entries, and the matrix calls return null instead of touching storage.
    EXPECT_EQ(env->capacity, 0);
    EXPECT_EQ(env->scene, nullptr);
    EXPECT_EQ(xgEnvAddPrimEntry(env), nullptr);
    EXPECT_EQ(xgEnvPushMatrix(env), nullptr);
    EXPECT_EQ(xgEnvPopMatrix(env), nullptr);
    delete env;
}

TEST_F(XgEnvTest, SettingsAreMaskedAndMirroredIntoTheScene) {
    xgEnvSetSkipMask(m_Env, 123, 0xFFFFFFFFu);
    // The second argument keeps only its top six bits, 0xFC000000, and forms the upper half of the
    // 64-bit mask. The first argument, 123, leaves nothing in the lower half.
    EXPECT_EQ(xgEnvGetSkipMask(m_Env), uint64_t(0xFC000000u) << 32);
    EXPECT_EQ(m_Env->scene->m_SkipMask, uint64_t(0xFC000000u) << 32);
    xgEnvSetDrawOption(m_Env, 0x1FF);
    EXPECT_EQ(xgEnvGetDrawOption(m_Env), 0x7Fu);
    // The option is cut to seven bits and stored shifted up by two, so 0x1FF becomes 0x7F and is
    // held as 0x1FC. The getter shifts it back.
    EXPECT_EQ(m_Env->drawOption, uint64_t(0x7F) << 2);
    EXPECT_EQ(m_Env->scene->m_DrawOption, uint64_t(0x7F) << 2);
    xgEnvSetDrawFlagMask(m_Env, 0xFF);
    EXPECT_EQ(xgEnvGetDrawFlagMask(m_Env), 0x60u);
    xgEnvSetCull(m_Env, 0);
    EXPECT_EQ(m_Env->scene->m_Cull, 0);
    xgEnvSetProjectorCount(m_Env, 3);
    EXPECT_EQ(m_Env->scene->m_ProjectorCount, 3);
}

TEST_F(XgEnvTest, AttributeApplicationKeepsTheBlendOverrideBitAndSkipsTheSameBlock) {
    const uint64_t savedFlags = xgGetDrawFlags();
    XgAttr attr;
    xgAttrInit(&attr);
    xgAttrSetFlags(&attr, 0, XG_ATTR_BLEND_OVERRIDE | XG_ATTR_DRAW_FLAG_80 | XG_ATTR_NO_CULL);
    xgEnvApplyAttr(m_Env, &attr);
    const uint64_t flags = xgGetDrawFlags();
    EXPECT_EQ(flags & 0x2000000u, 0x2000000u);
    EXPECT_EQ(flags & 0x80u, 0x80u);
    EXPECT_EQ(xgGetCullEnable(), 0);
    // Depth writes are off in the second pass by default (draw flags B 0x200).
    xgSetRenderFlags(~7u, 2u);
    // Applying the block already in use does nothing, so without this reset the new render flags
    // would not be taken into account.
    xgEnvResetCaches(m_Env);
    xgEnvApplyAttr(m_Env, &attr);
    // The upper 32 bits of the draw flags are the second flag word, so the value is shifted down
    // before the test.
    EXPECT_EQ((xgGetDrawFlags() >> 32) & 0x200u, 0x200u);

    // The same block again changes nothing.
    xgSetCullEnable(1);
    // The block asks for no culling, so a real application would turn it off again; the 1 set by
    // hand survives because the call is skipped.
    xgEnvApplyAttr(m_Env, &attr);
    EXPECT_EQ(xgGetCullEnable(), 1);

    XgAttr plain;
    xgAttrInit(&plain);
    xgEnvApplyAttr(m_Env, &plain);
    EXPECT_EQ(xgGetDrawFlags() & 0x2000000u, 0u);
    EXPECT_EQ(xgGetCullEnable(), 1);
    xgSetRenderFlags(0, 0x307);
    // The saved 64-bit value goes back as two 32-bit halves, the lower one first.
    xgSetDrawFlags(0, 0, uint32_t(savedFlags), uint32_t(savedFlags >> 32));
}

}  // namespace

namespace {

TEST_F(XgEnvTest, DrawOptionAndMaskAreTheEnvsDrawFlagAdditions) {
    EXPECT_EQ(xgEnvDrawFlagAdditions(nullptr), 0u);
    // All seven option bits reach the draw flags at bits 2 to 8.
    xgEnvSetDrawOption(m_Env, 0x7F);
    xgEnvSetDrawFlagMask(m_Env, 0x60);
    // The option 0x7F shifted by two is 0x1FC, which already contains the mask's 0x60, so the sum
    // is 0x1FC. In the second case 0x60 becomes 0x180 and the mask adds nothing.
    EXPECT_EQ(xgEnvDrawFlagAdditions(m_Env), uint64_t(0x1FC) | 0x60);
    xgEnvSetDrawOption(m_Env, 0x60);
    xgEnvSetDrawFlagMask(m_Env, 0);
    EXPECT_EQ(xgEnvDrawFlagAdditions(m_Env), uint64_t(0x180));
}

TEST_F(XgEnvTest, SelectingATextureUnitNeedsASurfaceWithAUnit) {
    XgTextureSurface* empty = new XgTextureSurface(nullptr, 0);
    EXPECT_EQ(xgEnvSelectTextureUnit(m_Env, empty, 1), 0);
    empty->Release();
}

}  // namespace
