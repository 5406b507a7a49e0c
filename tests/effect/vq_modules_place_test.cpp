// The colour, scene, camera, placement, point-light and scale modules
// played on generated effects through real tracks, leaves and nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_color.h"
#include "effect/vq_modules_scene.h"
#include "effect/vq_track.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

// SetUp registers every pair here before a test starts a track. Play hands the same registry to
// its track, so a class that a test plays needs a row in this table.
const struct {
    VqModuleCreateFunc create;
    VqModuleTypeFunc type;
} kClasses[] = {
    {VqCreateColorConst, VqColorConstTypeId},
    {VqCreateColorWave, VqColorWaveTypeId},
    {VqCreateColorRandom, VqColorRandomTypeId},
    {VqCreateColorRandomWave, VqColorRandomWaveTypeId},
    {VqCreateColorKeys, VqColorKeysTypeId},
    {VqCreateColorRandomKeys, VqColorRandomKeysTypeId},
    {VqCreateColorByDistance, VqColorByDistanceTypeId},
    {VqCreateColorByAngle, VqColorByAngleTypeId},
    {VqCreateBackgroundColor, VqBackgroundColorTypeId},
    {VqCreateCameraEye, VqCameraEyeTypeId},
    {VqCreateCameraTarget, VqCameraTargetTypeId},
    {VqCreateCameraRoll, VqCameraRollTypeId},
    {VqCreateCameraPlacement, VqCameraPlacementTypeId},
    {VqCreateDetach, VqDetachTypeId},
    {VqCreateSceneFog, VqSceneFogTypeId},
    {VqCreateAmbientLight, VqAmbientLightTypeId},
    {VqCreateFanSpread, VqFanSpreadTypeId},
    {VqCreateLineSpread, VqLineSpreadTypeId},
    {VqCreateTransformSelect, VqTransformSelectTypeId},
    {VqCreatePathSpread, VqPathSpreadTypeId},
    {VqCreatePointLight, VqPointLightTypeId},
    {VqCreateScaleAccel, VqScaleAccelTypeId},
};

// The tests rely on the camera state set up here. For example, the placement test expects z 190
// because the eye stands at 200 and the element 10 in front of it.
class PlaceTest : public effecttest::EffectLibraryTest {
protected:
    void SetUp() override {
        EffectLibraryTest::SetUp();
        for (const auto& c : kClasses) ASSERT_EQ(m_Registry->Register(c.create, c.type), 1);
        // A fixed seed makes code that draws from rand() give the same sequence in each run of a
        // test.
        std::srand(7);
        m_Scene = scnGetDefaultScene();
        ASSERT_NE(m_Scene, nullptr);
        ASSERT_NE(m_Scene->m_Camera, nullptr);
        // The eye is on the +z axis looking at the origin, where the leaves start, so the eye's z
        // is also the distance from camera to leaf.
        m_Scene->m_Camera->SetEye(0.0f, 0.0f, 200.0f);
        m_Scene->m_Camera->SetTarget(0.0f, 0.0f, 0.0f);
        m_Scene->m_Camera->SetUp(0.0f, 1.0f, 0.0f);
    }
    // Borrowed from scnGetDefaultScene, not owned. Camera changes made by a test go straight to
    // the shared scene, which is why SetUp writes eye, target and up again.
    ScnScene* m_Scene = nullptr;
};

// One effect whose single leaf record (count leaves an emission) runs the
// modules in chain order.
ToolAbda Effect(const std::vector<ToolVqModule>& modules, int32_t count = 1) {
    // The module list is added to the first leaf record of the first node of the first effect, the
    // one Play later reaches through branch 0 and head 0.
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    ToolVqModuleList list;
    list.modules = modules;
    ToolVqLeaf& leaf = abda.effects[0].nodes[0].leaves[0];
    leaf.moduleLists.push_back(list);
    leaf.minCount = float(count);
    return abda;
}

