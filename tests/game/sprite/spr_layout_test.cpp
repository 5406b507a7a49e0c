/*
 * Checks sprite parts, single layouts, layout sets and the layout sequencer by their state,
 * without reading pixels. One generated bank feeds them all: a part, layout or set builds players
 * from its scenes and a texture list, and the sequencer then runs through a table of steps over
 * the entries of a set. The tests share one fixed frame delta of 1 and a global time scale, so
 * frame counts are exact. The part and the sequencer hold on to data they are given, so the
 * texture list must outlive the part, and the step tables must outlive their sequencers.
 */
#include <list>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/sprite/layout_seq.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "game/sprite/spr_part.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/layout_writer.h"
#include "tools/scne_writer.h"

namespace {

constexpr int32_t kBank = 90;
constexpr int32_t kLength = 30;  // frames of every animation of the range scenes
// Bank items: 0-11 quad scenes (two animations of kLength), 12 list, 13
// image, 14 the node scene, 15 a texture list's block as a wrong kind.
constexpr int32_t kNodeScene = 14;
// Has the same block tag as the scenes, so the tag cannot tell it apart; its contents have to be
// checked.
constexpr int32_t kWrongKind = 15;

constexpr uint32_t kRed = ToolRgba(255, 0, 0, 255);
constexpr uint32_t kHalfGrey = ToolRgba(128, 128, 128, 128);

// Node scene: layer 0 part 0 (id 1) moves x 0 to 60 over 60 frames and
// turns 90 degrees, with no scale curves (its defaults 2 and 3), node colour
// red and corner 2 half grey; its first child (part 1, id 2) sits at
// (5, 0) with a half-grey colour curve. Layer 1 has a part without a track.
ToolScneScene NodeScene() {
    ToolScneScene scene;
    ToolScneLayer layer;
    ToolScnePart root;
    root.id = 1;
    root.scaleX = 2.0f;
    root.scaleY = 3.0f;
    root.cellId = 100;
    // An index into the layer's parts, while the tracks below find their part by id. The child is
    // index 1 and id 2.
    root.firstChild = 1;
    ToolScnePart child;
    child.id = 2;
    child.x = 5.0f;
    child.cellId = 100;
    layer.parts = {root, child};
    ToolScneCell cell;
    cell.id = 100;
    cell.width = cell.height = 4;
    layer.cells = {cell};
    // No track names part id 9, so the node queries for this layer have nothing to answer with.
    ToolScneLayer bare;
    ToolScnePart lone;
    lone.id = 9;
    lone.cellId = 100;
    bare.parts = {lone};
    bare.cells = {cell};
    scene.layers = {layer, bare};
    ToolScneAnimation animation;
    animation.length = 60;
    ToolScneTrack t;
    // Curve 0 is x, 1 is y, 2 the angle, 5 the node colour and 9 the colour of the second corner.
    // At frame 30 this gives x 30, y 7 and 90 degrees.
    t.partId = 1;
    t.curves[0].keys = {ToolScneFloatKey(0, 0.0f), ToolScneFloatKey(60, 60.0f)};
    t.curves[1].keys = {ToolScneFloatKey(0, 7.0f)};
    t.curves[2].keys = {ToolScneFloatKey(0, 90.0f)};
    t.curves[5].keys = {ToolScneColorKey(0, kRed)};
    t.curves[9].keys = {ToolScneColorKey(0, kHalfGrey)};
    ToolScneTrack c;
    // Has no position curves, so the child keeps the x of 5 from its part.
    c.partId = 2;
    c.curves[5].keys = {ToolScneColorKey(0, kHalfGrey)};
    animation.tracks = {t, c};
    scene.animations = {animation};
    return scene;
}

class SprLayoutTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        ToolBankWriter bank;
        ASSERT_TRUE(ToolAddLayoutScenes(&bank, &desc, 12, 2, kLength));
        // The returned entry numbers are compared with the constants, so a change in what the tool
        // adds before them is noticed here and not as a wrong scene in some test.
        ASSERT_EQ(bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(NodeScene())), kNodeScene);
        ASSERT_EQ(bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({ToolScneTexture{}})), kWrongKind);
        desc.bank = kBank;
        WriteBank(CDataBank::GetFileName(kBank), bank);
        CDataBank::Request("test", kBank);
        // Works off the load at once; no frames have to be run before the bank is ready.
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(kBank));
        texList = SprNewTexList(kBank, desc.texListItem, desc.imageItem, "test");
        ASSERT_NE(texList, nullptr);
        part.Init();
    }
    void TearDown() override {
        // The part's player uses the texture list but the part does not own it, so the part is
        // released first and the list deleted after it.
        part.Release();
        delete texList;
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }

    ToolLayoutSetDesc desc;
    CScneTexList* texList = nullptr;
    CSprPart part;
};

