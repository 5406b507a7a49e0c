// The attract loop drawn under the test's own Xvfb with the sample attract
// banks: the title's items read back on layer 13 and the credit display's
// message on layer 15 over them; on a started board (not free play) in a
// 640 x 480 window, the credit count's digit glyphs where the VGA layout
// places them; on the cabinet's 1280 x 768 screen and on a 4:3 one the
// title's messages each on a line of their own and the count beside its
// label; the explanation
// demo's loader taking bank 192's morph model,
// which swells with its morph frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The board kit first: the window system's headers define names it uses.
#include "tests/game/machine/credit_board_fixture.h"

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "board/am_sysdata.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/root_scene.h"
#include "game/screens/advts_ctrl.h"
#include "game/screens/advts_game_exp.h"
#include "game/screens/advts_scene.h"
#include "game/screens/advts_scenes.h"
#include "game/screens/credit_disp.h"
#include "game/screens/ranking_pages.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/ocr.h"
#include "tools/sample_attract_banks.h"

namespace {

ApTask* NoScene(ApTask*) { return nullptr; }
const RootSceneEntry kScenes[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1},  {NoScene, 0, 2},
    {NoScene, 0, 3},  {TAdvtsCtrl::Create, 0, 4},
    {NoScene, 0, 5},  {TAdvtsCtrl::CreateAfterGame, 0, 4},
    {NoScene, 0, -1}, {NoScene, 0, -1},
};
void Silent(AdvtsSoundKind, uint32_t) {}

class AttractDrawGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(640, 480);
        ASSERT_EQ(CNetLinkData::Create(), 1);
        CNetLinkData::SetLocalSampling(0, 0);
        CFadeMgr::Create();
        m_OldHook = AdvtsSetSoundHook(Silent);
        // A 4:3 window takes the banks' 4:3 variants, as the game loads them.
        const bool vga = m_Width * 3 == m_Height * 4;
        for (int32_t id : {90, 92, 167, 201, 428}) {
            const int32_t variant = CDataBank::GetVariantId(id, false, 1);
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(vga && ToolIsSampleAttractBank(variant) ? variant : id, &bank, true));
            ASSERT_NO_FATAL_FAILURE(LoadBankFile(id, bank));
        }
        xgTextureSystemFlushUploads();
        TAdvtsLogo::SetSecondLogoPending(0);
        TAdvtsCtrl::SetCounters(0, 0);
        RankingSetStart(10);
        m_System = new CGameTaskSystem;
        m_Stepper.AddSystem(m_System);
        m_Root = GameTaskCreate<CRootScene>(m_System, kScenes);
        ASSERT_NE(m_Root, nullptr);
    }
    void TearDown() override {
        delete m_System;
        AdvtsSetSoundHook(m_OldHook);
        TAdvtsLogo::SetSecondLogoPending(1);
        CFadeMgr::Destroy();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    // One frame; fades finish at once (their wipe bank is not loaded).
    void Frame() {
        ClearWindow(0.5f, 0.5f, 0.5f);
        CNetLinkData::TakeInputs();
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        CJobQue::DoAJob();
        CFadeMgr::Reset();
    }
    // The frame's end after the read-back.
    static void EndFrame() { xgEndFrame(); }
    CGameTaskSystem* m_System = nullptr;
    CRootScene* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    AdvtsSoundHook m_OldHook = nullptr;
};

// The attract in a window as large as the cabinet's screen, so that the
// credit display's corner shows.
class AttractTitleGLTest : public AttractDrawGLTest {
protected:
    AttractTitleGLTest() { SetWindowSize(1280, 768); }
};

