// The model modules played on generated effects through real tracks and
// object leaves whose node keeps its frame and records what it attaches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_model.h"
#include "effect/vq_track.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

// Plays one model module at a time on a generated effect and checks the frames, attached items and
// callbacks it produces. Play builds the effect and resource blocks, binds placeholder holders to
// them and starts a track; each Frame() call then advances, updates and draws by one frame. Tests
// read results on two sides: from the module found through the track's first leaf, and from the
// leaf's node, which keeps the last frame set and the attach record. The node is of this type only
// because ModelTest makes its own node factory current before a Play exists. Callback sums go into
// one static list, which each new Play empties.
struct FrameNode : effecttest::TestNode {
    void SetFrame(float f) override { frame = f; }
    float GetMotionFrame(int32_t slot) override { return slot == 0 ? frame : 0.0f; }
    // Only slot 0 is kept; a write to another slot is dropped and reads back as 0, so a module
    // driving the wrong slot shows up as a frame that does not move.
    void SetMotionFrame(int32_t slot, float f) override {
        if (slot == 0) frame = f;
    }
    // Written by both SetFrame and slot 0, so the tests read one value whichever of the two calls
    // a module uses.
    float frame = 0.0f;
};
ScnNode* MakeFrameNode() { return new FrameNode(); }

// Holds no model data and accepts any block. The tests use only its address, to tell which item
// was attached.
struct Model : ScnDataHolder {
    uint32_t GetFamily() override { return 0x4D4F444C; }
    int32_t Load(const void*, size_t) override { return 1; }
};

class ModelTest : public effecttest::EffectLibraryTest {
protected:
    // The base runs first because it provides the registry and the factory that this fixture then
    // replaces. Each registration must return 1, otherwise the test stops before a Play is built.
    void SetUp() override {
        EffectLibraryTest::SetUp();
        ASSERT_EQ(m_Registry->Register(VqCreateMotionFrame, VqMotionFrameTypeId), 1);
        ASSERT_EQ(m_Registry->Register(VqCreateModelSelect, VqModelSelectTypeId), 1);
        ASSERT_EQ(m_Registry->Register(VqCreateModelMotion, VqModelMotionTypeId), 1);
        ASSERT_EQ(m_Registry->Register(VqCreateMotionSequence, VqMotionSequenceTypeId), 1);
        m_Frames = new ScnNodeFactory(64);
        scnNodeFactoryAdd(m_Frames, MakeFrameNode, effecttest::KindZero);
        // The current factory is deselected before the new one is set; TearDown goes through the
        // same two steps to put the base's factory back.
        scnNodeFactorySetCurrent(nullptr);
        ASSERT_EQ(scnNodeFactorySetCurrent(m_Frames), 1);
        // A fixed seed keeps tests that do not seed for themselves repeatable.
        std::srand(11);
    }
    void TearDown() override {
        // m_Frames must stop being current before it is deleted, and the base gets its own factory
        // back before its tear-down runs. If SetUp stopped early, m_Frames is still null and the
        // delete does nothing.
        scnNodeFactorySetCurrent(nullptr);
        scnNodeFactorySetCurrent(m_Factory);
        delete m_Frames;
        EffectLibraryTest::TearDown();
    }
    ScnNodeFactory* m_Frames = nullptr;
};

