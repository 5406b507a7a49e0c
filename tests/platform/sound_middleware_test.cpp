// ADX decoding over libavcodec against the writer's encoder, AFS directory
// checks, and the effect renderer (heap, cue sheets, players, mixing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/adx_codec.h"
#include "platform/adx_fs.h"
#include "platform/cri_audio.h"
#include "tools/sound_writers.h"

namespace {

// Encodes interleaved samples with the test tools' writer. It checks with EXPECT because ASSERT
// needs a void function, so a failed encode is reported here and the caller goes on with whatever
// bytes were written.
std::vector<uint8_t> Adx(const ToolSamples& samples, int32_t channels, int32_t rate = 48000) {
    std::vector<uint8_t> adx;
    EXPECT_TRUE(ToolWriteAdx(samples, channels, rate, &adx));
    return adx;
}

TEST(AdxCodecTest, RoundTripKeepsToneWithinAdpcmError) {
    struct Case {
        int32_t channels;
        int32_t rate;
        uint32_t frames;
    } cases[] = {{1, 48000, 4800}, {2, 48000, 1000}, {1, 22050, 33}, {2, 44100, 32}};
    // A mono ADX block holds 32 samples, so the lengths cover whole blocks (4800, 32), a partly
    // filled last one (1000) and one sample over a block (33).
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.frames);
        const ToolSamples tone = ToolMakeTone(440.0, 0.5, c.frames, c.channels, c.rate);
        const std::vector<uint8_t> adx = Adx(tone, c.channels, c.rate);
        AdxInfo info;
        std::vector<int16_t> decoded;
        // The decoder must drop the padding of the last block: 33 mono frames take two blocks, or
        // 64 samples, yet the size check below allows only 33.
        ASSERT_TRUE(AdxDecodeAll(adx.data(), adx.size(), &info, &decoded));
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.totalSamples, c.frames);
        ASSERT_EQ(decoded.size(), tone.size());
        // Both sums run over all channels together. As power ratios, error below signal / 100
        // means more than 20 dB.
        double error = 0;
        double signal = 0;
        for (size_t i = 0; i < tone.size(); ++i) {
            error += std::pow(decoded[i] - tone[i], 2);
            signal += std::pow(tone[i], 2);
        }
        // 4-bit ADPCM keeps a clean tone well above 20 dB signal to noise.
        EXPECT_LT(error, signal / 100) << "SNR too low";
    }
}

TEST(AdxCodecTest, RefusesBrokenHeadersAndShortData) {
    const std::vector<uint8_t> good = Adx(ToolMakeTone(300, 0.5, 640, 1, 48000), 1);
    AdxInfo info;
    ASSERT_TRUE(AdxParseHeader(good.data(), good.size(), &info));
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } cases[] = {{"signature", 0, 0x7F}, {"encoding", 4, 2},   {"block size", 5, 16}, {"sample bits", 6, 8},
                 {"channels 0", 7, 0},   {"channels 3", 7, 3}, {"mark", 30, 'X'},     {"mark offset", 3, 200}};
    // Each row spoils one byte of a header that has just parsed, so a refusal can only come from
    // that byte. Byte 3 is the low half of the data offset, and changing it moves the place where
    // the mark is looked for.
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(AdxParseHeader(bad.data(), bad.size(), &info)) << c.name;
    }
    // 20 bytes end before the mark, which the table above changes at byte 30, so the length must
    // be checked before the mark is read.
    EXPECT_FALSE(AdxParseHeader(good.data(), 20, &info));
    std::vector<int16_t> samples;
    // Frames missing behind the header: refused, not read past the end.
    EXPECT_FALSE(AdxDecodeAll(good.data(), info.dataOffset + 18, &info, &samples));
}

