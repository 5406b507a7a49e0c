// The quad and sprite particle emitters played on generated effects through
// real tracks, leaves and primitive nodes.
#include "effect/vq_modules_emitter.h"
#include "effect/vq_modules_band.h"
#include "effect/vq_modules_flare.h"
#include "effect/vq_modules_trail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "framework/ko_ptr32.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

// The resource item is written under this id and the texture holder is set under it, so the Play
// constructor depends on both uses being the same.
constexpr uint32_t kTextureId = 91;

// Keeps the commands of the last draw instead of drawing them.
struct KeptNode : ScnPrimitiveNode {
    // Records the node's command list by kind and data pointer. The two vectors are cleared on
    // each call, but the list is only read, so commands from earlier frames stay in it and show up
    // again. Tests that count commands therefore count them over the frames played so far.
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
ScnNode* MakeKeptNode() { return new KeptNode(); }

// Registers the two particle emitters for all tests here. The trail, flare and band tests register
// their own class first, which must happen before they build a Play, since the track is started in
// its constructor.
class EmitterTest : public effecttest::EffectLibraryTest {
protected:
    void SetUp() override {
        EffectLibraryTest::SetUp();
        // The replacement factory makes KeptNode for the primitive node type, which the unchecked
        // cast in Play::Node depends on.
        delete m_Factory;
        m_Factory = new ScnNodeFactory(512);
        scnNodeFactoryAdd(m_Factory, MakeKeptNode, scnPrimitiveNodeTypeId);
        ASSERT_EQ(scnNodeFactorySetCurrent(m_Factory), 1);
        m_Registry->Register(VqCreateBillboardEmitter, VqBillboardEmitterTypeId);
        m_Registry->Register(VqCreateSpriteEmitter, VqSpriteEmitterTypeId);
        // Fixes the rand() sequence so that random emission is the same on each run.
        std::srand(11);
    }
};

class Play {
public:
    // Builds the effect around one module and starts it at once. The attach object is borrowed and
    // may be null; a test that passes one declares it before the Play, so it is destroyed after
    // the track that uses it.
    Play(const ToolVqModule& module, VqModuleRegistry* registry, ScnNode* attach = nullptr)
        : m_Block(Write(module)), m_Resources(ToolWriteAbrs({ToolAbrsItem{{}, kTextureId}})) {
        m_Bank = new VqDataBank(m_Block.Data(), m_Block.Size());
        m_Bank->BindResources(m_Resources.Data(), m_Resources.Size());
        m_Texture = new ScnDdsHolder();
        m_Bank->SetItemById(m_Texture, kTextureId, 0);
        m_Track = new VqTrack(1.0f);
        m_Track->Start(m_Bank, 0, attach, registry);
    }
    // The track goes before the bank it plays from, and the bank before the texture holder it was
    // given.
    ~Play() {
        delete m_Track;
        delete m_Bank;
        delete m_Texture;
    }
    // Runs one frame and then asks the node to draw, so that its kept commands are up to date when
    // the test looks. KeptNode ignores the argument to Draw. A leaf that does not exist gives a
    // null node, and the draw is skipped.
    void Frame(float delta = 1.0f) {
        m_Track->Advance(delta);
        m_Track->Update();
        m_Track->Draw();
        if (KeptNode* node = Node()) node->Draw(2);
    }
    // The first module of the head leaf, or null, as the base type. Module() below casts it to
    // VqEmitter and suits the quad and sprite emitters; other module classes start from Raw() and
    // cast for themselves.
    VqModule* Raw() {
        VqBranch* branch = m_Track->GetBranch(0);
        VqLeaf* leaf = branch ? branch->GetHead(0) : nullptr;
        return leaf ? leaf->GetFirstModule() : nullptr;
    }
    VqEmitter* Module() { return static_cast<VqEmitter*>(Raw()); }
    KeptNode* Node() {
        VqBranch* branch = m_Track->GetBranch(0);
        VqLeaf* leaf = branch ? branch->GetHead(0) : nullptr;
        return leaf ? static_cast<KeptNode*>(leaf->GetOutput()->node) : nullptr;
    }

private:
    // Static because it runs in the constructor's initialiser list, before the rest of the object
    // exists.
    static std::vector<uint8_t> Write(const ToolVqModule& module) {
        ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
        ToolVqModuleList list;
        list.modules.push_back(module);
        abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(list);
        return ToolWriteAbda(abda);
    }
    LowBlock m_Block;
    LowBlock m_Resources;
    VqDataBank* m_Bank;
    ScnDdsHolder* m_Texture;
    VqTrack* m_Track;
};

TEST_F(EmitterTest, LimitByCountPerClass) {
    struct Case {
        bool sprite;
        // Both emit 2 a frame against a limit of 5. The quad emitter cuts its third emission short
        // and stops at exactly 5. The sprite emitter sees 4, still under the limit, emits the
        // whole pair and ends at 6.
        uint32_t emitted[4];
    } cases[] = {{false, {2, 4, 5, 5}}, {true, {2, 4, 6, 6}}};
    for (const Case& c : cases) {
        ToolEmitter p;
        p.limitMode = 1;
        p.limit = 5.0f;
        p.perEmission = 2;
        // Long enough that no particle dies during the test.
        p.lifeValue = 100.0f;
        Play play(ToolEmitterModule(p, c.sprite), m_Registry);
        for (uint32_t expect : c.emitted) {
            play.Frame();
            ASSERT_NE(play.Module(), nullptr);
            ASSERT_FALSE(play.Module()->HasFlag(VQ_FLAG_ERROR));
            EXPECT_EQ(play.Module()->GetEmitted(), expect) << c.sprite;
        }
    }
}

TEST_F(EmitterTest, PoolIsNeverExceeded) {
    for (bool sprite : {false, true}) {
        ToolEmitter p;
        p.pool = 10;
        p.perEmission = 4;
        p.lifeValue = 100.0f;
        Play play(ToolEmitterModule(p, sprite), m_Registry);
        // Six frames ask for 24 particles at 4 a frame. The pool takes 4, 4 and then 2.
        for (int i = 0; i < 6; ++i) {
            play.Frame();
            EXPECT_LE(play.Module()->GetLiveCount(), 10);
        }
        EXPECT_EQ(play.Module()->GetLiveCount(), 10);
        // Particles that found no room in the pool are not counted as emitted.
        EXPECT_EQ(play.Module()->GetEmitted(), 10u);
    }
}

TEST_F(EmitterTest, SameSeedSamePositions) {
    ToolEmitter p;
    p.shape = 2;
    p.box[0] = p.box[1] = p.box[2] = 20.0f;
    p.perEmission = 3;
    std::vector<float> runs[2];
    for (auto& run : runs) {
        // Seeded before the Play is built, so that both runs draw the same random numbers from the
        // very start.
        std::srand(42);
        Play play(ToolEmitterModule(p, true), m_Registry);
        play.Frame();
        for (const auto* q = play.Module()->GetLive(); q; q = q->next)
            run.insert(run.end(), q->position, q->position + 3);
    }
    // Three particles of three coordinates. Without this check two empty runs would compare equal
    // and pass.
    ASSERT_EQ(runs[0].size(), 9u);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(EmitterTest, ColourKeysWalkAndHold) {
    ToolEmitter p;
    p.colorKeys.resize(3);
    p.colorKeys[0].duration = 10.0f;
    p.colorKeys[0].rgba[0] = 0.0f;
    p.colorKeys[1].duration = 20.0f;
    p.colorKeys[1].rgba[0] = 1.0f;
    p.colorKeys[2].duration = 30.0f;
    p.colorKeys[2].rgba[0] = 0.0f;
    Play play(ToolEmitterModule(p, false), m_Registry);
    play.Frame();
    VqEmitter* m = play.Module();
    ASSERT_NE(m, nullptr);
    // The cycle is the sum of the key durations: 10 + 20 + 30.
    EXPECT_FLOAT_EQ(m->GetCycle(), 60.0f);
    struct Case {
        float t;
        // The walk towards a key takes that key's own duration. Frames 0 to 20 go from key 0 to
        // key 1, 20 to 50 from key 1 to key 2, and 50 to 60 hold key 2. At 25 the walk is 5/30 of
        // the way down, so red is 5/6 x 255 = 212.5, cut to 212.
        uint32_t red;
    } cases[] = {
        {10.0f, 127},  // half of the first segment (key 1's 20 frames)
        {25.0f, 212},  // a sixth into key 1 to key 2 (key 2's 30 frames)
        {35.0f, 127},  // halfway between key 1 and key 2
        {55.0f, 0},    // the last colour holds for key 0's 10 frames
    };
    for (const Case& c : cases) EXPECT_EQ(m->ColorAt(c.t) >> 24, c.red) << c.t;
}

TEST_F(EmitterTest, CellOrders) {
    struct Case {
        // The sheet is 4 x 4, so cells run from 0 to 15. A last cell below the first, as in 14 to
        // 1, makes the run wrap from 15 to 0. Looping returns to the first cell after the last,
        // without it the last cell repeats, and direction 1 counts down.
        int32_t first, last, direction, loop;
        std::vector<int32_t> cells;
    } cases[] = {
        {14, 1, 0, 1, {14, 15, 0, 1, 14, 15}}, {2, 13, 0, 0, {2, 3, 4}},
        {12, 13, 0, 0, {12, 13, 13, 13}},      {5, 5, 0, 0, {5, 5, 5}},
        {13, 2, 1, 0, {13, 12, 11}},
    };
    for (const Case& c : cases) {
        ToolEmitter p;
        p.cells = 1;
        p.columns = p.rows = 4;
        p.firstCell = c.first;
        p.lastCell = c.last;
        p.cellDirection = c.direction;
        p.cellLoop = c.loop;
        Play play(ToolEmitterModule(p, false), m_Registry);
        play.Frame();
        VqEmitter* m = play.Module();
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR)) << c.first;
        // Steps the cell by hand from the first one, so the order is checked apart from particle
        // ages and frame times.
        int32_t cell = c.first;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(cell, c.cells[i]) << c.first << " step " << i;
            cell = m->NextCell(cell);
        }
    }
}

