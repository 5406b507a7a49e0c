/*
 * Synthesises tones and noise, encodes them as ADX and packs the results into archives, cue
 * sheets, timelines and SE packages. The builders work in memory on byte vectors; only
 * WriteIfMissing touches the disk. ToolMakeSampleSound drives the whole chain: samples go through
 * ToolWriteAdx, then ToolBuildAfs or ToolBuildCueSheet, then to a file. Most tables are written as
 * the data grows, so offsets and totals are filled in once the sizes are known. A file that
 * already exists is left as it is, so it must be deleted to be made again.
 */
#include "tools/sound_writers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace fs = std::filesystem;

namespace {

constexpr size_t kSector = 2048;

// Overwrites four bytes that must already exist: the index is not checked and the vector does not
// grow.
void PutLe32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void AppendLe32(std::vector<uint8_t>* out, uint32_t v) {
    // Grow first, since PutLe32 only writes inside the present size.
    out->resize(out->size() + 4);
    PutLe32(out, out->size() - 4, v);
}

// Moves each packet the encoder has ready to the end of out. One frame may give no packet or
// several, so this runs after every send.
bool Drain(AVCodecContext* context, AVPacket* packet, std::vector<uint8_t>* out) {
    for (;;) {
        const int got = avcodec_receive_packet(context, packet);
        // EAGAIN means the encoder wants more input and EOF that it is fully flushed. Both are
        // normal ends, not errors.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        out->insert(out->end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
}

}  // namespace

ToolSamples ToolMakeTone(double hz, double amplitude, uint32_t frames, int32_t channels, int32_t rate) {
    ToolSamples samples(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // Scaling by 32767 rather than 32768 keeps a peak at amplitude 1 inside the int16 range.
        // An amplitude above 1 would leave it.
        const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate);
        for (int32_t c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<int16_t>(std::lrint(v));
    }
    return samples;
}

ToolSamples ToolMakeNoiseBurst(double amplitude, uint32_t frames, int32_t channels, uint32_t seed) {
    // The same seed gives the same burst again with the same standard library; the distribution's
    // exact output may differ between libraries.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    ToolSamples samples(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // The fade falls from 1 to 1/frames, not to 0: with 4 frames the factors are 1, 0.75, 0.5
        // and 0.25.
        const double fade = 1.0 - static_cast<double>(i) / frames;
        for (int32_t c = 0; c < channels; ++c) {
            // Each channel draws its own number, so stereo noise differs between left and right,
            // unlike the tone.
            samples[i * channels + c] = static_cast<int16_t>(std::lrint(amplitude * fade * 32767.0 * dist(random)));
        }
    }
    return samples;
}

bool ToolWriteAdx(const ToolSamples& samples, int32_t channels, int32_t rate, std::vector<uint8_t>* out) {
    // Cleared up front, so a false return from any point leaves the output empty.
    out->clear();
    if (channels < 1 || channels > 2 || rate <= 0) {
        std::fprintf(stderr, "adx writer: %d channels at %d Hz is not an ADX format\n", channels, rate);
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_ADX);
    if (!codec) {
        std::fprintf(stderr, "adx writer: libavcodec has no ADX encoder\n");
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // From here on failures only clear ok and run on to the common release below. The libav free
    // functions accept null pointers, so a partly failed allocation is released there too.
    bool ok = context && packet && frame;
    if (ok) {
        // Interleaved 16-bit, the same layout as ToolSamples, so the samples can be copied without
        // conversion.
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        context->sample_rate = rate;
        av_channel_layout_default(&context->ch_layout, channels);
        ok = avcodec_open2(context, codec, nullptr) >= 0;
    }
    // Samples per channel; an incomplete last group of channels is dropped by the division.
    const uint32_t total = static_cast<uint32_t>(samples.size() / channels);
    // The encoder sets frame_size when it is opened, so it can't be read earlier.
    const int32_t block = ok ? context->frame_size : 0;
    for (uint32_t at = 0; ok && at < total; at += static_cast<uint32_t>(block)) {
        frame->nb_samples = block;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        frame->sample_rate = rate;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok) break;
        int16_t* dst = reinterpret_cast<int16_t*>(frame->data[0]);
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(block), total - at);
        // The last block is usually short and its rest must be silence: if a block were 32 and the
        // total 100, the step at 96 would copy 4 samples and leave 28 zeros. The header still gets
        // the true total.
        std::memset(dst, 0, sizeof(int16_t) * block * channels);
        std::memcpy(dst, samples.data() + static_cast<size_t>(at) * channels, sizeof(int16_t) * n * channels);
        ok = avcodec_send_frame(context, frame) >= 0 && Drain(context, packet, out);
        // Drops this buffer so that the next av_frame_get_buffer starts from an empty frame;
        // calling it on a frame that still holds one would leak.
        av_frame_unref(frame);
    }
    // A null frame tells the encoder that the input is over, which makes it give out what it still
    // holds.
    if (ok) ok = avcodec_send_frame(context, nullptr) >= 0 && Drain(context, packet, out);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    // The size test guards the patch of bytes 12 to 15 below. That count is big-endian, unlike the
    // other formats here: 48,000 becomes 00 00 BB 80.
    if (!ok || out->size() < 16) {
        std::fprintf(stderr, "adx writer: encoding failed\n");
        out->clear();
        return false;
    }
    // The encoder leaves the sample count open; the header carries it.
    for (int i = 0; i < 4; ++i) (*out)[12 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
    return true;
}

