#pragma once

#include <climits>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"

// A private run folder as the working directory, a file server with "data+"
// on the test's "../fs/test/", the object manager (unless the graphics
// system brings its own), the job queue and the bank manager; prints are
// captured at debug level 3.
class BankTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetLevel(3);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Capture);
        Printed().clear();
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        CJobQue::Create();
        CDataBank::Create();
    }

    void TearDown() override {
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (m_OwnManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        KoFileServerDestroy();
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
        ASSERT_EQ(chdir(m_OldCwd), 0);
    }

    // Writes the bank file "<name>.bnk" of the test's data tree.
    void WriteBank(const std::string& name, const ToolBankWriter& bank) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        WriteBytes(name, bytes);
    }
    // The same file cut to its first half, as a damaged disk leaves it: the
    // loader refuses it with a message naming the file.
    void WriteBankCutInHalf(const std::string& name, const ToolBankWriter& bank) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        bytes.resize(bytes.size() / 2);
        WriteBytes(name, bytes);
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(
            testkit::WriteFile(m_Dirs.Fs() + "/test/" + name + ".bnk", std::string(bytes.begin(), bytes.end())));
    }

    // One frame of the engine's end-of-frame work: a job step, then the file
    // server. Returns the job step's result.
    static int32_t Frame() {
        const int32_t result = CJobQue::DoAJob();
        KoFileServerUpdate();
        return result;
    }
    // Frames until the queue is idle; the number of frames run.
    static int RunFrames(int limit = 1000) {
        int frames = 0;
        while (frames < limit) {
            ++frames;
            if (Frame() == 0 && CJobQue::GetJobCount() == 0 && !CJobQue::GetCurrent()) break;
        }
        return frames;
    }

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
    bool m_OwnManager = false;
};

// Bytes of a text, for small data chunks.
inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
