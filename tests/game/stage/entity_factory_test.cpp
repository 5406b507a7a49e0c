// The entity factory and the entity base: the class table, what each kind
// of name creates and lists, the unknown-name message, parameter blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/ko_chunk.h"
#include "game/stage/entity_factory.h"
#include "tests/game/stage/stage_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using FactoryTest = StageTest;

// Rows 0 and 1 are the two special kinds and are checked by hand; from row 2 on every row must be
// a gimmick, and looking its name up must give back the address of that same row. Comparing
// addresses rather than names also catches a name entered twice, since one lookup cannot return
// both rows.
TEST(EntityClassTable, HoldsEveryNameInComparisonOrder) {
    const SEntityClass* table = EntityGetClassTable();
    EXPECT_STREQ(table[0].name, "*StaticModel");
    EXPECT_EQ(table[0].kind, EEntityClassKind::StaticModel);
    EXPECT_STREQ(table[1].name, "EntityMoveFloor");
    EXPECT_EQ(table[1].kind, EEntityClassKind::MoveFloor);
    EXPECT_EQ(table[1].create, nullptr);
    for (int i = 2; i < ENTITY_CLASS_COUNT; ++i) {
        EXPECT_EQ(table[i].kind, EEntityClassKind::Gimmick) << table[i].name;
        EXPECT_EQ(EntityFindClass(table[i].name), &table[i]);
    }
    // The longer name stands before the shorter one it begins with. A row moved or inserted above
    // these two shifts the indexes and fails here.
    EXPECT_STREQ(table[4].name, "CGimVulvePipe");
    EXPECT_STREQ(table[5].name, "CGimVulve");
    EXPECT_STREQ(table[ENTITY_CLASS_COUNT - 1].name, "CGimLiftBoard");
    // Exact and case-sensitive.
    EXPECT_EQ(EntityFindClass("CGimVulv"), nullptr);
    EXPECT_EQ(EntityFindClass("cgimrockwall"), nullptr);
    EXPECT_EQ(EntityFindClass("CGimRockWall "), nullptr);
    EXPECT_EQ(EntityFindClass(nullptr), nullptr);
}

// The whole table: every gimmick row has its create function.
TEST(EntityClassTable, EveryGimmickRowHasItsCreateFunction) {
    const SEntityClass* table = EntityGetClassTable();
    // Names are gathered into one string, so a single failure prints all the gimmick rows that
    // lack a create function.
    std::string notBuilt;
    for (int i = 0; i < ENTITY_CLASS_COUNT; ++i)
        if (table[i].kind == EEntityClassKind::Gimmick && !table[i].create) notBuilt += std::string(table[i].name) + " ";
    EXPECT_EQ(notBuilt, "");
}

// Loads a file with one entity per case and reads the outcome from three places: the loader's
// children, the gimmick listing and the debug text. EntityMoveFloor is a known name that leaves no
// trace in any of them.
TEST_F(FactoryTest, EachNameCreatesItsKindAndOnlyGimmicksAreListed) {
    struct Case {
        const char* name;
        bool creates;          // a child of the loader
        bool unknownMessage;   // the debug line
        bool refused = false;  // a gimmick class refusing one block: one line naming it
    };
    const Case cases[] = {
        {"*StaticModel", true, false},
        {"EntityMoveFloor", false, false},
        {"cgimrockwall", false, true},
        {"CGimOutdoorMachine", false, false, true},
        {"CGimLiftBoard", false, false, true},
        {"NoSuchEntity", false, true},
        {"", false, true},
    };
    // Level 3 is the lowest at which the unknown-name line is printed, as the next test shows;
    // below it the expected counts of 1 would fail.
    KoDebugSetLevel(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolMxeWriter w;
        w.AddEntity(c.name, {w.AddDefinition(ToolMxeBaseBlockBytes({}))});
        print.Clear();
        CEntityLoader* loader = driver->LoadBytes("one.mxe", w.Bytes());
        ASSERT_NE(loader->GetImage(), nullptr);
        EXPECT_EQ(Children(loader).size(), c.creates ? 1u : 0u);
        EXPECT_TRUE(RecordedListing::Listed().empty());
        // For the empty name the searched text is the bare message, so that case still counts one
        // line.
        EXPECT_EQ(print.CountLines(std::string("知らないEntityがある: ") + c.name), c.unknownMessage ? 1 : 0);
        // A refusing class must be named in exactly one line, while a known name that is not
        // refused must print nothing at all.
        if (c.refused) {
            EXPECT_EQ(print.CountLines(c.name), 1);
        } else if (!c.unknownMessage) {
            EXPECT_EQ(print.Text(), "");
        }
        loader->Kill();
    }
}

TEST_F(FactoryTest, UnknownNamesAreToldOnlyAtDebugLevelThree) {
    ToolMxeWriter w;
    w.AddEntity("CGimUnknown");
    const std::vector<uint8_t> bytes = w.Bytes();
    for (int32_t level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        KoDebugSetLevel(level);
        print.Clear();
        driver->LoadBytes("unknown.mxe", bytes)->Kill();
        EXPECT_EQ(print.CountLines("知らないEntityがある: CGimUnknown"), level >= 3 ? 1 : 0);
    }
}

