// The node-side 2D scene player and the scene-file node without a display:
// player defaults and the queued animation switch, the "DBLK" loader and
// its bounds, and when the node makes its player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "graphics/xgld_prim.h"
#include "scene/scn_scene_file.h"
#include "scene/scn_sprite.h"
#include "scene/scn_system.h"
#include "tools/koca_writer.h"
#include "tools/scne_writer.h"
// Last: brings in the X11 headers.
#include "tests/support/gl_recorder.h"

namespace {

// Starts the scene library on a private 2 MiB area for the tests that go through the loader, the
// scene node or the sprite state. The player tests do without it, since they keep their scene,
// list and player on the stack.
class ScnSceneFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
    }
    void TearDown() override {
        // Stop the library before its area is freed, because its heap lies inside that memory.
        scnSystemExit();
        KoHeapFree(m_Area, 0);
    }
    static constexpr size_t kAreaSize = 2 << 20;
    void* m_Area = nullptr;
};

// A scene of three animations of 30, 60 and 90 frames.
ToolScneScene ThreeAnimations() {
    ToolScneScene scene = ToolFlatQuadScene(1, 8, 8, 0.0f, 0.0f, 10.0f, 30, 0.0f);
    for (int32_t length : {60, 90}) {
        // A copy, so animation 0 keeps its 30 frames. The added ones differ from it in length
        // alone, which lets the tests tell the animations apart by their frame counts.
        ToolScneAnimation a = scene.animations[0];
        a.length = length;
        scene.animations.push_back(a);
    }
    return scene;
}

// Puts a finished DBLK block into a bank chunk. The tests hand this whole chunk, not the bare
// block, to scnLoadDblk and to the holders' Load.
std::vector<uint8_t> Resource(const std::vector<uint8_t>& dblk) {
    return ToolMakeChunk(TOOL_DBLK_BANK_TAG, dblk.data(), uint32_t(dblk.size()));
}

TEST(ScneNodePlayerTest, DefaultsAndOverrides) {
    ScneNodePlayer player;
    float color[4];
    player.GetColor(color);
    for (float c : color) EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(player.GetBlendMode(), 3);
    EXPECT_EQ(player.GetValue(), 5000);
    EXPECT_EQ(player.GetQueuedAnimation(), -1);
    EXPECT_EQ(player.GetFlags(), 0u);
    EXPECT_EQ(player.GetWord(0), 0);
    // With no scene set up there is no current animation, and the length reads -1 rather than 0.
    EXPECT_EQ(player.GetCurrentLength(), -1);
    // A first word of -1 marks an override as unset. The pointer is non-null for 0 to 3; index 4
    // gives null, as checked below.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(player.GetOverride(i)->words[0], -1) << i;

    const int32_t words[4] = {7, 1, 2, 3};
    struct Case {
        int32_t index;
        bool accepted;
    };
    // Both ends of the valid range 0 to 3 and the index just outside each. Set and clear report a
    // bad index by returning false.
    for (const Case& c : {Case{0, true}, Case{3, true}, Case{-1, false}, Case{4, false}}) {
        EXPECT_EQ(player.SetOverride(c.index, words), c.accepted) << c.index;
        EXPECT_EQ(player.ClearOverride(c.index), c.accepted) << c.index;
    }
    EXPECT_EQ(player.GetOverride(4), nullptr);
    player.SetOverride(2, words);
    EXPECT_EQ(player.GetOverride(2)->words[0], 7);
    player.ClearOverride(2);
    EXPECT_EQ(player.GetOverride(2)->words[0], -1);
    player.SetFlags(5);
    // ClearFlags takes the bits to drop: 5 is bits 0 and 2, and dropping 4 (bit 2) leaves 1.
    player.ClearFlags(4);
    EXPECT_EQ(player.GetFlags(), 1u);
}

