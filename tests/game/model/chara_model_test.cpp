// Motion channels and the character model over the sample character banks
// (shared bank 160 and a fighter bank), models without GL buffers.
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/model/chara_model.h"
#include "game/util/game_math.h"
#include "game/model/model_obj.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xgld_math.h"
#include "tests/game/bank/bank_fixture.h"
#include "tools/sample_chara.h"

namespace {

using testing::HasSubstr;

constexpr int32_t kShared = SAMPLE_SHARED_BANK;
constexpr int32_t kFighter = SAMPLE_FIGHTER_BANK;
// Node 5 has no counterpart on the retarget skeleton.
const int32_t kNodeMap[SAMPLE_CHARA_NODES] = {0, 1, 2, 3, 4, MOTION_NODE_UNMAPPED};

// Returns a fresh descriptor by value, so a test can spoil single fields of its own copy without
// touching the others. The node map is held by pointer; kNodeMap is static and outlives the models
// built from it, and a test that swaps in its own map has to keep that array alive as long.
SCharaModelDesc Desc() {
    SCharaModelDesc d{};
    // Part i comes from model entry i of the fighter bank, while the three parts share one morph
    // model and one morph target.
    for (int i = 0; i < 3; ++i) {
        d.parts[i][0] = kFighter;
        d.parts[i][1] = i;
        d.morphModels[i][0] = kFighter;
        d.morphModels[i][1] = SAMPLE_FIGHTER_MORPH_MODEL;
        d.morphTargets[i][0] = kFighter;
        d.morphTargets[i][1] = SAMPLE_FIGHTER_MORPH_TARGET;
    }
    d.rootNode = 0;
    d.yawMeasureNode = 1;
    d.yawCorrectNode = 1;
    // Nodes 4 and 5 are the ones BuildsFromTheDescriptor expects to find shown in a single part;
    // node 5 is also the morph node below.
    d.firstNode = 4;
    d.lastNode = 6;
    d.extraA[0] = d.extraB[0] = kFighter;
    d.extraA[1] = d.extraB[1] = 0;
    d.retarget[0] = kShared;
    d.retarget[1] = 0;
    d.nodeMap = kNodeMap;
    d.nodeMapLength = SAMPLE_CHARA_NODES;
    d.morphNode = 5;
    return d;
}

// The first field is the loop count: 1 plays through once and holds the end frame, 0 repeats
// without end. Bank and entry follow, so kRunOnce and kRunLoop name the same motion data.
const SMotionRef kRunOnce{1, kShared, SAMPLE_MOTION_RUN};
const SMotionRef kRunLoop{0, kShared, SAMPLE_MOTION_RUN};
const SMotionRef kWave{0, kFighter, SAMPLE_FIGHTER_WAVE};
const SMotionRef kShoot{1, kShared, SAMPLE_MOTION_SHOOT};
const SMotionRef kHide{1, kShared, SAMPLE_MOTION_HIDE};

// Puts both sample banks on disk and loads them through the real bank path before each test. The
// models are locals of the test bodies, so they are gone before TearDown releases the banks they
// draw on.
class CharaModelTest : public BankTest {
protected:
    // The order matters: the files must exist before the banks are requested, and the requests
    // need frames to run before the banks are ready. A failed ASSERT here makes gtest skip the
    // test body.
    void SetUp() override {
        BankTest::SetUp();
        ToolBankWriter shared, fighter;
        ASSERT_TRUE(ToolSampleCharaBank160(&shared, true));
        ASSERT_TRUE(ToolSampleFighterBank(&fighter, true));
        WriteBank(CDataBank::GetFileName(kShared), shared);
        WriteBank(CDataBank::GetFileName(kFighter), fighter);
        CDataBank::Request("test", kShared);
        CDataBank::Request("test", kFighter);
        RunFrames();
        ASSERT_TRUE(CDataBank::IsReady(kShared));
        ASSERT_TRUE(CDataBank::IsReady(kFighter));
        // Drops what loading printed, so that tests which examine the output see only their own
        // messages.
        TakePrinted();
    }
    // Gives back the two requests under the same name they were made with, before the base fixture
    // is torn down.
    void TearDown() override {
        CDataBank::Release("test", kShared);
        CDataBank::Release("test", kFighter);
        BankTest::TearDown();
    }
    // Steps the model until channel c has run n frames (at speed 1).
    static void Frames(CCharaModel* m, int n) {
        for (int i = 0; i < n; ++i) m->Update();
    }
};

TEST_F(CharaModelTest, BuildsFromTheDescriptor) {
    CCharaModel model(Desc());
    EXPECT_EQ(model.GetNodeCount(), int32_t(SAMPLE_CHARA_NODES));
    for (int32_t c = 0; c < MOTION_CHANNEL_COUNT; ++c) {
        EXPECT_EQ(model.GetChannelNodeCount(c), int32_t(SAMPLE_CHARA_NODES));
        EXPECT_TRUE(model.IsChannelFree(c));
        EXPECT_TRUE(model.IsMotionEnd(c));  // a free channel counts as ended
        // Root mode 2 is the default after construction; tests that need the root motion left in
        // the pose call SetRootMode(0) first.
        EXPECT_EQ(model.GetChannel(c)->rootMode, 2);
    }
    EXPECT_NE(model.GetPart(2), nullptr);
    EXPECT_NE(model.GetMorphObject(0), nullptr);
    // Nodes 4 and 5 are shown only in part 0; node 5, the morph node, draws
    // its morph with part 0.
    for (int32_t node : {4, 5}) {
        EXPECT_FALSE(model.GetPart(0)->nodeFlags[node] & XG_NODE_FLAG_HIDDEN);
        EXPECT_TRUE(model.GetPart(1)->nodeFlags[node] & XG_NODE_FLAG_HIDDEN);
        EXPECT_TRUE(model.GetPart(2)->nodeFlags[node] & XG_NODE_FLAG_HIDDEN);
    }
    EXPECT_EQ(model.GetMorphPart(), 0);
    // Showing node 5 in part 1 also hides it in part 0, and the morph part follows because node 5
    // is the morph node.
    model.SetPartVisible(5, 1);
    EXPECT_EQ(model.GetMorphPart(), 1);
    EXPECT_TRUE(model.GetPart(0)->nodeFlags[5] & XG_NODE_FLAG_HIDDEN);
    EXPECT_FALSE(model.GetPart(1)->nodeFlags[5] & XG_NODE_FLAG_HIDDEN);
    // A sound descriptor must build without a message; BadDescriptorNodesAreLeftOut covers the
    // opposite case.
    EXPECT_EQ(TakePrinted(), "");
}

TEST_F(CharaModelTest, PlayRecordOfAWorkedMotion) {
    CCharaModel model(Desc());
    SMotionPlay play;
    ASSERT_EQ(model.MakeMotionPlay(&play, kRunOnce), 1);
    EXPECT_EQ(play.bank, kShared);
    EXPECT_EQ(play.entry, SAMPLE_MOTION_RUN);
    EXPECT_EQ(play.loopCount, 1);
    EXPECT_FLOAT_EQ(play.startPosition[2], 0.0f);
    // The run moves the root half a unit a frame along z, so its 20 frames end at 20 x 0.5 = 10.
    EXPECT_FLOAT_EQ(play.endPosition[2], 10.0f);
    EXPECT_FLOAT_EQ(play.endPosition[3], 1.0f);
    // Frames 0 to 19, half a unit each: 0.1 + 19 x 0.5.
    EXPECT_NEAR(play.pathLength, 9.6f, 1e-4f);
    // The head turns a quarter turn over 20 frames; the sum telescopes to
    // the yaw at frame 19.
    EXPECT_NEAR(play.yawSum, 16384 * 19 / 20, 2);
    EXPECT_NEAR(play.endYaw, 16384, 2);
    EXPECT_EQ(play.startYaw, 0);

    // A reference to bank 0, entry 0 stands for no motion: the call returns 0, but the record is
    // still usable, with a null motion and a position whose w is 1.
    SMotionPlay none;
    EXPECT_EQ(model.MakeMotionPlay(&none, SMotionRef{0, 0, 0}), 0);
    EXPECT_EQ(none.motion, nullptr);
    EXPECT_FLOAT_EQ(none.startPosition[3], 1.0f);
}

TEST_F(CharaModelTest, LoopCountOneHoldsTheEndFrame) {
    CCharaModel model(Desc());
    model.PlayMotion(kRunOnce, 0);
    EXPECT_TRUE(model.IsMotionChanged());
    EXPECT_TRUE(model.IsPlaying(kRunOnce));
    Frames(&model, 19);
    EXPECT_FLOAT_EQ(model.GetFrame(0), 19.0f);
    EXPECT_FALSE(model.IsMotionEnd(0));
    // The 20th step reaches the end: the loop is counted and the speed drops to 0, which is what
    // keeps the later updates on frame 20.
    Frames(&model, 1);
    EXPECT_FLOAT_EQ(model.GetFrame(0), 20.0f);
    EXPECT_EQ(model.GetLoopCount(0), 1);
    EXPECT_FLOAT_EQ(model.GetSpeed(0), 0.0f);
    EXPECT_TRUE(model.IsMotionEnd(0));
    Frames(&model, 3);
    EXPECT_FLOAT_EQ(model.GetFrame(0), 20.0f);
    // Holding the end frame is not a wrap, so HasLooped stays false although the loop count is 1.
    EXPECT_FALSE(model.HasLooped(0));
}

TEST_F(CharaModelTest, EndlessLoopWrapsOnceAndKeepsTheDelta) {
    CCharaModel model(Desc());
    model.SetRootMode(0);
    model.PlayMotionAt(kRunLoop, 17.0f, 0);
    Frames(&model, 2);
    EXPECT_FLOAT_EQ(model.GetFrame(0), 19.0f);
    const float before = model.GetRootDelta()[2];
    EXPECT_NEAR(before, 0.5f, 1e-5f);
    // Passing the end (20) by 3.5 frames.
    model.SetSpeed(4.5f, 0);
    model.Update();
    EXPECT_FLOAT_EQ(model.GetFrame(0), 3.5f);
    EXPECT_TRUE(model.HasLooped(0));
    EXPECT_EQ(model.GetLoopCount(0), 1);
    // Across the wrap the root jumps from z 9.5 back to 1.75. The model repeats the previous delta
    // instead of reporting that jump, which would throw a character backwards. The position itself
    // is the new one, 3.5 x 0.5.
    EXPECT_FLOAT_EQ(model.GetRootDelta()[2], before);
    EXPECT_NEAR(model.GetRootPosition()[2], 1.75f, 1e-5f);
    model.SetSpeed(1.0f, 0);
    model.Update();
    // The flag describes the latest update only, so the next step without a wrap clears it.
    EXPECT_FALSE(model.HasLooped(0));
    EXPECT_NEAR(model.GetRootDelta()[2], 0.5f, 1e-5f);
}

// Checks how each root mode splits the root's movement between the pose and the reported values.
// Mode 0 leaves y and z in the pose, mode 1 takes out z but keeps y, and mode 2 moves y out into
// the reported height.
TEST_F(CharaModelTest, RootModes) {
    struct Case {
        int32_t mode;
        SMotionRef ref;
        float frames;
        float poseY;   // root y left in channel 0's pose
        float height;  // reported root height
        float deltaY;  // reported delta y
        float poseZ;   // root z left in the pose
    };
    // The hide motion lowers the root by 0.1 a frame, giving -0.5 at frame 5. The run advances z
    // by 0.5 a frame, giving 2.0 at frame 4.
    const Case cases[] = {
        {0, kHide, 5, -0.5f, 0.0f, -0.1f, 0.0f},  // mode 0 reports no height
        {1, kHide, 5, -0.5f, 0.0f, 0.0f, 0.0f},   {2, kHide, 5, 0.0f, -0.5f, -0.1f, 0.0f},
        {0, kRunOnce, 4, 0.0f, 0.0f, 0.0f, 2.0f}, {1, kRunOnce, 4, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " entry " << c.ref.entry);
        // A new model for each row keeps the root state of one case out of the next.
        CCharaModel model(Desc());
        model.SetRootMode(c.mode);
        model.PlayMotion(c.ref, 0);
        Frames(&model, static_cast<int>(c.frames));
        const XggldPoseEntry& root = model.GetChannel(0)->pose->pose.Get()[0];
        EXPECT_NEAR(root.translate[1], c.poseY, 1e-5f);
        EXPECT_NEAR(root.translate[2], c.poseZ, 1e-5f);
        EXPECT_NEAR(model.GetRootHeight(), c.height, 1e-5f);
        EXPECT_NEAR(model.GetRootDelta()[1], c.deltaY, 1e-5f);
    }
}

// Channel 7 holds the snapshot of the old pose and is blended over channel 0 with a falling
// weight. A fade has to be asked for after the play, because PlayMotion on channel 0 cancels one
// already set.
TEST_F(CharaModelTest, CrossFadeFollowsASineFromTheSnapshot) {
    CCharaModel model(Desc());
    model.AddDefaultCombine();
    model.PlayMotion(kWave, 0);
    // Brings the arm, node 3, away from its rest rotation, so that the snapshot can be told from
    // the start of the run.
    Frames(&model, 20);
    model.CrossFade(10.0f);
    // A play on channel 0 takes the snapshot and cancels the fade.
    model.PlayMotion(kRunLoop, 0);
    EXPECT_EQ(model.GetCrossFadeMode(), 0);
    EXPECT_FLOAT_EQ(model.GetCrossFadeTime(), 0.0f);
    const XggldPoseEntry& snapshotArm = model.GetChannel(7)->pose->pose.Get()[3];
    // A quaternion with w equal to 1 is no rotation; a different w shows that the snapshot kept
    // the wave's pose.
    EXPECT_NE(snapshotArm.rotate[3], 1.0f);  // the wave's raised arm
    model.CrossFade(10.0f);
    EXPECT_FLOAT_EQ(model.GetCrossFadeTime(), 10.0f);
    for (int frame = 1; frame <= 10; ++frame) {
        model.Update();
        const float t = float(10 - frame) / 10.0f;
        SCOPED_TRACE(frame);
        EXPECT_EQ(model.GetChannel(7)->combineMode, 1);
        // The weight is the sine of the remaining share of a quarter turn: at frame 5 sin(0.5 x
        // 1.5708) = 0.707, at frame 10 exactly 0. The fade is still active at that zero weight and
        // ends one update later.
        EXPECT_NEAR(model.GetChannel(7)->weight, std::sin(t * 1.5707964f), 2e-3f);
    }
    model.Update();  // remaining below 0: the fade ends
    EXPECT_EQ(model.GetCrossFadeMode(), 0);
    EXPECT_EQ(model.GetChannel(7)->combineMode, 0);

    // A length of 0 or less runs one frame.
    for (float n : {0.0f, -3.0f}) {
        // The time becomes 1 for both lengths, so the first update brings the weight to 0 and the
        // second ends the fade.
        model.CrossFadeEx(1, n);
        EXPECT_FLOAT_EQ(model.GetCrossFadeTime(), 1.0f);
        model.Update();
        EXPECT_FLOAT_EQ(model.GetChannel(7)->weight, 0.0f);
        model.Update();
        EXPECT_EQ(model.GetCrossFadeMode(), 0);
    }
}

TEST_F(CharaModelTest, SharedMotionsKeepUnmappedNodesAtRest) {
    CCharaModel model(Desc());
    // Node 5 turns under the fighter's own motions only when mapped: the
    // shoot motion turns node 2 (mapped); node 5 keeps its rest rotation.
    model.PlayMotion(kShoot, 0);
    Frames(&model, 8);
    const XggldPoseEntry* pose = model.GetChannel(0)->pose->pose.Get();
    // The z part of a quaternion is the sine of half the angle: an eighth turn is pi/4, hence
    // sin(pi/8) = 0.383.
    EXPECT_NEAR(pose[2].rotate[2], std::sin(3.14159265f / 8.0f), 1e-3f);  // an eighth turn about z
    XggldPoseEntry rest[SAMPLE_CHARA_NODES];
    xggldModelInitPose(rest, model.GetChannel(0)->skeleton->GetModelData());
    // Compared byte for byte, not within a tolerance: an unmapped node must keep the rest entry
    // itself, not a recomputed value close to it.
    EXPECT_EQ(std::memcmp(&pose[5], &rest[5], sizeof rest[5]), 0);
}

// Runs the modes on one model in turn: 2 adds, 1 blends by weight and 3 overrides. Each step
// builds on the channel state left by the one before, so their order cannot be changed freely.
TEST_F(CharaModelTest, CombinationModes) {
    CCharaModel model(Desc());
    model.SetRootMode(0);
    model.PlayMotion(kRunLoop, 0);
    // Additive: channel 1 at its start frame adds nothing.
    model.PlayMotion(kShoot, 1);
    // Speed 0 holds channel 1 on its start frame, so even at full weight its additive share is
    // nothing.
    model.SetSpeed(0.0f, 1);
    model.SetCombineMode(2, 1);
    model.SetWeight(1.0f, 1);
    model.AddCombine(0, 1);
    Frames(&model, 4);
    // The reference: the same run stepped equally far, with no combination at all.
    CCharaModel alone(Desc());
    alone.SetRootMode(0);
    alone.PlayMotion(kRunLoop, 0);
    Frames(&alone, 4);
    // This pointer is taken once and read again after the later updates, so the test relies on
    // channel 0's pose staying at the same address.
    const XggldPoseEntry* a = model.GetChannel(0)->pose->pose.Get();
    const XggldPoseEntry* b = alone.GetChannel(0)->pose->pose.Get();
    for (uint32_t n = 0; n < SAMPLE_CHARA_NODES; ++n) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[n].translate[i], b[n].translate[i], 1e-5f) << n;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[n].rotate[i], b[n].rotate[i], 1e-5f) << n;
    }
    // Blend by half toward channel 2 held at frame 8 of the shoot motion,
    // with node 2 masked out: node 2 keeps channel 0's rotation.
    model.ClearCombineList();
    model.PlayMotionAt(kShoot, 8.0f, 2);
    model.SetSpeed(0.0f, 2);
    model.SetCombineMode(1, 2);
    model.SetWeight(0.5f, 2);
    // Clears the mask flag of node 2 on channel 2; the value comes first and the channel last.
    model.SetBoneMaskEntry(0, 2, 2);
    model.AddCombine(0, 2);
    model.Update();
    EXPECT_NEAR(a[2].rotate[2], 0.0f, 1e-5f);
    // Override copies every flagged node whole.
    model.SetBoneMask(1, 2);
    model.SetCombineMode(3, 2);
    model.Update();
    EXPECT_NEAR(a[2].rotate[2], std::sin(3.14159265f / 8.0f), 1e-3f);
    // Blend again without the mask: half way.
    model.SetCombineMode(1, 2);
    model.Update();
    // Half of the eighth turn is pi/8, whose half angle gives sin(pi/16) = 0.195. The wider
    // tolerance leaves room for the way the blend interpolates.
    EXPECT_NEAR(a[2].rotate[2], std::sin(3.14159265f / 16.0f), 2e-3f);
}

