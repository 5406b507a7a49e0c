// The transform, source, UV, camera-facing and leaf-rate modules played on
// generated effects through real tracks, leaves and primitive nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_track.h"
#include "effect/vq_util.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_transform_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

// A primitive node that remembers the last UV calls.
struct UvNode : ScnPrimitiveNode {
    // Each override stores the stage as a float in front of the call's arguments and then forwards
    // to the base class. An empty vector therefore means that the call has not been made since the
    // node was built or the vector was cleared.
    void ScrollUV(int32_t stage, float du, float dv) override {
        scroll = {float(stage), du, dv};
        ScnPrimitiveNode::ScrollUV(stage, du, dv);
    }
    void SetUVRect(int32_t stage, float a, float b, float c, float d) override {
        rect = {float(stage), a, b, c, d};
        ScnPrimitiveNode::SetUVRect(stage, a, b, c, d);
    }
    void SetUVOffset(int32_t stage, float u, float v) override {
        offset = {float(stage), u, v};
        ScnPrimitiveNode::SetUVOffset(stage, u, v);
    }
    // Keeps the vertex counts and texture indexes of the strips queued since
    // the last draw (the commands stay listed: drawing them needs GL).
    void Draw(int32_t) override {
        // The results describe one draw only, so they are emptied first. The base class is not
        // called, and the command list keeps growing from frame to frame.
        strips.clear();
        stripTextures.clear();
        size_t n = 0;
        for (Command* c = m_Head; c != nullptr; c = c->next, ++n) {
            // Commands before index seen were examined by an earlier draw. The kind is tested
            // before the casts below, which are valid for strip commands alone.
            if (n < seen || c->kind != SCN_PRIM_STRIP) continue;
            strips.push_back(static_cast<const ScnPrimStrips*>(c->data)->count);
            stripTextures.push_back(static_cast<const ScnPrimStrips*>(c->data)->textureIndex);
        }
        // After the loop n is the length of the whole list, so the next draw starts behind it. If
        // the list held 2 commands now and 4 next time, that draw would look at the last two.
        seen = n;
    }
    size_t seen = 0;
    std::vector<float> scroll, rect, offset;
    std::vector<int32_t> strips, stripTextures;
};
// The factory takes a plain creation function, and the caller receives ownership of a heap node.
ScnNode* MakeUvNode() { return new UvNode(); }

// Replaces the node factory so that the effect code builds UvNode objects, and registers the
// transform classes from their own table. Play::Node depends on this: its cast is valid only
// because primitive nodes come from this factory.
class TransformTest : public effecttest::EffectLibraryTest {
protected:
    void SetUp() override {
        EffectLibraryTest::SetUp();
        // The factory made by the base SetUp is released before its pointer is overwritten, and
        // the new one must be made current below before a track builds nodes.
        delete m_Factory;
        m_Factory = new ScnNodeFactory(512);
        scnNodeFactoryAdd(m_Factory, MakeUvNode, scnPrimitiveNodeTypeId);
        ASSERT_EQ(scnNodeFactorySetCurrent(m_Factory), 1);
        size_t count = 0;
        const VqModuleClass* classes = VqTransformClasses(&count);
        for (size_t i = 0; i < count; ++i) {
            // Register wants a type function without arguments, while the table holds plain ids.
            // The id is parked in s_Type and TypeOf hands it back, which requires Register to ask
            // for the type before it returns.
            s_Type = classes[i].type;
            ASSERT_EQ(m_Registry->Register(classes[i].create, TypeOf), 1);
        }
        std::srand(5);
        ScnCamera* camera = scnGetDefaultScene()->m_Camera;
        camera->SetEye(0.0f, 0.0f, 200.0f);
        camera->SetTarget(0.0f, 0.0f, 0.0f);
        camera->SetUp(0.0f, 1.0f, 0.0f);
    }
    static uint32_t TypeOf() { return s_Type; }
    // Changes with every registration; after SetUp it holds the id of the last class, so it means
    // nothing to the tests.
    static inline uint32_t s_Type = 0;
};

// Builds a module from raw parameter bytes. The caller must pick the writer that matches the type,
// since nothing here compares the two.
ToolVqModule Module(uint32_t type, const std::vector<uint8_t>& params, uint32_t flags = 0, float start = 0.0f,
                    float end = -1.0f) {
    ToolVqModule m;
    m.type = type;
    m.params = params;
    m.flags = flags;
    m.start = start;
    m.end = end;
    return m;
}

// The same leaf record as in a plain quad effect, with the modules in chain order. A minCount of 2
// makes one emission produce two leaves.
ToolAbda Chain(const std::vector<ToolVqModule>& modules, float minCount = 1.0f) {
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    ToolVqModuleList list;
    list.modules = modules;
    abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(list);
    abda.effects[0].nodes[0].leaves[0].minCount = minCount;
    return abda;
}