// One object leaf (kind 0) with `models` models in its first list,
// running one module.
class Play {
public:
    // The two blocks are members, built before the body runs, because the bank is given pointers
    // into them. `models` and `motions` share one run of items, models first.
    Play(const ToolVqModule& module, int32_t models, VqModuleRegistry* registry, int32_t motions = 0)
        : m_Block(ToolWriteAbda(Effect(module, models, motions))), m_Resources(ToolWriteAbrs(Items(models + motions))) {
        m_Bank = new VqDataBank(m_Block.Data(), m_Block.Size());
        m_Bank->BindResources(m_Resources.Data(), m_Resources.Size());
        for (int32_t i = 0; i < models + motions; ++i) {
            m_Models.push_back(std::make_unique<Model>());
            // Ids start at 1, matching the ones Items() writes: item 0 has id 1.
            m_Bank->SetItemById(m_Models.back().get(), i + 1, 0);
        }
        m_Track = new VqTrack(1.0f);
        m_Track->SetKeyCallback(Callback);
        m_Track->Start(m_Bank, 0, nullptr, registry);
        // Drops what an earlier Play left in the shared list, and anything reported during Start,
        // so tests count only calls made while frames run.
        Calls().clear();
    }
    // Static because the key callback is a plain function with no object to write to. Two Plays
    // alive at once would mix their calls.
    static std::vector<uint32_t>& Calls() {
        static std::vector<uint32_t> calls;
        return calls;
    }
    // The track goes before the bank it was started on. The models and blocks are members, so they
    // are destroyed after this body and outlive both.
    ~Play() {
        delete m_Track;
        delete m_Bank;
    }
    void Frame() {
        m_Track->Advance(1.0f);
        m_Track->Update();
        m_Track->Draw();
    }
    // Null when the track has no first branch or that branch has no leaf. Module() and Node() pass
    // the null on, so tests check the pointer after the first frames.
    VqLeaf* Leaf() {
        VqBranch* branch = m_Track->GetBranch(0);
        return branch ? branch->GetHead(0) : nullptr;
    }
    // The cast is unchecked: T must be the type of the module given to the constructor, or a base
    // of it.
    template <class T>
    T* Module() {
        VqLeaf* leaf = Leaf();
        return leaf ? static_cast<T*>(leaf->GetFirstModule()) : nullptr;
    }
    // Valid only while ModelTest's factory makes the nodes; the cast itself checks nothing.
    FrameNode* Node() {
        VqLeaf* leaf = Leaf();
        return leaf ? static_cast<FrameNode*>(leaf->GetOutput()->node) : nullptr;
    }
    // Counts over models and then motions, so with no models index 0 is the first motion.
    ScnDataHolder* ModelAt(int32_t i) { return m_Models[size_t(i)].get(); }

private:
    // Keeps calls of kind 3 only, each as the sum of its two values: 5 and 6 are stored as 11.
    static void Callback(int32_t kind, float, uint32_t a, uint32_t b) {
        if (kind == 3) Calls().push_back(a + b);
    }
    // Turns the quad leaf into an object leaf. List 0 gets items 0 to models - 1 and list 1 the
    // motions after them: 0 models and 2 motions give an empty list 0 and {0, 1} in list 1.
    static ToolAbda Effect(const ToolVqModule& module, int32_t models, int32_t motions) {
        ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
        ToolVqLeaf& leaf = abda.effects[0].nodes[0].leaves[0];
        leaf.kind = 0;
        leaf.lists[0].clear();
        for (int32_t i = 0; i < models; ++i) leaf.lists[0].push_back(i);
        for (int32_t i = 0; i < motions; ++i) leaf.lists[1].push_back(models + i);
        ToolVqModuleList list;
        list.modules = {module};
        leaf.moduleLists.push_back(list);
        return abda;
    }
    static std::vector<ToolAbrsItem> Items(int32_t models) {
        std::vector<ToolAbrsItem> items;
        for (int32_t i = 0; i < models; ++i) items.push_back(ToolAbrsItem{{}, uint32_t(i + 1)});
        // Keeps the resource block from being empty when a test needs no items. The constructor
        // binds nothing in that case, so id 99 stays unused.
        if (items.empty()) items.push_back(ToolAbrsItem{{}, 99});
        return items;
    }

    std::vector<std::unique_ptr<Model>> m_Models;
    LowBlock m_Block;
    LowBlock m_Resources;
    VqDataBank* m_Bank;
    VqTrack* m_Track;
};

// ---------------------------------------------------------------------------
// 502