TEST_F(SprLayoutTest, PartFinishesOnlyWithLoopOff) {
    ASSERT_EQ(part.Create(kBank, texList, 3, 1200), 1);
    EXPECT_EQ(part.player->GetPriority(), 1200);
    EXPECT_FALSE(part.player->IsLooping());
    // Loop off: finished from the frame at which the player clamps.
    for (int f = 1; f < kLength; ++f) {
        part.Advance();
        ASSERT_FALSE(part.IsFinished()) << f;
    }
    part.Advance();
    EXPECT_TRUE(part.IsFinished());
    EXPECT_EQ(part.GetFrame(), static_cast<float>(kLength));
    // Endless: never finished.
    ASSERT_EQ(part.SetLoop(1), 1);
    // Choosing an animation keeps the part's loop setting: the part stays endless here, and stays
    // without a loop further down.
    part.SetAnimation(1);
    for (int f = 0; f < 4 * kLength; ++f) {
        part.Advance();
        ASSERT_FALSE(part.IsFinished()) << f;
    }
    // A frame set at or past the end finishes at once (loop off).
    part.SetLoop(0);
    for (float frame : {static_cast<float>(kLength), kLength + 5.0f}) {
        // Going back to an animation's start also takes back the finished state.
        part.SetAnimation(0);
        ASSERT_FALSE(part.IsFinished());
        part.SetFrame(frame);
        EXPECT_TRUE(part.IsFinished()) << frame;
    }
}

TEST_F(SprLayoutTest, PausedPartKeepsItsFrameButRewinds) {
    ASSERT_EQ(part.Create(kBank, texList, 0, 5000), 1);
    part.SetFrame(10.0f);
    part.SetPaused(1);
    // The returned 1 says that the part has a player, not that the frame moved: a paused part
    // answers 1 to Advance and SetFrame and stays at frame 10.
    EXPECT_EQ(part.Advance(), 1);
    EXPECT_EQ(part.SetFrame(20.0f), 1);
    EXPECT_EQ(part.GetFrame(), 10.0f);
    EXPECT_EQ(part.SetAnimation(1), 1);
    EXPECT_EQ(part.GetFrame(), 0.0f);
    EXPECT_EQ(part.GetAnimation(), 1);
    part.SetPaused(0);
    part.Advance();
    EXPECT_EQ(part.GetFrame(), 1.0f);
    // The step follows the frame delta and the time scale.
    AppSetTimeScale(0.5f);
    // Half the time scale gives half a step, from 1 to 1.5.
    part.Advance();
    AppSetTimeScale(1.0f);
    EXPECT_EQ(part.GetFrame(), 1.5f);
}