TEST_F(AttractTitleGLTest, TheTitleOnLayer13AndTheCreditMessageOnLayer15) {
    CDataBank::Request("attract draw test", 167);
    m_Root->SetTable(kScenes, 2);
    m_Root->RequestScene(ROOT_SCENE_ATTRACT);
    TAdvtsCtrl* ctrl = nullptr;
    for (int f = 0; f < 1000 && !(ctrl && ctrl->GetState() == ADVTS_STATE_TITLE); ++f) {
        Frame();
        EndFrame();
        ctrl = TAdvtsCtrl::GetRunning();
    }
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_TITLE);
    for (int i = 0; i < 10; ++i) {
        EndFrame();
        Frame();
    }
    ASSERT_EQ(AdvtsGetScene(), 2);
    // Layer 13: the title's logo item (orange, node colour applied) and,
    // on the VGA layout, its dark frame over the top 48 lines.
    const std::vector<int> logo = Pixel(290, 200);
    EXPECT_GE(logo[0], 200);
    EXPECT_LE(logo[2], 40);
    EXPECT_THAT(Pixel(100, 20), NearColor(6, 6, 6));
    EXPECT_THAT(Pixel(100, 100), NearColor(128, 128, 128));
    // Layer 15: the credit display's label at the bottom right, where its
    // count goes; it goes with the display.
    const auto creditGround = [](const std::vector<int>& c) { return c[2] >= 200 && c[0] <= 40; };
    EXPECT_TRUE(AreaHolds(990, 735, 1080, 750, creditGround));
    CCreditDisp* disp = CCreditDisp::Get();
    ASSERT_NE(disp, nullptr);
    disp->Kill();
    EndFrame();
    Frame();
    EXPECT_FALSE(AreaHolds(990, 735, 1080, 750, creditGround));
    EXPECT_GE(Pixel(290, 200)[0], 200);
}

// The attract on a started board that is not on free play, with its credit
// manager, in a 640 x 480 window (the VGA layout).
class CreditCountGLTest : public boardiotest::CreditBoardFixtureOn<AttractDrawGLTest> {
protected:
    CreditCountGLTest() { SetWindowSize(640, 480); }
    // The library restarted with free play off in its coin record, on an
    // export board (a 4:3 screen is refused in the home region).
    void Boot(int width = 640, int height = 480) {
        ASSERT_NO_FATAL_FAILURE(
            RestartWithCoinSettings([](AmCreditConfig& config) { config.freePlay = 0; }, width, height));
        BoardIoGetState()->boardRecord.region = AM_SYSDATA_REGION_EX;
        StartCredits();
    }
    // One coin in slot 1, counted over two board frames.
    void InsertCoin() {
        CreditBoardFixtureOn<AttractDrawGLTest>::InsertCoin();
        for (int i = 0; i < 2; ++i) BoardFrame();
    }
    // The title's text in a block of the window, read back by OCR.
    std::string ReadTitleText(int x, int y, int w, int h) {
        testkit::OcrOptions block;
        block.threshold = 150;
        std::string text;
        EXPECT_TRUE(testkit::OcrRegion(WindowRgb(), WindowWidth(), x, y, w, h, block, &text)) << text;
        return testkit::OcrNormalize(text);
    }
    // The attract run to its title scene, drawn a few frames.
    void ShowTheTitle() {
        ASSERT_NE(RunToTitle(), nullptr);
        for (int i = 0; i < 3; ++i) {
            EndFrame();
            BoardFrame();
            AttractDrawGLTest::Frame();
        }
        ASSERT_EQ(AdvtsGetScene(), 2);
    }
    // Coins in while the title shows until it counts `credits`, the frame
    // after them drawn and not yet ended (the window holds it).
    void CreditsOnTheTitle(int credits) {
        int whole = 0, numerator = 0, denominator = 0;
        CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
        for (int coin = whole; coin < credits; ++coin) InsertCoin();
        for (int i = 0; i < 3; ++i) {
            BoardFrame();
            AttractDrawGLTest::Frame();
            EndFrame();
        }
        BoardFrame();
        AttractDrawGLTest::Frame();
        ASSERT_EQ(AdvtsGetScene(), 2);
        CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
        ASSERT_EQ(whole, credits);
    }
    void TwoCreditsOnTheTitle() { CreditsOnTheTitle(2); }
    // Frames of board work, tasks and render until the title shows.
    TAdvtsCtrl* RunToTitle() {
        CDataBank::Request("credit count test", 167);
        m_Root->SetTable(kScenes, 2);
        m_Root->RequestScene(ROOT_SCENE_ATTRACT);
        TAdvtsCtrl* ctrl = nullptr;
        for (int f = 0; f < 1000 && !(ctrl && ctrl->GetState() == ADVTS_STATE_TITLE); ++f) {
            BoardFrame();
            AttractDrawGLTest::Frame();
            EndFrame();
            ctrl = TAdvtsCtrl::GetRunning();
        }
        for (int i = 0; i < 5; ++i) {
            BoardFrame();
            AttractDrawGLTest::Frame();
            EndFrame();
        }
        BoardFrame();
        AttractDrawGLTest::Frame();
        return ctrl;
    }
};