TEST_F(CharaModelTest, CombinationListAndChannelsAreGuarded) {
    CCharaModel model(Desc());
    // The same pair is accepted again and again: duplicates are not merged, and each takes one of
    // the 16 places.
    for (int i = 0; i < MOTION_COMBINE_CAPACITY; ++i) EXPECT_EQ(model.AddCombine(0, 7), 1);
    EXPECT_EQ(model.AddCombine(0, 1), 0);
    // The second refusal is there for the check at the end that the message is printed only once.
    EXPECT_EQ(model.AddCombine(0, 1), 0);
    EXPECT_EQ(model.GetCombineCount(), MOTION_COMBINE_CAPACITY);
    EXPECT_EQ(model.AddCombine(8, 0), 0);
    model.PlayMotion(kRunOnce, 8);
    model.SetSpeed(2.0f, -1);
    EXPECT_EQ(model.GetChannel(8), nullptr);
    // A channel out of range reports false, unlike a valid free channel, which counts as ended.
    EXPECT_FALSE(model.IsMotionEnd(9));
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("holds 16 pairs"));
    EXPECT_THAT(printed, HasSubstr("channels are 0 to 7"));
    // Printed once each.
    EXPECT_EQ(printed.find("holds 16 pairs"), printed.rfind("holds 16 pairs"));
}

