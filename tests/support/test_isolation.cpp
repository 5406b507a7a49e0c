#include "tests/support/test_isolation.h"

#include <gtest/gtest.h>

#include "framework/ko_print.h"

namespace testkit {

namespace {

// The debug printer's settings: its setters answer the value just set, so a
// test that keeps a setter's answer to restore later restores nothing.
class DebugPrintSettings : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        m_UserData = KoDebugGetUserData();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
        KoDebugSetUserData(m_UserData);
    }

private:
    int32_t m_Level = 0;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
};

}  // namespace

void RestoreSharedSettingsAfterEachTest() {
    testing::UnitTest::GetInstance()->listeners().Append(new DebugPrintSettings);
}

}  // namespace testkit