TEST_F(EmitterTest, VelocityAngles) {
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    // Both vectors have length 3, so the angle must not depend on speed. Up is 0 and down is
    // 32768, half a turn where a full turn is 65536. Both the exact and the other method must
    // agree here.
    const float upward[3] = {0, 3, 0}, downward[3] = {0, -3, 0};
    for (bool exact : {true, false}) {
        EXPECT_EQ(VqEmitter::VelocityAngle(upward, right, up, exact), 0) << exact;
        EXPECT_EQ(VqEmitter::VelocityAngle(downward, right, up, exact), 32768) << exact;
    }
}

TEST_F(EmitterTest, BadBlocksFailTheModule) {
    ToolEmitter noKeys;
    // Each block below starts from the defaults and spoils one thing, so a failure points to that
    // one rule.
    noKeys.colorKeys.clear();
    ToolEmitter noPool;
    noPool.pool = 0;
    ToolEmitter badCell;
    badCell.cells = 1;
    badCell.columns = 2;
    badCell.lastCell = 4;
    ToolEmitter badTexture;
    // The bank holds a single resource item, so index 3 names no texture.
    badTexture.textureIndex = 3;
    ToolEmitter negative;
    negative.colorKeys[0].duration = -1.0f;
    ToolEmitter curve;
    curve.sizeCurve = 1;
    for (const ToolEmitter& p : {noKeys, noPool, badCell, badTexture, negative, curve})
        for (bool sprite : {false, true}) {
            Play play(ToolEmitterModule(p, sprite), m_Registry);
            play.Frame();
            // A second frame shows that a failed module stays silent: the node keeps commands from
            // earlier frames, so an empty list means that neither frame added one.
            play.Frame();
            ASSERT_NE(play.Module(), nullptr);
            EXPECT_TRUE(play.Module()->HasFlag(VQ_FLAG_ERROR)) << sprite;
            ASSERT_NE(play.Node(), nullptr);
            EXPECT_TRUE(play.Node()->kinds.empty());
        }
}

