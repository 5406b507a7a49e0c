// The note machine: a target cover noted once for the csd note time, the
// base state and a stronger pending request, the mark by side, hide ids
// past the table and no cover at all; the note mark's place and scale.
#include <gtest/gtest.h>

#include "game/app_frame_timer.h"
#include "game/fighter/zp_note_mark.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

constexpr float kNoteTime = 5.0f;

class NoteZp : public TestZp {
public:
    using TestZp::TestZp;
    void Enter(int32_t id) {
        RequestStates(id);
        m_ActionMachine.Update();
    }
};

class NoteTest : public GimTest {
protected:
    void SetUp() override {
        // Records 0 to 2 differ only in the mark's position factor.
        const float factors[3] = {0.0f, 1.0f, 0.25f};
        for (int32_t r = 0; r < 3; ++r) {
            table.SetFloat(r, CSD_NOTE_TIME, kNoteTime);
            table.SetFloat(r, CSD_NOTE_SCALE, 1.5f);
            table.SetFloat(r, CSD_NOTE_POSITION, factors[r]);
        }
        GimTest::SetUp();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
    }
    void TearDown() override {
        AppDisableFixedFrameDelta();
        GimTest::TearDown();
    }
    // A cover of slot 1 that can be shot (type 1, 20 hit points).
    TestGim* TargetCover(int32_t hideId, float x) {
        TestGim* g = MakeGim();
        g->Type(1).Hp(20).Slot(1).Active(1).Hide(hideId).At(x, 0.0f, 10.0f);
        return Register(g);
    }
    // A fighter of slot 1 waiting at the cover of that id.
    NoteZp* Fighter(int32_t side, int32_t baseId, int32_t csd = 0) {
        const SCharaModelDesc noModel{};
        NoteZp* zp =
            GameTaskCreate<NoteZp>(CCharaMgr::GetRootTask(), Participant(side, side, 1, csd), noModel, nullptr);
        zp->Restart(SZpRestart{12, baseId, 2, 0, 0});
        return zp;
    }
    static const char* Note(CZp* zp) { return zp->GetNoteMachine().GetName(); }
    static bool MarkAlive(CZp* zp) { return zp->GetNoteMarker() && !zp->GetNoteMarker()->IsKilled(); }
};

TEST_F(NoteTest, ASideZeroFighterNotesATargetCoverForTheNoteTimeAndNeverAgain) {
    TargetCover(1, 0.0f);
    NoteZp* zp = Fighter(0, 1);
    ASSERT_EQ(zp->GetNoteTableSize(), 2);
    ASSERT_STREQ(Note(zp), "CZp::NoteNone");
    zp->UpdateNoteMachine();
    ASSERT_STREQ(Note(zp), "CZp::NoteGimmick");
    EXPECT_TRUE(MarkAlive(zp));
    EXPECT_EQ(zp->IsCoverNoted(1), 1);
    EXPECT_TRUE(zp->IsNoteGimmick());
    // The note lasts while the note time has not passed the csd time.
    int32_t frames = 0;
    while (zp->IsNoteGimmick() && frames < 100) {
        zp->UpdateNoteMachine();
        ++frames;
    }
    EXPECT_EQ(frames, int32_t(kNoteTime) + 2) << "the return waits in the pending slot for one step";
    EXPECT_STREQ(Note(zp), "CZp::NoteNone");
    EXPECT_EQ(zp->GetNoteMarker(), nullptr);
    for (int32_t i = 0; i < 50; ++i) zp->UpdateNoteMachine();
    EXPECT_STREQ(Note(zp), "CZp::NoteNone") << "a cover is noted once per fighter life";
}

TEST_F(NoteTest, LeavingTheBaseStateEndsTheNoteOnTheNextLoop) {
    TargetCover(1, 0.0f);
    NoteZp* zp = Fighter(0, 1);
    zp->UpdateNoteMachine();
    ASSERT_TRUE(zp->IsNoteGimmick());
    zp->Enter(ZP_ST_STEP);
    ASSERT_FALSE(zp->IsBaseState());
    zp->UpdateNoteMachine();
    EXPECT_STREQ(zp->GetNoteMachine().GetPending().name, "CZp::NoteNone");
    zp->UpdateNoteMachine();
    EXPECT_STREQ(Note(zp), "CZp::NoteNone");
    EXPECT_LT(zp->GetNoteTime(), kNoteTime);
    EXPECT_EQ(zp->GetNoteMarker(), nullptr);
}

