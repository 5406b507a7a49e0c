// The explanation demo's guide on real sample banks (189 captions, 487
// sprites) over two fighters with demo controllers and one camera view, and
// the demo controller's live-input modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app_screen.h"
#include "game/net/net_link_data.h"
#include "game/screens/advts_demo_ctrl.h"
#include "game/screens/advts_game_exp.h"
#include "game/screens/screen_links.h"
#include "game/sprite/spr_layout.h"
#include "tests/game/camera/camera_fixture.h"

namespace {

std::vector<int32_t> g_Overlay;
int32_t RecordOverlay(const SScreenCall& call) {
    if (call.kind == SCREEN_CALL_OVERLAY_VISIBLE) g_Overlay.push_back(static_cast<int32_t>(call.value));
    return 0;
}

class AdvtsGuideTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        g_Overlay.clear();
        m_OldHook = ScreenSetCallHook(RecordOverlay);
        fighters[0] = MakeFighter(0, V(0, 0, 0));
        fighters[1] = MakeFighter(1, V(0, 0, -100));
        driver->AddCameraViews(1);
        LoadSampleBank(189);
        LoadSampleBank(487);
        // The caption set as the demo's loader builds it.
        static const int32_t kPriorities[20] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000,
                                                5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
        res.captions = new CSprLayoutSet;
        CSprLayoutSet::SInfo info = {};
        info.bank = 189;
        info.last = 19;
        info.texListItem = 20;
        info.imageItem = 21;
        info.unused = -1;
        info.priorities = kPriorities;
        ASSERT_EQ(res.captions->Load(info), 1);
        for (int32_t p = 0; p < 2; ++p)
            controllers[p] = std::make_unique<TAdvtsDemoController>(fighters[p], SZpCpuParam{-1, 1});
    }
    void TearDown() override {
        controllers[0].reset();
        controllers[1].reset();
        driver.reset();  // the guide and its items go with the driver's tasks
        delete res.captions;
        res.captions = nullptr;
        ScreenSetCallHook(m_OldHook);
        CameraTest::TearDown();
    }

    static int32_t SetIndex(const SThinkTable* set) {
        for (int32_t k = 0; k < ADVTS_DEMO_PATTERN_SETS; ++k) {
            if (AdvtsDemoPatternSet(k) == set) return k;
        }
        return -1;
    }

    TestZp* fighters[2] = {};
    std::unique_ptr<TAdvtsDemoController> controllers[2];
    CAdvtsGameExpRes res;

private:
    ScreenCallHook m_OldHook = nullptr;
};

