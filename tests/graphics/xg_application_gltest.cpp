// The graphics application under the test's Xvfb with Mesa: start of the
// graphics system on the window, frames with the library's frame begin and
// end, the buffer swap, and the clear colour on screen.
#include <gtest/gtest.h>

#include "graphics/xg_gl.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_keyboard.h"
#include "graphics/xg_application.h"
#include "graphics/xg_handle.h"

namespace {

struct Rgb {
    int r, g, b;
};

// The window's pixel as the X server shows it.
Rgb WindowPixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // -1 in each channel is 27 away from the nearest expected value, so a failed read cannot pass
    // for the clear colour.
    if (!image) return {-1, -1, -1};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    auto channel = [pixel](unsigned long mask) {
        int shift = 0;
        // The loop brings the channel mask down to bit 0 and counts the steps; 0x00FF00 takes 8. A
        // zero mask ends it at once.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return int((pixel >> shift) & mask);
    };
    const Rgb rgb{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

bool Near(Rgb got, Rgb want) {
    return std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1;
}

// The clear colour 0.1, 0.1, 0.3 in 8-bit channels.
constexpr Rgb kClearColour{26, 26, 77};

// Makes the moment of deletion visible: the destructor sets a flag owned by the test, which has to
// outlive the handle. The move hooks are empty because the object holds no pointer into memory
// that a compaction could move.
class DeleteMark : public XgHandle {
public:
    explicit DeleteMark(bool* deleted) : XgHandle(nullptr), m_Deleted(deleted) {}
    ~DeleteMark() override { *m_Deleted = true; }
    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

private:
    bool* m_Deleted;
};

// A graphics application that records its slots and runs a number of frames;
// its frame end swaps after the library's frame end, as the game's does.
class FrameApp : public XgApplication {
public:
    explicit FrameApp(int frames)
        : XgApplication("XgApplication", 320, 240, 320, 240, 60, 0, nullptr), m_Frames(frames) {}

    int FrameBegin() override {
        // Counted before the library's part runs, so Update and its callback see frame numbers
        // starting at 1.
        ++m_Frame;
        m_Calls.push_back("FrameBegin");
        return XgApplication::FrameBegin();
    }
    int Update() override {
        m_Calls.push_back("Update");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The callback runs between the library's frame begin and frame end, while the graphics
        // system is up. Tests put their checks of live state here because that state is gone once
        // Run returns.
        if (m_OnUpdate) m_OnUpdate(m_Frame);
        // The quit request comes during the last frame's Update; that frame still goes through
        // FrameEnd before Finalize.
        if (m_Frame >= m_Frames) SetQuit(1);
        return XgApplication::Update();
    }
    int FrameEnd() override {
        m_Calls.push_back("FrameEnd");
        const int result = XgApplication::FrameEnd();
        glXSwapBuffers(GetDisplay(), GetWindow());
        // glFinish waits for the drawing and XSync for the X server to have handled the requests,
        // so the pixel read next belongs to the frame just swapped. (160, 120) is the centre of
        // the 320 x 240 window.
        glFinish();
        XSync(GetDisplay(), False);
        m_Pixels.push_back(WindowPixel(GetDisplay(), GetWindow(), 160, 120));
        return result;
    }
    int Finalize() override {
        m_Calls.push_back("Finalize");
        return XgApplication::Finalize();
    }

    int m_Frames;
    int m_Frame = 0;
    std::vector<std::string> m_Calls;
    std::vector<Rgb> m_Pixels;
    std::function<void(int frame)> m_OnUpdate;
};

class XgApplicationGlTest : public testing::Test {
protected:
    // Runs once ahead of the suite's tests, so the GL entry points are loaded before an
    // application starts.
    static void SetUpTestSuite() { xgLoadGLExtensions(0); }
};

TEST_F(XgApplicationGlTest, FramesRunThroughTheGraphicsLibraryAndShowTheClearColour) {
    FrameApp app(3);
    ASSERT_EQ(app.Start(0), 1);
    XSync(app.GetDisplay(), False);

    bool deleted = false;
    app.m_OnUpdate = [&](int frame) {
        // The system runs on the application's display, window and context.
        EXPECT_EQ(xgGetXDisplay(), app.GetDisplay());
        EXPECT_EQ(xgGetXDrawable(), app.GetWindow());
        EXPECT_EQ(xgGetGLXContext(), app.GetGLXContext());
        // The frame area starts empty in every frame.
        EXPECT_EQ(xgFrameAlloc(100), xgGetSystemWork()->areaStart[XG_AREA_D]) << frame;
        if (frame == 1) {
            // Released in frame 1 with delay 0: gone at frame 1's end.
            (new DeleteMark(&deleted))->Release();
            app.SetBufferToggleRequest(1);
        }
        if (frame == 2) EXPECT_TRUE(deleted);
        if (frame == 1) EXPECT_FALSE(deleted);
    };
    EXPECT_EQ(app.Run(), 0);

    // The checks inside the callback count for nothing if no frame ran, so the number of frames is
    // asserted first.
    ASSERT_EQ(app.m_Frame, 3);  // Initialize succeeded
    const std::vector<std::string> frame = {"FrameBegin", "Update", "FrameEnd"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
    // Three frames of three calls and one Finalize make ten entries. The order matters as well, as
    // the vectors are compared whole.
    expected.push_back("Finalize");
    EXPECT_EQ(app.m_Calls, expected);
    EXPECT_EQ(app.GetBufferFlag(), 0);
    for (const Rgb& pixel : app.m_Pixels) {
        EXPECT_TRUE(Near(pixel, kClearColour)) << pixel.r << "," << pixel.g << "," << pixel.b;
    }
    // Stopped and the block freed.
    EXPECT_EQ(app.GetGraphicsBlock(), nullptr);
    // These getters return null once the system is stopped, which shows that Run has taken down
    // what Start and the first frame relied on.
    EXPECT_EQ(xgGetObjectManager(), nullptr);
    EXPECT_EQ(xgGetXDisplay(), nullptr);
}

TEST_F(XgApplicationGlTest, InitializeCarvesTheConfiguredBlockWithSlack) {
    FrameApp app(1);
    // A derived application may overwrite the record before Initialize.
    app.GetGraphicsConfig()->frameAreaSize = 8192;
    app.GetGraphicsConfig()->uniformSlots = 300;
    // The record has to be changed before this point, since the block is sized and carved from it
    // during the start.
    ASSERT_EQ(app.Start(0), 1);
    app.m_OnUpdate = [&](int) {
        const size_t size = xgGetSystemBlockSize(app.GetGraphicsConfig());
        EXPECT_EQ(app.GetGraphicsBlockSize(), size);
        const uint8_t* block = static_cast<const uint8_t*>(app.GetGraphicsBlock());
        ASSERT_NE(block, nullptr);
        const XgSystemWork* work = xgGetSystemWork();
        // The end of area H must not pass the end of the heap block. The lower bound below adds
        // that the block is larger than the computed size by at least the slack.
        const uint8_t* end = work->areaStart[XG_AREA_H] + work->areaSize[XG_AREA_H];
        EXPECT_LE(end, block + KoHeapGetSize(block, 0));
        EXPECT_GE(KoHeapGetSize(block, 0), size + XG_BLOCK_SLACK);
        EXPECT_EQ(xgFrameAllocGetSize(), 8192);
        // 300 slots were asked for in the configuration, yet the running system reports 256.
        EXPECT_EQ(xgGetUniformSlotCount(), 256);
        EXPECT_FLOAT_EQ(xgGetDisplayWidth(), 320.0f);
        const float* colour = app.GetClearColor();
        EXPECT_FLOAT_EQ(colour[0], 0.1f);
        EXPECT_FLOAT_EQ(colour[2], 0.3f);
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
        GLfloat clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        // Read back from GL itself, so the colour has been handed to the context and is not merely
        // stored in the application.
        EXPECT_NEAR(clear[2], 0.3f, 1e-6f);
    };
    app.Run();
    EXPECT_EQ(app.m_Frame, 1);
}

TEST_F(XgApplicationGlTest, KeyboardServerReadsKeysWhileTheLibraryRuns) {
    Display* input = XOpenDisplay(nullptr);
    ASSERT_NE(input, nullptr);
    // With the focus on PointerRoot, key events go to the window under the pointer. The pointer is
    // therefore moved to (100, 100), where the test window is expected to open, without help from
    // a window manager.
    XSetInputFocus(input, PointerRoot, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(input, 0, 100, 100, CurrentTime);
    XSync(input, False);

    FrameApp app(3);
    ASSERT_EQ(app.Start(0), 1);
    XSync(app.GetDisplay(), False);
    const KeyCode key = XKeysymToKeycode(input, XK_a);
    app.m_OnUpdate = [&](int frame) {
        if (frame == 1) {
            // Sent over a second connection, as from a real keyboard. The first XSync makes the
            // server process the key, the second brings the resulting event over to the
            // application's connection.
            XTestFakeKeyEvent(input, key, True, CurrentTime);
            XSync(input, False);
            XSync(app.GetDisplay(), False);
        }
        if (frame == 3) {
            EXPECT_EQ(xgGetXDisplay(), app.GetDisplay());
            // The table is indexed by X keycode, not by keysym. The key went down in frame 1, so
            // the keyboard server has had frame 2 to pick it up.
            EXPECT_TRUE(KoKeyboardServerGetKeys()[key] & KO_KEY_HELD);
            // The key state belongs to the X server and outlives this application, so the key is
            // let go before a later test could find it held.
            XTestFakeKeyEvent(input, key, False, CurrentTime);
            XSync(input, False);
        }
    };
    app.Run();
    // Confirms that frame 3, which holds the key check, was reached.
    EXPECT_EQ(app.m_Frame, 3);
    XCloseDisplay(input);
}

}  // namespace
