#pragma once

// A GL window of the test's own Xvfb at the screen of mode 0 (320 x 240, or
// another mode's screen that the test asks for), the graphics library
// started on it, and the render layers with their cameras bound as the root
// scene binds them; on request the sample character banks or other sample
// banks, loaded from the test's own data folder, and the standard shader's
// programs.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/model/chara_model.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shader_flag_tbl.h"
#include "graphics/xg_env.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_view.h"
#include "tests/support/camera_pixel.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_chara.h"
#include "tools/std_shader_writer.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

// The sample fighter of the banks RenderGLTest::LoadSampleCharaBanks loads:
// its three parts, the shadow model (part 0's figure) and the shared bank's
// skeleton. Tests add the morph and material rows they need.
inline SCharaModelDesc SampleFighterDesc() {
    static const int32_t map[SAMPLE_CHARA_NODES] = {0, 1, 2, 3, 4, 5};
    SCharaModelDesc d{};
    for (int i = 0; i < 3; ++i) {
        d.parts[i][0] = SAMPLE_FIGHTER_BANK;
        d.parts[i][1] = i;
    }
    d.rootNode = 0;
    d.yawMeasureNode = 1;
    d.yawCorrectNode = 1;
    d.firstNode = 4;
    d.lastNode = 6;
    d.extraA[0] = d.extraB[0] = SAMPLE_FIGHTER_BANK;
    d.retarget[0] = SAMPLE_SHARED_BANK;
    d.nodeMap = map;
    d.nodeMapLength = SAMPLE_CHARA_NODES;
    d.morphNode = -1;
    return d;
}

class RenderGLTest : public testing::Test {
protected:
    // The default window: the screen of mode 0.
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    // A fixture's constructor may ask for another mode's screen size (for
    // example 640 x 480, mode 1, where the full-screen layouts place their
    // VGA pictures); the window and the screen mode follow it.
    void SetWindowSize(int width, int height) {
        m_Width = width;
        m_Height = height;
    }