class Play {
public:
    // Resource i of the bank is a texture list of textures[i] textures
    // (0: left unbound).
    Play(const ToolAbda& abda, VqModuleRegistry* registry, const std::vector<uint32_t>& textures = {})
        : m_Block(ToolWriteAbda(abda)), m_Resources(ToolWriteAbrs(Items(textures))) {
        m_Bank = new VqDataBank(m_Block.Data(), m_Block.Size());
        // Without a texture argument no resources are bound at all, which differs from a count of
        // 0: there the item exists in the resource table but has no holder.
        if (!textures.empty()) m_Bank->BindResources(m_Resources.Data(), m_Resources.Size());
        for (size_t i = 0; i < textures.size(); ++i) {
            if (textures[i] == 0) continue;
            m_Lists.push_back(new CountHolder(textures[i]));
            // The id 100 + i must match the one Items writes for the same position; otherwise the
            // holder would be attached to no item.
            m_Bank->SetItemById(m_Lists.back(), int32_t(100 + i), 0);
        }
        m_Track = new VqTrack(1.0f);
        m_Track->Start(m_Bank, 0, nullptr, registry);
    }
    ~Play() {
        delete m_Track;
        delete m_Bank;
        // Last, because the bank still points at the holders until it is deleted.
        for (CountHolder* h : m_Lists) delete h;
    }
    void Frame(float delta) {
        m_Track->Advance(delta);
        m_Track->Update();
        m_Track->Draw();
    }
    // Counts along the linked list, so n is a list position and not an emission index. Returns
    // null when the list is shorter.
    VqLeaf* Leaf(int n = 0) {
        VqBranch* branch = m_Track->GetBranch(0);
        VqLeaf* leaf = branch ? branch->GetHead(0) : nullptr;
        for (; leaf != nullptr && n > 0; --n) leaf = leaf->m_Next;
        return leaf;
    }
    // Module i of the given leaf's chain, or null when the leaf or the module does not exist.
    // Callers cast the result to the class they put there.
    VqModule* At(int i, int leaf = 0) {
        VqModule* m = Leaf(leaf) ? Leaf(leaf)->GetFirstModule() : nullptr;
        for (; m != nullptr && i > 0; --i) m = m->GetNext();
        return m;
    }
    // Valid for leaves whose output node came from the factory set in SetUp; null when there is no
    // leaf yet.
    UvNode* Node() { return Leaf() ? static_cast<UvNode*>(Leaf()->GetOutput()->node) : nullptr; }
    // No check for a missing leaf: call it only after a frame that has emitted one.
    const float* Matrix() { return Leaf()->GetMatrix(); }

private:
    // A texture list of n textures (its data's first word).
    struct CountHolder : ScnDataHolder {
        // m_Data points into the object itself, so a holder must not move. Play keeps each one on
        // the heap and stores pointers for that reason.
        explicit CountHolder(uint32_t n) : count(n) { m_Data = &count; }
        uint32_t GetFamily() override { return 0; }
        int32_t Load(const void*, size_t) override { return 0; }
        uint32_t count;
    };
    static std::vector<ToolAbrsItem> Items(const std::vector<uint32_t>& textures) {
        std::vector<ToolAbrsItem> items;
        // Ids start at 100 and follow the order of the texture argument. SetItemById in the
        // constructor uses the same formula.
        for (size_t i = 0; i < textures.size(); ++i) items.push_back(ToolAbrsItem{{}, uint32_t(100 + i)});
        return items;
    }

    LowBlock m_Block;
    LowBlock m_Resources;
    std::vector<CountHolder*> m_Lists;
    VqDataBank* m_Bank;
    VqTrack* m_Track;
};

const float kZero[3] = {0.0f, 0.0f, 0.0f};

TEST_F(TransformTest, EveryClassBuildsInALeafWithItsTag) {
    size_t count = 0;
    const VqModuleClass* classes = VqTransformClasses(&count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(classes[i].type);
        const uint32_t type = classes[i].type;
        ASSERT_NE(classes[i].typeId, nullptr);
        EXPECT_EQ(classes[i].typeId(), type);
        // The keys need a duration above 0 here, as continuing keys that take no time fail the
        // module.
        ToolKeyedKey key;
        key.durLo = key.durHi = 1.0f;
        // Chooses parameters that each class accepts. The modulo test picks the keyed transforms:
        // 8, 10, 11 and their counterparts 20 and 40 higher, with 9 (a spline path) and 31 (which
        // takes no keys) left out. What remains gets 96 zero bytes.
        ToolVqModule m =
            type >= 708 && type <= 711 ? ToolKeyedSourceModule(type, {0},
                                                               {type == 711   ? ToolWriteRandomSourceKey(1, 1, 1, 1, 1)
                                                                : type == 710 ? ToolWriteSplineSourceKey(1, 1)
                                                                              : ToolWriteSourceKey(1, 1, 1),
                                                                ToolWriteSplineSourceKey(1, 1)},
                                                               ToolParamBlock().I(0).I(0))
            : type == 300              ? ToolUvCameraModule(0, {{0, 360, 0}}, {{0, 90, 0}})
            : type == 9                ? ToolSplinePathModule({ToolSplinePathKey{}, ToolSplinePathKey{}}, 0, -1)
            : type >= 700 && type <= 712
                ? ToolSourceModule(type, {0}, ToolParamBlock().F(1).F(1).F(1).F(1).F(1).F(1).F(1).F(1).F(1).F(1).F(1))
            : (type % 20 >= 8 && type % 20 <= 11 && type < 60 && type != 9 && type != 31)
                ? ToolKeyedModule(type, {key})
                : Module(type, std::vector<uint8_t>(96, 0));
        // Module 550 follows the tested one so that source classes have something to feed; a
        // source without a following target fails.
        Play play(Chain({m, Module(550, {})}), m_Registry);
        play.Frame(1.0f);
        ASSERT_NE(play.Leaf(), nullptr);
        ASSERT_NE(play.At(0), nullptr);
        // Exactly four bytes are compared, so the tag needs no terminator.
        EXPECT_EQ(std::memcmp(play.At(0)->GetTag(), classes[i].tag, 4), 0);
        // Texture classes need resources (their own test).
        if ((type < 250 || type > 256) && type != 600) {
            EXPECT_FALSE(play.At(0)->HasFlag(VQ_FLAG_ERROR));
        }
    }
}