TEST(AfsDirectoryTest, FitsTheCallersBufferOrIsRefused) {
    std::vector<std::vector<uint8_t>> files(29, std::vector<uint8_t>(3000, 7));
    std::vector<uint8_t> archive;
    ASSERT_TRUE(ToolBuildAfs(files, &archive));
    // The directory check counts in sectors, not bytes. The buffer size of 340 used below is (29 *
    // 2 + 284) & ~3, the formula that the last check of this test applies to 1,113 files.
    const int64_t sectors = static_cast<int64_t>(archive.size() / ADXFS_SECTOR_SIZE);
    EXPECT_EQ(AdxFsCheckAfsDirectory(archive.data(), 340, sectors, nullptr), 29);
    int64_t sector = 0, length = 0;
    AdxFsAfsEntry(archive.data(), 28, &sector, &length);
    // The directory takes sector 0 and each 3,000-byte file rounds up to two sectors, so the last
    // of the 29 files starts at 1 + 56 = 57.
    EXPECT_EQ(sector, 1 + 28 * 2);
    EXPECT_EQ(length, 2);

    const char* reason = "";
    struct Case {
        const char* name;
        int32_t buffer;
        int64_t sectors;
        size_t at;
        uint8_t value;
        const char* reason;
    } cases[] = {
        {"64-byte buffer", 64, sectors, 0, 'A', "does not fit"},
        {"magic", 340, sectors, 0, 'B', "not an AFS"},
        {"first sector 0", 340, sectors, 8, 0, "overlap"},
        {"archive cut", 340, sectors - 1, 0, 'A', "past the end"},
        {"file length", 340, sectors, 12, 0xFF, "past the end"},
    };
    // Where a row writes 'A' at offset 0 the archive stays as it was, and the buffer or sector
    // count alone must cause the refusal. The last file ends at 57 + 2 = 59, so one sector fewer
    // already cuts it.
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = archive;
        bad[c.at] = c.value;
        EXPECT_EQ(AdxFsCheckAfsDirectory(bad.data(), c.buffer, c.sectors, &reason), -1) << c.name;
        EXPECT_THAT(reason, testing::HasSubstr(c.reason)) << c.name;
    }
    // The largest archive the voice partitions take: 1,113 files in 2,508 bytes.
    EXPECT_LE(AdxFsAfsDirectoryBytes(1113), (1113 * 2 + 284) & ~3);
}

TEST(CriHeapTest, AllocatesAlignedBlocksAndMergesFreedOnes) {
    std::vector<uint8_t> area(64 * 1024);
    // The area starts three bytes in, so the heap has to align its blocks by itself; the caller's
    // pointer does not do it.
    CriHeap* heap = CriHeap::Create(area.data() + 3, area.size() - 3);
    ASSERT_NE(heap, nullptr);
    const size_t initial = heap->FreeBytes();
    void* a = heap->Alloc(100);
    void* b = heap->Alloc(5000);
    void* c = heap->Alloc(1);
    ASSERT_TRUE(a && b && c);
    for (void* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // A request larger than the whole area returns null and must leave the counts alone, as the
    // totals checked at the end would show.
    EXPECT_EQ(heap->Alloc(1 << 20), nullptr);
    // The block allocated between the other two is freed first, so later frees have to join space
    // that is already free. FreeBytes returns to its first value only if the space taken for
    // bookkeeping comes back too.
    heap->Free(b);
    heap->Free(a);
    heap->Free(c);
    EXPECT_EQ(heap->UsedBlocks(), 0u);
    EXPECT_EQ(heap->FreeBytes(), initial);
    EXPECT_EQ(CriHeap::Create(area.data(), 16), nullptr);
    CriHeap::Destroy(heap);
}

// Gives each test a heap in a 4 MiB area and a 48 kHz renderer working in blocks of 128 samples.
// The renderer is created from the heap, so TearDown destroys it first. Tests must destroy their
// own sheets, objects and players before that.
class RendererTest : public testing::Test {
protected:
    void SetUp() override {
        heap = CriHeap::Create(area.data(), area.size());
        renderer = CriSoundRendererBasic::Create(heap, 48000.0f, 128);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        CriSoundRendererBasic::Destroy(renderer);
        CriHeap::Destroy(heap);
    }

    // Builds a cue sheet in which each id gets its own mono 1000 Hz tone of the given length, 4800
    // samples or 0.1 s by default.
    std::vector<uint8_t> Sheet(std::initializer_list<uint32_t> ids, uint32_t frames = 4800) {
        std::vector<ToolCue> cues;
        for (uint32_t id : ids) cues.push_back({id, Adx(ToolMakeTone(1000, 0.5, frames, 1, 48000), 1)});
        std::vector<uint8_t> sheet;
        EXPECT_TRUE(ToolBuildCueSheet(cues, &sheet));
        return sheet;
    }

    std::vector<uint8_t> area = std::vector<uint8_t>(4 << 20);
    CriHeap* heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
};

TEST_F(RendererTest, CueSheetChecksBoundEveryField) {
    const std::vector<uint8_t> sheet = Sheet({1, 2});
    EXPECT_EQ(CriCheckCueSheet(sheet.data(), sheet.size(), nullptr), 2);
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        const char* reason;
    } cases[] = {{"tag", 0, 0x584E5348, "not an HSND"},
                 {"version", 4, 2, "version"},
                 {"count", 8, 5000, "cue table"},
                 {"total", 12, 0xFFFFFFF, "cut short"},
                 {"cue id", 16, 70000, "above 65535"},
                 {"offset", 20, 0xFFFFFFF0, "past the sheet"},
                 {"size", 24, 0x7FFFFFFF, "past the sheet"},
                 {"data", 20, 0, "not ADX"}};
    // Each row overwrites one 32-bit word: the header fields up to byte 12, then the first cue's
    // id, offset and size. Offset 0xFFFFFFF0 plus the cue's size would wrap to a small 32-bit
    // number that looks valid, and offset 0 points at the sheet's own tag instead of ADX data.
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = sheet;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        const char* reason = "";
        EXPECT_EQ(CriCheckCueSheet(bad.data(), bad.size(), &reason), -1) << c.name;
        EXPECT_THAT(reason, testing::HasSubstr(c.reason)) << c.name;
        CriAuCueSheet* loaded = CriAuCueSheet::Create(heap, renderer);
        // Loading must refuse what the check refuses. The sheet object exists even so and still
        // has to be destroyed.
        EXPECT_FALSE(loaded->LoadFromMemory(bad.data(), bad.size(), "data")) << c.name;
        CriAuCueSheet::Destroy(loaded);
    }
}