TEST_F(CharaModelTest, MissingOrWrongMotionEntriesPlayNothing) {
    CCharaModel model(Desc());
    model.PlayMotion(SMotionRef{0, kShared, 40}, 0);                     // no such entry
    model.PlayMotion(SMotionRef{0, kFighter, SAMPLE_FIGHTER_PART0}, 0);  // a model
    model.PlayMotion(SMotionRef{0, 0, 0}, 0);                            // no motion
    EXPECT_TRUE(model.IsChannelFree(0));
    // A refused play must leave no trace: the channel stays free and no change of motion is
    // signalled.
    EXPECT_FALSE(model.IsMotionChanged());
    model.Update();
    EXPECT_THAT(TakePrinted(), HasSubstr("holds no motion"));
}

// Indices outside the skeleton are reported and replaced, map entries by MOTION_NODE_UNMAPPED and
// the root and yaw nodes by -1. The model stays usable.
TEST_F(CharaModelTest, BadDescriptorNodesAreLeftOut) {
    const int32_t badMap[SAMPLE_CHARA_NODES] = {0, 1, 2, 99, -4, MOTION_NODE_UNMAPPED};
    SCharaModelDesc d = Desc();
    d.nodeMap = badMap;
    d.rootNode = 17;
    d.yawMeasureNode = -3;
    CCharaModel model(d);
    EXPECT_THAT(TakePrinted(), HasSubstr("is not a node of the skeleton"));
    const SMotionChannel* ch = model.GetChannel(0);
    EXPECT_EQ(ch->nodeMap[3], MOTION_NODE_UNMAPPED);
    EXPECT_EQ(ch->nodeMap[4], MOTION_NODE_UNMAPPED);
    EXPECT_EQ(ch->rootNode, -1);
    EXPECT_EQ(ch->yawMeasureNode, -1);
    model.PlayMotion(kRunLoop, 0);
    Frames(&model, 5);
    // Without a root or yaw node there is no movement to report, but the motion's frames still
    // advance.
    EXPECT_FLOAT_EQ(model.GetRootDelta()[2], 0.0f);
    EXPECT_EQ(model.GetYawDelta(), 0);
    EXPECT_FLOAT_EQ(model.GetFrame(0), 5.0f);
}

