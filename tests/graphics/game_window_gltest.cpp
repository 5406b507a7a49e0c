// The real game program against the test's Xvfb: its window runs frames
// through the graphics application and shows the library's clear colour.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"

namespace {

// A top-level window (or a child of one) with the given name.
bool FindWindowNamed(Display* display, Window parent, const char* name, Window* found) {
    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    // A failed query ends this branch of the search as not found. The caller polls, so a window
    // that vanishes between two calls costs one attempt.
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return false;
    bool ok = false;
    for (unsigned i = 0; i < count && !ok; ++i) {
        char* windowName = nullptr;
        // XFetchName fails for a window without a name. A name it does return belongs to Xlib's
        // allocator, so it is compared through a std::string copy and then given back with XFree.
        if (XFetchName(display, children[i], &windowName) && windowName) {
            ok = std::string(windowName) == name;
            XFree(windowName);
            if (ok) *found = children[i];
        }
        // The search goes depth first, because a window manager may have put the program's window
        // inside a frame window of its own. *found is written on a match alone, so the caller's 0
        // keeps meaning "not found yet".
        if (!ok) ok = FindWindowNamed(display, children[i], name, found);
    }
    // The list is freed after the loop, which still reads children[i]. It is null for a window
    // without children.
    if (children) XFree(children);
    return ok;
}

// The window's centre pixel as 0xRRGGBB, or -1.
long CentrePixel(Display* display, Window window) {
    XWindowAttributes attributes{};
    // XGetImage on a window that is not viewable raises a BadMatch error, and Xlib's default
    // handler ends the process, so the map state is tested first.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return -1;
    XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    auto channel = [pixel](unsigned long mask) {
        int shift = 0;
        // Shifts until the mask's lowest set bit is bit 0: 0xFF0000 takes 16 steps and leaves
        // 0xFF. Testing the mask itself stops the loop for a zero mask, which then gives channel
        // 0.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return long((pixel >> shift) & mask);
    };
    const long rgb = (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) | channel(image->blue_mask);
    XDestroyImage(image);
    return rgb;
}

bool IsClearColour(long rgb) {
    // 0.1, 0.1, 0.3 in 8-bit channels, within one step.
    const long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // 0.1 * 255 is 25.5 and 0.3 * 255 is 76.5, which may round either way, hence the step of
    // tolerance. The -1 of a failed read is rejected by its sign.
    return rgb >= 0 && std::abs(r - 26) <= 1 && std::abs(g - 26) <= 1 && std::abs(b - 77) <= 1;
}

TEST(GameWindowGlTest, TheGameWindowShowsTheGraphicsClearColour) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(testkit::WriteFile(dirs.Nvram() + "/board.def", "BOARD ( SYSTEM_ROOT = \"" + dirs.Root() + "\" ),\n"));
    const std::string log = dirs.Base() + "/game.log";
    testkit::ChildProcess game;
    ASSERT_TRUE(game.Start(GAME_EXECUTABLE, {}, dirs.Run(), {}, log));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    long pixel = -1;
    // Frames keep clearing and swapping; wait until one reached the screen.
    for (int i = 0; i < 200 && !IsClearColour(pixel); ++i) {
        if (window || FindWindowNamed(display, DefaultRootWindow(display), "TEST(CORAVEL)", &window)) {
            pixel = CentrePixel(display, window);
        }
        if (!IsClearColour(pixel)) usleep(50000);
    }
    XCloseDisplay(display);
    std::string output;
    // The comma expression first fills output from the log and then streams it. gtest evaluates
    // the streamed part on failure alone, so a passing run does not read the file here.
    EXPECT_TRUE(IsClearColour(pixel)) << std::hex << pixel << "\n" << (testkit::ReadFile(log, &output), output);

    ASSERT_TRUE(game.Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(game.Wait(20000, &status));
    EXPECT_EQ(status, 0);
    // Read again after the child has ended, since the line looked for is written during the
    // shutdown that SIGTERM starts.
    testkit::ReadFile(log, &output);
    EXPECT_NE(output.find("MyApp::Finalize()"), std::string::npos) << output;
}

}  // namespace
