// The character manager: its private task tree, the registry and lookups,
// suspend and resume, the frame counter, base matrices and loaded types.
#include <gmock/gmock.h>

#include "game/fighter/zp_kinds.h"
#include "tests/game/fighter/fighter_fixture.h"

namespace {

using testing::HasSubstr;

// Participants and stepping come from the fixture. A fighter hangs under the manager's own root
// task, so it runs only when the manager's Main steps that tree. This is why one counter can stand
// for the frames of all its fighters.
TEST_F(FighterTest, FightersRunInsideTheManagersTree) {
    TestZp* zp = MakeZp();
    ASSERT_NE(zp, nullptr);
    EXPECT_EQ(zp->GetSystem(), manager->GetTaskSystem());
    EXPECT_EQ(zp->GetParent(), CCharaMgr::GetRootTask());
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 0);
    stepper.Step(3);
    // Three steps of the outer tree give three Mains, so the count goes from 0 to 3. The fighter
    // has by then taken its first state.
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 3);  // one per Main of the manager
    EXPECT_STREQ(Current(zp), "CZp::BaseWait");
    CCharaMgr::ResetFrameCount();
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 0);
}

// Participant takes player, side and slot in that order. Both fighters here share player 0 but
// differ in side and slot, so only the player lookup is contested.
TEST_F(FighterTest, LaterRegistrationWinsAndUnregisterClearsOnlyItsOwnEntries) {
    TestZp* first = MakeZp(Participant(0, 0, 1));
    TestZp* second = MakeZp(Participant(0, 1, 2));
    EXPECT_EQ(CCharaMgr::GetZpByPlayer(0), second);
    EXPECT_EQ(CCharaMgr::GetZpBySide(0), first);
    EXPECT_EQ(CCharaMgr::GetZpBySide(1), second);
    EXPECT_EQ(CCharaMgr::GetZpBySlot(2), second);
    EXPECT_TRUE(CCharaMgr::HasZpBySlot(1));
    EXPECT_FALSE(CCharaMgr::HasZpBySlot(3));
    EXPECT_EQ(manager->GetRegistryCount(), 2);
    EXPECT_EQ(manager->GetRegistryEntry(0), nullptr);  // index 0 is never written
    EXPECT_EQ(manager->GetRegistryEntry(1), first);

    // The hit body number is the fighter's uid, so this lookup goes by uid and is untouched by the
    // contest over player 0. Adding 1000 gives a uid that neither fighter holds.
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(first->GetUid())), first);
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(second->GetUid())), second);
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(second->GetUid()) + 1000), nullptr);

    // The later fighter goes: its player entry is null although the first
    // still lives; the first's side entry stays.
    delete second;
    // Unregistering clears the entry the leaver holds and does not search for an earlier holder.
    // Player 0 therefore has no fighter until another one registers.
    EXPECT_EQ(CCharaMgr::GetZpByPlayer(0), nullptr);
    EXPECT_EQ(CCharaMgr::GetZpBySide(0), first);
    EXPECT_EQ(manager->GetRegistryEntry(2), nullptr);
    // Because the count stays at 2 while entry 2 is null, a walk over the registry has to expect
    // null entries below the count.
    EXPECT_EQ(manager->GetRegistryCount(), 2);  // the count is not lowered
    EXPECT_FALSE(CCharaMgr::IsZpHitBody(int32_t(first->GetUid()) + 1));
    EXPECT_TRUE(CCharaMgr::IsZpHitBody(int32_t(first->GetUid())));

    // A fighter that leaves while another holds its entry leaves it alone.
    TestZp* third = MakeZp(Participant(1, 0, 3));
    // The third fighter took side 0 over from the first. Leaving must compare the entry with the
    // leaver before clearing it, or this delete would wipe out the third.
    delete first;
    EXPECT_EQ(CCharaMgr::GetZpBySide(0), third);
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(third->GetUid())), third);
}

