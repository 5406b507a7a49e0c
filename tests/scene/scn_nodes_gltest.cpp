// Scene-library nodes drawn on Mesa under the test's own Xvfb: a generated
// 2D scene file as a node lands on its pixels in its colours, and the
// model object node draws a generated figure from "NLIF" holders through
// the standard shader with the feature words the back end receives, and
// swells it by a material motion against the model's or its own list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_view.h"
#include "scene/scn_holder.h"
#include "scene/scn_object_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_scene_file.h"
#include "scene/scn_system.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tools/dds_writer.h"
#include "tools/koca_writer.h"
#include "tools/scne_writer.h"
#include "tools/std_shader_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// Owns a copy of a block in the low region, where a holder can relocate it in place. A block has
// to outlive the holders loaded from it, so the tests delete those first. The second constructor
// wraps a bare payload in a chunk with the given four-character tag.
class LowBlock {
public:
    explicit LowBlock(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size, 0));
        std::memcpy(m_Data, bytes.data(), m_Size);
    }
    LowBlock(const char* tag4, const std::vector<uint8_t>& payload)
        : LowBlock(ToolMakeChunk(tag4, payload.data(), uint32_t(payload.size()))) {}
    ~LowBlock() { KoHeapFree(m_Data, 0); }
    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

// Puts a scene system on top of the GL context of the base fixture and clears the window to black,
// so an untouched pixel reads 0. TearDown goes the other way: the program is unbound and the scene
// left while the context still exists, and the base closes last.
class ScnNodesGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        m_Scene = scnSceneGetCurrent();
        ASSERT_NE(m_Scene, nullptr);
        m_Scene->m_ViewportWidth = kWidth;
        m_Scene->m_ViewportHeight = kHeight;
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        glUseProgramObjectARB(0);
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        XgGLSystemTest::TearDown();
    }
    // 0x00RRGGBB at (x, y) from the top-left corner.
    static uint32_t Rgb(int x, int y) { return Pixel(x, kHeight - 1 - y) & 0xFFFFFFu; }

    static constexpr size_t kAreaSize = 8 << 20;
    void* m_Area = nullptr;
    ScnScene* m_Scene = nullptr;
};

TEST_F(ScnNodesGLTest, SceneFileNodeDrawsItsQuadsOnTheirPixels) {
    // One 16 x 16 quad at (8, 8), a white texture, the vertex colour green.
    ToolScneScene source = ToolFlatQuadScene(1, 16, 16, 8.0f, 8.0f, 0.0f, 30, 0.0f);
    // A white texture leaves the vertex colour as it is, so the quad should come out in pure
    // green.
    for (uint32_t& c : source.layers[0].cells[0].corners) c = ToolRgba(0, 255, 0, 255);
    const std::vector<uint8_t> scneDblk = ToolWriteScne(source);
    const std::vector<uint8_t> texcDblk = ToolWriteTexc({ToolScneTexture{0, "white", {ToolScneUvCell{}}}});
    LowBlock scne(TOOL_DBLK_BANK_TAG, scneDblk);
    LowBlock texc(TOOL_DBLK_BANK_TAG, texcDblk);
    LowBlock dds("DDS ", ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu));
    // Making a holder and loading it are separate steps: these calls return the holders, and the
    // Load calls below fill them before the node sees them.
    ScnDataHolder* sceneHolder = scnLoadDblk(scne.Data(), scne.Size());
    ScnDataHolder* listHolder = scnLoadDblk(texc.Data(), texc.Size());
    ScnDataHolder* image = scnCreateDdsHolder(dds.Data(), dds.Size());
    ASSERT_NE(sceneHolder, nullptr);
    ASSERT_NE(listHolder, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(sceneHolder->Load(scne.Data(), scne.Size()), 1);
    ASSERT_EQ(listHolder->Load(texc.Data(), texc.Size()), 1);
    ASSERT_EQ(image->Load(dds.Data(), dds.Size()), 1);

    auto* node = static_cast<ScnSceneFileNode*>(scnCreateSceneFileNode());
    node->Attach(listHolder);
    node->Attach(sceneHolder);
    node->Attach(image);
    // The player is looked for once the texture list, the scene and the image have been attached.
    ASSERT_NE(node->m_Player, nullptr);
    // An identity projection in the scene and in GL: eye depth -1 is the near plane.
    xggldMatIdentity(m_Scene->m_Projection);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    node->SetFrame(0.0f);
    node->Draw(1);
    glFinish();
    // The quad covers pixels 8 to 23 both ways. (9, 9) and (22, 22) lie one pixel inside two
    // opposite corners, while x = 6 and x = 25 lie just outside the left and right edges.
    EXPECT_EQ(Rgb(9, 9), 0x00FF00u);
    EXPECT_EQ(Rgb(22, 22), 0x00FF00u);
    EXPECT_EQ(Rgb(6, 16), 0u);
    EXPECT_EQ(Rgb(25, 16), 0u);
    EXPECT_EQ(Rgb(40, 40), 0u);

    // The player's colour modulates the vertex colours.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    node->m_Player->SetColor(1.0f, 0.5f, 1.0f, 1.0f);
    node->Draw(1);
    glFinish();
    const uint32_t half = Rgb(16, 16);
    // Half of 255 is 127.5, which may round to 0x7F or 0x80. The range allows for that and one
    // step below.
    EXPECT_GE((half >> 8) & 0xFF, 0x7Eu);
    EXPECT_LE((half >> 8) & 0xFF, 0x80u);
    // The node goes before the holders attached to it, and the blocks are freed last, at the end
    // of the scope.
    delete node;
    delete image;
    delete listHolder;
    delete sceneHolder;
}