TEST_F(ModelTest, MotionFrameStopsAtTheFirstFrameReachingTheEnd) {
    struct Case {
        float speed, start, end;
        std::vector<float> frames;  // after each of the first frames
    } cases[] = {
        {2.0f, 1.0f, -1.0f, {3, 5, 7, 9, 11, 13}},  // no end: advances without end
        {2.0f, 1.0f, 6.0f, {3, 5, 7, 7, 7, 7}},     // passes 6 by less than a step, then holds
        {0.5f, 0.0f, 1.0f, {0.5f, 1, 1, 1, 1, 1}},
    };
    // The first frame already takes a step, so the start itself is not seen: 1 + 2 = 3. In the
    // second case 5 is still below 6, so one more step is taken, and the 7 it gives is held rather
    // than cut back to 6.
    for (const Case& c : cases) {
        Play play(ToolMotionFrameModule(c.speed, c.start, c.end), 0, m_Registry);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            play.Frame();
            ASSERT_NE(play.Node(), nullptr);
            EXPECT_FLOAT_EQ(play.Node()->frame, c.frames[i]) << c.end << " frame " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// 501

ToolMotionEntry Entry(int32_t motion, float end, int32_t loops = 0, float loopHold = 0.0f) {
    ToolMotionEntry e;
    e.motion = motion;
    e.endFrame = end;
    e.loops = loops;
    e.loopHold = loopHold;
    return e;
}

// Ten frames run well past an entry that ends at 4, so a single recorded call also shows that the
// end is not reported again on later updates.
TEST_F(ModelTest, ModelMotionPlaysOnceAndCallsBackOnce) {
    ToolModelMotion p;
    p.callback = 1;
    p.callbackA = 5;
    p.callbackB = 6;
    p.entries = {Entry(0, 4.0f)};
    Play play(ToolModelMotionModule(p), 0, m_Registry, 1);
    std::vector<float> frames;
    for (int i = 0; i < 10; ++i) {
        play.Frame();
        frames.push_back(play.Node()->frame);
    }
    auto* m = play.Module<VqModelMotion>();
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    EXPECT_TRUE(m->HasSequenceEnded());
    EXPECT_EQ(m->GetEntriesStarted(), 1);
    ASSERT_EQ(Play::Calls().size(), 1u);
    EXPECT_EQ(Play::Calls()[0], 11u);
    // The node keeps the frame it was last given.
    EXPECT_FLOAT_EQ(frames.back(), frames[6]);
    // After the leaf's own attach, the motion.
    ASSERT_EQ(play.Node()->attached.size(), 2u);
    // There are no models here, so item 0 is the motion.
    EXPECT_EQ(play.Node()->attached[1], play.ModelAt(0));
}

TEST_F(ModelTest, ModelMotionEndlessSequenceNeverCallsBack) {
    ToolModelMotion p;
    p.callback = 1;
    p.sequenceLoops = -1;
    p.entries = {Entry(0, 2.0f), Entry(1, 2.0f)};
    Play play(ToolModelMotionModule(p), 0, m_Registry, 2);
    for (int i = 0; i < 60; ++i) play.Frame();
    auto* m = play.Module<VqModelMotion>();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->HasSequenceEnded());
    // With two entries in the list, more than ten starts prove that the sequence wrapped round
    // several times.
    EXPECT_GT(m->GetEntriesStarted(), 10);
    EXPECT_TRUE(Play::Calls().empty());
}

TEST_F(ModelTest, ModelMotionLoopHoldDelaysTheFirstRepeatOnly) {
    ToolModelMotion p;
    p.entries = {Entry(0, 3.0f, 2, 10.0f)};
    Play play(ToolModelMotionModule(p), 0, m_Registry, 1);
    std::vector<float> frames;
    for (int i = 0; i < 30; ++i) {
        play.Frame();
        frames.push_back(play.Module<VqModelMotion>()->GetFrame());
    }
    // Counting the updates the frame sat at its last step before each repeat.
    std::vector<int> waits;
    int run = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        // A last step shown eleven times in a row gives ten equal neighbours, so run is 10 when
        // the frame drops to 0. A return to 0 marks a repeat; other changes only reset the count.
        if (frames[i] == frames[i - 1]) {
            ++run;
        } else {
            if (frames[i] == 0.0f) waits.push_back(run);
            run = 0;
        }
    }
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(waits[0], 10);
    EXPECT_EQ(waits[1], 0);
}

