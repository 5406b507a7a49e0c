// The camera and light chunk writers against a file worked out by hand, and
// the readers on what they write.
#include "tools/nl_camera_light_writer.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_light.h"

namespace {

// A camera of code 255 and a one-channel motion of its field of view, as
// little-endian words (each line 16 bytes).
const std::vector<uint32_t> kCameraFileWords = {
    // 0: "NLIF", body 24, 4 chunks from the data base, data base 32, 0, relocation at 208
    0x46494C4E,
    24,
    4,
    32,
    0,
    208,
    0,
    0,
    // 32: "NLCA", size 72, payload at data base + 16
    0x41434C4E,
    72,
    16,
    0,
    // 48: code 255, parameters at data base + 24; word 0, fov 8191, aspect 1, near 1
    255,
    24,
    0,
    0x1FFF,
    0x3F800000,
    0x3F800000,
    // far 100, eye (0, 0, 10), target (0, 0, 0), roll 0x4000, then padding
    0x42C80000,
    0,
    0,
    0x41200000,
    0,
    0,
    0,
    0x4000,
    0,
    0,
    // 112: "NLMC", size 88, payload at data base + 96
    0x434D4C4E,
    88,
    96,
    0,
    // 128: clamp and on, frames 0 to 10, one channel at data base + 116
    0x20002,
    0,
    0x41200000,
    1,
    116,
    // 148: fov channel with 32-bit keys, linear clamp, active 0 to 10, keys 0 to 10, 2 keys at data base + 156
    0x10000008,
    0x20002,
    0,
    0,
    0x41200000,
    0,
    0x41200000,
    2,
    0,
    156,
    // 188: keys (0, 8191) and (10, 16383), then padding
    0,
    8191,
    0x41200000,
    16383,
    0,
    // 208: "POF0", size 24, 3 entries: data base + 20, 112, 152
    0x30464F50,
    24,
    3,
    0,
    20,
    112,
    152,
    0,
    // 240: "NEND"
    0x444E454E,
    8,
    0,
    0,
};

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
    }
    return bytes;
}

NlChannelSpec FovChannel() {
    NlChannelSpec channel;
    channel.kind = 0x10000008;
    channel.mode = 0x20002;
    channel.activeLast = 10.0f;
    channel.keyLast = 10.0f;
    channel.keyCount = 2;
    channel.keys = NlWords().F(0.0f).I(8191).F(10.0f).I(16383).Bytes();
    return channel;
}

std::vector<uint8_t> CameraParams() {
    return NlWords().U(0).I(0x1FFF).F(1.0f).F(1.0f).F(100.0f).F(0).F(0).F(10.0f).F(0).F(0).F(0).I(0x4000).Bytes();
}

// A low-region copy that the readers may open.
struct LowCopy {
    explicit LowCopy(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        data = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~LowCopy() { KoHeapFree(data, 0); }
    uint8_t* data;
    size_t size;
};

TEST(NlCameraLightWriterTest, WritesTheHandMadeCameraFile) {
    NlChunkWriter writer;
    ASSERT_EQ(NlAddCamera(&writer, XGGLD_CAMERA_ROLL, CameraParams()), 0);
    ASSERT_EQ(NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, 10.0f, {FovChannel()}), 1);
    EXPECT_EQ(writer.Build(), Bytes(kCameraFileWords));
}

TEST(NlCameraLightWriterTest, RefusesParameterBlocksOfTheWrongSize) {
    NlChunkWriter writer;
    EXPECT_EQ(NlAddCamera(&writer, XGGLD_CAMERA_UP, CameraParams()), -1);  // 383 takes 56 bytes
    EXPECT_EQ(NlAddLight(&writer, 2, std::vector<uint8_t>(36)), -1);       // point lights take 44
    EXPECT_EQ(NlAddLight(&writer, 2, std::vector<uint8_t>(44)), 0);
}

TEST(NlCameraLightWriterTest, ReadersFindWhatTheWritersWrote) {
    LowCopy camera(Bytes(kCameraFileWords));
    void* object = nullptr;
    void* motion = nullptr;
    ASSERT_EQ(xgNlFindCameraMotion(&object, &motion, camera.data, camera.size), 1);
    ASSERT_NE(object, nullptr);
    const auto* chunk = static_cast<const XggldCameraChunk*>(object);
    EXPECT_EQ(chunk->code, XGGLD_CAMERA_ROLL);
    EXPECT_EQ(chunk->params->fov, 8191);
    EXPECT_EQ(xggldCameraParamInt(chunk->params.Get(), 11), 0x4000);
    const auto* header = static_cast<const XggldCameraMotion*>(motion);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->channels->keyCount, 2u);
    EXPECT_EQ(xggldCameraCheckData(chunk, xgNlPayloadChunkEnd(camera.data, camera.size, object), header,
                                   xgNlPayloadChunkEnd(camera.data, camera.size, motion)),
              1);

    NlChunkWriter lights;
    const std::vector<uint8_t> point = NlWords().U(2).F(1).F(0.5f).F(0.25f).F(1).F(2).F(1).F(2).F(3).F(4).F(8).Bytes();
    ASSERT_EQ(NlAddLight(&lights, 2, point), 0);
    NlChannelSpec red;
    red.kind = 0x200000;
    red.mode = 0x20004;
    red.activeLast = 5.0f;
    red.keyLast = 5.0f;
    red.keyCount = 1;
    red.keys = NlWords().F(0.0f).F(0.75f).Bytes();
    ASSERT_EQ(NlAddMotion(&lights, "NLML", 0x20004, 0.0f, 5.0f, {red}), 1);
    LowCopy light(lights.Build());
    ASSERT_EQ(xgNlFindLightMotion(&object, &motion, light.data, light.size), 1);
    const auto* block = static_cast<const XggldLightBlock*>(object);
    EXPECT_EQ(block->kind, 2u);
    EXPECT_EQ(std::memcmp(block->params.Get(), point.data(), point.size()), 0);
    EXPECT_EQ(static_cast<const XggldMotionHeader*>(motion)->channelCount, 1u);
}

}  // namespace
