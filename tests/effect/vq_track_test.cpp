// Tracks, branches, leaves and the module passes played frame by frame on
// generated effects: module windows, start delay and end time, deferred
// deltas, repeats and successors, the finished test, emission, hierarchies,
// frozen parents, failed leaves and the draw flags of the track.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_module.h"
#include "effect/vq_track.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::EffectLibraryTest;
using effecttest::Log;
using effecttest::LowBlock;
using effecttest::TestNode;

// Builds the plain primitive leaf record that most tests start from. They then override the one or
// two fields under test, so a changed default here shifts what many of them measure.
ToolVqLeaf QuadLeaf() {
    ToolVqLeaf leaf;
    leaf.kind = 8;
    leaf.halfWidth = 1.0f;
    leaf.halfHeight = 1.0f;
    return leaf;
}

// Wraps one node into a whole effect at index 0, which is the index Play starts. The default end
// time of -1 lets the track run on, while an end time of 0 kills it at the first positive step.
// Tests that need keys, flags or a cull distance edit effects[0] of the result before handing it
// to Play.
ToolAbda OneNode(const ToolVqNode& node, float startDelay = 0.0f, float endTime = -1.0f) {
    ToolAbda abda;
    ToolVqEffect effect;
    effect.startDelay = startDelay;
    effect.endTime = endTime;
    effect.nodes.push_back(node);
    abda.effects.push_back(effect);
    return abda;
}

ToolVqNode NodeOf(const ToolVqLeaf& leaf) {
    ToolVqNode node;
    node.leaves.push_back(leaf);
    return node;
}

// One playing effect on its own block and bank.
class Play {
public:
    // Serialises the description, opens a bank on the block and starts effect 0 at once. The
    // result of Start is stored because gtest's fatal assertions can't be used in a constructor; a
    // test that cares asserts Started() itself. Anything set on the track afterwards, such as the
    // key callback, misses what Start already did.
    Play(const ToolAbda& abda, VqModuleRegistry* registry) : m_Block(ToolWriteAbda(abda)) {
        m_Bank = new VqDataBank(m_Block.Data(), m_Block.Size());
        m_Track = new VqTrack(1.0f);
        m_Started = m_Track->Start(m_Bank, 0, nullptr, registry);
    }
    // Tears down in reverse order of use: the track goes before the bank it was started on, and
    // the block, being a member, is released only after this body has deleted the bank.
    ~Play() {
        delete m_Track;
        delete m_Bank;
    }
    // One displayed frame: Advance hands over the delta, Update spends it, and Draw then sees the
    // clock already moved on. Tests that need a different order call the three on the track
    // directly.
    void Frame(float delta = 1.0f) {
        m_Track->Advance(delta);
        m_Track->Update();
        m_Track->Draw();
    }
    VqTrack* operator->() { return m_Track; }
    VqTrack* Track() { return m_Track; }
    int32_t Started() const { return m_Started; }
    // First leaf of a record's sibling list in the branch of a node. The node is given by its
    // index in the effect, not by its id. Null means either that the node has no branch at present
    // or that the record has no leaf, so a test that must tell these apart asks GetBranch too.
    VqLeaf* Leaf(uint32_t node = 0, uint32_t record = 0) {
        VqBranch* branch = m_Track->GetBranch(node);
        return branch != nullptr ? branch->GetHead(record) : nullptr;
    }
    // Walks the sibling links only, so children in a hierarchical node are not counted. A missing
    // branch counts as 0.
    int32_t LeafCount(uint32_t node = 0, uint32_t record = 0) {
        int32_t n = 0;
        for (VqLeaf* l = Leaf(node, record); l != nullptr; l = l->m_Next) ++n;
        return n;
    }

private:
    LowBlock m_Block;
    VqDataBank* m_Bank;
    VqTrack* m_Track;
    int32_t m_Started;
};

// A list of one module with the given window and the fixed event id 3, which the event test relies
// on. The list id stays at its default, 0. An end of -1 leaves the window open for as long as the
// tests run.
ToolVqModuleList ListOf(uint32_t type, float start, float end, uint32_t flags) {
    ToolVqModuleList list;
    ToolVqModule m;
    m.type = type;
    m.start = start;
    m.end = end;
    m.flags = flags;
    m.event = 3;
    list.modules.push_back(m);
    return list;
}

// Returns the clock values logged by one hook, in call order: "Begin@5" yields "5" for the name
// "Begin".
std::vector<std::string> Hooks(const char* name) {
    std::vector<std::string> out;
    // The "@" is part of the prefix so that "Begin" doesn't also collect "Begin2@6". Matching at
    // position 0 alone likewise keeps "AfterEnd@11" out of the list for "End".
    const std::string prefix = std::string(name) + "@";
    for (const std::string& entry : Log())
        if (entry.rfind(prefix, 0) == 0) out.push_back(entry.substr(prefix.size()));
    return out;
}