TEST_F(CharaModelTest, YawIsReportedAndTakenOutOfThePose) {
    SCharaModelDesc d = Desc();
    d.yawCorrectNode = -1;  // measured only
    CCharaModel model(d);
    TakePrinted();
    model.PlayMotion(kRunLoop, 0);
    EXPECT_EQ(model.GetYawDelta(), 0);
    Frames(&model, 1);
    EXPECT_EQ(model.GetYawDelta(), 0);  // the started frame measures only
    Frames(&model, 1);
    // From the second step on, the delta is the turn between two frames, 16384 / 20 = 819, while
    // GetYaw gives the angle reached, 1638 at frame 2.
    EXPECT_NEAR(model.GetYawDelta(), 16384 / 20, 2);
    EXPECT_NEAR(model.GetYaw(), 16384 * 2 / 20, 2);
    // The difference takes the short way round the 65536 units of a turn: 100 + 65536 - 65000 =
    // 636, with the sign giving the direction.
    EXPECT_EQ(AngleDiff(65000, 100), 636);
    EXPECT_EQ(AngleDiff(100, 65000), -636);
}

TEST_F(CharaModelTest, StreamerPlaysItsRecordsInTurn) {
    CCharaModel model(Desc());
    CMotionStreamer streamer(&model);
    const SMotionRef list[3] = {kHide, kShoot, kHide};
    EXPECT_EQ(streamer.AddList(3, list), 3);
    streamer.Restart();
    int32_t starts[3] = {-1, -1, -1};
    // The limit of 60 only keeps a streamer that never finishes from hanging the test; the three
    // motions need 10 + 16 + 10 frames.
    for (int frame = 0; frame < 60 && !streamer.IsFinished(); ++frame) {
        // The streamer runs before the model, so it sees an ended motion at the start of the next
        // frame and starts the following record there, without an idle frame between.
        streamer.Update();
        // Notes the first frame on which each record is current. The index must stay within 0 to 2
        // even on the update that finishes the list, as it is used on both arrays.
        if (starts[streamer.GetIndex()] < 0) starts[streamer.GetIndex()] = frame;
        EXPECT_TRUE(model.IsPlaying(list[streamer.GetIndex()]));
        model.Update();
    }
    EXPECT_TRUE(streamer.IsFinished());
    // hide ends after 10 frames, shoot after 16.
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 10);
    EXPECT_EQ(starts[2], 26);
    // Three records are already in, so this fills the remaining places up to 8; the next Add is
    // refused.
    for (int i = 3; i < MOTION_STREAMER_CAPACITY; ++i) EXPECT_EQ(streamer.Add(kHide), 1);
    EXPECT_EQ(streamer.Add(kHide), 0);
    EXPECT_EQ(streamer.GetRecordCount(), MOTION_STREAMER_CAPACITY);
    EXPECT_THAT(TakePrinted(), HasSubstr("holds 8 records"));
}

