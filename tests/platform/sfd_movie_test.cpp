// The movie middleware: container header, analysis, decoding on the thread
// into the frame pool, play clock, seamless lists, loops and bad input;
// RGBA composition with its luminance key.
#include "platform/sfd_movie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio.h"
#include "tests/support/ocr.h"
#include "tests/support/temp_dirs.h"
#include "tools/movie_writer.h"

namespace {

// The play clock in microseconds, moved by hand. One frame at 30 per second lasts 33333.3, so
// tests step by 33334: rounding up puts each step just past the moment the next frame is due,
// where 33333 would fall just short.
int64_t g_Now = 0;
int64_t TestClock() { return g_Now; }

// Builds a movie in memory at the size Make allows by default. first is the number drawn into the
// first picture, so a test can tell which movie a picture came from. With count false the header
// holds no frame count.
std::vector<uint8_t> Movie(int32_t frames, bool count = true, int32_t first = 0, bool audio = true) {
    ToolMovieOptions o;
    o.width = 160;
    o.height = 128;
    o.frames = frames;
    o.frameCount = count;
    o.firstFrame = first;
    o.audio = audio;
    std::vector<uint8_t> out;
    EXPECT_TRUE(ToolWriteMovie(o, &out));
    return out;
}

// Reads the number drawn into the picture from the luminance plane alone. Rows are pitches[0]
// bytes apart, which need not equal the width.
int32_t NumberOf(const SfdFrameInfo& f) {
    return ToolMovieReadNumber(f.width, f.height,
                               [&](int32_t x, int32_t y) { return f.planes[0][y * f.pitches[0] + x]; });
}

class SfdMovieTest : public testing::Test {
protected:
    void SetUp() override {
        testkit::UseOpenAlNull();
        g_Now = 0;
        SfdSetClock(TestClock);
    }
    void TearDown() override {
        // The handle goes first, while the test clock is still installed. m_Handle is null here in
        // tests that made no handle or have already destroyed it.
        SfdDestroy(m_Handle);
        SfdSetClock(nullptr);
    }

    // Creates the handle under test in m_Work. The handle works in that memory, and assign may
    // move or overwrite it, so a test that calls Make again must destroy the earlier handle first.
    SfdHandle* Make(int32_t width = 160, int32_t height = 128, int32_t pool = 5, int32_t compoMode = 0) {
        SfdCreateParams p{};
        p.compoMode = compoMode;
        p.maxWidth = width;
        p.maxHeight = height;
        p.framePool = pool;
        p.bufferFormat = SFD_BUFFER_YCC420_PLANE;
        // The size follows from the picture limits and the pool, so it is asked for only once
        // those are set.
        p.workSize = SfdCalcWorkSize(&p);
        m_Work.assign(static_cast<size_t>(p.workSize), 0);
        p.work = m_Work.data();
        m_Handle = SfdCreate(&p);
        return m_Handle;
    }