// Plays 14 frames, so the first pass sees the times 0 to 13 against a window of 5 to 10. Both
// bounds belong to the window: Update runs at 5 and at 10, and End comes at 11, the first time
// beyond it.
TEST_F(EffectLibraryTest, AModuleActsInsideItsWindowAndWithFlag1AlsoOutside) {
    struct Case {
        uint32_t flags;
        std::vector<std::string> begin, update, end, afterEnd, apply;
    };
    // With flags 0, Apply keeps to the window. With flag 1 it runs in all 14 frames, and AfterEnd
    // is called from the frame of End onwards, here at 11, 12 and 13. Begin, Update and End are
    // the same in both rows.
    const Case cases[] = {
        {0, {"5"}, {"5", "6", "7", "8", "9", "10"}, {"11"}, {}, {"5", "6", "7", "8", "9", "10"}},
        {1,
         {"5"},
         {"5", "6", "7", "8", "9", "10"},
         {"11"},
         {"11", "12", "13"},
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
    };
    for (const Case& c : cases) {
        // The log is shared by everything the fixture plays, so entries of the previous case would
        // otherwise be counted again.
        Log().clear();
        ToolVqLeaf leaf = QuadLeaf();
        leaf.moduleLists.push_back(ListOf(effecttest::kLogType, 5.0f, 10.0f, c.flags));
        Play play(OneNode(NodeOf(leaf)), m_Registry);
        ASSERT_EQ(play.Started(), 1);
        for (int frame = 0; frame < 14; ++frame) play.Frame();
        EXPECT_EQ(Hooks("Begin"), c.begin) << c.flags;
        EXPECT_EQ(Hooks("Update"), c.update) << c.flags;
        EXPECT_EQ(Hooks("End"), c.end) << c.flags;
        EXPECT_EQ(Hooks("AfterEnd"), c.afterEnd) << c.flags;
        EXPECT_EQ(Hooks("Apply"), c.apply) << c.flags;
        // The second pass follows the first one's window; it runs at the draw,
        // after the update has moved the clock on.
        EXPECT_EQ(Hooks("Begin2"), std::vector<std::string>{"6"});
        // The first pass ended at 11; by the draw of that same frame the clock reads 12.
        EXPECT_EQ(Hooks("End2"), std::vector<std::string>{"12"});
    }
}

// Three events are sent, of which one matches both the node id 4 and the module's event id 3. The
// others differ in exactly one of the two, so each condition is tested by itself.
TEST_F(EffectLibraryTest, EventsReachOnlyModulesOfTheirId) {
    ToolVqLeaf leaf = QuadLeaf();
    leaf.moduleLists.push_back(ListOf(effecttest::kLogType, 0.0f, -1.0f, 0));
    ToolVqNode node = NodeOf(leaf);
    node.id = 4;
    Play play(OneNode(node), m_Registry);
    play.Frame();
    // Drops the hooks logged by the first frame, leaving only what the events cause. That frame
    // also put the clock at 1, hence the "@1" in the expected entry.
    Log().clear();
    play->SendEvent(4, 2, 7, 8);
    play->SendEvent(4, 3, 7, 8);
    play->SendEvent(5, 3, 1, 1);
    EXPECT_EQ(Log(), std::vector<std::string>{"Event7,8@1"});
}

TEST_F(EffectLibraryTest, TheTrackClockFollowsDelayEndTimeAndDeferredDeltas) {
    {
        // Start delay 10: running from the 11th Advance.
        Play play(OneNode(NodeOf(QuadLeaf())), m_Registry);
        Play delayed(OneNode(NodeOf(QuadLeaf()), 10.0f), m_Registry);
        // The flag has to be off after each of the frames 1 to 10 and on after the 11th, so both
        // an early and a late start fail here.
        for (int i = 1; i <= 11; ++i) {
            delayed.Frame();
            EXPECT_EQ(delayed->HasFlag(VQ_FLAG_RUNNING), i == 11) << i;
        }
        play.Frame();
        EXPECT_TRUE(play->HasFlag(VQ_FLAG_RUNNING));
    }
    {
        // End time 0: dies at the first Update with a non-zero delta.
        Play play(OneNode(NodeOf(QuadLeaf()), 0.0f, 0.0f), m_Registry);
        // The end time is already reached at 0, yet neither a zero nor a negative delta kills the
        // track. It takes the positive step that follows.
        play.Frame(0.0f);
        EXPECT_FALSE(play->HasFlag(VQ_FLAG_DEAD));
        play.Frame(-2.0f);
        EXPECT_FALSE(play->HasFlag(VQ_FLAG_DEAD));
        play.Frame(1.0f);
        EXPECT_TRUE(play->HasFlag(VQ_FLAG_DEAD));
    }
    {
        // Two Advances before one Update: the second delta is kept.
        Play play(OneNode(NodeOf(QuadLeaf())), m_Registry);
        play->Advance(1.0f);
        play->Advance(2.5f);
        play->Update();
        // The result is 2.5 and not 3.5: a second Advance replaces the pending delta instead of
        // adding to it. The leaf's clock receives the same step as the track's.
        EXPECT_FLOAT_EQ(play->GetElapsed(), 2.5f);
        EXPECT_FLOAT_EQ(play.Leaf()->GetTime(), 2.5f);
    }
}

// The bank holds one effect, so index 1 is just out of range. Play can't be used because it would
// start effect 0 itself. A refused Start leaves the flags at 0 and the track can still be started;
// once started, it refuses a second Start.
TEST_F(EffectLibraryTest, StartRefusesAnEffectTheBankLacks) {
    LowBlock block(ToolWriteAbda(OneNode(NodeOf(QuadLeaf()))));
    auto* bank = new VqDataBank(block.Data(), block.Size());
    auto* track = new VqTrack(1.0f);
    EXPECT_EQ(track->Start(bank, 1, nullptr, m_Registry), 0);
    EXPECT_EQ(track->Start(nullptr, 0, nullptr, m_Registry), 0);
    EXPECT_EQ(track->GetFlags(), 0u);
    EXPECT_EQ(track->Start(bank, 0, nullptr, m_Registry), 1);
    EXPECT_EQ(track->Start(bank, 0, nullptr, m_Registry), 0);
    delete track;
    delete bank;
}

// Global because the key callback is a plain function pointer and can't carry a test's own state.
// It outlives each test, so every user clears it first.
std::vector<int32_t> g_Kinds;
void RecordKind(int32_t kind, float, uint32_t, uint32_t) { g_Kinds.push_back(kind); }

// Each play lasts 2 time units, so 20 frames are far more than three plays need. An unlimited
// repeat would show as extra notifications and as a branch that is still there at the end.
TEST_F(EffectLibraryTest, ARepeatOf3PlaysTheNodeThreeTimes) {
    ToolVqLeaf leaf = QuadLeaf();
    ToolVqNode node = NodeOf(leaf);
    node.flags = 1 | 0x20;
    node.repeat = 3;
    node.endTime = 2.0f;
    Play play(OneNode(node), m_Registry);
    g_Kinds.clear();
    play->SetKeyCallback(RecordKind);
    for (int i = 0; i < 20; ++i) play.Frame();
    // The first branch was made at Start, before the callback was set.
    EXPECT_EQ(g_Kinds, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(play->GetBranch(0), nullptr);
}

// The frames put the clock at 0, 1, 2 and 3. A key at time 0 doesn't fire on a zero step but on
// the first real one; both keys at 2.0 fire in the same frame, and the last frame shows that none
// fires twice.
TEST_F(EffectLibraryTest, KeysFireOnceInOrderWhenTheClockReachesThem) {
    ToolAbda abda = OneNode(NodeOf(QuadLeaf()));
    abda.effects[0].keys = {{0.0f, 1, 0}, {2.0f, 2, 0}, {2.0f, 3, 0}};
    Play play(abda, m_Registry);
    g_Kinds.clear();
    play->SetKeyCallback(RecordKind);
    play.Frame(0.0f);
    EXPECT_TRUE(g_Kinds.empty());
    play.Frame();
    EXPECT_EQ(g_Kinds.size(), 1u);
    play.Frame();
    EXPECT_EQ(g_Kinds.size(), 3u);
    play.Frame();
    EXPECT_EQ(g_Kinds.size(), 3u);
}

TEST_F(EffectLibraryTest, ALinkWithFlag2StartsTheTargetAtTheEndedBranchsMatrix) {
    ToolAbda abda;
    ToolVqEffect effect;
    ToolVqNode first = NodeOf(QuadLeaf());
    // Clock 2 is reached in the second frame, which is therefore the one that ends this branch and
    // follows its links.
    first.endTime = 2.0f;
    first.successors.push_back({2, 0, 1});
    first.successors.push_back({2, 0, 7});  // no such node: skipped
    ToolVqNode second = NodeOf(QuadLeaf());
    // Without flag 1 the node isn't started together with the track. The null branch after the
    // first frame confirms this, so the branch seen after the second can only come from the link.
    second.flags = 0;
    effect.nodes = {first, second};
    abda.effects.push_back(effect);
    Play play(abda, m_Registry);
    float* track = play->GetContext()->matrix;
    // Elements 12 to 14 hold the translation. They are set before the first frame, so the ended
    // branch stands at (5, 6, 7) when its link is followed.
    track[12] = 5.0f;
    track[13] = 6.0f;
    track[14] = 7.0f;
    play.Frame();
    EXPECT_EQ(play->GetBranch(1), nullptr);
    play.Frame();
    ASSERT_NE(play->GetBranch(1), nullptr);
    // The track moves on; the successor keeps the place it started at.
    track[12] = 0.0f;
    play.Frame();
    VqLeaf* leaf = play.Leaf(1);
    ASSERT_NE(leaf, nullptr);
    EXPECT_FLOAT_EQ(leaf->GetMatrix()[12], 5.0f);
    EXPECT_FLOAT_EQ(leaf->GetMatrix()[13], 6.0f);
    EXPECT_FLOAT_EQ(leaf->GetMatrix()[14], 7.0f);
}

// Each entry is read before its frame, so entry i is the state after i frames. Entries 0 to 2
// cover the delay, where having no leaves yet must not count as finished. Entry 5 is the first
// after the leaf's last frame and is the first 1.
TEST_F(EffectLibraryTest, IsFinishedOnlyAfterLeavesLivedAndAllEnded) {
    ToolVqLeaf leaf = QuadLeaf();
    leaf.minLife = 3.0f;
    Play play(OneNode(NodeOf(leaf), 2.0f), m_Registry);
    std::vector<int32_t> finished;
    for (int i = 0; i < 8; ++i) {
        finished.push_back(play->IsFinished());
        play.Frame();
    }
    // Delay of 2 frames, the leaf lives through frames 3 to 5.
    EXPECT_EQ(finished, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1, 1}));

    Play killed(OneNode(NodeOf(leaf), 2.0f), m_Registry);
    // Killed during the delay, before any leaf lived, the track reports 0. A zero therefore
    // doesn't prove that a track is still playing.
    killed->Kill();
    EXPECT_EQ(killed->IsFinished(), 0);
}

