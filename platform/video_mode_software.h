#pragma once

#include <utility>
#include <vector>

#include "platform/video_mode.h"

// Video-mode backend without a screen: offers the mode lines it was given
// and records what was asked of it, for tests and headless runs. The current
// mode is -1 (the original one) until a switch.
class SoftwareVideoMode : public PlatformVideoMode {
public:
    struct ViewPort {
        int x;
        int y;
    };

    explicit SoftwareVideoMode(std::vector<PlatformModeLine> lines) : m_Lines(std::move(lines)) {}

    std::vector<PlatformModeLine> GetModeLines() override { return m_Lines; }
    bool SwitchToMode(int index) override;
    bool SetViewPort(int x, int y) override;
    void Restore() override;

    // Indices switched to, in order.
    const std::vector<int>& Switches() const { return m_Switches; }
    const std::vector<ViewPort>& ViewPorts() const { return m_ViewPorts; }
    // Restores that put a switched mode back (no-op calls are not counted).
    int RestoreCount() const { return m_RestoreCount; }
    int CurrentMode() const { return m_Current; }

private:
    std::vector<PlatformModeLine> m_Lines;
    std::vector<int> m_Switches;
    std::vector<ViewPort> m_ViewPorts;
    int m_RestoreCount = 0;
    int m_Current = -1;
};
