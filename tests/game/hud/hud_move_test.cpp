// Operation guides: the match-end gate, the play-state gate (last pose
// still drawn), the arrows by cover side and neighbours, the end markers'
// buzz per pedal press (none while the HUD is hidden), the damage guide
// hidden while going off, the marker placement and no guide at 0 life.
#include <gtest/gtest.h>

#include "game/app_screen.h"
#include "game/hud/hud_move.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

constexpr uint32_t kBuzz = 0x80002784u;

// Shared set-up for the guide tests. A test describes the fighter, makes guides of the kinds it
// needs, steps the jobs, then reads frames, draw counts and matrices.
class HudMoveTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Life must be above 0 here, because at 0 life no guide draws and the draw checks below
        // would fail.
        SetLife(0, 100);
    }
    // The one step after Create builds the guide. It also advances guides made earlier in the same
    // test, so take draw counts and frames after the last Make.
    TCSprMove* Make(int32_t kind) {
        auto* g = TCSprMove::Create(m_Root, SHudPlace{40.0f, 300.0f, 4000.0f}, kind);
        m_Stepper.Step();
        EXPECT_TRUE(g && g->IsBuilt());
        return g;
    }
    // Standing at a cover with the given neighbours.
    static SHudFighter AtCover(bool next, bool prev) {
        // Fields not set here keep the values from AFighter, so a test changes moving, coverSide
        // or the hit flags on the returned copy.
        SHudFighter f = AFighter();
        f.hasHide = true;
        f.hasNextHide = next;
        f.hasPrevHide = prev;
        return f;
    }
    // The pedal flag is up for exactly one step and is cleared afterwards, so the steps that
    // follow run with it at 0.
    void PressRight() {
        CNetLinkData::Get()->input0.pedalRight = 1;
        m_Stepper.Step();
        CNetLinkData::Get()->input0.pedalRight = 0;
    }
};

TEST_F(HudMoveTest, BuildByKind) {
    const int32_t shown[7] = {1, 1, 1, 1, 0, 0, 0};
    for (int32_t kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        TCSprMove* g = Make(kind);
        EXPECT_EQ(g->IsVisible(), shown[kind]);
        // Kinds 2 and 3 are the end markers, which rest at frame 0 and play through once per
        // press, so they must not loop.
        EXPECT_EQ(g->Anim().IsLooping(), kind != 2 && kind != 3);
    }
}

TEST_F(HudMoveTest, MatchEndStopsEverything) {
    SetFighter(AtCover(false, true));
    TCSprMove* marker = Make(2);
    TCSprMove* arrow = Make(0);
    SHudFighter moving = AtCover(false, true);
    moving.moving = true;
    moving.coverSide = 1;
    SetMatchEnd(3);
    SetFighter(moving);
    const uint32_t draws = marker->GetDrawCount() + arrow->GetDrawCount();
    const float frame = arrow->Anim().GetFrame();
    // Standing at the last cover is the pose in which a press does buzz, so a count of 0 after it
    // comes from the match end alone.
    SetFighter(AtCover(false, true));
    PressRight();
    SetFighter(moving);
    m_Stepper.Step(3);
    EXPECT_EQ(CountSe(kBuzz), 0);
    EXPECT_EQ(arrow->Anim().GetFrame(), frame);
    EXPECT_EQ(arrow->GetMoveSide(), 0);
    EXPECT_EQ(marker->GetDrawCount() + arrow->GetDrawCount(), draws);
    // The fighter stays as it was and only the match end is cleared. Side 1 after a single step
    // shows that the 0 above was the gate's doing.
    SetMatchEnd(0);
    m_Stepper.Step();
    EXPECT_EQ(arrow->GetMoveSide(), 1);
}

// Outside play (match state not 12) nothing advances, but the last pose is
// still drawn.
TEST_F(HudMoveTest, OutsidePlayOnlyTheLastPoseDraws) {
    SetFighter(AtCover(true, true));
    TCSprMove* arrow = Make(1);
    m_Stepper.Step();
    const float last = static_cast<float>(arrow->Anim().GetLastFrame() - 1);
    EXPECT_EQ(arrow->Anim().GetFrame(), last);  // resting on its last pose
    MatchState() = 26;
    SHudFighter moving = AtCover(true, true);
    moving.moving = true;
    moving.coverSide = 0;
    SetFighter(moving);
    // Four steps must add exactly four draws while the frame stays put: drawing goes on, advancing
    // does not.
    const uint32_t draws = arrow->GetDrawCount();
    m_Stepper.Step(4);
    EXPECT_EQ(arrow->Anim().GetFrame(), last);
    EXPECT_EQ(arrow->GetMoveSide(), 0);
    EXPECT_EQ(arrow->GetDrawCount(), draws + 4);
}