TEST_F(CharaModelTest, MorphPlaysAndHolds) {
    CCharaModel model(Desc());
    EXPECT_TRUE(model.IsMorphEnd());
    model.PlayMorph(SMotionRef{1, kFighter, SAMPLE_FIGHTER_MORPH_MOTION});
    EXPECT_FALSE(model.IsMorphEnd());
    Frames(&model, 4);
    EXPECT_FLOAT_EQ(model.GetMorphFrame(), 4.0f);
    // 4 + 8 = 12 updates pass the morph's end, and with a loop count of 1 it holds at frame 10.
    Frames(&model, 8);
    EXPECT_TRUE(model.IsMorphEnd());
    EXPECT_FLOAT_EQ(model.GetMorphFrame(), 10.0f);
}

TEST_F(CharaModelTest, SkeletonFollowsChannelZero) {
    CCharaModel model(Desc());
    // Mode 0 leaves the root translation in the pose, where the skeleton's matrices can show it.
    model.SetRootMode(0);
    model.PlayMotion(kWave, 0);
    Frames(&model, 10);
    // Root x is 1 at frame 10 of the wave; the skeleton's node 0 shows it.
    ASSERT_NE(model.GetNodeMatrix(0), nullptr);
    // Elements 12 to 14 of these matrices are the translation, so index 12 is x.
    EXPECT_NEAR(model.GetNodeMatrix(0)[12], 1.0f, 1e-5f);
    // The node count itself is one past the last index and gives null.
    EXPECT_EQ(model.GetNodeMatrix(SAMPLE_CHARA_NODES), nullptr);
    model.Reset();
    EXPECT_TRUE(model.IsChannelFree(0));
    EXPECT_FLOAT_EQ(model.GetAlpha(), 1.0f);
}