TEST_F(SprLayoutTest, EmptyPartAnswersZero) {
    uint32_t colors[4] = {};
    xgMatrix m;
    // Run after each way in which the part becomes empty; a call on an empty part must answer 0
    // and not touch the missing player.
    auto expectEmpty = [&]() {
        EXPECT_EQ(part.player, nullptr);
        EXPECT_EQ(part.scene, nullptr);
        EXPECT_EQ(part.SetAnimation(1), 0);
        EXPECT_EQ(part.SetLoop(1), 0);
        EXPECT_EQ(part.Advance(), 0);
        EXPECT_EQ(part.SetFrame(3.0f), 0);
        EXPECT_EQ(part.GetFrame(), 0.0f);
        EXPECT_FALSE(part.IsFinished());
        EXPECT_EQ(part.Draw(nullptr), 0);
        EXPECT_EQ(part.SetPriority(1), 0);
        EXPECT_EQ(part.GetNodeMatrix(&m, 0), 0);
        EXPECT_EQ(part.GetNodeWorldMatrix(&m, 0), 0);
        EXPECT_EQ(part.GetNodeColor(colors, 0), 0);
        EXPECT_EQ(part.GetNodeColorInherited(colors, 0), 0);
        EXPECT_EQ(part.SetNodeColor(colors), 0);
        EXPECT_EQ(part.ClearNodeColor(), 0);
    };
    expectEmpty();
    // A null texture list empties a built part; its flags stay.
    ASSERT_EQ(part.Create(kBank, texList, 2, 5000), 1);
    // Visibility and pause belong to the part and not to its player, so they outlast the failed
    // Create that follows.
    part.SetVisible(0);
    part.SetPaused(1);
    EXPECT_EQ(part.Create(kBank, nullptr, 2, 5000), 0);
    expectEmpty();
    EXPECT_EQ(part.IsVisible(), 0);
    EXPECT_EQ(part.IsPaused(), 1);
    // An entry that is missing or no scene: refused with a message.
    TakePrinted();
    // In turn: a texture list in a block tagged like a scene, the image, a number past the bank's
    // last entry, and a negative one.
    for (int32_t item : {kWrongKind, desc.imageItem, 400, -1}) {
        EXPECT_EQ(part.Create(kBank, texList, item, 5000), 0) << item;
        expectEmpty();
    }
    EXPECT_NE(TakePrinted().find("holds no 2D scene"), std::string::npos);
    // Releasing is the exception to the zero answers: it succeeds on an empty part too.
    EXPECT_EQ(part.Release(), 1);
}

TEST_F(SprLayoutTest, InvisiblePartDrawsNothing) {
    ASSERT_EQ(part.Create(kBank, texList, 0, 5000), 1);
    EXPECT_EQ(part.Draw(nullptr), 1);
    part.SetVisible(0);
    EXPECT_EQ(part.Draw(nullptr), 0);
}

TEST_F(SprLayoutTest, NodeMatrixUsesPartDefaultsWithoutScaleCurves) {
    ASSERT_EQ(part.Create(kBank, texList, kNodeScene, 5000), 1);
    // Halfway through the 60 frames the x curve stands at 30.
    part.SetFrame(30.0f);
    xgMatrix m;
    ASSERT_EQ(part.GetNodeMatrix(&m, 0), 1);
    // T(30, 7) R(90) S(2, 3): x axis turned onto y scaled 2, y axis onto -x scaled 3.
    const float expect[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 30, 7, 0, 1};
    // Compared with a tolerance, because the cosine of 90 degrees does not come out as exactly 0
    // in float.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expect[i], 1e-3f) << i;
    // World: the child's (5, 0) through the parent's rotation and scale.
    ASSERT_EQ(part.GetNodeWorldMatrix(&m, 0), 1);
    // The child's (5, 0) is scaled by 2 to (10, 0), turned by 90 degrees to (0, 10) and moved by
    // (30, 7), which gives (30, 17).
    EXPECT_NEAR(m.m[12], 30.0f, 1e-3f);
    EXPECT_NEAR(m.m[13], 7.0f + 10.0f, 1e-3f);
    // Layer 1's part has no track; layers outside the scene do not exist.
    for (int32_t n : {1, 2, -1}) {
        EXPECT_EQ(part.GetNodeMatrix(&m, n), 0) << n;
        EXPECT_EQ(part.GetNodeWorldMatrix(&m, n), 0) << n;
    }
}

TEST_F(SprLayoutTest, NodeColorsModulate) {
    ASSERT_EQ(part.Create(kBank, texList, kNodeScene, 5000), 1);
    uint32_t c[4];
    ASSERT_EQ(part.GetNodeColor(c, 0), 1);
    // The corner colour is multiplied with the node colour. Only the second corner has a curve, so
    // the other three show the plain node red.
    const uint32_t redHalf = scneModulate(kHalfGrey, kRed);
    EXPECT_EQ(c[0], kRed);
    EXPECT_EQ(c[1], redHalf);
    EXPECT_EQ(c[2], kRed);
    EXPECT_EQ(c[3], kRed);
    ASSERT_EQ(part.GetNodeColorInherited(c, 0), 1);
    // The inherited colours are the same four, multiplied once more with the half grey of the
    // layer's first child.
    EXPECT_EQ(c[0], scneModulate(kRed, kHalfGrey));
    EXPECT_EQ(c[1], scneModulate(redHalf, kHalfGrey));
    EXPECT_EQ(part.GetNodeColor(c, 1), 0);
    EXPECT_EQ(part.GetNodeColorInherited(c, 5), 0);
}

