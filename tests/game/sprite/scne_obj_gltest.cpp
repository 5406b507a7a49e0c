// A timed sequence of 2D scenes from a generated bank (two scenes, their
// texture list and image) played by TScneSeqTask and read back in layer
// 13: the second entry shows only once its time has come.
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_task.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/sprite/scne_obj.h"
#include "graphics/xg_texture_system.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/scne_writer.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

constexpr int32_t kBank = 161;

// Runs the file server, job queue and data banks from a temporary directory on top of the GL
// fixture.
class ScneObjGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        // The working directory belongs to the whole process, so it is saved here and restored in
        // TearDown. The change must come before the file server is set up, because "data+" is
        // mapped to a path relative to it.
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        CJobQue::Create();
        CDataBank::Create();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
    }
    void TearDown() override {
        AppDestroyFrameTimer();
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        RenderGLTest::TearDown();
    }
    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX];
};

TEST_F(ScneObjGLTest, SequenceShowsTheSecondEntryAfterItsTime) {
    ToolBankWriter bank;
    // Scene 0: a white quad at (20, 20); scene 1: a red one at (100, 20).
    bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(ToolFlatQuadScene(1, 40, 30, 20.0f, 20.0f, 0.0f, 60, 0.0f)));
    ToolScneScene red = ToolFlatQuadScene(1, 40, 30, 100.0f, 20.0f, 0.0f, 60, 0.0f);
    // The four corners get the same colour, which makes the quad plain red.
    for (uint32_t& c : red.layers[0].cells[0].corners) c = ToolRgba(255, 0, 0, 255);
    bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(red));
    ToolScneTexture t;
    t.cells = {ToolScneUvCell{}};
    bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({t}));
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    bank.Add(0, "HTEX", ToolWriteDds(desc, {std::vector<uint32_t>(64, 0xFFFFFFFFu)}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(kBank) + ".bnk",
                                   std::string(bytes.begin(), bytes.end())));
    CDataBank::Request("test", kBank);
    // Works off the queued load at once, so the bank can be checked without running frames.
    CJobQue::Flush();
    ASSERT_TRUE(CDataBank::IsReady(kBank));
    // The image has to be uploaded before the first frame is drawn, or the first pixels read would
    // not show it.
    xgTextureSystemFlushUploads();

    KoTaskSystem system;
    auto* root = new CGameTask(&system);
    TScneSeqTask* seq = GameTaskCreate<TScneSeqTask>(root);
    ASSERT_NE(seq, nullptr);
    const SScneSeqEntry list[] = {{0.0f, 0}, {3.0f, 1}};
    // The numbers after the bank are the image entry (3), the texture list entry (2) and the
    // number of rows. They follow the order of the Add calls above, as do the scene entries 0 and
    // 1 in the list.
    seq->Setup(kBank, 3, 2, 2, list);
    ASSERT_TRUE(seq->GetRes()->IsLoaded());

    std::vector<bool> white, redShown;
    // Each pass is one whole frame: the main step starts what is due, the draw step fills the
    // layers, and Render puts them on screen. The pixels are read before the next pass clears the
    // window.
    for (int frame = 0; frame < 5; ++frame) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        system.ExecMain();
        system.ExecDraw();
        CRenderLayerMgr::Render(-1);
        // The quads cover x 20 to 60 and 100 to 140 and y 20 to 50, so both points are centres.
        // The green test tells red from white.
        white.push_back(Pixel(40, 35)[0] > 200);
        redShown.push_back(Pixel(120, 35)[0] > 200 && Pixel(120, 35)[1] < 50);
        system.ExecFinish();
        system.Reap();
        xgEnvResetAll();
    }
    EXPECT_EQ(white, (std::vector<bool>{true, true, true, true, true}));
    // Entry 1 at time 3 starts in the fourth main step.
    EXPECT_EQ(redShown, (std::vector<bool>{false, false, false, true, true}));
    // This point lies in the gap between the two quads and must keep the clear colour.
    EXPECT_THAT(Pixel(80, 35), NearColor(0, 0, 0));
    // The root goes while the task system it was created on is still alive.
    delete root;
}

}  // namespace