// Owns the written bytes, the bank that reads them and the track that plays them. The tests
// inspect leaves and modules through borrowed pointers, which must not be used after the Play is
// gone.
class Play {
public:
    // The effect and resource bytes are built in the initializer list, because the bank is given
    // their addresses in the body. Resources are bound before Start, so the first modules built
    // can already find them.
    Play(const ToolAbda& abda, VqModuleRegistry* registry)
        : m_Block(ToolWriteAbda(abda)), m_Resources(ToolWriteAbrs({ToolAbrsItem{{}, 1}})) {
        m_Bank = new VqDataBank(m_Block.Data(), m_Block.Size());
        m_Bank->BindResources(m_Resources.Data(), m_Resources.Size());
        m_Track = new VqTrack(1.0f);
        m_Track->Start(m_Bank, 0, nullptr, registry);
    }
    // The track goes before the bank it was started on. The byte blocks are members and are
    // destroyed after this body, so they outlive both.
    ~Play() {
        delete m_Track;
        delete m_Bank;
    }
    // One played step. The delta goes to Advance alone; Update and Draw then work on the advanced
    // state. A test reads its values after all three, and a delta of 0 still runs Update and Draw.
    void Frame(float delta = 1.0f) {
        m_Track->Advance(delta);
        m_Track->Update();
        m_Track->Draw();
    }
    // Walks the linked list of head 0 in branch 0. The result is in list order, which need not be
    // emission order, so tests that care about the order use ByIndex. Without a branch the result
    // is empty.
    std::vector<VqLeaf*> Leaves() {
        std::vector<VqLeaf*> out;
        VqBranch* branch = m_Track->GetBranch(0);
        for (VqLeaf* l = branch ? branch->GetHead(0) : nullptr; l; l = l->m_Next) out.push_back(l);
        return out;
    }
    VqLeaf* Leaf() {
        // Null when nothing has been emitted, so tests assert on it before reading the leaf.
        std::vector<VqLeaf*> all = Leaves();
        return all.empty() ? nullptr : all[0];
    }
    // Module n of the first leaf's chain.
    template <class T>
    T* Module(int n = 0) {
        // The cast is unchecked: the caller must name the class that really stands at position n.
        // A chain shorter than n + 1 modules, or no leaf, gives null.
        VqLeaf* leaf = Leaf();
        VqModule* m = leaf ? leaf->GetFirstModule() : nullptr;
        for (int i = 0; m && i < n; ++i) m = m->GetNext();
        return static_cast<T*>(m);
    }

private:
    LowBlock m_Block;
    LowBlock m_Resources;
    VqDataBank* m_Bank;
    VqTrack* m_Track;
};

// ---------------------------------------------------------------------------
// Colour

TEST_F(PlaceTest, WaveFollowsTheSine) {
    ToolColorWave p;
    p.period = 60.0f;
    Play play(Effect({ToolColorWaveModule(p)}), m_Registry);
    std::vector<float> red;
    // The first frame shows module time 0, so red[i] is the colour at time i. Fifty frames are
    // enough to reach index 45.
    for (int i = 0; i < 50; ++i) {
        play.Frame();
        auto* m = play.Module<VqColorWave>();
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
        red.push_back(m->GetColor()[0]);
    }
    // With period 60 the sine starts at its middle (0.5), reaches the top after a quarter (15 of
    // 60) and the bottom after three quarters (45 of 60).
    EXPECT_NEAR(red[0], 0.5f, 1e-3f);
    EXPECT_NEAR(red[15], 1.0f, 1e-3f);
    EXPECT_NEAR(red[45], 0.0f, 1e-3f);
}

TEST_F(PlaceTest, ConstantCombinesIntoTheNode) {
    struct Case {
        int32_t operation;
        float color[4];
        float expect[4];
    } cases[] = {
        {0, {1, 0, 0, 1}, {1, 0, 0, 1}},                        // multiply keeps red and alpha of white
        {3, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}},  // replace
    };
    for (const Case& c : cases) {
        ToolColorConst p;
        // Both arrays hold four floats, so the size of the target covers the whole source.
        std::memcpy(p.rgba, c.color, sizeof p.rgba);
        p.operation = c.operation;
        Play play(Effect({ToolColorConstModule(p)}), m_Registry);
        play.Frame();
        ASSERT_NE(play.Leaf(), nullptr);
        // The colour is read from the node, not from the module, so the test covers the whole way
        // from module to output.
        ScnNode* node = play.Leaf()->GetOutput()->node;
        ASSERT_NE(node, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(node->m_Color[i], c.expect[i]) << c.operation << " " << i;
        // Either operation must also leave bit 0x2 set in the node's draw flags.
        EXPECT_NE(node->m_DrawFlags & 0x2, 0u);
    }
}