TEST_F(SprLayoutTest, NodeColorOverrideLastsUntilTheNextEvaluation) {
    ASSERT_EQ(part.Create(kBank, texList, 0, 5000), 1);
    // Points at the player's own state, so the checks below see changes without asking again.
    const ScneQuad* quad = part.player->GetPartState(0);
    ASSERT_NE(quad, nullptr);
    const uint32_t colors[4] = {1, 2, 3, 4};
    ASSERT_EQ(part.SetNodeColor(colors), 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(quad->vertexColors[k], colors[k]);
    // Evaluating the scene writes the corner colours anew, white here. An override therefore has
    // to be set after each Advance and before the draw that should show it.
    part.Advance();
    EXPECT_EQ(quad->vertexColors[0], 0xFFFFFFFFu);
    part.SetNodeColor(colors);
    // Puts white back at once, without waiting for the next evaluation.
    ASSERT_EQ(part.ClearNodeColor(), 1);
    for (uint32_t v : quad->vertexColors) EXPECT_EQ(v, 0xFFFFFFFFu);
    // The second argument is the index of the part, and 1 is already out of range.
    EXPECT_EQ(part.player->SetNodeColor(colors, 1), 0);  // the first layer has one part
}

TEST_F(SprLayoutTest, LayoutLoadsFromItsDescription) {
    CSprLayout layout;
    // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(layout.GetMatrix().m[i], i % 5 == 0 ? 1.0f : 0.0f);
    layout.Draw();  // empty: nothing
    // Scene 4 starting with animation 1, then animation 0 queued, priority 4500 and no loop.
    const CSprLayout::SInfo info{kBank, 4, desc.texListItem, desc.imageItem, 1, 0, 4500, 0};
    ASSERT_EQ(layout.Load(info), 1);
    CScneAnim* player = layout.GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAnimation(), 1);
    EXPECT_EQ(player->GetQueuedNext(), 0);
    EXPECT_FALSE(player->IsLooping());
    EXPECT_EQ(player->GetPriority(), 4500);
    EXPECT_EQ(layout.GetImage(), CDataBank::GetEntry(kBank, desc.imageItem));
    // The queued animation follows once the first one ends, then loops.
    for (int f = 0; f < kLength; ++f) player->Update(1.0f);
    EXPECT_EQ(player->GetAnimation(), 0);
    EXPECT_TRUE(player->IsLooping());

    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[12] = 40.0f;
    layout.SetMatrix(&m);
    // A null matrix is ignored: the one set before stays.
    layout.SetMatrix(nullptr);
    EXPECT_EQ(layout.GetMatrix().m[12], 40.0f);

    // Looping from the description, no queue.
    ASSERT_EQ(layout.Load(CSprLayout::SInfo{kBank, 4, desc.texListItem, desc.imageItem, 0, -1, 5000, 1}), 1);
    EXPECT_TRUE(layout.GetPlayer()->IsLooping());
    EXPECT_EQ(layout.GetPlayer()->GetQueuedNext(), -1);

    // A missing or wrong entry leaves it empty.
    TakePrinted();
    // The scene is good but the list entry holds a scene instead of a list, so nothing is built
    // and the player from the load before is gone.
    EXPECT_EQ(layout.Load(CSprLayout::SInfo{kBank, 4, kNodeScene, desc.imageItem, 0, -1, 5000, 0}), 0);
    EXPECT_EQ(layout.GetPlayer(), nullptr);
    // The other way round: the list is good and the scene is missing. The list must not be left
    // behind either.
    EXPECT_EQ(layout.Load(CSprLayout::SInfo{kBank, 99, desc.texListItem, desc.imageItem, 0, -1, 5000, 0}), 0);
    EXPECT_EQ(layout.GetScene(), nullptr);
    EXPECT_EQ(layout.GetTexList(), nullptr);
    EXPECT_NE(TakePrinted().find("not built"), std::string::npos);
    layout.Draw();
}

