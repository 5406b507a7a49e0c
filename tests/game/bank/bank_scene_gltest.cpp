// Banks with textures, models and 2D scenes under the test's own Xvfb: entry
// kinds and model pairing, and a 2D scene from a generated bank drawn in
// layer 13 and read back.
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/sprite/scne_anim.h"
#include "graphics/xg_object.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "framework/ko_chunk.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_banks.h"
#include "tools/scne_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

constexpr int32_t kCommon = 161;

// Puts the bank side on top of the GL fixture: a file server whose "data+" lies in the test's own
// folder, the job queue and the bank manager. No object manager is made here, unlike in BankTest,
// so this relies on the base fixture for one.
class BankSceneGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        // The device path "../fs/test/" is relative, so the run folder becomes the working
        // directory before the server is assigned. Load writes its files to the same place through
        // m_Dirs.
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        CJobQue::Create();
        CDataBank::Create();
    }
    void TearDown() override {
        // Banks are freed while the queue and the manager still exist. The GL base goes last,
        // because the entries include textures and models made on top of it.
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        RenderGLTest::TearDown();
    }
    // Writes the bank under the file name of its id and loads it within this call. A failed ASSERT
    // leaves this helper but not the calling test, so the tests check IsReady themselves. The
    // request is not released here; ReleaseAll in TearDown frees the bank.
    void Load(int32_t id, const ToolBankWriter& bank) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        CDataBank::Request("test", id);
        CJobQue::Flush();
    }
    static std::vector<uint8_t> Checker() {
        ToolDdsDesc desc;
        desc.width = desc.height = 8;
        return ToolWriteDds(desc, {ToolCheckerImage(8, 2, 0xFFFFFFFF, 0xFF0000FF)});
    }

    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX];
};

TEST_F(BankSceneGLTest, TextureModelAndTableMakeOneTemplate) {
    ToolBankWriter bank;
    bank.Add(0, "HTEX", Checker());
    bank.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    bank.AddChunk(0, ToolBankTextureTable({0}));
    Load(kCommon, bank);
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    // Types are positions in the tag table: 4 is HTEX, 1 is HMDL and 17 is HTTB, the texture
    // table.
    EXPECT_EQ(CDataBank::GetEntryType(kCommon, 0), 4);
    EXPECT_EQ(CDataBank::GetEntryType(kCommon, 1), 1);
    EXPECT_EQ(CDataBank::GetEntryType(kCommon, 2), 17);
    ASSERT_NE(CDataBank::GetEntry(kCommon, 2), nullptr);
    ASSERT_EQ(CDataBank::GetModelCount(kCommon), 1);
    // Both answers are entry numbers in the bank, counted in the order of adding: texture 0, model
    // 1, table 2.
    EXPECT_EQ(CDataBank::GetModelEntryIndex(kCommon, 0), 1);
    EXPECT_EQ(CDataBank::GetModelTextureIndex(kCommon, 0), 2);
    ASSERT_NE(CDataBank::GetModel(kCommon, 0), nullptr);
    XgHandle* instance = CDataBank::NewModelInstance(kCommon, 0);
    ASSERT_NE(instance, nullptr);
    // The instance is a handle of its own next to the bank's template, so the test has to release
    // it itself.
    EXPECT_NE(instance, CDataBank::GetModel(kCommon, 0));
    instance->Release();
}

TEST_F(BankSceneGLTest, MotionAndMorphKindsMakeTheirHandles) {
    XggldMorphTargetWriter targets(1);
    const float moved[6] = {1, 2, 3, 4, 5, 6};
    // Six floats of four bytes each, handed to the writer as raw bytes.
    std::vector<uint8_t> absolute(24);
    std::memcpy(absolute.data(), moved, 24);
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 2, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, absolute);
    XggldMotionWriter morph;
    morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_REPEAT);
    morph.SetRange(0, 10);
    morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0, 10, 0, 10,
                     std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    ToolBankWriter bank;
    bank.Add(0, "HMOT", XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
    bank.Add(0, "HMRT", XggldWriteMorphTargetFile(targets));
    bank.Add(0, "HMMT", XggldWriteMorphMotionFile(morph));
    Load(kCommon, bank);
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    const int32_t types[] = {DBE_HMOT, DBE_HMRT, DBE_HMMT};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(CDataBank::GetEntryType(kCommon, i), types[i]);
        ASSERT_NE(CDataBank::GetEntry(kCommon, i), nullptr);
        // A handle alone proves little, since one can exist with its construction failed; both are
        // checked.
        EXPECT_FALSE(CDataBank::GetEntry(kCommon, i)->IsConstructFailed());
    }
}

