// The particle ("MPBT"), scene light ("MSLD") and corner quad ("MPBE")
// modules played on generated effects through real tracks, leaves and
// primitive nodes.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_basic.h"
#include "effect/vq_track.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_module_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

// The Play constructor writes its one resource item under this id and then hands its own texture
// holder to the bank under the same id, so both uses must stay equal.
constexpr uint32_t kTextureId = 77;

// A primitive node that keeps the commands handed to it instead of drawing
// them (no GL here): the kinds and data of the last draw.
struct KeptPrimNode : ScnPrimitiveNode {
    // Walks the node's command list and notes kind and data pointer, draw order first to last. The
    // pointers are borrowed, not copied, so a test may read through them only while its Play, and
    // with it the module, is alive. The list itself is left as it was, which is why tests look at
    // back() for the newest command.
    void Draw(int32_t) override {
        kinds.clear();
        data.clear();
        for (Command* c = m_Head; c; c = c->next) {
            kinds.push_back(c->kind);
            data.push_back(c->data);
        }
    }
    std::vector<int32_t> kinds;
    std::vector<const void*> data;
};
ScnNode* MakeKeptPrimNode() { return new KeptPrimNode(); }

// A library whose kind-8 leaves make real primitive nodes, with the three
// module classes registered.
class ModuleTest : public effecttest::EffectLibraryTest {
protected:
    // Swaps the base fixture's factory for one that builds KeptPrimNode under the primitive node's
    // type id. Play::Node relies on this, because it casts the leaf's node to that class without a
    // check. The old factory is deleted before the pointer is overwritten.
    void SetUp() override {
        EffectLibraryTest::SetUp();
        delete m_Factory;
        m_Factory = new ScnNodeFactory(512);
        scnNodeFactoryAdd(m_Factory, MakeKeptPrimNode, scnPrimitiveNodeTypeId);
        ASSERT_EQ(scnNodeFactorySetCurrent(m_Factory), 1);
        m_Registry->Register(VqCreateParticleSystem, VqParticleSystemTypeId);
        m_Registry->Register(VqCreateSceneLight, VqSceneLightTypeId);
        m_Registry->Register(VqCreateCornerQuad, VqCornerQuadTypeId);
        // A fixed seed makes the modules' use of rand() repeat from run to run.
        std::srand(5);
    }
};

// Builds an effect from a type number and a raw parameter block, for modules without key data. The
// module list goes on the first leaf of the first node, the one Play::Module looks up later.
ToolAbda OneModule(uint32_t type, const std::vector<uint8_t>& params) {
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    ToolVqModuleList list;
    ToolVqModule module;
    module.type = type;
    module.params = params;
    list.modules.push_back(module);
    abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(list);
    return abda;
}

// One playing effect whose leaf's texture item is a plain texture holder.
class Play {
public:
    // Sets up in dependency order: the two blocks, the bank over them, the texture item, then the
    // track that plays effect 0 from the bank. The return values are not checked here, so a failed
    // start shows up as a null Module(), and tests assert on that before they use it.
    Play(const ToolAbda& abda, VqModuleRegistry* registry)
        : m_Block(ToolWriteAbda(abda)), m_Resources(ToolWriteAbrs({ToolAbrsItem{{}, kTextureId}})) {
        m_Bank = new VqDataBank(m_Block.Data(), m_Block.Size());
        m_Bank->BindResources(m_Resources.Data(), m_Resources.Size());
        m_Texture = new ScnDdsHolder();
        m_Bank->SetItemById(m_Texture, kTextureId, 0);
        m_Track = new VqTrack(1.0f);
        m_Track->Start(m_Bank, 0, nullptr, registry);
    }
    // Takes things down in the reverse order of the constructor: the track plays from the bank,
    // and the bank refers to the texture holder. The memory blocks go last, as members are
    // destroyed after this body has run.
    ~Play() {
        delete m_Track;
        delete m_Bank;
        delete m_Texture;
    }
    // One frame of playback. A delta of 0 is a legal step and still runs the update and the draw.
    void Frame(float delta) {
        m_Track->Advance(delta);
        m_Track->Update();
        m_Track->Draw();
    }
    // Returns the first module on the head leaf of branch 0, or null if the branch or the leaf
    // does not exist. The caller must know the class it asked for, since the result is the base
    // type.
    VqModule* Module() {
        VqBranch* branch = m_Track->GetBranch(0);
        VqLeaf* leaf = branch ? branch->GetHead(0) : nullptr;
        return leaf ? leaf->GetFirstModule() : nullptr;
    }
    KeptPrimNode* Node() {
        VqBranch* branch = m_Track->GetBranch(0);
        VqLeaf* leaf = branch ? branch->GetHead(0) : nullptr;
        return leaf ? static_cast<KeptPrimNode*>(leaf->GetOutput()->node) : nullptr;
    }

private:
    LowBlock m_Block;
    LowBlock m_Resources;
    VqDataBank* m_Bank;
    ScnDdsHolder* m_Texture;
    VqTrack* m_Track;
};