TEST_F(SprLayoutTest, LayoutSetOfARangeAndAnExtraItem) {
    std::vector<int32_t> priorities(12);
    // Priorities are looked up by item number, not by entry. Entry 10 holds item 11 and gets 111,
    // so the array needs 12 values for 11 entries.
    for (int i = 0; i < 12; ++i) priorities[i] = 100 + i;
    const int32_t extras[] = {11};
    const int32_t partAnims[] = {0, 5, 2};  // entry 1 names another item: a plain player
    CSprLayoutSet set;
    // The range takes in both ends, so items 0 to 9 make 10 entries, and the extra item follows as
    // entry 10.
    ASSERT_EQ(set.Load(CSprLayoutSet::SInfo{kBank, 0, 9, desc.texListItem, desc.imageItem, 1, -1, priorities.data(),
                                            extras, 1, partAnims, 3}),
              1);
    EXPECT_EQ(set.GetCount(), 11);
    EXPECT_EQ(set.GetRangeCount(), 10);
    EXPECT_EQ(set.GetFirst(), 0);
    for (int32_t i = 0; i < 11; ++i) {
        const CScneAnim* player = set.GetPlayer(i);
        ASSERT_NE(player, nullptr) << i;
        EXPECT_EQ(player->GetPriority(), 100 + (i < 10 ? i : 11)) << i;
        EXPECT_EQ(player->GetAnimation(), 1);
        EXPECT_TRUE(player->IsLooping());
        EXPECT_EQ(player->GetTexList(), set.GetTexList());
        // An entry gets the special player only where the array names the entry's own item: 0 and
        // 2 match, 5 at entry 1 does not, and entries past the array's three values are plain.
        EXPECT_EQ(dynamic_cast<const CSprPartAnim*>(player) != nullptr, i == 0 || i == 2) << i;
    }
    // Entry 10 holds item 11: its quad sits at x = 110.
    ASSERT_NE(set.GetPlayer(10)->GetPartState(0), nullptr);
    // The generated quads stand at x = 10 times the item number.
    EXPECT_EQ(set.GetPlayer(10)->GetPartState(0)->corners[0][0], 110.0f);
    EXPECT_EQ(set.GetPlayer(11), nullptr);
    EXPECT_EQ(set.GetEntry(-1), nullptr);
}

TEST_F(SprLayoutTest, LayoutSetRefusesBrokenDescriptions) {
    // Long enough for the items up to 13. The missing item 300 and the huge range lie beyond it.
    const int32_t priorities[16] = {};
    const int32_t below[] = {1};
    const int32_t missing[] = {300};
    // Each row breaks one thing in a description that is otherwise good. In the huge range the
    // count, last - first + 1, does not fit an int32_t.
    struct Case {
        const char* what;
        CSprLayoutSet::SInfo info;
    } cases[] = {
        {"last before first",
         {kBank, 5, 4, desc.texListItem, desc.imageItem, 0, -1, priorities, nullptr, 0, nullptr, 0}},
        {"negative first", {kBank, -1, 4, desc.texListItem, desc.imageItem, 0, -1, priorities, nullptr, 0, nullptr, 0}},
        {"extra before first",
         {kBank, 2, 4, desc.texListItem, desc.imageItem, 0, -1, priorities, below, 1, nullptr, 0}},
        {"no priorities", {kBank, 0, 4, desc.texListItem, desc.imageItem, 0, -1, nullptr, nullptr, 0, nullptr, 0}},
        {"no extra list", {kBank, 0, 4, desc.texListItem, desc.imageItem, 0, -1, priorities, nullptr, 2, nullptr, 0}},
        {"missing extra", {kBank, 0, 4, desc.texListItem, desc.imageItem, 0, -1, priorities, missing, 1, nullptr, 0}},
        {"range into the list",
         {kBank, 0, 13, desc.texListItem, desc.imageItem, 0, -1, priorities, nullptr, 0, nullptr, 0}},
        {"list not a list", {kBank, 0, 3, kNodeScene, desc.imageItem, 0, -1, priorities, nullptr, 0, nullptr, 0}},
        {"huge range",
         {kBank, 0, 0x7FFFFFFF, desc.texListItem, desc.imageItem, 0, -1, priorities, nullptr, 0, nullptr, 0}},
    };
    for (const Case& c : cases) {
        CSprLayoutSet set;
        const int32_t good[1] = {0};
        // The set is filled first, so the checks below prove that a refused load also drops what
        // was there before.
        ASSERT_EQ(set.Load(CSprLayoutSet::SInfo{kBank, 0, 0, desc.texListItem, desc.imageItem, 0, -1, good, nullptr, 0,
                                                nullptr, 0}),
                  1);
        // Throws away earlier output, so that the last check sees only what the refused load
        // prints.
        TakePrinted();
        EXPECT_EQ(set.Load(c.info), 0) << c.what;
        EXPECT_EQ(set.GetCount(), 0) << c.what;
        EXPECT_EQ(set.GetEntries(), nullptr) << c.what;
        EXPECT_EQ(set.GetTexList(), nullptr) << c.what;
        EXPECT_FALSE(TakePrinted().empty()) << c.what;
    }
}

