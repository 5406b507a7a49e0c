// Debug drawing of collision meshes under the test's own Xvfb: wire,
// lifted triangle, normals and bounds queue their lines on layer 4 in their
// colour words, draw in those colours, and leave the layer's colour and
// matrix stack as they were; the body world's outlines draw the same way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_mesh.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_prim_list.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

class CollMeshDrawGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        ASSERT_NE(camera, nullptr);
        xgCameraSetPositionXYZ(camera, 0.0f, 6.0f, 9.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(2.0f, 0));
        m_Size = bytes.size();
        m_Block = KoHeapAlloc(m_Size, 0);
        std::memcpy(m_Block, bytes.data(), m_Size);
        ASSERT_EQ(CollMeshRelocate(Mesh(), m_Size), 1);
        CRenderLayerMgr::Select(RENDER_LAYER_2D);
    }
    void TearDown() override {
        xgEnvResetAll();
        KoHeapFree(m_Block, 0);
        RenderGLTest::TearDown();
    }
    SCollMesh* Mesh() { return static_cast<SCollMesh*>(m_Block); }

    // The lines the last draw queued on layer 4 and their colour words.
    static std::vector<uint32_t> QueuedColors() {
        std::vector<uint32_t> colors;
        XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
        for (int32_t i = 0; i < env->entryCount; ++i) {
            colors.push_back(static_cast<const XgPrimList*>(env->entries[i].callbackData)->color);
        }
        return colors;
    }
    // Renders layer 4 on a black window and counts the pixels of a colour.
    static int RenderAndCount(int r, int g, int b) {
        ClearWindow(0, 0, 0);
        CRenderLayerMgr::Render(RENDER_LAYER_MAIN);
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glFinish();
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (std::abs(pixels[i] - r) <= 3 && std::abs(pixels[i + 1] - g) <= 3 && std::abs(pixels[i + 2] - b) <= 3) {
                ++count;
            }
        }
        xgEnvResetAll();
        return count;
    }

    void* m_Block = nullptr;
    size_t m_Size = 0;
};

TEST_F(CollMeshDrawGLTest, EachDrawQueuesItsLinesInItsColourAndDrawsThem) {
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    const int32_t colorBefore = env->attr->word;
    SCollTransform transform;
    const xgVec3 at{0.5f, 0, 0, 1};
    transform.InitAt(&at);
    struct Case {
        const char* name;
        void (*draw)(SCollMesh*, SCollTransform*);
        size_t lines;
        uint32_t color;
        int r, g, b;
    };
    const Case cases[] = {
        {"wire", [](SCollMesh* m, SCollTransform* t) { CollMeshDrawWire(m, t); }, 6, COLL_MESH_WIRE_COLOR, 0x80, 0x80,
         0xFF},
        {"triangle", [](SCollMesh* m, SCollTransform* t) { CollMeshDrawTriangle(m, 0, 1, t); }, 3,
         COLL_MESH_TRIANGLE_COLOR, 0xFF, 0x80, 0x80},
        {"normals", [](SCollMesh* m, SCollTransform* t) { CollMeshDrawNormals(m, t); }, 2, COLL_MESH_WIRE_COLOR, 0x80,
         0x80, 0xFF},
        {"bounds", [](SCollMesh* m, SCollTransform* t) { CollMeshDrawBounds(m, t); }, 0, COLL_MESH_WIRE_COLOR, 0x80,
         0x80, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw(Mesh(), &transform);
        const std::vector<uint32_t> colors = QueuedColors();
        if (c.lines != 0) {
            EXPECT_EQ(colors.size(), c.lines);
        }
        ASSERT_FALSE(colors.empty());
        for (uint32_t color : colors) EXPECT_EQ(color, c.color);
        // The layer's colour and current layer are back as they were.
        EXPECT_EQ(env->attr->word, colorBefore);
        EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_2D);
        EXPECT_GT(RenderAndCount(c.r, c.g, c.b), 20);
    }
    // Nothing queued for indices out of range.
    CollMeshDrawTriangle(Mesh(), 0, 2, nullptr);
    CollMeshDrawTriangle(Mesh(), 1, 0, nullptr);
    CollMeshDrawTriangle(Mesh(), 0, -1, nullptr);
    EXPECT_TRUE(QueuedColors().empty());
    EXPECT_EQ(RenderAndCount(0xFF, 0x80, 0x80), 0);
}