// The cast is unchecked, so this is only for plays built from a particle block. A null module
// stays null.
VqParticleSystem* Particles(Play& play) { return static_cast<VqParticleSystem*>(play.Module()); }

TEST_F(ModuleTest, ParticleCounts) {
    struct Case {
        const char* what;
        int32_t minPerStep, maxPerStep, maxLive, stopMode, stopCount;
        // Step lengths in order; a negative entry ends the list early.
        float steps[6];
        uint32_t emitted;
        int32_t live;
    } cases[] = {
        // A zero step emits one particle once, then waits for a real step.
        {"zero step", 5, 5, 64, 0, 0, {0.0f, 0.0f, 0.0f, -1, -1, -1}, 1, 1},
        // Stop mode 1 with 10: at most 10 are ever created.
        {"stop 10", 4, 4, 64, 1, 10, {1, 1, 1, 1, 1, 1}, 10, 10},
        // A pool of 1 at 5 a step keeps one live particle.
        {"pool 1", 5, 5, 1, 0, 0, {1, 1, 1, -1, -1, -1}, 1, 1},
        // A maximum below the minimum emits the minimum (the first step,
        // with one history point, emits one).
        {"max below min", 3, 1, 64, 0, 0, {1, 1, -1, -1, -1, -1}, 4, 4},
    };
    for (const Case& c : cases) {
        ToolMpbtParams params;
        params.minPerStep = c.minPerStep;
        params.maxPerStep = c.maxPerStep;
        params.maxLive = c.maxLive;
        params.stopMode = c.stopMode;
        params.stopCount = c.stopCount;
        // A life of 100 outlasts the six steps of length 1 at most, so no particle expires and the
        // live count depends on emission, pool and stop rule alone.
        params.lifeOrLimit = 100.0f;
        Play play(OneModule(105, ToolWriteMpbtParams(params)), m_Registry);
        for (float step : c.steps) {
            if (step < 0.0f) break;
            play.Frame(step);
        }
        VqParticleSystem* module = Particles(play);
        ASSERT_NE(module, nullptr) << c.what;
        EXPECT_FALSE(module->HasFlag(VQ_FLAG_ERROR)) << c.what;
        // An upper bound, while the live count below is exact. In the stop case, even with one
        // particle on the first step, the six steps ask for 1 + 5 x 4 = 21, and 10 is where it
        // must end. In the last case 1 + 3 gives 4.
        EXPECT_LE(module->GetEmitted(), c.emitted) << c.what;
        EXPECT_EQ(module->GetLiveCount(), c.live) << c.what;
    }
}

