// The stage placement loader: reading, relocation in every entry form, link
// slots, the entity list in file order, loading once, and its death (its own
// gimmicks unlisted, its entities gone before its image).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "game/stage/entity_factory.h"
#include "game/stage/mxe_image.h"
#include "tests/game/stage/stage_fixture.h"

namespace {

using testing::ElementsAre;

std::vector<uint8_t> Description(const char* text) {
    std::vector<uint8_t> bytes(text, text + std::strlen(text));
    bytes.push_back(0);
    return bytes;
}

// Three static models "a", "b", "c", two link targets and slots.
ToolMxeWriter SampleWriter() {
    ToolMxeWriter w;
    // Each definition is added together with its entity, so block i belongs to entity i;
    // EveryEntryFormRelocatesTheSame relies on that when it indexes layout.blocks and the children
    // alike.
    for (const char* d : {"a", "b", "c"}) w.AddEntity("*StaticModel", {w.AddDefinition(Description(d))});
    // The four values differ, so a slot resolved to the wrong target shows up in
    // LinkSlotsResolveInPlace.
    for (uint32_t value : {0x100u, 0x101u, 0x102u, 0x12345678u}) w.AddLinkTarget(value);
    w.AddLinkSlot(-1, 0);
    w.AddLinkSlot(3, 0);
    w.AddLinkSlot(0, 0);
    return w;
}

// A child that is not a static model appears as "?", so an unexpected entity fails the order check
// instead of being skipped or read as the wrong type.
std::vector<std::string> Descriptions(const ApTask* loader) {
    std::vector<std::string> out;
    for (ApTask* child : testkit::StageDriver::Children(loader)) {
        auto* model = dynamic_cast<CEntityStaticModel*>(child);
        out.push_back(model ? static_cast<const char*>(model->GetModelDescription()) : "?");
    }
    return out;
}

using LoaderTest = StageTest;

TEST_F(LoaderTest, LoadsOnItsFirstFrameInFileOrderAndOnlyOnce) {
    ToolMxeLayout layout;
    const std::vector<uint8_t> bytes = SampleWriter().Bytes(&layout);
    ASSERT_TRUE(driver->WriteMxe("order.mxe", bytes));
    CEntityLoader* loader = driver->AddLoader("order.mxe");
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(loader->GetFileName(), "order.mxe");
    EXPECT_EQ(loader->GetImage(), nullptr);  // named: nothing read yet
    driver->Step();
    // The names are dropped once the load is done; with them gone a later frame has nothing to
    // load.
    EXPECT_EQ(loader->GetFileName(), nullptr);
    EXPECT_EQ(loader->GetDirectory(), nullptr);
    ASSERT_NE(loader->GetImage(), nullptr);
    EXPECT_EQ(loader->GetImageSize(), bytes.size());
    // The entities read the loader's copy of the body, at the file's offsets.
    ASSERT_NE(loader->GetRecordCopy(), nullptr);
    // The copy starts at layout.base and not at the file's start, so a file offset needs base
    // subtracted before it indexes the copy.
    EXPECT_EQ(loader->GetRecordCopySize(), layout.bodyEnd - layout.base);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(loader->GetRoot()),
              loader->GetRecordCopy() + (layout.root - layout.base));
    EXPECT_THAT(Descriptions(loader), ElementsAre("a", "b", "c"));
    // A second Main, and a second Load, read nothing more.
    uint8_t* image = loader->GetImage();
    driver->Step(2);
    // Load returns 0 when an image is already held, and the unchanged image pointer and child
    // count show that the refused call replaced nothing.
    EXPECT_EQ(loader->Load("fsys+MxTestData", "order.mxe"), 0);
    EXPECT_EQ(loader->GetImage(), image);
    EXPECT_EQ(Children(loader).size(), 3u);
    EXPECT_EQ(print.Text(), "");
}

TEST_F(LoaderTest, EmptyFormLoadsAtOnceWhenAsked) {
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(driver->Root());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetFileName(), nullptr);
    driver->Step();  // nothing named: Main does nothing
    EXPECT_EQ(loader->GetImage(), nullptr);
    ASSERT_TRUE(driver->WriteMxe("later.mxe", SampleWriter().Bytes()));
    // Returns 1 with the entities already made: no Step follows before the children are read.
    EXPECT_EQ(loader->Load("fsys+MxTestData", "later.mxe"), 1);
    EXPECT_THAT(Descriptions(loader), ElementsAre("a", "b", "c"));
}