TEST_F(EffectLibraryTest, RestartPlaysFromTheBeginning) {
    Play play(OneNode(NodeOf(QuadLeaf()), 2.0f, 5.0f), m_Registry);
    // Ten frames carry the track through its delay of 2 and past the end time of 5, so Restart is
    // tried on a dead track.
    for (int i = 0; i < 10; ++i) play.Frame();
    EXPECT_TRUE(play->HasFlag(VQ_FLAG_DEAD));
    EXPECT_EQ(play->Restart(), 1);
    EXPECT_FLOAT_EQ(play->GetElapsed(), 0.0f);
    play.Frame();
    EXPECT_FALSE(play->HasFlag(VQ_FLAG_RUNNING));  // the delay runs again
    // Four frames after the restart the track is past the delay of 2 but still short of the end
    // time 5, so it has to be running and alive again.
    for (int i = 0; i < 3; ++i) play.Frame();
    EXPECT_TRUE(play->HasFlag(VQ_FLAG_RUNNING));
    EXPECT_FALSE(play->HasFlag(VQ_FLAG_DEAD));
}

// Over 10 frames an interval of 0 emits one leaf in total, not one per frame; an interval of 2
// gives 10 / 2 = 5 leaves and an interval of 1 gives 10. No leaf ends within the run, so the
// number alive equals the number emitted.
TEST_F(EffectLibraryTest, EmissionFollowsIntervalAndProbability) {
    struct Case {
        float interval;
        float probability;
        int32_t leaves;
    };
    // Probability 100 passes every draw: only the interval limits.
    const Case cases[] = {{0.0f, 100.0f, 1}, {2.0f, 100.0f, 5}, {1.0f, 100.0f, 10}};
    for (const Case& c : cases) {
        std::srand(7);
        ToolVqLeaf leaf = QuadLeaf();
        leaf.interval = c.interval;
        leaf.probability = c.probability;
        Play play(OneNode(NodeOf(leaf)), m_Registry);
        for (int i = 0; i < 10; ++i) play.Frame();
        EXPECT_EQ(play.LeafCount(), c.leaves) << c.interval;
    }
}