TEST_F(RendererTest, PlayersStartCuesOfAttachedSheetsAndMixThem) {
    const std::vector<uint8_t> data = Sheet({10118, 10119}, 300);
    CriAuCueSheet* sheet = CriAuCueSheet::Create(heap, renderer);
    ASSERT_TRUE(sheet->LoadFromMemory(data.data(), data.size(), "data"));
    CriAuObj* object = CriAuObj::Create(heap, renderer, "Tutorial", 20);
    CriAuPlayer* player = CriAuPlayer::Create(heap, object);
    player->SetCue(10118);
    EXPECT_FALSE(player->Start());  // nothing attached yet
    ASSERT_TRUE(object->AttachCueSheet(sheet));
    EXPECT_FALSE(object->AttachCueSheet(sheet));
    player->SetVolume(0.5f);
    // Starting again adds a second voice and does not restart the first. The failed start of
    // unknown cue 4 leaves both playing, hence the count of 2.
    EXPECT_TRUE(player->Start());
    EXPECT_TRUE(player->Start());
    player->SetCue(4);
    EXPECT_FALSE(player->Start());
    EXPECT_EQ(object->GetNumVoices(), 2);

    std::vector<float> left(128), right(128), spare(128);
    // Channels without a buffer are passed as null. The third has one, to show that a mono cue
    // reaches left and right only.
    float* channels[8] = {left.data(), right.data(), spare.data(), nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(renderer->Render(channels, 8, 128), 128);
    float peak = 0;
    // Both voices begin in this block and are in phase, so they add up to 2 * 0.5 * 0.5. One
    // period is 48 samples, so 128 samples include the peak.
    for (int i = 0; i < 128; ++i) {
        EXPECT_FLOAT_EQ(left[i], right[i]);
        EXPECT_EQ(spare[i], 0.0f);
        peak = std::max(peak, std::fabs(left[i]));
    }
    // Two voices of a 0.5 tone at volume 0.5 sum to about 0.5.
    EXPECT_NEAR(peak, 0.5f, 0.05f);
    renderer->Render(channels, 8, 128);
    renderer->Render(channels, 8, 128);  // 384 samples: past the 300 of each cue
    EXPECT_EQ(object->GetNumVoices(), 0);

    player->SetCue(10119);
    EXPECT_TRUE(player->Start());
    // The sheet is destroyed while its cue is still playing, before the player and object that
    // started it, and the renderer must drop that voice.
    CriAuCueSheet::Destroy(sheet);  // its voices stop with it
    EXPECT_EQ(renderer->CountAllVoices(), 0);
    CriAuPlayer::Destroy(player);
    CriAuObj::Destroy(object);
}

}  // namespace