// Adds a set of four entries, items 0 to 3, and a task system in which the sequencers run.
class LayoutSeqTest : public SprLayoutTest {
protected:
    void SetUp() override {
        SprLayoutTest::SetUp();
        const int32_t priorities[4] = {10, 11, 12, 13};
        ASSERT_EQ(set.Load(CSprLayoutSet::SInfo{kBank, 0, 3, desc.texListItem, desc.imageItem, 0, -1, priorities,
                                                nullptr, 0, nullptr, 0}),
                  1);
        system = new CGameTaskSystem;
        root = new CGameTask(system);
        stepper.AddSystem(system);
    }
    void TearDown() override {
        // The tasks work on the set's entries, so the system goes first; the set is a member and
        // lives until the fixture itself is destroyed.
        delete system;
        SprLayoutTest::TearDown();
    }
    TLayoutSeq* Make(const std::vector<TLayoutSeq::SStep>& steps, int32_t flags) {
        // Each sequencer keeps its own table for as long as it runs.
        const std::vector<TLayoutSeq::SStep>& table = tables.emplace_back(steps);
        // The entry count is passed along so that Create can refuse a step that names an entry
        // outside the set.
        return TLayoutSeq::Create(root, set.GetEntries(), table.data(), static_cast<int32_t>(table.size()), flags,
                                  set.GetCount());
    }
    static bool Finished(const ApTask* task) { return (task->GetStatus() & GAME_TASK_FINISHED) != 0; }

    CSprLayoutSet set;
    // A list does not move its elements when it grows, so the tables of running sequencers stay
    // where they are.
    std::list<std::vector<TLayoutSeq::SStep>> tables;
    CGameTaskSystem* system = nullptr;
    ApTask* root = nullptr;
    testkit::FrameStepper stepper;
};

TEST_F(LayoutSeqTest, PauseThenAnimationToItsEnd) {
    // A step is an entry, an animation and a number of frames. Entry -1 is a pause, and -1 frames
    // means until the animation has ended.
    TLayoutSeq* seq = Make({{-1, 0, 60}, {2, 1, -1}}, 0);
    ASSERT_NE(seq, nullptr);
    stepper.Step(1);
    EXPECT_NE(seq->GetStatus() & GAME_TASK_STARTED, 0u);
    // 60 frames of nothing.
    for (int f = 1; f < 60; ++f) {
        // The first frame only starts the pause, so after 60 frames in all it is still the current
        // step; frame 61 moves on and creates the item in that same frame.
        ASSERT_EQ(seq->GetCurrent(), 0) << f;
        ASSERT_EQ(seq->GetChild(), nullptr);
        stepper.Step(1);
    }
    EXPECT_EQ(seq->GetCurrent(), 0);
    stepper.Step(1);
    ASSERT_EQ(seq->GetCurrent(), 1);
    ASSERT_NE(seq->GetChild(), nullptr);
    EXPECT_EQ(seq->GetDuration(), -1);
    CScneAnim* player = set.GetPlayer(2);
    EXPECT_EQ(player->GetAnimation(), 1);
    // Looping has to be off, or the player would never stop at its last frame and the step would
    // not end.
    EXPECT_FALSE(player->IsLooping());
    // The item advances the entry one frame a frame; the step lasts to the last frame.
    int frames = 0;
    while (!Finished(seq) && frames < 200) {
        stepper.Step(1);
        ++frames;
    }
    EXPECT_EQ(frames, kLength);
    // A finished sequencer stands one past its last step and has no item left.
    EXPECT_EQ(seq->GetCurrent(), 2);
    EXPECT_EQ(seq->GetState(), 2);
    EXPECT_EQ(seq->GetChild(), nullptr);
    EXPECT_GE(player->GetFrame(), static_cast<float>(kLength));
}

