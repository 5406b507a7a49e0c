// The real "game -t" on the software board against the test's own Xvfb,
// driven with XTest keys at its window: the video mode of the display byte,
// the caution of a 4:3 screen in region JP, a walk through every page of the
// root menu and back, and the end with the marker and status 0. Every wait
// and pause counts the program's frames (its clock line), never the
// machine's seconds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ocr.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tools/sample_tree.h"

// X11 last: its macros clash with the names above.
#include "tests/support/build_paths.h"
#include "tests/support/x_windows.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

class TestProgramTest : public testing::Test {
protected:
    void SetUp() override {
        // The font, logo and OS files under the sample system root.
        ASSERT_TRUE(ToolMakeSampleSystemTree(dirs_.Base()));
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    std::string Root() const { return dirs_.Base() + "/sysroot"; }
    std::string Marker() const { return Root() + "/tmp/dizereve/test"; }
    std::string LogPath() const { return dirs_.Base() + "/test.log"; }
    std::string Log() const {
        std::string text;
        testkit::ReadFile(LogPath(), &text);
        return text;
    }

    // The program's clock: its drawn frames (testkit::GameClock).
    long Frame() const { return testkit::GameClock(LogPath()); }
    // Waits until `done` holds for at most `frames` of the program's clock,
    // or until the program ends.
    bool WaitFrames(const std::function<bool()>& done, long frames) {
        return testkit::WaitFrames(
            done, [this] { return Frame(); }, frames, nullptr, [this] { return program_.IsRunning(); });
    }
    // Lets the program draw `frames` more frames.
    void LetFramesPass(long frames) {
        const long from = Frame();
        WaitFrames([&] { return from >= 0 && Frame() - from >= frames; }, -1);
    }
    // A page answers a key within a frame or two: ten seconds of frames is
    // room for a slow first draw.
    bool WaitFor(const std::function<bool()>& done) { return WaitFrames(done, 10 * testkit::kGameSecond); }

    // Starts "game -t" with the display byte (and the clock line unless
    // `clock` is false) and waits for its window, with the pointer on it so
    // that keys go there (moved there unless it rests where the window
    // opens); with the clock, past the first frames.
    void Start(int dip, XWindowAttributes* attributes, bool movePointer = true, bool clock = true) {
        ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                       "BOARD ( SYSTEM_ROOT = \"" + Root() + "\", DIP_SWITCHES = " +
                                           std::to_string(dip) + (clock ? ", TEST_FRAME_CLOCK = 1" : "") + " ),\n"));
        std::remove(Marker().c_str());
        ASSERT_TRUE(program_.Start(testkit::GameExecutable(), {"-t"}, dirs_.Run(), {}, LogPath()));
        // The window comes before the first frame, so before the clock: its
        // wait ends only with the program or with the test's time.
        bool shown = false;
        while (!shown && program_.IsRunning() && testkit::TestTimeLeftMs() > 0)
            shown = testkit::WaitForWindow(display_, "TEST MODE", 1000, &window_, attributes);
        ASSERT_TRUE(shown) << Log();
        if (movePointer) {
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 10, 10, &x, &y, &child);
            XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
            XSync(display_, False);
        }
        if (!clock) return;
        // The clock's lines begin in the main loop, after the board start.
        ASSERT_TRUE(WaitFrames([this] { return Frame() >= 18; }, -1)) << Log();
        ASSERT_NE(Log().find("Enter main loop"), std::string::npos) << Log();
    }

    // A key held for a few frames (well short of the menus' auto-repeat),
    // then a few frames' pause.
    void Tap(const char* name) {
        const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(name));
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XSync(display_, False);
        LetFramesPass(6);
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        XSync(display_, False);
        LetFramesPass(15);
    }
    int NotBuiltCount() {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find("is not built yet"); at != std::string::npos;
             at = log.find("is not built yet", at + 1)) {
            ++count;
        }
        return count;
    }
    void Service() { Tap("9"); }
    // A key pressed or released, then a few frames' pause.
    void Hold(const char* name, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(name)), down ? True : False,
                          CurrentTime);
        XSync(display_, False);
        LetFramesPass(9);
    }
    void Test() { Tap("0"); }

    // The window's pixel as 0xRRGGBB.
    uint32_t Pixel(int x, int y) {
        XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xDEADBEEF;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // White pixels in a band of the window (every second pixel counted).
    int WhitePixels(int y0, int y1, int width) {
        XImage* image = XGetImage(display_, window_, 0, y0, width, y1 - y0, AllPlanes, ZPixmap);
        if (!image) return -1;
        int white = 0;
        for (int y = 0; y < y1 - y0; y += 2) {
            for (int x = 0; x < width; x += 2) white += (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        }
        XDestroyImage(image);
        return white;
    }

    // The text of the window's region (x0, y0) to (x1, y1) as tesseract reads
    // it, line by line; `allowed` limits the characters it may read.
    std::string ReadRaw(int x0, int y0, int x1, int y1, const std::string& allowed = "") {
        const int width = x1 - x0, height = y1 - y0;
        XImage* image = XGetImage(display_, window_, x0, y0, width, height, AllPlanes, ZPixmap);
        if (!image) return "(no image)";
        std::vector<uint32_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                rgb[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        }
        XDestroyImage(image);
        testkit::OcrOptions options;
        options.scale = 2;
        options.allowed = allowed;
        std::string text;
        if (!testkit::OcrRegion(rgb, width, 0, 0, width, height, options, &text)) {
            return "(ocr failed: " + text + ")";
        }
        return text;
    }
    // The words of the region as tests compare them (upper case, single blanks).
    std::string Read(int x0, int y0, int x1, int y1) { return testkit::OcrNormalize(ReadRaw(x0, y0, x1, y1)); }
    // Every text of `expected` is among the words read.
    static void ExpectReads(const std::string& read, const std::vector<std::string>& expected) {
        for (const std::string& text : expected)
            EXPECT_NE(read.find(text), std::string::npos) << text << " in: " << read;
    }

    // White pixels of each 32-pixel row of a 1280x768 window: a page's
    // fingerprint.
    std::vector<int> Rows() {
        std::vector<int> rows;
        for (int row = 0; row < 24; ++row) rows.push_back(WhitePixels(row * 32, row * 32 + 32, 1280));
        return rows;
    }

    void ExpectEndedWithTheMarker() {
        int status = -1;
        ASSERT_TRUE(program_.Wait(testkit::TestTimeLeftMs(), &status)) << Log();
        EXPECT_EQ(status, 0) << Log();
        struct stat info = {};
        ASSERT_EQ(stat(Marker().c_str(), &info), 0) << Log();
        EXPECT_EQ(info.st_mode & 0777, 0666u);
    }

    testkit::TempDirs dirs_;
    Display* display_ = nullptr;
    Window window_ = 0;
    testkit::ChildProcess program_;
};

// The software board's DIP byte also holds the board's own TEST and SERVICE
// switches in bits 0 and 1: the display bytes here keep them off.
TEST_F(TestProgramTest, TheWidestDisplayByteGivesItsModeAndExitLeaves) {
    XWindowAttributes attributes{};
    Start(0xFC, &attributes);
    EXPECT_EQ(attributes.width, 1360);
    EXPECT_EQ(attributes.height, 768);
    EXPECT_NE(Log().find("Video mode 1360x768:32@60"), std::string::npos) << Log();
    EXPECT_TRUE(WaitFor([this] { return Pixel(3, 3) == 0x4C4C4Cu; }));
    EXPECT_TRUE(program_.IsRunning());
    Test();  // the cursor starts on EXIT
    ExpectEndedWithTheMarker();
}

// The clock line only when board.def asks for it, one a drawn frame.
TEST_F(TestProgramTest, TheClockLineComesOnlyWhenTheBoardAsksForIt) {
    XWindowAttributes attributes{};
    Start(0x60, &attributes, true, false);
    // Nothing counts frames here: the root page drawn, then TEST held (the
    // cursor starts on EXIT) until the program has left; the test's time
    // is the only limit.
    while (Pixel(3, 3) != 0x4C4C4Cu && program_.IsRunning() && testkit::TestTimeLeftMs() > 0) usleep(50000);
    ASSERT_EQ(Pixel(3, 3), 0x4C4C4Cu) << Log();
    const KeyCode test = XKeysymToKeycode(display_, XStringToKeysym("0"));
    XTestFakeKeyEvent(display_, test, True, CurrentTime);
    XSync(display_, False);
    ExpectEndedWithTheMarker();
    XTestFakeKeyEvent(display_, test, False, CurrentTime);
    XSync(display_, False);
    EXPECT_EQ(Log().find("clock "), std::string::npos) << Log();

    Start(0x60, &attributes);
    LetFramesPass(30);
    Test();
    ExpectEndedWithTheMarker();
    // One line a frame, from the first: 1, 2, 3 and on, with no gap.
    std::stringstream in(Log());
    long last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("clock ", 0) != 0) continue;
        ASSERT_EQ(std::strtol(line.c_str() + 6, nullptr, 10), last + 1) << line;
        ++last;
    }
    EXPECT_GE(last, 18 + 30);
}

