#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ko_print.h"

namespace testkit {

// Takes the framework's diagnostics (KoPrint and kin) into a string while it
// lives, instead of standard error, and puts the output, callback and level
// back afterwards. One at a time; main thread.
class PrintCapture {
public:
    PrintCapture();
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    const std::string& Text() const;
    void Clear();
    // The lines of the text that contain part (a message is one line).
    int CountLines(const std::string& part) const;

private:
    uint32_t m_Output;
    KoDebugCallback m_Callback;
    int32_t m_Level;
};

}  // namespace testkit