TEST_F(ModelTest, ModelMotionCrossFadesTheSecondEntry) {
    ToolModelMotion p;
    p.crossFade = 1;
    p.fadeLength = 10.0f;
    p.fadeFrame = 5.0f;
    // The second entry is long enough not to end within the 30 frames, so the change from the
    // first entry is the only one that can fade.
    p.entries = {Entry(0, 2.0f), Entry(1, 100.0f)};
    Play play(ToolModelMotionModule(p), 0, m_Registry, 2);
    auto* m = static_cast<VqModelMotion*>(nullptr);
    int fadingFrames = 0;
    for (int i = 0; i < 30; ++i) {
        play.Frame();
        m = play.Module<VqModelMotion>();
        if (m->IsFading()) ++fadingFrames;
    }
    EXPECT_FALSE(m->IsFading());
    EXPECT_GT(m->GetFadeWeight(), 1.0f);
    // The fade length is 10; one frame either way is allowed for the updates on which it starts
    // and ends.
    EXPECT_GE(fadingFrames, 9);
    EXPECT_LE(fadingFrames, 11);
    EXPECT_EQ(play.Node()->m_DrawFlags & 0x2000000u, 0u);
}

TEST_F(ModelTest, ModelMotionRefusesWhatItCannotPlay) {
    struct Case {
        const char* what;
        int32_t motions;
        std::vector<ToolMotionEntry> entries;
    } cases[] = {
        {"no entries", 1, {}},
        {"motion past the list", 1, {Entry(1, 4.0f)}},
        {"negative motion", 1, {Entry(-1, 4.0f)}},
        {"no motions", 0, {Entry(0, 4.0f)}},
    };
    // A motion index must lie from 0 to one below the number of motions. A refused module stays on
    // its leaf with the error flag set, which is why it can still be fetched and asked.
    for (const Case& c : cases) {
        ToolModelMotion p;
        p.entries = c.entries;
        Play play(ToolModelMotionModule(p), 0, m_Registry, c.motions);
        play.Frame();
        play.Frame();
        auto* m = play.Module<VqModelMotion>();
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_TRUE(m->HasFlag(VQ_FLAG_ERROR)) << c.what;
    }
}

