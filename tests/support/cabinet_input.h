#pragma once

// The player's side of a real game running under X: the pointer is player
// 1's gun, the keyboard its buttons and coin switches, and the window's
// pixels what the player sees. Include after other headers: the X11 headers'
// macros clash with them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "tests/support/picture.h"

namespace testkit {

// A coordinate of the 1280 x 768 game screen (`gameSize` 1280 or 768) in a
// window `windowSize` wide or high. Traced points come from a projection
// and can lie millions of pixels off the screen (a point just in front of
// the camera): they are scaled without overflow and kept far off it.
inline int GameToWindow(int value, int windowSize, int gameSize) {
    const int64_t scaled = int64_t(value) * windowSize / gameSize;
    constexpr int64_t kFarOff = 1 << 20;
    return int(scaled < -kFarOff ? -kFarOff : scaled > kFarOff ? kFarOff : scaled);
}

class CabinetInput {
public:
    CabinetInput() = default;
    CabinetInput(const CabinetInput&) = delete;
    CabinetInput& operator=(const CabinetInput&) = delete;
    ~CabinetInput();

    // Opens the display (empty: $DISPLAY), waits for the game's window
    // while `alive` (if given) holds, up to timeoutMs (-1: the test's time),
    // and puts the pointer in its middle, so that key events go there. False
    // when either does not come.
    bool Open(const std::string& displayName = "", int timeoutMs = -1, const std::function<bool()>& alive = nullptr);

    // The game's clock (its frames, FollowGameClock of its log, say): with
    // it the holds and pauses below last as many of the game's frames as
    // they last milliseconds at 60 frames a second, however slowly the game
    // runs; they look at it at every turn, so a clock that follows the
    // game's leash (FollowGameClock, the story player's reader) lets a
    // leashed game run on through them. Without it they last that many
    // milliseconds. A game whose clock stands still for
    // kGameStallMs or that is no longer alive (Open's `alive`) ends a hold.
    void FollowClock(std::function<long()> clock) { m_Clock = std::move(clock); }

    // What the game was started to draw (PictureEnv): with kUnread the
    // pixel reads below fail the test, naming the start to change.
    void ExpectPicture(Picture picture);

    // Window pixels.
    void PointAt(int x, int y);
    // Pressed, held for holdMs and let go (0: a tap shorter than a frame).
    void Hold(KeySym symbol, int holdMs);
    // Pressed or let go, for a key held across other inputs (a pedal held
    // while shooting).
    void KeyDown(KeySym symbol) { Key(symbol, true); }
    void KeyUp(KeySym symbol) { Key(symbol, false); }
    // Held and then left for as long again: long enough for the game's
    // once-a-frame reads on a loaded machine.
    void Press(KeySym symbol, int holdMs = 250);
    // A trigger pull at (x, y).
    void Shoot(int x, int y, int holdMs = 250);
    // The gun below the screen (off it): pointed there, or a trigger pull
    // there (the reload shot).
    void PointOffTheScreen() { PointAt(Width() / 2, Height() + 40); }
    void ShootOffTheScreen(int holdMs = 250) { Shoot(Width() / 2, Height() + 40, holdMs); }
    // A reload from behind cover: the pedal let go, a trigger pull below the
    // screen, then the pointer back over the window before the pedal goes
    // down again (with no window manager the keys go to the window under the
    // pointer: a pedal pressed while the pointer is outside is lost).
    void ReloadInCover(KeySym pedal, int holdMs = 250);

    int Width() const { return m_Attributes.width; }
    int Height() const { return m_Attributes.height; }
    // The window pixel as 0xRRGGBB; false outside the window.
    bool Pixel(int x, int y, uint32_t* rgb);
    // The whole window, row by row, as 0xRRGGBB; false when it cannot be
    // read.
    bool Snapshot(std::vector<uint32_t>* rgb);

private:
    void Key(KeySym symbol, bool down);
    bool ReadArea(int x, int y, int width, int height, std::vector<uint32_t>* rgb);

    // Lets `ms` pass, on the game's clock when it has one.
    void Pause(int ms);

    Picture m_Picture = Picture::kDrawn;
    std::function<long()> m_Clock;
    std::function<bool()> m_Alive;
    Display* m_Display = nullptr;
    Window m_Window = 0;
    XWindowAttributes m_Attributes{};
};

}  // namespace testkit