TEST_F(BankSceneGLTest, TwoModelsOneTable) {
    ToolBankWriter bank;
    bank.Add(0, "HTEX", Checker());
    bank.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    bank.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure(2)));
    bank.AddChunk(0, ToolBankTextureTable({0}));
    Load(kCommon, bank);
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    ASSERT_EQ(CDataBank::GetModelCount(kCommon), 2);
    EXPECT_EQ(CDataBank::GetModelEntryIndex(kCommon, 0), 1);
    EXPECT_EQ(CDataBank::GetModelTextureIndex(kCommon, 0), 3);
    EXPECT_EQ(CDataBank::GetModelEntryIndex(kCommon, 1), 2);
    // Tables go to models by order, so the single table, entry 3, belongs to the first model. The
    // second model has none, which is told by -1, and it still loads.
    EXPECT_EQ(CDataBank::GetModelTextureIndex(kCommon, 1), -1);
    auto* second = static_cast<XgObject*>(CDataBank::GetModel(kCommon, 1));
    ASSERT_NE(second, nullptr);
}

TEST_F(BankSceneGLTest, SecondListHasItsOwnTexture) {
    ToolBankWriter bank;
    bank.Add(0, "HTEX", Checker());
    bank.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    bank.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure(2)));
    bank.AddChunk(0, ToolBankTextureTable({0}));
    // A second list: its table resolves against its own texture only.
    bank.Add(1, "HTEX", Checker());
    bank.AddChunk(1, ToolBankTextureTable({0}));
    Load(kCommon, bank);
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    ASSERT_EQ(CDataBank::GetModelCount(kCommon), 2);
    // Entry numbers and the pairing both run on across lists. The second list's texture is entry 4
    // and its table entry 5; being the second table of the bank, it goes to the second model
    // although that model lies in the first list.
    EXPECT_EQ(CDataBank::GetModelTextureIndex(kCommon, 0), 3);
    EXPECT_EQ(CDataBank::GetModelTextureIndex(kCommon, 1), 5);
    auto* second = static_cast<XgTexture*>(CDataBank::GetEntry(kCommon, 5));
    auto* secondTexture = static_cast<XgTexture*>(CDataBank::GetEntry(kCommon, 4));
    ASSERT_NE(second, nullptr);
    // Index 0 in this table means the first texture of its own list, entry 4. Looked up over the
    // whole bank it would have given the texture of entry 0.
    EXPECT_EQ(second->units[0], secondTexture->units[0]);
}

TEST_F(BankSceneGLTest, SceneFromABankDrawsInLayer13) {
    ClearWindow(0.0f, 0.0f, 0.0f);
    ToolBankWriter bank;
    // Two 40 x 30 quads in a row at (20, 20) and (100, 20); the second red.
    ToolScneScene scene = ToolFlatQuadScene(2, 40, 30, 20.0f, 20.0f, 80.0f, 60, 0.0f);
    for (uint32_t& c : scene.layers[0].cells[1].corners) c = ToolRgba(255, 0, 0, 255);
    bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(scene));
    ToolScneTexture t;
    t.cells = {ToolScneUvCell{}};
    bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({t}));
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    // All 64 pixels are opaque white, so the corner colours alone decide what is read back.
    bank.Add(0, "HTEX", ToolWriteDds(desc, {std::vector<uint32_t>(64, 0xFFFFFFFFu)}));
    Load(kCommon, bank);
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    // Uploads are flushed by hand before the first draw, as no frame loop runs in this test.
    xgTextureSystemFlushUploads();

    XgHandle* scneEntry = CDataBank::GetEntry(kCommon, 0);
    XgHandle* texcEntry = CDataBank::GetEntry(kCommon, 1);
    // Entries 0 and 1 are raw data and are read through CBankData; entry 2 is a real texture
    // handle and goes to the texture list as it is.
    ScneScene scneScene(CBankData::GetData(scneEntry), CBankData::GetDataSize(scneEntry));
    CScneTexList texList;
    ASSERT_TRUE(texList.Load(CBankData::GetData(texcEntry), CBankData::GetDataSize(texcEntry)));
    texList.SetImage(CDataBank::GetEntry(kCommon, 2));
    CScneAnim anim;
    anim.Setup(&texList, &scneScene, 0, 1.0f, 5000);
    // The qualified name picks the base player's Draw. A plain anim.Draw, as used below, is the
    // one that CScneAnim declares itself.
    anim.ScnePlayer::Draw(false);
    // The layer has to be selected before anim.Draw, and the pixels are read after Render has
    // drawn the layers.
    ASSERT_NE(CRenderLayerMgr::Select(13), nullptr);
    anim.Draw(nullptr);
    CRenderLayerMgr::Render(-1);
    // The first quad covers x 20 to 60 and y 20 to 50, the second x 100 to 140, so (40, 35) and
    // (120, 35) are their centres. x 80 falls in the gap and y 70 under both.
    EXPECT_THAT(Pixel(40, 35), NearColor(255, 255, 255));
    EXPECT_THAT(Pixel(120, 35), NearColor(255, 0, 0));
    EXPECT_THAT(Pixel(80, 35), NearColor(0, 0, 0));  // between them
    EXPECT_THAT(Pixel(40, 70), NearColor(0, 0, 0));  // below

    // Mirror flags and a half alpha colour: the second quad at half red.
    anim.SetColor(1.0f, 1.0f, 1.0f, 0.5f);
    xgEnvResetAll();  // the frame end
    // Without this clear the half red would blend over the full red of the first picture and still
    // read 255.
    ClearWindow(0.0f, 0.0f, 0.0f);
    CRenderLayerMgr::Select(13);
    anim.Draw(nullptr);
    CRenderLayerMgr::Render(-1);
    // Half of 255 over black is 127.5, which the near match accepts as 127.
    EXPECT_THAT(Pixel(120, 35), NearColor(127, 0, 0));
}