bool ToolBuildAfs(const std::vector<std::vector<uint8_t>>& files, std::vector<uint8_t>* out) {
    const size_t count = files.size();
    const size_t directory = 12 + 2 * count;
    // Rounds the directory up to whole sectors: 1,113 files need 12 + 2,226 = 2,238 bytes, so the
    // data starts at sector 2.
    const size_t first = (directory + kSector - 1) / kSector;
    out->assign(first * kSector, 0);
    // Four bytes, so the literal's closing zero is part of the signature.
    std::memcpy(out->data(), "AFS", 4);
    PutLe32(out, 4, static_cast<uint32_t>(count));
    PutLe32(out, 8, static_cast<uint32_t>(first));
    for (size_t i = 0; i < count; ++i) {
        const size_t sectors = (files[i].size() + kSector - 1) / kSector;
        // The directory has 16 bits for each size. On this return the output holds a partial
        // archive.
        if (sectors > 0xFFFF) {
            std::fprintf(stderr, "afs writer: file %zu is too long\n", i);
            return false;
        }
        // Only sizes in sectors are stored, no offsets or byte lengths. A file's start is the
        // first data sector plus the sizes before it: files of 3,000 and 100 bytes after a
        // one-sector directory start at sectors 1 and 3.
        PutLe16(out, 12 + 2 * i, static_cast<uint32_t>(sectors));
        const size_t at = out->size();
        out->resize(at + sectors * kSector, 0);
        // An empty vector may have a null data pointer, which memcpy must not get even for length
        // 0.
        if (!files[i].empty()) std::memcpy(out->data() + at, files[i].data(), files[i].size());
    }
    return true;
}

bool ToolBuildCueSheet(const std::vector<ToolCue>& cues, std::vector<uint8_t>* out) {
    // A 16-byte header, then 12 bytes for each cue: id, offset, size.
    const size_t table = 16 + 12 * cues.size();
    out->assign(table, 0);
    std::memcpy(out->data(), "HSND", 4);
    PutLe32(out, 4, 1);
    PutLe32(out, 8, static_cast<uint32_t>(cues.size()));
    for (size_t i = 0; i < cues.size(); ++i) {
        if (cues[i].cueId > 0xFFFF) return false;
        // The offset is taken before the data is added and counts from the start of the sheet.
        // With two cues the table ends at 40; a first cue of 1,001 bytes is padded to 1,044, where
        // the second starts. The stored size stays 1,001.
        const size_t at = out->size();
        PutLe32(out, 16 + 12 * i, cues[i].cueId);
        PutLe32(out, 16 + 12 * i + 4, static_cast<uint32_t>(at));
        PutLe32(out, 16 + 12 * i + 8, static_cast<uint32_t>(cues[i].adx.size()));
        out->insert(out->end(), cues[i].adx.begin(), cues[i].adx.end());
        // Each cue's data starts on a 4-byte boundary.
        out->resize((out->size() + 3) & ~size_t{3}, 0);
    }
    // The total size is known only now that the last cue is in place.
    PutLe32(out, 12, static_cast<uint32_t>(out->size()));
    return true;
}