TEST(ScneNodePlayerTest, QueuedAnimationSwitches) {
    const std::vector<uint8_t> block = ToolWriteScne(ThreeAnimations());
    ScneScene scene(block.data(), block.size());
    ASSERT_EQ(scene.GetAnimationCount(), 3);
    ScneTexList list;
    ScneNodePlayer player;
    ASSERT_TRUE(player.Setup(&list, &scene, 1, 1.0f, 5000));
    EXPECT_TRUE(player.IsLooping());
    EXPECT_EQ(player.GetCurrentLength(), 30);

    player.QueueAnimation(2);
    // Queueing ends the looping, so the running animation can come to its end, where
    // UpdateAndSwitch takes the queued one.
    EXPECT_FALSE(player.IsLooping());
    player.SwitchAnimation();
    EXPECT_EQ(player.GetAnimation(), 2);
    EXPECT_TRUE(player.IsLooping());
    // The direct switch leaves the frame at the new animation's length, 90 here, and not at 0.
    EXPECT_EQ(player.GetFrame(), 90.0f);
    EXPECT_EQ(player.GetQueuedAnimation(), -1);

    // Update-and-switch takes the queued animation only at the end.
    player.SetAnimation(1);
    // Start at 0 so that the 60-frame animation has room for the first step: 30 is short of the
    // end, and the queue must stay untouched.
    player.SetFrame(0.0f);
    player.QueueAnimation(0);
    player.UpdateAndSwitch(30.0f);
    EXPECT_EQ(player.GetAnimation(), 1);
    EXPECT_EQ(player.GetQueuedAnimation(), 0);
    // 30 + 40 = 70 passes the end at 60. The next animation begins at frame 0; the 10 frames left
    // over are not carried into it.
    player.UpdateAndSwitch(40.0f);
    EXPECT_EQ(player.GetAnimation(), 0);
    EXPECT_EQ(player.GetFrame(), 0.0f);
    EXPECT_TRUE(player.IsLooping());
    EXPECT_EQ(player.GetQueuedAnimation(), -1);
}

// A texture holder with a GL list of one (unnamed) texture.
class ListHolder : public ScnTextureHolder {
public:
    // Reads neither argument, so the tests can pass null and 0. The result is 1 or 0, depending on
    // whether the list could be made.
    int32_t Load(const void*, size_t) override {
        SetTag("TEX ");
        return MakeList(1, false) ? 1 : 0;
    }
};

