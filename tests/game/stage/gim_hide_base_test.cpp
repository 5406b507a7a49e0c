// The hide-able gimmick base: hide groups, the cover chain of a fighter
// slot, the hide record read from placement files (and refused when out of
// range), and the angles and directions the fighters take from it.
#include <gmock/gmock.h>

#include <string>

#include "graphics/xg_math.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"

namespace {

// Checks all 26 hide types against all 8 groups, and each cell twice: through the group's own
// function and through the indexed lookup. The two ways of asking must agree, so a change of
// membership has to reach both as well as this table.
TEST(HideGroups, MembershipOfEveryHideTypeByGroup) {
    // Columns A-H: 1 when the type is in the group.
    const int32_t table[26][8] = {
        // A  B  C  D  E  F  G  H
        {1, 0, 0, 1, 0, 0, 1, 0},  // 0
        {0, 1, 0, 0, 0, 0, 1, 1},  // 1
        {1, 0, 1, 0, 0, 0, 1, 0},  // 2
        {0, 1, 1, 0, 0, 0, 1, 0},  // 3
        {0, 1, 0, 1, 0, 0, 1, 0},  // 4
        {1, 0, 0, 1, 0, 1, 1, 0},  // 5
        {1, 0, 0, 1, 1, 0, 1, 0},  // 6
        {1, 0, 1, 0, 0, 1, 1, 0},  // 7
        {1, 0, 1, 0, 1, 0, 1, 0},  // 8
        {0, 1, 1, 0, 0, 1, 1, 0},  // 9
        {0, 1, 1, 0, 1, 0, 1, 0},  // 10
        {0, 1, 0, 1, 0, 1, 1, 0},  // 11
        {0, 1, 0, 1, 1, 0, 1, 0},  // 12
        {0, 0, 0, 0, 0, 0, 1, 0},  // 13
        {0, 0, 0, 0, 0, 0, 1, 0},  // 14
        {0, 1, 0, 0, 0, 0, 1, 0},  // 15
        {0, 1, 0, 0, 0, 0, 1, 0},  // 16
        {0, 1, 0, 0, 0, 0, 1, 0},  // 17
        {0, 1, 0, 0, 0, 0, 1, 1},  // 18
        {1, 0, 1, 0, 0, 0, 0, 1},  // 19: a bare hide position, outside G
        {0, 1, 0, 0, 0, 0, 1, 0},  // 20
        {0, 1, 1, 0, 0, 1, 1, 1},  // 21
        {0, 1, 1, 0, 1, 0, 1, 1},  // 22
        {1, 0, 0, 1, 0, 0, 1, 1},  // 23
        {0, 1, 0, 0, 0, 0, 0, 0},  // 24: outside G
        {0, 0, 0, 1, 0, 0, 1, 0},  // 25: not hide-able, yet in D
    };
    using Test = int32_t (*)(int32_t);
    // The order must be A to H, since one index picks the function here, the column of the table
    // and the group passed to the indexed lookup. The element type also selects the overload that
    // takes a type number; another overload takes a gimmick.
    const Test tests[8] = {&CGimHideBase::IsHideGroupA, &CGimHideBase::IsHideGroupB, &CGimHideBase::IsHideGroupC,
                           &CGimHideBase::IsHideGroupD, &CGimHideBase::IsHideGroupE, &CGimHideBase::IsHideGroupF,
                           &CGimHideBase::IsHideGroupG, &CGimHideBase::IsHideGroupH};
    for (int32_t type = 0; type < 26; ++type) {
        for (int32_t group = 0; group < 8; ++group) {
            SCOPED_TRACE(testing::Message() << "type " << type << " group " << char('A' + group));
            EXPECT_EQ(tests[group](type), table[type][group]);
            EXPECT_EQ(CGimHideBase::IsInHideGroup(group, type), table[type][group]);
        }
    }
    // Index 8 is one past group H. It must answer 0 even for type 0, which is in groups A, D and
    // G.
    EXPECT_EQ(CGimHideBase::IsInHideGroup(8, 0), 0);
}

using HideBaseTest = GimTest;

// The overloads taking a gimmick must give the same answers as the table row of its hide type.
// Types 19 and 24 are used because they are the only two outside group G.
TEST_F(HideBaseTest, GroupTestsOnAGimmickAskItsHideType) {
    TestGim* plain = MakeGim();  // not hide-able: type 25
    EXPECT_EQ(CGimHideBase::IsHideGroupD(plain), 1);
    EXPECT_EQ(CGimHideBase::IsHideGroupG(plain), 1);
    EXPECT_EQ(CGimHideBase::IsHideGroupA(plain), 0);
    TestCover* cover = MakeCover();
    // Changing the type of the same cover changes its groups at once: row 19 has H without G, row
    // 24 has B alone.
    cover->Type(19);
    EXPECT_EQ(CGimHideBase::IsHideGroupG(cover), 0);
    EXPECT_EQ(CGimHideBase::IsHideGroupH(cover), 1);
    cover->Type(24);
    EXPECT_EQ(CGimHideBase::IsHideGroupG(cover), 0);
    EXPECT_EQ(CGimHideBase::IsHideGroupB(cover), 1);
}

// One cover of a chain case. The defaulted y lets most rows give three values; only the row that
// needs a diagonal distance sets it.
struct ChainCover {
    uint32_t id;
    int32_t active;
    float x;  // position
    float y = 0.0f;
};

// One search: the covers to list, the cover that asks, and the id it should find. Zero can stand
// for no result because a cover with hide id 0 is in no chain.
struct ChainCase {
    const char* name;
    std::vector<ChainCover> covers;  // in registration (list) order
    uint32_t from;
    int32_t direction;  // 0 next, 1 previous
    int32_t flag;
    uint32_t expected;  // 0: none
};

// Walks the chain in both directions. An inactive neighbour is asked in turn for its own
// neighbour, and where the adjoining id is absent the closest remaining id is taken, as from 1 to
// 3 in the chain 1, 3, 4.
TEST_F(HideBaseTest, ChainSearchByHideIdActivityAndNearness) {
    // With the flag set, an active cover passes over neighbours that stand near it: 10 apart
    // (squared 100) is near, while 10 by 10 (squared 200) is not. Where ids have a gap, list order
    // matters too. An inactive closest id hides the active one beyond it only when it is listed
    // first, so 1, 3, 4 with 3 inactive finds nothing but 1, 4, 3 finds 4.
    const ChainCase cases[] = {
        {"1-2-3 active: next of 1", {{1, 1, 0}, {2, 1, 100}, {3, 1, 200}}, 1, 0, 1, 2},
        {"2 inactive: 3, found by asking 2", {{1, 1, 0}, {2, 0, 100}, {3, 1, 200}}, 1, 0, 1, 3},
        {"2 and 3 inactive: none", {{1, 1, 0}, {2, 0, 100}, {3, 0, 200}}, 1, 0, 1, 0},
        {"last has no next", {{1, 1, 0}, {2, 1, 100}, {3, 1, 200}}, 3, 0, 1, 0},
        {"id 1 has no previous", {{1, 1, 0}, {2, 1, 100}, {3, 1, 200}}, 1, 1, 1, 0},
        {"previous of 3", {{1, 1, 0}, {2, 1, 100}, {3, 1, 200}}, 3, 1, 1, 2},
        {"previous past an inactive 2", {{1, 1, 0}, {2, 0, 100}, {3, 1, 200}}, 3, 1, 1, 1},
        {"flag: a near successor is passed over", {{1, 1, 0}, {2, 1, 10}, {3, 1, 200}}, 1, 0, 1, 3},
        {"no flag: the near successor is taken", {{1, 1, 0}, {2, 1, 10}, {3, 1, 200}}, 1, 0, 0, 2},
        {"flag, inactive cover: nearness does not count", {{1, 0, 0}, {2, 1, 10}, {3, 1, 200}}, 1, 0, 1, 2},
        {"flag: squared distance 200 is not near", {{1, 1, 0}, {2, 1, 10, 10}, {3, 1, 200}}, 1, 0, 1, 2},
        {"flag: a near predecessor is passed over", {{1, 1, 0}, {2, 1, 190}, {3, 1, 200}}, 3, 1, 1, 1},
        {"1, 3, 4: the smallest id above 2", {{1, 1, 0}, {3, 1, 100}, {4, 1, 200}}, 1, 0, 1, 3},
        {"1, 3, 4, 3 inactive and listed first: none", {{1, 1, 0}, {3, 0, 100}, {4, 1, 200}}, 1, 0, 1, 0},
        {"1, 4, 3, 3 inactive and listed last: 4", {{1, 1, 0}, {4, 1, 200}, {3, 0, 100}}, 1, 0, 1, 4},
        {"previous of 4 in 1, 2, 4: the largest id below 3", {{1, 1, 0}, {2, 1, 100}, {4, 1, 200}}, 4, 1, 1, 2},
        {"previous of 4 in 2, 1, 4 with 2 inactive: none", {{2, 0, 100}, {1, 1, 0}, {4, 1, 200}}, 4, 1, 1, 0},
        {"previous of 4 in 1, 2, 4 with 2 inactive: 1", {{1, 1, 0}, {2, 0, 100}, {4, 1, 200}}, 4, 1, 1, 1},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same ids in slot 1, so covers registered by the case before must be
        // gone, or the lookup of the asking cover could return one of them.
        CGimMgr::Clear();
        // Listed while active; the activity of the case comes afterwards, as
        // a cover that goes inactive during play stays listed.
        std::vector<TestCover*> covers;
        for (const ChainCover& spec : c.covers) {
            TestCover* cover = MakeCover();
            // Slot and id have to be set before registration, because they decide whether the
            // cover is listed and in which slot's list.
            cover->Chain(1, spec.id).At(spec.x, spec.y, 0);
            Register(cover);
            cover->Active(spec.active);
            covers.push_back(cover);
        }
        CGimBase* from = CGimMgr::FindInList(1, int32_t(c.from));
        ASSERT_NE(from, nullptr);
        // The search starts from the cover's base class pointer, so the test goes through the
        // calls that gimmicks of other kinds share.
        CGimBase* found = c.direction == 0 ? from->FindNextHide(c.flag) : from->FindPrevHide(c.flag);
        if (c.expected == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetHideId(), int32_t(c.expected));
        }
        for (TestCover* cover : covers) cover->Kill();
    }
}