TEST_F(CreditCountGLTest, TheCountsDigitGlyphsShowAtTheBottomRight) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_EQ(CCreditMgr::IsFreePlay(), 0);
    struct Case {
        int coins;  // inserted before this case
        int whole;
        // Glyphs: a point inside each and the digit it shows.
        std::vector<std::pair<int, int>> glyphs;
    };
    // One credit: the units glyph at x 566 (1132 halved), y 454. Twelve:
    // the tens glyph at 550.5 under the units glyph at 566.
    const Case cases[] = {{1, 1, {{578, 1}}}, {11, 12, {{556, 1}, {584, 2}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole);
        for (int i = 0; i < c.coins; ++i) InsertCoin();
        int whole = 0, numerator = 0, denominator = 0;
        CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
        ASSERT_EQ(whole, c.whole);
        if (!TAdvtsCtrl::GetRunning()) ASSERT_NE(RunToTitle(), nullptr);
        for (int i = 0; i < 3; ++i) {
            EndFrame();
            BoardFrame();
            AttractDrawGLTest::Frame();
        }
        ASSERT_EQ(AdvtsGetScene(), 2);
        // Each glyph shows its digit on the digit's own colour, and the
        // count reads as its number.
        std::string digits;
        for (const auto& [x, digit] : c.glyphs) {
            const uint8_t* rgb = kSampleCreditDigitRgb[digit];
            EXPECT_TRUE(AreaHolds(
                x - 6, 460, x + 6, 472,
                [&](const std::vector<int>& seen) { return testing::Value(seen, NearColor(rgb[0], rgb[1], rgb[2])); }))
                << "x " << x << " digit " << digit;
            digits += static_cast<char>('0' + digit);
        }
        testkit::OcrOptions line;
        line.pageMode = 7;
        line.allowed = "0123456789/";
    line.threshold = 150;
        std::string read;
        ASSERT_TRUE(testkit::OcrRegion(WindowRgb(), WindowWidth(), 540, 452, 80, 28, line, &read)) << read;
        EXPECT_EQ(testkit::OcrNormalize(read), digits) << "raw: " << read;
        EndFrame();
    }
    // The count goes with the display.
    CCreditDisp* disp = CCreditDisp::Get();
    ASSERT_NE(disp, nullptr);
    disp->Kill();
    EndFrame();
    BoardFrame();
    AttractDrawGLTest::Frame();
    const uint8_t* two = kSampleCreditDigitRgb[2];
    EXPECT_FALSE(AreaHolds(578, 460, 590, 472, [&](const std::vector<int>& seen) {
        return testing::Value(seen, NearColor(two[0], two[1], two[2]));
    }));
}

// The title as a player meets it, with nothing and then with two credits
// in: each message on a line of its own (the credit-change flashes unseen
// until a change plays them), the start prompt only once a credit is in, and
// the credit label just left of the count at the bottom right.
// The same board on the cabinet's own 1280 x 768 screen.
class TitleCreditGLTest : public CreditCountGLTest {
protected:
    TitleCreditGLTest() { SetWindowSize(1280, 768); }
};

