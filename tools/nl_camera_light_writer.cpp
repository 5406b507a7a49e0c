/*
 * Builds camera, light and motion chunks in an NlChunkWriter, and two sample cameras from them. A
 * payload is assembled as little-endian words with 0 where a pointer belongs; once AddChunk has
 * returned the chunk's number, AddPointer is told the pointer's place and its target. NlWords
 * chains words into parameter blocks and key data. Each sample puts a camera and its motion into a
 * local writer and returns the result of Build().
 */
#include "tools/nl_camera_light_writer.h"

#include <cstring>

#include "graphics/xgld_camera.h"
#include "graphics/xgld_light.h"

namespace {

constexpr uint32_t kBlockHeader = 8;
constexpr uint32_t kMotionHeader = 20;
constexpr uint32_t kChannelSize = 40;

void Put32(std::vector<uint8_t>* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes->push_back(uint8_t(value >> (8 * i)));
}

void PutF(std::vector<uint8_t>* bytes, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Put32(bytes, word);
}

// The payload is the code, a pointer word at 4 and the parameters from 8 on, which the pointer is
// aimed at.
int AddBlock(NlChunkWriter* writer, const char* tag4, uint32_t code, const std::vector<uint8_t>& params) {
    std::vector<uint8_t> payload;
    Put32(&payload, code);
    Put32(&payload, 0);
    payload.insert(payload.end(), params.begin(), params.end());
    const int chunk = writer->AddChunk(tag4, payload);
    writer->AddPointer(chunk, 4, chunk, kBlockHeader);
    return chunk;
}

}  // namespace

// Parameters whose size does not match the code are refused with -1 before the writer is touched.
int NlAddCamera(NlChunkWriter* writer, uint32_t code, const std::vector<uint8_t>& params) {
    if (params.size() != xggldCameraBlockSize(code)) return -1;
    return AddBlock(writer, "NLCA", code, params);
}

int NlAddLight(NlChunkWriter* writer, uint32_t kind, const std::vector<uint8_t>& params) {
    if (params.size() != xggldLightDataSize(kind)) return -1;
    return AddBlock(writer, "NLLI", kind, params);
}

// The payload is a 20-byte header, 40 bytes for each channel, then the key data in channel order.
// keyCount is written as given, without comparing it to the length of keys.
int NlAddMotion(NlChunkWriter* writer, const char* tag4, uint32_t flags, float startFrame, float endFrame,
                const std::vector<NlChannelSpec>& channels) {
    std::vector<uint8_t> payload;
    Put32(&payload, flags);
    PutF(&payload, startFrame);
    PutF(&payload, endFrame);
    Put32(&payload, uint32_t(channels.size()));
    Put32(&payload, 0);
    std::vector<uint32_t> keyAt;
    // Key data starts behind the last channel record: at 60 for one channel, at 260 for six.
    uint32_t next = kMotionHeader + kChannelSize * uint32_t(channels.size());
    for (const NlChannelSpec& channel : channels) {
        keyAt.push_back(next);
        // Has to round just as the padding loop below does, or the later channels' pointers would
        // miss their keys; 10 key bytes advance it by 12.
        next += (uint32_t(channel.keys.size()) + 3) & ~3u;
        Put32(&payload, channel.kind);
        Put32(&payload, channel.mode);
        Put32(&payload, 0);
        PutF(&payload, channel.activeFirst);
        PutF(&payload, channel.activeLast);
        PutF(&payload, channel.keyFirst);
        PutF(&payload, channel.keyLast);
        Put32(&payload, channel.keyCount);
        Put32(&payload, 0);
        Put32(&payload, 0);
    }
    for (const NlChannelSpec& channel : channels) {
        payload.insert(payload.end(), channel.keys.begin(), channel.keys.end());
        while (payload.size() % 4 != 0) payload.push_back(0);
    }
    const int chunk = writer->AddChunk(tag4, payload);
    if (!channels.empty()) writer->AddPointer(chunk, 16, chunk, kMotionHeader);
    for (size_t c = 0; c < channels.size(); ++c) {
        // A channel without keys gets no pointer, and the word at 36 of its record stays 0.
        if (!channels[c].keys.empty()) {
            writer->AddPointer(chunk, kMotionHeader + kChannelSize * uint32_t(c) + 36, chunk, keyAt[c]);
        }
    }
    return chunk;
}

NlWords& NlWords::F(float value) {
    PutF(&m_Bytes, value);
    return *this;
}

NlWords& NlWords::I(int32_t value) {
    Put32(&m_Bytes, uint32_t(value));
    return *this;
}

NlWords& NlWords::U(uint32_t value) {
    Put32(&m_Bytes, value);
    return *this;
}

std::vector<uint8_t> NlSampleCameraMotion(float endFrame, float eyeX, int32_t fov) {
    NlChunkWriter writer;
    // The twelve words must add up to the size expected for this code, or NlAddCamera adds no
    // chunk.
    NlAddCamera(&writer, XGGLD_CAMERA_ROLL,
                NlWords().U(0).I(fov).F(2.0f).F(0.5f).F(500.0f).F(0).F(0).F(10).F(0).F(0).F(0).I(0).Bytes());
    NlChannelSpec eye;
    eye.kind = 0x100;  // eye x
    eye.mode = 0x20002;
    eye.activeLast = endFrame;
    eye.keyLast = endFrame;
    eye.keyCount = 2;
    // Two keys of frame and value, 16 bytes: eye x goes from 0 at frame 0 to eyeX at endFrame.
    eye.keys = NlWords().F(0).F(0).F(endFrame).F(eyeX).Bytes();
    NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, endFrame, {eye});
    return writer.Build();
}

std::vector<uint8_t> NlSampleCameraPath(float endFrame, const NlCameraPose& from, const NlCameraPose& to, int32_t fov) {
    NlChunkWriter writer;
    NlAddCamera(&writer, XGGLD_CAMERA_ROLL,
                NlWords()
                    .U(0)
                    .I(fov)
                    .F(2.0f)
                    .F(0.5f)
                    .F(2000.0f)
                    .F(from.eye[0])
                    .F(from.eye[1])
                    .F(from.eye[2])
                    .F(from.target[0])
                    .F(from.target[1])
                    .F(from.target[2])
                    .I(0)
                    .Bytes());
    // Eye x, y, z and target x, y, z: one component a channel.
    const uint32_t kinds[6] = {0x100, 0x200, 0x400, 0x40000, 0x80000, 0x100000};
    std::vector<NlChannelSpec> channels;
    for (int i = 0; i < 6; ++i) {
        // Channels 0-2 take the eye and 3-5 the target, so i = 4 pairs target[1] with kind
        // 0x80000. The first key repeats the value in the camera block above.
        const float a = i < 3 ? from.eye[i] : from.target[i - 3];
        const float b = i < 3 ? to.eye[i] : to.target[i - 3];
        NlChannelSpec channel;
        channel.kind = kinds[i];
        channel.mode = 0x20002;
        channel.activeLast = endFrame;
        channel.keyLast = endFrame;
        channel.keyCount = 2;
        channel.keys = NlWords().F(0).F(a).F(endFrame).F(b).Bytes();
        channels.push_back(channel);
    }
    NlAddMotion(&writer, "NLMC", 0x20002, 0.0f, endFrame, channels);
    return writer.Build();
}