// One event of the guide's run, in the order it happened.
struct Event {
    std::string what;
    int32_t a;
    int32_t b;
    bool operator==(const Event& o) const { return what == o.what && a == o.a && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.what << "(" << e.a << "," << e.b << ")"; }

TEST_F(AdvtsGuideTest, RunsItsScriptInOrder) {
    auto* guide = GameTaskCreate<TAdvtsGameExpGuide>(driver->Root(), &res);
    ASSERT_NE(guide, nullptr);
    CCameraCtrl* camera = driver->View(0);
    ASSERT_EQ(TAdvtsGameExpGuide::FindCamera(), camera);
    int32_t width = 0;
    int32_t height = 0;
    AppGetScreenSize(&width, &height);

    std::vector<int32_t> states;
    std::vector<Event> events;
    int32_t handovers[2] = {0, 0};
    int32_t modes[2] = {0, 0};
    int32_t holding = 0;
    bool flag2Seen = false;
    bool sideGunsChecked = false;
    bool tryItSeen = false;
    float lastFrame = 0.0f;
    int frame = 0;
    for (; frame < 9000 && !(guide->GetStatus() & GAME_TASK_FINISHED); ++frame) {
        driver->Step();
        if (states.empty() || states.back() != guide->GetState()) states.push_back(guide->GetState());
        for (int32_t p = 0; p < 2; ++p) {
            if (controllers[p]->GetHandoverCount() != handovers[p]) {
                ASSERT_EQ(controllers[p]->GetHandoverCount(), handovers[p] + 1) << "one hand-over a frame at most";
                handovers[p] = controllers[p]->GetHandoverCount();
                events.push_back({"pattern", p, SetIndex(controllers[p]->GetPatternSet())});
            }
            if (controllers[p]->GetMode() != modes[p]) {
                modes[p] = controllers[p]->GetMode();
                events.push_back({"mode", p, modes[p]});
            }
        }
        const int32_t hold = camera->GetMotionType() == CAMWORK_LOOK_AT ? 1 : 0;
        if (hold != holding) {
            holding = hold;
            events.push_back({"hold", hold, guide->GetState()});
        }
        if (camera->GetFlags() & 0x02) flag2Seen = true;
        if (guide->HasSideGuns() && !sideGunsChecked) {
            auto* right = dynamic_cast<TLayoutSeqItem*>(guide->GetSideGunItem(1));
            auto* left = dynamic_cast<TLayoutSeqItem*>(guide->GetSideGunItem(0));
            ASSERT_NE(right, nullptr);
            ASSERT_NE(left, nullptr);
            EXPECT_FLOAT_EQ(left->GetMatrix().m[12], 170.0f);
            EXPECT_FLOAT_EQ(right->GetMatrix().m[12], static_cast<float>(width - 170));
            EXPECT_FLOAT_EQ(right->GetMatrix().m[13], 650.0f);
            sideGunsChecked = true;
        }
        if (guide->GetTryItItem()) {
            tryItSeen = true;
            EXPECT_EQ(guide->GetState(), 12);
            EXPECT_TRUE(guide->HasSideGuns());
        }
        EXPECT_GE(guide->GetModelFrame(), lastFrame) << "the model frame never wraps";
        lastFrame = guide->GetModelFrame();
    }
    ASSERT_TRUE(guide->GetStatus() & GAME_TASK_FINISHED)
        << "after " << frame << " frames in state " << guide->GetState();

    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 9, 10, 13}));
    // The holds, pauses and try-it phases take 3780 frames, the in and out
    // animations of the twelve main captions 120 each; the camera's arrival
    // and the state changes a few more.
    EXPECT_GE(frame, 3780 + 12 * 120);
    EXPECT_LE(frame, 3780 + 12 * 120 + 60);
    // Hand-overs of one frame are listed player 0 first.
    const std::vector<Event> expected = {
        {"hold", 1, 1},                        // the opening view
        {"hold", 0, 2},                        // released at caption 5
        {"pattern", 0, 1}, {"pattern", 1, 1},  // step 7
        {"pattern", 1, 2},                     // step 11
        {"pattern", 0, 3}, {"pattern", 1, 0},  // step 12
        {"mode", 0, 1},                        // try the aim
        {"mode", 0, 0},                        //
        {"hold", 1, 8},    {"hold", 0, 8},     // the model's view
        {"pattern", 0, 4},                     // step 13
        {"pattern", 0, 3}, {"pattern", 1, 5},  // step 15
        {"pattern", 0, 6},                     // step 17
        {"pattern", 0, 7}, {"pattern", 1, 7},  // step 20
        {"mode", 0, 2},                        // try the pedals
        {"mode", 0, 0},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(g_Overlay, (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(flag2Seen);
    EXPECT_EQ(camera->GetFlags() & 0x12, 0x10) << "0x10 stays, 0x02 is cleared again";
    EXPECT_TRUE(sideGunsChecked);
    EXPECT_TRUE(tryItSeen);
    EXPECT_FALSE(guide->HasSideGuns());
    EXPECT_EQ(guide->GetTryItItem(), nullptr);
    EXPECT_FLOAT_EQ(guide->GetModelFrame(), 11.5f);
    EXPECT_FALSE(guide->IsModelShown());
}

// Fighters without demo controllers (another controller type) are left
// alone: the guide still runs to its end and keeps its own record.
TEST_F(AdvtsGuideTest, RunsToItsEndWithoutDemoControllers) {
    controllers[0].reset();
    controllers[1].reset();
    ASSERT_EQ(TAdvtsDemoController::Get(0), nullptr);
    auto* guide = GameTaskCreate<TAdvtsGameExpGuide>(driver->Root(), &res);
    ASSERT_NE(guide, nullptr);
    for (int frame = 0; frame < 6000 && !(guide->GetStatus() & GAME_TASK_FINISHED); ++frame) driver->Step();
    EXPECT_TRUE(guide->GetStatus() & GAME_TASK_FINISHED);
    EXPECT_EQ(guide->GetLastPattern(0), 7);
    EXPECT_EQ(guide->GetLastPattern(1), 7);
}

// The step tables: their lengths and the captions' in, hold, out pattern.
TEST_F(AdvtsGuideTest, StepTables) {
    const struct {
        char name;
        int32_t count;
        int32_t firstEntry;
        int32_t lastDuration;
    } rows[] = {{'A', 20, 4, 60}, {'B', 22, 19, -1}, {'C', 24, 9, 300}, {'D', 3, 18, -1}, {'E', 3, 2, -1},
                {'F', 3, 16, -1}, {'G', 3, 3, -1},   {'H', 3, 17, -1},  {'I', 4, 15, 60}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        int32_t count = 0;
        const TLayoutSeq::SStep* steps = TAdvtsGameExpGuide::GetTable(r.name, &count);
        ASSERT_NE(steps, nullptr);
        ASSERT_EQ(count, r.count);
        EXPECT_EQ(steps[0].entry, r.firstEntry);
        EXPECT_EQ(steps[0].animation, 0);
        EXPECT_EQ(steps[count - 1].duration, r.lastDuration);
    }
    int32_t count = 0;
    const TLayoutSeq::SStep* c = TAdvtsGameExpGuide::GetTable('C', &count);
    const int32_t holds[6] = {120, 120, 240, 240, 240, 120};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(c[i * 4 + 1].entry, 9 + i);
        EXPECT_EQ(c[i * 4 + 1].animation, 1);
        EXPECT_EQ(c[i * 4 + 1].duration, holds[i]);
        EXPECT_EQ(c[i * 4 + 3].entry, -1);
    }
    EXPECT_EQ(TAdvtsGameExpGuide::GetTable('Z', &count), nullptr);
    EXPECT_EQ(count, 0);
}

// Without a camera controller the guide does not wait for a view that never
// comes: it says so and plays its captions.
TEST_F(AdvtsGuideTest, GoesOnWithoutACamera) {
    driver.reset();
    driver = std::make_unique<testkit::StageDriver>();
    auto* guide = GameTaskCreate<TAdvtsGameExpGuide>(driver->Root(), &res);
    ASSERT_NE(guide, nullptr);
    driver->Step(3);
    EXPECT_EQ(guide->GetState(), 2);
    EXPECT_NE(guide->GetMainSequencer(), nullptr);
}

// The demo controller: both enter the table by player; mode 1 takes only
// the real gun's aim, mode 2 only the pedals; a controller leaves the table
// only when its entry still names it.
TEST_F(AdvtsGuideTest, DemoControllerModes) {
    EXPECT_EQ(TAdvtsDemoController::Get(0), controllers[0].get());
    EXPECT_EQ(TAdvtsDemoController::Get(1), controllers[1].get());
    EXPECT_EQ(TAdvtsDemoController::Get(2), nullptr);
    EXPECT_EQ(TAdvtsDemoController::Get(-1), nullptr);

    ASSERT_EQ(CNetLinkData::SetLocalSampling(0, 0), 1);
    SNetInput live{};
    live.x = 321;
    live.y = -45;
    live.onScreen = 1;
    live.trigger = 1;
    live.triggerHeld = 1;
    live.pedalRight = 1;
    live.pedalRightHeld = 1;
    live.pedalLeft = 1;
    live.pedalLeftHeld = 1;
    live.start = 1;
    ASSERT_EQ(CNetLinkData::WriteInput(&live, 0), 1);

    const struct {
        int32_t mode;
        int16_t x, y;
        int8_t onScreen, trigger, pedals, start;
    } rows[] = {{TAdvtsDemoController::MODE_LIVE_AIM, 321, -45, 1, 0, 0, 0},
                {TAdvtsDemoController::MODE_LIVE_PEDALS, 0, 0, 0, 0, 1, 0}};
    TAdvtsDemoController* ctrl = controllers[0].get();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        ctrl->SetMode(r.mode);
        ctrl->Update();
        const SZpInput* in = ctrl->GetInput();
        EXPECT_EQ(in->x, r.x);
        EXPECT_EQ(in->y, r.y);
        EXPECT_EQ(in->onScreen, r.onScreen);
        EXPECT_EQ(in->trigger, r.trigger);
        EXPECT_EQ(in->triggerHeld, r.trigger);
        EXPECT_EQ(in->pedalRight, r.pedals);
        EXPECT_EQ(in->pedalRightHeld, r.pedals);
        EXPECT_EQ(in->pedalLeft, r.pedals);
        EXPECT_EQ(in->pedalLeftHeld, r.pedals);
        EXPECT_EQ(in->start, r.start);
        EXPECT_EQ(ctrl->IsInitialised(), 0) << "the AI is not set up while live input acts";
    }

    // Mode 0 is the computer AI: its first frame sets it up, and a pattern
    // set handed over before then reaches its think node.
    ctrl->SetPatternSet(AdvtsDemoPatternSet(3));
    ctrl->SetMode(TAdvtsDemoController::MODE_AI);
    ctrl->Update();
    EXPECT_EQ(ctrl->IsInitialised(), 1);
    ASSERT_NE(ctrl->GetNode(), nullptr);
    EXPECT_EQ(ctrl->GetNode()->GetTable(), AdvtsDemoPatternSet(3));
    ctrl->SetPatternSet(nullptr);
    EXPECT_EQ(ctrl->GetNode()->GetTable(), nullptr);

    // A newer controller of player 1 takes the entry; the older one's end
    // leaves it alone.
    auto newer = std::make_unique<TAdvtsDemoController>(fighters[1], SZpCpuParam{-1, 1});
    EXPECT_EQ(TAdvtsDemoController::Get(1), newer.get());
    controllers[1].reset();
    EXPECT_EQ(TAdvtsDemoController::Get(1), newer.get());
    newer.reset();
    EXPECT_EQ(TAdvtsDemoController::Get(1), nullptr);
}

TEST(AdvtsDemoPatternSets, EightSetsEachOfferingAPattern) {
    for (int32_t k = 0; k < ADVTS_DEMO_PATTERN_SETS; ++k) {
        SCOPED_TRACE(k);
        const SThinkTable* set = AdvtsDemoPatternSet(k);
        ASSERT_NE(set, nullptr);
        ASSERT_GE(set->rowCount, 1);
        ASSERT_GE(set->rows[0].refCount, 1);
        EXPECT_GT(set->rows[0].refs[0].rowCount, 0);
        EXPECT_LE(set->rows[0].refs[0].rowCount, CPU_MAX_PATTERN_ROWS);
        for (int32_t j = 0; j < k; ++j) EXPECT_NE(AdvtsDemoPatternSet(j), set);
    }
    EXPECT_EQ(AdvtsDemoPatternSet(-1), nullptr);
    EXPECT_EQ(AdvtsDemoPatternSet(ADVTS_DEMO_PATTERN_SETS), nullptr);
}

}  // namespace
