/*
 * Validates ADX stream headers and turns ADX frames into interleaved 16-bit samples through
 * libavcodec. AdxParseHeader comes first on each path, since its channel count and data offset
 * drive the rest. A decoder keeps a copy of the header bytes and hands them to libavcodec as
 * extradata, both when created and when reset. AdxDecoderDecode can then be called repeatedly with
 * consecutive frames, while AdxDecodeAll wraps the whole sequence for a stream in memory.
 */
#include "platform/adx_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

// The header copy lets AdxDecoderReset open a new context without the caller's data. The context
// is null after a failed reset, and decoding then returns -1.
struct AdxDecoder {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> header;
    int32_t channels = 0;
};

namespace {

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

bool OpenContext(AdxDecoder* decoder) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_ADX);
    if (!codec) {
        std::fprintf(stderr, "adx: libavcodec has no ADX decoder\n");
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return false;
    // The decoder takes its channel count, rate and coefficients from the header.
    context->extradata = static_cast<uint8_t*>(av_mallocz(decoder->header.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    // libavcodec requires zeroed padding behind the extradata. Once attached, the block belongs to
    // the context and is freed with it.
    if (!context->extradata) {
        avcodec_free_context(&context);
        return false;
    }
    std::memcpy(context->extradata, decoder->header.data(), decoder->header.size());
    context->extradata_size = static_cast<int>(decoder->header.size());
    if (avcodec_open2(context, codec, nullptr) < 0) {
        std::fprintf(stderr, "adx: libavcodec refused the ADX header\n");
        avcodec_free_context(&context);
        return false;
    }
    // Stored only after a successful open, so a failure leaves the decoder without a context.
    decoder->context = context;
    return true;
}

}  // namespace

bool AdxParseHeader(const uint8_t* data, size_t size, AdxInfo* info) {
    // At least 20 bytes keeps the fixed fields read below, which end at byte 15, inside the data.
    if (!data || size < 20 || Be16(data) != 0x8000) return false;
    const uint32_t markOffset = Be16(data + 2);
    // The "(c)CRI" mark ends the header: it sits 6 bytes before offset + 4.
    if (markOffset < 18 || static_cast<size_t>(markOffset) + 4 > size) return false;
    if (std::memcmp(data + markOffset - 2, "(c)CRI", 6) != 0) return false;
    if (data[4] != 3 || data[5] != ADX_BLOCK_BYTES || data[6] != 4) return false;
    const int32_t channels = data[7];
    const uint32_t rate = Be32(data + 8);
    if (channels < 1 || channels > ADX_MAX_CHANNELS || rate < 1 || rate > 192000) return false;
    // Written only after the last check, so a refused header leaves *info as it was.
    info->channels = channels;
    info->sampleRate = static_cast<int32_t>(rate);
    info->totalSamples = Be32(data + 12);
    info->dataOffset = markOffset + 4;
    return true;
}

// The info must come from AdxParseHeader on this same data, since its offset and channel count are
// used here unchecked.
bool AdxCheckFrames(const uint8_t* data, size_t size, const AdxInfo& info, const char** reason) {
    const char* unused = nullptr;
    if (!reason) reason = &unused;
    // Rounds up to whole frames in 64 bits, as the count may fill 32 bits. For 33 stereo samples
    // that is 2 frames, so 4 blocks or 72 bytes.
    const int64_t frames = (static_cast<int64_t>(info.totalSamples) + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES;
    const int64_t frameBytes = AdxFrameBytes(info.channels);
    if (static_cast<int64_t>(info.dataOffset) + frames * frameBytes > static_cast<int64_t>(size)) {
        *reason = "ADX frames run past the data";
        return false;
    }
    for (int64_t block = 0; block < frames * info.channels; ++block) {
        // A block's first two bytes hold its scale.
        if (Be16(data + info.dataOffset + block * ADX_BLOCK_BYTES) & 0x8000) {
            *reason = "ADX data ends before its sample count";
            return false;
        }
    }
    return true;
}

AdxDecoder* AdxDecoderCreate(const uint8_t* header, size_t size) {
    AdxInfo info;
    if (!AdxParseHeader(header, size, &info)) {
        std::fprintf(stderr, "adx: not an ADX stream header\n");
        return nullptr;
    }
    AdxDecoder* decoder = new AdxDecoder;
    decoder->header.assign(header, header + info.dataOffset);
    decoder->channels = info.channels;
    decoder->packet = av_packet_alloc();
    decoder->frame = av_frame_alloc();
    // Destroy copes with a half-built decoder, because the libav free functions accept null
    // members.
    if (!decoder->packet || !decoder->frame || !OpenContext(decoder)) {
        AdxDecoderDestroy(decoder);
        return nullptr;
    }
    return decoder;
}

void AdxDecoderDestroy(AdxDecoder* decoder) {
    if (!decoder) return;
    avcodec_free_context(&decoder->context);
    av_packet_free(&decoder->packet);
    av_frame_free(&decoder->frame);
    delete decoder;
}

void AdxDecoderReset(AdxDecoder* decoder) {
    if (!decoder) return;
    // A fresh context is the only way to clear libavcodec's predictor state.
    avcodec_free_context(&decoder->context);
    // If this fails the context stays null and the next AdxDecoderDecode reports the error.
    OpenContext(decoder);
}

int32_t AdxDecoderDecode(AdxDecoder* decoder, const uint8_t* frames, int32_t frameCount, int16_t* out) {
    if (!decoder || !decoder->context || frameCount < 0) return -1;
    if (frameCount == 0) return 0;
    const int32_t bytes = frameCount * AdxFrameBytes(decoder->channels);
    if (av_new_packet(decoder->packet, bytes) < 0) return -1;
    std::memcpy(decoder->packet->data, frames, static_cast<size_t>(bytes));
    const int sent = avcodec_send_packet(decoder->context, decoder->packet);
    // The decoder holds its own reference to the data it was sent, so the packet can be emptied at
    // once, on failure too.
    av_packet_unref(decoder->packet);
    if (sent < 0) return -1;
    int32_t written = 0;
    // Caps the samples per channel so that out is never overrun, whatever libavcodec returns.
    const int32_t limit = frameCount * ADX_BLOCK_SAMPLES;
    for (;;) {
        const int got = avcodec_receive_frame(decoder->context, decoder->frame);
        // EAGAIN is the normal end here: the packet is used up and the decoder wants more input.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        if (got < 0) return -1;
        AVFrame* frame = decoder->frame;
        const int32_t count = std::min<int32_t>(frame->nb_samples, limit - written);
        const int32_t channels = decoder->channels;
        if (frame->format == AV_SAMPLE_FMT_S16P) {
            for (int32_t c = 0; c < channels; ++c) {
                const int16_t* plane = reinterpret_cast<const int16_t*>(frame->extended_data[c]);
                // Planar output has one array per channel. For stereo, sample 5 of channel 1 lands
                // at out[5 * 2 + 1] = out[11].
                for (int32_t i = 0; i < count; ++i) out[(written + i) * channels + c] = plane[i];
            }
        } else if (frame->format == AV_SAMPLE_FMT_S16) {
            std::memcpy(out + written * channels, frame->data[0], sizeof(int16_t) * count * channels);
        } else {
            av_frame_unref(frame);
            return -1;
        }
        written += count;
        av_frame_unref(frame);
    }
    return written;
}

bool AdxDecodeAll(const uint8_t* data, size_t size, AdxInfo* info, std::vector<int16_t>* samples) {
    if (!AdxParseHeader(data, size, info)) return false;
    const int64_t frames = (static_cast<int64_t>(info->totalSamples) + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES;
    const int64_t need = static_cast<int64_t>(info->dataOffset) + frames * AdxFrameBytes(info->channels);
    if (need > static_cast<int64_t>(size)) return false;
    AdxDecoder* decoder = AdxDecoderCreate(data, size);
    if (!decoder) return false;
    // Room for whole frames, since decoding works in steps of 32: 33 mono samples need 64 places,
    // cut back to 33 below.
    samples->assign(static_cast<size_t>(frames * ADX_BLOCK_SAMPLES * info->channels), 0);
    const int32_t got =
        AdxDecoderDecode(decoder, data + info->dataOffset, static_cast<int32_t>(frames), samples->data());
    AdxDecoderDestroy(decoder);
    if (got < 0) return false;
    samples->resize(static_cast<size_t>(info->totalSamples) * info->channels);
    // An end mark met early gives fewer samples than promised and counts as failure, although the
    // vector has its full length by then.
    return static_cast<int64_t>(got) >= static_cast<int64_t>(info->totalSamples);
}
