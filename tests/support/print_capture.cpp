/*
 * Gathers debug messages through a callback into one file-level string, emptied when a capture
 * starts and searched line by line.
 */
#include "tests/support/print_capture.h"

#include <sstream>

namespace testkit {

namespace {

std::string g_Text;

void Take(const char* text) { g_Text += text; }

}  // namespace

PrintCapture::PrintCapture()
    : m_Output(KoDebugGetOutput()), m_Callback(KoDebugGetCallback()), m_Level(KoDebugGetLevel()) {
    Clear();
    // Set before the output switches to it, so no message reaches the earlier callback.
    KoDebugSetCallback(Take);
    KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
}

PrintCapture::~PrintCapture() {
    KoDebugSetOutput(m_Output);
    KoDebugSetCallback(m_Callback);
    // Undoes level changes made during the capture; the constructor makes none.
    KoDebugSetLevel(m_Level);
}

const std::string& PrintCapture::Text() const { return g_Text; }

void PrintCapture::Clear() { g_Text.clear(); }

int PrintCapture::CountLines(const std::string& part) const {
    std::istringstream lines(g_Text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counts a line once, however often part occurs in it.
        if (line.find(part) != std::string::npos) ++count;
    }
    return count;
}

}  // namespace testkit