TEST_F(EmitterTest, OneDrawCommandForAllParticles) {
    for (bool sprite : {false, true}) {
        ToolEmitter p;
        // Two frames of 3 leave 6 particles. The sprite emitter writes one item for each, the quad
        // emitter four vertices, hence 6 and 24 below.
        p.perEmission = 3;
        p.lifeValue = 100.0f;
        p.velocity[0][0] = p.velocity[0][1] = 1.0f;
        Play play(ToolEmitterModule(p, sprite), m_Registry);
        play.Frame();
        play.Frame();
        VqEmitter* m = play.Module();
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
        KeptNode* node = play.Node();
        ASSERT_NE(node, nullptr);
        // One command a frame (the test node keeps them all).
        ASSERT_EQ(node->kinds.size(), 2u) << sprite;
        EXPECT_EQ(node->kinds[1], sprite ? SCN_PRIM_BILLBOARD : SCN_PRIM_STRIP);
        EXPECT_EQ(m->GetWritten(), sprite ? 6 : 24);
        if (sprite) {
            EXPECT_NE(node->m_DrawFlags & SCN_PRIM_NO_NODE_MATRIX, 0u);
            EXPECT_EQ(m->GetSprites()[0].color, 0xFFFFFFFFu);
        } else {
            // The first quad spans its 4 x 4 size.
            const ScnStripVertex* v = m->GetVertices();
            // Vertices 0 and 1 share the left side with 0 on top, and vertex 2 is across from 0,
            // so these two differences are the width and the height.
            EXPECT_NEAR(v[2].x - v[0].x, 4.0f, 1e-3f);
            EXPECT_NEAR(v[0].y - v[1].y, 4.0f, 1e-3f);
        }
    }
}

}  // namespace