// The eye is 10 away, which is 100 squared, and near and far are both 100. The span between them
// is 0, leaving nothing to interpolate over. The near count 3 must win over the far count 7.
TEST_F(EffectLibraryTest, CountsComeFromTheNearSetWhenNearAndFarAreEqual) {
    ScnScene* scene = scnGetDefaultScene();
    ASSERT_NE(scene, nullptr);
    scene->m_Camera->SetEye(0.0f, 0.0f, 10.0f);
    std::srand(3);
    ToolVqLeaf leaf = QuadLeaf();
    leaf.nearDistance = 100.0f;  // squared: the eye is exactly at it
    leaf.farDistance = 100.0f;
    leaf.minCount = 3.0f;
    leaf.farMinCount = 7.0f;
    Play play(OneNode(NodeOf(leaf)), m_Registry);
    play.Frame();
    EXPECT_EQ(play.LeafCount(), 3);
}

// A step of 0.005 is dropped by the branch but taken by its leaves, so the two clocks can drift
// apart under very small deltas. The full first frame gives both a starting value to compare with.
TEST_F(EffectLibraryTest, ADeltaBelowOneHundredthKeepsTheBranchTimeButStepsTheLeaves) {
    Play play(OneNode(NodeOf(QuadLeaf())), m_Registry);
    play.Frame();
    VqBranch* branch = play->GetBranch(0);
    ASSERT_NE(branch, nullptr);
    const float before = branch->GetState()->time;
    const float leafBefore = play.Leaf()->GetTime();
    play.Frame(0.005f);
    EXPECT_FLOAT_EQ(branch->GetState()->time, before);
    EXPECT_FLOAT_EQ(play.Leaf()->GetTime(), leafBefore + 0.005f);
}