// A chain stays within one fighter slot. Id 2 would follow id 1, but it is registered for slot 2
// and so is never found from slot 1.
TEST_F(HideBaseTest, OtherSlotsAndUnchainedCoversAreNotWalked) {
    TestCover* a = MakeCover();
    a->Chain(1, 1);
    Register(a);
    TestCover* other = MakeCover();
    other->Chain(2, 2);
    Register(other);
    EXPECT_EQ(a->FindNextHide(0), nullptr);  // 2 lies in slot 2's list
    EXPECT_EQ(CGimMgr::GetListCount(2), 1);
    TestCover* unchained = MakeCover();
    // Id 0 means unchained. Registration leaves the list of slot 1 at one entry, and the cover
    // finds no neighbour although id 1 is active in the same slot.
    unchained->Chain(1, 0);
    Register(unchained);
    EXPECT_EQ(CGimMgr::GetListCount(1), 1);
    EXPECT_EQ(unchained->FindNextHide(0), nullptr);
    EXPECT_EQ(unchained->FindPrevHide(0), nullptr);
}

// The slot, id and type as written to the file, followed by what the cover should make of them.
struct RecordCase {
    const char* name;
    int32_t slot;
    uint32_t id;
    int32_t type;
    int32_t kind, hideId, hideType;  // what the cover answers
    int32_t listed;                  // kind list it is in, 0 none
    const char* message;             // part of the one message, or null
};

