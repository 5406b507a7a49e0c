// The draw list: depth codes, sort keys and orders, the pass protocol of
// pass mode and draw flags, capacity, pending records, depth clears between
// priorities and the set-up of immediate records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/xg_draw_list.h"
#include "graphics/xg_env.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "tests/support/graphics_session.h"
#include "tests/support/gl_recorder.h"

namespace {

// Adds nodes to the session's draw list, sorts it and walks it in two passes, checking the order,
// the draws made and the GL calls recorded. Adding fills records, sorting builds two pointer lists
// over them (near to far in A, far to near in B within a priority), and the draw walks mark
// records as done so that a repeated walk skips them. Nodes report their draws through this shared
// log as "name:pass". Records hold plain node pointers, so a node must live until the list is
// cleared.
std::vector<std::string> g_Log;

// A node with a fixed view depth, whatever the camera, so a test controls the sort directly. Draw
// touches no GL state, which leaves the recorder with the draw list's own calls.
class TestNode : public ScnNode {
public:
    TestNode(const char* name, float depth) : m_Name(name), m_Depth(depth) {}
    float GetViewDepth(const ScnCamera*) override { return m_Depth; }
    void Draw(int32_t pass) override { g_Log.push_back(m_Name + ":" + std::to_string(pass)); }

    std::string m_Name;
    float m_Depth;
};

class XgDrawListTest : public testing::Test {
protected:
    // State, immediate mode and env are set without naming a list, and later adds pick them up.
    // They are reset here so that nothing set by an earlier test reaches this one's records.
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_List = m_Session.DrawList();
        ASSERT_NE(m_List, nullptr);
        m_Recorder.RecordAll();
        g_Log.clear();
        xgDrawListSetState(nullptr, nullptr, nullptr);
        xgDrawListSetImmediate(0);
        xgDrawListSetEnv(nullptr);
    }
    // Both the added and the pending records point at nodes, so both are emptied before the nodes
    // are destroyed.
    void TearDown() override {
        xgDrawListClear(m_List);
        xgDrawListClearPending(m_List);
        m_Nodes.clear();
    }
    // The fixture owns the node. The vector holds pointers, so the returned address stays valid
    // while more nodes are added and until m_Nodes is cleared.
    TestNode* Node(const char* name, float depth, uint8_t mode = 1, uint32_t flags = 0) {
        m_Nodes.emplace_back(new TestNode(name, depth));
        m_Nodes.back()->m_PassMode = mode;
        m_Nodes.back()->m_DrawFlags = flags;
        return m_Nodes.back().get();
    }
    // Takes either sorted list; both have m_Count entries. The cast holds because the tests add
    // TestNode objects and nothing else.
    std::vector<std::string> Order(XgDrawRecord** list) const {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_List->m_Count; ++i) names.push_back(static_cast<TestNode*>(list[i]->node)->m_Name);
        return names;
    }
    void Sort() { xgDrawListSort(m_List, nullptr); }

    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XgDrawList* m_List = nullptr;
    std::vector<std::unique_ptr<TestNode>> m_Nodes;
};

TEST(XgDrawListDepthCodeTest, CodesOfTheTable) {
    // Codes rise with depth across the sign. Negative depths stay below 2^39: -2 gives 2^26, -1
    // gives 2^27 and -0.5 gives 2^38. Zero gives 4095 * 2^27 = 2^39 - 2^27, just under the
    // positive codes, which start from 2^39.
    const struct {
        float depth;
        uint64_t code;
    } cases[] = {
        {0.5f, (uint64_t(1) << 39) + 2047}, {-0.5f, uint64_t(1) << 38},
        {-2.0f, uint64_t(1) << 26},         {2.0f, (uint64_t(1) << 39) + ((uint64_t(1) << 26) - 1) * 4096},
        {1.0f, (uint64_t(1) << 39) + 4095}, {0.0f, uint64_t(4095) << 27},
        {-1.0f, uint64_t(1) << 27},
    };
    for (const auto& c : cases) EXPECT_EQ(xgDrawListDepthCode(c.depth), c.code) << c.depth;
    // Non-decreasing across the branches.
    const float depths[] = {-1000.0f, -2.0f, -1.0f, -0.5f, 0.0f, 0.25f, 1.0f, 1.5f, 2.0f, 1000.0f};
    for (size_t i = 1; i < sizeof depths / sizeof depths[0]; ++i) {
        // Neighbours may share a code, since distinct depths can fall into the same step; they
        // must just not go backwards.
        EXPECT_LE(xgDrawListDepthCode(depths[i - 1]), xgDrawListDepthCode(depths[i])) << depths[i];
    }
}

