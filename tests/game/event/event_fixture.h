#pragma once

#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "game/event/event_overlay.h"
#include "game/event/event_scene.h"
#include "game/render/light_mgr.h"
#include "game/state/play_scene.h"
#include "tests/game/camera/camera_fixture.h"
#include "tests/game/effect/effect_fixture.h"

// Event overlay and event scenes over the camera kit's fighters, driver and
// banks: the effect runtime running, the overlay and the light manager
// made, sounds heard through the event hook and prints captured.
class EventTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Effects.Start());
        ASSERT_EQ(CLightMgr::Create(), 1);
        ASSERT_NE(CEventOverlay::Create(), nullptr);
        CEventScene::ResetWinVariation();
        Sounds().clear();
        m_Hook = EventSetSeHook([](uint32_t id) { Sounds().push_back(id); });
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback([](const char* text) { Printed() += text; });
        Printed().clear();
    }
    void TearDown() override {
        driver.reset();  // the scenes go before the overlay and the effects
        driver = std::make_unique<testkit::StageDriver>();
        CEventOverlay::Destroy();
        CEventScene::ResetWinVariation();
        EventSetSeHook(m_Hook);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
        CameraTest::TearDown();
        CLightMgr::Destroy();
        m_Effects.Stop();
    }
    static std::vector<uint32_t>& Sounds() {
        static std::vector<uint32_t> sounds;
        return sounds;
    }
    static std::string& Printed() {
        static std::string printed;
        return printed;
    }
    static int Count(uint32_t sound) {
        int n = 0;
        for (uint32_t s : Sounds()) n += s == sound ? 1 : 0;
        return n;
    }
    // Route 0's first event scene (bank 238, full event, three overlay rows).
    static int32_t EventScene() {
        for (int32_t scene = 0; scene < 200; ++scene) {
            SPlaySceneEventInfo info{};
            if (PlayScene::GetEventInfo(scene, 0, &info) && info.bank == 238 && info.dataItem == 0) return scene;
        }
        return -1;
    }
    void LoadEventBanks() {
        for (int32_t id : {206, 232, 162, 238}) ASSERT_NO_FATAL_FAILURE(LoadSampleBank(id));
    }
    static SEventPlacement Placement(int32_t slotA = 1, int32_t slotB = 2, int32_t characterA = 0, int32_t row = 0) {
        return SEventPlacement{nullptr, 0, slotA, characterA, slotB, 0, row};
    }

    GameEffectRuntime m_Effects;
    EventSeHook m_Hook = nullptr;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};