TEST_F(PlaceTest, KeysEaseFromTheFirstKey) {
    ToolColorKeys p;
    // Each channel has its own key list, so the same two keys are given to all of them; the checks
    // then look at red alone.
    for (auto& keys : p.keys) {
        ToolColorKey a;
        a.value = 0.2f;
        // With duration 0 the first key is reached at once, which makes 0.2 the starting value
        // instead of something eased into.
        a.duration = 0.0f;
        a.next = 1;
        ToolColorKey b;
        b.value = 1.0f;
        b.duration = 10.0f;
        keys = {a, b};
    }
    Play play(Effect({ToolColorKeysModule(p)}), m_Registry);
    std::vector<float> red;
    for (int i = 0; i < 14; ++i) {
        play.Frame();
        auto* m = play.Module<VqColorKeys>();
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
        red.push_back(m->GetColor()[0]);
    }
    // Starts at 0.2, rises one frame behind the module time, then holds.
    EXPECT_NEAR(red[0], 0.2f, 1e-5f);
    // One tenth of the second key's duration has passed: 0.2 + (1.0 - 0.2) * 1 / 10 = 0.28. At
    // index 10 the full 0.8 has been added.
    EXPECT_NEAR(red[1], 0.28f, 1e-5f);
    EXPECT_NEAR(red[10], 1.0f, 1e-5f);
    EXPECT_NEAR(red[13], 1.0f, 1e-5f);
}

TEST_F(PlaceTest, KeysOfZeroDurationStopAndEventsJump) {
    ToolColorKeys p;
    for (auto& keys : p.keys)
        for (float v : {0.1f, 0.2f, 0.3f, 0.4f}) {
            ToolColorKey k;
            k.value = v;
            // Since every key continues and none takes time, following them would never end. The
            // module has to notice that it has come round once.
            k.next = 1;
            keys.push_back(k);
        }
    Play play(Effect({ToolColorKeysModule(p)}), m_Registry);
    play.Frame();
    play.Frame();
    auto* m = play.Module<VqColorKeys>();
    ASSERT_NE(m, nullptr);
    // Once round the keys, stopping on the key it began at.
    EXPECT_EQ(m->GetChannel(0).key, nullptr);
    // The colour is that of the first of the four keys, 0.1, not of the last one visited.
    EXPECT_FLOAT_EQ(m->GetColor()[0], 0.1f);
    // Event 1: channels R and G jump to key 3.
    m->OnEvent(1, (3 << 16) | 3);
    // The argument is 0x00030003, a 3 in each 16-bit half: one half moves red, the other green.
    // Blue is not addressed and stays at key 0.
    EXPECT_EQ(m->GetChannel(0).index, 3);
    EXPECT_EQ(m->GetChannel(1).index, 3);
    EXPECT_EQ(m->GetChannel(2).index, 0);
    // Key 3 is the fourth value in the list, 0.4.
    EXPECT_FLOAT_EQ(m->GetChannel(0).target, 0.4f);
}

TEST_F(PlaceTest, EmptyTablesFailTheModule) {
    // Default-built parameters carry no keys or entries, so each of these modules gets an empty
    // table.
    std::vector<ToolVqModule> modules;
    modules.push_back(ToolColorKeysModule(ToolColorKeys{}));
    modules.push_back(ToolColorRandomKeysModule(ToolColorRandomKeys{}));
    modules.push_back(ToolColorLookupModule(ToolColorLookup{}));
    ToolColorLookup angle;
    // Both lookup forms share one writer, and this switch selects the angle form, so each is tried
    // with an empty table.
    angle.byAngle = true;
    modules.push_back(ToolColorLookupModule(angle));
    modules.push_back(ToolTransformSelectModule({}, 0));
    for (const ToolVqModule& module : modules) {
        Play play(Effect({module}), m_Registry);
        play.Frame();
        play.Frame();
        // The cases have different classes, so the common base is used for the cast. A failed
        // module stays in the leaf's chain, which lets its error flag be read.
        auto* m = play.Module<VqModule>();
        ASSERT_NE(m, nullptr) << module.type;
        EXPECT_TRUE(m->HasFlag(VQ_FLAG_ERROR)) << module.type;
    }
}