TEST_F(TestProgramTest, AFourToThreeScreenInJapanShowsTheCautionUntilTest) {
    XWindowAttributes attributes{};
    Start(0x1C, &attributes);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_NE(Log().find("Video mode 640x480:32@60"), std::string::npos) << Log();
    // Black, with text on rows 12 and 14 (16-pixel rows on a 4:3 screen) only.
    EXPECT_TRUE(WaitFor([this] { return WhitePixels(12 * 16, 13 * 16, 640) > 10; }));
    EXPECT_EQ(Pixel(3, 3), 0x000000u);
    EXPECT_GT(WhitePixels(14 * 16, 15 * 16, 640), 10);
    EXPECT_EQ(WhitePixels(0, 12 * 16, 640), 0);
    Service();
    EXPECT_TRUE(program_.IsRunning());
    Test();
    ExpectEndedWithTheMarker();
}

// A pointer that rests in the window from the start is the gun on the
// screen from the first frame: GUN MARK CHECK draws the same page before
// and after the pointer moves (no "[OUT OF SCREEN]" until a motion).
TEST_F(TestProgramTest, TheGunPagesReadAPointerRestingInTheWindowFromTheStart) {
    // Where the window will open (at the origin), before it exists.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), 640, 384, CurrentTime);
    XSync(display_, False);
    XWindowAttributes attributes{};
    Start(0x60, &attributes, false);
    ASSERT_TRUE(WaitFor([this] { return Pixel(3, 3) == 0x4C4C4Cu; }));
    for (int link = 0; link <= 9; ++link) Service();  // from EXIT round to GUN ADJUSTMENT
    const std::vector<int> root = Rows();
    Test();
    ASSERT_TRUE(WaitFor([&] { return Rows() != root; })) << Log();
    // Its first line, GUN MARK CHECK: the gun's cursor, or the text while
    // the gun is off the screen.
    const std::vector<int> settings = Rows();
    Service();
    Test();
    ASSERT_TRUE(WaitFor([&] { return Rows() != settings; })) << Log();
    LetFramesPass(18);
    const std::vector<int> resting = Rows();
    // The same place again, now reported as a motion.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), 650, 384, CurrentTime);
    XSync(display_, False);
    LetFramesPass(9);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), 640, 384, CurrentTime);
    XSync(display_, False);
    LetFramesPass(18);
    EXPECT_EQ(Rows(), resting);
    ASSERT_TRUE(program_.IsRunning()) << Log();
    ASSERT_TRUE(program_.Signal(SIGTERM));
    int status = -1;
    EXPECT_TRUE(program_.Wait(testkit::TestTimeLeftMs(), &status)) << Log();
}