TEST_F(XgDrawListTest, NearToFarInListAAndFarToNearInListB) {
    // The far node is added first, so list A has to reverse the order of adding. Both have
    // priority 127, which leaves the depth to decide.
    xgDrawListAddEx(m_List, Node("five", 5.0f), 7, 2, 127);
    xgDrawListAddEx(m_List, Node("two", 2.0f), 7, 2, 127);
    Sort();
    EXPECT_EQ(Order(m_List->m_ListA), (std::vector<std::string>{"two", "five"}));
    EXPECT_EQ(Order(m_List->m_ListB), (std::vector<std::string>{"five", "two"}));
}

TEST_F(XgDrawListTest, PriorityComesBeforeDepthAndMinusOneSortsLast) {
    xgDrawListAddEx(m_List, Node("p128-near", 0.1f), 7, 2, 128);
    xgDrawListAddEx(m_List, Node("p127-far", 900.0f), 7, 2, 127);
    xgDrawListAddEx(m_List, Node("p-1", 0.1f), 7, 2, -1);
    xgDrawListAddEx(m_List, Node("p127-near", 0.2f), 7, 2, 127);
    TestNode* offset = Node("p120+8", 50.0f);
    // The node's own priority is added to the one passed in: 120 + 8 = 128. It therefore joins the
    // 128 group, behind the nearer node in list A and ahead of it in list B.
    offset->m_Priority = 8;
    xgDrawListAddEx(m_List, offset, 7, 2, 120);
    Sort();
    EXPECT_EQ(m_List->m_Records[0].keyAHigh >> 8, 127u);
    EXPECT_EQ(Order(m_List->m_ListA),
              (std::vector<std::string>{"p127-near", "p127-far", "p128-near", "p120+8", "p-1"}));
    EXPECT_EQ(Order(m_List->m_ListB),
              (std::vector<std::string>{"p127-far", "p127-near", "p120+8", "p128-near", "p-1"}));
}

TEST_F(XgDrawListTest, PassModeAndDrawFlagsChooseThePasses) {
    // Each string is the log of one walk. Mode 2 draws pass 1 in the first walk and pass 2 in the
    // second; 0x20 puts both into the first, and 0x28 both into the second. 0x08 alone moves mode
    // 1 to the second walk but changes nothing for mode 2. Mode 0 acts like mode 2, and mode 16
    // draws in neither.
    const struct {
        uint8_t mode;
        uint32_t flags;
        const char* first;   // draws in the first pass
        const char* second;  // draws in the second pass
    } cases[] = {
        {1, 0x00, "n:1", ""},     {1, 0x08, "", "n:2"}, {2, 0x00, "n:1", "n:2"},  {2, 0x20, "n:1 n:2", ""},
        {2, 0x28, "", "n:1 n:2"}, {3, 0x00, "n:1", ""}, {3, 0x28, "", "n:1 n:2"}, {4, 0x00, "n:1", ""},
        {8, 0x00, "", "n:2"},     {16, 0x00, "", ""},   {0, 0x00, "n:1", "n:2"},  {2, 0x08, "n:1", "n:2"},
    };
    for (const auto& c : cases) {
        // Frees the previous round's node, which is possible because the list was cleared at the
        // end of that round.
        m_Nodes.clear();
        xgDrawListAdd(m_List, Node("n", 1.0f, c.mode, c.flags));
        Sort();
        // Runs one walk on an empty log and joins its entries with spaces, so that a table string
        // can hold no draw, one or two.
        auto run = [&](bool first) {
            g_Log.clear();
            if (first) {
                xgDrawListDrawFirst(m_List, 0.0f, 1);
            } else {
                xgDrawListDrawSecond(m_List, 0.0f, 0);
            }
            std::string text;
            for (const std::string& entry : g_Log) text += (text.empty() ? "" : " ") + entry;
            return text;
        };
        EXPECT_EQ(run(true), c.first) << "mode " << int(c.mode) << " flags " << c.flags;
        EXPECT_EQ(run(false), c.second) << "mode " << int(c.mode) << " flags " << c.flags;
        // A second walk of a pass draws nothing more (done bits).
        EXPECT_EQ(run(true), "");
        // Drops the record together with its done bits, so the next case starts undrawn and no
        // record points at the node about to be freed.
        xgDrawListClear(m_List);
    }
}

TEST_F(XgDrawListTest, TheRecordPastTheCapacityIsRefused) {
    // The depth rises with i, which gives the sort below a full list of differing depths.
    for (int32_t i = 0; i < m_List->m_Capacity; ++i) ASSERT_EQ(xgDrawListAdd(m_List, Node("n", float(i))), 1) << i;
    EXPECT_EQ(m_List->m_Capacity, 4096);
    EXPECT_EQ(xgDrawListAdd(m_List, Node("extra", 1.0f)), 0);
    EXPECT_EQ(xgDrawListAdd(m_List, nullptr), 0);
    EXPECT_EQ(m_List->m_Count, 4096);
    Sort();
    // Each list rises by its own key: the far to near order of list B comes from key B, not from
    // reading list A backwards.
    for (int32_t i = 1; i < m_List->m_Count; ++i) {
        ASSERT_LE(xgDrawRecordKeyA(m_List->m_ListA[i - 1]), xgDrawRecordKeyA(m_List->m_ListA[i]));
        ASSERT_LE(xgDrawRecordKeyB(m_List->m_ListB[i - 1]), xgDrawRecordKeyB(m_List->m_ListB[i]));
    }
}