// Counts past the module's limits fail it with one message at the start
// rather than letting one step run for minutes (a minimum of 2,130,706,432
// a step) or a pool take the heap.
TEST_F(ModuleTest, ParticleCountsPastTheLimitsFail) {
    struct Case {
        const char* what;
        // The rows bracket the limits: 65536 a step passes and 65537 fails. The cell sheet row has
        // a second purpose: 65537 x 65537 is 4,295,098,369, which would wrap to 131,073 in 32 bits
        // and look smaller than the accepted 4096 x 4096 = 16,777,216. A maximum slightly below
        // the minimum is allowed, as ParticleCounts shows, but a hugely negative one is not.
        int32_t minPerStep, maxPerStep, maxLive, columns, rows;
        bool failed;
    } cases[] = {
        {"huge minimum", 2130706432, 1, 16, 1, 1, true},
        {"huge maximum", 1, 2130706432, 16, 1, 1, true},
        {"minimum past the limit", 65537, 65537, 16, 1, 1, true},
        {"hugely negative maximum", 1, -2147483647, 16, 1, 1, true},
        {"huge pool", 1, 1, 2130706432, 1, 1, true},
        {"pool past the limit", 1, 1, 65537, 1, 1, true},
        {"cell sheet past the limit", 1, 1, 16, 65537, 65537, true},
        {"per-step and cell limits themselves", 65536, 65536, 64, 4096, 4096, false},
    };
    for (const Case& c : cases) {
        ToolMpbtParams params;
        params.minPerStep = c.minPerStep;
        params.maxPerStep = c.maxPerStep;
        params.maxLive = c.maxLive;
        // Cell animation is on in each case so that the column and row counts matter.
        params.cellAnimation = 1;
        params.columns = c.columns;
        params.rows = c.rows;
        Play play(OneModule(105, ToolWriteMpbtParams(params)), m_Registry);
        play.Frame(1.0f);
        // The second step is needed for the accepted row: the first emits a single particle, the
        // next may emit up to 65536 and so fills the pool of 64.
        play.Frame(1.0f);
        VqParticleSystem* module = Particles(play);
        ASSERT_NE(module, nullptr) << c.what;
        // A refused module still exists on its leaf and carries the error flag, so the flag and
        // not a null pointer tells the two outcomes apart.
        EXPECT_EQ(module->HasFlag(VQ_FLAG_ERROR), c.failed) << c.what;
        if (!c.failed) EXPECT_EQ(module->GetLiveCount(), c.maxLive) << c.what;
    }
}

TEST_F(ModuleTest, ParticleFailuresAndSprites) {
    // A pool below 1 or a short block fails the module; it draws nothing.
    ToolMpbtParams params;
    params.maxLive = 0;
    {
        Play play(OneModule(105, ToolWriteMpbtParams(params)), m_Registry);
        play.Frame(1.0f);
        ASSERT_NE(Particles(play), nullptr);
        EXPECT_TRUE(Particles(play)->HasFlag(VQ_FLAG_ERROR));
    }
    {
        std::vector<uint8_t> shortBlock = ToolWriteMpbtParams(ToolMpbtParams());
        // Cuts the otherwise valid default block, so its length is the one thing wrong with it.
        shortBlock.resize(100);
        Play play(OneModule(105, shortBlock), m_Registry);
        play.Frame(1.0f);
        ASSERT_NE(Particles(play), nullptr);
        EXPECT_TRUE(Particles(play)->HasFlag(VQ_FLAG_ERROR));
    }
    // Live particles move by their velocity and are handed over as sprites.
    params = ToolMpbtParams();
    params.boxVelocity[0] = params.boxVelocity[1] = 2.0f;
    params.lifeOrLimit = 100.0f;
    params.priority = 7;
    Play play(OneModule(105, ToolWriteMpbtParams(params)), m_Registry);
    play.Frame(1.0f);
    // A second frame gives the particle from the first one time to move.
    play.Frame(1.0f);
    VqParticleSystem* module = Particles(play);
    ASSERT_NE(module, nullptr);
    ASSERT_GE(module->GetLiveCount(), 1);
    float xs[8];
    int n = 0;
    // Copies at most eight x positions, the size of the array. The live count was asserted to be
    // at least 1 above, so the index n - 1 below is valid.
    for (const auto* p = module->GetLive(); p && n < 8; p = p->next) xs[n++] = p->position[0];
    EXPECT_GT(xs[n - 1], 0.0f);
    ASSERT_NE(play.Node(), nullptr);
    EXPECT_EQ(play.Node()->m_Priority, 7);
    ASSERT_FALSE(play.Node()->kinds.empty());
    EXPECT_EQ(play.Node()->kinds.back(), SCN_PRIM_BILLBOARD);
    const auto* items = static_cast<const ScnPrimItems*>(play.Node()->data.back());
    // One billboard command carries the whole set of live particles, so its item count has to
    // equal the live count.
    EXPECT_EQ(items->count, module->GetLiveCount());
}

// Like OneModule, but takes a finished module, because keys and corners travel with the module
// beside its parameter block.
ToolAbda WithModule(const ToolVqModule& module) {
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    ToolVqModuleList list;
    list.modules.push_back(module);
    abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(list);
    return abda;
}