// A model whose parts come from an unloaded bank must accept the usual calls: it has no nodes,
// plays refuse to start, and updating and drawing do nothing.
TEST_F(CharaModelTest, WithoutItsBanksNothingIsPlayedOrPosed) {
    SCharaModelDesc d = Desc();
    for (auto& part : d.parts) part[0] = 300;  // a bank nobody requested
    CCharaModel model(d);
    EXPECT_EQ(model.GetNodeCount(), 0);
    EXPECT_EQ(model.GetChannelNodeCount(0), 0);
    EXPECT_EQ(model.GetNodeMatrix(0), nullptr);
    model.AddDefaultCombine();
    model.PlayMotion(kRunLoop, 0);
    model.CrossFade(5.0f);
    for (int i = 0; i < 3; ++i) model.Update();
    EXPECT_TRUE(model.IsChannelFree(0));
    float world[16];
    xggldMatIdentity(world);
    model.Draw(world);  // no render layers: nothing
}

// --- Model object ----------------------------------------------------------------

using ModelObjTest = CharaModelTest;

// Until the switch the old motion stays the main one and the new one is mixed in by weight; then
// the new motion takes over the main slot. A blend of one frame or less switches on the first
// update.
TEST_F(ModelObjTest, BlendSwitchesAfterItsFrames) {
    struct Case {
        float frames;
        int updates;  // until the switch
    };
    for (const Case c : {Case{0.5f, 1}, Case{1.0f, 1}, Case{10.0f, 10}}) {
        SCOPED_TRACE(c.frames);
        CModelObj obj;
        obj.Load(kFighter, 0);
        ASSERT_NE(obj.GetObject(), nullptr);
        obj.PlayMotion(kShared, SAMPLE_MOTION_IDLE);
        // Any frame other than 3 will do here: it shows below that the switch sets the blend's
        // start frame instead of carrying this one on.
        obj.SetFrame(12.0f);
        obj.BlendMotion(kShared, SAMPLE_MOTION_RUN, c.frames, 3.0f);
        EXPECT_TRUE(obj.IsBlending());
        EXPECT_EQ(obj.GetMotionEntry(), SAMPLE_MOTION_RUN);
        for (int i = 1; i < c.updates; ++i) {
            obj.Update();
            EXPECT_TRUE(obj.IsBlending());
            // The weight grows linearly, for example 3 / 10 after the third of ten updates.
            EXPECT_NEAR(obj.GetObject()->block.blendWeight, float(i) / c.frames, 1e-5f);
        }
        obj.Update();
        EXPECT_FALSE(obj.IsBlending());
        EXPECT_EQ(obj.GetObject()->block.motion, CDataBank::GetEntry(kShared, SAMPLE_MOTION_RUN));
        EXPECT_EQ(obj.GetObject()->block.blendMotion, nullptr);
        EXPECT_FLOAT_EQ(obj.GetFrame(), 3.0f);  // restarts at the blend start frame
    }
}

