#pragma once

#include <climits>
#include <string>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "tests/support/temp_dirs.h"

// Fixture of the file tests: a private run folder as the working directory
// (so "../fs" is the test's own data tree), a fresh file server, and the
// framework's prints captured at the warning level.
class FileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetLevel(2);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Capture);
        Printed().clear();
        ASSERT_EQ(KoFileServerCreate(), 1);
    }

    void TearDown() override {
        if (KoFileServerGet()) KoFileServerDestroy();
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
        ASSERT_EQ(chdir(m_OldCwd), 0);
    }

    // Writes a file of the test's data tree ("../fs/" + relative).
    void WriteData(const std::string& relative, const std::string& contents) {
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/" + relative, contents));
    }

    // Everything printed since the last call.
    static std::string TakePrinted() { return std::exchange(Printed(), std::string()); }

    static std::string& Printed() {
        static std::string printed;
        return printed;
    }

    testkit::TempDirs m_Dirs;

private:
    static void Capture(const char* text) { Printed() += text; }

    char m_OldCwd[PATH_MAX];
    int32_t m_Level = 2;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

// Bytes 0, 1, 2 ... wrapping at 251, so that every offset is recognisable.
inline std::string PatternBytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}