namespace {

// Adds only the cast to the trail class; the constructors are inherited.
class TrailPlay : public Play {
public:
    using Play::Play;
    VqTrailEmitter* Trail() { return static_cast<VqTrailEmitter*>(Raw()); }
};

TEST_F(EmitterTest, TrailCapacityAndLiveTrails) {
    m_Registry->Register(VqCreateTrailEmitter, VqTrailEmitterTypeId);
    ToolTrailEmitter p;  // points 4, interval 2, life 7, one an emission
    TrailPlay play(ToolTrailEmitterModule(p), m_Registry);
    int32_t most = 0;
    for (int i = 0; i < 20; ++i) {
        play.Frame();
        VqTrailEmitter* m = play.Trail();
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
        // The capacity is checked on each frame, so it must stay fixed while trails come and go.
        EXPECT_EQ(m->GetCapacity(), 16);
        if (m->GetLiveCount() > most) most = m->GetLiveCount();
    }
    // A trail lives 7 frames and a new one starts every 2, so trails started at 0, 2, 4 and 6
    // overlap before the first ends: 7 / 2 rounded up is 4.
    EXPECT_EQ(most, 4);
}

TEST_F(EmitterTest, TrailHistoryFollowsTheHead) {
    m_Registry->Register(VqCreateTrailEmitter, VqTrailEmitterTypeId);
    ToolTrailEmitter p;
    // Long life and a long interval leave exactly one trail alive, so the history read below
    // belongs to the same trail throughout.
    p.life = 100.0f;
    p.interval = 100.0f;
    p.velocity[0][0] = p.velocity[0][1] = 1.0f;
    TrailPlay play(ToolTrailEmitterModule(p), m_Registry);
    play.Frame();
    VqTrailEmitter* m = play.Trail();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetLiveCount(), 1);
    // Emitted and stepped once: the head moved by 1, the rest at the spawn.
    const float* h = m->GetLive()->history;
    EXPECT_FLOAT_EQ(h[0], 1.0f);
    EXPECT_FLOAT_EQ(h[4], 0.0f);
    play.Frame();
    play.Frame(0.0f);  // a zero step changes nothing
    EXPECT_FLOAT_EQ(h[0], 2.0f);
    EXPECT_FLOAT_EQ(h[4], 1.0f);
    EXPECT_FLOAT_EQ(h[8], 0.0f);
    // Counts ribbons, not vertices as the quad emitter does.
    EXPECT_EQ(m->GetWritten(), 1);
    // The ribbon is one strip of 2 x points vertices, the full width apart.
    const ScnStripVertex* v = m->GetVertices();
    // The trail runs along x, so its width shows as a difference in y between the two vertices of
    // a pair.
    EXPECT_NEAR(std::fabs(v[0].y - v[1].y), 2.0f, 1e-4f);
    ASSERT_NE(play.Node(), nullptr);
    EXPECT_EQ(play.Node()->kinds.back(), SCN_PRIM_STRIP);
}