TEST_F(TransformTest, ConstantsScaleWithTheStep) {
    // A step of 0.5 halves these values, so the cases expect 1, 2 and 45.
    const float v[3] = {2.0f, 4.0f, 90.0f};
    struct Case {
        uint32_t type;
        float position[3];
        float axisX[3];
    } cases[] = {
        {0, {1.0f, 2.0f, 45.0f}, {1.0f, 0.0f, 0.0f}},
        {40, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // scale (1, 2, 45)
        {20, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // angles (1, 2, 45) degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Play play(Chain({Module(c.type, ToolWriteFixedTransform(c.type, v))}), m_Registry);
        play.Frame(0.5f);
        const float* m = play.Matrix();
        // Only the translation may move the leaf; the scale and the rotation must leave the
        // position at 0.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[12 + i], c.position[i], 1e-4f);
        if (c.type == 40) {
            // The diagonal entries 0, 5 and 10 of the matrix hold the scale while there is no
            // rotation.
            EXPECT_NEAR(m[0], 1.0f, 1e-5f);
            EXPECT_NEAR(m[5], 2.0f, 1e-5f);
            EXPECT_NEAR(m[10], 45.0f, 1e-4f);
        }
        if (c.type == 20) {
            const int32_t* a = static_cast<VqTransformModule*>(play.At(0))->GetAngles();
            // Angles are integers with 65536 to a turn, so a degree is 65536 / 360 = 182.04445
            // units. The conversion cuts the fraction: 1 degree is 182 and 45 degrees are 8192.
            EXPECT_EQ(a[0], int32_t(1.0f * 182.04445f));
            EXPECT_EQ(a[2], int32_t(45.0f * 182.04445f));
        }
    }
}

TEST_F(TransformTest, TimeKindZeroAccelerationsStartNeutral) {
    const float a[3] = {3.0f, 3.0f, 3.0f};
    // Module start 4: its time is 4 when it begins, its local time 0.
    for (uint32_t type : {22u, 5u, 25u, 45u}) {
        SCOPED_TRACE(type);
        std::vector<uint8_t> params =
            type == 22 ? ToolWriteFixedTransform(type, a, 0) : ToolWriteRandomTransform(type, a, a, 2, 0);
        Play play(Chain({Module(type, params, 0, 4.0f)}), m_Registry);
        // The first frame plays time 0, so the fifth plays time 4, the module's start.
        for (int f = 0; f < 5; ++f) play.Frame(1.0f);
        auto* m = static_cast<VqTransformModule*>(play.At(0));
        // Doing nothing means 1 for a scale and 0 for the rest. Of the types tried, 45 is the only
        // scale.
        const float neutral = type >= 40 ? 1.0f : 0.0f;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m->GetAngles()[i], 0);
            EXPECT_FLOAT_EQ(m->GetValue()[i], neutral);
        }
        play.Frame(1.0f);
        // The next step adds the increment of t 0 to 1: a / 2.
        if (type == 25 || type == 22) {
            // With a = 3 and one unit of local time, 3 * 1 * 1 / 2 = 1.5 degrees, or 273 units
            // after the cut.
            EXPECT_EQ(m->GetAngles()[0], int32_t(1.5f * 182.04445f));
        } else if (type == 5) {
            EXPECT_FLOAT_EQ(m->GetValue()[0], 1.5f);
        }
    }
}

TEST_F(TransformTest, AfterTheEndFlagOneDropsAndFlagsOneAndTwoKeep) {
    const float r[3] = {1.0f, 0.0f, 0.0f};
    struct Case {
        uint32_t flags;
        float x;
    } cases[] = {{0, 0.0f}, {1, 0.0f}, {3, 2.0f}};
    // While the module runs the flags make no difference. After its end at 2 the distance covered
    // is dropped with flags 0 or 1, and stays with 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Play play(Chain({Module(1, ToolWriteFixedTransform(1, r, 0, 0), c.flags, 0.0f, 2.0f)}), m_Registry);
        for (int f = 0; f < 3; ++f) play.Frame(1.0f);
        // Three frames show times 0, 1 and 2, so a rate of 1 has moved the leaf by 2, not 3.
        EXPECT_NEAR(play.Matrix()[12], 2.0f, 1e-5f);
        for (int f = 0; f < 3; ++f) play.Frame(1.0f);
        EXPECT_NEAR(play.Matrix()[12], c.x, 1e-5f);
    }
}

TEST_F(TransformTest, RandomDraws) {
    const float lo[3] = {1.0f, 1.0f, 1.0f}, hi[3] = {2.0f, 2.0f, 2.0f};
    // Mode 4 draws 0: no translation, scale 0.
    for (uint32_t type : {3u, 43u}) {
        Play play(Chain({Module(type, ToolWriteRandomTransform(type, lo, hi, 4))}), m_Registry);
        play.Frame(1.0f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<VqTransformModule*>(play.At(0))->GetValue()[i], 0.0f);
    }
    // Equal bounds give that value in modes 0 to 3.
    for (int32_t mode = 0; mode < 4; ++mode) {
        // The same array serves as lower and upper bound, so whatever is drawn, the result must be
        // 1.
        Play play(Chain({Module(3, ToolWriteRandomTransform(3, lo, lo, mode))}), m_Registry);
        play.Frame(1.0f);
        EXPECT_FLOAT_EQ(play.Matrix()[12], 1.0f);
    }
    // Two leaves of one emission in mode 0: neighbouring table entries.
    const float one[3] = {1.0f, 1.0f, 1.0f};
    // Bounds 0 and 1 leave a drawn table entry unchanged, so the module's values can be compared
    // with the table itself.
    Play play(Chain({Module(3, ToolWriteRandomTransform(3, kZero, one, 0))}, 2.0f), m_Registry);
    play.Frame(1.0f);
    ASSERT_NE(play.Leaf(1), nullptr);
    const float* first = static_cast<VqTransformModule*>(play.At(0, 0))->GetValue();
    const float* second = static_cast<VqTransformModule*>(play.At(0, 1))->GetValue();
    // List order is not taken as emission order. The two leaves are ranked by emission index
    // before they are compared.
    const int32_t i0 = play.Leaf(0)->GetOutput()->emitIndex, i1 = play.Leaf(1)->GetOutput()->emitIndex;
    ASSERT_EQ(std::abs(i0 - i1), 1);
    const float* low = i0 < i1 ? first : second;
    const float* high = i0 < i1 ? second : first;
    // A leaf's three components come from consecutive entries beginning at its own index. With
    // indexes 0 and 1, the first leaf's y is entry 1, and so is the second leaf's x.
    EXPECT_FLOAT_EQ(low[1], high[0]);
    EXPECT_FLOAT_EQ(low[2], high[1]);
    EXPECT_FLOAT_EQ(high[0], VqTableRandom(uint32_t(std::max(i0, i1))));
}

TEST_F(TransformTest, SineOfPeriodZeroStaysAtThePhase) {
    const float first[3] = {0.0f, 0.0f, 0.0f}, second[3] = {10.0f, 10.0f, 10.0f};
    // Period 0 allows no motion, so the phase alone decides: the sine of 90 degrees is 1, which
    // selects the second bound, 10, on every frame.
    Play play(Chain({Module(6, ToolWriteSineTransform(6, 0.0f, first, second, 90.0f))}), m_Registry);
    for (int f = 0; f < 3; ++f) {
        play.Frame(1.0f);
        EXPECT_NEAR(play.Matrix()[12], 10.0f, 1e-3f);
    }
    Play moving(Chain({Module(6, ToolWriteSineTransform(6, 4.0f, first, second, 0.0f))}), m_Registry);
    moving.Frame(1.0f);
    // At time 0 the sine is 0, the middle of 0 and 10. One frame later a quarter of the period of
    // 4 has passed and the upper bound is reached.
    EXPECT_NEAR(moving.Matrix()[12], 5.0f, 1e-3f);
    moving.Frame(1.0f);
    EXPECT_NEAR(moving.Matrix()[12], 10.0f, 1e-3f);
}