// Adds the standard shader, a box figure and two motion holders to the scene fixture, with a view
// in which one unit spans 8 pixels.
class ScnObjectGLTest : public ScnNodesGLTest {
protected:
    void SetUp() override {
        ScnNodesGLTest::SetUp();
        // These calls change settings of the library and not of the fixture, so each test starts
        // by putting them into a known state.
        xggldInit(kWidth, kHeight);
        xggldResetDrawStateCache();
        xggldSetDrawMeshHook(nullptr);
        const std::string& vertex = ToolStdShaderVertexSource();
        const std::string& fragment = ToolStdShaderFragmentSource();
        ASSERT_EQ(xgSetStdShaderSource(vertex.data(), vertex.size(), fragment.data(), fragment.size()), 0);
        xggldShaderConfigDefaults(&m_Config);
        ASSERT_EQ(xgSetShaderVariantTable(&m_Config, 64), 0);
        xgSetCompiledShaderMode(0);
        xgSetStdShaderProgram(nullptr);
        scnResetObjectDrawFlags();

        m_ModelBlock = new LowBlock("NLIF", XggldWriteModelFile(XggldMakeBoxFigure()));
        m_MotionBlock = new LowBlock("NLIF", XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
        // The second motion holder needs a block of its own: loading relocates the payload in
        // place, and a block that has been loaded once is refused the next time.
        m_MotionBlock2 = new LowBlock("NLIF", XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
        // The cast gives null both when no holder was made and when it is of another type, so the
        // assertion below covers the two cases.
        m_Model = dynamic_cast<ScnModelHolder*>(scnCreateNlHolders(m_ModelBlock->Data(), m_ModelBlock->Size()));
        ASSERT_NE(m_Model, nullptr);
        ASSERT_EQ(m_Model->Load(m_ModelBlock->Data(), m_ModelBlock->Size()), 1);
        m_Motion = dynamic_cast<ScnMotionHolder*>(scnCreateNlHolders(m_MotionBlock->Data(), m_MotionBlock->Size()));
        m_Motion2 = dynamic_cast<ScnMotionHolder*>(scnCreateNlHolders(m_MotionBlock2->Data(), m_MotionBlock2->Size()));
        ASSERT_NE(m_Motion, nullptr);
        ASSERT_NE(m_Motion2, nullptr);
        ASSERT_EQ(m_Motion->Load(m_MotionBlock->Data(), m_MotionBlock->Size()), 1);
        ASSERT_EQ(m_Motion2->Load(m_MotionBlock2->Data(), m_MotionBlock2->Size()), 1);

        // Orthographic view of x, y in [-4, 4], the figure 10 in front.
        float projection[16];
        // Eight units across 64 pixels make 8 pixels per unit. The centre of pixel 32 lies at 32.5
        // / 8 - 4 = 0.0625, so a box of +-0.5 covers pixels 28 to 35. The depth range of 1 to 100
        // takes in the figure at 10.
        xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        float view[16];
        xggldMatTranslation(view, 0, 0, -10);
        m_Scene->LoadMatrix(view);
    }
    void TearDown() override {
        // Holders go before the blocks they were loaded from, and the shaders before the base
        // fixture closes GL. If an assertion stopped SetUp early, the remaining pointers are still
        // null, which delete accepts.
        delete m_Motion2;
        delete m_Motion;
        delete m_Model;
        delete m_MotionBlock2;
        delete m_MotionBlock;
        delete m_ModelBlock;
        xgReleaseStdShaders();
        xgFreeStdShaderSource();
        scnResetObjectDrawFlags();
        ScnNodesGLTest::TearDown();
    }

    // The caller deletes the node, while the model holder stays with the fixture, so several nodes
    // can share it. The check is an EXPECT because a gtest ASSERT cannot be used in a function
    // that returns a value.
    ScnObjectNode* MakeNode() {
        auto* node = static_cast<ScnObjectNode*>(scnCreateObjectNode());
        EXPECT_EQ(node->Attach(m_Model), 1);
        return node;
    }

    XggldShaderConfig m_Config;
    LowBlock* m_ModelBlock = nullptr;
    LowBlock* m_MotionBlock = nullptr;
    LowBlock* m_MotionBlock2 = nullptr;
    ScnModelHolder* m_Model = nullptr;
    ScnMotionHolder* m_Motion = nullptr;
    ScnMotionHolder* m_Motion2 = nullptr;
};

TEST_F(ScnObjectGLTest, FigureFromNlifHoldersDrawsThroughTheStandardShader) {
    ScnObjectNode* node = MakeNode();
    EXPECT_EQ(std::string(node->GetTag(), 4), "SBOB");
    EXPECT_GT(node->m_Stats.meshes, 0u);
    // The shader keys the model needs are collected before the shader is loaded, so that the load
    // has variants to compile.
    scnCollectShaderKeys(m_Model->m_Model);
    EXPECT_EQ(xgLoadStdShader(), 0);
    EXPECT_GT(xggldShaderCompiledCount(), 0);
    EXPECT_EQ(node->DrawModel(1), 1u);
    glFinish();
    ASSERT_NE(xggldShaderCurrentProgram(), nullptr);
    EXPECT_EQ(xggldShaderCurrentProgram()->kind, XGGLD_PROGRAM_GLSL);
    // Packs the three bytes as 0x00RRGGBB, the form in which Rgb returns a pixel.
    const uint32_t body =
        uint32_t(XGGLD_BOX_BODY_RGB[0]) << 16 | uint32_t(XGGLD_BOX_BODY_RGB[1]) << 8 | XGGLD_BOX_BODY_RGB[2];
    // The centre pixel falls on the body. Pixel (2, 2) lies near x = -3.7, far outside the figure,
    // and keeps the clear colour.
    EXPECT_EQ(Rgb(32, 32), body);
    EXPECT_EQ(Rgb(2, 2), 0u);
    // A model draw leaves the sprite state marked as invalid.
    EXPECT_EQ(scnSpriteIsInvalid(), 1);
    delete node;
}

TEST_F(ScnObjectGLTest, FeatureWordsByFlagsSceneSettingsAndHolders) {
    // The model adds a bit of its own to the second word when its flag 0x10 is set. It is worked
    // out here so that the table can leave it out.
    const uint32_t modelBit = (m_Model->m_Model->flags & 0x10) ? 2u : 0u;
    // `apply` changes one setting on the node, the scene or the library before the draw; w0 and w1
    // are the feature words expected from it. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    struct Case {
        const char* name;
        void (*apply)(ScnObjectNode*, ScnScene*);
        uint32_t w0, w1;
    };
    // The cases start from the default word 0x10000 and show what one setting adds: one light
    // gives 0x20000000, two give 0x40000000 instead, and an unlit node gets neither. A mask of
    // 0xFF adds no more than 0x60 to the first word.
    const Case cases[] = {
        {"defaults", [](ScnObjectNode*, ScnScene*) {}, 0x10000u, 0},
        {"light level 2", [](ScnObjectNode*, ScnScene*) { scnSetObjectLightLevel(2); }, 0x30000u, 0},
        {"global word 1", [](ScnObjectNode*, ScnScene*) { scnSetObjectDrawFlags(0, 0x100000u); }, 0x10000u, 0x100000u},
        {"one enabled light", [](ScnObjectNode*, ScnScene* s) { s->m_ProjectorCount = 1; }, 0x20010000u, 0},
        {"two lights, unlit node",
         [](ScnObjectNode* n, ScnScene* s) {
             s->m_ProjectorCount = 2;
             n->m_Unlit = 1;
         },
         0x10000u, 0},
        {"two lights", [](ScnObjectNode*, ScnScene* s) { s->m_ProjectorCount = 2; }, 0x40010000u, 0},
        {"colour override", [](ScnObjectNode* n, ScnScene*) { n->m_DrawFlags = 0x2; }, 0x910000u, 0},
        {"blend mode", [](ScnObjectNode* n, ScnScene*) { n->m_DrawFlags = 0x20; }, 0x2010000u, 0},
        {"feature indexes",
         [](ScnObjectNode* n, ScnScene* s) {
             // The top bit of 0x85 does not reach the feature word: the node contributes 5, the
             // scene 2, and (5 | 2) << 2 gives 0x1C in the second word.
             n->SetFeatureIndex(0x85);
             s->m_FeatureIndex = 2;
         },
         0x10000u, (0x05u | 0x02u) << 2},
        {"feature mask", [](ScnObjectNode*, ScnScene* s) { s->m_FeatureMask = 0xFF; }, 0x10060u, 0},
        {"UV offsets", [](ScnObjectNode* n, ScnScene*) { n->SetUVOffset(3, 0.5f, 0.5f); }, 0x10010000u, 0},
        {"texture stage value", [](ScnObjectNode*, ScnScene* s) { s->m_TextureStageValue = 0.5f; }, 0x4010000u, 0},
        {"special texture 1", [](ScnObjectNode* n, ScnScene*) { n->SetSpecialTexture(1, 1); }, 0x10000u, 0x8000000u},
    };
    for (const Case& c : cases) {
        // A new node per case keeps one case's flags, offsets and textures out of the next.
        ScnObjectNode* node = MakeNode();
        c.apply(node, m_Scene);
        EXPECT_EQ(node->DrawModel(1), 1u) << c.name;
        const XggldDrawMeshRecord* record = xggldGetDrawMeshRecord();
        // The words are compared whole, so a stray extra bit fails the case just as a missing one
        // does.
        EXPECT_EQ(record->flagsA, c.w0) << c.name;
        EXPECT_EQ(record->flagsB, c.w1 | modelBit) << c.name;
        EXPECT_EQ(node->m_LastFeatures[0], c.w0) << c.name;
        // The scene and the library's draw flags outlive the node, so what a case may have changed
        // there is set back by hand.
        m_Scene->m_ProjectorCount = 0;
        m_Scene->m_FeatureIndex = 0;
        m_Scene->m_FeatureMask = 0;
        m_Scene->m_TextureStageValue = 0.0f;
        scnResetObjectDrawFlags();
        delete node;
    }
}

TEST_F(ScnObjectGLTest, ShadowPassExclusionAndTextureSwap) {
    ScnObjectNode* node = MakeNode();
    m_Scene->m_ShadowPass = 1;
    // In the shadow pass a node without a motion is skipped, and DrawModel answers 0. Forcing the
    // shadow or attaching a motion gets it drawn.
    EXPECT_EQ(node->DrawModel(1), 0u);  // no node motion
    node->m_ShadowForced = 1;
    EXPECT_EQ(node->DrawModel(1), 1u);
    // The shadow pass adds its bits to the default word. 0x40 is already part of 0x80000CC0, so
    // the whole comes to 0x80010CC0.
    EXPECT_EQ(xggldGetDrawMeshRecord()->flagsA, 0x10000u | 0x80000CC0u | 0x40u);
    node->m_ShadowForced = 0;
    EXPECT_EQ(node->Attach(m_Motion), 1);
    EXPECT_EQ(node->DrawModel(1), 1u);
    // This flag wins over the attached motion that let the previous draw through.
    node->m_NoShadow = 1;
    EXPECT_EQ(node->DrawModel(1), 0u);
    m_Scene->m_ShadowPass = 0;
    // The shadow draws must not leave polygon offset switched on for what is drawn next.
    EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE);