TEST_F(EmitterTest, TrailRefusesItsLimits) {
    m_Registry->Register(VqCreateTrailEmitter, VqTrailEmitterTypeId);
    // Three separate refusals: no time between emissions, a ribbon of one point, which has no
    // length to draw, and no colour keys.
    ToolTrailEmitter zero;
    zero.interval = 0.0f;
    ToolTrailEmitter one;
    one.points = 1;
    ToolTrailEmitter noKeys;
    noKeys.colorKeys.clear();
    for (const ToolTrailEmitter& p : {zero, one, noKeys}) {
        TrailPlay play(ToolTrailEmitterModule(p), m_Registry);
        play.Frame();
        ASSERT_NE(play.Trail(), nullptr);
        EXPECT_TRUE(play.Trail()->HasFlag(VQ_FLAG_ERROR));
    }
}

}  // namespace

namespace {

TEST_F(EmitterTest, LensFlareElementsAndGlow) {
    m_Registry->Register(VqCreateLensFlare, VqLensFlareTypeId);
    ToolLensFlare p;
    p.elements.resize(3);
    p.elements[0].start = 0.0f;
    p.elements[1].start = 1.0f;
    p.elements[2].start = 2.0f;
    // Only this element gets a movement start and a speed, so the other two must stay where they
    // began.
    p.elements[2].moveStart = 0.0f;
    p.elements[2].speed = 0.5f;
    // The light at the origin projects to (1.5, 1) half screens.
    ScnScene* scene = scnGetDefaultScene();
    // The flare works with the current scene, which is global state. It is saved here and put back
    // at the end so that later tests see what they had.
    ScnScene* current = scnSceneGetCurrent();
    scnSceneSetCurrent(scene);
    float view[16];
    scnMatIdentity(view);
    scnMatIdentity(scene->m_Projection);
    // The light ends up at (-5, 0, -10) in view space. Dividing -5 by -10 puts it 0.5 half screens
    // right of the centre, so x is 1 + 0.5 = 1.5 and y is 1.
    scnMatTranslateXyz(view, -5.0f, 0.0f, -10.0f, view);
    scene->LoadMatrix(view);
    Play play(ToolLensFlareModule(p), m_Registry);
    play.Frame();
    auto* m = static_cast<VqLensFlare*>(play.Raw());
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    KeptNode* node = play.Node();
    ASSERT_NE(node, nullptr);
    // Three textured elements come first, then the untextured glow.
    ASSERT_EQ(node->kinds.size(), 4u);
    EXPECT_EQ(node->kinds[0], SCN_PRIM_SCREEN);
    EXPECT_EQ(node->kinds[1], SCN_PRIM_SCREEN);
    EXPECT_EQ(node->kinds[2], SCN_PRIM_SCREEN);
    EXPECT_EQ(node->kinds[3], SCN_PRIM_SCREEN_UNTEXTURED);
    // Start 0 on the light, 1 at the screen centre, 2 mirrored through it.
    const float hw = float(scene->m_ViewportWidth) / 2, hh = float(scene->m_ViewportHeight) / 2;
    // An element lies at 1.5 - 0.5 x start half screens in x: 1.5, 1.0 and 0.5 for starts 0, 1 and
    // 2.
    const auto* d = m->GetDraws();
    EXPECT_NEAR(d[1].vertices[0].x, hw, 1e-2f);
    EXPECT_NEAR(d[1].vertices[0].y, hh, 1e-2f);
    EXPECT_NEAR(d[0].vertices[0].x, 1.5f * hw, 1e-2f);
    EXPECT_NEAR(d[2].vertices[0].x, 0.5f * hw, 1e-2f);
    EXPECT_NEAR(d[2].vertices[0].y, hh, 1e-2f);
    // Only the element with a movement start moves.
    EXPECT_FLOAT_EQ(m->GetPositions()[0], 0.0f);
    // One frame at speed 0.5 takes the position from 2 to 2.5. The vertices above were still
    // placed for 2, as 2.5 would have given 0.25 half screens, so the move takes effect after the
    // draw.
    EXPECT_FLOAT_EQ(m->GetPositions()[2], 2.5f);
    EXPECT_FLOAT_EQ(VqLensFlare::Curve(2.0f, 4.0f, 0.0f, 2.0f, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(VqLensFlare::Curve(0.0f, 2.0f, 2.0f, 4.0f, 5.0f), 4.0f);
    scnSceneSetCurrent(current);
}

}  // namespace

namespace {

TEST_F(EmitterTest, PointTrailSizesAndRepeats) {
    m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
    ToolPointTrail p;
    p.segments = 10;
    p.repeats = 3;
    Play play(ToolPointTrailModule(p), m_Registry);
    play.Frame();
    auto* m = static_cast<VqPointTrail*>(play.Raw());
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    // Ten segments do not divide into 3 repeats, so they are rounded up to 12. That gives 13
    // samples and 4 segments in a repeat. The 2 inner boundaries are stored twice so that u can
    // restart, which makes 15 pairs or 30 vertices.
    EXPECT_EQ(m->GetSegments(), 12);
    EXPECT_EQ(m->GetSamples(), 13);
    EXPECT_EQ(m->GetSamplesPerRepeat(), 4);
    EXPECT_EQ(m->GetVertexCount(), 30);
    // u runs 0 to 1 in each repeat: the boundary pair ends at 1, its copy
    // starts again at 0.
    const ScnStripVertex* v = m->GetVertices();
    // Pair 4 closes the first repeat, pair 5 is its copy that opens the second, and pair 14 is the
    // last of the strip.
    EXPECT_FLOAT_EQ(v[2 * 4].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2 * 5].u, 0.0f);
    EXPECT_FLOAT_EQ(v[2 * 14].u, 1.0f);
}

TEST_F(EmitterTest, PointTrailFadesAndEnds) {
    m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
    struct Case {
        float fadeStart, fadeLength;
        // A negative fade start means no fade at all. A length of 4 ends the band 4 frames after
        // the case of length 0, and a negative length acts like 0.
        int32_t endedBy;  // frames until the band has ended, -1 never
    } cases[] = {{-1.0f, 10.0f, -1}, {3.0f, 4.0f, 9}, {3.0f, 0.0f, 5}, {3.0f, -2.0f, 5}};
    for (const Case& c : cases) {
        ToolPointTrail p;
        p.fadeStart = c.fadeStart;
        p.fadeLength = c.fadeLength;
        Play play(ToolPointTrailModule(p), m_Registry);
        int32_t ended = -1;
        // Stops at the first frame on which the band reports its end; 20 frames is the cut-off for
        // a band that should go on.
        for (int i = 1; i <= 20 && ended < 0; ++i) {
            play.Frame();
            auto* m = static_cast<VqPointTrail*>(play.Raw());
            ASSERT_NE(m, nullptr);
            ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
            if (m->HasEnded()) ended = i;
        }
        EXPECT_EQ(ended, c.endedBy) << c.fadeStart << " " << c.fadeLength;
    }
}

// Event 0 moves the whole recorded band by the vector its second value
// addresses; other events leave it.
TEST_F(EmitterTest, PointTrailEventZeroMovesTheRecordedBand) {
    m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
    ToolPointTrail p;
    Play play(ToolPointTrailModule(p), m_Registry);
    for (int i = 0; i < 4; ++i) play.Frame();
    auto* m = static_cast<VqPointTrail*>(play.Raw());
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    // The head is the index of the newest point, so the count of recorded points is one more.
    const int32_t points = m->GetHead() + 1;
    ASSERT_GE(points, 2);
    const std::vector<float> before(m->GetHistory(), m->GetHistory() + 4 * points);
    // The event carries the vector's address in a single 32-bit word, so the vector comes from the
    // heap that KoPtr32Word works with and not from the stack.
    auto* shift = static_cast<float*>(KoHeapAlloc(4 * sizeof(float), 0));
    ASSERT_NE(shift, nullptr);
    shift[0] = 1.0f;
    shift[1] = -2.0f;
    shift[2] = 3.0f;
    shift[3] = 0.0f;
    const int32_t word = static_cast<int32_t>(KoPtr32Word(shift));
    // Event 1 goes first, while the history still equals the copy, so that a wrong reaction to it
    // cannot hide behind the shift from event 0.
    m->OnEvent(1, word);
    for (int32_t i = 0; i < 4 * points; ++i) EXPECT_FLOAT_EQ(m->GetHistory()[i], before[size_t(i)]) << i;
    m->OnEvent(0, word);
    for (int32_t i = 0; i < points; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(m->GetHistory()[4 * i + k], before[size_t(4 * i + k)] + shift[k]) << i << " " << k;
    // Freed only after both events, which were given its address.
    KoHeapFree(shift, 0);
}

TEST_F(EmitterTest, PointTrailDrawsOnceTwoPointsExist) {
    m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
    ToolPointTrail p;
    // No repeats leaves nothing to divide the segments by, and the module refuses it.
    p.repeats = 0;
    {
        Play play(ToolPointTrailModule(p), m_Registry);
        play.Frame();
        EXPECT_TRUE(play.Raw()->HasFlag(VQ_FLAG_ERROR));
    }
    p.repeats = 1;
    Play play(ToolPointTrailModule(p), m_Registry);
    play.Frame();
    ASSERT_NE(play.Node(), nullptr);
    EXPECT_TRUE(play.Node()->kinds.empty());
    play.Frame();
    // The node keeps commands from earlier frames, so exactly one here confirms that the first
    // frame, with a single point, added none.
    ASSERT_EQ(play.Node()->kinds.size(), 1u);
    EXPECT_EQ(play.Node()->kinds[0], SCN_PRIM_STRIP);
    EXPECT_NE(play.Node()->m_DrawFlags & SCN_PRIM_NO_NODE_MATRIX, 0u);
}

// An attach object whose node n stands at (x, 10 n, 0), x moving on.
struct Walker : effecttest::TestNode {
    // Writes a pure translation: elements 12 and 13 are its x and y. Any node number is accepted,
    // and nodes 0 and 1 stand 10 apart in y, so a vertex's y tells which path it came from.
    int32_t GetNodeMatrix(float* out, int32_t node) override {
        scnMatIdentity(out);
        out[12] = x;
        out[13] = 10.0f * float(node);
        return 1;
    }
    float x = 0.0f;
};

TEST_F(EmitterTest, TwoPointTrailSpansBothPaths) {
    m_Registry->Register(VqCreateTwoPointTrail, VqTwoPointTrailTypeId);
    ToolTwoPointTrail p;
    p.segments = 10;
    p.historyMinusOne = 15;
    p.nodeA = 0;
    p.nodeB = 1;
    Walker walker;
    Play play(ToolTwoPointTrailModule(p), m_Registry, &walker);
    for (int i = 0; i < 6; ++i) {
        play.Frame();
        // Moves after the frame, so the six frames record x from 0 to 5 and the walker stands at 6
        // when the loop ends. That is why the newest point is expected at 5.
        walker.x += 1.0f;
    }
    auto* m = static_cast<VqTwoPointTrail*>(play.Raw());
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    // Ten segments give 11 samples and a pair of vertices for each. The history size is given
    // minus one, so 15 means a capacity of 16.
    EXPECT_EQ(m->GetSamples(), 11);
    EXPECT_EQ(m->GetVertexCount(), 22);
    EXPECT_EQ(m->GetCapacity(), 16);
    // The first vertex of each pair lies on node 0's path, the second on
    // node 1's, the head at the newest point.
    const ScnStripVertex* v = m->GetVertices();
    EXPECT_NEAR(v[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(v[1].y, 10.0f, 1e-4f);
    EXPECT_NEAR(v[0].x, 5.0f, 1e-3f);
    // From the head towards the tail x must not rise, allowing for rounding: the band runs back
    // along the path without doubling over.
    for (int k = 1; k < 11; ++k) EXPECT_LE(v[2 * k].x, v[2 * (k - 1)].x + 1e-4f) << k;
    EXPECT_FLOAT_EQ(v[20].u, 1.0f);
    ASSERT_FALSE(play.Node()->kinds.empty());
    for (int32_t kind : play.Node()->kinds) EXPECT_EQ(kind, SCN_PRIM_STRIP);
}

TEST_F(EmitterTest, TwoPointTrailNeedsAnAttachObjectAndEndsAtItsFade) {
    m_Registry->Register(VqCreateTwoPointTrail, VqTwoPointTrailTypeId);
    {
        ToolTwoPointTrail p;
        // Started without an attach object there are no nodes to read positions from, so four
        // frames must add no command.
        Play play(ToolTwoPointTrailModule(p), m_Registry);
        for (int i = 0; i < 4; ++i) play.Frame();
        ASSERT_NE(play.Node(), nullptr);
        EXPECT_TRUE(play.Node()->kinds.empty());
    }
    struct Case {
        float fadeStart, fadeLength;
        // As with the point band, length 4 ends 4 frames after length 0 and a negative length acts
        // like 0, but here each end comes one frame earlier, at 8 and 4.
        int32_t endedBy;  // frames until the band has ended, -1 never
    } cases[] = {{-1.0f, 10.0f, -1}, {3.0f, 4.0f, 8}, {3.0f, 0.0f, 4}, {3.0f, -2.0f, 4}};
    for (const Case& c : cases) {
        ToolTwoPointTrail p;
        p.fadeStart = c.fadeStart;
        p.fadeLength = c.fadeLength;
        Walker walker;
        Play play(ToolTwoPointTrailModule(p), m_Registry, &walker);
        int32_t ended = -1;
        for (int i = 1; i <= 20 && ended < 0; ++i) {
            play.Frame();
            auto* m = static_cast<VqTwoPointTrail*>(play.Raw());
            ASSERT_NE(m, nullptr);
            ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
            if (c.fadeLength > 0.0f) {
                // The rate is rounded so that the fade is complete within its length. For length
                // 4, 255 / 4 is 63.75: a rate of 63 would reach only 252, while 64 reaches 256.
                // Lengths of 0 or less have no such rate and are left out.
                EXPECT_GE(float(m->GetFadeRate()) * c.fadeLength, 255.0f);
            }
            if (m->HasEnded()) ended = i;
        }
        EXPECT_EQ(ended, c.endedBy) << c.fadeStart << " " << c.fadeLength;
    }
}

TEST_F(EmitterTest, TwoPointTrailRefusesBadSizes) {
    m_Registry->Register(VqCreateTwoPointTrail, VqTwoPointTrailTypeId);
    struct Case {
        // Each row spoils one value and keeps the other usable. A history of 0 minus-one points is
        // a single point, which spans no band.
        int32_t historyMinusOne, segments;
    } cases[] = {{0, 10}, {-1, 10}, {9, 0}, {9, -3}};
    for (const Case& c : cases) {
        ToolTwoPointTrail p;
        p.historyMinusOne = c.historyMinusOne;
        p.segments = c.segments;
        Walker walker;
        Play play(ToolTwoPointTrailModule(p), m_Registry, &walker);
        play.Frame();
        play.Frame();
        EXPECT_TRUE(play.Raw()->HasFlag(VQ_FLAG_ERROR)) << c.historyMinusOne << " " << c.segments;
        EXPECT_TRUE(play.Node()->kinds.empty());
    }
}

// A fade length of a tiny fraction of a frame would need a fade rate no
// band can have; both bands refuse it at once instead of searching for one
// (5.98e-39 kept the two-point band searching for ever).
TEST_F(EmitterTest, BandsRefuseFadeLengthsTooShort) {
    m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
    m_Registry->Register(VqCreateTwoPointTrail, VqTwoPointTrailTypeId);
    struct Case {
        float fadeLength;
        // The rate needed is 255 divided by the length. 0.004 needs 63,750 and is accepted, 0.001
        // needs 255,000 and is refused, so the limit lies between the two. For 5.98e-39 the
        // quotient is beyond the largest float.
        bool refused;
    } cases[] = {{5.98e-39f, true}, {1e-6f, true}, {0.001f, true}, {0.004f, false}, {0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeLength);
        ToolPointTrail point;
        point.fadeStart = 3.0f;
        point.fadeLength = c.fadeLength;
        ToolTwoPointTrail pair;
        pair.fadeStart = 3.0f;
        pair.fadeLength = c.fadeLength;
        // Declared before the two plays so that it outlives the track attached to it.
        Walker walker;
        Play pointPlay(ToolPointTrailModule(point), m_Registry);
        Play pairPlay(ToolTwoPointTrailModule(pair), m_Registry, &walker);
        // Five frames carry both bands past the fade start of 3, so an accepted length has to get
        // through the beginning of its fade without an error.
        for (int i = 0; i < 5; ++i) {
            pointPlay.Frame();
            pairPlay.Frame();
        }
        ASSERT_NE(pointPlay.Raw(), nullptr);
        ASSERT_NE(pairPlay.Raw(), nullptr);
        EXPECT_EQ(pointPlay.Raw()->HasFlag(VQ_FLAG_ERROR), c.refused);
        auto* m = static_cast<VqTwoPointTrail*>(pairPlay.Raw());
        EXPECT_EQ(m->HasFlag(VQ_FLAG_ERROR), c.refused);
        if (!c.refused) EXPECT_GE(float(m->GetFadeRate()) * c.fadeLength, 255.0f);
    }
}

}  // namespace