// Seven fighters fill entries 1 to 7. After that a newcomer can only take an entry that an
// unregistered fighter has cleared.
TEST_F(FighterTest, RegistryPastSevenReusesClearedEntriesElseRefuses) {
    std::vector<TestZp*> fighters;
    // The remainders keep player and side within 0 to 2 and slot within 0 to 3, the numbers the
    // lookup arrays accept.
    for (int i = 0; i < 7; ++i) fighters.push_back(MakeZp(Participant(i % 3, i % 3, i % 4)));
    EXPECT_EQ(manager->GetRegistryCount(), 7);
    TakePrinted();
    // A refused registration does not stop the fighter from being made: the pointer is valid and
    // must still be deleted, but no uid lookup finds it.
    TestZp* eighth = MakeZp(Participant(2, 2, 3));
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(eighth->GetUid())), nullptr);
    EXPECT_THAT(TakePrinted(), HasSubstr("refused"));
    delete eighth;
    delete fighters[3];
    TestZp* reused = MakeZp(Participant(0, 0, 0));
    // fighters[3] was the fourth to register, and since index 0 stays unused its entry was 4. That
    // cleared entry is the one the newcomer gets.
    EXPECT_EQ(manager->GetRegistryEntry(4), reused);
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(reused->GetUid())), reused);

    // Numbers outside the lookup arrays are ignored.
    TakePrinted();
    delete reused;
    // Player 3, side -1 and slot 4 each lie just outside their arrays. The fighter is still
    // registered, so it is found by uid but by none of the numbers.
    TestZp* odd = MakeZp(Participant(3, -1, 4));
    EXPECT_EQ(CCharaMgr::GetZpByPlayer(3), nullptr);
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(int32_t(odd->GetUid())), odd);
}

TEST_F(FighterTest, SuspendAndResumeTouchOnlyTheSkipBits) {
    TestZp* zp = MakeZp();
    // Bits 0 and 16 lie outside the suspend mask 0x0ef08000. They must survive both calls, which a
    // plain assignment of the flags would not allow.
    const uint32_t other = 0x00010001u;
    manager->SetFlags(manager->GetFlags() | other);
    const uint32_t before = manager->GetFlags();
    CCharaMgr::Suspend();
    EXPECT_EQ(manager->GetFlags(), before | 0x0ef08000u);
    stepper.Step(2);
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 0);
    EXPECT_STREQ(Current(zp), "None");
    // A forced step runs the suspended tree once.
    CCharaMgr::ForceStep();
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 1);
    // The single forced run only gets as far as asking for the first state. The change is taken on
    // the next run, after Resume.
    EXPECT_EQ(zp->GetActionMachine().GetPending().id, ZP_ST_BASE_WAIT);
    CCharaMgr::Resume();
    EXPECT_EQ(manager->GetFlags(), before);
    // 0xf10f7fff is the complement of 0x0ef08000, so this holds only when no skip bit is left set.
    EXPECT_EQ(manager->GetFlags() & 0xf10f7fffu, manager->GetFlags());
    stepper.Step();
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 2);
    EXPECT_STREQ(Current(zp), "CZp::BaseWait");
}

