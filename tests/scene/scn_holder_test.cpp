// Data holders without GL: which holder an NL file makes, what the NL
// holders find and keep, and the refusal of blocks that do not hold
// together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xgld_model_data.h"
#include "scene/scn_holder.h"
#include "scene/scn_system.h"
#include "tools/koca_writer.h"
#include "tools/nl_camera_light_writer.h"
#include "tools/nl_chunk_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"
#include "tests/support/xgld_model_fixture.h"

namespace {

// A motion payload: flags, first frame, last frame, no channels.
std::vector<uint8_t> MotionPayload(float last) {
    // The buffer starts zeroed, so writing the two frame floats at offsets 4 and 8 is enough: the
    // flags word and everything from offset 12 on stay 0.
    std::vector<uint8_t> bytes(20, 0);
    float first = 0.0f;
    std::memcpy(bytes.data() + 4, &first, 4);
    std::memcpy(bytes.data() + 8, &last, 4);
    return bytes;
}

// Builds an "NLIF" block with one motion payload per tag. The last frame goes up by one per chunk,
// starting at 10, so {"NLMO", "NLMA", "NLMM"} carry 10, 11 and 12. A test can then tell from a
// holder's last frame which chunk it picked, even when two chunks share a tag.
std::vector<uint8_t> NlBlock(const std::vector<const char*>& tags) {
    NlChunkWriter writer;
    float frame = 10.0f;
    for (const char* tag : tags) writer.AddChunk(tag, MotionPayload(frame++));
    const std::vector<uint8_t> file = writer.Build();
    return ToolMakeChunk("NLIF", file.data(), uint32_t(file.size()));
}

// A copy in the low region (NL payloads are relocated in place).
class LowCopy {
public:
    // The object owns its copy and frees it on destruction. The tests delete a loaded holder
    // before its LowCopy leaves scope, since the holder's pointers lead into this memory.
    explicit LowCopy(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
        std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~LowCopy() { KoHeapFree(m_Data, 0); }
    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

// Runs each test on a scene system set up inside a 1 MiB area. TearDown leaves the system before
// freeing the area it was given.
class ScnHolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        // Loads that are meant to fail would otherwise print their reasons. The level that was in
        // force is kept so that TearDown can put it back.
        m_Level = KoDebugSetLevel(0);
    }
    void TearDown() override {
        KoDebugSetLevel(m_Level);
        scnSystemExit();
        KoHeapFree(m_Area, 0);
    }