TEST_F(LayoutSeqTest, LoopFlagStartsOverAndFixedStepsFollowTheDelta) {
    TLayoutSeq* seq = Make({{0, 0, 10}, {1, 0, 5}}, 1);
    ASSERT_NE(seq, nullptr);
    std::vector<int32_t> seen;
    for (int f = 0; f < 40; ++f) {
        stepper.Step(1);
        // Written after the frame, so seen[f] belongs to frame f + 1: step 0 fills frames 1 to 10,
        // step 1 frames 11 to 15, and frame 16 is back at step 0.
        seen.push_back(seq->GetCurrent());
        ASSERT_FALSE(Finished(seq));
    }
    // Frame 1 starts step 0; it ends when 10 frames have passed.
    EXPECT_EQ(seen[9], 0);
    EXPECT_EQ(seen[10], 1);
    EXPECT_EQ(seen[14], 1);
    EXPECT_EQ(seen[15], 0);
    // A time scale of 2 halves the step.
    AppSetTimeScale(2.0f);
    TLayoutSeq* fast = Make({{0, 0, 10}}, 0);
    int frames = 0;
    while (!Finished(fast) && frames < 100) {
        stepper.Step(1);
        ++frames;
    }
    AppSetTimeScale(1.0f);
    // One frame to start the step, then five frames of 2 to cover its 10.
    EXPECT_EQ(frames, 6);
}

TEST_F(LayoutSeqTest, BrokenTablesAreRefusedOrEndAtOnce) {
    TakePrinted();
    EXPECT_EQ(Make({{4, 0, 10}}, 0), nullptr);  // the set has entries 0 to 3
    // A null table with a step count is refused, while a null table with no steps is accepted
    // below.
    EXPECT_EQ(TLayoutSeq::Create(root, set.GetEntries(), nullptr, 2, 0), nullptr);
    EXPECT_NE(TakePrinted().find("not created"), std::string::npos);
    // No steps: finished in the first frame; a pause to "its end" ends at once.
    TLayoutSeq* empty = TLayoutSeq::Create(root, set.GetEntries(), nullptr, 0, 0);
    TLayoutSeq* pause = Make({{-1, 0, -1}}, 0);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(pause, nullptr);
    stepper.Step(1);
    EXPECT_TRUE(Finished(empty));
    EXPECT_EQ(empty->GetCurrent(), 0);
    EXPECT_TRUE(Finished(pause));
    // A pause has no animation whose end could be awaited, so it is passed in the first frame and
    // the index stands at 1.
    EXPECT_EQ(pause->GetCurrent(), 1);
}

TEST_F(LayoutSeqTest, ItemCopiesItsMatrix) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[13] = 9.0f;
    TLayoutSeqItem* item = TLayoutSeqItem::Create(root, set.GetEntries()[1], &m);
    ASSERT_NE(item, nullptr);
    // Changed after the item was created, to show that the item keeps its own 9 and not a pointer
    // to this matrix.
    m.m[13] = 0.0f;
    EXPECT_EQ(item->GetMatrix().m[13], 9.0f);
    // The player is shared with the set and not copied, so what the item does to it shows in the
    // set as well.
    EXPECT_EQ(item->GetPlayer(), set.GetPlayer(1));
    TLayoutSeqItem* plain = TLayoutSeqItem::Create(root, set.GetEntries()[1], nullptr);
    // Without a matrix the item starts with the identity.
    EXPECT_EQ(plain->GetMatrix().m[0], 1.0f);
    EXPECT_EQ(plain->GetMatrix().m[13], 0.0f);
}

}  // namespace