// A fighter is made for types 0 to 10 with a csd from 0 to 173. The table tries the values on and
// just past both limits, and outside them the factory returns null.
TEST_F(FighterTest, FactoryMakesTheKindsByTypeAndTheBoss) {
    struct Case {
        int32_t type, csd;
        bool made;
    };
    const Case cases[] = {
        {0, 0, true},   {7, 1, true},   {9, 2, true},    {8, 173, true}, {10, 3, true},
        {11, 4, false}, {-1, 5, false}, {2, 174, false}, {3, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SZpParticipant p = Participant(1, 1, 2, c.csd);
        p.charaType = c.type;
        CZp* zp = manager->CreateZpByType(p);
        EXPECT_EQ(zp != nullptr, c.made);
        if (zp) {
            EXPECT_EQ(CCharaMgr::GetZpBySide(1), zp);
            EXPECT_EQ(zp->GetCharaType(), c.type);
            // Types 0-6 are CZp01-CZp07, 7 CZp09, 8 CZp12, 9 CZp08.
            const char* const names[10] = {"CZp01", "CZp02", "CZp03", "CZp04", "CZp05",
                                           "CZp06", "CZp07", "CZp09", "CZp12", "CZp08"};
            // Type 10 is made too but has no entry in the ten names, so the kind check has to stop
            // at 9.
            if (c.type < 10) {
                auto* kind = dynamic_cast<CZpKind*>(zp);
                ASSERT_NE(kind, nullptr);
                EXPECT_STREQ(kind->GetKind().name, names[c.type]);
            }
            EXPECT_EQ(zp->GetParent(), CCharaMgr::GetRootTask());
            delete zp;
        }
    }
    CCharaMgr::CreateZp(Participant(2, 2, 3, 9));
    EXPECT_NE(CCharaMgr::GetZpByPlayer(2), nullptr);
}

TEST_F(FighterTest, BaseMatricesDefaultTargetAndBankLists) {
    const xgMatrix* identity = CCharaMgr::GetBaseMatrix(0);
    // Indexes 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, which are the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(identity->m[i], i % 5 == 0 ? 1.0f : 0.0f);
    xgMatrix moved;
    xgMatrixIdentity(&moved);
    moved.m[12] = 7.0f;
    CCharaMgr::SetBaseMatrix(2, &moved);
    CCharaMgr::SetBaseMatrix(4, &moved);  // ignored
    EXPECT_FLOAT_EQ(CCharaMgr::GetBaseMatrix(2)->m[12], 7.0f);
    EXPECT_FLOAT_EQ(CCharaMgr::GetBaseMatrix(0)->m[12], 0.0f);
    EXPECT_FLOAT_EQ(CCharaMgr::GetBaseMatrix(4)->m[12], 0.0f);
    // With a manager present the target starts with w 0. Without one the same call answers w 1, as
    // the last test of this file expects.
    EXPECT_FLOAT_EQ(CCharaMgr::GetDefaultTarget()->w, 0.0f);
    const xgVec3 target{1, 2, 3, 1};
    CCharaMgr::SetDefaultTarget(&target);
    EXPECT_FLOAT_EQ(CCharaMgr::GetDefaultTarget()->z, 3.0f);

    struct Row {
        int32_t type, count, first;
    };
    for (const Row& r :
         {Row{0, 2, 106}, Row{6, 2, 139}, Row{7, 2, 148}, Row{9, 2, 143}, Row{10, 0, 0}, Row{-1, 0, 0}}) {
        const SCharaBankList list = CCharaMgr::GetCharaBankList(r.type);
        EXPECT_EQ(list.count, r.count) << r.type;
        // A type outside the listed ones gives count 0, and its banks must not be read. Listed
        // types have a bank of their own first and the shared bank 160 second.
        if (list.count) {
            EXPECT_EQ(list.banks[0], r.first);
            EXPECT_EQ(list.banks[1], 160);
        }
    }
    EXPECT_TRUE(CCharaMgr::IsDataReady());  // nothing listed
    EXPECT_EQ(manager->GetTypeCount(), 0);
    EXPECT_EQ(manager->GetType(1), CH_TYPE_NONE);
}

// This is a plain TEST without the fixture, so no manager exists. The static calls must cope with
// that: lookups give null, matrices give the identity, and the commands do nothing.
TEST(CharaMgrAbsent, StaticCallsAnswerNeutralValues) {
    EXPECT_EQ(CCharaMgr::Get(), nullptr);
    EXPECT_EQ(CCharaMgr::GetZpByPlayer(0), nullptr);
    EXPECT_EQ(CCharaMgr::FindZpByHitBody(1), nullptr);
    EXPECT_EQ(CCharaMgr::GetRootTask(), nullptr);
    EXPECT_EQ(CCharaMgr::GetFrameCount(), 0);
    EXPECT_TRUE(CCharaMgr::IsDataReady());
    EXPECT_FLOAT_EQ(CCharaMgr::GetBaseMatrix(1)->m[15], 1.0f);
    EXPECT_FLOAT_EQ(CCharaMgr::GetDefaultTarget()->w, 1.0f);
    CCharaMgr::Suspend();
    CCharaMgr::ForceStep();
    CCharaMgr::CreateZp(SZpParticipant{0, 0, 0, 0, 1, 0, 0});
    CHitReceiver receiver;
    EXPECT_EQ(receiver.Receive(1, 0), 0);
}

}  // namespace