TEST_F(TitleCreditGLTest, TheTitlesMessagesStandApartAndTheCountBesideItsLabel) {
    ASSERT_NO_FATAL_FAILURE(Boot(1280, 768));
    const auto read = [&](int x, int y, int w, int h) { return ReadTitleText(x, y, w, h); };
    const auto labelGround = [](const std::vector<int>& c) { return c[2] >= 200 && c[0] <= 40; };
    ASSERT_NO_FATAL_FAILURE(ShowTheTitle());
    // Nothing in: the marker and the two cost lines, none over another;
    // the middle of the screen under the logo holds no flash.
    const std::string none = read(880, 580, 400, 142);
    // The cost lines say what each game costs in all: one credit for
    // versus, two for the story.
    EXPECT_THAT(none, testing::HasSubstr("INSERT COIN"));
    EXPECT_THAT(none, testing::HasSubstr("1 CREDIT FOR VERSUS"));
    EXPECT_THAT(none, testing::HasSubstr("2 CREDITS FOR STORY"));
    EXPECT_THAT(none, testing::Not(testing::HasSubstr("PRESS")));
    const std::string middle = read(440, 450, 400, 130);
    EXPECT_THAT(middle, testing::Not(testing::HasSubstr("CREDIT")));
    EXPECT_THAT(middle, testing::Not(testing::HasSubstr("COIN")));
    EXPECT_TRUE(AreaHolds(990, 735, 1080, 750, labelGround));
    EndFrame();
    // One credit: versus may start, the story wants one more.
    ASSERT_NO_FATAL_FAILURE(CreditsOnTheTitle(1));
    const std::string one = read(880, 580, 400, 142);
    EXPECT_THAT(one, testing::HasSubstr("PRESS START"));
    EXPECT_THAT(one, testing::HasSubstr("1 MORE CREDIT FOR STORY"));
    EXPECT_THAT(one, testing::Not(testing::HasSubstr("VERSUS")));
    EndFrame();
    // Two credits: the prompt, the story paid for, the label still beside
    // the count.
    ASSERT_NO_FATAL_FAILURE(TwoCreditsOnTheTitle());
    const std::string paid = read(880, 580, 400, 142);
    EXPECT_THAT(paid, testing::HasSubstr("PRESS START"));
    EXPECT_THAT(paid, testing::HasSubstr("STORY OK"));
    EXPECT_TRUE(AreaHolds(990, 735, 1080, 750, labelGround));
    const uint8_t* two = kSampleCreditDigitRgb[2];
    EXPECT_TRUE(AreaHolds(1138, 736, 1150, 748, [&](const std::vector<int>& seen) {
        return testing::Value(seen, NearColor(two[0], two[1], two[2]));
    }));
    EndFrame();
}

// The same title on a 4:3 screen (the VGA layout, an export board, the
// banks' 4:3 variants): the logo centred below the frame, each message on a
// line of its own clear of the logo, the start prompt only once a credit is
// in, and the label beside the count that the display halves into place.
TEST_F(CreditCountGLTest, TheTitleOnA4To3ScreenStandsCentredWithTheCountBesideItsLabel) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    const auto read = [&](int x, int y, int w, int h) { return ReadTitleText(x, y, w, h); };
    const auto labelGround = [](const std::vector<int>& c) { return c[2] >= 200 && c[0] <= 40; };
    const auto orange = [](const std::vector<int>& c) { return c[0] >= 200 && c[2] <= 40; };
    ASSERT_NO_FATAL_FAILURE(ShowTheTitle());
    // The logo as far from the left edge as from the right, all on screen.
    int left = -1, right = -1;
    for (int x = 0; x < 640; ++x) {
        if (!orange(Pixel(x, 130))) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0);
    EXPECT_NEAR(left, 639 - right, 4) << left << " to " << right;
    EXPECT_THAT(Pixel(320, 20), NearColor(6, 6, 6));
    const std::string none = read(230, 300, 410, 112);
    EXPECT_THAT(none, testing::HasSubstr("INSERT COIN"));
    EXPECT_THAT(none, testing::HasSubstr("FOR VERSUS"));
    EXPECT_THAT(none, testing::HasSubstr("FOR STORY"));
    EXPECT_THAT(none, testing::Not(testing::HasSubstr("PRESS")));
    const std::string logo = read(100, 110, 440, 170);
    EXPECT_THAT(logo, testing::Not(testing::HasSubstr("CREDIT")));
    EXPECT_THAT(logo, testing::Not(testing::HasSubstr("COIN")));
    EXPECT_TRUE(AreaHolds(430, 458, 530, 470, labelGround));
    EndFrame();
    ASSERT_NO_FATAL_FAILURE(TwoCreditsOnTheTitle());
    EXPECT_THAT(read(230, 300, 410, 112), testing::HasSubstr("PRESS START"));
    EXPECT_TRUE(AreaHolds(430, 458, 530, 470, labelGround));
    const uint8_t* two = kSampleCreditDigitRgb[2];
    EXPECT_TRUE(AreaHolds(572, 458, 584, 470, [&](const std::vector<int>& seen) {
        return testing::Value(seen, NearColor(two[0], two[1], two[2]));
    }));
    EndFrame();
}

