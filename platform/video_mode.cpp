/*
 * Picks, switches and restores X video modes. A caller gets the lines from GetModeLines, chooses
 * an index with PlatformFindModeLine and passes it to SwitchToMode, which accepts no index before
 * the list has been fetched. Xf86VideoMode keeps the server's list for its whole life, because
 * both the index and the mode to restore refer into it. PlatformSwitchToModeLine needs no such
 * object: it fetches a fresh list and matches by value.
 */
#include "platform/video_mode.h"

#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>

uint32_t PlatformModeLineRate(const PlatformModeLine& line) {
    // Widened first, since two 16-bit totals multiplied as int could overflow. For example 25175
    // kHz with totals 800 x 525 gives 25175000 / 420000, cut down to 59.
    const uint64_t pixels = uint64_t(line.hTotal) * line.vTotal;
    if (pixels == 0) return 0;
    return uint32_t(uint64_t(line.dotClock) * 1000u / pixels);
}

int PlatformFindModeLine(const std::vector<PlatformModeLine>& lines, int width, int height, int refresh) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const PlatformModeLine& line = lines[i];
        if (line.hDisplay != width || line.vDisplay != height) continue;
        // A zero total has rate 0, which would otherwise match a refresh below 3.
        if (line.hTotal == 0 || line.vTotal == 0) continue;
        const double difference = double(PlatformModeLineRate(line)) - double(refresh);
        // The first line inside the limits wins, not the closest: for 60 that means a whole rate
        // of 58 to 62.
        if (difference < 3.0 && difference > -3.0) return int(i);
    }
    return -1;
}

namespace {

class Xf86VideoMode : public PlatformVideoMode {
public:
    Xf86VideoMode(Display* display, int screen) : m_Display(display), m_Screen(screen) {
        int eventBase = 0;
        int errorBase = 0;
        m_HasExtension = XF86VidModeQueryExtension(display, &eventBase, &errorBase);
    }

    ~Xf86VideoMode() override {
        // Destruction does not put the mode back; call Restore first.
        if (m_Modes) XFree(m_Modes);
    }

    // The list is fetched once: SwitchToMode and the kept original refer into it.
    std::vector<PlatformModeLine> GetModeLines() override {
        std::vector<PlatformModeLine> lines;
        if (!m_HasExtension) return lines;
        if (!m_Fetched) {
            // Set before the call, so a failed fetch is not tried again and the list stays empty.
            m_Fetched = true;
            if (!XF86VidModeGetAllModeLines(m_Display, m_Screen, &m_Count, &m_Modes)) {
                m_Modes = nullptr;
                m_Count = 0;
            }
        }
        for (int i = 0; i < m_Count; ++i) {
            const XF86VidModeModeInfo& mode = *m_Modes[i];
            lines.push_back(PlatformModeLine{mode.dotclock, mode.hdisplay, mode.htotal, mode.vdisplay, mode.vtotal});
        }
        return lines;
    }

    bool SwitchToMode(int index) override {
        if (index < 0 || index >= m_Count) return false;
        // Only the view port from before the first switch is kept; a second switch must not
        // replace it with its own.
        if (!m_Switched) {
            m_HaveViewPort = XF86VidModeGetViewPort(m_Display, m_Screen, &m_ViewX, &m_ViewY);
        }
        if (!XF86VidModeSwitchToMode(m_Display, m_Screen, m_Modes[index])) return false;
        m_Switched = true;
        return true;
    }

    bool SetViewPort(int x, int y) override {
        return m_HasExtension && XF86VidModeSetViewPort(m_Display, m_Screen, x, y);
    }

    void Restore() override {
        if (!m_Switched) return;
        // The server lists the current mode first: that is the one to return to.
        XF86VidModeSwitchToMode(m_Display, m_Screen, m_Modes[0]);
        if (m_HaveViewPort) XF86VidModeSetViewPort(m_Display, m_Screen, m_ViewX, m_ViewY);
        // Xlib buffers requests, so without the flush the old mode might not return until some
        // later call sends them.
        XFlush(m_Display);
        m_Switched = false;
    }

private:
    Display* m_Display;
    int m_Screen;
    bool m_HasExtension = false;
    XF86VidModeModeInfo** m_Modes = nullptr;
    int m_Count = 0;
    bool m_Fetched = false;
    bool m_Switched = false;
    bool m_HaveViewPort = false;
    int m_ViewX = 0;
    int m_ViewY = 0;
};

}  // namespace

std::unique_ptr<PlatformVideoMode> PlatformCreateXf86VideoMode(Display* display, int screen) {
    return std::make_unique<Xf86VideoMode>(display, screen);
}

bool PlatformSwitchToModeLine(Display* display, int screen, const PlatformModeLine& line) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XF86VidModeQueryExtension(display, &eventBase, &errorBase)) return false;
    XF86VidModeModeInfo** modes = nullptr;
    int count = 0;
    if (!XF86VidModeGetAllModeLines(display, screen, &count, &modes)) return false;
    bool switched = false;
    for (int i = 0; i < count && !switched; ++i) {
        const XF86VidModeModeInfo& mode = *modes[i];
        if (mode.dotclock == line.dotClock && mode.hdisplay == line.hDisplay && mode.htotal == line.hTotal &&
            mode.vdisplay == line.vDisplay && mode.vtotal == line.vTotal) {
            // If the switch fails, the loop goes on to any later line with the same values.
            switched = XF86VidModeSwitchToMode(display, screen, modes[i]);
            if (switched) XF86VidModeSetViewPort(display, screen, 0, 0);
        }
    }
    XFree(modes);
    XFlush(display);
    return switched;
}