TEST_F(PlaceTest, LookupByDistanceAndAngle) {
    ToolColorLookup p;
    // White at distance 10, black at 20. An eye at 15 is halfway and gives 0.5; 5 lies before the
    // first key and 30 after the last, and each takes the nearest key's colour.
    p.keys = {{10.0f, {1, 1, 1, 1}}, {20.0f, {0, 0, 0, 1}}};
    struct Case {
        float eyeZ;
        float grey;
    } cases[] = {{15.0f, 0.5f}, {5.0f, 1.0f}, {30.0f, 0.0f}};
    for (const Case& c : cases) {
        // Set before the first frame, because the colour is looked up from the eye position while
        // the frame plays.
        m_Scene->m_Camera->SetEye(0.0f, 0.0f, c.eyeZ);
        Play play(Effect({ToolColorLookupModule(p)}), m_Registry);
        play.Frame();
        auto* m = play.Module<VqColorByDistance>();
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->GetColor()[0], c.grey, 1e-4f) << c.eyeZ;
    }
    const float z[3] = {0, 0, 1}, minusZ[3] = {0, 0, -1}, x[3] = {1, 0, 0};
    EXPECT_NEAR(VqColorByAngle::ViewAngle(z, z), 0.0f, 1e-3f);
    // Opposite directions: the tolerance accepts 179.97 to 180.01, so an angle held just short of
    // 180 passes. Perpendicular axes give 90 below.
    EXPECT_NEAR(VqColorByAngle::ViewAngle(minusZ, z), 179.99f, 0.02f);
    EXPECT_NEAR(VqColorByAngle::ViewAngle(x, z), 90.0f, 0.1f);
}

TEST_F(PlaceTest, RandomColoursRepeatForOneLeafAndTime) {
    ToolColorRandom p;
    std::vector<float> first;
    // rand() is not seeded again between the two runs, so the equality shows that the colour does
    // not depend on how far that sequence has got.
    for (int run = 0; run < 2; ++run) {
        Play play(Effect({ToolColorRandomModule(p)}), m_Registry);
        play.Frame();
        auto* m = play.Module<VqColorRandom>();
        ASSERT_NE(m, nullptr);
        // The first run's colour is copied out because its module dies with the Play at the end of
        // the iteration.
        if (run == 0)
            first.assign(m->GetColor(), m->GetColor() + 4);
        else
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m->GetColor()[i], first[i]);
    }
    // Kind 3 keeps white until an update with a step.
    p.randomKind = 3;
    Play play(Effect({ToolColorRandomModule(p)}), m_Registry);
    play.Frame(0.0f);
    auto* m = play.Module<VqColorRandom>();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m->GetColor()[i], 1.0f);
}

// ---------------------------------------------------------------------------
// Scene and camera

TEST_F(PlaceTest, BackgroundColourIsPackedIntoTheScene) {
    ToolColorConst c;
    c.rgba[0] = 1.0f;
    c.rgba[1] = 0.5f;
    c.rgba[2] = 0.0f;
    c.rgba[3] = 1.0f;
    // Operation 3 replaces, so the background module receives exactly the colour written above.
    c.operation = 3;
    // Kept to show that writing the packed colour leaves the neighbouring scene state alone.
    const uint32_t width = m_Scene->m_ViewportWidth;
    Play play(Effect({ToolColorConstModule(c), ToolBackgroundColorModule()}), m_Registry);
    play.Frame();
    play.Frame();
    // Red is in the top byte and alpha in the lowest. 0.5 * 255 = 127.5 is cut to 127, which is
    // 0x7F, while 1.0 gives 0xFF.
    EXPECT_EQ(m_Scene->m_BackgroundColor, 0xFF7F00FFu);
    EXPECT_EQ(m_Scene->m_ViewportWidth, width);
}