TEST_F(TransformTest, SourcesFeedTheFirstFollowingModule) {
    ScnCamera* camera = scnGetDefaultScene()->m_Camera;
    // Two sources, then the field of view: 20 + 25 degrees.
    {
        Play play(Chain({ToolSourceModule(700, {0}, ToolParamBlock().F(20.0f)),
                         ToolSourceModule(700, {0}, ToolParamBlock().F(25.0f)), Module(550, {})}),
                  m_Registry);
        // Cleared first, so that the 1 found afterwards must come from this frame.
        camera->m_Changed = 0;
        play.Frame(1.0f);
        // The two sources add up before they are converted: 45 degrees are 8192 units, an eighth
        // of a turn.
        EXPECT_EQ(camera->m_Fov, 8192);
        EXPECT_EQ(camera->m_Changed, 1);
    }
    {
        Play play(Chain({Module(550, {})}), m_Registry);
        play.Frame(1.0f);
        // Module 550 writes its sum even when nothing feeds it, so the field of view becomes 0 and
        // does not keep the value of the block above.
        EXPECT_EQ(camera->m_Fov, 0);
    }
    // Sources alone fail at their begin.
    {
        Play play(Chain({ToolSourceModule(700, {0}, ToolParamBlock().F(1.0f)),
                         ToolSourceModule(701, {0}, ToolParamBlock().F(1).I(0).I(0).F(0).F(0))}),
                  m_Registry);
        play.Frame(1.0f);
        // The second source does not count as a target for the first, so both are left without
        // one.
        EXPECT_TRUE(play.At(0)->HasFlag(VQ_FLAG_ERROR));
        EXPECT_TRUE(play.At(1)->HasFlag(VQ_FLAG_ERROR));
    }
    // An empty target list fails at construction.
    {
        // A valid target follows here; the empty list of target slots alone makes the source fail.
        Play play(Chain({ToolSourceModule(700, {}, ToolParamBlock().F(1.0f)), Module(550, {})}), m_Registry);
        play.Frame(1.0f);
        ASSERT_NE(play.At(0), nullptr);
        EXPECT_TRUE(play.At(0)->HasFlag(VQ_FLAG_ERROR));
    }
    // "SPES" with one leaf feeds the mean times the step.
    {
        Play play(Chain({ToolSourceModule(712, {0}, ToolParamBlock().F(10.0f).F(30.0f)), Module(550, {})}), m_Registry);
        play.Frame(1.0f);
        // The mean of the bounds 10 and 30 is 20 degrees, and the step of 1 leaves it unchanged.
        EXPECT_EQ(camera->m_Fov, int32_t(20.0f * 182.04445f));
    }
    // "SPAD" 701 is a rate and 703 a sine: the id decides.
    {
        Play rate(Chain({ToolSourceModule(701, {0}, ToolParamBlock().F(2.0f).I(0).I(0).F(0).F(0)), Module(550, {})}),
                  m_Registry);
        for (int f = 0; f < 4; ++f) rate.Frame(1.0f);
        // The fourth frame plays time 3, and 2 degrees per unit make 6. This must be checked
        // before the sine plays, as both tracks write the same camera.
        EXPECT_EQ(camera->m_Fov, int32_t(6.0f * 182.04445f));
        Play sine(Chain({ToolSourceModule(703, {0}, ToolParamBlock().F(0.0f).F(10.0f).F(30.0f).F(90.0f).I(0)),
                         Module(550, {})}),
                  m_Registry);
        for (int f = 0; f < 4; ++f) sine.Frame(1.0f);
        // The sine has period 0 and phase 90, so it stays at the upper bound of 30 degrees.
        EXPECT_EQ(camera->m_Fov, int32_t(30.0f * 182.04445f));
    }
}

TEST_F(TransformTest, WrapBoxAndRotationReset) {
    const float at[3] = {3.5f, 7.0f, 203.0f};
    const int32_t size[3] = {10, 0, 10};
    Play play(Chain({Module(0, ToolWriteFixedTransform(0, at)), Module(810001, ToolWriteWrapBox(size, 0))}),
              m_Registry);
    play.Frame(1.0f);
    // The results fit a position taken modulo the box size, less half a box: 3.5 - 5 = -1.5. A
    // size of 0 leaves y alone.
    EXPECT_NEAR(play.Matrix()[12], -1.5f, 1e-5f);
    EXPECT_NEAR(play.Matrix()[13], 7.0f, 1e-5f);
    // The z axis is measured from the eye at 200: 203 is 3 past it, and 200 + 3 - 5 = 198.
    EXPECT_NEAR(play.Matrix()[14], 198.0f, 1e-4f);

    const float turn[3] = {0.0f, 90.0f, 0.0f};
    Play turned(Chain({Module(20, ToolWriteFixedTransform(20, turn))}), m_Registry);
    turned.Frame(1.0f);
    // The cosine of 90 degrees. It proves that the rotation works on its own, so the identity
    // found below is due to the module that follows it.
    EXPECT_NEAR(turned.Matrix()[0], 0.0f, 1e-3f);
    Play reset(Chain({Module(20, ToolWriteFixedTransform(20, turn)), Module(31, {})}), m_Registry);
    reset.Frame(1.0f);
    // Rows are four floats apart, so i * 4 + j walks the 3 x 3 part and skips the translation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(reset.Matrix()[i * 4 + j], i == j ? 1.0f : 0.0f, 1e-6f);
}