    // Excluded feature words: the draw answers the intersecting bits.
    m_Scene->m_ExcludedFeatures[0] = 0x30000u;
    // The node's word 0x10000 meets the excluded 0x30000 in 0x10000. That value comes back in
    // place of the 1 of a finished draw, so a caller must not take any non-zero answer for
    // success.
    EXPECT_EQ(node->DrawModel(1), 0x10000u);
    m_Scene->m_ExcludedFeatures[0] = 0;

    // Texture index 2 draws texture 2 in place of texture 0.
    std::vector<std::vector<uint8_t>> files;
    // Three single-colour textures, so the list has an entry 2 to swap in and an entry 1 that
    // should stay put.
    for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
        files.push_back(ToolFlatDds(ToolDdsFormat::ARGB8888, 4, 4, 1, colour));
    LowBlock ddm("DDM ", ToolWriteDdm(files));
    ScnDataHolder* textures = scnCreateDdmHolder(ddm.Data(), ddm.Size());
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(textures->Load(ddm.Data(), ddm.Size()), 1);
    EXPECT_EQ(node->Attach(textures), 1);
    XggldTexList* source = static_cast<ScnTextureHolder*>(textures)->GetTextureList();
    node->SetTextureIndex(2);
    EXPECT_EQ(node->DrawModel(1), 1u);
    XggldTexList* current = nullptr;
    ASSERT_EQ(xggldGetCurrentTexList(&current), 1);
    // Entry 0 now carries the GL name of entry 2, and entry 1 is unchanged.
    EXPECT_EQ(current->Entries()[0].name, source->Entries()[2].name);
    EXPECT_EQ(current->Entries()[1].name, source->Entries()[1].name);
    node->SetTextureIndex(0);
    EXPECT_EQ(node->DrawModel(1), 1u);
    ASSERT_EQ(xggldGetCurrentTexList(&current), 1);
    // With index 0 nothing is swapped, and the current list is the holder's own list itself, not a
    // copy with the same entries.
    EXPECT_EQ(current, source);
    delete node;
    delete textures;
}