TEST_F(BankSceneGLTest, PartFlipAndInstanceFlipCancel) {
    // A texture red on its left half, blue on its right; one 64 x 64 quad
    // whose cell flips the texture horizontally.
    ToolDdsDesc desc;
    desc.width = desc.height = 8;
    std::vector<uint32_t> pixels(64);
    // i % 8 is the pixel's column: columns 0 to 3 are red, 4 to 7 blue.
    for (int i = 0; i < 64; ++i) pixels[i] = (i % 8) < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    ToolBankWriter bank;
    bank.Add(0, "HTEX", ToolWriteDds(desc, {pixels}));
    Load(kCommon, bank);
    ASSERT_TRUE(CDataBank::IsReady(kCommon));
    xgTextureSystemFlushUploads();
    ToolScneScene desc2 = ToolFlatQuadScene(1, 64, 64, 20.0f, 20.0f, 0.0f, 60, 0.0f);
    // Bit 10 of the draw attributes is the cell's own horizontal flip.
    desc2.layers[0].cells[0].drawAttributes = 1 << 10;
    const std::vector<uint8_t> scne = ToolWriteScne(desc2);
    const std::vector<uint8_t> texc = ToolWriteTexc({ToolScneTexture{0, "t", {ToolScneUvCell{}}}});
    ScneScene scene(scne.data(), scne.size());
    CScneTexList texList;
    ASSERT_TRUE(texList.Load(texc.data(), texc.size()));
    texList.SetImage(CDataBank::GetEntry(kCommon, 0));
    CScneAnim anim;
    anim.Setup(&texList, &scene, 0, 1.0f, 5000);
    anim.ScnePlayer::Draw(false);
    struct Case {
        int32_t flipU;
        int leftRed;
    };
    // With flipU 0 the cell's flip acts alone and the left side shows blue. With flipU 1 the two
    // flips cancel and it is red again.
    for (const Case& c : {Case{0, 0}, Case{1, 255}}) {
        SCOPED_TRACE(c.flipU);
        anim.SetFlipU(c.flipU);
        xgEnvResetAll();
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Select(13);
        anim.Draw(nullptr);
        CRenderLayerMgr::Render(-1);
        // x 28 is 8 pixels into a quad 64 wide, about texel 1 of 8, well away from the colour
        // change in the middle. The expected colour is (0, 0, 255) first, then (255, 0, 0).
        EXPECT_THAT(Pixel(28, 50), NearColor(c.leftRed, 0, 255 - c.leftRed));
    }
}

TEST_F(BankSceneGLTest, SampleBank162LoadsWithItsTextures) {
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank162(&bank, true));
    Load(162, bank);
    ASSERT_TRUE(CDataBank::IsReady(162));
    EXPECT_EQ(CDataBank::GetEntryType(162, 22), 4);
    // The expected type is worked out from the tag, so this line holds even if the type numbers
    // move.
    EXPECT_EQ(CDataBank::GetEntryType(162, 9), DataBankEntryTypeOf(KoChunkTagValue(TOOL_DBLK_BANK_TAG)));
    XgHandle* scene = CDataBank::GetEntry(162, 9);
    ScneScene s(CBankData::GetData(scene), CBankData::GetDataSize(scene));
    EXPECT_EQ(s.GetAnimationCount(), 9);
}

TEST(SpriteDepth, ByPriority) {
    // Depth is -(1.01 + priority / 10000): 5000 gives -1.51. A higher priority therefore means a
    // more negative depth.
    EXPECT_FLOAT_EQ(CScneAnim::DepthOf(0), -1.01f);
    EXPECT_FLOAT_EQ(CScneAnim::DepthOf(5000), -1.51f);
    EXPECT_FLOAT_EQ(CScneAnim::DepthOf(10000), -2.01f);
}

}  // namespace