    static constexpr size_t kAreaSize = 1 << 20;
    void* m_Area = nullptr;
    int32_t m_Level = 0;
};

// The order of the chunks counts, not just their presence: "NLMM" before "NLMA" gives kind 2, the
// reverse gives kind 1, and "NLMO" gives no holder once "NLTL" follows it. The kind column is
// compared for motion holders alone.
TEST_F(ScnHolderTest, TheDecidingChunkChoosesTheHolder) {
    const struct {
        std::vector<const char*> tags;
        const char* holder;  // "" for none
        int32_t kind;
    } cases[] = {
        {{"NLTL", "NLOB", "NLMO"}, "model", 0},
        {{"NLMO"}, "motion", 0},
        {{"NLMM", "NLMA"}, "motion", 2},
        {{"NLMA", "NLMM"}, "motion", 1},
        {{"NLMC"}, "camera", 0},
        {{"NLCA", "NLMC"}, "camera", 0},
        {{"NLML"}, "light", 0},
        {{"NLLI"}, "light", 0},
        {{"NLMT"}, "material", 0},
        {{"NLNN"}, "", 0},
        {{"NLMO", "NLTL"}, "", 0},
    };
    for (const auto& c : cases) {
        LowCopy block(NlBlock(c.tags));
        ScnDataHolder* holder = scnCreateNlHolders(block.Data(), block.Size());
        // Stays empty when no cast matches. A null holder passes through the casts as null, which
        // is how the "" cases come out equal.
        std::string what;
        if (dynamic_cast<ScnModelHolder*>(holder) != nullptr) what = "model";
        if (auto* motion = dynamic_cast<ScnMotionHolder*>(holder)) {
            what = "motion";
            EXPECT_EQ(motion->m_Kind, c.kind) << c.tags.size();
        }
        if (dynamic_cast<ScnCameraHolder*>(holder) != nullptr) what = "camera";
        if (dynamic_cast<ScnLightHolder*>(holder) != nullptr) what = "light";
        if (dynamic_cast<ScnMaterialHolder*>(holder) != nullptr) what = "material";
        EXPECT_EQ(what, c.holder) << c.tags.front() << " of " << c.tags.size();
        if (holder != nullptr) EXPECT_EQ(holder->GetFamily(), SCN_TAG_NLIF);
        delete holder;
    }
}

TEST_F(ScnHolderTest, MotionCameraLightAndMaterialHoldersFindTheirChunks) {
    {
        // Kind 0 takes the last motion chunk of any kind.
        LowCopy block(NlBlock({"NLMO", "NLMA", "NLMM"}));
        // The three chunks end at frames 10, 11 and 12, so a count of 12 can only come from the
        // closing "NLMM".
        ScnMotionHolder* holder = new ScnMotionHolder(0);
        ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
        EXPECT_EQ(std::string(holder->GetTag(), 4), "NXMO");
        EXPECT_EQ(holder->GetFrameCount(), 12.0f);
        // Loaded once: the payload is relocated now.
        ScnMotionHolder* again = new ScnMotionHolder(0);
        EXPECT_EQ(again->Load(block.Data(), block.Size()), 0);
        delete again;
        delete holder;
    }
    {
        LowCopy block(NlBlock({"NLMA", "NLMM", "NLMA"}));
        // The chunks end at 10, 11 and 12, so each possible choice would give a different count.
        // Kind 2 passes over the "NLMM" (11) and the second "NLMA" (12).
        ScnMotionHolder* shape = new ScnMotionHolder(2);
        ASSERT_EQ(shape->Load(block.Data(), block.Size()), 1);
        EXPECT_EQ(shape->GetFrameCount(), 10.0f);  // the first "NLMA"
        delete shape;
    }
    {
        LowCopy block(NlBlock({"NLCA", "NLMC", "NLCA"}));
        ScnCameraHolder* camera = new ScnCameraHolder;
        ASSERT_EQ(camera->Load(block.Data(), block.Size()), 1);
        EXPECT_EQ(std::string(camera->GetTag(), 4), "NXMC");
        ASSERT_NE(camera->m_Camera, nullptr);
        ASSERT_NE(camera->m_Motion, nullptr);
        // The "NLMC" is the second chunk, hence 11. The two "NLCA" chunks around it carry 10 and
        // 12.
        EXPECT_EQ(static_cast<const XggldMotionData*>(camera->m_Motion)->last, 11.0f);
        const uint32_t header[2] = {383, 0};
        // Even a null camera given together with a header makes the holder count itself as the
        // owner, so the delete below runs with that flag set.
        camera->SetCamera(nullptr, header);
        EXPECT_EQ(camera->m_OwnsCamera, 1);
        delete camera;
    }
    {
        // A light and its motion, each inside its chunk, then a motion whose
        // key count runs past its chunk.
        NlChunkWriter writer;
        NlAddLight(&writer, 1, NlWords().U(1).F(1).F(1).F(1).F(1).I(0).F(0).F(0).F(-1).Bytes());
        NlChannelSpec channel;
        channel.kind = 0x8000000;
        channel.mode = 0x20002;
        channel.activeLast = channel.keyLast = 10.0f;
        channel.keyCount = 1;
        channel.keys = NlWords().F(0).F(5).Bytes();
        const int motion = NlAddMotion(&writer, "NLML", 0x20004, 0.0f, 10.0f, {channel});
        const std::vector<uint8_t> file = writer.Build();
        LowCopy block(ToolMakeChunk("NLIF", file.data(), uint32_t(file.size())));
        ScnLightHolder* light = new ScnLightHolder;
        ASSERT_EQ(light->Load(block.Data(), block.Size()), 1);
        EXPECT_EQ(std::string(light->GetTag(), 4), "NXLD");
        EXPECT_NE(light->m_Light, nullptr);
        EXPECT_NE(light->m_Motion, nullptr);
        delete light;

        // `file` still holds the bytes as written, because the first load relocated the LowCopy
        // and not this vector.
        std::vector<uint8_t> bad = file;
        // Offset 20 skips the motion header, and 28 more reaches the key count of the first
        // channel. It goes from 1 to 65535 while the chunk still holds a single key of two floats.
        NlStore32(&bad, writer.PayloadOffset(motion) + 20 + 28, 0xFFFF);
        LowCopy badBlock(ToolMakeChunk("NLIF", bad.data(), uint32_t(bad.size())));
        ScnLightHolder* refused = new ScnLightHolder;
        // SetUp turned messages off; level 1 lets the refusal reach the captured stderr.
        const int32_t level = KoDebugSetLevel(1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(refused->Load(badBlock.Data(), badBlock.Size()), 0);
        KoDebugSetLevel(level);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("light motion"), std::string::npos);
        // "SPEB" is the tag of a holder that has nothing loaded. The refused load must leave
        // neither the light tag nor a motion pointer behind.
        EXPECT_EQ(std::string(refused->GetTag(), 4), "SPEB");
        EXPECT_EQ(refused->m_Motion, nullptr);
        delete refused;
    }
    {
        LowCopy block(NlBlock({"NLMT", "NLMT"}));
        ScnMaterialHolder* material = new ScnMaterialHolder;
        ASSERT_EQ(material->Load(block.Data(), block.Size()), 1);
        EXPECT_EQ(std::string(material->GetTag(), 4), "NXMT");
        // The cast works because NlBlock fills any tag with a motion payload. The two chunks end
        // at 10 and 11.
        EXPECT_EQ(static_cast<const XggldMotionData*>(material->m_MaterialList)->last, 11.0f);  // the last one
        delete material;
    }
}

TEST_F(ScnHolderTest, BlocksThatDoNotHoldTogetherAreRefused) {
    // A sound block with its payload at offset 16. Each case spoils a copy of it, either through
    // the payload offset or by cutting off its tail.
    const std::vector<uint8_t> good = NlBlock({"NLMO"});
    const struct {
        const char* name;
        size_t size;
        uint32_t payloadOffset;
    } cases[] = {
        {"header only", 12, 16},
        {"payload offset past the end", good.size(), uint32_t(good.size())},
        {"payload offset inside the header", good.size(), 4},
        {"file cut short", good.size() - 20, 16},
        {"file cut to its header", 16 + 24, 16},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        // The payload offset is the word at byte 8. It is stored before the cut, and even the
        // 12-byte case keeps it whole, in bytes 8 to 11.
        KoChunkStore32(bytes.data() + 8, c.payloadOffset);
        bytes.resize(c.size);
        LowCopy block(bytes);
        EXPECT_EQ(scnCreateNlHolders(block.Data(), block.Size()), nullptr) << c.name;
        // Loads directly as well, because a caller can make a holder without scnCreateNlHolders;
        // Load has to do its own checking.
        ScnMotionHolder* holder = new ScnMotionHolder(0);
        EXPECT_EQ(holder->Load(block.Data(), block.Size()), 0) << c.name;
        EXPECT_EQ(std::string(holder->GetTag(), 4), "SPEB") << c.name;
        delete holder;
    }
    EXPECT_EQ(scnCreateNlHolders(nullptr, 100), nullptr);
}

TEST_F(ScnHolderTest, AGameModelLoadsOnceAndAFailedArrayRefusesTheLoad) {
    XggldLoadedFile file(XggldWriteModelFile(XggldMakeBoxFigure()));
    ASSERT_NE(file.Model(), nullptr);
    ScnModelHolder* holder = new ScnModelHolder;
    ASSERT_EQ(holder->LoadFromModel(file.Model(), nullptr, nullptr), 1);
    EXPECT_EQ(std::string(holder->GetTag(), 4), "NXOB");
    EXPECT_EQ(holder->m_External, 1);
    EXPECT_NE(holder->m_NodeMatrices, nullptr);
    // A second load is refused while the holder still has its model.
    EXPECT_EQ(holder->LoadFromModel(file.Model(), nullptr, nullptr), 0);
    delete holder;  // leaves the game's model alone

    // A heap with room for the holder but not for its arrays.
    constexpr size_t kSmall = 1024;
    void* small = KoHeapAllocAlign(kSmall, 64, 0);
    ScnHeap heap;
    ASSERT_EQ(heap.Init(small, kSmall, 32), 1);
    ScnHeap* library = scnHeapGetCurrent();
    // From here on scene objects come from the small heap, including the holder itself. The old
    // heap is remembered so it can be made current again.
    scnHeapSetCurrent(&heap);
    ScnModelHolder* starved = new ScnModelHolder;
    ASSERT_NE(starved, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(starved->LoadFromModel(file.Model(), nullptr, nullptr), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("heap alloc fail @ 0"), std::string::npos);
    EXPECT_FALSE(starved->IsLoaded());
    // The holder lives in the small heap, so it goes while that heap is still current and before
    // its memory is freed.
    delete starved;
    scnHeapSetCurrent(library);
    KoHeapFree(small, 0);
}

}  // namespace
