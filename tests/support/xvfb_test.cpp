// The private X server's start: a server slow to give its display number
// (a busy machine) is waited for while it runs, and one that ends without a
// number is a failure at once. A stand-in "Xvfb" first on PATH plays the
// server: it writes its number to the -displayfd descriptor, or not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "tests/support/temp_dirs.h"
#include "tests/support/xvfb.h"

namespace {

class XvfbStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        const char* display = std::getenv("DISPLAY");
        m_Path = path ? path : "";
        m_HadDisplay = display != nullptr;
        m_Display = display ? display : "";
    }
    void TearDown() override {
        setenv("PATH", m_Path.c_str(), 1);
        if (m_HadDisplay)
            setenv("DISPLAY", m_Display.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    // Puts an "Xvfb" running `body` (sh; $2 is the -displayfd descriptor)
    // first on PATH.
    void StandIn(const std::string& body) {
        const std::string bin = m_Dirs.Base() + "/bin";
        ASSERT_TRUE(testkit::WriteFile(bin + "/Xvfb", "#!/bin/sh\nfd=$2\n" + body + "\n"));
        ASSERT_EQ(chmod((bin + "/Xvfb").c_str(), 0755), 0);
        setenv("PATH", (bin + ":" + m_Path).c_str(), 1);
    }

    testkit::TempDirs m_Dirs;
    std::string m_Path, m_Display;
    bool m_HadDisplay = false;
};

TEST_F(XvfbStartTest, ASlowServerIsWaitedForWhileItRuns) {
    // Longer than any fixed wait for the number used to be (10 s).
    StandIn("sleep 12\neval \"echo 97 >&$fd\"\nexec sleep 600");
    testkit::Xvfb server;
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(server.DisplayName(), ":97");
    EXPECT_STREQ(std::getenv("DISPLAY"), ":97");
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
}

TEST_F(XvfbStartTest, AServerThatEndsWithoutANumberFailsAtOnce) {
    StandIn("exit 1");
    testkit::Xvfb server;
    EXPECT_FALSE(server.Start());
    EXPECT_FALSE(server.IsRunning());
}

}  // namespace