TEST_F(ScnObjectGLTest, UvStagesInstancesAndBlendWeights) {
    ScnObjectNode* node = MakeNode();
    // Stage 9 is out of range: the call is ignored and does not even mark the offsets as set.
    node->SetUVOffset(9, 1.0f, 1.0f);
    EXPECT_EQ(node->m_UVSet, 0);
    for (const auto& offset : node->m_UVOffsets) EXPECT_EQ(offset[0], 0.0f);
    // Stage 0 stands for all the stages at once, while other stages count from 1 and so land one
    // index lower in m_UVOffsets.
    node->SetUVOffset(0, 0.25f, 0.5f);
    for (const auto& offset : node->m_UVOffsets) EXPECT_EQ(offset[1], 0.5f);
    // Scrolling adds to the offset instead of replacing it: stage 2 is index 1, and 0.25 + 1.0
    // gives 1.25. Index 2 keeps its 0.25.
    node->ScrollUV(2, 1.0f, 0.0f);
    EXPECT_EQ(node->m_UVOffsets[1][0], 1.25f);
    EXPECT_EQ(node->m_UVOffsets[2][0], 0.25f);
    node->ResetUV();
    EXPECT_EQ(node->m_UVSet, 0);
    EXPECT_EQ(node->m_UVOffsets[1][0], 0.0f);

    // Two 4 x 4 matrices in GL's column order, an identity and a shift by 2 along x, which sits in
    // element 12 of the second.
    const float instances[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    EXPECT_EQ(node->CreateInstances(2, instances), 1);
    // A node that already has instances refuses a second set.
    EXPECT_EQ(node->CreateInstances(2, instances), 0);
    EXPECT_EQ(node->DrawModel(1), 1u);
    delete node;

    // With a previous motion and flag 0x2000000, weight 0 gives the previous
    // motion's pose and weight 1 the current one's.
    node = MakeNode();
    EXPECT_EQ(node->Attach(m_Motion), 1);
    // With no earlier motion to remember, the first one attached also serves as the previous
    // motion.
    EXPECT_EQ(node->m_PreviousMotion, m_Motion->m_Motion);
    node->SetMotionFrame(0, 10.0f);
    EXPECT_EQ(node->Attach(m_Motion2), 1);
    // The second attach keeps the first motion as the previous one, together with the frame it had
    // reached, 10.
    EXPECT_EQ(node->m_PreviousMotion, m_Motion->m_Motion);
    EXPECT_EQ(node->m_PreviousFrame, 10.0f);
    node->SetMotionFrame(0, 20.0f);
    node->m_DrawFlags = 0x2000000u;
    const XggldModel* model = m_Model->m_Model;
    std::vector<XggldPoseEntry> expected(model->nodeCount);
    const size_t bytes = sizeof(XggldPoseEntry) * model->nodeCount;
    struct Case {
        float weight;
        const void* motion;
        float frame;
    };
    // Both holders were loaded from the same motion data, so it is the frame that tells the poses
    // apart. Weight 0 expects the previous motion at frame 9, one below the saved 10; weight 1
    // expects the current motion at its own frame 20.
    for (const Case& c : {Case{0.0f, m_Motion->m_Motion, 9.0f}, Case{1.0f, m_Motion2->m_Motion, 20.0f}}) {
        node->SetBlendParams(0.0f, c.weight);
        EXPECT_EQ(node->DrawModel(1), 1u);
        xggldMotionEvalPose(expected.data(), model, static_cast<const XggldMotionData*>(c.motion), c.frame);
        // The draw leaves its pose in the model holder. At either end of the weight range it has
        // to match a direct evaluation byte for byte, with no trace of the other motion.
        EXPECT_EQ(std::memcmp(m_Model->m_Poses[0], expected.data(), bytes), 0) << c.weight;
    }
    delete node;
}

// The box figure's material list: one target that moves the corners of
// the shared box list from +-0.5 to +-0.75 (`vertices` of them; the box
// has 8).
XggldMorphTargetWriter SwellTargets(uint32_t vertices = 8) {
    XggldMorphTargetWriter targets(1);
    // Three floats of 4 bytes per corner.
    std::vector<uint8_t> positions(12 * vertices);
    for (uint32_t i = 0; i < vertices; ++i) {
        // Bits 0, 1 and 2 of the index pick the sign of x, y and z, so corner 5 (binary 101) is
        // (0.75, -0.75, 0.75). The target is matched to the box by index, so the order has to be
        // that of the box's own corners.
        const float p[3] = {(i & 1) ? 0.75f : -0.75f, (i & 2) ? 0.75f : -0.75f, (i & 4) ? 0.75f : -0.75f};
        std::memcpy(&positions[12 * i], p, 12);
    }
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, vertices, {{XGGLD_VF_POSITION, 3, GL_FLOAT, 0, {0}}},
                    positions);
    return targets;
}

