/*
 * Checks each index against m_Lines, so a refused switch leaves no record, and counts a Restore
 * only while a switch is in effect.
 */
#include "platform/video_mode_software.h"

bool SoftwareVideoMode::SwitchToMode(int index) {
    if (index < 0 || size_t(index) >= m_Lines.size()) return false;
    m_Switches.push_back(index);
    m_Current = index;
    return true;
}

bool SoftwareVideoMode::SetViewPort(int x, int y) {
    m_ViewPorts.push_back(ViewPort{x, y});
    return true;
}

void SoftwareVideoMode::Restore() {
    if (m_Current < 0) return;
    m_Current = -1;
    ++m_RestoreCount;
}