// Each field is refused by itself. A bad slot clears both kind and id, a bad id keeps the kind but
// leaves the cover unlisted, and a bad type falls back to type 0 while the cover stays chained.
// The accepted ids end at 63, and larger ones are reported as unsigned numbers.
TEST_F(HideBaseTest, HideRecordsFromAPlacementFileAreReadOrRefused) {
    const RecordCase cases[] = {
        {"a chained cover", 2, 5, 22, 2, 5, 22, 2, nullptr},
        {"unchained, slot 0", 0, 0, 3, 0, 0, 3, 0, nullptr},
        {"unchained in slot 3", 3, 0, 0, 3, 0, 0, 0, nullptr},
        {"id 63 is the last", 1, 63, 0, 1, 63, 0, 1, nullptr},
        {"slot 4", 4, 1, 0, 0, 0, 0, 0, "fighter slot 4"},
        {"slot -1", -1, 1, 0, 0, 0, 0, 0, "fighter slot -1"},
        {"slot 0 with an id", 0, 2, 0, 0, 0, 0, 0, "fighter slot 0"},
        {"id 64", 1, 64, 0, 1, 0, 0, 0, "hide id 64"},
        {"id 0xFFFFFFFF", 1, 0xFFFFFFFFu, 0, 1, 0, 0, 0, "hide id 4294967295"},
        {"id 0x80000000", 3, 0x80000000u, 0, 3, 0, 0, 0, "hide id 2147483648"},
        {"type 26", 1, 1, 26, 1, 1, 0, 1, "hide type 26"},
        {"type -1", 1, 1, -1, 1, 1, 0, 1, "hide type -1"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGimMgr::Clear();
        ToolMxeBaseBlock base;
        base.active = 1;
        base.kindList = 3;  // the record's slot decides, not this word
        base.position[0] = 7.0f;
        ToolMxeHideRecord hide;
        hide.hidePoint[0] = 1.0f;
        hide.standPoint[0] = 2.0f;
        hide.standPoint[2] = -3.0f;
        hide.slot = c.slot;
        hide.hideId = c.id;
        hide.hideType = c.type;
        hide.hideWord = 77;
        // Must exist before the file is loaded, so that messages printed during loading are
        // counted. A new one for each case keeps the counts apart.
        testkit::PrintCapture print;
        const std::vector<TestCover*> covers = LoadCovers(CoverFile({{base, hide}}));
        ASSERT_EQ(covers.size(), 1u);
        TestCover* cover = covers[0];
        EXPECT_EQ(cover->GetHideKind(), c.kind);
        EXPECT_EQ(cover->GetSlotNo(), c.kind);
        EXPECT_EQ(cover->GetHideId(), c.hideId);
        EXPECT_EQ(cover->GetHideType(), c.hideType);
        // The hide word and the points are expected in every row, so a refused slot, id or type
        // does not discard the rest of the record.
        EXPECT_EQ(cover->GetHideWord(), 77);
        EXPECT_FLOAT_EQ(cover->GetPosition()->x, 7.0f);
        EXPECT_FLOAT_EQ(cover->GetHidePoint()->x, 1.0f);
        ASSERT_NE(cover->GetStandPoint(), nullptr);
        EXPECT_FLOAT_EQ(cover->GetStandPoint()->z, -3.0f);
        EXPECT_FLOAT_EQ(cover->GetStandPoint()->w, 1.0f);
        // The cover may be in the list of its own slot and in no other. For an expected 0, all
        // three lists must be empty.
        for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(CGimMgr::GetListCount(n), n == c.listed ? 1 : 0);
        EXPECT_EQ(cover->FindNextHide(1), nullptr);
        if (c.message) {
            // Several getters have already run by now, yet the message may appear only once.
            EXPECT_EQ(print.CountLines(c.message), 1) << print.Text();
            // Asked again, nothing more is said.
            cover->SetHideType(c.type);
            cover->GetHideId();
            EXPECT_EQ(print.CountLines(c.message), 1) << print.Text();
        } else {
            EXPECT_EQ(print.CountLines("out of range"), 0) << print.Text();
            EXPECT_EQ(print.CountLines("not a cover"), 0) << print.Text();
        }
        cover->GetParent()->Kill();  // the loader with its cover
    }
}

// Covers the fallbacks used when there is no record: the hide point is the gimmick's own position,
// the hide word is 2, and angles are 0.
TEST_F(HideBaseTest, WithoutAHideRecordItAnswersAsAPlainGimmick) {
    // The placement form with one block only takes neither block.
    ToolMxeWriter w;
    w.AddEntity("CGimHidePosition", {w.AddDefinition(ToolMxeBaseBlockBytes({}))});
    const std::vector<TestCover*> covers = LoadCovers(w.Bytes());
    ASSERT_EQ(covers.size(), 1u);
    TestCover* cover = covers[0];
    EXPECT_EQ(cover->GetParamBlock(), nullptr);
    EXPECT_EQ(cover->GetHideRecord(), nullptr);
    EXPECT_EQ(cover->GetHideKind(), 0);
    EXPECT_EQ(cover->GetHideId(), 0);
    EXPECT_EQ(cover->GetStandPoint(), nullptr);
    EXPECT_EQ(cover->GetHidePoint(), cover->GetPosition());
    EXPECT_EQ(cover->GetHideWord(), 2);
    EXPECT_EQ(cover->FindNextHide(1), nullptr);
    EXPECT_EQ(cover->FindPrevHide(1), nullptr);
    EXPECT_EQ(cover->GetNeighbourDir(0), nullptr);
    EXPECT_EQ(cover->GetRelativeAngle(cover->GetPosition()), 0);
    EXPECT_EQ(cover->GetFacingAngle(), 0);
    // The cover still counts among all gimmicks; it is only missing from the three slot lists.
    EXPECT_EQ(CGimMgr::GetCount(), 1);
    EXPECT_EQ(CGimMgr::GetListCount(1) + CGimMgr::GetListCount(2) + CGimMgr::GetListCount(3), 0);
}

TEST_F(HideBaseTest, AMisalignedHideRecordIsRefused) {
    // Four spare bytes leave room for a whole record at offset 1, which the alignment of the array
    // guarantees to be misaligned.
    alignas(4) uint8_t bytes[GIM_HIDE_RECORD_SIZE + 4] = {};
    const int32_t slot = 1, id = 1;
    // Slot and id are valid, so the id of 0 read below can only come from the refusal. They are
    // copied bytewise because the target address is not aligned for an integer.
    std::memcpy(bytes + 1 + GIM_HIDE_SLOT, &slot, 4);
    std::memcpy(bytes + 1 + GIM_HIDE_ID, &id, 4);
    TestCover* cover = MakeCover();
    testkit::PrintCapture print;
    cover->TakeRecord(bytes + 1);
    EXPECT_EQ(print.CountLines("not word-aligned"), 1) << print.Text();
    EXPECT_EQ(cover->GetHideRecord(), nullptr);
    EXPECT_EQ(cover->GetHideId(), 0);
    EXPECT_EQ(cover->GetStandPoint(), nullptr);
    cover->TakeRecord(bytes);
    // The same address comes back: the cover refers to the caller's bytes and makes no copy, so
    // they must outlive its use of them.
    EXPECT_EQ(cover->GetHideRecord(), bytes);
}

TEST_F(HideBaseTest, StartValues) {
    TestCover* cover = MakeCover();
    EXPECT_EQ(cover->IsMarked(), 1);
    EXPECT_EQ(cover->GetVisible(), 1);
    EXPECT_EQ(cover->GetFlagB(), 0);
    EXPECT_EQ(cover->GetKeep(), 0);
    EXPECT_EQ(cover->GetState(), 0);
    EXPECT_EQ(cover->GetReady(), 0);
    EXPECT_EQ(cover->GetHideType(), 0);
    EXPECT_FLOAT_EQ(cover->GetLinkPoint().w, 1.0f);
    EXPECT_FLOAT_EQ(cover->GetHitNormal().w, 1.0f);
    // A w of 7 differs from the starting 1, which shows that all four components are taken over
    // unchanged.
    const xgVec3 link{4.0f, 5.0f, 6.0f, 7.0f};
    cover->SetLinkPoint(&link);
    EXPECT_FLOAT_EQ(cover->GetLinkPoint().y, 5.0f);
    EXPECT_FLOAT_EQ(cover->GetLinkPoint().w, 7.0f);
}

TEST_F(HideBaseTest, AnglesFromTheHideAndStandPoints) {
    // Stand point 10 along -z of the hide point: the fighter faces +z.
    TestCover* cover = MakeCover();
    // A full turn is 0x10000. The stand point lies at yaw 0x8000 from the hide point, and facing
    // looks back the other way, hence 0.
    cover->Record(1, 1, xgVec3{0, 0, 0, 0}, xgVec3{0, 0, -10, 1});
    EXPECT_EQ(cover->GetFacingAngle(), 0);
    struct AngleCase {
        xgVec3 point;
        int32_t relative;  // yaw(point - hide) - yaw(stand - hide), signed 16 bits
    };
    const AngleCase cases[] = {
        {{0, 0, -5, 1}, 0},
        {{5, 0, 0, 1}, 0x4000 - 0x8000},  // yaw of +x is 0x4000, of -z 0x8000
        {{-5, 0, 0, 1}, -0x4000 - 0x8000 + 0x10000},
        {{0, 0, 5, 1}, -0x8000},  // the half turn wraps to -0x8000
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.z);
        // One unit of tolerance allows for rounding. It does not reach across the wrap: for the
        // half turn, 0x7FFF would fail although it is just one unit away from -0x8000.
        EXPECT_NEAR(cover->GetRelativeAngle(&c.point), c.relative, 1);
    }
    const xgVec3 centre{0, 0, 0, 1}, a{1, 0, 0, 1}, b{0, 0, 1, 1};
    // The result is the yaw of the first point minus that of the second, seen from the centre: +x
    // is 0x4000 and +z is 0, so swapping the points flips the sign.
    EXPECT_NEAR(CGimHideBase::GetSignedAngle(&a, &b, &centre), 0x4000, 1);
    EXPECT_NEAR(CGimHideBase::GetSignedAngle(&b, &a, &centre), -0x4000, 1);
    EXPECT_EQ(cover->GetRelativeAngle(nullptr), 0);
}