TEST_F(LoaderTest, ZeroEntitiesAndSlotsLoadAndLeaveTheListsAlone) {
    CEntity* listed = GameTaskCreate<CEntity>(driver->Root());  // a gimmick listed before
    RecordedListing::Listed().push_back(listed);
    CEntityLoader* loader = LoadFile("empty.mxe", ToolMxeWriter().Bytes());
    ASSERT_NE(loader->GetRoot(), nullptr);
    EXPECT_EQ(loader->GetRoot()->entities->count, 0u);
    EXPECT_EQ(loader->GetRoot()->links->slotCount, 0u);
    EXPECT_TRUE(Children(loader).empty());
    EXPECT_THAT(RecordedListing::Listed(), ElementsAre(listed));
    EXPECT_EQ(print.Text(), "");
}

TEST_F(LoaderTest, LinkSlotsResolveInPlace) {
    ToolMxeLayout layout;
    CEntityLoader* loader = LoadFile("links.mxe", SampleWriter().Bytes(&layout));
    ASSERT_NE(loader->GetImage(), nullptr);
    struct Case {
        int slot;
        uint32_t first;
    };
    // Slot 0 holds index -1 and resolves to 0, while slot 2 holds index 0 and resolves to the
    // first target, 0x100, so index 0 must not be taken for an empty slot.
    for (const Case& c : {Case{0, 0u}, Case{1, 0x12345678u}, Case{2, 0x100u}}) {
        SCOPED_TRACE(c.slot);
        const uint8_t* slot = loader->GetImage() + layout.slots[c.slot];
        EXPECT_EQ(KoChunkLoad32(slot), c.first);
        EXPECT_EQ(KoChunkLoad32(slot + 4), 0u);
    }
}

TEST_F(LoaderTest, EveryEntryFormRelocatesTheSame) {
    struct Case {
        int32_t form;
        uint8_t firstTopBits;
    };
    // Form 0 starts its stream with the same tag as form 1, while form 4 gives 3, so the tag is
    // not simply the form number.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{4, 3}, Case{0, 1}}) {
        SCOPED_TRACE(c.form);
        ToolMxeWriter writer = SampleWriter();
        writer.SetEntryForm(c.form);
        ToolMxeLayout layout;
        const std::vector<uint8_t> bytes = writer.Bytes(&layout);
        // The entries begin 4 bytes into the stream, and the top two bits of the first entry's
        // first byte tell its form. This makes sure the writer really produced the form under test
        // before the loader is judged by it.
        EXPECT_EQ(bytes[layout.stream + 4] >> 6, c.firstTopBits);
        CEntityLoader* loader = driver->LoadBytes("forms.mxe", bytes);
        ASSERT_NE(loader->GetImage(), nullptr);
        const uint8_t* base = loader->GetImage() + layout.base;
        const SMxeRoot* root = loader->GetRoot();
        // Records and names in the loader's copy; blocks and links in the image.
        const uint8_t* copy = loader->GetRecordCopy() - layout.base;
        // copy is the record copy moved back by layout.base, so file offsets can be added to it
        // directly.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(root->entities.Get()), copy + layout.entityList);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(root->links.Get()), loader->GetImage() + layout.linkTable);
        const std::vector<ApTask*> children = Children(loader);
        ASSERT_EQ(children.size(), 3u);
        for (size_t i = 0; i < children.size(); ++i) {
            auto* entity = static_cast<CEntity*>(children[i]);
            EXPECT_EQ(static_cast<uint8_t*>(entity->GetParam(0)), loader->GetImage() + layout.blocks[i]);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(entity->GetClassName()), copy + layout.names[i]);
        }
        EXPECT_EQ(KoChunkLoad32(base), KoChunkLoad32(bytes.data() + layout.base));  // the header word stays
        loader->Kill();
    }
}

