// Placement files that cannot be trusted: each is refused whole with one
// message naming the file; no entity is made and nothing is listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "framework/ko_chunk.h"
#include "game/stage/gim_base.h"
#include "game/stage/mxe_image.h"
#include "tests/game/stage/stage_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Set32(Bytes& b, uint32_t at, uint32_t value) { KoChunkStore32(&b[at], value); }

// Two gimmick-like records with blocks, two links and static models.
ToolMxeWriter Sound() {
    ToolMxeWriter w;
    const uint32_t base = w.AddDefinition(ToolMxeBaseBlockBytes({}));
    const uint32_t hide = w.AddDefinition(ToolMxeHideRecordBytes({}));
    w.AddEntity("*StaticModel", {base, hide});
    w.AddEntity("*StaticModel", {hide});
    w.AddLinkTarget(5);
    w.AddLinkSlot(0);
    w.AddLinkSlot(-1);
    return w;
}

using BadInputTest = StageTest;

TEST_F(BadInputTest, SoundFileLoads) {
    CEntityLoader* loader = LoadFile("sound.mxe", Sound().Bytes());
    EXPECT_NE(loader->GetImage(), nullptr);
    EXPECT_EQ(Children(loader).size(), 2u);
    EXPECT_EQ(print.Text(), "");
}

TEST_F(BadInputTest, EveryBrokenFileIsRefusedWholeWithOneMessage) {
    ToolMxeLayout l;
    const Bytes sound = Sound().Bytes(&l);
    const uint32_t record0 = l.records, record1 = l.records + 32;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"one byte", [](Bytes& b) { b.resize(1); }},
        {"cut in the outer header", [](Bytes& b) { b.resize(11); }},
        {"cut in the body header", [&](Bytes& b) { b.resize(l.base + 10); }},
        {"cut in the body", [&](Bytes& b) { b.resize(l.bodyEnd - 4); }},
        {"cut in the relocation header", [&](Bytes& b) { b.resize(l.relocation + 8); }},
        {"cut in the stream", [&](Bytes& b) { b.resize(b.size() - 1); }},
        {"outer header size past the file", [](Bytes& b) { Set32(b, 8, 0x7FFFFFF0u); }},
        {"outer header size not whole words", [](Bytes& b) { Set32(b, 8, 17); }},
        {"body data size past the file", [&](Bytes& b) { Set32(b, l.base + 4, 0xFFFFFFF0u); }},
        {"body header size too small", [&](Bytes& b) { Set32(b, l.base + 8, 4); }},
        {"relocation header size past the file", [&](Bytes& b) { Set32(b, l.relocation + 8, 0x10000u); }},
        {"stream length past the file", [&](Bytes& b) { Set32(b, l.stream, 0x10000u); }},
        {"stream length too small", [&](Bytes& b) { Set32(b, l.stream, 2); }},
        {"a word listed twice", [&](Bytes& b) { b[l.stream + 5] = 0x40; }},
        {"root pointer out of range", [&](Bytes& b) { Set32(b, l.root + 8, 0x00FFFFF0u); }},
        {"root pointer misaligned", [&](Bytes& b) { Set32(b, l.root + 8, KoChunkLoad32(&b[l.root + 8]) + 2); }},
        {"entity count out of range", [&](Bytes& b) { Set32(b, l.entityList + 4, 0x7FFFFFFFu); }},
        {"entity count one too many", [&](Bytes& b) { Set32(b, l.entityList + 4, (l.bodyEnd - l.records) / 32 + 1); }},
        {"parameter count out of range", [&](Bytes& b) { Set32(b, record0 + 12, 0x40000000u); }},
        {"parameter index out of range", [&](Bytes& b) { Set32(b, l.indices[1], 0x10000000u); }},
        {"class name pointer out of range", [&](Bytes& b) { Set32(b, record1 + 4, l.bodyEnd - l.base + 4); }},
        {"class name unterminated", [&](Bytes& b) { std::memset(&b[l.names[1]], 'A', l.bodyEnd - l.names[1]); }},
        {"slot count out of range", [&](Bytes& b) { Set32(b, l.linkTable + 12, 0x20000000u); }},
        {"slot offset out of range", [&](Bytes& b) { Set32(b, l.slotOffsets, l.bodyEnd - l.base); }},
        {"slot offset misaligned", [&](Bytes& b) { Set32(b, l.slotOffsets, KoChunkLoad32(&b[l.slotOffsets]) + 1); }},
        {"slot on a pointer", [&](Bytes& b) { Set32(b, l.slotOffsets, l.root + 4 - l.base); }},
        {"slot on a count", [&](Bytes& b) { Set32(b, l.slotOffsets, l.entityList + 4 - l.base); }},
        {"slot listed twice", [&](Bytes& b) { Set32(b, l.slotOffsets + 4, KoChunkLoad32(&b[l.slotOffsets])); }},
        {"link index past the body", [&](Bytes& b) { Set32(b, l.slots[0], 0x01000000u); }},
        {"link index negative", [&](Bytes& b) { Set32(b, l.slots[0], 0xFFFFFFFEu); }},
        {"link -1 with a high word", [&](Bytes& b) { Set32(b, l.slots[1] + 4, 1); }},
        // Definitions laid over record 0, so that the first block pointer is
        // the record's class name pointer.
        {"block pointer on a class name pointer",
         [&](Bytes& b) {
             const uint32_t definitionList = l.base + KoChunkLoad32(&b[l.root + 4]);
             Set32(b, definitionList + 8, record0 + 4 - 12 - l.base);
         }},
    };
    CEntity* listed = GameTaskCreate<CEntity>(driver->Root());  // listed before: stays listed
    RecordedListing::Add(listed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = sound;
        c.change(bytes);
        // The check alone, then the loader through a file.
        const char* fault = nullptr;
        if (!bytes.empty()) {
            EXPECT_EQ(MxeCheckImage(bytes.data(), bytes.size(), &fault), 0);
            EXPECT_NE(fault, nullptr);
        }
        print.Clear();
        CEntityLoader* loader = LoadFile("bad.mxe", bytes);
        EXPECT_EQ(loader->GetImage(), nullptr);
        EXPECT_EQ(loader->GetRoot(), nullptr);
        EXPECT_EQ(loader->GetFileName(), nullptr);
        EXPECT_TRUE(Children(loader).empty());
        EXPECT_EQ(print.CountLines("fsys+MxTestData/bad.mxe"), 1) << print.Text();
        EXPECT_EQ(print.CountLines(""), 1) << print.Text();
        EXPECT_THAT(RecordedListing::Listed(), testing::ElementsAre(listed));
        loader->Kill();
        driver->Step();
        EXPECT_THAT(RecordedListing::Listed(), testing::ElementsAre(listed));
    }
}