TEST_F(PlaceTest, PlacementInFrontOfTheCamera) {
    ToolCameraPlacement p;
    p.mode = 0;
    p.distance = 10.0f;
    Play play(Effect({ToolCameraPlacementModule(p)}), m_Registry);
    play.Frame();
    ASSERT_NE(play.Leaf(), nullptr);
    const float* m = play.Leaf()->GetMatrix();
    EXPECT_NEAR(m[12], 0.0f, 1e-3f);
    EXPECT_NEAR(m[13], 0.0f, 1e-3f);
    // The eye at z 200 looks towards -z, so 10 in front of it is 200 - 10 = 190.
    EXPECT_NEAR(m[14], 190.0f, 1e-3f);
    // A half turn about y: x points along -x.
    EXPECT_NEAR(m[0], -1.0f, 1e-4f);
    EXPECT_NEAR(m[10], -1.0f, 1e-4f);

    // Mode 2 lifts the element to the lowest y.
    ToolCameraPlacement lifted;
    lifted.mode = 2;
    lifted.lowestY = 50.0f;
    Play second(Effect({ToolCameraPlacementModule(lifted)}), m_Registry);
    second.Frame();
    ASSERT_NE(second.Leaf(), nullptr);
    // The eye's y of 0 is below the limit of 50, so y is raised to it. The z stays at the eye's
    // 200, as no distance is set.
    EXPECT_NEAR(second.Leaf()->GetMatrix()[13], 50.0f, 1e-3f);
    EXPECT_NEAR(second.Leaf()->GetMatrix()[14], 200.0f, 1e-3f);
}

TEST_F(PlaceTest, DetachHappensAtTheFirstApply) {
    Play play(Effect({ToolDetachModule(0.0f, 0)}), m_Registry);
    play.Frame();
    auto* m = play.Module<VqDetach>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IsDetached(), 1);
    // The leaf needs no null check here: a non-null module can only have been found through it.
    EXPECT_NE(play.Leaf()->GetOutput()->flags & VQ_OUT_FREEZE, 0);
    EXPECT_TRUE(m->HasFlag(0x10));
}