TEST_F(TestProgramTest, ServiceAndTestWalkEveryPageAndBack) {
    XWindowAttributes attributes{};
    Start(0x60, &attributes);
    // The root page: grey, the title on row 2 (32-pixel rows), nothing above.
    EXPECT_TRUE(WaitFor([this] { return Pixel(3, 3) == 0x4C4C4Cu; }));
    EXPECT_GT(WhitePixels(2 * 32, 3 * 32, 1280), 20);
    EXPECT_EQ(WhitePixels(0, 2 * 32, 1280), 0);

    Service();  // from EXIT round to the first page
    const auto grey = [this] { return Pixel(3, 3) == 0x4C4C4Cu; };
    for (int link = 0; link < 13; ++link) {
        SCOPED_TRACE(link);
        // The root page as drawn with the cursor on this link.
        const std::vector<int> root = Rows();
        switch (link) {
            case 2:  // MONITOR TEST: the gradation, then the grid
                Test();
                EXPECT_TRUE(WaitFor([&] { return !grey(); }));
                Test();
                EXPECT_TRUE(WaitFor([this] { return Pixel(159, 300) == 0xFFFFFFu; }));
                Test();
                break;
            case 6:  // INPUT TEST: left by TEST while SERVICE is held
                Test();
                EXPECT_TRUE(WaitFor([&] { return Rows() != root; })) << Log();
                Test();  // alone, it stays
                EXPECT_TRUE(program_.IsRunning());
                EXPECT_NE(Rows(), root);
                Hold("9", true);
                Test();
                Hold("9", false);
                break;
            case 11:  // BOOKKEEPING: four pages, TEST on each
                Test();
                EXPECT_TRUE(WaitFor([&] { return Rows() != root; })) << Log();
                for (int page = 0; page < 4; ++page) Test();
                break;
            default:  // one page left by TEST (on its EXIT or NO line, or its guide)
                Test();
                EXPECT_TRUE(WaitFor([&] { return Rows() != root; })) << Log();
                Test();
                break;
        }
        EXPECT_TRUE(WaitFor([&] { return grey() && Rows() == root; })) << Log();
        ASSERT_TRUE(program_.IsRunning()) << Log();
        Service();
    }
    Test();  // EXIT
    ExpectEndedWithTheMarker();
    EXPECT_EQ(NotBuiltCount(), 0) << Log();
    EXPECT_NE(Log().find("TCL_CONTINUOUS_MENU::OnCoExit"), std::string::npos);
}