TEST_F(TransformTest, UvModules) {
    Play scroll(Chain({Module(301, ToolWriteUvScroll(0.25f, -0.25f, 2, 0))}), m_Registry);
    // A scroll of 0.25 per frame starts at 0, and the fifth value, 1.0, wraps back to 0. The v
    // scroll is the exact negative.
    const float u[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f};
    for (float expected : u) {
        scroll.Frame(1.0f);
        ASSERT_EQ(scroll.Node()->scroll.size(), 3u);
        EXPECT_EQ(scroll.Node()->scroll[0], 2.0f);
        EXPECT_NEAR(scroll.Node()->scroll[1], expected, 1e-6f);
        EXPECT_NEAR(scroll.Node()->scroll[2], -expected, 1e-6f);
    }
    // The fed form applies (0, 0) without sources, the fed sum with them.
    Play fed(Chain({Module(303, ToolWriteUvFed(0, 1))}), m_Registry);
    fed.Frame(1.0f);
    // The recorded call is stage 1 with offset (0, 0). A first argument of 0 leads to SetUVOffset,
    // and 1 leads to SetUVRect in the next case.
    EXPECT_EQ(fed.Node()->offset, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    Play rect(Chain({ToolSourceModule(700, {1, 3}, ToolParamBlock().F(0.5f)), Module(303, ToolWriteUvFed(1, 0))}),
              m_Registry);
    rect.Frame(1.0f);
    // Slots 1 and 3 receive 0.5, and slots 0 and 2 stay 0. The leading 0.0 is the stage.
    EXPECT_EQ(rect.Node()->rect, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f, 0.5f}));
    // The sine swing with period 0 stays at the phase.
    Play sine(Chain({Module(302, ToolWriteUvSine(0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 90.0f, 0))}), m_Registry);
    sine.Frame(1.0f);
    // Phase 90 puts both swings at their upper ends: 1.0 for u and 0.5 for v.
    EXPECT_NEAR(sine.Node()->scroll[1], 1.0f, 1e-4f);
    EXPECT_NEAR(sine.Node()->scroll[2], 0.5f, 1e-4f);
}