TEST_F(LoaderTest, StreamOpeningWithAZeroByteRelocatesNothing) {
    ToolMxeWriter writer = SampleWriter();
    writer.SetEmptyStream(true);
    ToolMxeLayout layout;
    const std::vector<uint8_t> bytes = writer.Bytes(&layout);
    EXPECT_EQ(bytes[layout.stream + 4], 0);
    // Applied as it is, the stream changes no byte...
    uint8_t* copy = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, bytes.data(), bytes.size());
    MxeRelocate(copy);
    EXPECT_EQ(std::memcmp(copy, bytes.data(), bytes.size()), 0);
    KoHeapFree(copy, 0);
    // ...so the file's pointers stay offsets, and the loader refuses it.
    CEntityLoader* loader = driver->LoadBytes("unrelocated.mxe", bytes);
    EXPECT_EQ(loader->GetImage(), nullptr);
    EXPECT_TRUE(Children(loader).empty());
    EXPECT_EQ(print.CountLines("unrelocated.mxe"), 1);
}

// An entity that reads its parameter block as it dies.
class ProbeEntity : public CEntity {
public:
    ProbeEntity(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record, std::string* seen)
        : CEntity(parent, root, record), m_Seen(seen) {}
    // The block lies in the loader's image, so this read is valid only while the image exists.
    // What it appends is the evidence that the probe died first. The base part of the entity is
    // still whole here, so GetParam works.
    ~ProbeEntity() override { *m_Seen += static_cast<const char*>(GetParam(0)); }

private:
    // Not owned; the test's string must outlive the probe.
    std::string* m_Seen;
};

TEST_F(LoaderTest, EntitiesDieBeforeTheImageHoweverTheLoaderGoes) {
    // The loader can go in two ways: killed and deleted by the next Step, or deleted directly.
    // Both must take the children down before the image.
    for (bool reaped : {false, true}) {
        SCOPED_TRACE(reaped);
        std::string seen;
        CEntityLoader* loader = driver->LoadBytes("probe.mxe", SampleWriter().Bytes());
        SMxeEntityRecord* records = loader->GetRoot()->entities->records.Get();
        // The probes reuse the first two records, whose blocks hold "a" and "b", so seen ends as
        // "ab" when they die in the order they were made.
        for (int i = 0; i < 2; ++i) GameTaskCreate<ProbeEntity>(loader, loader->GetRoot(), &records[i], &seen);
        if (reaped) {
            loader->Kill();
            driver->Step();
        } else {
            delete loader;
        }
        EXPECT_EQ(seen, "ab");
    }
}

TEST_F(LoaderTest, ItsDeathUnlistsOnlyItsOwnGimmicks) {
    CEntityLoader* first = driver->LoadBytes("first.mxe", SampleWriter().Bytes());
    CEntityLoader* second = driver->LoadBytes("second.mxe", SampleWriter().Bytes());
    // Gimmicks of both loaders, one of them made by an entity of the first.
    std::vector<CEntity*> all;
    // Three children per loader: all[0] to all[2] belong to the first and all[3] to all[5] to the
    // second, which the later checks rely on.
    for (CEntityLoader* loader : {first, second})
        for (ApTask* child : Children(loader)) all.push_back(static_cast<CEntity*>(child));
    // A grandchild of the first loader. It must be unlisted too, so looking only at direct
    // children of the loader would not be enough.
    CEntity* piece = GameTaskCreate<CEntity>(all[0]);
    ASSERT_NE(piece, nullptr);
    for (CEntity* e : all) RecordedListing::Add(e);
    RecordedListing::Add(piece);
    first->Kill();  // unlisted at once, before any of them is deleted
    EXPECT_THAT(RecordedListing::Removals(), ElementsAre(first));
    EXPECT_THAT(RecordedListing::Listed(), ElementsAre(all[3], all[4], all[5]));
    driver->Step();
    EXPECT_THAT(Children(driver->Root()), testing::Contains(second));
    EXPECT_THAT(RecordedListing::Listed(), ElementsAre(all[3], all[4], all[5]));
    // Deleted without a Kill, so the destructor has to unlist as well.
    delete second;
    EXPECT_TRUE(RecordedListing::Listed().empty());
}

}  // namespace
