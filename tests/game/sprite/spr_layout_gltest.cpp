// Sprite parts, layouts and the sequencer's item from a generated bank
// (16 x 16 white quads at x = 10 x item, a list and a white texture) drawn
// under the test's own Xvfb and read back in layer 13.
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/sprite/layout_seq.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "game/sprite/spr_part.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/bank_writer.h"
#include "tools/layout_writer.h"

namespace {

constexpr int32_t kBank = 90;

class SprLayoutGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        ToolBankWriter bank;
        ASSERT_TRUE(ToolAddLayoutScenes(&bank, &desc, 6, 1, 30, true));
        desc.bank = kBank;
        ASSERT_NO_FATAL_FAILURE(LoadBankFile(kBank, bank));
        xgTextureSystemFlushUploads();
        texList = SprNewTexList(kBank, desc.texListItem, desc.imageItem, "test");
        ASSERT_NE(texList, nullptr);
        part.Init();
    }
    void TearDown() override {
        part.Release();
        delete texList;
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    // Draws through the callable, renders every layer, ends the frame.
    template <class F>
    void Frame(F draw) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        draw();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    ToolLayoutSetDesc desc;
    CScneTexList* texList = nullptr;
    CSprPart part;
};

TEST_F(SprLayoutGLTest, PartDrawsOnLayer13WithTheIdentityOrItsMatrix) {
    ASSERT_EQ(part.Create(kBank, texList, 3, 5000), 1);  // the quad at x 30 to 46
    CRenderLayerMgr::Select(4);
    Frame([&] {
        EXPECT_EQ(part.Draw(nullptr), 1);
        EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_2D);
    });
    EXPECT_THAT(Pixel(38, 8), NearColor(255, 255, 255));
    EXPECT_THAT(Pixel(58, 8), NearColor(0, 0, 0));
    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[12] = 100.0f;
    m.m[13] = 50.0f;
    Frame([&] { part.Draw(&m); });
    EXPECT_THAT(Pixel(138, 58), NearColor(255, 255, 255));
    EXPECT_THAT(Pixel(38, 8), NearColor(0, 0, 0));
    part.SetVisible(0);
    Frame([&] { EXPECT_EQ(part.Draw(nullptr), 0); });
    EXPECT_THAT(Pixel(38, 8), NearColor(0, 0, 0));
}

TEST_F(SprLayoutGLTest, LayoutAndSequencerItemDrawTheirScenes) {
    CSprLayout layout;
    ASSERT_EQ(layout.Load(CSprLayout::SInfo{kBank, 5, desc.texListItem, desc.imageItem, 0, -1, 5000, 0}), 1);
    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[13] = 100.0f;
    layout.SetMatrix(&m);
    Frame([&] {
        CRenderLayerMgr::Select(RENDER_LAYER_2D);
        layout.Draw();
    });
    EXPECT_THAT(Pixel(58, 108), NearColor(255, 255, 255));  // item 5 at x 50, moved down 100
    EXPECT_THAT(Pixel(58, 8), NearColor(0, 0, 0));

    // A sequencer over a set of items 0 to 2 shows entry 1 (x 10 to 26) only
    // in its step.
    CSprLayoutSet set;
    const int32_t priorities[3] = {5000, 5000, 5000};
    ASSERT_EQ(set.Load(CSprLayoutSet::SInfo{kBank, 0, 2, desc.texListItem, desc.imageItem, 0, -1, priorities, nullptr,
                                            0, nullptr, 0}),
              1);
    CGameTaskSystem system;
    ApTask* root = new CGameTask(&system);
    testkit::FrameStepper stepper(&system);
    const TLayoutSeq::SStep steps[] = {{-1, 0, 2}, {1, 0, 3}};
    TLayoutSeq* seq = TLayoutSeq::Create(root, set.GetEntries(), steps, 2, 0, set.GetCount());
    ASSERT_NE(seq, nullptr);
    std::vector<bool> shown;
    for (int f = 0; f < 7; ++f) {
        Frame([&] { stepper.Step(); });
        shown.push_back(Pixel(18, 8)[0] > 128);
    }
    // Frames 1-2 the pause, 3-5 entry 1, then nothing.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, true, false, false}));
    EXPECT_TRUE(seq->GetStatus() & GAME_TASK_FINISHED);
}

}  // namespace
