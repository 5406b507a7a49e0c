// gtest before the X11 headers, whose macros clash with it.
#include <gtest/gtest.h>

#include "tests/support/cabinet_input.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/support/process.h"
#include "tests/support/x_windows.h"

namespace testkit {
namespace {

// One colour channel of a TrueColor pixel, scaled to 8 bits.
uint32_t ChannelOf(unsigned long value, unsigned long mask) {
    // A zero mask has no set bit, so the search for the lowest one below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // The shifted mask is the channel's largest value. For a red mask of 0xF800 the shift is 11
    // and the maximum 31, so a field of 31 gives 255 and one of 16 gives 131.
    const unsigned long max = mask >> shift;
    return static_cast<uint32_t>(((value & mask) >> shift) * 255 / max);
}

}  // namespace

CabinetInput::~CabinetInput() {
    if (m_Display) XCloseDisplay(m_Display);
}

// A display that is already open is kept, so a call repeated after the window did not come waits
// again on the same connection. The destructor closes it.
bool CabinetInput::Open(const std::string& displayName, int timeoutMs, const std::function<bool()>& alive) {
    if (!m_Display) m_Display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!m_Display) return false;
    m_Alive = alive;
    if (!WaitForWindow(m_Display, "TEST(CORAVEL)", timeoutMs, &m_Window, &m_Attributes, alive)) return false;
    PointAt(Width() / 2, Height() / 2);
    return true;
}

void CabinetInput::Pause(int ms) {
    if (ms <= 0) return;
    // A negative reading means the clock has no frame to count from, so the pause falls back to
    // real milliseconds.
    const long from = m_Clock ? m_Clock() : -1;
    if (from < 0) {
        usleep(ms * 1000);
        return;
    }
    using Clock = std::chrono::steady_clock;
    // Rounds up to whole frames, at least one: with 60 frames to the second, 250 ms gives 15
    // frames and 20 ms gives 2.
    const long frames = std::max(1L, (ms * kGameSecond + 999) / 1000);
    long last = from;
    auto moved = Clock::now();
    for (long now = from; now - from < frames; now = m_Clock()) {
        if (now != last) {
            last = now;
            moved = Clock::now();
        }
        // The stall limit runs from the last change of the clock, not from the start of the pause,
        // so a slow game that still moves is waited for.
        if (Clock::now() - moved > std::chrono::milliseconds(kGameStallMs) || (m_Alive && !m_Alive())) return;
        usleep(2000);
    }
}

void CabinetInput::PointAt(int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    // XTest moves the pointer in root window coordinates, so the window's place is looked up at
    // each call.
    XTranslateCoordinates(m_Display, m_Window, DefaultRootWindow(m_Display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), rootX, rootY, CurrentTime);
    XSync(m_Display, False);
}

void CabinetInput::Hold(KeySym symbol, int holdMs) {
    const KeyCode key = XKeysymToKeycode(m_Display, symbol);
    XTestFakeKeyEvent(m_Display, key, True, CurrentTime);
    // XSync sends the press to the server before the pause begins; left in Xlib's buffer, it could
    // go out together with the release.
    XSync(m_Display, False);
    Pause(holdMs);
    XTestFakeKeyEvent(m_Display, key, False, CurrentTime);
    XSync(m_Display, False);
}

void CabinetInput::Key(KeySym symbol, bool down) {
    XTestFakeKeyEvent(m_Display, XKeysymToKeycode(m_Display, symbol), down ? True : False, CurrentTime);
    XSync(m_Display, False);
}

void CabinetInput::Press(KeySym symbol, int holdMs) {
    Hold(symbol, holdMs);
    Pause(holdMs);
}

void CabinetInput::Shoot(int x, int y, int holdMs) {
    PointAt(x, y);
    // The pointer rests at the aim before the button goes down, so the game can read the new
    // position first. With the default hold a shot takes 100 + 250 + 250 ms.
    Pause(100);
    XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
    XSync(m_Display, False);
    Pause(holdMs);
    XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
    XSync(m_Display, False);
    Pause(holdMs);
}

void CabinetInput::ReloadInCover(KeySym pedal, int holdMs) {
    KeyUp(pedal);
    ShootOffTheScreen(holdMs);
    PointAt(Width() / 2, Height() / 2);
    // Gives the pointer's return time to take effect before the key event is sent.
    Pause(150);
    KeyDown(pedal);
}

void CabinetInput::ExpectPicture(Picture picture) { m_Picture = PictureInForce(picture); }

bool CabinetInput::Pixel(int x, int y, uint32_t* rgb) {
    // XGetImage raises an X error for an area outside the window, and Xlib's default handler ends
    // the process, so such points are turned away here.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
    std::vector<uint32_t> pixels;
    if (!ReadArea(x, y, 1, 1, &pixels)) return false;
    *rgb = pixels[0];
    return true;
}

bool CabinetInput::Snapshot(std::vector<uint32_t>* rgb) { return ReadArea(0, 0, Width(), Height(), rgb); }

bool CabinetInput::ReadArea(int x, int y, int width, int height, std::vector<uint32_t>* rgb) {
    if (m_Picture == Picture::kUnread) {
        ADD_FAILURE() << "the game was started to draw no picture (Picture::kUnread): a test that reads its "
                         "pixels starts it with Picture::kDrawn";
        return false;
    }
    XImage* image = XGetImage(m_Display, m_Window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return false;
    rgb->resize(static_cast<size_t>(width) * height);
    // XGetPixel hides the image's depth and byte order, and the masks tell where each channel
    // lies, so 16-bit and 32-bit visuals both end up as 0xRRGGBB.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            (*rgb)[static_cast<size_t>(row) * width + column] = (ChannelOf(value, image->red_mask) << 16) |
                                                                (ChannelOf(value, image->green_mask) << 8) |
                                                                ChannelOf(value, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}

}  // namespace testkit