// Its material motion: the target's weight from 0 at frame 0 to 1 at 10.
std::vector<uint8_t> SwellMotionFile() {
    XggldMotionWriter motion;
    motion.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_CLAMP);
    motion.SetRange(0, 10);
    // Two keys with linear steps between them: frame 5 gives weight 0.5, which puts a corner at
    // 0.5 + 0.5 * 0.25 = 0.625.
    motion.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0, 10, 0, 10,
                      std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    return XggldWriteMorphMotionFile(motion);
}

// Makes the holder for a block and loads it. The result is null if the block yields another type
// or the load is refused; in the second case the holder is deleted first. The caller owns the
// result and must delete it before the block.
template <class Holder>
Holder* LoadHolder(const LowBlock& block) {
    auto* holder = dynamic_cast<Holder*>(scnCreateNlHolders(block.Data(), block.Size()));
    if (holder != nullptr && holder->Load(block.Data(), block.Size()) != 1) {
        delete holder;
        return nullptr;
    }
    return holder;
}

constexpr uint32_t kBody =
    uint32_t(XGGLD_BOX_BODY_RGB[0]) << 16 | uint32_t(XGGLD_BOX_BODY_RGB[1]) << 8 | XGGLD_BOX_BODY_RGB[2];

TEST_F(ScnObjectGLTest, MaterialMotionSwellsTheFigureThroughSharedOrOwnBuffers) {
    // Pixel (36, 31) lies at x = 0.5625, y = 0.0625: beside the body's box
    // (+-0.5), inside it once the motion has swollen it half way (+-0.625).
    LowBlock listedModel("NLIF", XggldWriteModelFileWithTargets(XggldMakeBoxFigure(), SwellTargets()));
    LowBlock materialList("NLIF", XggldWriteMorphTargetFile(SwellTargets()));
    LowBlock motionBlock("NLIF", SwellMotionFile());
    auto* listed = LoadHolder<ScnModelHolder>(listedModel);
    auto* materials = LoadHolder<ScnMaterialHolder>(materialList);
    auto* motion = LoadHolder<ScnMotionHolder>(motionBlock);
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(materials, nullptr);
    ASSERT_NE(motion, nullptr);
    // The morph motion comes out as kind 1, and it is slot 1 that SetMotionFrame addresses below.
    ASSERT_EQ(motion->m_Kind, 1);
    ASSERT_NE(listed->m_MaterialBuffers, nullptr);
    ASSERT_NE(listed->m_MaterialWeights, nullptr);
    // The same model and list handed over by the game.
    auto* given = new ScnModelHolder;
    // This holder borrows the model and the list of `listed`, so `listed` has to be deleted after
    // it.
    ASSERT_EQ(given->LoadFromModel(listed->m_Model, listed->m_MaterialList, nullptr), 1);
    ASSERT_NE(given->m_MaterialBuffers, nullptr);

    struct Case {
        const char* name;
        ScnModelHolder* model;
        ScnMaterialHolder* list;  // attached after the model, or null
        bool own;
    };
    // A node builds buffers of its own in just one case, where the model holder has no list and a
    // material holder supplies one. In the others it points at the buffers of its model holder.
    const Case cases[] = {
        {"the model holder's list and buffers", listed, nullptr, false},
        {"a material holder's list, the node's own buffers", m_Model, materials, true},
        // The model's own list is kept: a material holder changes nothing.
        {"a material holder beside the model's list", listed, materials, false},
        {"a game model with its list", given, nullptr, false},
    };
    for (const Case& c : cases) {
        auto* node = static_cast<ScnObjectNode*>(scnCreateObjectNode());
        ASSERT_EQ(node->Attach(c.model), 1) << c.name;
        if (c.list != nullptr) {
            ASSERT_EQ(node->Attach(c.list), 1) << c.name;
        }
        // One motion holder serves the nodes of all the cases in turn; deleting a node leaves it
        // usable.
        ASSERT_EQ(node->Attach(motion), 1) << c.name;
        ASSERT_NE(node->m_MaterialBuffers, nullptr) << c.name;
        EXPECT_EQ(node->m_OwnMaterialBuffers, c.own ? 1 : 0) << c.name;
        if (!c.own) {
            EXPECT_EQ(node->m_MaterialBuffers, c.model->m_MaterialBuffers) << c.name;
        }
        // Going back to frame 0 shows that the swelling is worked out anew for each draw and does
        // not pile up in the buffers, which several nodes may share.
        for (const float frame : {0.0f, 5.0f, 0.0f}) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            node->SetMotionFrame(1, frame);
            EXPECT_EQ(node->DrawModel(1), 1u) << c.name;
            glFinish();
            EXPECT_EQ(Rgb(32, 31), kBody) << c.name << " at frame " << frame;
            // At frame 5 the side of the box reaches 0.625 and covers the pixel at 0.5625. At
            // frame 0 it ends at 0.5 and the pixel stays black.
            EXPECT_EQ(Rgb(36, 31), frame > 0.0f ? kBody : 0u) << c.name << " at frame " << frame;
        }
        delete node;
    }
    delete motion;
    delete materials;
    delete given;
    delete listed;
}