TEST_F(XgDrawListTest, EqualKeysSortWithEveryRecordInBothLists) {
    for (int32_t i = 0; i < m_List->m_Capacity; ++i) xgDrawListAdd(m_List, Node("same", 3.0f));
    Sort();
    // Copies, because they are reordered by address below. Sorted that way, the two lists can be
    // compared as sets: 4096 distinct pointers means no record was lost or doubled while sorting
    // equal keys.
    std::vector<XgDrawRecord*> a(m_List->m_ListA, m_List->m_ListA + m_List->m_Count);
    std::vector<XgDrawRecord*> b(m_List->m_ListB, m_List->m_ListB + m_List->m_Count);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(std::unique(a.begin(), a.end()) - a.begin(), 4096);
    EXPECT_EQ(a, b);
}

TEST_F(XgDrawListTest, PendingRecordsAreAppendedByEverySortUntilCleared) {
    xgDrawListAddPending(m_List, Node("pending", 4.0f));
    xgDrawListAdd(m_List, Node("added", 1.0f));
    Sort();
    EXPECT_EQ(Order(m_List->m_ListA), (std::vector<std::string>{"added", "pending"}));
    // Empties the sorted records but keeps the pending one, which the next sort appends again. It
    // takes xgDrawListClearPending to stop that.
    xgDrawListClear(m_List);
    Sort();
    EXPECT_EQ(Order(m_List->m_ListA), (std::vector<std::string>{"pending"}));
    xgDrawListClear(m_List);
    xgDrawListClearPending(m_List);
    Sort();
    EXPECT_EQ(m_List->m_Count, 0);
}

TEST_F(XgDrawListTest, TheDepthIsClearedBetweenPrioritiesOnlyWhenAsked) {
    // Priorities 10, 10 and 11 change once along the list, so one clear is expected, and none
    // between the two equal ones.
    xgDrawListAddEx(m_List, Node("a", 1.0f), 7, 2, 10);
    xgDrawListAddEx(m_List, Node("b", 2.0f), 7, 2, 10);
    xgDrawListAddEx(m_List, Node("c", 1.0f), 7, 2, 11);
    Sort();
    xgDrawListDrawFirst(m_List, 0.0f, 1);
    EXPECT_EQ(m_Recorder.Count("glClear"), 0u);
    m_List->m_ClearDepth = 1;
    // The walk above left the records done. Without resetting that, the second walk would have
    // nothing to draw.
    xgDrawListClearDone(m_List, 1);
    m_Recorder.Clear();
    xgDrawListDrawFirst(m_List, 0.0f, 1);
    ASSERT_EQ(m_Recorder.Count("glClear"), 1u) << m_Recorder.Dump();
    // The mask must be the depth bit alone, so colour and stencil survive the change of priority.
    EXPECT_EQ(m_Recorder.CallsOf("glClear")[0].args[0], double(GL_DEPTH_BUFFER_BIT));
    m_List->m_ClearDepth = 0;
}

TEST_F(XgDrawListTest, ImmediateRecordsCarryTheirStateAndInvalidateSpritesOncePerPass) {
    XgEnv* env = new XgEnv(4);
    xgDrawListSetEnv(env);
    XgAttr attr;
    xgAttrInit(&attr);
    // State and immediate mode stay in force for the adds that follow and are stored in each
    // record. The record keeps the address of attr, not a copy, so attr must outlive the walk.
    xgDrawListSetState(&attr, nullptr, nullptr);
    xgDrawListSetImmediate(1);
    xgDrawListAdd(m_List, Node("effect", 1.0f));
    xgDrawListAdd(m_List, Node("effect2", 2.0f));
    xgDrawListSetImmediate(0);
    // Added after immediate mode is off but with the state still set, so this record carries attr
    // too. Its depth of 3 sorts it behind both immediate records in list A.
    xgDrawListAdd(m_List, Node("entry", 3.0f));
    EXPECT_EQ(m_List->m_Records[0].attr, &attr);
    EXPECT_EQ(m_List->m_Records[0].immediate, 1);
    EXPECT_EQ(m_List->m_Records[2].immediate, 0);
    Sort();
    xgDrawListDrawFirst(m_List, 0.0f, 1);
    // Each immediate record resets the stages; the env's attribute cache is
    // dropped after it so the next entry applies its block again.
    EXPECT_EQ(m_Recorder.Count("glColorMask"), 2u);
    EXPECT_EQ(env->lastAttr, &attr);  // applied again by the last (non-immediate) record
    EXPECT_EQ(scnSpriteIsInvalid(), 1);
    // The draw list still holds the env's address, so it is detached before the delete.
    xgDrawListSetEnv(nullptr);
    delete env;
}

}  // namespace