// The pages read as their words to a person: the root menu and the four
// BOOKKEEPING pages on the 5:3 screen, the histograms' 21 rows included
// (they go through the debug print there).
TEST_F(TestProgramTest, TheMenuAndBookkeepingPagesReadAsTheirText) {
    XWindowAttributes attributes{};
    Start(0x60, &attributes);
    const auto grey = [this] { return Pixel(3, 3) == 0x4C4C4Cu; };
    ASSERT_TRUE(WaitFor(grey));
    ExpectReads(Read(0, 0, 1280, 768),
                {"GAME TEST MENU", "SYSTEM INFORMATION", "MONITOR TEST", "COIN ASSIGNMENTS", "INPUT TEST",
                 "BOOKKEEPING", "BACKUP DATA CLEAR", "EXIT", "SELECT WITH SERVICE BUTTON"});
    // From EXIT round to BOOKKEEPING, the twelfth link.
    for (int i = 0; i < 12; ++i) Service();
    const std::vector<int> root = Rows();
    Test();
    ASSERT_TRUE(WaitFor([&] { return Rows() != root; })) << Log();
    LetFramesPass(18);
    ExpectReads(Read(0, 0, 1280, 768), {"BOOKKEEPING PAGE1/4", "COIN1", "TOTAL COINS", "SERVICE CREDITS",
                                        "TOTAL CREDITS", "PRESS TEST BUTTON TO CONTINUE"});
    // Page 2, then the histograms: the title, heading and guide, and the 21
    // rows on the grid of 0.8 cells (column 35, rows 6 to 26 of 12 x 25
    // pixels), all in the test font: each row must read as two times (a
    // minute digit and M, seconds and S) joined by the dash, the last as
    // OVER.
    struct Page {
        std::vector<std::string> words;
        bool histogram;
    } pages[] = {
        {{"BOOKKEEPING PAGE2/4", "NUMBER OF GAMES", "NUMBER OF CONTINUE", "TOTAL TIME", "AVERAGE PLAY TIME",
          "LONGEST PLAY TIME", "SHORTEST PLAY TIME"},
         false},
        {{"BOOKKEEPING PAGE3/4", "GAME HISTOGRAM(VERSUS MODE)", "PRESS TEST BUTTON TO CONTINUE"}, true},
        {{"BOOKKEEPING PAGE4/4", "GAME HISTOGRAM(STORY MODE)", "PRESS TEST BUTTON TO EXIT"}, true},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.words[0]);
        const std::vector<int> before = Rows();
        Test();
        ASSERT_TRUE(WaitFor([&] { return Rows() != before; })) << Log();
        LetFramesPass(18);
        ExpectReads(Read(0, 0, 1280, 768), page.words);
        if (!page.histogram) continue;
        const std::string text =
            ReadRaw(35 * 12 - 12, 6 * 25 - 4, 35 * 12 + 31 * 16, 27 * 25 + 8, "0123456789MSOVER- ");
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!testkit::OcrNormalize(line).empty()) lines.push_back(testkit::OcrNormalize(line));
        }
        ASSERT_EQ(lines.size(), 21u) << text;
        int times = 0;
        for (size_t row = 0; row < 20; ++row) {
            const std::string& line = lines[row];
            const size_t dash = line.find(" - ");
            times += dash != std::string::npos && line.find('M') < dash && line.find('M', dash) != std::string::npos &&
                     line.find('S') < dash && line.find('S', dash) != std::string::npos;
        }
        // A letter or two may still be misread: most rows must be whole.
        EXPECT_GE(times, 17) << text;
        EXPECT_EQ(lines[20].rfind("O", 0), 0u) << text;  // OVER
        for (const char* minute : {"1M", "2M", "3M", "4M", "6M"})
            EXPECT_NE(text.find(minute), std::string::npos) << text;
    }
    Test();
    EXPECT_TRUE(WaitFor([&] { return grey() && Rows() == root; })) << Log();
    Service();  // BACKUP DATA CLEAR
    Service();  // EXIT
    Test();
    ExpectEndedWithTheMarker();
}

}  // namespace
