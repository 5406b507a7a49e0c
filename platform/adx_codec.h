#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ADX sound data: the stream header and a block decoder over libavcodec's
// adpcm_adx. A stream is a big-endian header (signature 0x8000, the offset
// of the "(c)CRI" mark, encoding 3, 18-byte blocks, 4-bit samples, channel
// count, sampling rate, total sample count) followed by frames of one
// 18-byte block per channel, 32 samples each. Main thread or one owner at a
// time; nothing here is shared.

constexpr int32_t ADX_BLOCK_BYTES = 18;
constexpr int32_t ADX_BLOCK_SAMPLES = 32;
constexpr int32_t ADX_MAX_CHANNELS = 2;

struct AdxInfo {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    uint32_t totalSamples = 0;  // per channel
    uint32_t dataOffset = 0;    // first frame, from the start of the stream
};

// Reads the header; false (nothing written) unless it is a whole, valid ADX
// header of 1 or 2 channels at 1 Hz to 192 kHz.
bool AdxParseHeader(const uint8_t* data, size_t size, AdxInfo* info);

// Bytes of one frame (one block per channel).
inline int32_t AdxFrameBytes(int32_t channels) { return ADX_BLOCK_BYTES * channels; }

// Checks, without decoding, that the frames the header's sample count needs
// lie within size and that none of their blocks carries the end mark (a
// scale with its top bit set), at which the decoder would stop short. False
// (with a reason in *reason when given) otherwise.
bool AdxCheckFrames(const uint8_t* data, size_t size, const AdxInfo& info, const char** reason);

struct AdxDecoder;

// A decoder for the stream whose header is given; null (with a line on
// standard error) when the header is refused or libavcodec fails.
AdxDecoder* AdxDecoderCreate(const uint8_t* header, size_t size);
void AdxDecoderDestroy(AdxDecoder* decoder);
// Decodes frameCount whole frames into interleaved 16-bit samples (room for
// frameCount * 32 * channels); returns the samples per channel written, or
// -1 on a decoding error.
int32_t AdxDecoderDecode(AdxDecoder* decoder, const uint8_t* frames, int32_t frameCount, int16_t* out);
// Restarts the predictor history (for a loop back to the first frame).
void AdxDecoderReset(AdxDecoder* decoder);

// Decodes a whole stream held in memory into interleaved samples, cut to its
// total sample count. False when the header is refused, frames are missing
// or decoding fails.
bool AdxDecodeAll(const uint8_t* data, size_t size, AdxInfo* info, std::vector<int16_t>* samples);