// Six unknown records, then two cars (no vehicle): the cars' records lie
// more than a base block past the body's start, so the first car's block 0
// can be moved over the second car's record or indices.
ToolMxeWriter TwoCarsLate() {
    ToolMxeWriter w;
    for (int i = 0; i < 6; ++i) w.AddEntity("CGimUnknown");
    for (int car = 0; car < 2; ++car)
        w.AddEntity("CGimCar", {w.AddDefinition(ToolMxeBaseBlockBytes({})), w.AddDefinition(ToolMxeHideRecordBytes({})),
                                w.AddDefinition(ToolMxeCarBlockBytes({10, 1}))});
    return w;
}

// A car writes into its blocks when it is made (its breakable word at 164 is
// cleared). A file may lay a block over the records: the next car must
// still be made from its own record, class name and blocks.
TEST_F(BadInputTest, BlockWritesOverTheRecordsChangeNoOtherEntity) {
    ToolMxeLayout l;
    const Bytes sound = TwoCarsLate().Bytes(&l);
    const uint32_t second = l.records + 7 * 32;
    const struct {
        const char* what;
        uint32_t target;  // the word the first car's breakable write clears
    } cases[] = {
        {"class name pointer", second + 4},
        {"parameter count", second + 12},
        {"parameter index pointer", second + 16},
        {"first parameter index", l.indices[7]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.target, l.base + GIM_PARAM_BREAKABLE);
        Bytes bytes = sound;
        const uint32_t pointer = l.definitions + 12;  // definition 0's, the first car's block 0
        const uint32_t moved = c.target - GIM_PARAM_BREAKABLE;
        Set32(bytes, pointer, moved - l.base);
        print.Clear();
        CEntityLoader* loader = LoadFile("over.mxe", bytes);
        ASSERT_NE(loader->GetImage(), nullptr) << print.Text();
        const uint8_t* image = loader->GetImage();
        EXPECT_EQ(KoChunkLoad32(image + c.target), 0u);  // the write happened
        const std::vector<ApTask*> cars = Children(loader);
        ASSERT_EQ(cars.size(), 2u);
        for (size_t n = 0; n < 2; ++n) {
            const CEntity* car = dynamic_cast<const CEntity*>(cars[n]);
            ASSERT_NE(car, nullptr);
            EXPECT_STREQ(car->GetClassName(), "CGimCar");
            ASSERT_EQ(car->GetParamCount(), 3u);
            for (uint32_t b = 0; b < 3; ++b) {
                const uint32_t block = n == 0 && b == 0 ? moved : l.blocks[3 * n + b];
                EXPECT_EQ(car->GetParam(b), image + block) << "car " << n << " block " << b;
            }
        }
        loader->Kill();
        driver->Step();
    }
}

TEST_F(BadInputTest, MissingFileIsToldOnce) {
    print.Clear();
    CEntityLoader* loader = driver->AddLoader("missing.mxe");
    driver->Step(2);
    EXPECT_EQ(loader->GetImage(), nullptr);
    EXPECT_TRUE(Children(loader).empty());
    EXPECT_EQ(print.CountLines("fsys+MxTestData/missing.mxe"), 1) << print.Text();
}

}  // namespace