// The logo's two board-identifier lines read as their words: the glyphs of
// bank 90 stand for their characters, ten pixels apart in the 640 x 480
// layout.
TEST_F(CreditCountGLTest, TheLogosBoardIdLinesRead) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    constexpr char kSerial[] = "A7K2-9XW3-PR5T-H";
    std::memcpy(BoardIoGetState()->boardRecord.serial, kSerial, sizeof BoardIoGetState()->boardRecord.serial);
    CDataBank::Request("board id test", 167);
    m_Root->SetTable(kScenes, 2);
    m_Root->RequestScene(ROOT_SCENE_ATTRACT);
    TAdvtsCtrl* ctrl = nullptr;
    for (int f = 0; f < 1000 && !(ctrl && ctrl->GetState() == ADVTS_STATE_LOGO); ++f) {
        BoardFrame();
        AttractDrawGLTest::Frame();
        EndFrame();
        ctrl = TAdvtsCtrl::GetRunning();
    }
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_LOGO);
    for (int i = 0; i < 40; ++i) {
        BoardFrame();
        AttractDrawGLTest::Frame();
        EndFrame();
    }
    BoardFrame();
    AttractDrawGLTest::Frame();
    testkit::OcrOptions line;
    line.pageMode = 7;
    line.allowed = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ- ";
    line.threshold = 150;
    std::string main, base;
    const std::vector<uint32_t> window = WindowRgb();
    ASSERT_TRUE(testkit::OcrRegion(window, WindowWidth(), 180, 285, 360, 15, line, &main)) << main;
    ASSERT_TRUE(testkit::OcrRegion(window, WindowWidth(), 180, 300, 360, 20, line, &base)) << base;
    EndFrame();
    EXPECT_EQ(testkit::OcrNormalize(main), std::string("MAIN BD ID ") + kSerial) << "raw: " << main;
    EXPECT_EQ(testkit::OcrNormalize(base).rfind("BASE BD ID", 0), 0u) << "raw: " << base;
}

// The explanation demo's loader on the sample banks 189 and 192: the morph
// model, its morph motion and target are taken and bound, and the model
// drawn on layer 4 swells from morph frame 0 to the morph's last frame.
TEST_F(AttractDrawGLTest, TheExplanationLoaderBindsTheMorphModelOfBank192) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(189));
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(192));
    xgTextureSystemFlushUploads();
    CAdvtsGameExpRes res;
    res.captions = new CSprLayoutSet;
    auto* load = GameTaskCreate<TAdvtsGameExpLoad>(m_Root, &res);
    ASSERT_NE(load, nullptr);
    testing::internal::CaptureStderr();
    for (int f = 0; f < 4 && !(load->GetStatus() & GAME_TASK_FINISHED); ++f) m_Stepper.Step();
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(load->GetStatus() & GAME_TASK_FINISHED);
    EXPECT_EQ(printed.find("holds no morph model"), std::string::npos) << printed;
    auto* object = dynamic_cast<XgObject*>(res.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, CDataBank::GetModel(192, 0));
    ASSERT_NE(dynamic_cast<XgMorphMotion*>(res.morphMotion), nullptr);
    ASSERT_NE(dynamic_cast<XgMorphTarget*>(res.morphTarget), nullptr);
    EXPECT_EQ(object->block.morphMotion, res.morphMotion);

    // The body's box (half size 0.5) grows to 0.75: a point 0.65 right of
    // its middle is covered only at the end.
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    ASSERT_NE(camera, nullptr);
    xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 10.0f);
    xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
    CRenderLayerMgr::ResetMainBuffers();
    const auto drawn = [&](float frame) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        xgObjectSetMorphFrame(object, frame);
        xgMatrix m;
        xgMatrixIdentity(&m);
        xgEnvSetMatrix(env, &m);
        xgObjectDraw(object);
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        return PixelAt(xgVec3{0.65f, 0.0f, 0.0f, 1.0f});
    };
    EXPECT_THAT(drawn(0.0f), NearColor(0, 0, 0));
    EXPECT_THAT(drawn(kSampleExplanationMorphFrames), testing::Not(NearColor(0, 0, 0)));
    EXPECT_THAT(drawn(0.0f), NearColor(0, 0, 0));
    load->Kill();
}

}  // namespace