// Flag 0x100 turns the node's records into a chain: the leaf of record 1 is the child of record
// 0's leaf, and record 2's is the child of that. Code that walks m_Next from the heads reaches
// only the root leaf.
TEST_F(EffectLibraryTest, HierarchicalRecordISitsAtDepthI) {
    ToolVqNode node;
    node.flags = 1 | 0x100;
    for (int i = 0; i < 3; ++i) {
        ToolVqLeaf leaf = QuadLeaf();
        // The id repeats the record's index, so reading it back through the leaf shows which
        // record sits at which depth.
        leaf.id = i;
        node.leaves.push_back(leaf);
    }
    Play play(OneNode(node), m_Registry);
    play.Frame();
    play.Frame();
    VqLeaf* leaf = play.Leaf();
    for (uint32_t depth = 0; depth < 3; ++depth) {
        ASSERT_NE(leaf, nullptr) << depth;
        EXPECT_EQ(leaf->GetDepth(), depth);
        EXPECT_EQ(leaf->GetRecord()->id, int32_t(depth));
        EXPECT_EQ(leaf->m_Next, nullptr);
        leaf = leaf->m_FirstChild;
    }
    EXPECT_EQ(leaf, nullptr);
    EXPECT_EQ(play.Leaf(0, 1), nullptr);  // heads past 0 stay empty
}

// The track's x is 0, 1, 2, 3 and 4 in the five frames. The leaf with the detaching module keeps
// the 0 of its first frame, while its neighbour in the same node ends at 4, so the freeze is per
// leaf and not per branch.
TEST_F(EffectLibraryTest, OutputFlag4FreezesTheParentMatrix) {
    ToolVqLeaf leaf = QuadLeaf();
    leaf.moduleLists.push_back(ListOf(effecttest::kDetachType, 0.0f, -1.0f, 0));
    ToolVqLeaf free = QuadLeaf();
    free.id = 1;
    ToolVqNode node;
    node.leaves = {leaf, free};
    Play play(OneNode(node), m_Registry);
    float* track = play->GetContext()->matrix;
    for (int i = 0; i < 5; ++i) {
        track[12] = float(i);
        play.Frame();
    }
    EXPECT_FLOAT_EQ(play.Leaf(0, 0)->GetMatrix()[12], 0.0f);
    EXPECT_FLOAT_EQ(play.Leaf(0, 1)->GetMatrix()[12], 4.0f);
}

// No module is registered under type 99999. The failed leaf stays in its list with the error flag
// and without modules, so code that walks the leaves has to expect one. The three Update entries
// come from the good leaf, one per frame.
TEST_F(EffectLibraryTest, AMissingHeadModuleFailsTheLeafNotTheTrack) {
    ToolVqLeaf broken = QuadLeaf();
    broken.moduleLists.push_back(ListOf(99999, 0.0f, -1.0f, 0));
    ToolVqLeaf good = QuadLeaf();
    good.id = 1;
    good.moduleLists.push_back(ListOf(effecttest::kLogType, 0.0f, -1.0f, 0));
    ToolVqNode node;
    node.leaves = {broken, good};
    Play play(OneNode(node), m_Registry);
    for (int i = 0; i < 3; ++i) play.Frame();
    ASSERT_NE(play.Leaf(0, 0), nullptr);
    EXPECT_TRUE(play.Leaf(0, 0)->HasFlag(VQ_FLAG_ERROR));
    EXPECT_EQ(play.Leaf(0, 0)->GetFirstModule(), nullptr);
    ASSERT_NE(play.Leaf(0, 1), nullptr);
    EXPECT_FALSE(play.Leaf(0, 1)->HasFlag(VQ_FLAG_ERROR));
    EXPECT_FALSE(play->HasFlag(VQ_FLAG_ERROR));
    EXPECT_EQ(Hooks("Update").size(), 3u);
    // The failed leaf's node is never drawn.
    auto* failed = static_cast<TestNode*>(play.Leaf(0, 0)->GetOutput()->node);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->draws.empty());
}

// The colour is changed before the first frame and arrives on the node within it: green is 0 while
// the untouched red stays 1. One frame gives exactly one draw, one apply and one step of the node.
TEST_F(EffectLibraryTest, LeavesTakeTheTrackColourAndDrawAtOnceUnlessQueued) {
    ToolVqLeaf leaf = QuadLeaf();
    leaf.priority = 12;
    Play play(OneNode(NodeOf(leaf)), m_Registry);
    float* color = play->GetContext()->color;
    color[1] = 0.0f;
    color[2] = 0.0f;
    play.Frame();
    auto* node = static_cast<TestNode*>(play.Leaf()->GetOutput()->node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Priority, 12);
    EXPECT_FLOAT_EQ(node->m_Color[0], 1.0f);
    EXPECT_FLOAT_EQ(node->m_Color[1], 0.0f);
    EXPECT_EQ(node->draws, std::vector<int32_t>{0});
    EXPECT_EQ(node->applies, 1);
    EXPECT_EQ(node->steps, 1);
}

