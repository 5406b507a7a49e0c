// The pick through a real camera under the test's own Xvfb, in two screen
// modes: boxes apart on
// screen, registered as mesh targets and drawn solid on the main layer in
// colours made from their keys, are picked at a grid of pixels; every pixel
// well inside one colour (or the background) picks that box (or nothing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "framework/ko_heap.h"
#include "game/app_screen.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_debug_shapes.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

class CollPickGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        CCollShot::OnDestroy();
        m_Camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        ASSERT_NE(m_Camera, nullptr);
        xgCameraSetPositionXYZ(m_Camera, 1.0f, 4.0f, 14.0f);
        xgCameraSetTargetXYZ(m_Camera, 0.0f, 0.0f, 0.0f);
        xgCameraSetUpXYZ(m_Camera, 0.0f, 1.0f, 0.0f);
    }
    void TearDown() override {
        xgEnvResetAll();
        CCollShot::Clear();
        for (void* b : m_Blocks) KoHeapFree(b, 0);
        RenderGLTest::TearDown();
    }

    // A box mesh target between the corners.
    CCollMesh* AddBox(ToolCollPoint min, ToolCollPoint max) {
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox(min, max));
        void* block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(block, bytes.data(), bytes.size());
        m_Blocks.push_back(block);
        CCollMesh* mesh = CCollMesh::Create(static_cast<SCollMesh*>(block), bytes.size());
        CCollShot::Add(mesh);
        return mesh;
    }

    XgCamera* m_Camera = nullptr;
    std::vector<void*> m_Blocks;
};

TEST_F(CollPickGLTest, PicksAgreeWithTheColoursReadBack) {
    struct Box {
        ToolCollPoint min, max;
        uint8_t r, g, b;
    };
    const Box boxes[] = {
        {{-5, -1, -1}, {-3, 1, 1}, 0xFF, 0x00, 0x00},
        {{-1, -2, -2}, {1, 0, 0}, 0x00, 0xFF, 0x00},
        {{3, 0, -3}, {5, 3, 0}, 0x00, 0x00, 0xFF},
        {{-2, 2, -6}, {1, 4, -4}, 0xFF, 0xFF, 0x00},
    };
    std::map<CCollShotTarget*, const Box*> colourOf;
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    for (const Box& b : boxes) {
        colourOf[AddBox(b.min, b.max)] = &b;
        XgBoxRecord record;
        record.min = xgVec3{b.min.x, b.min.y, b.min.z, 1};
        record.max = xgVec3{b.max.x, b.max.y, b.max.z, 1};
        record.color = 0xFF000000u | uint32_t(b.r) << 16 | uint32_t(b.g) << 8 | b.b;
        ASSERT_EQ(xgDrawSolidBoxRecord(&record, 0), 1);
    }
    ClearWindow(0, 0, 0);
    CRenderLayerMgr::Render(RENDER_LAYER_MAIN);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glFinish();
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // The window's mode, then a mode of twice its size over the same view:
    // the pick measures the point against the current mode's screen.
    for (const int32_t mode : {0, 1}) {
        AppSetScreenMode(mode);
        AppTakeScreenModeChange();
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        const float scale = float(width) / float(kWidth);
        ASSERT_EQ(float(height) / float(kHeight), scale);
        SCOPED_TRACE(mode);
        int checked = 0, onBoxes = 0;
        std::map<const Box*, int> seen;
        for (int y = 2; y < kHeight - 2; y += 3) {
            for (int x = 2; x < kWidth - 2; x += 3) {
                const uint32_t c = at(x, y);
                // Only pixels well inside one colour: edges may round either way.
                bool uniform = true;
                for (int dy = -2; dy <= 2 && uniform; ++dy) {
                    for (int dx = -2; dx <= 2 && uniform; ++dx) uniform = at(x + dx, y + dy) == c;
                }
                if (!uniform) continue;
                SShotRecord shot;
                std::memset(&shot, 0, sizeof shot);
                CCollShotTarget* target = nullptr;
                const int picked = CCollShot::PickScreen((float(x) + 0.5f) * scale, (float(y) + 0.5f) * scale, 0,
                                                         m_Camera, &shot, nullptr, &target);
                ++checked;
                if (c == 0) {
                    EXPECT_EQ(picked, 0) << x << "," << y;
                    continue;
                }
                ASSERT_EQ(picked, 1) << x << "," << y << " colour " << std::hex << c;
                const Box* box = colourOf[target];
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(c, uint32_t(box->r) << 16 | uint32_t(box->g) << 8 | box->b) << x << "," << y;
                ++seen[box];
                ++onBoxes;
            }
        }
        EXPECT_GT(checked, 2000);
        EXPECT_GT(onBoxes, 100);
        EXPECT_EQ(seen.size(), 4u);  // every box on screen and picked
    }
    AppSetScreenMode(0);
    AppTakeScreenModeChange();
}

}  // namespace