    // Waits (on the host clock) until a frame is due and taken.
    bool Take(SfdFrameInfo* info) {
        // The decoder runs on its own thread in real time, so this polls for about two seconds at
        // least before giving up. g_Now does not move here: a frame that is not yet due on the
        // play clock will not become due by waiting. After true, the caller holds the frame and
        // gives it back with SfdRelCurFrm.
        for (int i = 0; i < 2000; ++i) {
            SfdExecServer();
            if (SfdGetCurFrm(m_Handle, info)) return true;
            if (SfdGetStatus(m_Handle) == SFD_STAT_ERROR) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Polls for about three seconds and returns the last status seen, wanted or not, so that a
    // failed expectation prints the state the player was really in.
    int32_t WaitStatus(int32_t wanted) {
        int32_t s = -1;
        for (int i = 0; i < 3000; ++i) {
            s = SfdGetStatus(m_Handle);
            if (s == wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return s;
    }

    std::vector<uint8_t> m_Work;
    SfdHandle* m_Handle = nullptr;
};

TEST(SfdHeaderTest, WriteReadAndRefusals) {
    SfdHeader h;
    h.frameCount = 90;
    h.width = 640;
    h.height = 480;
    h.audioRate = 44100;
    h.audioChannels = 2;
    uint8_t bytes[SFD_HEADER_MIN_BYTES];
    SfdWriteHeader(h, bytes);
    SfdHeader back;
    // The reason pointer is optional, and so is the result: the refusals below pass null for the
    // header instead.
    ASSERT_TRUE(SfdReadHeader(bytes, sizeof bytes, &back, nullptr));
    EXPECT_EQ(back.frameCount, 90u);
    EXPECT_EQ(back.width, 640u);
    EXPECT_EQ(back.audioChannels, 2u);

    struct Case {
        int offset;
        uint32_t value;
        const char* reason;
    };
    // Each case spoils a single 32-bit field of a header that was just read successfully, so the
    // reason must belong to that field. Offsets 16 and 20 both count as picture size, 24 and 28
    // both as sound format. The sizes 16 and 4096 try the header size from below and above.
    const Case cases[] = {
        {0, 0x4D444653u + 1, "not an SFDM movie"},
        {4, 16, "bad header size"},
        {4, 4096, "bad header size"},
        {16, 0, "bad picture size"},
        {20, 5000, "bad picture size"},
        {8, 0, "bad frame rate"},
        {24, 1000, "bad sound format"},
        {28, 3, "bad sound format"},
    };
    for (const Case& c : cases) {
        uint8_t copy[SFD_HEADER_MIN_BYTES];
        // A fresh copy for each case keeps the damage of one from hiding the next.
        std::memcpy(copy, bytes, sizeof copy);
        std::memcpy(copy + c.offset, &c.value, 4);
        const char* reason = nullptr;
        EXPECT_FALSE(SfdReadHeader(copy, sizeof copy, nullptr, &reason)) << c.reason;
        EXPECT_STREQ(reason, c.reason);
    }
    const char* reason = nullptr;
    // The bytes themselves are good; only the stated length of 31 makes the read fail.
    EXPECT_FALSE(SfdReadHeader(bytes, 31, nullptr, &reason));
    EXPECT_STREQ(reason, "shorter than a header");
}

TEST(SfdHeaderTest, AnalysisOfWrittenMovies) {
    struct Case {
        bool audio, count;
        int32_t type, frames;
    };
    // Without a count in the header the analysis still calls the movie playable and reports 0
    // frames, although 12 were written. Size and rate are not set below, so the expected 320 x 240
    // at 30 frames per second are the writer's defaults.
    for (const Case& c : {Case{true, true, SFD_FILE_VIDEO_SOUND, 12}, Case{false, true, SFD_FILE_VIDEO_ONLY, 12},
                          Case{true, false, SFD_FILE_VIDEO_SOUND, 0}}) {
        ToolMovieOptions o;
        o.frames = 12;
        o.audio = c.audio;
        o.frameCount = c.count;
        std::vector<uint8_t> movie;
        ASSERT_TRUE(ToolWriteMovie(o, &movie));
        // The analysis is told it has SFD_ANALYSIS_BYTES to read, so a shorter movie is padded
        // with zeros. The max keeps a longer one from being cut.
        movie.resize(std::max<size_t>(movie.size(), SFD_ANALYSIS_BYTES));
        SfdHdrInf inf;
        ASSERT_EQ(SfdGetHdrInf(movie.data(), SFD_ANALYSIS_BYTES, &inf, nullptr), 1);
        EXPECT_EQ(inf.playable, 1);
        EXPECT_EQ(inf.fileType, c.type);
        EXPECT_EQ(inf.width, 320);
        EXPECT_EQ(inf.height, 240);
        EXPECT_EQ(inf.fpsX1000, 30000);
        EXPECT_EQ(inf.frameCount, c.frames);
    }
    // A header alone is no movie.
    std::vector<uint8_t> head(SFD_ANALYSIS_BYTES, 0);
    SfdHeader h;
    h.width = 64;
    h.height = 64;
    SfdWriteHeader(h, head.data());
    SfdHdrInf inf;
    const char* reason = nullptr;
    // The call returns 1 because the header itself could be read. Whether the movie can play is a
    // separate answer in inf.playable, so a caller has to check both.
    ASSERT_EQ(SfdGetHdrInf(head.data(), SFD_ANALYSIS_BYTES, &inf, &reason), 1);
    EXPECT_EQ(inf.playable, 0);
    EXPECT_STREQ(reason, "no MPEG program stream behind the header");
}

TEST(SfdLumiKeyTest, AlphaByTheDistanceFromTheKeyColour) {
    struct Case {
        SfdLumiKey key;
        uint8_t luminance;
        uint8_t alpha;
    };
    // Alpha rises from 0 at distance in to 255 at distance out. For black the distance is the
    // luminance: 50 lies halfway from 40 to 60, and 10 * 255 / 20 = 127.5 is cut to 127. For white
    // it is 255 minus the luminance: 205 gives 50 and so 127 again, while 235 gives 20, still
    // below in, and so 0.
    const Case cases[] = {
        {{40, 60, SFD_KEY_BLACK}, 16, 0},
        {{40, 60, SFD_KEY_BLACK}, 40, 0},
        {{40, 60, SFD_KEY_BLACK}, 50, 127},
        {{40, 60, SFD_KEY_BLACK}, 60, 255},
        {{40, 60, SFD_KEY_BLACK}, 235, 255},
        {{40, 60, SFD_KEY_WHITE}, 235, 0},
        {{40, 60, SFD_KEY_WHITE}, 205, 127},
        {{40, 60, SFD_KEY_WHITE}, 16, 255},
        // Out at or below in: one hard edge at in.
        {{60, 0, SFD_KEY_BLACK}, 60, 0},
        {{60, 0, SFD_KEY_BLACK}, 61, 255},
        {{0, 0, SFD_KEY_BLACK}, 0, 0},
        {{0, 0, SFD_KEY_BLACK}, 1, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SfdLumiKeyAlpha(c.key, c.luminance), c.alpha)
            << c.key.in << " " << c.key.out << " " << c.key.key << " " << int(c.luminance);
    }
}

TEST_F(SfdMovieTest, ComposedPixelsTakeBt601ColourAndTheKeyOnlyInModeFortyNine) {
    // A 4 x 2 frame: luminance 16, 235, 50, 126 on both rows; the left
    // chroma pair neutral, the right one red.
    uint8_t luma[8] = {16, 235, 50, 126, 16, 235, 50, 126};
    // In 4:2:0 one chroma sample serves a 2 x 2 block of luminance, so two samples of each kind
    // cover the whole frame. 128 is neutral.
    uint8_t cb[2] = {128, 90};
    uint8_t cr[2] = {128, 240};
    SfdFrameInfo frame{};
    frame.planes[0] = luma;
    frame.planes[1] = cb;
    frame.planes[2] = cr;
    frame.pitches[0] = 4;
    frame.pitches[1] = frame.pitches[2] = 2;
    frame.bufferFormat = SFD_BUFFER_YCC420_PLANE;
    frame.width = 4;
    frame.height = 2;
    for (int32_t mode : {SFD_COMPO_OPAQUE, SFD_COMPO_ALPHA_LUMINOUS}) {
        SCOPED_TRACE(mode);
        // Make reuses m_Work, so the handle of the previous mode has to go first. In the first
        // round there is none yet.
        SfdDestroy(m_Handle);
        ASSERT_NE(Make(160, 128, 5, mode), nullptr);
        // in and out are held to 0..255: -3 becomes 0 here and 600 becomes 255 below. The last
        // call sets the 40 to 60 key that the composition uses.
        SfdSetLumiKey(m_Handle, -3, 60, 0);
        EXPECT_EQ(SfdGetLumiKey(m_Handle).in, 0);  // limited
        SfdSetLumiKey(m_Handle, 40, 600, 0);
        EXPECT_EQ(SfdGetLumiKey(m_Handle).out, 255);
        SfdSetLumiKey(m_Handle, 40, 60, 0);
        // A 3 x 1 picture with a guard: the rest is left alone.
        std::vector<uint8_t> rgba(3 * 4 + 4, 0xEE);
        // The target is smaller than the 4 x 2 frame, and the frame is cropped, not scaled: the
        // fourth column, luminance 126, and the second row do not appear.
        SfdComposeRgba(m_Handle, &frame, rgba.data(), 3, 1);
        const bool keyed = mode == SFD_COMPO_ALPHA_LUMINOUS;
        // Luminance 16 and 235 are the ends of the video range and become 0 and 255. For the third
        // pixel red is 39.6 + 178.8 = 218.3, cut to 218, and green and blue fall below zero and
        // are held at 0. Alpha uses the raw luminance: 16, 235 and 50 give 0, 255 and 127 with the
        // key. In the opaque mode it stays 255 although a key is set.
        const std::vector<uint8_t> expected = {
            0,
            0,
            0,
            uint8_t(keyed ? 0 : 255),  // black
            255,
            255,
            255,
            255,  // white
            // 50 with red chroma: 1.164 x 34 + 1.596 x 112 etc., limited.
            218,
            0,
            0,
            uint8_t(keyed ? 127 : 255),
            0xEE,
            0xEE,
            0xEE,
            0xEE,
        };
        EXPECT_EQ(rgba, expected);
    }
}

TEST_F(SfdMovieTest, WorkSizeAndRefusedParameters) {
    SfdCreateParams p{};
    p.maxWidth = 640;
    p.maxHeight = 480;
    p.framePool = 5;
    // One frame is a full luminance plane and two chroma planes of half the width and height:
    // 307200 + 153600 = 460800 bytes. Five of them and 64 more make 2304064.
    EXPECT_EQ(SfdCalcWorkSize(&p), (640 * 480 + 2 * 320 * 240) * 5 + 64);
    p.framePool = 0;
    // An empty pool has no valid size, so the answer is -1 and not a small number that could be
    // allocated.
    EXPECT_EQ(SfdCalcWorkSize(&p), -1);
    p.framePool = 5;
    std::vector<uint8_t> work(100);
    p.work = work.data();
    p.workSize = 100;
    EXPECT_EQ(SfdCreate(&p), nullptr);  // too small
}

TEST_F(SfdMovieTest, FramesFollowThePlayClockWithTheirNumbers) {
    const std::vector<uint8_t> movie = Movie(20, true, 0, true);
    ASSERT_NE(Make(), nullptr);
    SfdStartMem(m_Handle, movie.data(), static_cast<int32_t>(movie.size()));
    // Starting only begins the preparation. The status becomes PLAYING once the first frame has
    // been taken, as checked below.
    EXPECT_EQ(SfdGetStatus(m_Handle), SFD_STAT_PREP);
    SfdFrameInfo f;
    ASSERT_TRUE(Take(&f));
    EXPECT_EQ(f.frameNumber, 0);
    EXPECT_EQ(NumberOf(f), 0);
    EXPECT_EQ(f.totalFrames, 20);
    EXPECT_EQ(f.concatCount, 0);
    SfdRelCurFrm(m_Handle);
    EXPECT_EQ(SfdGetStatus(m_Handle), SFD_STAT_PLAYING);
    // The clock has not moved: nothing new is due.
    EXPECT_FALSE(SfdGetCurFrm(m_Handle, &f));
    for (int32_t n = 1; n < 20; ++n) {
        g_Now += 33334;
        ASSERT_TRUE(Take(&f)) << n;
        EXPECT_EQ(f.frameNumber, n);
        EXPECT_EQ(NumberOf(f), n);
        int64_t count = 0, scale = 0;
        SfdGetTime(m_Handle, &count, &scale);
        // count / scale is the play time in seconds, so 30 times that is the frame number. The
        // rounded-up steps add less than a microsecond each, about 0.0004 of a frame after 19 of
        // them, well inside the tolerance.
        EXPECT_NEAR(30.0 * count / scale, n, 0.01);
        SfdRelCurFrm(m_Handle);
    }
    // Having taken the last frame does not end the play: the frame is owed its own time on screen,
    // and only the next step of the clock leads to PLAYEND.
    EXPECT_EQ(SfdGetStatus(m_Handle), SFD_STAT_PLAYING);
    g_Now += 33334;
    EXPECT_EQ(WaitStatus(SFD_STAT_PLAYEND), SFD_STAT_PLAYEND);
    EXPECT_GT(SfdGetQueuedSamples(m_Handle), 0);
}

// The sample movies are test cards: the frame number still reads from the
// blocks' centres, and the band reads as the card's name and the running
// frame count, frame after frame, the first a hundred frames on.
TEST_F(SfdMovieTest, ATestCardShowsItsNumberNameAndCount) {
    ToolMovieOptions o;
    o.width = 320;
    o.height = 240;
    o.frames = 12;
    // Starting at 120 keeps the number shown apart from the index within the file, so a card that
    // showed the index would fail.
    o.firstFrame = 120;
    o.audio = false;
    o.card = "demo2.sfd";
    std::vector<uint8_t> movie;
    ASSERT_TRUE(ToolWriteMovie(o, &movie));
    ASSERT_NE(Make(320, 240), nullptr);
    SfdStartMem(m_Handle, movie.data(), static_cast<int32_t>(movie.size()));
    for (int32_t n = 0; n < o.frames; ++n) {
        SCOPED_TRACE(n);
        SfdFrameInfo f;
        ASSERT_TRUE(Take(&f));
        EXPECT_EQ(NumberOf(f), o.firstFrame + n);
        // The number in the blocks is checked on each frame, the slower text reading only for n =
        // 1, 6 and 11, that is frames 121, 126 and 131.
        if (n % 5 == 1) {
            // The band's luminance as grey: white words on dark blue.
            std::vector<uint32_t> grey(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
            for (int32_t y = 0; y < f.height; ++y) {
                for (int32_t x = 0; x < f.width; ++x) {
                    const uint32_t v = f.planes[0][y * f.pitches[0] + x];
                    grey[static_cast<size_t>(y) * f.width + x] = v << 16 | v << 8 | v;
                }
            }
            std::string text;
            testkit::OcrOptions ocr;
            // The band is the lowest quarter of the picture: rows 180 to 239 of 240.
            ASSERT_TRUE(testkit::OcrRegion(grey, f.width, 0, f.height * 3 / 4, f.width, f.height / 4, ocr, &text))
                << text;
            text = testkit::OcrNormalize(text);
            // The name is given in lower case above but looked for in capitals once the text is
            // normalised.
            EXPECT_NE(text.find("DEMO2.SFD"), std::string::npos) << text;
            EXPECT_NE(text.find("FRAME " + std::to_string(o.firstFrame + n)), std::string::npos) << text;
        }
        SfdRelCurFrm(m_Handle);
        g_Now += 33334;
    }
}

TEST_F(SfdMovieTest, LateFramesAreSkippedAndPauseHoldsTheClock) {
    const std::vector<uint8_t> movie = Movie(30, true, 0, false);
    ASSERT_NE(Make(), nullptr);
    SfdStartMem(m_Handle, movie.data(), static_cast<int32_t>(movie.size()));
    SfdFrameInfo f;
    ASSERT_TRUE(Take(&f));
    SfdRelCurFrm(m_Handle);
    SfdPause(m_Handle, 1);
    // A whole second goes by during the pause. If it counted, about 30 frames would be due at
    // once, and the frame taken below would not be number 4.
    g_Now += 1000000;
    EXPECT_FALSE(SfdGetCurFrm(m_Handle, &f));
    SfdPause(m_Handle, 0);
    // Four steps after the pause frame 4 is due and frame 5 is not, so frames 1 to 3 are skipped.
    g_Now += 4 * 33334;
    // Frames 1 to 5 fill the pool: the newest due one is taken.
    for (int i = 0; i < 5000 && SfdGetReadyCount(m_Handle) < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(SfdGetReadyCount(m_Handle), 5);
    ASSERT_TRUE(Take(&f));
    EXPECT_EQ(f.frameNumber, 4);
    EXPECT_EQ(NumberOf(f), 4);
}

TEST_F(SfdMovieTest, SeamlessListCountsConcatenationsAndLoopRelease) {
    const std::vector<uint8_t> a = Movie(6, true, 0, false);
    // The second movie counts from 100, so a picture shows at once which of the two it belongs to.
    const std::vector<uint8_t> b = Movie(6, true, 100, false);
    ASSERT_NE(Make(), nullptr);
    SfdEntryMem(m_Handle, a.data(), static_cast<int32_t>(a.size()));
    SfdEntryMem(m_Handle, b.data(), static_cast<int32_t>(b.size()));
    SfdSetLoop(m_Handle, 1);
    SfdStartSeamless(m_Handle);
    std::vector<int32_t> concat, numbers, inFile;
    SfdFrameInfo f;
    // 18 frames are one and a half passes of the 12-frame list: a, b, then a again through the
    // loop.
    for (int32_t n = 0; n < 18; ++n) {
        ASSERT_TRUE(Take(&f)) << n;
        concat.push_back(f.concatCount);
        numbers.push_back(NumberOf(f));
        inFile.push_back(f.frameInFile);
        SfdRelCurFrm(m_Handle);
        g_Now += 33334;
    }
    // The count rises at each join, and the jump from the end of the list back to its start is one
    // as well. That is why the second pass of a has 2 and not 0.
    EXPECT_EQ(concat, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 105, 0, 1, 2, 3, 4, 5}));
    // Entry 7 is the second frame of b: its place in the file is 1, while its picture shows 101.
    EXPECT_EQ(inFile[7], 1);
    SfdReleaseLoop(m_Handle);
    // The pass that runs plays out (the decoder may be a few frames into the
    // next); then the play ends.
    for (int32_t n = 0; n < 40 && SfdGetStatus(m_Handle) != SFD_STAT_PLAYEND; ++n) {
        Take(&f);
        SfdRelCurFrm(m_Handle);
        g_Now += 33334;
    }
    EXPECT_EQ(WaitStatus(SFD_STAT_PLAYEND), SFD_STAT_PLAYEND);
}

TEST_F(SfdMovieTest, BadInputEndsInErrorWithoutCrash) {
    std::vector<uint8_t> good = Movie(10, true, 0, true);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + SFD_HEADER_MIN_BYTES);
    std::vector<uint8_t> garbled = good;
    // The header stays good, so the failure has to come from the stream behind it. The filler
    // depends on the index alone and is the same in each run.
    for (size_t i = SFD_HEADER_MIN_BYTES; i < garbled.size(); ++i) garbled[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2));
    ASSERT_NE(Make(), nullptr);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* data;
        int32_t status;
    };
    // A truncated movie is no error: what can be decoded is played, and the end of the data ends
    // the play. Only data without a usable stream gives ERROR.
    for (const Case& c : {Case{"header only", &headerOnly, SFD_STAT_ERROR}, Case{"garbled", &garbled, SFD_STAT_ERROR},
                          Case{"truncated", &truncated, SFD_STAT_PLAYEND}}) {
        SfdStartMem(m_Handle, c.data->data(), static_cast<int32_t>(c.data->size()));
        SfdFrameInfo f;
        for (int i = 0; i < 3000; ++i) {
            const int32_t s = SfdGetStatus(m_Handle);
            if (s == SFD_STAT_ERROR || s == SFD_STAT_PLAYEND) break;
            // Frames must be given back and the clock moved on in each round. Otherwise the pool
            // stays full, the decoder waits for room and never reaches the end of the data.
            if (SfdGetCurFrm(m_Handle, &f)) SfdRelCurFrm(m_Handle);
            g_Now += 33334;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(SfdGetStatus(m_Handle), c.status) << c.name;
        // One handle serves all three cases, so stopping has to lead back to STOP from ERROR as
        // well as from PLAYEND.
        SfdStop(m_Handle);
        EXPECT_EQ(SfdGetStatus(m_Handle), SFD_STAT_STOP);
    }
}

TEST_F(SfdMovieTest, FileSourcesAndMissingFiles) {
    testkit::TempDirs dirs;
    // The first number is 7, so reading 7 below proves that the picture came from this file.
    const std::vector<uint8_t> movie = Movie(4, true, 7, false);
    const std::string path = dirs.Fs() + "/m.sfd";
    ASSERT_TRUE(testkit::WriteFile(path, std::string(movie.begin(), movie.end())));
    ASSERT_NE(Make(), nullptr);
    SfdStartFile(m_Handle, path.c_str());
    SfdFrameInfo f;
    ASSERT_TRUE(Take(&f));
    EXPECT_EQ(NumberOf(f), 7);
    // This start replaces a play that is still running. The missing file shows up as a status,
    // which the test waits for.
    SfdStartFile(m_Handle, (dirs.Fs() + "/none.sfd").c_str());
    EXPECT_EQ(WaitStatus(SFD_STAT_ERROR), SFD_STAT_ERROR);
}

TEST_F(SfdMovieTest, StopAndDestroyDuringPlayJoinTheDecoder) {
    const std::vector<uint8_t> movie = Movie(60, true, 0, true);
    // Three ways to end a play: destroy it while running, stop it first, or start it anew and
    // destroy it at once. The taken frame is deliberately not given back, and 60 frames cannot fit
    // in a pool of 5, so the decoder has to be woken from its wait to be joined.
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(Make(), nullptr);
        SfdStartMem(m_Handle, movie.data(), static_cast<int32_t>(movie.size()));
        SfdFrameInfo f;
        ASSERT_TRUE(Take(&f));
        if (round == 1) SfdStop(m_Handle);
        if (round == 2) SfdStartMem(m_Handle, movie.data(), static_cast<int32_t>(movie.size()));
        SfdDestroy(m_Handle);  // with the pool full and the decoder waiting
        // Cleared so that TearDown does not destroy the same handle again after the last round.
        m_Handle = nullptr;
    }
}

TEST_F(SfdMovieTest, VolumeIsLimited) {
    ASSERT_NE(Make(), nullptr);
    // The volume is held to -960..0: 100 becomes 0, -2000 becomes -960, and -300 passes unchanged.
    for (auto [in, out] : {std::pair{100, 0}, {-2000, -960}, {-300, -300}}) {
        SfdSetOutVol(m_Handle, in);
        EXPECT_EQ(SfdGetOutVol(m_Handle), out);
    }
}

}  // namespace