// Directions run between stand points and have unit length. From a to b the offset is 30, 0, 40
// with length 50, giving 0.6 and 0.8. The positions lie along x, so a direction taken from them
// would be 1, 0, 0 and fail.
TEST_F(HideBaseTest, NeighbourDirectionsBetweenStandPoints) {
    TestCover* a = MakeCover();
    TestCover* b = MakeCover();
    TestCover* c = MakeCover();
    a->Record(1, 1, xgVec3{0, 0, 0, 0}, xgVec3{0, 0, 0, 1}).At(0, 0, 0);
    b->Record(1, 2, xgVec3{0, 0, 0, 0}, xgVec3{30, 0, 40, 1}).At(100, 0, 0);
    c->Record(1, 3, xgVec3{0, 0, 0, 0}, xgVec3{30, 10, 40, 1}).At(200, 0, 0);
    for (TestCover* cover : {a, b, c}) Register(cover);
    const xgVec3* next = a->GetNeighbourDir(0);
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->x, 0.6f);
    EXPECT_FLOAT_EQ(next->z, 0.8f);
    EXPECT_FLOAT_EQ(next->w, 0.0f);
    const xgVec3* prev = c->GetNeighbourDir(1);
    ASSERT_NE(prev, nullptr);
    // From c back to b only the height differs, by 10 downward, so the unit direction is -1 in y.
    EXPECT_FLOAT_EQ(prev->y, -1.0f);
    EXPECT_EQ(a->GetNeighbourDir(1), nullptr);  // none before id 1
    EXPECT_EQ(c->GetNeighbourDir(0), nullptr);  // none after the last
    // Only 0 (next) and 1 (previous) are directions; 2 gives null even though b has a neighbour on
    // both sides.
    EXPECT_EQ(b->GetNeighbourDir(2), nullptr);
}

}  // namespace