    void SetUp() override {
        s_Width = m_Width;
        s_Height = m_Height;
        int32_t mode = -1;
        for (int32_t m = 0; m < APP_SCREEN_MODE_COUNT && mode < 0; ++m) {
            int32_t w = 0, h = 0;
            if (AppGetScreenSizeOf(&w, &h, m) && w == m_Width && h == m_Height) mode = m;
        }
        ASSERT_GE(mode, 0) << "no screen mode of " << m_Width << " x " << m_Height;
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(m_Width, m_Height, testkit::kGlColourDepthStencil));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        AppInitScreen(0, nullptr, mode, static_cast<uint32_t>(m_Width));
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
    }

    void TearDown() override {
        if (m_StdShader) {
            glUseProgramObjectARB(0);
            xgReleaseStdShaders();
            xgFreeStdShaderSource();
            xgSetCompiledShaderMode(m_SavedCompiledMode);
            m_StdShader = false;
        }
        if (m_Banks) {
            CDataBank::ReleaseAll();
            CJobQue::Destroy();
            CDataBank::Destroy();
            KoFileServerDestroy();
            ASSERT_EQ(chdir(m_OldCwd), 0);
        }
        CRenderLayerMgr::Destroy();
        CCameraMgr::Destroy();
        delete m_Session;
        m_Gl.Close();
        xgGLTable = m_Saved;
        s_Width = kWidth;
        s_Height = kHeight;
    }

    // The standard shader's GLSL variants, built as the game's start-up
    // builds them when its compiled-program cache has none: models loaded
    // after this call draw through programs, which sample their textures.
    // Without it models draw with the fixed-function pipeline, whose
    // texturing is off. Put back at TearDown.
    void UseStdShader() {
        const std::string& vertex = ToolStdShaderVertexSource();
        const std::string& fragment = ToolStdShaderFragmentSource();
        ASSERT_EQ(xgSetStdShaderSource(vertex.data(), static_cast<uint32_t>(vertex.size()), fragment.data(),
                                       static_cast<uint32_t>(fragment.size())),
                  0);
        m_StdShader = true;
        m_SavedCompiledMode = xgGetCompiledShaderMode();
        XggldShaderConfig config;
        xggldShaderConfigDefaults(&config);
        ASSERT_EQ(xgSetShaderVariantTable(&config, 512), 0);
        xgSetShaderFlagTable(GetDefaultShaderFlagTbl());
        xgSetCompiledShaderMode(0);
        xgSetStdShaderProgram(nullptr);
    }

    // A colour target's texels (RGBA, bottom row first) and its size.
    static std::vector<uint8_t> ReadColorTarget(XgTextureSurface* target, int* w, int* h) {
        glFinish();
        glBindTexture(GL_TEXTURE_2D, xgTextureGetGLName(target));
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        *w = width;
        *h = height;
        return rgba;
    }

    // The pixel at (x, y) from the top-left corner of the window.
    static std::vector<int> Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glFinish();
        glReadPixels(x, s_Height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    // The whole window, top row first, each pixel 0xRRGGBB (the form the
    // OCR helper reads, tests/support/ocr.h).
    static std::vector<uint32_t> WindowRgb() {
        std::vector<uint8_t> rgba(size_t(s_Width) * size_t(s_Height) * 4);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, s_Width, s_Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> rgb(size_t(s_Width) * size_t(s_Height));
        for (int y = 0; y < s_Height; ++y)
            for (int x = 0; x < s_Width; ++x) {
                const uint8_t* p = &rgba[(size_t(s_Height - 1 - y) * size_t(s_Width) + size_t(x)) * 4];
                rgb[size_t(y) * size_t(s_Width) + size_t(x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        return rgb;
    }
    static int WindowWidth() { return s_Width; }
    // Whether some pixel of the box (x0, y0)-(x1, y1) satisfies `test`
    // ({r, g, b}): a picture that carries words shows its ground colour
    // around them, wherever the strokes fall.
    template <typename Test>
    static bool AreaHolds(int x0, int y0, int x1, int y1, Test test) {
        const std::vector<uint32_t> rgb = WindowRgb();
        for (int y = std::max(y0, 0); y <= std::min(y1, s_Height - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, s_Width - 1); ++x) {
                const uint32_t c = rgb[size_t(y) * size_t(s_Width) + size_t(x)];
                if (test(std::vector<int>{int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)})) return true;
            }
        return false;
    }
    // The pixel at which the main layer's camera shows a world point.
    static std::vector<int> PixelAt(const xgVec3& world) {
        const auto [x, y] = testkit::MainCameraPixel(world, s_Width, s_Height);
        return Pixel(x, y);
    }
    // The pixel at which the main layer's camera shows a world point, read
    // from the main layer's last colour buffer (when it draws off-screen,
    // the window shows it only through a post effect); {-1, -1, -1} when the
    // layer has no buffer.
    static std::vector<int> MainBufferPixelAt(const xgVec3& world) {
        XgTextureSurface* target = CRenderLayerMgr::GetMainColor();
        if (!target) return {-1, -1, -1};
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = ReadColorTarget(target, &w, &h);
        const auto [x, y] = testkit::MainCameraPixel(world, w, h);
        if (x < 0 || y < 0 || x >= w || y >= h) return {-1, -1, -1};
        const uint8_t* texel = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return {texel[0], texel[1], texel[2]};
    }
    static void ClearWindow(float r, float g, float b) {
        glViewport(0, 0, s_Width, s_Height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The test's run folder as the working directory, a file server with
    // "data+" on its "../fs/test/", the job queue and the bank manager, all
    // put back at TearDown; once.
    void StartBanks() {
        if (m_Banks) return;
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        CJobQue::Create();
        CDataBank::Create();
        m_Banks = true;
    }
    // Writes the bank into the test's data folder and loads it.
    void LoadBankFile(int32_t id, const ToolBankWriter& bank) {
        ASSERT_NO_FATAL_FAILURE(StartBanks());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        CDataBank::Request("test", id);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(id));
    }

    // The sample character banks (tools/sample_chara) with GL buffers, loaded
    // from the test's run folder; released at TearDown.
    void LoadSampleCharaBanks() {
        ASSERT_NO_FATAL_FAILURE(StartBanks());
        ToolBankWriter shared, fighter;
        ASSERT_TRUE(ToolSampleCharaBank160(&shared, false));
        ASSERT_TRUE(ToolSampleFighterBank(&fighter, false));
        for (auto [id, bank] : {std::pair{SAMPLE_SHARED_BANK, &shared}, std::pair{SAMPLE_FIGHTER_BANK, &fighter}}) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(bank->Build(&bytes));
            ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                           std::string(bytes.begin(), bytes.end())));
            CDataBank::Request("test", id);
        }
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(SAMPLE_SHARED_BANK));
        ASSERT_TRUE(CDataBank::IsReady(SAMPLE_FIGHTER_BANK));
    }

    // A bank of the sample tree (tools/sample_banks) with its textures and
    // model templates, loaded the same way.
    void LoadSampleBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, true));
        ASSERT_NO_FATAL_FAILURE(LoadBankFile(id, bank));
    }

    // The window of the running test, for the static read-backs.
    static inline int s_Width = kWidth;
    static inline int s_Height = kHeight;

    int m_Width = kWidth;
    int m_Height = kHeight;
    bool m_StdShader = false;
    int32_t m_SavedCompiledMode = 0;
    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
    testkit::GraphicsSession* m_Session = nullptr;
    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX] = {};
    bool m_Banks = false;
};

MATCHER_P3(NearColor, r, g, b, "") {
    const int expected[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (arg[i] < expected[i] - 2 || arg[i] > expected[i] + 2) return false;
    }
    return true;
}