// Object and primitive nodes carry the word of their node record, whoever
// reads it later.
TEST_F(EffectLibraryTest, OutputNodesCarryTheNodeRecordsWord) {
    for (int32_t kind : {0, 8}) {
        ToolVqLeaf leaf = QuadLeaf();
        leaf.kind = kind;
        ToolVqNode record = NodeOf(leaf);
        // The word differs per kind, 0xC0DE0000 and then 0xC0DE0008, so a value left over from the
        // first round can't satisfy the second.
        record.nodeWord = 0xC0DE0000u + uint32_t(kind);
        Play play(OneNode(record), m_Registry);
        play.Frame();
        ScnNode* node = play.Leaf()->GetOutput()->node;
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_EQ(node->m_NodeWord, record.nodeWord) << kind;
    }
}

// Effect flags 2 and 0x10 only test: the draw ignores them.
TEST_F(EffectLibraryTest, TestOnlyEffectFlagsDoNotSkipTheDraw) {
    ScnScene* scene = scnGetDefaultScene();
    scene->m_Camera->SetEye(0.0f, 0.0f, 10.0f);
    ToolAbda abda = OneNode(NodeOf(QuadLeaf()));
    // With an x of 100000 and a cull distance of 1 both tests come out as culled, yet the draw
    // must still be recorded.
    abda.effects[0].flags = 0x2 | 0x10;
    abda.effects[0].cullDistance = 1.0f;
    Play play(abda, m_Registry);
    play->GetContext()->matrix[12] = 100000.0f;  // off screen and far
    play.Frame();
    EXPECT_EQ(play->IsScreenCulled(), 1);
    EXPECT_EQ(play->IsDistanceCulled(), 1);
    auto* node = static_cast<TestNode*>(play.Leaf()->GetOutput()->node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->draws.size(), 1u);
}

// Hide, Show, Stop and IsNodeAlive take node ids, whereas GetBranch and Leaf take indices: id 2 is
// the node at index 1. An id that matches nothing returns 0.
TEST_F(EffectLibraryTest, NodeOperationsMatchIdsAndHiddenBranchesDrawNothing) {
    ToolAbda abda;
    ToolVqEffect effect;
    ToolVqNode a = NodeOf(QuadLeaf());
    a.id = 1;
    ToolVqNode b = NodeOf(QuadLeaf());
    b.id = 2;
    effect.nodes = {a, b};
    abda.effects.push_back(effect);
    Play play(abda, m_Registry);
    play.Frame();
    EXPECT_EQ(play->Hide(9), 0);
    EXPECT_EQ(play->Hide(-1), 1);
    play.Frame();
    auto* node = static_cast<TestNode*>(play.Leaf(1)->GetOutput()->node);
    // Still the single draw of the first frame: the hidden frame added none.
    EXPECT_EQ(node->draws.size(), 1u);
    EXPECT_EQ(play->Show(2), 1);
    play.Frame();
    EXPECT_EQ(node->draws.size(), 2u);
    EXPECT_EQ(play->IsNodeAlive(2), 1);
    EXPECT_EQ(play->Stop(2, 0), 1);
    // Stop takes effect during the call, without waiting for an Update: the node is no longer
    // alive and its branch is null on the next line.
    EXPECT_EQ(play->IsNodeAlive(2), 0);
    EXPECT_EQ(play->GetBranch(1), nullptr);
    // -1 asks for any node, as the other node operations take it.
    EXPECT_EQ(play->IsNodeAlive(-1), 1);
    EXPECT_EQ(play->Stop(1, 0), 1);
    EXPECT_EQ(play->IsNodeAlive(-1), 0);
}

// Both targets lie past the end of their tables. The link stays null and the attachment falls back
// to the track's matrix, which is why the y of 4 set on the track shows up in the leaf.
TEST_F(EffectLibraryTest, AttachAndLinkTargetsOutsideTheirCountsAreSkipped) {
    ToolVqLeaf linked = QuadLeaf();
    linked.flags = 0x200;  // follows the leaves of record 5, which the node lacks
    linked.linkTarget = 5;
    ToolVqNode node = NodeOf(linked);
    node.attachKind = 2;  // to the branch of node 9, which the effect lacks
    node.attachTarget = 9;
    node.boneIndex = 3;
    Play play(OneNode(node), m_Registry);
    play->GetContext()->matrix[13] = 4.0f;
    play.Frame();
    play.Frame();
    VqLeaf* leaf = play.Leaf();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->m_Linked, nullptr);
    EXPECT_FLOAT_EQ(leaf->GetMatrix()[13], 4.0f);  // the track's matrix, no attachment
    // A linked leaf without its leader is not drawn.
    EXPECT_TRUE(static_cast<TestNode*>(leaf->GetOutput()->node)->draws.empty());
}