TEST_F(ModelTest, ModelMotionSpeedOffsetLastsOneFrame) {
    ToolModelMotion p;
    p.entries = {Entry(0, 100.0f)};
    Play play(ToolModelMotionModule(p), 0, m_Registry, 1);
    play.Frame();
    auto* m = play.Module<VqModelMotion>();
    ASSERT_NE(m, nullptr);
    const float before = m->GetFrame();
    play.Frame();
    EXPECT_FLOAT_EQ(m->GetFrame() - before, 1.0f);
    // With the offset of 0.5 the update moves the frame by 0.5 in all, not by 1.5. After the reset
    // a step is 1 again, so the distance from `before` goes 1, 1.5, 2.5.
    m->AddParamOffset(1, 0.5f);
    m->Update(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(m->GetFrame() - before, 1.5f);
    m->ResetParamOffsets();
    m->Update(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(m->GetFrame() - before, 2.5f);
}

// ---------------------------------------------------------------------------
// 500

ToolSequenceEntry Sequence(int32_t motion, float speed, float start, float end, int32_t loops = 0) {
    ToolSequenceEntry e;
    e.motion = motion;
    e.speed = speed;
    e.startFrame = start;
    e.endFrame = end;
    e.loops = loops;
    return e;
}

TEST_F(ModelTest, SequencePlaysForwardAndBackwards) {
    struct Case {
        ToolSequenceEntry entry;
        std::vector<float> frames;  // the slot's frame after each frame
    } cases[] = {
        {Sequence(0, 1.0f, 0.0f, 4.0f), {0, 1, 2, 3, 3, 3, 3}},   // last frame shown is end - 1
        {Sequence(0, -1.0f, 5.0f, 1.0f), {5, 4, 3, 2, 1, 1, 1}},  // backwards down to the end
        {Sequence(0, 2.0f, 1.0f, 7.0f), {1, 3, 5, 6, 6, 6, 6}},
    };
    // Unlike the 502 module, the first frame shows the start itself. In the third case 5 + 2 would
    // reach the end at 7, so the frame settles on 7 - 1 = 6.
    for (const Case& c : cases) {
        ToolMotionSequence p;
        p.entries = {c.entry};
        Play play(ToolMotionSequenceModule(p), 0, m_Registry, 1);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            play.Frame();
            auto* m = play.Module<VqMotionSequence>();
            ASSERT_NE(m, nullptr);
            ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
            EXPECT_FLOAT_EQ(play.Node()->frame, c.frames[i]) << c.entry.speed << " frame " << i;
        }
        EXPECT_TRUE(play.Module<VqMotionSequence>()->HasFlag(VQ_FLAG_DEAD));
    }
}

TEST_F(ModelTest, SequenceCallsBackAtEveryRepeatAndTheEnd) {
    ToolMotionSequence p;
    p.callback = 1;
    p.callbackA = 1;
    p.entries = {Sequence(0, 1.0f, 0.0f, 3.0f, 2), Sequence(1, 1.0f, 0.0f, 3.0f)};
    Play play(ToolMotionSequenceModule(p), 0, m_Registry, 2);
    // Three plays of the first entry and one of the second take about 12 frames; the rest would
    // reveal any call made after the end.
    for (int i = 0; i < 30; ++i) play.Frame();
    auto* m = play.Module<VqMotionSequence>();
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    // Two repeats and the end of the first entry; the second ends the sequence.
    EXPECT_EQ(Play::Calls().size(), 4u);
    // The index stays on the last entry instead of moving past the list.
    EXPECT_EQ(m->GetEntryIndex(), 1);
    EXPECT_TRUE(m->HasFlag(VQ_FLAG_DEAD));
}

TEST_F(ModelTest, SequenceEventsJumpPlaceAndChangeSpeed) {
    ToolMotionSequence p;
    p.entries = {Sequence(0, 1.0f, 0.0f, 100.0f), Sequence(1, 1.0f, 20.0f, 100.0f)};
    Play play(ToolMotionSequenceModule(p), 0, m_Registry, 2);
    play.Frame();
    auto* m = play.Module<VqMotionSequence>();
    ASSERT_NE(m, nullptr);
    // Event 0 jumps to the entry given as its value and starts it at its own start frame, here 20.
    m->OnEvent(0, 1);
    EXPECT_EQ(m->GetEntryIndex(), 1);
    EXPECT_FLOAT_EQ(m->GetFrame(), 20.0f);
    m->OnEvent(0, 2);  // past the list: ignored
    EXPECT_EQ(m->GetEntryIndex(), 1);
    float f = 50.0f;
    int32_t bits;
    // Events 1 and 2 carry a float as its bit pattern in an integer. A plain conversion would pass
    // the integer 50, whose bits are a different float.
    std::memcpy(&bits, &f, 4);
    m->OnEvent(1, bits);
    EXPECT_FLOAT_EQ(m->GetFrame(), 50.0f);
    f = 3.0f;
    std::memcpy(&bits, &f, 4);
    m->OnEvent(2, bits);
    // Event 2 sets the speed and leaves the frame alone, so one update gives 50 + 3 = 53.
    m->Update(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(m->GetFrame(), 53.0f);
}

TEST_F(ModelTest, SequenceRefusesWhatItCannotPlay) {
    struct Case {
        const char* what;
        int32_t motions;
        std::vector<ToolSequenceEntry> entries;
    } cases[] = {
        {"no entries", 1, {}},
        {"motion past the list", 1, {Sequence(1, 1.0f, 0.0f, 4.0f)}},
        {"negative motion", 1, {Sequence(-1, 1.0f, 0.0f, 4.0f)}},
    };
    for (const Case& c : cases) {
        ToolMotionSequence p;
        p.entries = c.entries;
        Play play(ToolMotionSequenceModule(p), 0, m_Registry, c.motions);
        play.Frame();
        play.Frame();
        auto* m = play.Module<VqMotionSequence>();
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_TRUE(m->HasFlag(VQ_FLAG_ERROR)) << c.what;
    }
}

// ---------------------------------------------------------------------------
// 230

TEST_F(ModelTest, ModelSelectAttachesTheChosenModel) {
    Play play(ToolModelSelectModule(2, 0, 0.0f), 3, m_Registry);
    for (int i = 0; i < 3; ++i) play.Frame();
    auto* m = play.Module<VqModelSelect>();
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
    EXPECT_EQ(m->GetIndex(), 2);
    // The leaf attaches its first model itself; then the chosen one.
    ASSERT_EQ(play.Node()->attached.size(), 2u);
    EXPECT_EQ(play.Node()->attached[1], play.ModelAt(2));
    // The event chooses without attaching; out of range it chooses model 0.
    m->OnEvent(1, 0);
    EXPECT_EQ(m->GetIndex(), 1);
    m->OnEvent(7, 0);
    EXPECT_EQ(m->GetIndex(), 0);
    // Model 0 is now chosen while model 2 was the last attached, and another frame still adds no
    // attach.
    play.Frame();
    EXPECT_EQ(play.Node()->attached.size(), 2u);
}

TEST_F(ModelTest, ModelSelectDrawsOnceOrAtEveryInterval) {
    // Mode 1: one draw of 0..3 from four models, attached once.
    for (int seed = 0; seed < 8; ++seed) {
        // Seeded before each Play so that the draw depends on this seed alone. The limit of 3 is
        // itself a possible draw, hence four models.
        std::srand(unsigned(seed));
        Play play(ToolModelSelectModule(3, 1, 0.0f), 4, m_Registry);
        for (int i = 0; i < 4; ++i) play.Frame();
        auto* m = play.Module<VqModelSelect>();
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->HasFlag(VQ_FLAG_ERROR));
        EXPECT_GE(m->GetIndex(), 0);
        EXPECT_LE(m->GetIndex(), 3);
        ASSERT_EQ(play.Node()->attached.size(), 2u);
        EXPECT_EQ(play.Node()->attached[1], play.ModelAt(m->GetIndex()));
    }
    // Mode 2 draws again every interval; a model equal to the last one
    // attached is not attached again.
    std::srand(5);
    Play play(ToolModelSelectModule(3, 2, 2.0f), 4, m_Registry);
    std::vector<int32_t> seen;
    for (int i = 0; i < 30; ++i) {
        play.Frame();
        seen.push_back(play.Module<VqModelSelect>()->GetIndex());
    }
    ASSERT_FALSE(play.Module<VqModelSelect>()->HasFlag(VQ_FLAG_ERROR));
    const auto& attached = play.Node()->attached;
    EXPECT_GT(attached.size(), 2u);
    // Starts at 2 because entry 0 is the leaf's own attach; only the module's attaches are
    // compared with each other.
    for (size_t i = 2; i < attached.size(); ++i) EXPECT_NE(attached[i], attached[i - 1]);
}

TEST_F(ModelTest, ModelSelectRefusesWhatItCannotShow) {
    struct Case {
        int32_t models, index, mode;
    } cases[] = {
        {0, 0, 0},   // no models
        {3, 3, 0},   // fixed index past the list
        {3, -1, 0},  // negative fixed index
        {3, -1, 1},  // nothing to draw from
    };
    for (const Case& c : cases) {
        Play play(ToolModelSelectModule(c.index, c.mode, 0.0f), c.models, m_Registry);
        play.Frame();
        play.Frame();
        auto* m = play.Module<VqModelSelect>();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->HasFlag(VQ_FLAG_ERROR)) << c.models << " " << c.index << " " << c.mode;
        EXPECT_LE(play.Node()->attached.size(), 1u);  // the leaf's own only
    }
    // With three models, drawing up to 3 stops the module at the first 3.
    bool stopped = false;
    // One seed may well draw 0 to 2 and keep running, so seeds are tried until one draws 3. Until
    // then each draw must stay within the three models.
    for (int seed = 0; seed < 40 && !stopped; ++seed) {
        std::srand(unsigned(seed));
        Play play(ToolModelSelectModule(3, 1, 0.0f), 3, m_Registry);
        play.Frame();
        auto* m = play.Module<VqModelSelect>();
        ASSERT_NE(m, nullptr);
        stopped = m->HasFlag(VQ_FLAG_ERROR);
        if (!stopped) {
            EXPECT_LE(m->GetIndex(), 2);
        }
    }
    EXPECT_TRUE(stopped);
}

TEST_F(ModelTest, ShortBlocksAreRefused) {
    // Four bytes of parameters are too few for either type. The module is read through its base
    // class because the loop covers two types and the flag is common to both.
    for (uint32_t type : {VqModelMotionTypeId(), VqMotionSequenceTypeId()}) {
        ToolVqModule module;
        module.type = type;
        module.params = {1, 2, 3, 4};
        Play play(module, 2, m_Registry);
        play.Frame();
        auto* m = play.Module<VqModule>();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->HasFlag(VQ_FLAG_ERROR)) << type;
    }
}

}  // namespace