TEST_F(ModelObjTest, FramesLoopOrStop) {
    CModelObj obj;
    obj.Load(kFighter, 0);
    obj.PlayMotion(kShared, SAMPLE_MOTION_IDLE);  // end frame 30
    obj.SetLoop(1);
    obj.SetFrame(29.5f);
    obj.SetSpeed(1.5f);
    obj.Update();
    // 29.5 + 1.5 = 31, which wraps past the end at 30 to frame 1.
    EXPECT_FLOAT_EQ(obj.GetFrame(), 1.0f);
    // Without loop the frame stops at the end; the end is reached exactly.
    obj.SetLoop(0);
    obj.SetFrame(28.0f);
    obj.SetSpeed(1.0f);
    obj.Update();
    EXPECT_FALSE(obj.IsMotionEnd());
    obj.Update();
    // The updates go 28 to 29, 29 to 30, and this third one is held at 30.
    obj.Update();
    EXPECT_FLOAT_EQ(obj.GetFrame(), 30.0f);
    EXPECT_TRUE(obj.IsMotionEnd());
    // End mode 1: the last usable frame is end - 1.
    obj.SetEndMode(1);
    EXPECT_FLOAT_EQ(obj.GetEndFrame(), 29.0f);
    obj.SetFrame(29.2f);
    // 29.2 lies past the new end of 29, so it counts as ended although the motion data runs to 30.
    EXPECT_TRUE(obj.IsMotionEnd());
    ASSERT_NE(obj.GetNodeMatrices(), nullptr);
    EXPECT_EQ(obj.GetNodeCount(), xgObjectGetNodeCount(obj.GetObject()));
    EXPECT_GT(obj.GetNodeCount(), 0);
    // After the release the getters answer with null, -1, false or 0 instead of touching the freed
    // object.
    obj.Release();
    EXPECT_EQ(obj.GetObject(), nullptr);
    EXPECT_EQ(obj.GetModelBank(), -1);
    EXPECT_FALSE(obj.IsMotionEnd());
    EXPECT_EQ(obj.GetNodeMatrices(), nullptr);
    EXPECT_EQ(obj.GetNodeCount(), 0);
}