// The leader lives for 2 and is gone after four frames, while the follower lives on. The link has
// to be cleared by then, or it would point to a leaf that no longer exists.
TEST_F(EffectLibraryTest, AFollowerForgetsALeaderThatDied) {
    ToolVqLeaf leader = QuadLeaf();
    leader.minLife = 2.0f;
    ToolVqLeaf follower = QuadLeaf();
    follower.id = 1;
    follower.flags = 0x200;
    follower.linkTarget = 0;
    follower.kind = 8;
    ToolVqNode node;
    node.leaves = {leader, follower};
    Play play(OneNode(node), m_Registry);
    play.Frame();
    ASSERT_NE(play.Leaf(0, 1), nullptr);
    EXPECT_EQ(play.Leaf(0, 1)->m_Linked, play.Leaf(0, 0));
    for (int i = 0; i < 3; ++i) play.Frame();
    EXPECT_EQ(play.Leaf(0, 0), nullptr);
    ASSERT_NE(play.Leaf(0, 1), nullptr);
    EXPECT_EQ(play.Leaf(0, 1)->m_Linked, nullptr);
}

// In a flat node only a follower whose output is not an object (kind not 0)
// gets its leader as linked leaf; an object follower's link is the scene
// library's, which links nothing.
TEST_F(EffectLibraryTest, OnlyAFlatFollowerThatIsNotAnObjectIsLinked) {
    for (int32_t kind : {8, 0}) {
        SCOPED_TRACE(kind);
        ToolVqLeaf leader = QuadLeaf();
        ToolVqLeaf follower = QuadLeaf();
        follower.id = 1;
        follower.flags = 0x200;
        follower.linkTarget = 0;
        follower.kind = kind;
        ToolVqNode node;
        node.leaves = {leader, follower};
        Play play(OneNode(node), m_Registry);
        play.Frame();
        ASSERT_NE(play.Leaf(0, 1), nullptr);
        // Kind 8 expects the leader itself and kind 0 expects null, although both followers ask
        // for the same link.
        EXPECT_EQ(play.Leaf(0, 1)->m_Linked, kind != 0 ? play.Leaf(0, 0) : nullptr);
    }
}

// Everything a track, its branches, leaves, nodes and modules take from the
// library heap goes back when the track and the bank are deleted.
TEST_F(EffectLibraryTest, APlayedEffectGivesBackEveryHeapBlock) {
    // The reading is taken before the effect is built, and the inner scope ends Play before the
    // second one, so the track and the bank are already deleted when the two are compared.
    KoHeapInfo before{};
    ASSERT_EQ(scnHeapGetCurrent()->GetInfo(&before, 0), 1);
    {
        // The effect is made to allocate in many ways: leaves emitted every frame with a life of
        // 2, module lists, a parent and child tree, and a second node that ends every 3 units,
        // repeats and links back to node 0.
        ToolVqLeaf leaf = QuadLeaf();
        leaf.interval = 1.0f;
        leaf.minLife = 2.0f;
        ToolVqModuleList list = ListOf(effecttest::kLogType, 0.0f, -1.0f, 0);
        list.matrixMode = 1;
        leaf.moduleLists.push_back(list);
        ToolVqNode tree;
        tree.flags = 1 | 0x100;
        ToolVqLeaf child = leaf;
        child.boneChildren = 1;
        tree.leaves = {leaf, child};
        ToolVqNode repeat = NodeOf(leaf);
        repeat.repeat = -1;
        repeat.endTime = 3.0f;
        repeat.successors.push_back({3, 0, 0});
        ToolAbda abda;
        ToolVqEffect effect;
        effect.nodes = {tree, repeat};
        abda.effects.push_back(effect);
        Play play(abda, m_Registry);
        for (int i = 0; i < 10; ++i) play.Frame();
        // Ends all nodes while leaves are still alive, so the release of running branches is
        // covered as well as that of leaves whose life ran out.
        play->Stop(-1, 0);
    }
    KoHeapInfo after{};
    ASSERT_EQ(scnHeapGetCurrent()->GetInfo(&after, 0), 1);
    EXPECT_EQ(after.usedCount, before.usedCount);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
}

TEST_F(EffectLibraryTest, ModuleListRequestsSwitchAtTheNextUpdate) {
    ToolVqLeaf leaf = QuadLeaf();
    // Not 0, because a leaf of record id 0 starts on module list 0 without any request. The first
    // list holds a module that logs nothing, so the number of Update entries tells which list is
    // running.
    leaf.id = 6;
    leaf.moduleLists.push_back(ListOf(effecttest::kDetachType, 0.0f, -1.0f, 0));
    ToolVqModuleList second = ListOf(effecttest::kLogType, 0.0f, -1.0f, 0);
    second.id = 2;
    leaf.moduleLists.push_back(second);
    Play play(OneNode(NodeOf(leaf)), m_Registry);
    play.Frame();
    // A leaf on its default first list reports -1, not that list's own id of 0.
    EXPECT_EQ(play.Leaf()->GetListId(), -1);
    EXPECT_TRUE(Hooks("Update").empty());
    play->GetBranch(0)->RequestModuleList(6, 2);
    play.Frame();
    EXPECT_EQ(play.Leaf()->GetListId(), 2);
    EXPECT_EQ(Hooks("Update").size(), 1u);
    play->GetBranch(0)->RequestModuleList(6, 9);  // no such list: the chain stays
    play.Frame();
    EXPECT_EQ(play.Leaf()->GetListId(), 2);
    EXPECT_EQ(Hooks("Update").size(), 2u);
}