TEST_F(ScnSceneFileTest, LoaderMakesHoldersByKindAndBoundsTheOffset) {
    const std::vector<uint8_t> scne = Resource(ToolWriteScne(ThreeAnimations()));
    const std::vector<uint8_t> texc = Resource(ToolWriteTexc({ToolScneTexture{0, "a", {ToolScneUvCell{}}}}));
    const std::vector<uint8_t> other = Resource(ToolDblk("ABCD", {1, 2, 3, 4}));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* tag;  // null: refused
    };
    std::vector<Case> cases = {{"scene", scne, "SCNE"}, {"list", texc, "TEXC"}, {"other kind", other, nullptr}};
    std::vector<uint8_t> far = scne;
    const uint32_t big = uint32_t(far.size());
    // The word at byte 8 is the offset under test. Set to the chunk's size it names the first byte
    // after the data, where no block can start.
    std::memcpy(far.data() + 8, &big, 4);
    cases.push_back({"offset at the end", far, nullptr});
    // Close to the top of 32 bits, so a bounds check that first adds a size would wrap: 0xFFFFFFF0
    // + 0x20 gives 0x10, which looks like a small offset.
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(far.data() + 8, &huge, 4);
    cases.push_back({"offset past the end", far, nullptr});
    // Eight bytes end just before the offset word, so there is no offset to read.
    cases.push_back({"short", std::vector<uint8_t>(scne.begin(), scne.begin() + 8), nullptr});
    for (const Case& c : cases) {
        // Choosing and filling are two steps: scnLoadDblk picks the holder by the block's kind,
        // and Load then takes the same bytes. The caller owns the holder and deletes it.
        ScnDataHolder* holder = scnLoadDblk(c.bytes.data(), c.bytes.size());
        if (c.tag == nullptr) {
            EXPECT_EQ(holder, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(holder, nullptr) << c.name;
        EXPECT_EQ(holder->Load(c.bytes.data(), c.bytes.size()), 1) << c.name;
        EXPECT_EQ(std::string(holder->GetTag(), 4), c.tag) << c.name;
        delete holder;
    }
    // The tag holds its first letter in the highest byte: 0x44 'D', 0x42 'B', 0x4C 'L', 0x4B 'K'.
    EXPECT_EQ(scnDblkTag(), 0x44424C4Bu);
}

TEST_F(ScnSceneFileTest, PlayerComesAtTheThirdAttachAndALaterSceneMovesOnlyTheNode) {
    const std::vector<uint8_t> scne = Resource(ToolWriteScne(ThreeAnimations()));
    const std::vector<uint8_t> scne2 = Resource(ToolWriteScne(ToolFlatQuadScene(2, 4, 4, 0, 0, 5, 10, 0)));
    const std::vector<uint8_t> texc = Resource(ToolWriteTexc({ToolScneTexture{0, "a", {ToolScneUvCell{}}}}));
    ScnDataHolder* sceneHolder = scnLoadDblk(scne.data(), scne.size());
    ScnDataHolder* sceneHolder2 = scnLoadDblk(scne2.data(), scne2.size());
    ScnDataHolder* listHolder = scnLoadDblk(texc.data(), texc.size());
    ASSERT_EQ(sceneHolder->Load(scne.data(), scne.size()), 1);
    ASSERT_EQ(sceneHolder2->Load(scne2.data(), scne2.size()), 1);
    ASSERT_EQ(listHolder->Load(texc.data(), texc.size()), 1);
    auto* image = new ListHolder;
    ASSERT_EQ(image->Load(nullptr, 0), 1);

    auto* node = static_cast<ScnSceneFileNode*>(scnCreateSceneFileNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetFrameCount(), 0.0f);
    // The player needs a texture list, a scene and an image. An attach returns 1 even while parts
    // are still missing, so its result does not tell whether a player exists.
    EXPECT_EQ(node->Attach(listHolder), 1);
    EXPECT_EQ(node->m_Player, nullptr);
    EXPECT_EQ(node->Attach(sceneHolder), 1);
    EXPECT_EQ(node->m_Player, nullptr);
    EXPECT_EQ(node->Attach(image), 1);
    ASSERT_NE(node->m_Player, nullptr);
    EXPECT_EQ(node->m_Player->GetGLTextureList(), image->GetTextureList());
    EXPECT_EQ(node->m_Player->GetValue(), 5000);
    EXPECT_TRUE(node->m_Player->IsLooping());
    EXPECT_EQ(node->GetFrameCount(), 30.0f);

    const ScneScene* first = node->m_Scene;
    // Once the player exists, a new scene replaces the node's pointer but not the player's. The
    // first scene therefore stays in use and its holder has to be kept.
    EXPECT_EQ(node->Attach(sceneHolder2), 1);
    EXPECT_NE(node->m_Scene, first);
    EXPECT_EQ(node->m_Player->GetScene(), first);

    node->SetAnimation(1);
    EXPECT_EQ(node->m_Player->GetAnimation(), 1);
    // Changing the animation puts the frame at the new length, 60 for animation 1, not at its
    // start.
    EXPECT_EQ(node->m_Player->GetFrame(), 60.0f);
    node->SetMotionFrame(3, 12.0f);
    EXPECT_EQ(node->m_Player->GetFrame(), 12.0f);

    // A "TEXC" attached again clears the list's image.
    EXPECT_EQ(node->Attach(listHolder), 1);
    EXPECT_EQ(static_cast<ScnTexListHolder*>(listHolder)->m_TexList->GetTextureList(), nullptr);
    // The node goes before the holders, since its player still refers to the first scene.
    delete node;
    delete image;
    delete listHolder;
    delete sceneHolder2;
    delete sceneHolder;
}

TEST_F(ScnSceneFileTest, SpriteBlendTypesSelectPrimitiveBlending) {
    struct Case {
        int32_t type;
        int32_t primitiveBlend;  // -1: unchanged
    };
    scnSpriteReset();
    for (const Case& c : {Case{4, 0}, Case{5, 2}, Case{3, 1}, Case{7, -1}}) {
        // 9 is outside the results 0 to 2, so a type that leaves the primitive blending alone can
        // be told from one that sets it.
        xggldPrimSetBlendMode(9);
        scnSpriteSetBlendType(c.type);
        EXPECT_EQ(scnSpriteGetState().blendType, c.type);
        EXPECT_EQ(xggldPrimGetBlendMode(), c.primitiveBlend == -1 ? 9 : c.primitiveBlend) << c.type;
    }
}

TEST_F(ScnSceneFileTest, SpriteBeginAppliesTheSetUpEveryTime) {
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    scnSpriteSetKind(SCN_SPRITE_SCREEN);
    const uint32_t before = scnSpriteSetupCount();
    scnSpriteBegin(SCN_SPRITE_NO_DEPTH_WRITE);
    // The same kind and flags again: skipping a repeated set-up would raise the count by 1, so the
    // expected 2 shows that both begins applied it.
    scnSpriteSetKind(SCN_SPRITE_SCREEN);
    scnSpriteBegin(SCN_SPRITE_NO_DEPTH_WRITE);
    EXPECT_EQ(scnSpriteSetupCount(), before + 2);
    EXPECT_EQ(scnSpriteGetState().dirty, 0);
    scnSpriteEnd();
    EXPECT_EQ(scnSpriteGetState().kind, SCN_SPRITE_NONE);
    // The flag's depth-write change is undone.
    EXPECT_EQ(recorder.Calls().back().Text(), "glDepthMask(1)");
}

TEST_F(ScnSceneFileTest, AttributeBits10And11MirrorTheTextureBothWays) {
    ToolScneScene source = ToolFlatQuadScene(1, 8, 8, 0.0f, 0.0f, 10.0f, 30, 0.0f);
    // 0xC00 is 0x400 + 0x800, bits 10 and 11 together.
    const int32_t attributes[2] = {0, 0xC00};
    // Four (u, v) pairs in drawing order. Mirroring both ways turns each value t into 1 - t, so
    // (0, 1) becomes (1, 0).
    const float expected[2][8] = {{0, 0, 0, 1, 1, 0, 1, 1}, {1, 1, 1, 0, 0, 1, 0, 0}};
    for (int c = 0; c < 2; ++c) {
        source.layers[0].cells[0].drawAttributes = attributes[c];
        const std::vector<uint8_t> scne = Resource(ToolWriteScne(source));
        const std::vector<uint8_t> texc = Resource(ToolWriteTexc({ToolScneTexture{0, "a", {ToolScneUvCell{}}}}));
        ScnDataHolder* sceneHolder = scnLoadDblk(scne.data(), scne.size());
        ScnDataHolder* listHolder = scnLoadDblk(texc.data(), texc.size());
        ASSERT_EQ(sceneHolder->Load(scne.data(), scne.size()), 1);
        ASSERT_EQ(listHolder->Load(texc.data(), texc.size()), 1);
        auto* image = new ListHolder;
        image->Load(nullptr, 0);
        auto* node = static_cast<ScnSceneFileNode*>(scnCreateSceneFileNode());
        node->Attach(sceneHolder);
        node->Attach(listHolder);
        node->Attach(image);
        ASSERT_NE(node->m_Player, nullptr);
        node->SetFrame(0.0f);
        // Recording starts after the node is built and its frame set, so the coordinates collected
        // come from Draw.
        testkit::GLRecorder recorder;
        recorder.RecordAll();
        node->Draw(1);
        std::vector<double> uv;
        for (const testkit::GLCall& call : recorder.Calls()) {
            if (call.name == "glTexCoord2f") uv.insert(uv.end(), call.args.begin(), call.args.end());
        }
        // Four vertices with two values each. The check is fatal because the loop below reads uv
        // up to index 7.
        ASSERT_EQ(uv.size(), 8u) << c;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(uv[i], expected[c][i]) << c << " " << i;
        EXPECT_EQ(scnSpriteIsInvalid(), 1);
        delete node;
        delete image;
        delete listHolder;
        delete sceneHolder;
    }
}

}  // namespace
