#pragma once

#include <functional>

#include "game/machine/credit_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "tests/game/screens/screens_fixture.h"

// The screens between matches on the frame-stepping harness: the 2D screens'
// fixture (game state, banks written into the test's data tree, every sound
// and lamp call recorded) with a fade manager. Fades never advance here
// (their wipe bank is not loaded): a test that waits on one calls
// FinishFades. The first player's input is written by the tests.
class AfterGameTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        CFadeMgr::Create();
        CNetLinkData::SetLocalSampling(0, 0);
    }
    void TearDown() override {
        delete CCreditMgr::Get();
        CFadeMgr::Destroy();
        ScreensTest::TearDown();
    }

    // Player 0's new presses this frame (cleared by the next call).
    static void Press(bool start, bool trigger = false, bool pedalLeft = false, bool pedalRight = false) {
        SNetInput in{};
        in.start = start;
        in.trigger = trigger;
        in.pedalLeft = pedalLeft;
        in.pedalRight = pedalRight;
        CNetLinkData::WriteInput(&in, 0);
    }
    static void Release() { Press(false); }
    static void FinishFades() { CFadeMgr::Reset(); }

    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The values of the calls of a kind since the events were cleared.
    static std::vector<uint32_t> Voices() { return ValuesOf(SCREEN_CALL_VOICE); }
};