TEST_F(PlaceTest, CameraEyeAndRoll) {
    // Mode 0 puts the eye at the leaf's translation (the origin here).
    Play eye(Effect({ToolCameraPointModule(false, 0)}), m_Registry);
    eye.Frame();
    float e[4];
    m_Scene->m_Camera->GetEye(e);
    EXPECT_FLOAT_EQ(e[2], 0.0f);
    // The eye must leave the origin before the roll part. The target is there too, and a view of
    // zero length has no direction to roll about.
    m_Scene->m_Camera->SetEye(0.0f, 0.0f, 200.0f);

    // The camera keeps no roll after SetRoll, so mode 1 acts as mode 0:
    // both leave the up vector of roll 0.
    float up[2][4];
    // The loop index is also the module's mode, and the up vector is reset for each so that both
    // start from the same state.
    for (int mode = 0; mode < 2; ++mode) {
        m_Scene->m_Camera->SetUp(0.0f, 1.0f, 0.0f);
        m_Scene->m_Camera->SetRoll(4096);
        EXPECT_EQ(m_Scene->m_Camera->GetRoll(), 0);
        Play roll(Effect({ToolCameraRollModule(mode)}), m_Registry);
        roll.Frame();
        m_Scene->m_Camera->GetUp(up[mode]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(up[0][i], up[1][i]);
}

// ---------------------------------------------------------------------------
// Placements

std::vector<VqLeaf*> ByIndex(Play& play) {
    // Sorts leaves into slots by emission index. An index outside the leaf count is dropped and
    // its slot stays null, so the size equals the number of leaves even when a slot is empty.
    std::vector<VqLeaf*> leaves = play.Leaves();
    std::vector<VqLeaf*> out(leaves.size(), nullptr);
    for (VqLeaf* l : leaves) {
        const int32_t i = l->GetOutput()->emitIndex;
        if (i >= 0 && size_t(i) < out.size()) out[size_t(i)] = l;
    }
    return out;
}

TEST_F(PlaceTest, FanOfFourStandsAroundTheOrigin) {
    Play play(Effect({ToolFanSpreadModule({})}, 4), m_Registry);
    play.Frame();
    std::vector<VqLeaf*> leaves = ByIndex(play);
    ASSERT_EQ(leaves.size(), 4u);
    // A full circle divides by the leaf count: 360 / 4 = 90 degrees apart, starting on +z at
    // radius 10. Dividing by 3 would put the last leaf on top of the first.
    const float expect[4][3] = {{0, 0, 10}, {10, 0, 0}, {0, 0, -10}, {-10, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(leaves[i], nullptr);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(leaves[i]->GetMatrix()[12 + k], expect[i][k], 1e-2f) << i;
    }
    ToolFanSpread quarter;
    quarter.endAngle = 16384;
    Play three(Effect({ToolFanSpreadModule(quarter)}, 3), m_Registry);
    three.Frame();
    std::vector<VqLeaf*> l3 = ByIndex(three);
    ASSERT_EQ(l3.size(), 3u);
    // An open arc includes both ends, so three leaves have two gaps: 16384 / 2 = 8192, giving
    // angles 0, 8192 and 16384.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<VqFanSpread*>(l3[i]->GetFirstModule())->GetAngle(), 8192 * i);
}

TEST_F(PlaceTest, LineOfFiveAndMidpoint) {
    const float a[3] = {0, 0, 0}, b[3] = {8, 4, 0};
    Play play(Effect({ToolLineSpreadModule(a, b)}, 5), m_Registry);
    play.Frame();
    std::vector<VqLeaf*> leaves = ByIndex(play);
    ASSERT_EQ(leaves.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Five leaves have four gaps, so each step is 8 / 4 = 2 in x and 4 / 4 = 1 in y.
        EXPECT_NEAR(leaves[i]->GetMatrix()[12], 2.0f * i, 1e-4f);
        EXPECT_NEAR(leaves[i]->GetMatrix()[13], 1.0f * i, 1e-4f);
    }
    Play one(Effect({ToolLineSpreadModule(a, b)}, 1), m_Registry);
    one.Frame();
    ASSERT_NE(one.Leaf(), nullptr);
    // A single leaf has no gap to divide by and stands in the middle, 8 / 2 = 4.
    EXPECT_NEAR(one.Leaf()->GetMatrix()[12], 4.0f, 1e-4f);
}

TEST_F(PlaceTest, TransformListByEmissionIndex) {
    std::vector<ToolTransform> list(3);
    for (int i = 0; i < 3; ++i) list[i].translation[0] = float(i);
    Play play(Effect({ToolTransformSelectModule(list, 0)}, 6), m_Registry);
    play.Frame();
    std::vector<VqLeaf*> leaves = ByIndex(play);
    ASSERT_EQ(leaves.size(), 6u);
    // Six leaves share three transforms, so the index wraps: leaf 4 takes entry 1.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(leaves[i]->GetMatrix()[12], float(i % 3), 1e-4f) << i;
}

TEST_F(PlaceTest, PathOfTwoPointsSpacesFiveLeaves) {
    ToolPathSpread p;
    p.points.resize(2);
    p.points[1].position[0] = 10.0f;
    Play play(Effect({ToolPathSpreadModule(p)}, 5), m_Registry);
    play.Frame();
    std::vector<VqLeaf*> leaves = ByIndex(play);
    ASSERT_EQ(leaves.size(), 5u);
    // Spacing is 10 / 4 = 2.5. The first leaf sits at 0.1 instead of 0, slightly inside the path.
    const float expect[5] = {0.1f, 2.5f, 5.0f, 7.5f, 10.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(leaves[i]->GetMatrix()[12], expect[i], 1e-3f) << i;

    // Closed triangle of side 10: three leaves at every 10 of the 30 loop,
    // the first point not doubled.
    ToolPathSpread closed;
    closed.closed = 1;
    closed.points.resize(3);
    closed.points[1].position[0] = 10.0f;
    closed.points[2].position[0] = 5.0f;
    // The height of an equilateral triangle of side 10, so that all three sides have equal length.
    closed.points[2].position[2] = 8.660254f;
    Play loop(Effect({ToolPathSpreadModule(closed)}, 3), m_Registry);
    loop.Frame();
    std::vector<VqLeaf*> l3 = ByIndex(loop);
    ASSERT_EQ(l3.size(), 3u);
    EXPECT_NEAR(l3[0]->GetMatrix()[12], 0.1f, 1e-3f);
    EXPECT_NEAR(l3[1]->GetMatrix()[12], 10.0f, 1e-2f);
    EXPECT_NEAR(l3[2]->GetMatrix()[12], 5.0f, 1e-2f);
    EXPECT_NEAR(l3[2]->GetMatrix()[14], 8.66f, 1e-2f);
}

TEST_F(PlaceTest, PathPointsOutsideTheWorldFailTheModule) {
    // Facing along the path turns the leaves by the segment's direction,
    // which such points turn into infinities and NaN angles.
    for (const float far : {3e38f, -1e30f, INFINITY, NAN}) {
        SCOPED_TRACE(far);
        ToolPathSpread p;
        p.points.resize(2);
        p.points[0].facing = 2;
        p.points[1].position[1] = far;
        Play play(Effect({ToolPathSpreadModule(p)}, 3), m_Registry);
        play.Frame();
        auto* m = play.Module<VqPathSpread>();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->HasFlag(VQ_FLAG_ERROR));
        for (VqLeaf* leaf : ByIndex(play)) {
            // Setting the error flag is not enough: no infinity or NaN may have reached any of the
            // 16 matrix entries.
            for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(leaf->GetMatrix()[i])) << i;
        }
    }
}

TEST_F(PlaceTest, PointLightOverrideLastsOneFrame) {
    // GetLightSlot returns null past the last slot, which ends the loop. With every slot free, the
    // module's light lands in slot 0, where the lambda reads it.
    for (uint32_t i = 0; m_Scene->GetLightSlot(i); ++i) m_Scene->GetLightSlot(i)->inUse = 0;
    Play play(Effect({ToolPointLightModule(3.0f, 4.0f, 5.0f)}), m_Registry);
    // Copies the raw bits of three parameter words into floats, then frees the slot so that the
    // next frame's light lands in slot 0 again.
    auto words = [&](float* out) {
        ScnLightSlot* slot = m_Scene->GetLightSlot(0);
        std::memcpy(&out[0], &slot->param, 4);
        std::memcpy(&out[1], slot->pointParams, 8);
        EXPECT_EQ(slot->kind, 1);
        slot->inUse = 0;
    };
    play.Frame();
    float w[3];
    words(w);
    EXPECT_FLOAT_EQ(w[1], 4.0f);
    // Despite its name the call does not add to the 4.0: the next frame shows 0.5, not 4.5, and
    // the frame after that is back at 4.0.
    play.Module<VqModule>()->AddParamOffset(1, 0.5f);
    play.Frame();
    words(w);
    EXPECT_FLOAT_EQ(w[0], 3.0f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    play.Frame();
    words(w);
    EXPECT_FLOAT_EQ(w[1], 4.0f);
}

TEST_F(PlaceTest, ScaleByAccelerationAtThree) {
    Play play(Effect({ToolScaleAccelModule(2.0f, 0.0f, 0.0f, 0)}), m_Registry);
    for (int i = 0; i < 4; ++i) play.Frame();
    auto* m = play.Module<VqScaleAccel>();
    ASSERT_NE(m, nullptr);
    // Four frames show times 0 to 3, so the scale is 1 + 2 * 3 * 3 / 2 = 10. The y scale has no
    // acceleration and stays at 1.
    EXPECT_NEAR(m->GetScale()[0], 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m->GetScale()[1], 1.0f);
    EXPECT_NEAR(play.Leaf()->GetMatrix()[0], 10.0f, 1e-4f);
}

}  // namespace