TEST_F(HudMoveTest, ArrowsByCoverSideAndNeighbours) {
    struct Case {
        const char* what;
        bool hasHide, next, prev, moving, slideEdge;
        int32_t coverSide;
        bool draws0, draws1;
        bool offset0, offset1;  // drawn with the slide offset
    };
    // Moving on side 1 leaves only arrow 0, and side 0 only arrow 1. Standing without a next cover
    // drops arrow 1. A slide edge drops both even with two neighbours, and without a hide the
    // arrow draws but ignores the slide offset.
    const Case cases[] = {
        {"both neighbours, standing", true, true, true, false, false, 0, true, true, true, true},
        {"last cover", true, false, true, false, false, 0, true, false, true, false},
        {"moving on side 1", true, true, true, true, false, 1, true, false, true, false},
        {"moving on side 0", true, true, true, true, false, 0, false, true, false, true},
        {"no hide, moving on side 1", false, false, false, true, false, 1, true, false, false, false},
        {"no hide, moving on side 0", false, false, false, true, false, 0, false, true, false, false},
        {"at a slide edge", true, true, true, false, true, 2, false, false, false, false},
    };
    TCSprMove* arrows[2] = {Make(0), Make(1)};
    for (TCSprMove* a : arrows) a->SetOffset(0.0f, 7.0f, 0.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SHudFighter f = AtCover(c.next, c.prev);
        f.hasHide = c.hasHide;
        f.moving = c.moving;
        f.slideEdge = c.slideEdge;
        f.coverSide = c.coverSide;
        SetFighter(f);
        // The two arrows live through all the cases, so each case compares the draws added by its
        // own single step.
        uint32_t before[2] = {arrows[0]->GetDrawCount(), arrows[1]->GetDrawCount()};
        m_Stepper.Step();
        const bool draws[2] = {c.draws0, c.draws1};
        const bool offsets[2] = {c.offset0, c.offset1};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(arrows[i]->GetDrawCount() - before[i], draws[i] ? 1u : 0u) << "arrow " << i;
            if (draws[i]) {
                // Element 13 is the y translation: the place gives 300 and the offset adds 7, so
                // 307 with the offset and 300 without.
                EXPECT_EQ(arrows[i]->GetLastDrawMatrix().m[13], offsets[i] ? 307.0f : 300.0f) << "arrow " << i;
            }
        }
    }
}

TEST_F(HudMoveTest, ReplayPlaysTheArrowOnce) {
    SetFighter(AtCover(true, true));
    TCSprMove* arrow = Make(0);
    arrow->Replay();
    // Replay sets frame 1 at once, before any step. Ten steps of one frame each then lead to 11.
    EXPECT_EQ(arrow->Anim().GetFrame(), 1.0f);
    m_Stepper.Step(10);
    EXPECT_EQ(arrow->IsPlayOnce(), 1);
    EXPECT_EQ(arrow->Anim().GetFrame(), 11.0f);
    // This many steps from frame 11 run past the end, where the play-once flag drops and the arrow
    // rests on its last pose.
    m_Stepper.Step(kSampleHudFrames);
    EXPECT_EQ(arrow->IsPlayOnce(), 0);
    EXPECT_EQ(arrow->Anim().GetFrame(), static_cast<float>(kSampleHudFrames - 1));
}

// At the last cover each press of the right pedal restarts the marker and
// buzzes once; with the HUD hidden it restarts without a buzz and keeps its
// animation.
TEST_F(HudMoveTest, MarkerBuzzesOncePerPress) {
    SetFighter(AtCover(false, true));
    TCSprMove* marker = Make(2);
    TCSprMove* left = Make(3);
    m_Stepper.Step(2);
    EXPECT_EQ(marker->Anim().GetFrame(), 0.0f);  // rests at frame 0
    PressRight();
    EXPECT_EQ(CountSe(kBuzz), 1);
    EXPECT_EQ(marker->Anim().GetAnimation(), 1);
    EXPECT_EQ(marker->Anim().GetFrame(), 2.0f);
    m_Stepper.Step(5);  // held pedal, no new press: no buzz
    EXPECT_EQ(CountSe(kBuzz), 1);
    PressRight();  // again while it plays: restarts
    EXPECT_EQ(CountSe(kBuzz), 2);
    // Playing on would have given 2 + 5 + 1 = 8, so a frame of 2 proves the restart.
    EXPECT_EQ(marker->Anim().GetFrame(), 2.0f);
    m_Stepper.Step(kSampleHudFrames);
    EXPECT_EQ(marker->Anim().GetFrame(), 0.0f);  // played through, rests again
    EXPECT_EQ(left->Anim().GetFrame(), 0.0f);    // the left marker heard nothing
    // Not at the last cover, moving, or hit: no trigger.
    for (int variant = 0; variant < 3; ++variant) {
        // Each variant breaks one condition: 0 has a next cover, 1 is moving and 2 is hit. The
        // count stays at the 2 from the earlier presses.
        SHudFighter f = AtCover(variant == 0, true);
        f.moving = variant == 1;
        f.hitReacting = variant == 2;
        SetFighter(f);
        PressRight();
        EXPECT_EQ(CountSe(kBuzz), 2) << variant;
    }
    // Hidden HUD: restarted, no buzz, animation kept.
    SetFighter(AtCover(false, true));
    // A press with the HUD shown sets animation 1, so starting from 0 makes it visible that the
    // hidden press leaves the animation alone.
    marker->Anim().SetAnimation(0);
    HudSetVisible(0);
    PressRight();
    EXPECT_EQ(CountSe(kBuzz), 2);
    EXPECT_EQ(marker->Anim().GetAnimation(), 0);
    EXPECT_EQ(marker->Anim().GetFrame(), 2.0f);
    HudSetVisible(1);
}