TEST_F(ModuleTest, ParticleColourFromItsKeys) {
    ToolMpbtParams params;
    params.lifeOrLimit = 100.0f;
    const struct {
        int32_t mode;
        // Packed with red in the top byte and alpha in the lowest: red 1.0 becomes FF, and alpha
        // 0.5 becomes 127.5, cut to 7F. Both modes must agree on a single key.
        uint32_t color;
    } cases[] = {{0, 0xFF00007Fu}, {4, 0xFF00007Fu}};
    for (const auto& c : cases) {
        params.colorMode = c.mode;
        Play play(WithModule(ToolMpbtModule(params, {{0.0f, {1.0f, 0.0f, 0.0f, 0.5f}}}, 0)), m_Registry);
        play.Frame(1.0f);
        play.Frame(1.0f);
        ASSERT_NE(Particles(play), nullptr);
        ASSERT_FALSE(Particles(play)->HasFlag(VQ_FLAG_ERROR));
        ASSERT_FALSE(play.Node()->data.empty());
        const auto* items = static_cast<const ScnPrimItems*>(play.Node()->data.back());
        ASSERT_GE(items->count, 1);
        EXPECT_EQ(static_cast<const ScnBillboard*>(items->items)[0].color, c.color) << c.mode;
    }
    // A negative key duration fails the module.
    Play bad(WithModule(ToolMpbtModule(params, {{-1.0f, {1, 1, 1, 1}}}, 0)), m_Registry);
    bad.Frame(1.0f);
    ASSERT_NE(Particles(bad), nullptr);
    EXPECT_TRUE(Particles(bad)->HasFlag(VQ_FLAG_ERROR));
}

TEST_F(ModuleTest, QuadCornersFollowTheirKeys) {
    ToolMpbeCorner corners[4];
    // Corner 0 moves in x from its default start to 10 over frames 0 to 10. Corner 1 has equal
    // start and end values, so it must hold still whatever the frame.
    corners[0].end[0] = 10.0f;
    corners[0].moveFirst = 0;
    corners[0].moveLast = 10;
    corners[1].start[1] = corners[1].end[1] = 5.0f;
    // Corner colours run from 0 to 255 with alpha first, unlike the particle keys, which run from
    // 0 to 1 with alpha last. The vertex colour puts red on top and alpha lowest, so this red
    // reads back as 0xFF0000FF.
    const float red[4] = {255, 255, 0, 0};  // alpha, red, green, blue
    std::memcpy(corners[1].startColor, red, sizeof red);
    std::memcpy(corners[1].endColor, red, sizeof red);
    Play play(WithModule(ToolMpbeModule(ToolMpbeParams(), corners)), m_Registry);
    play.Frame(1.0f);
    auto* quad = static_cast<VqCornerQuad*>(play.Module());
    ASSERT_NE(quad, nullptr);
    ASSERT_FALSE(quad->HasFlag(VQ_FLAG_ERROR));
    // Six frames in, the corner must be strictly between its ends; the test does not fix the exact
    // value of the path.
    for (int i = 0; i < 5; ++i) play.Frame(1.0f);
    const float midway = quad->GetVertices()[0].x;
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 10.0f);
    // Sixteen frames in total is past the last move frame of 10, so the corner must have stopped
    // exactly on its end value.
    for (int i = 0; i < 10; ++i) play.Frame(1.0f);
    EXPECT_FLOAT_EQ(quad->GetVertices()[0].x, 10.0f);
    EXPECT_FLOAT_EQ(quad->GetVertices()[1].y, 5.0f);
    EXPECT_EQ(quad->GetVertices()[1].color, 0xFF0000FFu);
    ASSERT_FALSE(play.Node()->kinds.empty());
    EXPECT_EQ(play.Node()->kinds.back(), SCN_PRIM_SCREEN);
}