TEST_F(CollMeshDrawGLTest, TheBodyWorldOutlinesItsSphereAndMeshShapes) {
    CCollBody::Clear();
    CCollBody::DrawAll();
    EXPECT_TRUE(QueuedColors().empty());
    EXPECT_EQ(RenderAndCount(0x80, 0x80, 0xFF), 0);

    const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(2.0f, 0));
    void* block = KoHeapAlloc(bytes.size(), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    const xgVec3 left{-2.0f, 0, 0, 1};
    const int32_t angles[3] = {0, 0, 0};
    CCollBodyShape2* mesh = CCollBodyShape2::CreateAt(static_cast<SCollMesh*>(block), bytes.size(), &left, angles);
    ASSERT_NE(mesh, nullptr);
    const xgVec3 right{2.0f, 0, 0, 1};
    CCollBodyShape* sphere = CCollBodyShape::CreateAt(&right, 1.0f);
    ASSERT_NE(sphere, nullptr);

    // The mesh alone: its wire, six lines, on the left half of the window.
    ASSERT_EQ(CCollBody::Register(mesh), 1);
    CCollBody::DrawAll();
    std::vector<uint32_t> colors = QueuedColors();
    EXPECT_EQ(colors.size(), 6u);
    for (uint32_t color : colors) EXPECT_EQ(color, COLL_MESH_WIRE_COLOR);
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_2D);
    const int meshPixels = RenderAndCount(0x80, 0x80, 0xFF);
    EXPECT_GT(meshPixels, 20);

    // With the sphere: one more entry in the same colour, and more pixels.
    ASSERT_EQ(CCollBody::Register(sphere), 1);
    CCollBody::DrawAll();
    colors = QueuedColors();
    EXPECT_GT(colors.size(), 6u);
    for (uint32_t color : colors) EXPECT_EQ(color, COLL_MESH_WIRE_COLOR);
    EXPECT_GT(RenderAndCount(0x80, 0x80, 0xFF), meshPixels + 20);

    CCollBody::Clear();
    EXPECT_EQ(static_cast<CCollider*>(mesh)->Detach(), 0);
    EXPECT_EQ(static_cast<CCollider*>(sphere)->Detach(), 0);
    KoHeapFree(block, 0);
}

// The frame calls the outlines after the layers rendered: once layer 4 has
// drawn, nothing queued would show before the frame end forgets it, so
// nothing is queued; after the frame end's reset they queue again.
TEST_F(CollMeshDrawGLTest, TheBodyWorldQueuesNoOutlinesOnceTheMainLayerHasRendered) {
    CCollBody::Clear();
    const xgVec3 at{0.0f, 0, 0, 1};
    CCollBodyShape* sphere = CCollBodyShape::CreateAt(&at, 1.0f);
    ASSERT_NE(sphere, nullptr);
    ASSERT_EQ(CCollBody::Register(sphere), 1);
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    EXPECT_EQ(xgEnvHasRendered(env), 0);

    CRenderLayerMgr::Render(RENDER_LAYER_MAIN);
    EXPECT_EQ(xgEnvHasRendered(env), 1);
    CCollBody::DrawAll();
    EXPECT_TRUE(QueuedColors().empty());
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_2D);

    xgEnvResetAll();
    EXPECT_EQ(xgEnvHasRendered(env), 0);
    CCollBody::DrawAll();
    EXPECT_FALSE(QueuedColors().empty());
    EXPECT_GT(RenderAndCount(0x80, 0x80, 0xFF), 20);

    CCollBody::Clear();
    EXPECT_EQ(static_cast<CCollider*>(sphere)->Detach(), 0);
}

}  // namespace
