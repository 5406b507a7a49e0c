// The movie task under the test's own Xvfb: layer 13 shows the frame the
// task reports, the quad by screen mode and layout, Begin, run levels,
// the end of play with and without a frame count, and bad files; the
// player's own draw of planar and RGBA pictures, luminance keys, and its
// on-screen overlays.
#include <climits>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_task.h"
#include "game/app_frame_timer.h"
#include "game/game_task.h"
#include "game/movie_task.h"
#include "game/screens/advts_scenes.h"
#include "media/ar_system.h"
#include "media/ko_adx_system.h"
#include "media/ml_sfd.h"
#include "media/ml_sfd_player.h"
#include "tests/support/temp_dirs.h"
#include "tools/movie_writer.h"
#include "game/app_screen.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_debug_text.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"
#include "media/ko_adx_file.h"

namespace {

int64_t g_Now = 0;
int64_t TestClock() { return g_Now; }

class RootTask : public CGameTask {
public:
    explicit RootTask(KoTaskSystem* system) : CGameTask(system) {}
};

// A GL window of the screen mode's size on the test's own Xvfb, the
// graphics library and the render layers on it (as the root scene binds
// them), the file server with "fsys+" and "shader+", the ADX system, the
// movie system on a clock the test steps, and the movie task under a root.
class MovieGLTest : public testing::Test {
protected:
    explicit MovieGLTest(int32_t mode = 0) : m_Mode(mode) { AppGetScreenSizeOf(&m_Width, &m_Height, mode); }

    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(m_Width, m_Height, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        AppInitScreen(0, nullptr, m_Mode, static_cast<uint32_t>(m_Width));
        testkit::GraphicsSessionOptions options;
        options.width = m_Width;
        options.height = m_Height;
        options.display = m_Gl.display;
        options.drawable = m_Gl.window;
        options.context = m_Gl.context;
        m_Session = new testkit::GraphicsSession(options);
        ASSERT_TRUE(m_Session->Ok());
        xggldInit(m_Width, m_Height);
        CRenderLayerMgr::Create();
        CCameraMgr::Create();
        for (int32_t layer : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15}) {
            CCameraMgr::Bind(CRenderLayerMgr::GetEnv(layer), layer);
        }
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        KoAdxFileInstall();
        ASSERT_EQ(KoFileServerAssign("fsys+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_ADX), 1);
        ASSERT_EQ(KoFileServerAssign("shader+", KOFS_DEVICE_HOST, "../fs/shader/", KOFS_MODE_ADX), 1);
        const ArSystemConfig base = {0, 0};
        ASSERT_EQ(ArSystemInit(&base), 1);
        KoAdxConfig config{};
        config.maxOpenFile = 16;
        ASSERT_EQ(KoAdxSystemInit(&config, 1), 1);
        ASSERT_TRUE(ToolWriteYuvComposeShader(m_Dirs.Fs() + "/shader"));
        ASSERT_EQ(MlSfdSystemCreate(60.0f, 1), 1);
        g_Now = 0;
        SfdSetClock(TestClock);
        AppResetRunLevel();
        m_System = new KoTaskSystem;
        m_Root = new RootTask(m_System);
        m_Task = TMovieTask::Create(m_Root);
        ASSERT_NE(m_Task, nullptr);
    }
    void TearDown() override {
        delete m_System;  // the task releases its rows
        EXPECT_EQ(TMovieTask::Get(), nullptr);
        MlSfdSystemUpdate();
        MlSfdSystemDestroy();
        ReleaseYuvComposeShader();
        SfdSetClock(nullptr);
        AppResetRunLevel();
        TMovieTask::SetVolumeLevel(0);
        KoAdxSystemFinish();
        ArSystemFinish();
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        CRenderLayerMgr::Destroy();
        CCameraMgr::Destroy();
        delete m_Session;
        m_Gl.Close();
        xgGLTable = m_Saved;
        AppInitScreen(0, nullptr, 0, 320);
    }

    // The pixel at (x, y) from the top-left corner of the window.
    std::vector<int> Pixel(int x, int y) const {
        uint8_t rgba[4] = {};
        glFinish();
        glReadPixels(x, m_Height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    void ClearWindow(float r, float g, float b) const {
        glViewport(0, 0, m_Width, m_Height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void WriteMovie(int32_t index, int32_t frames, bool count = true, int32_t first = 0) {
        ToolMovieOptions o;
        o.width = m_Width;
        o.height = m_Height;
        o.frames = frames;
        o.frameCount = count;
        o.firstFrame = first;
        o.audio = false;
        std::vector<uint8_t> movie;
        ASSERT_TRUE(ToolWriteMovie(o, &movie));
        ASSERT_TRUE(
            testkit::WriteFile(m_Dirs.Fs() + "/sofdec/" + kMovieFiles[index], std::string(movie.begin(), movie.end())));
    }

    // One game frame: the task's Main and Draw, the layers' render, the
    // movie step, the service rounds and the frame end; usec of play clock.
    void Frame(int64_t usec = 16667) {
        g_Now += usec;
        ClearWindow(0.3f, 0.3f, 0.3f);
        CRenderLayerMgr::Clear(-1);
        m_System->ExecMain();
        m_System->ExecDraw();
        CRenderLayerMgr::Render(-1);
        MlSfdSystemUpdate();
        for (int i = 0; i < 6; ++i) {
            KoFileServerUpdate();
            KoAdxExecServer();
        }
        xgEnvResetAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // Frames without clock until row 0 shows its first picture.
    bool WaitPicture() {
        for (int i = 0; i < 500; ++i) {
            if (TMovieTask::GetFrame(0) >= 0.0f) return true;
            Frame(0);
        }
        return false;
    }

    // Renders the current state once more and reads the number the picture
    // shows.
    int32_t ShownNumber() {
        ClearWindow(0.3f, 0.3f, 0.3f);
        CRenderLayerMgr::Clear(-1);
        m_System->ExecDraw();
        CRenderLayerMgr::Render(-1);
        const int32_t n =
            ToolMovieReadNumber(m_Width, m_Height, [this](int32_t x, int32_t y) { return Pixel(x, y)[0]; });
        xgEnvResetAll();
        return n;
    }

    int32_t m_Mode;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    testkit::GraphicsSession* m_Session = nullptr;
    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX];
    KoTaskSystem* m_System = nullptr;
    RootTask* m_Root = nullptr;
    TMovieTask* m_Task = nullptr;
};

using MovieTaskGLTest = MovieGLTest;

TEST_F(MovieTaskGLTest, LayerThirteenShowsTheReportedFrame) {
    WriteMovie(2, 40);
    TMovieTask::Play(0, 2, 0, 0);
    TMovieTask::Begin(0);
    EXPECT_EQ(TMovieTask::GetFrameCount(0), -1.0f);  // state 1
    ASSERT_TRUE(WaitPicture());
    EXPECT_EQ(m_Task->GetRow(0).state, 3);
    EXPECT_EQ(TMovieTask::GetFrameCount(0), 40.0f);
    std::vector<int32_t> seen;
    for (int i = 0; i < 20; ++i) {
        Frame();
        const int32_t reported = static_cast<int32_t>(TMovieTask::GetFrame(0));
        EXPECT_EQ(ShownNumber(), reported) << i;
        seen.push_back(reported);
    }
    EXPECT_GE(seen.back(), 5);  // 20 frames of 1/60 s: about ten movie frames
    // The red band and its colour through the three planes.
    ClearWindow(0.3f, 0.3f, 0.3f);
    CRenderLayerMgr::Clear(-1);
    m_System->ExecDraw();
    CRenderLayerMgr::Render(-1);
    const std::vector<int> red = Pixel(m_Width / 2, m_Height - 10);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 50);
    EXPECT_LT(red[2], 50);
    xgEnvResetAll();
}

TEST_F(MovieTaskGLTest, BeginBeforePlayDoesNothingAndStateTwoHolds) {
    WriteMovie(0, 20);
    TMovieTask::Begin(0);
    TMovieTask::Play(0, 0, 0, 0);
    for (int i = 0; i < 100 && m_Task->GetRow(0).state != 2; ++i) Frame();
    EXPECT_EQ(m_Task->GetRow(0).state, 2);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(m_Task->GetRow(0).state, 2);
    EXPECT_EQ(TMovieTask::IsPlaying(0), 1);
    EXPECT_EQ(TMovieTask::GetFrameCount(0), -1.0f);
    EXPECT_EQ(TMovieTask::GetFrame(0), -1.0f);
    TMovieTask::Begin(0);
    ASSERT_TRUE(WaitPicture());
    EXPECT_EQ(TMovieTask::GetFrame(0), 0.0f);  // held on its first frame until now
}

TEST_F(MovieTaskGLTest, VolumeLevelAppliesAtTheNextStartOnly) {
    WriteMovie(0, 60);
    TMovieTask::SetVolumeLevel(2);
    TMovieTask::Play(0, 0, 0, 0);
    TMovieTask::Begin(0);
    ASSERT_TRUE(WaitPicture());
    MlSfdPlayer* player = m_Task->GetRow(0).player;
    EXPECT_EQ(player->GetVolume(), -120);
    TMovieTask::SetVolumeLevel(4);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(player->GetVolume(), -120);  // the running movie keeps its level
    TMovieTask::Play(0, 0, 0, 0);
    TMovieTask::Begin(0);
    ASSERT_TRUE(WaitPicture());
    EXPECT_EQ(m_Task->GetRow(0).player->GetVolume(), -960);
}

TEST_F(MovieTaskGLTest, RunLevelHoldsThePictureUntilItDrops) {
    WriteMovie(6, 120);
    TMovieTask::Play(0, 6, 0, 0);
    TMovieTask::Begin(0);
    ASSERT_TRUE(WaitPicture());
    for (int i = 0; i < 6; ++i) Frame();
    AppPushRunLevel(1);
    Frame();
    const float held = TMovieTask::GetFrame(0);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(TMovieTask::GetFrame(0), held);
    EXPECT_EQ(ShownNumber(), static_cast<int32_t>(held));
    AppPopRunLevel();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GT(TMovieTask::GetFrame(0), held);
    // The task's own pause holds it too.
    TMovieTask::SetPause(0, 1);
    Frame();
    const float paused = TMovieTask::GetFrame(0);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(TMovieTask::GetFrame(0), paused);
}

TEST_F(MovieTaskGLTest, PlayEndsByFrameCountOrByThirtyFramesWithoutOne) {
    struct Case {
        bool count;
        int32_t frames;
        float lastLow, lastHigh;
    };
    // Without a count the end comes by the play time (30 movie frames), and
    // the frame shown then is at most the 31st (fewer when decoding lags).
    for (const Case& c : {Case{true, 24, 23.0f, 23.0f}, Case{false, 90, 0.0f, 31.0f}}) {
        WriteMovie(3, c.frames, c.count);
        TMovieTask::Play(0, 3, 0, 0);
        TMovieTask::Begin(0);
        ASSERT_TRUE(WaitPicture());
        float last = -1.0f;
        int frames = 0;
        while (TMovieTask::IsPlaying(0) && frames < 400) {
            last = TMovieTask::GetFrame(0);
            Frame();
            ++frames;
        }
        EXPECT_EQ(TMovieTask::IsPlaying(0), 0) << c.count;
        const float at = TMovieTask::GetFrame(0);
        EXPECT_GE(at, c.lastLow) << c.count << " last " << last;
        EXPECT_LE(at, c.lastHigh) << c.count;
        if (!c.count) {
            EXPECT_GE(m_Task->GetRow(0).elapsed, 30.0f);
            EXPECT_LT(m_Task->GetRow(0).elapsed, 31.0f);
        }
        TMovieTask::Release(0);
        EXPECT_EQ(TMovieTask::IsPlaying(0), 0);
        Frame();
    }
}

TEST_F(MovieTaskGLTest, APlayListRunsOnToItsLastEntry) {
    WriteMovie(2, 12, true, 0);
    WriteMovie(3, 12, true, 100);
    TMovieTask::Play(0, 2, 0, 0);
    ASSERT_EQ(TMovieTask::Entry(0, 3), 1);
    TMovieTask::Begin(0);
    ASSERT_TRUE(WaitPicture());
    std::vector<int32_t> seen;  // file seen, frame within it
    int frames = 0;
    while (TMovieTask::IsPlaying(0) && frames < 400) {
        Frame();
        ++frames;
        if (TMovieTask::IsPlaying(0)) seen.push_back(m_Task->GetRow(0).fileSeen * 1000 + TMovieTask::GetFrame(0));
    }
    EXPECT_EQ(TMovieTask::IsPlaying(0), 0);
    ASSERT_FALSE(seen.empty());
    // The first file's last frame did not end the play; the second's did.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int32_t v) { return v >= 10 && v < 1000; }));
    EXPECT_EQ(seen.back() / 1000, 1);
    EXPECT_EQ(TMovieTask::GetFrame(0), 11.0f);
    EXPECT_EQ(ShownNumber(), 111);
}

TEST_F(MovieTaskGLTest, QuadByScreenModeAndLayout) {
    // Screen mode 0 here (320 x 240): m of the layouts from overflow and bar.
    const float overflow = (960.0f - m_Height * 1280.0f / m_Width) / 2.0f;
    const float bar = m_Width / 1280.0f * 120.0f * 0.5f;
    EXPECT_FLOAT_EQ(m_Task->GetOverflow(), overflow);
    EXPECT_FLOAT_EQ(m_Task->GetBar(), bar);
    WriteMovie(7, 10);
    for (auto [layout, m] : {std::pair{0, 0.0f}, {1, overflow}, {2, overflow - bar}, {5, overflow - bar}}) {
        TMovieTask::Play(1, 7, 1, layout);
        const auto& q = m_Task->GetRow(1).quad;
        EXPECT_FLOAT_EQ(q[0].y, -m) << layout;
        EXPECT_FLOAT_EQ(q[3].x, static_cast<float>(m_Width));
        EXPECT_FLOAT_EQ(q[3].y, m_Height + m) << layout;
        EXPECT_EQ(q[1].u, 1.0f);
        EXPECT_EQ(q[2].v, 1.0f);
        EXPECT_EQ(q[0].z, -2.0f);
    }
    EXPECT_EQ(m_Task->GetRow(1).loop, 1);
    // Screen mode 1: 640 x 384 between black bars, whatever the layout.
    ASSERT_EQ(AppSetScreenMode(1), 1);
    AppTakeScreenModeChange();
    for (int32_t layout : {0, 1, 2}) {
        TMovieTask::Play(1, 7, 0, layout);
        const auto& q = m_Task->GetRow(1).quad;
        EXPECT_EQ(q[0].x, 0.0f);
        EXPECT_EQ(q[0].y, 48.0f);
        EXPECT_EQ(q[3].x, 640.0f);
        EXPECT_EQ(q[3].y, 432.0f);
    }
    AppInitScreen(0, nullptr, 0, m_Width);
}

TEST_F(MovieTaskGLTest, BadFilesKeepTheRowWithoutPicture) {
    std::vector<uint8_t> good;
    ToolMovieOptions o;
    o.frames = 10;
    ASSERT_TRUE(ToolWriteMovie(o, &good));
    std::vector<uint8_t> garbled = good;
    for (size_t i = SFD_HEADER_MIN_BYTES; i < garbled.size(); ++i) garbled[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<std::vector<uint8_t>> files = {
        std::vector<uint8_t>(good.begin(), good.begin() + SFD_HEADER_MIN_BYTES),  // header only
        std::vector<uint8_t>(good.begin(), good.begin() + 16),                    // truncated header
        garbled,
    };
    for (size_t k = 0; k < files.size(); ++k) {
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/sofdec/" + kMovieFiles[4],
                                       std::string(files[k].begin(), files[k].end())));
        TMovieTask::Play(0, 4, 0, 0);
        TMovieTask::Begin(0);
        for (int i = 0; i < 60; ++i) Frame();
        EXPECT_EQ(TMovieTask::GetFrame(0), -1.0f) << k;
        EXPECT_EQ(TMovieTask::IsPlaying(0), 1) << k;  // callers bound their wait
        TMovieTask::Release(0);
    }
    // A missing file: the same.
    TMovieTask::Play(0, 5, 0, 0);
    TMovieTask::Begin(0);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(TMovieTask::GetFrame(0), -1.0f);
    EXPECT_EQ(TMovieTask::IsPlaying(0), 1);
}

// The attract's movie scene waits for its movie's end; a movie file that is
// missing keeps its row "playing" without a picture, and the scene gives up
// on it after five seconds so that the attract loop goes on. A movie that
// shows its frames plays to its end.
TEST_F(MovieTaskGLTest, TheAttractMovieSceneGoesOnWithoutAMissingMovie) {
    auto* scene = static_cast<TAdvtsMovie*>(TAdvtsMovie::Create(m_Root));
    ASSERT_NE(scene, nullptr);
    for (int i = 0; i < 250; ++i) Frame();
    EXPECT_EQ(TMovieTask::IsPlaying(0), 1);
    EXPECT_EQ(scene->GetState(), 1) << "still waiting after four seconds";
    for (int i = 0; i < 60 && scene->GetState() == 1; ++i) Frame();
    EXPECT_EQ(scene->GetState(), 2);
    EXPECT_NE(scene->GetStatus() & GAME_TASK_FINISHED, 0u);
    scene->Kill();
    Frame();

    WriteMovie(0, 400);  // the home board's movie
    WriteMovie(1, 400);  // the export board's
    scene = static_cast<TAdvtsMovie*>(TAdvtsMovie::Create(m_Root));
    ASSERT_NE(scene, nullptr);
    for (int i = 0; i < 360; ++i) Frame();
    EXPECT_EQ(scene->GetState(), 1) << "a movie showing its frames plays on";
    EXPECT_GT(TMovieTask::GetFrame(0), 150.0f);
    scene->Kill();
    Frame();
}

TEST_F(MovieTaskGLTest, EntryAppendsUpToSixteenAndOutOfRangeIsIgnored) {
    WriteMovie(2, 10);
    EXPECT_EQ(TMovieTask::Entry(0, 2), 0);  // no player
    TMovieTask::Play(0, 2, 0, 0);
    for (int i = 1; i < MOVIE_LIST_MAX; ++i) EXPECT_EQ(TMovieTask::Entry(0, 2), 1) << i;
    EXPECT_EQ(TMovieTask::Entry(0, 2), 0);
    EXPECT_EQ(m_Task->GetRow(0).listCount, MOVIE_LIST_MAX);
    TMovieTask::Play(2, 0, 0, 0);
    TMovieTask::Play(0, 9, 0, 0);
    EXPECT_EQ(m_Task->GetRow(0).listCount, MOVIE_LIST_MAX);  // unchanged
    EXPECT_EQ(TMovieTask::IsPlaying(-1), 0);
    EXPECT_EQ(TMovieTask::GetFrame(2), -1.0f);
    for (auto [level, volume] : {std::pair{1, -60}, {7, -60}, {2, -120}, {3, -150}, {4, -960}, {0, 0}}) {
        TMovieTask::SetVolumeLevel(level);
        EXPECT_EQ(TMovieTask::GetVolumeLevel(), volume) << level;
    }
}

TEST_F(MovieTaskGLTest, PlayerDrawShowsTheLuminanceAtItsPlace) {
    WriteMovie(8, 10, true, 0xA5);
    auto* p = new MlSfdPlayer("fsys+/sofdec", kMovieFiles[8]);
    p->SetPlanar(1);
    ASSERT_EQ(p->Prepare(), 1);
    for (int i = 0; i < 20 && p->IsPending(); ++i) Frame(0);
    const MlSfdStartParam start{31457280, 5, 1, 17, SFD_BUFFER_YCC420_PLANE, 0, 0, 0, 0, 0};
    ASSERT_EQ(p->Start(&start, 0), 1);
    for (int i = 0; i < 200 && !p->HasFrame(); ++i) Frame(0);
    ASSERT_TRUE(p->HasFrame());
    EXPECT_EQ(p->GetSortGroup(), 127);
    EXPECT_EQ(p->GetColor(4), -1);
    p->SetEnv(CRenderLayerMgr::GetEnv(13));
    p->SetPosition(0.0f, 0.0f, -2.0f, 1.0f);
    p->SetWidth(static_cast<float>(m_Width));
    p->SetHeight(static_cast<float>(m_Height));
    ClearWindow(0.3f, 0.3f, 0.3f);
    CRenderLayerMgr::Clear(-1);
    p->Draw();
    CRenderLayerMgr::Render(-1);
    // The luminance alone, as grey: the blocks of 0xA5 and a grey band.
    EXPECT_EQ(ToolMovieReadNumber(m_Width, m_Height, [this](int32_t x, int32_t y) { return Pixel(x, y)[0]; }), 0xA5);
    const std::vector<int> band = Pixel(m_Width / 2, m_Height - 10);
    EXPECT_NEAR(band[0], band[2], 2);
    xgEnvResetAll();
    EXPECT_EQ(p->SetLuminanceKey(10, 200, 0), 0);  // not mode 49
    p->Release();
    MlSfdSystemUpdate();
}

// A player of movie 8 (first frame 0xA5: blocks 0, 2, 5 and 7 white, the
// others black, over a red band) started with the composition mode and,
// before its first frame, the luminance key; drawn full screen on layer 13
// over a grey window.
class MoviePlayerGLTest : public MovieGLTest {
protected:
    struct Key {
        int32_t in, out, key;
    };
    MlSfdPlayer* StartPlayer(int32_t compoMode, int32_t planar, const Key* key, int32_t* keyResult) {
        auto* p = new MlSfdPlayer("fsys+/sofdec", kMovieFiles[8]);
        p->SetPlanar(planar);
        EXPECT_EQ(p->Prepare(), 1);
        for (int i = 0; i < 20 && p->IsPending(); ++i) Frame(0);
        const MlSfdStartParam start{31457280, 5, 1, compoMode, SFD_BUFFER_YCC420_PLANE, 0, 0, 0, 0, 0};
        EXPECT_EQ(p->Start(&start, 0), 1);
        if (key) *keyResult = p->SetLuminanceKey(key->in, key->out, key->key);
        for (int i = 0; i < 200 && !p->HasFrame(); ++i) Frame(0);
        EXPECT_TRUE(p->HasFrame());
        p->SetEnv(CRenderLayerMgr::GetEnv(13));
        p->SetPosition(0.0f, 0.0f, -2.0f, 1.0f);
        p->SetWidth(static_cast<float>(m_Width));
        p->SetHeight(static_cast<float>(m_Height));
        return p;
    }
    void DrawPlayer(MlSfdPlayer* p) {
        ClearWindow(0.3f, 0.3f, 0.3f);
        CRenderLayerMgr::Clear(-1);
        p->Draw();
        CRenderLayerMgr::Render(-1);
    }
    // Centres of block 0 (white) and block 1 (black), and the band.
    std::vector<int> White() const { return Pixel(m_Width / 8, m_Height * 3 / 32); }
    std::vector<int> Black() const { return Pixel(m_Width * 3 / 8, m_Height * 3 / 32); }
    std::vector<int> Band() const { return Pixel(m_Width / 2, m_Height - 10); }
};

TEST_F(MoviePlayerGLTest, RgbaPicturesAreComposedAndALuminanceKeyLetsTheBackgroundThrough) {
    WriteMovie(8, 10, true, 0xA5);
    constexpr int kGrey = 76;  // the window behind the picture
    struct Case {
        const char* name;
        int32_t compoMode;
        Key key;
        int32_t keyResult;  // of SetLuminanceKey
        int white, black;   // expected red channel at the blocks
        int band;           // and at the red band
    };
    const Case cases[] = {
        {"opaque", 17, {40, 60, 0}, 0, 255, 0, 240},  // no key outside mode 49
        {"black key", 49, {40, 60, 0}, 1, 255, kGrey, 240},
        {"white key", 49, {40, 60, 1}, 1, kGrey, 0, 240},
        {"hard black key", 49, {60, 0, 0}, 1, 255, kGrey, 240},  // out below in: one edge at in
        // in 0 and out 255: alpha follows the luminance, so black (near 16)
        // lets nearly all of the grey through, and the red band (near 81)
        // two thirds of it.
        {"limits", 49, {-7, 900, 0}, 1, 255, kGrey, 133},
        {"bad key", 49, {40, 60, 2}, 0, 255, 0, 240},  // refused: the default key stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = -1;
        MlSfdPlayer* p = StartPlayer(c.compoMode, 0, &c.key, &result);
        EXPECT_EQ(result, c.keyResult);
        DrawPlayer(p);
        EXPECT_NEAR(White()[0], c.white, 30);
        EXPECT_NEAR(Black()[0], c.black, 30);
        const std::vector<int> band = Band();
        EXPECT_NEAR(band[0], c.band, 30);
        EXPECT_LT(band[1], 60);
        xgEnvResetAll();
        p->Release();
        MlSfdSystemUpdate();
    }
}

// The three overlays print their lines at their cells and show over the
// frame.
TEST_F(MoviePlayerGLTest, OverlaysPrintStatusFrameAndDrawSettings) {
    WriteMovie(8, 10, true, 0xA5);
    ASSERT_EQ(xgDebugPrintIsOn(), 1);
    const Key key{40, 60, 1};
    int32_t result = 0;
    MlSfdPlayer* p = StartPlayer(49, 0, &key, &result);
    ASSERT_EQ(result, 1);
    // Cells of 8 pixels, passed on to the back end's characters.
    xgDebugPrintSetWidth(8);
    xgDebugPrintSetHeight(8);
    xgDebugPrintSetColor(0xFFFFFFFFu);
    const int32_t before = xggldDebugTextCount();
    p->DrawStatus(0, 0);
    p->DrawFrameInfo(30, 0);
    p->DrawSettings(60, 0);
    // The stored characters back as text lines, each with its cell.
    struct Line {
        int column, row;
        std::string text;
    };
    std::vector<Line> lines;
    const XggldDebugVertex* v = xggldDebugTextStore();
    for (int32_t i = before; i < xggldDebugTextCount(); ++i) {
        const int column = static_cast<int>(v[i * 4].x) / 8, row = static_cast<int>(v[i * 4].y) / 8;
        const char c = static_cast<char>(int(v[i * 4].t * 16.0f + 0.5f) * 16 + int(v[i * 4].s * 16.0f + 0.5f));
        // Every line is one row; the next line lies on another.
        if (lines.empty() || lines.back().row != row) lines.push_back({column, row, ""});
        lines.back().text.resize(static_cast<size_t>(column - lines.back().column), ' ');
        lines.back().text += c;
    }
    auto find = [&lines](const std::string& start) -> const Line* {
        for (const Line& l : lines) {
            if (l.text.rfind(start, 0) == 0) return &l;
        }
        return nullptr;
    };
    struct Expected {
        std::string text;
        int column, row;
    };
    const std::string size = std::to_string(m_Width) + " x " + std::to_string(m_Height);
    const std::string wh = "W/H       " + std::to_string(m_Width) + ".0 " + std::to_string(m_Height) + ".0";
    const Expected expected[] = {
        {"STAT      PLAYING", 0, 0},
        {"VOLUME    0", 0, 1},
        {"PAUSE     off", 0, 4},
        {"POOL      ", 0, 5},
        {"TOTAL FRM 10", 0, 9},
        {"COMPO     alpha luminous", 0, 10},
        {"LUMI KEY  in 40 out 60 white", 0, 11},
        {"BUFADR    ", 30, 0},
        {"BUFFMT    YCC 4:2:0 Plane", 30, 1},
        {"SIZE      " + size, 30, 2},
        {"FPS       30.000", 30, 5},
        {"FRM NO    0", 30, 6},
        {"FRM TYPE  PROGRESSIVE", 30, 10},
        {wh, 60, 0},
        {"Z         -2.0", 60, 2},
        {"COL       FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF", 60, 3},
        {"SORT GRP  127", 60, 5},
        {"BLEND MODE 3", 60, 6},
    };
    for (const Expected& e : expected) {
        const Line* l = find(e.text);
        ASSERT_NE(l, nullptr) << e.text << " among " << lines.size()
                              << " lines, the first: " << (lines.empty() ? "" : lines.front().text);
        EXPECT_EQ(l->column, e.column) << e.text;
        EXPECT_EQ(l->row, e.row) << e.text;
    }
    // Drawn over the grey window, the text shows.
    ClearWindow(0.3f, 0.3f, 0.3f);
    xggldDebugTextDraw();
    int lit = 0;
    for (int y = 0; y < 12 * 8; y += 2) {
        for (int x = 0; x < 80 * 8 && x < m_Width; x += 2) lit += Pixel(x, y)[0] > 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 100);
    p->Release();
    MlSfdSystemUpdate();
}

// Screen mode 1 (640 x 480): the picture between black bars of 48 pixels.
class MovieScreenGLTest : public MovieGLTest {
protected:
    MovieScreenGLTest() : MovieGLTest(1) {}
};

TEST_F(MovieScreenGLTest, ModeOnePicturesLieBetweenBlackBars) {
    WriteMovie(0, 30);
    for (int32_t layout : {0, 2}) {
        TMovieTask::Play(0, 0, 0, layout);
        TMovieTask::Begin(0);
        ASSERT_TRUE(WaitPicture());
        ClearWindow(0.3f, 0.3f, 0.3f);
        CRenderLayerMgr::Clear(-1);
        m_System->ExecDraw();
        CRenderLayerMgr::Render(-1);
        // The bars stay black although the picture's shader pass, which binds
        // texture units 4 and 5, was drawn before the backdrop.
        for (int32_t y : {2, 45, 435, 477}) EXPECT_THAT(Pixel(320, y), testing::ElementsAre(0, 0, 0)) << y;
        // Frame 0 inside the bars: its blocks black, its red band at the foot.
        EXPECT_LT(Pixel(40, 60)[0], 40);
        const std::vector<int> red = Pixel(320, 425);
        EXPECT_GT(red[0], 200) << layout;
        EXPECT_LT(red[1], 50);
        xgEnvResetAll();
        TMovieTask::Release(0);
    }
}

}  // namespace