TEST_F(FactoryTest, CreateEntityMakesOneEntityPerCallAndRefusesNulls) {
    ToolMxeWriter w;
    w.AddEntity("*StaticModel", {w.AddDefinition({'m', 0})});
    CEntityLoader* loader = driver->LoadBytes("rows.mxe", w.Bytes());
    ASSERT_NE(loader->GetImage(), nullptr);
    SMxeEntityRecord* record = loader->GetRoot()->entities->records.Get();
    // Loading has already made one child from this record, so the direct call makes a second from
    // the same record and the loader ends with 2.
    CEntity* created = CEntityLoader::CreateEntity(loader, loader->GetRoot(), record);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Children(loader).size(), 2u);
    EXPECT_TRUE(RecordedListing::Listed().empty());  // a static model never is listed
    EXPECT_EQ(CEntityLoader::CreateEntity(nullptr, loader->GetRoot(), record), nullptr);
    EXPECT_EQ(CEntityLoader::CreateEntity(loader, loader->GetRoot(), nullptr), nullptr);
}

TEST_F(FactoryTest, ParameterBlocksByIndexAndCount) {
    ToolMxeWriter w;
    ToolMxeBaseBlock base;
    base.kindList = 2;
    // AddDefinition returns the index that is passed to AddEntity and later used in layout.blocks;
    // entities share a block by giving the same index.
    const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(base));
    ToolMxeHideRecord hide;
    hide.hideId = 7;
    const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(hide));
    const uint32_t b2 = w.AddDefinition({'x', 0});
    w.AddEntity("*StaticModel", {b2, b1});      // two blocks, shared with the next
    w.AddEntity("*StaticModel", {b0, b1, b2});  // three
    w.AddEntity("*StaticModel");                // none
    ToolMxeLayout layout;
    CEntityLoader* loader = driver->LoadBytes("params.mxe", w.Bytes(&layout));
    ASSERT_NE(loader->GetImage(), nullptr);
    const std::vector<ApTask*> children = Children(loader);
    ASSERT_EQ(children.size(), 3u);
    // layout.blocks holds file offsets, so adding the image's start gives the address GetParam
    // should return.
    auto block = [&](uint32_t i) { return static_cast<void*>(loader->GetImage() + layout.blocks[i]); };
    struct Case {
        int entity;
        uint32_t n;
        void* expected;
    };
    // Each entity is asked for its valid indexes and for the one just past its count. 0xFFFFFFFF
    // would be -1 if taken as signed and pass a plain less-than test, so it must give null as
    // well.
    const Case cases[] = {
        {0, 0, block(b2)}, {0, 1, block(b1)}, {0, 2, nullptr}, {0, 0xFFFFFFFFu, nullptr}, {1, 0, block(b0)},
        {1, 1, block(b1)}, {1, 2, block(b2)}, {1, 3, nullptr}, {2, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto* entity = static_cast<CEntity*>(children[c.entity]);
        EXPECT_EQ(entity->GetParam(c.n), c.expected) << c.entity << " " << c.n;
    }
    auto* second = static_cast<CEntity*>(children[1]);
    EXPECT_EQ(second->GetParamCount(), 3u);
    // Offsets 172 and 40 are where the writer put kindList (2) and hideId (7), so this checks the
    // content behind the pointers, not just their addresses.
    EXPECT_EQ(KoChunkLoad32(static_cast<uint8_t*>(second->GetParam(0)) + 172), 2u);
    EXPECT_EQ(KoChunkLoad32(static_cast<uint8_t*>(second->GetParam(1)) + 40), 7u);
    EXPECT_EQ(static_cast<CEntityStaticModel*>(children[2])->GetModelDescription(), nullptr);
    // Blocks are writable in place (gimmicks write points back).
    std::memset(second->GetParam(0), 0x5A, 208);
    // The child form has no record.
    CEntity* made = GameTaskCreate<CEntity>(loader);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRoot(), nullptr);
    EXPECT_EQ(made->GetParam(0), nullptr);
    EXPECT_EQ(made->GetParamCount(), 0u);
    EXPECT_EQ(made->GetClassName(), nullptr);
}

TEST_F(FactoryTest, FileOrderIsKeptAcrossNamesThatCreateNothing) {
    ToolMxeWriter w;
    const char* names[] = {"*StaticModel", "EntityMoveFloor", "*StaticModel", "CGimDrum", "Nope", "*StaticModel"};
    const char* descriptions[] = {"1", "", "2", "", "", "3"};
    // Only the models that should be created carry a digit; an empty description gives a block of
    // two zero bytes.
    for (int i = 0; i < 6; ++i) w.AddEntity(names[i], {w.AddDefinition({uint8_t(descriptions[i][0]), 0})});
    CEntityLoader* loader = driver->LoadBytes("mixed.mxe", w.Bytes());
    std::string order;
    for (ApTask* child : Children(loader))
        order += static_cast<const char*>(static_cast<CEntityStaticModel*>(child)->GetModelDescription());
    EXPECT_EQ(order, "123");
    EXPECT_TRUE(RecordedListing::Listed().empty());
}

}  // namespace