// A new leaf takes request 0's module list whenever its record id is
// request 0's leaf id; before any request both are 0, so a leaf of record id
// 0 starts on module list 0 even when that is not its record's first list.
TEST_F(EffectLibraryTest, NewLeavesOfRecordZeroTakeListZeroBeforeAnyRequest) {
    // Record id 0 matches the untouched request and gets list 0, the second in the record, whose
    // module logs an Update. Record id 4 doesn't match, takes the first list and logs nothing.
    for (int32_t id : {0, 4}) {
        SCOPED_TRACE(id);
        Log().clear();
        ToolVqLeaf leaf = QuadLeaf();
        leaf.id = id;
        ToolVqModuleList first = ListOf(effecttest::kDetachType, 0.0f, -1.0f, 0);
        first.id = 1;
        leaf.moduleLists.push_back(first);
        leaf.moduleLists.push_back(ListOf(effecttest::kLogType, 0.0f, -1.0f, 0));  // id 0
        Play play(OneNode(NodeOf(leaf)), m_Registry);
        play.Frame();
        ASSERT_NE(play.Leaf(), nullptr);
        EXPECT_EQ(play.Leaf()->GetListId(), id == 0 ? 0 : -1);
        EXPECT_EQ(Hooks("Update").size(), id == 0 ? 1u : 0u);
        // A request for another record leaves request 0 as it was.
        play->GetBranch(0)->RequestModuleList(9, 1);
        play.Frame();
        EXPECT_EQ(play.Leaf()->GetListId(), id == 0 ? 0 : -1);
    }
}

// With an interval of 1 each frame adds a leaf, so the count follows emission directly: 2 after
// two frames, still 2 with emission off, 3 after it is back on. The leaves already alive are
// untouched by the switch.
TEST_F(EffectLibraryTest, EmissionOffKeepsLeavesAndRespawnMakesAMissingBranch) {
    ToolVqLeaf leaf = QuadLeaf();
    leaf.interval = 1.0f;
    leaf.flags = 1;  // notify every emission
    ToolVqNode node = NodeOf(leaf);
    node.id = 8;
    Play play(OneNode(node), m_Registry);
    g_Kinds.clear();
    play->SetKeyCallback(RecordKind);
    play.Frame();
    play.Frame();
    EXPECT_EQ(play.LeafCount(), 2);
    EXPECT_EQ(g_Kinds, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(play->EmissionOff(8), 1);
    play.Frame();
    EXPECT_EQ(play.LeafCount(), 2);
    EXPECT_EQ(play->EmissionOn(-1), 1);
    play.Frame();
    EXPECT_EQ(play.LeafCount(), 3);
    EXPECT_EQ(play->Stop(8, 0), 1);
    EXPECT_EQ(play->GetBranch(0), nullptr);
    EXPECT_EQ(play->Respawn(8, 0), 1);
    // The branch is there straight after Respawn, with no frame in between. The id 7 belongs to no
    // node and gives 0.
    ASSERT_NE(play->GetBranch(0), nullptr);
    EXPECT_EQ(play->Respawn(7, 1), 0);
}

TEST_F(EffectLibraryTest, ANodeAttachedToAnotherFollowsItsFirstLeaf) {
    ToolVqNode leader = NodeOf(QuadLeaf());
    ToolVqNode follower = NodeOf(QuadLeaf());
    follower.attachKind = 2;
    follower.attachTarget = 0;
    // With the track's own matrix kept out, the z of -3 can reach this leaf only through the
    // leader's leaf, which does follow the track.
    follower.flags = 1 | 0x2;  // not the track's matrix
    ToolAbda abda;
    ToolVqEffect effect;
    effect.nodes = {leader, follower};
    abda.effects.push_back(effect);
    Play play(abda, m_Registry);
    play->GetContext()->matrix[14] = -3.0f;
    play.Frame();
    play.Frame();
    ASSERT_NE(play.Leaf(1), nullptr);
    EXPECT_FLOAT_EQ(play.Leaf(1)->GetMatrix()[14], -3.0f);
    // The attachment is held as the output node of the leader's first leaf, not as the leader's
    // branch.
    EXPECT_EQ(play->GetBranch(1)->GetState()->attach, play.Leaf(0)->GetOutput()->node);
}

}  // namespace