TEST_F(HudMoveTest, MarkerPlacementByScreen) {
    // With neither neighbour present both end markers draw, so one fighter serves for the left and
    // the right placement.
    SetFighter(AtCover(false, false));
    TCSprMove* right = Make(2);
    TCSprMove* left = Make(3);
    int32_t w = 0, h = 0;
    // The size is read once, before the VGA switch. Only the margins halve: 100 to 50 from the
    // right edge and 118 to 59 from the bottom.
    AppGetScreenSize(&w, &h);
    m_Stepper.Step();
    ASSERT_GT(right->GetDrawCount(), 0u);
    EXPECT_EQ(right->GetLastDrawMatrix().m[12], static_cast<float>(w) - 100.0f);
    EXPECT_EQ(right->GetLastDrawMatrix().m[13], static_cast<float>(h) - 118.0f);
    EXPECT_EQ(left->GetLastDrawMatrix().m[12], 80.0f);
    SetVga(true);
    m_Stepper.Step();
    EXPECT_EQ(right->GetLastDrawMatrix().m[12], static_cast<float>(w) - 50.0f);
    EXPECT_EQ(left->GetLastDrawMatrix().m[13], static_cast<float>(h) - 59.0f);
    // States 4, 5, 6 and 8 and a moving fighter hide the markers.
    SHudFighter f = AtCover(false, false);
    // The fighter still has no neighbours, so only the hit flags can stop the draw.
    f.hitReacting = f.damaged = true;
    SetFighter(f);
    const uint32_t draws = right->GetDrawCount();
    m_Stepper.Step();
    EXPECT_EQ(right->GetDrawCount(), draws);
}

TEST_F(HudMoveTest, DamageGuideHiddenWhileGoingOff) {
    TCSprMove* guide = Make(4);
    struct Case {
        const char* what;
        bool damaged, vanishing;
        int32_t actionId;
        int32_t visible;
    };
    // The first and fourth rows differ only in the action id: 18 hides the guide although the
    // fighter is damaged.
    const Case cases[] = {
        {"damaged", true, false, 0, 1},    {"going down", false, false, 20, 1}, {"vanishing", false, true, 50, 1},
        {"going off", true, false, 18, 0}, {"standing", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SHudFighter f = AFighter();
        f.damaged = c.damaged;
        f.vanishing = c.vanishing;
        f.actionId = c.actionId;
        SetFighter(f);
        const float frame = guide->Anim().GetFrame();
        m_Stepper.Step();
        EXPECT_EQ(guide->IsVisible(), c.visible);
        // The frame must change exactly when the guide is visible; while hidden its animation
        // stands still.
        EXPECT_EQ(guide->Anim().GetFrame() != frame, c.visible == 1);
    }
}

TEST_F(HudMoveTest, NoGuideAtZeroLife) {
    SetFighter(AtCover(false, false));
    std::vector<TCSprMove*> guides;
    for (int32_t kind = 0; kind < 7; ++kind) guides.push_back(Make(kind));
    // Kinds 4 to 6 start hidden, so all guides are shown explicitly before the first count.
    for (TCSprMove* g : guides) g->Show();
    m_Stepper.Step();
    uint32_t draws = 0;
    for (TCSprMove* g : guides) draws += g->GetDrawCount();
    // Without some draws here, the equal totals at the end would prove nothing.
    EXPECT_GT(draws, 0u);
    SetLife(0, 0);
    m_Stepper.Step(2);
    uint32_t after = 0;
    for (TCSprMove* g : guides) after += g->GetDrawCount();
    // Draw counts only grow, so an unchanged sum means that no single guide drew in the two steps.
    EXPECT_EQ(after, draws);
}

}  // namespace