TEST_F(ScnObjectGLTest, ANodeTakingAMaterialListLeavesItsHolderDrawable) {
    // Two nodes on one holder; one takes a material list and later goes.
    // The other, and the holder, keep drawing the holder's model.
    LowBlock materialList("NLIF", XggldWriteMorphTargetFile(SwellTargets()));
    auto* materials = LoadHolder<ScnMaterialHolder>(materialList);
    ASSERT_NE(materials, nullptr);
    ScnObjectNode* listed = MakeNode();
    ScnObjectNode* plain = MakeNode();
    ASSERT_EQ(listed->Attach(materials), 1);
    // Taking the list moves this node over to the holder's m_Object, while the plain node stays on
    // m_Model.
    EXPECT_EQ(listed->m_Model, m_Model->m_Object);
    EXPECT_EQ(plain->m_Model, m_Model->m_Model);
    // The list copies the pointers, so clearing `listed` below does not disturb the loop. The
    // plain node is drawn twice after the other has gone, to show that the deletion took nothing
    // of the holder's with it.
    for (ScnObjectNode* node : {listed, plain, plain}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_EQ(node->DrawModel(1), 1u);
        glFinish();
        EXPECT_EQ(Rgb(32, 31), kBody);
        // No motion is attached, so even the node with the list keeps the unswollen box.
        EXPECT_EQ(Rgb(36, 31), 0u);
        if (node == listed) {
            delete listed;
            listed = nullptr;
        }
    }
    delete plain;
    delete materials;
}