TEST_F(NoteTest, ASideOneFighterNotesWithoutAMark) {
    TargetCover(1, 0.0f);
    NoteZp* zp = Fighter(1, 1);
    zp->UpdateNoteMachine();
    EXPECT_TRUE(zp->IsNoteGimmick());
    EXPECT_EQ(zp->GetNoteMarker(), nullptr);
}

TEST_F(NoteTest, AStrongerPendingRequestKeepsTheNoteFromQueueingItsReturn) {
    TargetCover(1, 0.0f);
    NoteZp* zp = Fighter(0, 1);
    zp->UpdateNoteMachine();
    for (int32_t i = 0; i <= int32_t(kNoteTime); ++i) zp->UpdateNoteMachine();
    ASSERT_TRUE(zp->IsNoteGimmick());
    CZp::State strong = CZp::StateRecord(CZp::kNoteGimmick);
    strong.priority = 2;
    zp->GetNoteMachine().SetPending(strong);
    zp->NoteGimmick_Loop();
    EXPECT_EQ(zp->GetNoteMachine().GetPending().priority, 2);
    EXPECT_STREQ(zp->GetNoteMachine().GetPending().name, "CZp::NoteGimmick");
}

TEST_F(NoteTest, CoversBeyondTheTableOrNoCoverAreNeverNoted) {
    // Made before its covers: the table has room for hide id 0 only.
    NoteZp* early = Fighter(0, 3);
    TargetCover(3, 0.0f);
    EXPECT_EQ(early->GetNoteTableSize(), 1);
    for (int32_t i = 0; i < 3; ++i) early->UpdateNoteMachine();
    EXPECT_STREQ(Note(early), "CZp::NoteNone");
    EXPECT_EQ(early->IsCoverNoted(3), 0);
    // A fighter whose base id names no cover.
    NoteZp* lost = Fighter(0, 9);
    for (int32_t i = 0; i < 3; ++i) lost->UpdateNoteMachine();
    EXPECT_STREQ(Note(lost), "CZp::NoteNone");
    // A cover that cannot be shot is not noted either.
    TestGim* plain = MakeGim();
    plain->Type(3).Hp(20).Slot(1).Active(1).Hide(1).At(0, 0, 10);
    Register(plain);
    NoteZp* zp = Fighter(0, 1);
    for (int32_t i = 0; i < 3; ++i) zp->UpdateNoteMachine();
    EXPECT_STREQ(Note(zp), "CZp::NoteNone");
}

TEST_F(NoteTest, TheMarkSitsBetweenTheHidePointAndNamedPointTwo) {
    struct Case {
        int32_t csd;
        float t;  // the record's factor: the fraction of the way from the hide point
    };
    TestGim* cover = TargetCover(1, 0.0f);
    const xgVec3* hide = cover->GetHidePoint();
    for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f}, Case{2, 0.25f}}) {
        SCOPED_TRACE(c.t);
        NoteZp* zp = Fighter(0, 1, c.csd);
        const xgVec3 at{4.0f, 0.0f, 2.0f, 1.0f};
        zp->SetPosition(&at);
        zp->UpdateNoteMachine();
        CZpNoteMark* mark = zp->GetNoteMarker();
        ASSERT_NE(mark, nullptr);
        mark->Main();
        xgVec3 head;
        zp->GetPointPosition(&head, 2);
        EXPECT_NEAR(mark->GetPosition().x, hide->x + (head.x - hide->x) * c.t, 1e-4f);
        EXPECT_NEAR(mark->GetPosition().y, hide->y + (head.y - hide->y) * c.t, 1e-4f);
        EXPECT_NEAR(mark->GetPosition().z, hide->z + (head.z - hide->z) * c.t, 1e-4f);
        EXPECT_FLOAT_EQ(mark->GetScale(), 1.5f);
    }
}

TEST_F(NoteTest, LeavingTheNoteKillsTheMarkTheSameStep) {
    TargetCover(1, 0.0f);
    NoteZp* zp = Fighter(0, 1);
    zp->UpdateNoteMachine();
    CZpNoteMark* mark = zp->GetNoteMarker();
    ASSERT_NE(mark, nullptr);
    zp->ChangeNoteNone();
    EXPECT_TRUE(mark->IsKilled());
    EXPECT_EQ(zp->GetNoteMarker(), nullptr);
}

}  // namespace