// Corner colours are read from the file as any float: ones far outside a
// byte, or not a number, become bytes without an undefined conversion (the
// processor's own result for them, 0x80000000, keeps its low byte 0).
TEST_F(ModuleTest, QuadColoursOutsideAByteConvertWithoutUndefinedBehaviour) {
    struct Case {
        float value;
        uint32_t byte;
    };
    // 300 shows that a value that fits an integer keeps its low byte instead of being clamped to
    // 255: 300 & 0xFF is 44. 2147483648 is the first whole number too large for a signed 32-bit
    // integer.
    const Case cases[] = {{4.2946e9f, 0}, {-3.0e12f, 0}, {std::nanf(""), 0}, {2147483648.0f, 0}, {300.0f, 300 & 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ToolMpbeCorner corners[4];
        corners[0].startColor[1] = corners[0].endColor[1] = c.value;  // red
        Play play(WithModule(ToolMpbeModule(ToolMpbeParams(), corners)), m_Registry);
        play.Frame(1.0f);
        auto* quad = static_cast<VqCornerQuad*>(play.Module());
        ASSERT_NE(quad, nullptr);
        // The other channels and alpha keep their white default, so only the top byte varies; 300
        // gives 0x2CFFFFFF.
        EXPECT_EQ(quad->GetVertices()[0].color, 0x00FFFFFFu | c.byte << 24);
    }
}

TEST_F(ModuleTest, LightTakesTheFirstFreeSlot) {
    ScnScene* scene = scnGetDefaultScene();
    ASSERT_NE(scene, nullptr);
    ToolMsldParams params;
    params.rgb[0] = 0.5f;
    params.rgb[1] = 0.25f;
    params.rgb[2] = 1.0f;
    Play play(OneModule(373, ToolWriteMsldParams(params)), m_Registry);
    // GetLightSlot returns null past the last slot, which ends the loop. All slots are freed and
    // then slot 0 is taken, so the first free one is slot 1 whatever the shared scene held before.
    for (uint32_t i = 0; scene->GetLightSlot(i); ++i) scene->GetLightSlot(i)->inUse = 0;
    scene->GetLightSlot(0)->inUse = 1;
    play.Frame(1.0f);
    ScnLightSlot* slot = scene->GetLightSlot(1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->inUse, 1);
    EXPECT_EQ(slot->kind, 2);
    EXPECT_FLOAT_EQ(slot->color[0], 0.5f);
    EXPECT_FLOAT_EQ(slot->color[1], 0.25f);
    EXPECT_FLOAT_EQ(slot->color[2], 1.0f);
    EXPECT_FLOAT_EQ(slot->color[3], 0.0f);

    // None free: nothing changes.
    for (uint32_t i = 0; scene->GetLightSlot(i); ++i) {
        scene->GetLightSlot(i)->inUse = 1;
        // Kind 0 is a marker: the light wrote 2 into the slot it took above, so a slot still at 0
        // afterwards was not written.
        scene->GetLightSlot(i)->kind = 0;
    }
    play.Frame(1.0f);
    for (uint32_t i = 0; scene->GetLightSlot(i); ++i) EXPECT_EQ(scene->GetLightSlot(i)->kind, 0);
    // The default scene is shared between tests, so the slots are left free.
    for (uint32_t i = 0; scene->GetLightSlot(i); ++i) scene->GetLightSlot(i)->inUse = 0;
}

TEST_F(ModuleTest, QuadScrollsOnlyInsideItsWindow) {
    struct Case {
        // First and last frame of the scroll window. An equal pair is an empty window and does not
        // scroll, a last frame of -1 leaves the window open, and 0 to 100 covers the eight frames
        // played.
        int32_t first, last;
        bool scrolls;
    } cases[] = {{0, 0, false}, {5, 5, false}, {0, -1, true}, {0, 100, true}};
    for (const Case& c : cases) {
        ToolMpbeParams params;
        params.scroll[0] = 0.1f;
        params.scrollFirst = c.first;
        params.scrollLast = c.last;
        Play play(OneModule(611, ToolWriteMpbeParams(params)), m_Registry);
        for (int i = 0; i < 8; ++i) play.Frame(1.0f);
        auto* quad = static_cast<VqCornerQuad*>(play.Module());
        ASSERT_NE(quad, nullptr);
        ASSERT_NE(quad->GetVertices(), nullptr);
        // A positive scroll lowers u, so the sign is checked and not the amount.
        if (c.scrolls)
            EXPECT_LT(quad->GetVertices()[0].u, 0.0f) << c.first << " " << c.last;
        else
            EXPECT_EQ(quad->GetVertices()[0].u, 0.0f) << c.first << " " << c.last;
        // The corners keep their texture rectangle's shape.
        EXPECT_FLOAT_EQ(quad->GetVertices()[2].u - quad->GetVertices()[0].u, 1.0f);
        // Only the u scroll was set, so v must stay at its full range.
        EXPECT_FLOAT_EQ(quad->GetVertices()[1].v, 1.0f);
    }
}

}  // namespace
