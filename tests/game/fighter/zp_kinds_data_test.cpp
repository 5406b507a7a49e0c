// The character kinds' constant data, one table per column over the ten
// kinds and both variations, read through the kinds that the manager makes.
#include <gmock/gmock.h>

#include <string>

#include "tests/game/fighter/zp_kinds_fixture.h"

namespace {

using ::testing::HasSubstr;

// Kinds in factory order with their class names and banks.
struct KindRow {
    int32_t type;
    const char* name;
    // The pairs are indexed by variation. A face of -1 means that this variation has no face
    // models. The bones are the length of the model's node map and also of the bone part list.
    int32_t own, model[2], face[2], bones;
};
// The position in the table equals the type. Where a variation has a face bank, it is the one
// right after its model bank, as 107 and 108 for CZp01. The own banks do not rise throughout,
// since CZp08 with 143 is type 9.
const KindRow kKindRows[] = {
    {0, "CZp01", 106, {107, 109}, {108, 110}, 46}, {1, "CZp02", 111, {112, 114}, {113, 115}, 46},
    {2, "CZp03", 116, {118, 120}, {119, 121}, 46}, {3, "CZp04", 122, {124, 126}, {125, 127}, 51},
    {4, "CZp05", 128, {129, 131}, {130, 132}, 74}, {5, "CZp06", 133, {135, 137}, {136, 138}, 46},
    {6, "CZp07", 139, {140, 142}, {141, -1}, 74},  {7, "CZp09", 148, {150, 152}, {151, 153}, 46},
    {8, "CZp12", 154, {156, 158}, {-1, -1}, 46},   {9, "CZp08", 143, {144, 146}, {-1, -1}, 46},
};

class KindsDataTest : public FighterTest {
protected:
    // The variation is passed on unchecked, so that a test can also hand over a value outside 0
    // and 1.
    CZpKind* Make(int32_t type, int32_t variation = 0) {
        SZpParticipant p = Participant(0, 0, 1, 0);
        p.charaType = type;
        p.variation = variation;
        return static_cast<CZpKind*>(manager->CreateZpByType(p));
    }
};

TEST_F(KindsDataTest, TheFactoryMakesEachKindWithItsBanksAndModelsOfTheVariation) {
    for (const KindRow& k : kKindRows) {
        SCOPED_TRACE(k.name);
        const SCharaBankList banks = CCharaMgr::GetCharaBankList(k.type);
        // Exactly two banks are listed: the kind's own first and the shared 160 second. The count
        // is asserted before the two entries are read.
        ASSERT_EQ(banks.count, 2);
        EXPECT_EQ(banks.banks[0], k.own);
        EXPECT_EQ(banks.banks[1], 160);
        for (int32_t v = 0; v < 2; ++v) {
            CZpKind* zp = Make(k.type, v);
            // A missing fighter ends the test here, since the lines below read through the
            // pointer.
            ASSERT_NE(zp, nullptr);
            EXPECT_STREQ(zp->GetKind().name, k.name);
            EXPECT_EQ(zp->GetCharaType(), k.type);
            EXPECT_EQ(zp->GetKindVariation(), v);
            const SCharaModelDesc& d = *zp->GetKind().model[v];
            EXPECT_EQ(d.parts[0][0], k.model[v]);
            // A morph node of -1 marks a model without a face, and morphModels is then not read.
            // This matches the -1 entries in the table: CZp07's variation 1 and both variations of
            // CZp12 and CZp08.
            EXPECT_EQ(d.morphNode == -1 ? -1 : d.morphModels[0][0], k.face[v]);
            EXPECT_EQ(d.nodeMapLength, k.bones);
            EXPECT_EQ(d.retarget[0], 160);
            delete zp;
        }
    }
}

TEST_F(KindsDataTest, AVariationOutsideZeroToOneTakesVariationZeroAndSaysSoOnce) {
    std::string printed;
    // One value just above the range, one below it and one far above it.
    for (int32_t bad : {2, -1, 7}) {
        CZpKind* zp = Make(0, bad);
        ASSERT_NE(zp, nullptr);
        EXPECT_EQ(zp->GetKindVariation(), 0);
        // Both getters are checked, so the corrected 0 must reach the variation that the fighter
        // reports as well as the one that the kind uses.
        EXPECT_EQ(zp->GetVariation(), 0);
        // Output is gathered over the three fighters, because a message repeated for the second or
        // third would go unnoticed if each output were searched alone.
        printed += TakePrinted();
        delete zp;
    }
    // Once per run: either this test printed it or an earlier one did.
    const size_t at = printed.find("variation 0 taken");
    // No message at all is accepted, as an earlier test may have used up the single print. If
    // there is one, the search goes on just behind it and must find no second.
    if (at != std::string::npos) EXPECT_EQ(printed.find("variation 0 taken", at + 1), std::string::npos);
}

TEST_F(KindsDataTest, ParameterBlocksNameTheOwnBankAndItsHitShapeEntries) {
    for (const KindRow& k : kKindRows) {
        SCOPED_TRACE(k.name);
        // The block is read straight from the kind's static data, so no fighter is made here.
        const SZpParam& p = *ZpKindData(k.type)->param;
        // The own bank stands in the block twice, here and in hitBody. A kind given another bank
        // needs both changed, or one of these two checks fails.
        EXPECT_EQ(p.reserved[0], k.own);
        EXPECT_EQ(p.reserved[1], 0);
        EXPECT_EQ(p.reserved[2], 1);
        EXPECT_EQ(p.hitBody.bank, k.own);
        EXPECT_EQ(p.hitBody.items[0], 4);
        EXPECT_EQ(p.hitBody.items[1], 2);
        EXPECT_EQ(p.hitBody.items[2], 3);
        // The first list has one entry per bone of the model and the second a fixed 19. Their
        // contents are checked through the getters in the bone list tests below.
        EXPECT_EQ(p.list1.count, k.bones);
        EXPECT_EQ(p.list2.count, 19);
    }
}

// Each array maps a part code (the index) to a bone of that skeleton. CZp04 has five bones
// inserted after bone 34, so CZp03's bones 40 and 43 become 45 and 48 there, while the lower ones
// keep their numbers.
TEST_F(KindsDataTest, PartBonesByKind) {
    const int32_t common[15] = {1, 4, 34, 40, 25, 43, 28, 13, 6, 16, 9, 21, 20, 36, 35};
    const int32_t zp03[15] = {1, 4, 34, 40, 25, 43, 28, 13, 6, 16, 9, 21, 20, 34, 34};
    const int32_t zp04[15] = {1, 4, 34, 45, 25, 48, 28, 13, 6, 16, 9, 21, 20, 34, 34};
    const int32_t zp05[15] = {1, 4, 60, 68, 51, 71, 54, 37, 22, 40, 25, 45, 44, 60, 60};
    const int32_t zp07[15] = {1, 4, 36, 68, 27, 71, 30, 13, 6, 16, 9, 21, 20, 61, 62};
    // Indexed by type, so the order is that of the factory: the last three entries are CZp09,
    // CZp12 and CZp08.
    const int32_t* rows[10] = {common, common, zp03, zp04, zp05, common, zp07, common, common, common};
    for (const KindRow& k : kKindRows) {
        SCOPED_TRACE(k.name);
        CZpKind* zp = Make(k.type);
        for (int32_t code = 0; code < 15; ++code) EXPECT_EQ(zp->GetPointBone(code), rows[k.type][code]) << code;
        // Entry 0 is bone 1 in each of the five tables, so one number serves for the ten kinds.
        EXPECT_EQ(zp->GetPointBone(15), 1);  // any other code reads entry 0
        delete zp;
    }
}

// The 46-bone list of CZp01, and where the others differ.
constexpr int32_t kList46[46] = {0, 0, 0, 12, 12, 8, 8, 10, 10, 10, 10, 8, 7,  7,  9, 9, 9, 9, 7, 11, 11, 12, 4,
                                 4, 4, 4, 6,  6,  6, 6, 4,  2,  2,  2,  2, 14, 13, 3, 3, 3, 3, 5, 5,  5,  5,  3};

// The lists run the other way from the part bones: the index is a bone and the value its part
// code. Each kind is described by what it changes in CZp01's list, so a stray difference elsewhere
// fails as well.
TEST_F(KindsDataTest, BonePartListsOfThe46BoneKindsDifferOnlyWhereTheyShould) {
    struct Case {
        int32_t type;
        std::vector<std::pair<int32_t, int32_t>> differences;  // bone, code
    };
    // Bones 20 and 21 are 11 and 12 in CZp01's list, so the first two differences are a swap.
    // CZp09 and CZp08 also turn bone 26 from 6 to 4 and bone 41 from 5 to 3.
    const Case cases[] = {
        {0, {}},
        {2, {}},
        {5, {}},
        {1, {{20, 12}, {21, 11}}},
        {8, {{20, 12}, {21, 11}}},
        {7, {{20, 12}, {21, 11}, {26, 4}, {41, 3}}},
        {9, {{20, 12}, {21, 11}, {26, 4}, {41, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        int32_t expected[46];
        // A fresh copy for each case, so the differences of one kind do not carry over into the
        // next.
        std::copy(std::begin(kList46), std::end(kList46), expected);
        for (const auto& [bone, code] : c.differences) expected[bone] = code;
        CZpKind* zp = Make(c.type);
        for (int32_t bone = 0; bone < 46; ++bone) EXPECT_EQ(zp->GetParamListEntry(bone), expected[bone]) << bone;
        // Bone 46 is one past the end and -1 one before the start; both must read as code 0, which
        // is also the code of bones 0 to 2.
        EXPECT_EQ(zp->GetParamListEntry(46), 0);
        EXPECT_EQ(zp->GetParamListEntry(-1), 0);
        delete zp;
    }
}

TEST_F(KindsDataTest, The51And74BoneListsAsRuns) {
    struct Run {
        // Both ends are included, so {40, 40, 14} sets the single bone 40.
        int32_t first, last, code;
    };
    struct Case {
        int32_t type;
        std::vector<Run> runs;
    };
    // CZp04's runs continue CZp01's list five bones later: code 2 covers 31 to 39 instead of 31 to
    // 34, and CZp01's bone 35 with code 14 becomes bone 40. For CZp05 and CZp07 the runs cover the
    // 74 bones without a gap.
    const Case cases[] = {
        // CZp01's list with five more head bones after bone 34.
        {3, {{31, 39, 2}, {40, 40, 14}, {41, 41, 13}, {42, 45, 3}, {46, 49, 5}, {50, 50, 3}}},
        {4, {{0, 2, 0},   {3, 4, 12},   {5, 20, 0},   {21, 22, 8},  {23, 27, 10}, {28, 35, 0}, {36, 37, 7},
             {38, 41, 9}, {42, 42, 7},  {43, 44, 11}, {45, 45, 12}, {46, 47, 11}, {48, 51, 4}, {52, 56, 6},
             {57, 60, 2}, {61, 62, 14}, {63, 64, 11}, {65, 68, 3},  {69, 72, 5},  {73, 73, 3}}},
        {6,
         {{0, 2, 0},
          {3, 4, 12},
          {5, 6, 8},
          {7, 11, 10},
          {12, 13, 7},
          {14, 17, 9},
          {18, 18, 7},
          {19, 20, 11},
          {21, 21, 12},
          {22, 23, 11},
          {24, 27, 4},
          {28, 31, 6},
          {32, 32, 4},
          {33, 62, 2},
          {63, 64, 11},
          {65, 68, 3},
          {69, 72, 5},
          {73, 73, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZpKind* zp = Make(c.type);
        const int32_t bones = ZpKindData(c.type)->bones;
        // The -1 marks a bone that no run has set. It is not a code in these lists, so a gap
        // between runs shows up as a failure instead of passing as code 0.
        std::vector<int32_t> expected(size_t(bones), -1);
        // Only CZp04 borrows the start of the 46-bone list, bones 0 to 30; its first run begins at
        // 31, so the two do not overlap.
        if (c.type == 3)
            for (int32_t b = 0; b <= 30; ++b) expected[size_t(b)] = kList46[b];
        for (const Run& r : c.runs)
            for (int32_t b = r.first; b <= r.last; ++b) expected[size_t(b)] = r.code;
        for (int32_t b = 0; b < bones; ++b) EXPECT_EQ(zp->GetParamListEntry(b), expected[size_t(b)]) << b;
        delete zp;
    }
}

TEST_F(KindsDataTest, ReactionBonesAreTheFirst19ButCZp05sOwn) {
    // CZp05 leaves out bones 5 to 20 and 28 to 35, which have part code 0 in its bone list. The
    // remaining 5 + 7 + 7 bones make up the 19.
    const int32_t zp05[19] = {0, 1, 2, 3, 4, 21, 22, 23, 24, 25, 26, 27, 36, 37, 38, 39, 40, 41, 42};
    for (const KindRow& k : kKindRows) {
        SCOPED_TRACE(k.name);
        CZpKind* zp = Make(k.type);
        const SZpIntList* list = zp->GetParamList2();
        // Asserted before the loop, which reads 19 entries through a bare pointer.
        ASSERT_EQ(list->count, 19);
        for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(list->entries[i], k.type == 4 ? zp05[i] : i) << i;
        delete zp;
    }
}

// Each case is one gun slot of a kind. The bank and the item are given per variation, while the
// bone, offset and turn must be the same for both.
TEST_F(KindsDataTest, GunAttachmentRecordsFollowTheListedBone) {
    struct Case {
        int32_t type, slot;
        int32_t bank[2], item[2], bone;
        float offset[3];
        int32_t turn[3];
    };
    // CZp05 has two guns, one on bone 71 and one on 54. The second is placed as a mirror of the
    // first: its z offset has the opposite sign, and the first and third turn values are
    // exchanged.
    const Case cases[] = {
        {0, 0, {107, 109}, {3, 3}, 43, {2.0f, -0.45f, 0.08f}, {0x4000, 0xC000, 0x4000}},
        {1, 0, {112, 114}, {6, 6}, 43, {1.4182f, -0.3577f, 0.0657f}, {0x4000, 0xC000, 0x4000}},
        {2, 0, {118, 120}, {4, 3}, 43, {3.6354f, -0.8128f, 0.1117f}, {0x4000, 0xC000, 0x4000}},
        {3, 0, {124, 126}, {4, 4}, 48, {1.45f, -0.54f, 0.28f}, {0x4000, 0xC000, 0x4000}},
        {4, 0, {129, 131}, {6, 6}, 71, {1.3925f, -0.2385f, 0.196f}, {0x8000, 0xC000, 0}},
        {4, 1, {129, 131}, {6, 6}, 54, {1.3925f, -0.2385f, -0.196f}, {0, 0xC000, 0x8000}},
        {5, 0, {135, 137}, {10, 3}, 43, {2.02f, -0.35f, 0.15f}, {0x4000, 0xC000, 0x4000}},
        {6, 0, {140, 142}, {5, 5}, 71, {1.5923f, 0.4049f, 0.3334f}, {0x4000, 0xC000, 0x4000}},
        {8, 0, {156, 158}, {5, 5}, 43, {1.45f, -0.35f, 0.08f}, {0x4000, 0xC000, 0x4000}},
        {9, 0, {144, 146}, {4, 4}, 43, {1.4157f, -0.1876f, 0.1066f}, {0x4000, 0xC000, 0x4000}},
    };
    for (const Case& c : cases) {
        const SZpKindData& kind = *ZpKindData(c.type);
        for (int32_t v = 0; v < 2; ++v) {
            SCOPED_TRACE(std::string(kind.name) + " slot " + std::to_string(c.slot) + " variation " +
                         std::to_string(v));
            const SZpAttachParam* a = kind.gun[v][c.slot];
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->bank, c.bank[v]);
            EXPECT_EQ(a->entry, c.item[v]);
            // The record holds a part code, not a bone, and the bone comes from the kind's part
            // table. For CZp01, bone 43 is found at code 5 only. A change to that table therefore
            // moves the gun too.
            EXPECT_EQ(kind.param->pointBones[a->point], c.bone);
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(a->offset[i], c.offset[i]);
                EXPECT_EQ(a->rotation[i], c.turn[i]);
            }
        }
    }
    // The two slots listed for CZp05 above have to be the full number, since a slot past gunCount
    // would not be compared with anything.
    EXPECT_EQ(ZpKindData(4)->gunCount, 2);
    EXPECT_EQ(ZpKindData(7)->gunCount, 0);  // CZp09's gun comes at base start
}

TEST_F(KindsDataTest, GunDescriptionsAndTheirMotions) {
    struct Case {
        int32_t type, slot;
        float muzzle[3], ejection[3];
        // Only the entries are listed. The test adds the bank: the own bank for a number, and bank
        // 0 where the entry is 0.
        int32_t motions[7];  // entries of the own bank, 0 empty
    };
    const Case cases[] = {
        {0, 0, {0, 0.465f, 1.4f}, {-0.14f, 0.6f, -0.09f}, {55, 56, 53, 54, 57, 58, 59}},
        {1, 0, {0, 0.395f, 1.14f}, {-0.1f, 0.5f, 0}, {62, 63, 60, 61, 57, 59, 58}},
        {2, 0, {0, 0, 5.9f}, {-0.3f, 0.45f, 0.35f}, {53, 53, 50, 49, 48, 51, 52}},
        {3, 0, {0, 0.1923f, 2.3f}, {-0.18f, 0.35f, -0.5f}, {0, 0, 43, 43, 42, 44, 45}},
        {4, 0, {0, 0.395f, 0.717f}, {-0.14f, 0.425f, -0.251f}, {99, 100, 61, 61, 57, 58, 59}},
        {4, 1, {0, 0.395f, 0.717f}, {-0.14f, 0.425f, -0.251f}, {79, 80, 61, 61, 54, 55, 56}},
        {5, 0, {0, 0.8f, 3.0f}, {-0.18f, 0.35f, -0.5f}, {44, 44, 0, 43, 42, 45, 46}},
        {6, 0, {0, 0.6297f, 4.0f}, {-0.18f, 0.35f, -0.5f}, {0, 0, 0, 57, 56, 58, 59}},
        {9, 0, {0, 0.6278f, 1.0277f}, {-0.2f, 0.55f, -0.45f}, {37, 38, 36, 36, 0, 0, 0}},
        {8, 0, {0, 0.4732f, 1.03f}, {-0.13f, 0.55f, -0.45f}, {0, 0, 0, 0, 0, 0, 0}},
        {7, 0, {0, 0.6278f, 1.0277f}, {-0.2f, 0.55f, -0.45f}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SZpKindData& kind = *ZpKindData(c.type);
        SCOPED_TRACE(std::string(kind.name) + " slot " + std::to_string(c.slot));
        // CZp09 has a gunCount of 0, so its description is fetched from the class rather than from
        // the kind's slots.
        const SZpGunDesc* g = c.type == 7 ? CZp09::GetGunDesc() : kind.gunDesc[c.slot];
        ASSERT_NE(g, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(g->muzzle[i], c.muzzle[i]);
            EXPECT_FLOAT_EQ(g->ejection[i], c.ejection[i]);
            EXPECT_EQ(g->muzzleRotation[i], 0);
            EXPECT_EQ(g->preRotation[i], 0.0f);
        }
        // With the three zeros checked above, this gives 0, 0, 0, 1, the form of an identity
        // quaternion, so no kind turns its gun beforehand.
        EXPECT_EQ(g->preRotation[3], 1.0f);
        // Pair 0 lies outside the seven listed motions. It is 0, 0 for the kinds with gun slots
        // and -1, -1 in CZp09's description.
        EXPECT_EQ(g->motions[0][0], c.type == 7 ? -1 : 0);
        EXPECT_EQ(g->motions[0][1], c.type == 7 ? -1 : 0);
        for (int i = 0; i < 7; ++i) {
            // The listed motions start at pair 1. For CZp04 the first two are empty, so pairs 1
            // and 2 are 0, 0, and the third, 43, must appear as bank 122, entry 43 in pair 3.
            EXPECT_EQ(g->motions[i + 1][0], c.motions[i] ? kind.ownBank : 0) << i + 1;
            EXPECT_EQ(g->motions[i + 1][1], c.motions[i]) << i + 1;
        }
        // The array goes on behind the listed motions; pairs 8 to 11 must stay empty, which is
        // tested by their bank.
        for (int i = 8; i < 12; ++i) EXPECT_EQ(g->motions[i][0], 0) << i;
    }
}

TEST_F(KindsDataTest, FighterEffectsAndBulletHits) {
    struct Case {
        int32_t type;
        // The first effect is given per variation, because CZp07 uses item 0 in variation 0 and
        // item 9 in variation 1. The second is one value for both.
        SZpEffectParam first[2], second;
        SZpEffectRef hit;
    };
    // An unused second effect is marked by -1 in both bank and item, with a start of 0. Only CZp06
    // and CZp09 have a real one.
    const SZpEffectParam none{-1, -1, 0, 0};
    // Two entries do not lie in the kind's own bank: CZp12's bullet hit and CZp08's first effect
    // both come from bank 320.
    const Case cases[] = {
        {0, {{106, 0, 60, 60}, {106, 0, 60, 60}}, none, {106, 1}},
        {1, {{111, 0, 60, 60}, {111, 0, 60, 60}}, none, {111, 1}},
        {2, {{116, 0, 60, 60}, {116, 0, 60, 60}}, none, {116, 2}},
        {3, {{122, 1, 60, 60}, {122, 1, 60, 60}}, none, {122, 2}},
        {4, {{128, 0, 60, 60}, {128, 0, 60, 60}}, none, {128, 1}},
        {5, {{133, 0, 60, 60}, {133, 0, 60, 60}}, {133, 1, 15, 15}, {133, 2}},
        {6, {{139, 0, 60, 60}, {139, 9, 60, 60}}, none, {139, 3}},
        {7, {{148, 0, 60, 60}, {148, 0, 60, 60}}, {148, 2, 15, 15}, {148, 1}},
        {8, {{154, 0, 60, 60}, {154, 0, 60, 60}}, none, {320, 5}},
        {9, {{320, 25, 60, 60}, {320, 25, 60, 60}}, none, {143, 2}},
    };
    for (const Case& c : cases) {
        for (int32_t v = 0; v < 2; ++v) {
            SCOPED_TRACE(std::string(ZpKindData(c.type)->name) + " variation " + std::to_string(v));
            CZpKind* zp = Make(c.type, v);
            const SZpEffectParam* first = zp->GetEffectParam1();
            EXPECT_EQ(first->bank, c.first[v].bank);
            EXPECT_EQ(first->item, c.first[v].item);
            EXPECT_EQ(first->start, c.first[v].start);
            EXPECT_EQ(first->end, c.first[v].end);
            const SZpEffectParam* second = zp->GetEffectParam2();
            EXPECT_EQ(second->bank, c.second.bank);
            EXPECT_EQ(second->item, c.second.item);
            EXPECT_EQ(second->start, c.second.start);
            // These three damage types must all lead to the kind's single bullet hit. The types in
            // the next loop have no effect of their own and answer with bank -1.
            for (int32_t type : {3, 9, 12}) {
                EXPECT_EQ(zp->GetDamageParamTable(type)->bank, c.hit.bank) << type;
                EXPECT_EQ(zp->GetDamageParamTable(type)->item, c.hit.item) << type;
            }
            for (int32_t type : {0, 5, 13}) EXPECT_EQ(zp->GetDamageParamTable(type)->bank, -1) << type;
            delete zp;
        }
    }
}

TEST_F(KindsDataTest, FacesComeFromTheVariationsFaceBank) {
    for (const KindRow& k : kKindRows) {
        for (int32_t v = 0; v < 2; ++v) {
            SCOPED_TRACE(std::string(k.name) + " variation " + std::to_string(v));
            CZpKind* zp = Make(k.type, v);
            // CZp07's variation 1, CZp12 and CZp08 show no faces.
            const bool faces = k.type < 8 && !(k.type == 6 && v == 1);
            // The entry does not simply follow the face number: faces 0 and 1 use entries 4 and 3.
            // The loop count is 0 for faces 0 and 2 and 1 for the others.
            const SMotionRef expected[7] = {{0, k.face[v], 4}, {1, k.face[v], 3}, {0, k.face[v], 5}, {1, k.face[v], 6},
                                            {1, k.face[v], 7}, {1, k.face[v], 8}, {1, k.face[v], 9}};
            for (int32_t face = 0; face < 7; ++face) {
                const SMotionRef m = zp->GetFaceMotion(face);
                // A variation without faces must answer with a zero motion for each face. The
                // expected rows above then hold the bank -1, but they are not used.
                const SMotionRef want = faces ? expected[face] : SMotionRef{0, 0, 0};
                EXPECT_EQ(m.loopCount, want.loopCount) << face;
                EXPECT_EQ(m.bank, want.bank) << face;
                EXPECT_EQ(m.entry, want.entry) << face;
            }
            delete zp;
        }
    }
}

// The index is a body part and the value a node, with -1 for a part without one. The wound nodes
// are numbered on from the bones: they start at 46, 51 or 74, which is the kind's bone count.
// Parts 13 and 14 name ordinary bones below that number instead.
TEST_F(KindsDataTest, WoundNodesByKind) {
    const int32_t a[15] = {-1, -1, 46, 49, 47, -1, -1, 50, 48, -1, -1, 51, -1, 35, 36};
    // Differs from the table before it only in the last two parts, whose nodes 35 and 36 are
    // exchanged.
    const int32_t b[15] = {-1, -1, 46, 49, 47, -1, -1, 50, 48, -1, -1, 51, -1, 36, 35};
    const int32_t zp04[15] = {-1, -1, 51, 54, 52, -1, -1, 55, 53, -1, -1, 56, -1, 40, 41};
    const int32_t zp05[15] = {-1, -1, 74, 77, 75, -1, -1, 78, 76, -1, -1, 79, -1, 62, 61};
    const int32_t zp07[15] = {-1, -1, 74, 77, 75, -1, -1, 78, 76, -1, -1, 79, -1, 61, 62};
    const int32_t zp12[15] = {-1, -1, 46, 51, 47, 52, 48, 54, 50, 53, 49, 56, 55, -1, -1};
    const int32_t none[15] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const int32_t* rows[10] = {a, b, a, zp04, zp05, b, zp07, b, zp12, none};
    for (const KindRow& k : kKindRows) {
        SCOPED_TRACE(k.name);
        CZpKind* zp = Make(k.type);
        for (int32_t part = 0; part < 15; ++part) EXPECT_EQ(zp->GetWoundNode(part), rows[k.type][part]) << part;
        // A part outside 0 to 14, on either side, falls back to entry 0. That entry is -1 in each
        // table, so the answer means no node.
        for (int32_t other : {-1, 15, 99}) EXPECT_EQ(zp->GetWoundNode(other), rows[k.type][0]) << other;
        delete zp;
    }
}

TEST_F(KindsDataTest, TurnPairs) {
    struct Case {
        int32_t type;
        // The clearance of rows 0 and 1, the only values here that change with the kind. Row 2
        // must be 10.0 and the lift 2.0 for each of them.
        float row0, row1;
    };
    const Case cases[] = {{0, 10.0f, 8.0f}, {1, 10.0f, 6.5f}, {2, 9.3f, 9.2f}, {3, 12.0f, 5.7f}, {4, 9.3f, 8.0f},
                          {5, 10.0f, 6.5f}, {6, 10.0f, 6.5f}, {7, 9.3f, 8.0f}, {8, 10.0f, 6.5f}, {9, 9.3f, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZpKind* zp = Make(c.type);
        const float second[3] = {c.row0, c.row1, 10.0f};
        for (int32_t row = 0; row < 3; ++row) {
            EXPECT_FLOAT_EQ(zp->GetTurnParams(row)->lift, 2.0f) << row;
            EXPECT_FLOAT_EQ(zp->GetTurnParams(row)->clearance, second[row]) << row;
        }
        delete zp;
    }
}

TEST_F(KindsDataTest, BodyProbePoints) {
    struct Probe {
        int32_t bone;
        float x, y, z;
    };
    struct Case {
        int32_t type;
        // The five numbers from which the first seven probes are built. z1Back and z2 are given
        // without a sign, and the test negates them where needed, while y2 already has its minus
        // sign in the table.
        float z1Front, z1Back, y1, y2, z2;
        // Members left out are zero, so {25} is a probe exactly at bone 25. Entries 0, 1, 2, 7 and
        // 8 use the same bones as part codes 2, 4, 3, 6 and 5 in PartBonesByKind, so a new
        // skeleton has to change both.
        Probe rest[9];
    };
    const Case cases[] = {
        {0,
         2.5f,
         2.5f,
         1.4353f,
         -1.3121f,
         2.11f,
         {{34, 0, 2.5f, 0}, {25}, {40}, {26}, {41}, {10, 1.265f, -0.4149f, 0}, {17, 1.265f, -0.4149f, 0}, {28}, {43}}},
        {1,
         2.3f,
         2.3f,
         1.667f,
         -1.205f,
         1.8646f,
         {{34, 0, 2.5f, 0},
          {25, 0, 1, 0},
          {40, 0, -1, 0},
          {26},
          {41},
          {10, 1.4838f, -0.4236f, 0},
          {17, 1.4838f, -0.4236f, 0},
          {28},
          {43}}},
        {8,
         2.3f,
         2.3f,
         1.667f,
         -1.205f,
         1.8646f,
         {{34, 0, 2.5f, 0},
          {25, 0, 1, 0},
          {40, 0, -1, 0},
          {26},
          {41},
          {10, 1.4838f, -0.4236f, 0},
          {17, 1.4838f, -0.4236f, 0},
          {28},
          {43}}},
        {2,
         4.3f,
         2.0f,
         3.7025f,
         -0.8731f,
         4.0876f,
         {{34, 1, 1.5f, 0},
          {25},
          {40},
          {26},
          {41},
          {10, 1.2095f, -0.3304f, 0},
          {17, 1.2095f, -0.3304f, 0},
          {28},
          {43}}},
        {3,
         2.15f,
         2.15f,
         1.507f,
         -1.1788f,
         1.7872f,
         {{34, 0, 2.5f, 0},
          {25},
          {45},
          {26, 0, 0.5f, 0},
          {46, 0, 0.5f, 0},
          {10, 1.4926f, -0.4826f, 0},
          {17, 1.4926f, -0.4826f, 0},
          {28},
          {48}}},
        {4,
         2.5f,
         2.5f,
         1.2532f,
         -0.4187f,
         1.4044f,
         {{60, 0, 2.5f, 0},
          {51},
          {68},
          {52},
          {69},
          {26, 1.1463f, -0.1007f, 0},
          {41, 1.1463f, -0.1007f, 0},
          {54},
          {71}}},
        {5,
         2.3f,
         2.3f,
         1.04f,
         -0.9895f,
         1.4743f,
         {{34, 0, 2.5f, 0},
          {25},
          {40},
          {26},
          {41},
          {10, 1.4631f, -0.3784f, 0},
          {17, 1.4631f, -0.3784f, 0},
          {28},
          {43}}},
        {6,
         2.3f,
         2.3f,
         1.2055f,
         -0.7866f,
         1.4653f,
         {{36, 0, 2.5f, 0},
          {27, 0, 1, 0},
          {68, 0, -1, 0},
          {28},
          {69},
          {10, 1.2901f, 0, 0},
          {17, 1.2901f, 0, 0},
          {30},
          {71}}},
        {7, 4.3f, 2.0f, 1.5358f, -1.2422f, 2.0f, {{34, 1, 2.5f, 0}, {25}, {40}, {26}, {41}, {10}, {17}, {28}, {43}}},
        {9,
         4.3f,
         2.0f,
         1.5444f,
         -1.2236f,
         2.0f,
         {{34, 1, 2.5f, 0},
          {25},
          {40},
          {26},
          {41},
          {10, 1.3804f, -0.3812f, 0},
          {17, 1.3804f, -0.3812f, 0},
          {28},
          {43}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZpKind* zp = Make(c.type);
        const SZpProbe* p = zp->GetProbePoints();
        // Three probes on bone 1 and four on bone 4, in the order in which the fighter returns
        // them. Front and back on bone 1 are separate because CZp03, CZp09 and CZp08 reach 4.3
        // forward but only 2.0 back.
        const Probe first[7] = {{1, 0, -0.5f, 0}, {1, 0, 0, c.z1Front}, {1, 0, 0, -c.z1Back}, {4, 0, c.y1, 0},
                                {4, 0, c.y2, 0},  {4, 0, 0, c.z2},      {4, 0, 0, -c.z2}};
        for (int32_t i = 0; i < 16; ++i) {
            // Joins the two parts of the expectation: probe 7 is rest[0] and probe 15 is rest[8].
            const Probe& want = i < 7 ? first[i] : c.rest[i - 7];
            EXPECT_EQ(p[i].bone, want.bone) << i;
            EXPECT_FLOAT_EQ(p[i].offset.x, want.x) << i;
            EXPECT_FLOAT_EQ(p[i].offset.y, want.y) << i;
            EXPECT_FLOAT_EQ(p[i].offset.z, want.z) << i;
            // A w of 1 makes the offset a point, so that a 4x4 matrix applies its translation too.
            // With 0 only the rotation would act on it.
            EXPECT_FLOAT_EQ(p[i].offset.w, 1.0f) << i;
        }
        delete zp;
    }
}

TEST_F(KindsDataTest, SoundAndVoiceIdsOfEachKindsSheet) {
    struct Case {
        int32_t type;
        uint32_t sheet;
        uint32_t se[7], voice[6];
    };
    // The sheet does not follow from the type. CZp12 uses sheet 11 with numbers of the 202xx
    // range, as CZp02 does, and leaves its last two voices empty. CZp05's 20518 and CZp09's 20917
    // also break the pattern of the other rows.
    const Case cases[] = {
        {0, 10, {20102, 20111, 20101, 20109, 20107, 20110, 20108}, {20103, 20104, 20105, 20106, 20116, 20115}},
        {1, 11, {20202, 20211, 20201, 20209, 20207, 20210, 20208}, {20203, 20204, 20205, 20206, 20216, 20215}},
        {2, 12, {20302, 20311, 20301, 20309, 20307, 20310, 20308}, {20303, 20304, 20305, 20306, 20316, 20315}},
        {3, 13, {20402, 20411, 20401, 20409, 20407, 20410, 20408}, {20403, 20404, 20405, 20406, 20416, 20415}},
        {4, 14, {20502, 20511, 20501, 20509, 20507, 20510, 20508}, {20503, 20504, 20505, 20506, 20518, 20515}},
        {5, 15, {20602, 20611, 20601, 20609, 20607, 20610, 20608}, {20603, 20604, 20605, 20606, 20616, 20615}},
        {6, 16, {20702, 20711, 20701, 20709, 20707, 20710, 20708}, {20703, 20704, 20705, 20706, 20716, 20715}},
        {7, 18, {20902, 20911, 20901, 20909, 20907, 20910, 20908}, {20903, 20904, 20905, 20906, 20916, 20917}},
        {8, 11, {20201, 20202, 20207, 20208, 20209, 20210, 20211}, {20203, 20204, 20205, 20206, 0, 0}},
        {9, 17, {20802, 20811, 20801, 20809, 20807, 20810, 20808}, {20803, 20804, 20805, 20806, 20816, 20815}},
    };
    // The top bit is set, the sheet starts at bit 16 and the number fills the low 16 bits: sheet
    // 10 with 20102 gives 0x800A4E86. A number of 0 gives the id 0 as a whole, without the top bit
    // or the sheet.
    auto id = [](uint32_t sheet, uint32_t number) { return number ? 0x80000000u | sheet << 16 | number : 0u; };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZpKind* zp = Make(c.type);
        for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(zp->GetSeId(i), id(c.sheet, c.se[i])) << i;
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(zp->GetVoiceId(i), id(c.sheet, c.voice[i])) << i;
        // Index 7 is one past the sounds and -1 one before the voices; both must give the id 0,
        // the same answer as for an empty voice.
        EXPECT_EQ(zp->GetSeId(7), 0u);
        EXPECT_EQ(zp->GetVoiceId(-1), 0u);
        delete zp;
    }
}

TEST_F(KindsDataTest, WeaponKindsAndCoverHooks) {
    struct Case {
        int32_t type, weapon, sideTurn, reverse, fades;
    };
    // The exceptions are few: CZp03 and CZp06 are the two without the side turn, CZp05 alone faces
    // in reverse and CZp06 alone fades. Weapon kind 0 is shared by five kinds, so it does not
    // identify one.
    const Case cases[] = {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {2, 2, 0, 0, 0}, {3, 1, 1, 0, 0}, {4, 3, 1, 1, 0},
                          {5, 0, 0, 0, 1}, {6, 4, 1, 0, 0}, {7, 5, 1, 0, 0}, {8, 0, 1, 0, 0}, {9, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ZpKindData(c.type)->name);
        CZpKind* zp = Make(c.type);
        EXPECT_EQ(zp->GetWeaponKind(), c.weapon);
        EXPECT_EQ(zp->IsSideTurnCover(), c.sideTurn);
        EXPECT_EQ(zp->IsReverseFacing(), c.reverse);
        // HasFading is compared as a truth value, so the number from the table is turned into one
        // first.
        EXPECT_EQ(zp->HasFading(), c.fades != 0);
        delete zp;
    }
}

}  // namespace