TEST_F(TransformTest, FaceTheCamera) {
    ScnCamera* camera = scnGetDefaultScene()->m_Camera;
    // Camera behind the leaf's -z: half a turn about y.
    camera->SetEye(0.0f, 0.0f, -200.0f);
    Play back(Chain({Module(150, ToolWriteFaceCamera(0, 0.0f, 0))}), m_Registry);
    back.Frame(1.0f);
    EXPECT_NEAR(back.Matrix()[0], -1.0f, 1e-5f);
    EXPECT_NEAR(back.Matrix()[10], -1.0f, 1e-5f);
    // From two eye positions the local +z points at the eye.
    const float eyes[2][3] = {{100.0f, 50.0f, 200.0f}, {-30.0f, 80.0f, 10.0f}};
    for (const float* eye : eyes) {
        camera->SetEye(eye[0], eye[1], eye[2]);
        Play play(Chain({Module(150, ToolWriteFaceCamera(0, 0.0f, 0))}), m_Registry);
        play.Frame(1.0f);
        // The leaf is at the origin, so the eye position divided by its length is the direction
        // its z axis, entries 8 to 10, should have.
        const float len = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(play.Matrix()[8 + i], eye[i] / len, 1e-4f);
    }
    // Upright: unscaled axes whatever scale came before; distance 10 with
    // the camera 4 away lands past the eye.
    camera->SetEye(0.0f, 0.0f, 4.0f);
    const float three[3] = {3.0f, 3.0f, 3.0f};
    // The scale comes first in the chain, so axes of length 1 prove that the facing module
    // rebuilds them and does not just turn them.
    Play upright(Chain({Module(40, ToolWriteFixedTransform(40, three)), Module(150, ToolWriteFaceCamera(1, 10.0f, 0))}),
                 m_Registry);
    upright.Frame(1.0f);
    for (int a = 0; a < 3; ++a) {
        const float* axis = upright.Matrix() + a * 4;
        EXPECT_NEAR(std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(upright.Matrix()[14], 10.0f, 1e-5f);
    // The upright mode must also raise VQ_OUT_REPEAT in the leaf's output flags.
    EXPECT_NE(upright.Leaf()->GetOutput()->flags & VQ_OUT_REPEAT, 0);
    // Turn about y only.
    camera->SetEye(100.0f, 0.0f, 0.0f);
    // With the eye on +x the leaf's z axis turns to +x, while its y axis stays upright because the
    // turn is about y alone.
    Play axis(Chain({Module(150, ToolWriteFaceCamera(2, 0.0f, 1))}), m_Registry);
    axis.Frame(1.0f);
    EXPECT_NEAR(axis.Matrix()[8], 1.0f, 1e-4f);
    EXPECT_NEAR(axis.Matrix()[5], 1.0f, 1e-6f);
}

TEST_F(TransformTest, LeafRate) {
    Play frozen(Chain({Module(650, {})}), m_Registry);
    for (int f = 0; f < 3; ++f) frozen.Frame(1.0f);
    // An unfed rate counts as 0, so the leaf's clock never leaves its start.
    EXPECT_EQ(frozen.Leaf()->GetTime(), 0.0f);
    Play kept(Chain({ToolSourceModule(700, {0}, ToolParamBlock().F(-1.0f)), Module(650, {})}), m_Registry);
    for (int f = 0; f < 3; ++f) kept.Frame(1.0f);
    // A negative rate does not run time backwards: the clock reads 3 after three frames, as if
    // there were no rate module.
    EXPECT_EQ(kept.Leaf()->GetTime(), 3.0f);
    Play half(Chain({ToolSourceModule(700, {0}, ToolParamBlock().F(0.5f)), Module(650, {})}), m_Registry);
    for (int f = 0; f < 4; ++f) half.Frame(1.0f);
    // Four frames at half rate make 4 * 0.5 = 2.
    EXPECT_EQ(half.Leaf()->GetTime(), 2.0f);
}

}  // namespace

namespace {

// Lower and upper bounds are equal, so a key has no randomness, and only x is given. The key
// continues to the next one unless cont is 0.
ToolKeyedKey Key(float x, float duration, uint32_t cont = 1, int32_t mode = 0) {
    ToolKeyedKey k;
    k.lo[0] = k.hi[0] = x;
    k.durLo = k.durHi = duration;
    k.cont = cont;
    k.mode = mode;
    return k;
}

TEST_F(TransformTest, KeyedSequences) {
    // Keys that all have duration 0 and continue fail at the first update.
    for (uint32_t type : {8u, 10u, 28u, 30u, 48u, 50u, 11u}) {
        SCOPED_TRACE(type);
        // Without this failure, keys that take no time and go on for ever would keep a single
        // update busy without end.
        Play play(Chain({ToolKeyedModule(type, {Key(1, 0), Key(2, 0)})}), m_Registry);
        play.Frame(1.0f);
        ASSERT_NE(play.At(0), nullptr);
        EXPECT_TRUE(play.At(0)->HasFlag(VQ_FLAG_ERROR));
    }
    // One continuing key: positional keys hold it, rate keys fail.
    for (uint32_t type : {8u, 48u, 10u, 50u}) {
        SCOPED_TRACE(type);
        // Six frames run well past the key's duration of 2, so the module has to decide what
        // follows a lone key that continues.
        Play play(Chain({ToolKeyedModule(type, {Key(4, 2)})}), m_Registry);
        for (int f = 0; f < 6; ++f) play.Frame(1.0f);
        const bool rate = type == 10 || type == 50;
        EXPECT_EQ(play.At(0)->HasFlag(VQ_FLAG_ERROR), rate);
        if (type == 8) {
            EXPECT_NEAR(play.Matrix()[12], 4.0f, 1e-5f);
        } else if (type == 48) {
            EXPECT_NEAR(play.Matrix()[0], 4.0f, 1e-5f);
        }
    }
    // Linear easing from the neutral value; a stopping key holds its value.
    Play ease(Chain({ToolKeyedModule(8, {Key(4, 4), Key(8, 2, 0)})}), m_Registry);
    // The first key goes from 0 to 4 in four frames, and the second from 4 to 8 in two, so its
    // steps are 2. With cont 0 the value then stays at 8.
    const float x[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 8.0f, 8.0f};
    for (float expected : x) {
        ease.Frame(1.0f);
        EXPECT_NEAR(ease.Matrix()[12], expected, 1e-4f);
    }
    // Rate keys integrate: 2 per frame from the second key on.
    Play rate(Chain({ToolKeyedModule(10, {Key(2, 0, 0)})}), m_Registry);
    for (int f = 0; f < 3; ++f) rate.Frame(1.0f);
    // Three steps of 2 make 6. The first frame's step counts here, unlike the plain rate of type
    // 1, which has moved by two steps after three frames.
    EXPECT_NEAR(rate.Matrix()[12], 6.0f, 1e-4f);
}

TEST_F(TransformTest, KeyedJumps) {
    ToolVqModule keyed = ToolKeyedModule(8, {Key(4, 4), Key(10, 0, 0)});
    // Must equal the event number given to SendEvent below, or the module would not be addressed.
    keyed.event = 3;
    Play play(Chain({keyed}), m_Registry);
    play.Frame(1.0f);
    play.Frame(1.0f);
    // Index = key count does nothing.
    VqModule::SendEvent(play.At(0), 3, 1, 2);
    play.Frame(1.0f);
    // Two keys have indexes 0 and 1, so a jump to 2 is ignored. The easing goes on and the third
    // frame, at time 2, shows 2.
    EXPECT_NEAR(play.Matrix()[12], 2.0f, 1e-4f);
    VqModule::SendEvent(play.At(0), 3, 1, 1);
    play.Frame(1.0f);
    // The jump lands on a key of duration 0, so its value of 10 is reached within the same frame.
    EXPECT_NEAR(play.Matrix()[12], 10.0f, 1e-4f);
}

TEST_F(TransformTest, KeyedTranslationModeMinusOneWithoutNodeUsesThePoint) {
    Play play(Chain({ToolKeyedModule(8, {Key(5, 0, 0, -1)})}), m_Registry);
    play.Frame(1.0f);
    EXPECT_NEAR(play.Matrix()[12], 5.0f, 1e-5f);
}

}  // namespace

namespace {

// Takes the effect by value and returns the changed copy. The list holds positions in the bank's
// resource table, so {0, 1} names the first two entries of the textures argument.
ToolAbda WithResources(ToolAbda abda, std::vector<int32_t> list) {
    abda.effects[0].nodes[0].leaves[0].lists[0] = list;
    return abda;
}

// The cell a rectangle of a 4 x 4 grid shows.
int32_t CellOf(const std::vector<float>& rect) {
    // Entry 0 is the stage, 1 the left edge and 2 the top edge, both in quarters of the texture.
    // Left 0.5 and top 0.75 mean column 2 and row 3: 3 * 4 + 2 = 14. The 0.5 rounds to the nearest
    // cell, and -1 means that no rectangle was set.
    return rect.size() == 5 ? int32_t(rect[2] * 4.0f + 0.5f) * 4 + int32_t(rect[1] * 4.0f + 0.5f) : -1;
}

TEST_F(TransformTest, CellRange) {
    ToolCellRange range;
    // The last cell lies before the first, so the range runs past the end of the 16 cells and goes
    // on from 0: 14, 15, 0, 1.
    range.first = 14;
    range.last = 1;
    Play play(Chain({Module(254, ToolWriteCellRange(range))}), m_Registry, {1});
    std::vector<int32_t> cells;
    for (int f = 0; f < 4; ++f) {
        play.Frame(1.0f);
        cells.push_back(CellOf(play.Node()->rect));
        if (f == 0) {
            EXPECT_EQ(play.Node()->rect, (std::vector<float>{0.0f, 0.5f, 0.75f, 0.75f, 1.0f}));
        }
    }
    EXPECT_EQ(cells, (std::vector<int32_t>{14, 15, 0, 1}));
    // Emptied so that a rectangle found after the next frame could only come from a new call.
    play.Node()->rect.clear();
    play.Frame(1.0f);
    EXPECT_TRUE(play.Node()->rect.empty());  // finished: no rectangle any more

    // A step of three cell durations: three cells for "MTPE", one for "MTAE".
    range.first = 0;
    range.last = 15;
    Play cells3(Chain({Module(254, ToolWriteCellRange(range))}), m_Registry, {1});
    cells3.Frame(3.0f);
    // Comparing two frames makes the test independent of which cell the first long step shows.
    const int32_t before = CellOf(cells3.Node()->rect);
    cells3.Frame(3.0f);
    EXPECT_EQ(CellOf(cells3.Node()->rect) - before, 3);
    Play textures(WithResources(Chain({Module(253, ToolWriteTextureRange(1.0f, 0, 0, 1, 3, 0, 0))}), {0, 1}),
                  m_Registry, {4, 4});
    std::vector<int32_t> indices;
    for (int f = 0; f < 3; ++f) {
        textures.Frame(3.0f);
        indices.push_back(textures.Node()->GetTextureIndex());
    }
    // The step of 3 is the same as for the cells above, but here each update moves on by one
    // texture.
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(TransformTest, TextureModulesFail) {
    ToolCellRange badOrder;
    badOrder.first = 2;
    badOrder.last = 5;
    badOrder.order = 2;
    // Copies the order as well, so the two cases differ only in whether the range has more than
    // one cell.
    ToolCellRange same = badOrder;
    same.last = 2;
    ToolFlipKey zero;
    zero.duration = 0.0f;
    ToolCellRange hugeGrid;
    // The product of these sides needs more than 32 bits; its low 32 bits are 62555476, a positive
    // number. Each side therefore has to be checked by itself.
    hugeGrid.columns = 65540;
    hugeGrid.rows = 1754882389;
    hugeGrid.last = 1;
    ToolCellRange widestGrid = hugeGrid;
    // The largest grid accepted, which pins the limit from the inside.
    widestGrid.columns = widestGrid.rows = 4096;
    // Each row pairs a module with the texture counts of its items and the expected error flag. A
    // count of 0 stands for an unbound item. With 3 textures the valid indexes are 0 to 2, so
    // selecting 3 must fail.
    struct Case {
        const char* what;
        ToolVqModule module;
        std::vector<uint32_t> textures;
        bool failed;
    } cases[] = {
        {"order 2 with different cells", Module(254, ToolWriteCellRange(badOrder)), {1}, true},
        {"order 2 with one cell", Module(254, ToolWriteCellRange(same)), {1}, false},
        {"cell range of an unbound item", Module(254, ToolWriteCellRange(same)), {0}, true},
        {"cell grid past 4096 a side", Module(254, ToolWriteCellRange(hugeGrid)), {1}, true},
        {"cell grid of 4096 a side", Module(254, ToolWriteCellRange(widestGrid)), {1}, false},
        {"flip-book of zero durations", ToolFlipBookModule(255, {zero, zero}, 1), {1}, true},
        {"flip-book of an unbound item", ToolFlipBookModule(250, {ToolFlipKey{}}, 1), {0}, true},
        {"flip-book of textures", ToolFlipBookModule(250, {ToolFlipKey{}}, 1), {1}, false},
        {"empty flip-book", ToolFlipBookModule(251, {}, 1), {1}, true},
        {"random range start on an empty item",
         Module(253, ToolWriteTextureRange(1.0f, 0, 0, 1, 0, 0, 1)),
         {0, 0},
         true},
        {"selection", Module(256, ToolWriteTextureSelect(0, 0, 2, 0)), {3}, false},
        {"selection beyond the textures", Module(256, ToolWriteTextureSelect(0, 0, 3, 0)), {3}, true},
        {"random selection below 0", Module(256, ToolWriteTextureSelect(-1, 1, 0, 0)), {3}, true},
        {"selection of an unbound item", Module(256, ToolWriteTextureSelect(0, 0, 0, 0)), {0}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> list;
        // The leaf's list names every resource of the case in order, including the unbound ones,
        // so a module can reach them.
        for (size_t i = 0; i < c.textures.size(); ++i) list.push_back(int32_t(i));
        Play play(WithResources(Chain({c.module}), list), m_Registry, c.textures);
        // Several frames give a module time to fail in an update and not only when it is built;
        // the flag must still be set, or still be clear, at the end.
        for (int f = 0; f < 3; ++f) play.Frame(1.0f);
        ASSERT_NE(play.At(0), nullptr);
        EXPECT_EQ(play.At(0)->HasFlag(VQ_FLAG_ERROR), c.failed);
    }
}

}  // namespace

namespace {

TEST_F(TransformTest, KeyedSources) {
    ScnCamera* camera = scnGetDefaultScene()->m_Camera;
    // The source's value shows up as module 550's field of view, so the camera serves as the
    // probe.
    Play play(Chain({ToolKeyedSourceModule(708, {0}, {ToolWriteSourceKey(10, 2, 1), ToolWriteSourceKey(20, 2, 0)},
                                           ToolParamBlock().I(0)),
                     Module(550, {})}),
              m_Registry);
    std::vector<int32_t> fov;
    for (int f = 0; f < 6; ++f) {
        play.Frame(1.0f);
        fov.push_back(camera->m_Fov);
    }
    std::vector<int32_t> expected;
    // The first key eases from 0 to 10 in two frames, the second to 20 in two more, and cont 0
    // then holds it. The expected values are cut to integers in the same way as the camera's.
    for (float v : {0.0f, 5.0f, 10.0f, 15.0f, 20.0f, 20.0f}) expected.push_back(int32_t(v * 182.04445f));
    EXPECT_EQ(fov, expected);
    // Keys of duration 0 that all continue fail at the first update.
    for (uint32_t type : {708u, 709u}) {
        Play zero(Chain({ToolKeyedSourceModule(type, {0}, {ToolWriteSourceKey(1, 0, 1), ToolWriteSourceKey(2, 0, 1)},
                                               ToolParamBlock().I(0)),
                         Module(550, {})}),
                  m_Registry);
        zero.Frame(1.0f);
        EXPECT_TRUE(zero.At(0)->HasFlag(VQ_FLAG_ERROR));
    }
    // The rate form integrates: 3 per frame.
    Play rate(
        Chain({ToolKeyedSourceModule(709, {0}, {ToolWriteSourceKey(3, 0, 0)}, ToolParamBlock().I(0)), Module(550, {})}),
        m_Registry);
    for (int f = 0; f < 2; ++f) rate.Frame(1.0f);
    // Two frames at 3 per frame are 6 degrees, so the first frame's step is already included.
    EXPECT_EQ(camera->m_Fov, int32_t(6.0f * 182.04445f));
    // The spline form passes through its keys.
    Play spline(Chain({ToolKeyedSourceModule(710, {0}, {ToolWriteSplineSourceKey(2, 4), ToolWriteSplineSourceKey(2, 8)},
                                             ToolParamBlock().I(0)),
                       Module(550, {})}),
                m_Registry);
    spline.Frame(1.0f);
    // At time 0 the curve stands on its first key, value 4, and does not ease up from 0.
    EXPECT_EQ(camera->m_Fov, int32_t(4.0f * 182.04445f));
}

}  // namespace

namespace {

TEST_F(TransformTest, UvFromTheCameraDirection) {
    ScnCamera* camera = scnGetDefaultScene()->m_Camera;
    const float yaw = 190.0f * 3.14159265f / 180.0f;
    // Puts the eye on a circle of radius 100 about the leaf, at height 0, so the yaw is 190
    // degrees and the pitch is 0.
    camera->SetEye(100.0f * std::sin(yaw), 0.0f, 100.0f * std::cos(yaw));
    Play play(Chain({ToolUvCameraModule(3, {{0.0f, 360.0f, 1.0f / 360.0f}}, {{0.0f, 90.0f, 0.01f}})}), m_Registry);
    play.Frame(1.0f);
    ASSERT_EQ(play.Node()->scroll.size(), 3u);
    EXPECT_EQ(play.Node()->scroll[0], 3.0f);
    // 190 degrees is the same direction as -170, so 1 - 170 / 360 equals 190 / 360, about 0.528.
    // This shows that yaws beyond half a turn map on continuously.
    EXPECT_NEAR(play.Node()->scroll[1], 1.0f - 170.0f / 360.0f, 1e-3f);
    EXPECT_NEAR(play.Node()->scroll[2], 0.0f, 1e-6f);
    // A table without segments fails the module.
    Play empty(Chain({ToolUvCameraModule(0, {}, {{0.0f, 90.0f, 0.01f}})}), m_Registry);
    empty.Frame(1.0f);
    EXPECT_TRUE(empty.At(0)->HasFlag(VQ_FLAG_ERROR));
}

// Translation spaces 5 and 6 belong to the second pass, which gives them no
// placement: such a member takes the second pass and moves nothing in
// either pass, where space 1 moves the leaf.
TEST_F(TransformTest, SecondPassSpacesMoveNothing) {
    const float v[3] = {2.0f, 4.0f, 6.0f};
    // Key a keeps its default point at the origin, so the path leads to x = 10 over a duration of
    // 10.
    ToolSplinePathKey a, b;
    b.duration = 10.0f;
    b.point[0] = 10.0f;
    struct Case {
        const char* what;
        ToolVqModule module;
        // Used for two expectations: the state bit must equal it and movement must be its
        // opposite.
        bool secondPass;
    } cases[] = {
        {"constant in space 5", Module(0, ToolWriteFixedTransform(0, v, 0, 5, 7)), true},
        {"rate in space 6", Module(1, ToolWriteFixedTransform(1, v, 0, 6, 7)), true},
        {"random constant in space 5", Module(3, ToolWriteRandomTransform(3, v, v, 0, 0, 5, 0)), true},
        {"path in space 6", ToolSplinePathModule({a, b}, 0, 6), true},
        {"constant in space 1", Module(0, ToolWriteFixedTransform(0, v, 0, 1, 7)), false},
        {"path in space 1", ToolSplinePathModule({a, b}, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(Chain({c.module}), m_Registry);
        // A path or a rate is still at its start in the first frame. Later frames are needed
        // before a lack of movement says anything.
        for (int f = 0; f < 3; ++f) play.Frame(1.0f);
        ASSERT_NE(play.At(0), nullptr);
        ASSERT_FALSE(play.At(0)->HasFlag(VQ_FLAG_ERROR));
        EXPECT_EQ((play.At(0)->GetState() & VqModule::kSecondPass) != 0, c.secondPass);
        const float* m = play.Matrix();
        // Compared with exactly 0, as a member that is not placed must leave the translation
        // untouched and not merely small.
        const bool moved = m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f;
        EXPECT_EQ(moved, !c.secondPass);
    }
}

TEST_F(TransformTest, SplinePath) {
    ToolSplinePathKey a, b;
    b.duration = 10.0f;
    b.point[0] = 10.0f;
    Play play(Chain({ToolSplinePathModule({a, b}, 0, -1)}), m_Registry);
    for (int f = 0; f < 6; ++f) play.Frame(1.0f);
    // The sixth frame plays time 5, half of the duration of 10, so x is about 5. The wide
    // tolerance allows for the curve.
    EXPECT_NEAR(play.Matrix()[12], 5.0f, 0.05f);
    // A single key gives no segment to travel along, so the module fails.
    Play one(Chain({ToolSplinePathModule({a}, 0, -1)}), m_Registry);
    one.Frame(1.0f);
    EXPECT_TRUE(one.At(0)->HasFlag(VQ_FLAG_ERROR));
}

}  // namespace

namespace {

ToolVqModule Strip(uint32_t segments, uint32_t strips) {
    // Two control points, 40 apart along y, are enough here, as the test checks vertex counts and
    // textures but no positions.
    ToolStrip strip;
    strip.segments = segments;
    strip.strips = strips;
    strip.controls = {{0.0f, 0, -1, {0.0f, 0.0f, 0.0f}}, {1.0f, 0, -1, {0.0f, 40.0f, 0.0f}}};
    return ToolStripModule(strip);
}

TEST_F(TransformTest, StripCommands) {
    // Each strip takes the next texture of the node's list, from the node's
    // own index, wrapping at the list's end.
    struct Case {
        // A strip of n segments counts 2 * (n + 1) vertices. Eight segments in two strips are four
        // each, 2 * 5 = 10. Three segments in five strips are one each, 4 vertices, and then one
        // strip of 2 with nothing left for a fifth. In the last row texture 2 of 3 comes first and
        // the index wraps to 0.
        uint32_t segments, strips, textures;
        int32_t nodeTexture;
        std::vector<int32_t> counts, stripTextures;
    } cases[] = {
        {8, 2, 2, 0, {10, 10}, {0, 1}},
        {3, 5, 2, 0, {4, 4, 4, 2}, {0, 1, 0, 1}},
        {4, 1, 2, 0, {10}, {0}},
        {3, 5, 3, 2, {4, 4, 4, 2}, {2, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        Play play(Chain({Strip(c.segments, c.strips)}), m_Registry, {c.textures});
        play.Frame(1.0f);
        ASSERT_NE(play.Node(), nullptr);
        // The node exists only after a first frame, so its texture index can be set no earlier.
        // The second frame then queues new strips, and UvNode's Draw reports those alone.
        play.Node()->SetTextureIndex(c.nodeTexture);
        play.Frame(1.0f);
        ASSERT_FALSE(play.At(0)->HasFlag(VQ_FLAG_ERROR));
        EXPECT_EQ(play.Node()->strips, c.counts);
        EXPECT_EQ(play.Node()->stripTextures, c.stripTextures);
    }
    // A strip count of 0, or a node without a texture list, fails.
    Play zero(Chain({Strip(8, 0)}), m_Registry, {2});
    zero.Frame(1.0f);
    EXPECT_TRUE(zero.At(0)->HasFlag(VQ_FLAG_ERROR));
    Play bare(Chain({Strip(8, 2)}), m_Registry);
    bare.Frame(1.0f);
    EXPECT_TRUE(bare.At(0)->HasFlag(VQ_FLAG_ERROR));
}

}  // namespace
