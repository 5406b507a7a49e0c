#pragma once

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _XDisplay Display;

// One video mode line of a screen, as the X server reports it.
struct PlatformModeLine {
    uint32_t dotClock;  // kHz
    uint16_t hDisplay;
    uint16_t hTotal;
    uint16_t vDisplay;
    uint16_t vTotal;
};

// Refresh rate of a mode line in whole Hz: dot clock (kHz) x 1000 / (htotal x
// vtotal), unsigned integer division. 0 for a line with a zero total.
uint32_t PlatformModeLineRate(const PlatformModeLine& line);

// Index of the first line, in the given order, whose display size is width x
// height and whose rate differs from refresh by less than 3 Hz; -1 when none.
// Lines with a zero horizontal or vertical total are never chosen.
int PlatformFindModeLine(const std::vector<PlatformModeLine>& lines, int width, int height, int refresh);

// The screen's video mode. A backend belongs to one screen of one display;
// SwitchToMode and SetViewPort act at once. Restore puts back the mode (and
// view port) that was current before the first SwitchToMode and is a no-op
// when no switch happened; a later switch may be restored again.
class PlatformVideoMode {
public:
    virtual ~PlatformVideoMode() = default;

    // The mode lines in the server's order; empty when there are none or the
    // screen cannot report them.
    virtual std::vector<PlatformModeLine> GetModeLines() = 0;
    // Switches to the line of the given index in the last GetModeLines result;
    // false when the index is out of range or the switch fails.
    virtual bool SwitchToMode(int index) = 0;
    virtual bool SetViewPort(int x, int y) = 0;
    virtual void Restore() = 0;
};

// The real backend over the XFree86 video-mode extension of the given screen.
// The display must outlive the backend. Without the extension it reports no
// mode lines.
std::unique_ptr<PlatformVideoMode> PlatformCreateXf86VideoMode(Display* display, int screen);

// Switches the screen to the first of its mode lines equal to line (and the
// view port to 0, 0): the way back to a kept mode through a connection other
// than the one that switched. False when no line matches or the switch fails.
bool PlatformSwitchToModeLine(Display* display, int screen, const PlatformModeLine& line);