TEST_F(ModelObjTest, NodeMatricesFollowTheMotion) {
    CModelObj obj;
    obj.Load(kFighter, 0);
    obj.PlayMotion(kFighter, SAMPLE_FIGHTER_WAVE);
    for (int i = 0; i < 10; ++i) obj.Update();
    // These matrices leave out the object's world matrix; GetNodeMatrix below combines the two,
    // giving x 1 from the motion and y 5 from the world.
    const float* nodes = obj.GetNodeMatrices();
    ASSERT_NE(nodes, nullptr);
    EXPECT_NEAR(nodes[12], 1.0f, 1e-5f);  // root x at frame 10
    float world[16], out[16];
    xggldMatIdentity(world);
    world[13] = 5.0f;
    obj.SetMatrix(world);
    obj.GetNodeMatrix(out, 0);
    EXPECT_NEAR(out[12], 1.0f, 1e-5f);
    EXPECT_NEAR(out[13], 5.0f, 1e-5f);
    float local[16];
    obj.GetNodeLocalMatrix(local, 0);
    EXPECT_NEAR(local[12], 1.0f, 1e-5f);
    // Without an object: the world matrix alone, an identity local matrix.
    CModelObj empty;
    empty.SetMatrix(world);
    empty.GetNodeMatrix(out, 3);
    EXPECT_FLOAT_EQ(out[13], 5.0f);
    empty.GetNodeLocalMatrix(local, 3);
    EXPECT_FLOAT_EQ(local[12], 0.0f);
    // Without a model the play and the update are ignored, so the frame stays at 0.
    empty.PlayMotion(kShared, SAMPLE_MOTION_RUN);
    empty.Update();
    EXPECT_FLOAT_EQ(empty.GetFrame(), 0.0f);
}

TEST_F(ModelObjTest, MissingEntriesLoadNothing) {
    CModelObj obj;
    obj.Load(kFighter, 9);  // no such model
    EXPECT_EQ(obj.GetObject(), nullptr);
    // The failed load above must not spoil the object: a valid load on it still succeeds.
    obj.Load(kFighter, 0);
    obj.PlayMotion(kFighter, SAMPLE_FIGHTER_PART1);  // a model, not a motion
    EXPECT_EQ(obj.GetObject()->block.motion, nullptr);
}

}  // namespace