std::vector<uint8_t> ToolBuildTimeline(const std::vector<ToolTimelineEvent>& events, int32_t count) {
    std::vector<uint8_t> out(16 + 16 * events.size(), 0);
    // A count given by the caller is written as it is, even when it differs from the number of
    // event rows that follow.
    PutLe32(&out, 4, static_cast<uint32_t>(count < 0 ? static_cast<int32_t>(events.size()) : count));
    for (size_t i = 0; i < events.size(); ++i) {
        uint32_t bits;
        // Copies the float's bit pattern instead of converting its value: 1.0 is stored as
        // 0x3F800000.
        std::memcpy(&bits, &events[i].time, 4);
        PutLe32(&out, 16 + 16 * i, bits);
        PutLe32(&out, 20 + 16 * i, static_cast<uint32_t>(events[i].kind));
        PutLe32(&out, 24 + 16 * i, static_cast<uint32_t>(events[i].number));
    }
    return out;
}

std::vector<uint8_t> ToolBuildSePackage(const std::string& name, const std::vector<ToolSeSlot>& slots) {
    std::vector<uint8_t> out(40, 0);
    std::memcpy(out.data(), "ASPK", 4);
    // At most 15 characters go into the 16-byte field, so its last byte stays 0 and ends the
    // string.
    std::memcpy(out.data() + 20, name.data(), std::min<size_t>(name.size(), 15));
    PutLe32(&out, 36, static_cast<uint32_t>(slots.size()));
    for (const ToolSeSlot& slot : slots) {
        const size_t at = out.size();
        // Slots lie one after another with no table of offsets; the entry count at byte 10 and the
        // extra table give each slot's length.
        out.resize(at + 16 + 16 * slot.entries.size(), 0);
        PutLe16(&out, at, slot.slotId);
        PutLe32(&out, at + 4, slot.word);
        PutLe16(&out, at + 8, slot.field);
        PutLe16(&out, at + 10, static_cast<uint32_t>(slot.entries.size()));
        for (size_t j = 0; j < slot.entries.size(); ++j) {
            const size_t e = at + 16 + 16 * j;
            PutLe16(&out, e, slot.entries[j].key);
            out[e + 6] = slot.entries[j].value;
            out[e + 7] = slot.entries[j].priority;
        }
        if (!slot.extra.empty()) {
            // Counted from the slot's own start: after two entries it is 16 + 32 = 48. It stays 0
            // for a slot without an extra table.
            PutLe32(&out, at + 12, static_cast<uint32_t>(out.size() - at));
            AppendLe32(&out, static_cast<uint32_t>(slot.extra.size()));
            for (uint32_t v : slot.extra) AppendLe32(&out, v);
        }
    }
    // Size part 1 is what follows the header; part 2 the header (the first slot's offset).
    PutLe32(&out, 4, static_cast<uint32_t>(out.size() - 40));
    PutLe32(&out, 8, 40);
    return out;
}

const std::vector<ToolSoundBank>& ToolSoundBanks() {
    // The name is the file name without its extension; ToolMakeSampleSound adds it.
    static const std::vector<ToolSoundBank> banks = {
        {437, "se2_common"}, {438, "se2_desert"}, {439, "se2_factory"},    {440, "se2_goutei"},   {441, "se2_hongkong"},
        {442, "se2_japan"},  {443, "se2_select"}, {444, "se2_select_ENG"}, {445, "se2_ship"},     {446, "se2_souko"},
        {447, "se2_subway"}, {448, "se2_zp01"},   {449, "se2_zp02"},       {450, "se2_zp02_ENG"}, {451, "se2_zp03"},
        {452, "se2_zp04"},   {453, "se2_zp05"},   {454, "se2_zp06"},       {455, "se2_zp07"},     {456, "se2_zp08"},
        {457, "se2_zp09"},   {458, "se2_zp10"}};
    return banks;
}