TEST_F(ScnObjectGLTest, MaterialListsThatDoNotFitTheModelAreRefused) {
    // Four corners of target data for a list of eight: building buffers
    // against it would read past the list.
    const XggldMorphTargetWriter shortTargets = SwellTargets(4);
    LowBlock listedModel("NLIF", XggldWriteModelFileWithTargets(XggldMakeBoxFigure(), shortTargets));
    LowBlock materialList("NLIF", XggldWriteMorphTargetFile(shortTargets));

    testing::internal::CaptureStderr();
    // Calls the factory directly, because LoadHolder would delete the holder on a refused load and
    // its state could not be looked at afterwards.
    ScnModelHolder* model = dynamic_cast<ScnModelHolder*>(scnCreateNlHolders(listedModel.Data(), listedModel.Size()));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Load(listedModel.Data(), listedModel.Size()), 0);
    EXPECT_FALSE(model->IsLoaded());
    EXPECT_EQ(model->m_MaterialBuffers, nullptr);
    delete model;

    // On its own the short list loads, as there is no model to measure it against. The mismatch
    // comes to light when it is attached to a node that has one.
    auto* materials = LoadHolder<ScnMaterialHolder>(materialList);
    ASSERT_NE(materials, nullptr);
    ScnObjectNode* node = MakeNode();
    EXPECT_EQ(node->Attach(materials), 0);
    // The refused attach leaves no half-taken list or buffers on the node.
    EXPECT_EQ(node->m_MaterialList, nullptr);
    EXPECT_EQ(node->m_MaterialBuffers, nullptr);
    // The capture spans both refusals, the model's load and the node's attach, and looks for the
    // reason in their joint output.
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("target's data"), std::string::npos) << printed;
    // The node still draws its model.
    EXPECT_EQ(node->DrawModel(1), 1u);
    glFinish();
    EXPECT_EQ(Rgb(32, 31), kBody);
    delete node;
    delete materials;
}

}  // namespace