std::vector<uint32_t> ToolSampleCueIds(int32_t bankId) {
    // The English files stand in for 443 and 449 and hold the same cues.
    if (bankId == 444) bankId = 443;
    if (bankId == 450) bankId = 449;
    // First sound number of each slot's range (the manager's number table).
    static const int32_t kSlotBase[20] = {10100, 11000, 30000, 30100, 30200, 30300, 30400, 30500, 30600, 30700,
                                          20100, 20200, 20300, 20400, 20500, 20600, 20700, 20800, 20900, 21000};
    static const int32_t kBankSlot[][2] = {{437, 0},  {443, 1},  {446, 2},  {442, 3},  {441, 4},  {447, 5},  {445, 6},
                                           {438, 7},  {439, 8},  {440, 9},  {448, 10}, {449, 11}, {451, 12}, {452, 13},
                                           {453, 14}, {454, 15}, {455, 16}, {456, 17}, {457, 18}, {458, 19}};
    // Maps the bank to its slot and the slot to its first sound number: 450 becomes 449, slot 11,
    // and gives 20200 to 20203. Bank 458 gets 21000 to 21024 without a gap. An unknown bank gives
    // an empty list.
    std::vector<uint32_t> ids;
    for (const auto& row : kBankSlot) {
        if (row[0] != bankId) continue;
        for (int32_t i = 0; i < 4; ++i) ids.push_back(static_cast<uint32_t>(kSlotBase[row[1]] + i));
        if (row[1] == 0) {
            ids.push_back(10118);  // coin inserted
            ids.push_back(10119);  // coin counted as a credit
        }
        // The boss's and its drones' voices and sounds follow in se2_zp10.
        if (row[1] == 19)
            for (uint32_t id = 21004; id <= 21024; ++id) ids.push_back(id);
    }
    return ids;
}

namespace {

bool WriteIfMissing(const fs::path& path, const std::vector<uint8_t>& bytes) {
    if (fs::exists(path)) return true;
    std::error_code ec;
    // The error is not looked at here, because a folder that could not be made shows up as a
    // failed fopen.
    fs::create_directories(path.parent_path(), ec);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "sample sound: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also reports errors from the last buffered bytes.
    return std::fclose(file) == 0 && ok;
}

bool Archive(const fs::path& path, int32_t count, bool stereo, uint32_t frames, uint32_t seed) {
    // Tested before the work starts, to save encoding every file only for WriteIfMissing to skip
    // the archive.
    if (fs::exists(path)) return true;
    std::vector<std::vector<uint8_t>> files(static_cast<size_t>(count));
    // Even files step up in whole tones and start again after 24: file 0 is 220 Hz, file 12 is 440
    // Hz, file 24 is 220 Hz. Odd files add their index to the seed, so their bursts differ.
    const int32_t channels = stereo ? 2 : 1;
    for (int32_t i = 0; i < count; ++i) {
        // Tones on a scale for even files, noise bursts for odd ones.
        const ToolSamples samples =
            i % 2 == 0 ? ToolMakeTone(220.0 * std::pow(2.0, (i % 24) / 12.0), 0.5, frames, channels, 48000)
                       : ToolMakeNoiseBurst(0.3, frames, channels, seed + static_cast<uint32_t>(i));
        if (!ToolWriteAdx(samples, channels, 48000, &files[static_cast<size_t>(i)])) return false;
    }
    std::vector<uint8_t> archive;
    return ToolBuildAfs(files, &archive) && WriteIfMissing(path, archive);
}

}  // namespace

bool ToolMakeSampleSound(const std::string& fsDir) {
    const fs::path root(fsDir);
    // 48,000 frames at 48 kHz make one second for each music file; the voice files below are a
    // tenth of that, in mono. The first failure stops the run but leaves finished files, which a
    // new run skips.
    if (!Archive(root / "bgm" / "bgm.afs", 29, true, 48000, 1)) return false;
    if (!Archive(root / "bgm" / "voice_jp.afs", 1113, false, 4800, 2)) return false;
    if (!Archive(root / "bgm" / "voice_en.afs", 1113, false, 4800, 3)) return false;
    for (const ToolSoundBank& bank : ToolSoundBanks()) {
        const fs::path path = root / "snd" / (std::string(bank.name) + ".hsnd");
        if (fs::exists(path)) continue;
        std::vector<uint8_t> sheet;
        if (!ToolBuildSampleCueSheet(bank.bankId, &sheet) || !WriteIfMissing(path, sheet)) return false;
    }
    return true;
}

bool ToolBuildSampleCueSheet(int32_t bankId, std::vector<uint8_t>* out) {
    std::vector<ToolCue> cues;
    uint32_t n = 0;
    for (uint32_t id : ToolSampleCueIds(bankId)) {
        ToolCue cue{id, {}};
        // Each cue is 110 Hz above the one before (440, 550, 660), so cues can be told apart by
        // ear.
        const ToolSamples tone = ToolMakeTone(440.0 + 110.0 * n++, 0.4, 7200, 1, 48000);
        if (!ToolWriteAdx(tone, 1, 48000, &cue.adx)) return false;
        cues.push_back(std::move(cue));
    }
    // The output is first touched here, so a failed encoding leaves the caller's vector as it was.
    // A bank without ids gives a sheet with just the header.
    return ToolBuildCueSheet(cues, out);
}
