// The game's event, fog and ambient modules played on generated effects.
#include "game/effect/effect_game_modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_track.h"
#include "game/event/event_overlay.h"
#include "game/render/fade_mgr.h"
#include "game/render/fog_mgr.h"
#include "graphics/xgld_view.h"
#include "scene/scn_holder.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

// Plays small generated effects carrying one module under test and checks what that module did
// outside the effect: sound calls, the fade, the event overlay, fog records and texture lists. The
// fixture registers the factories and routes event sounds into one shared list, which has to be
// cleared before a count. PlayModule builds the effect in memory and runs a track over it, then
// the test reads the managers. The texture test runs its own track because it inspects the leaf
// while that track still exists.
std::vector<VqEventSoundCall>& Calls() {
    static std::vector<VqEventSoundCall> calls;
    return calls;
}
void KeepCall(const VqEventSoundCall& call) { Calls().push_back(call); }

class GameModuleTest : public effecttest::EffectLibraryTest {
protected:
    void SetUp() override {
        EffectLibraryTest::SetUp();
        m_Registry->Register(VqCreateGameFogColor, VqGameFogColorTypeId);
        m_Registry->Register(VqCreateEventOverlayCommand, VqEventOverlayCommandTypeId);
        m_Registry->Register(VqCreateEventSound, VqEventSoundTypeId);
        m_Registry->Register(VqCreateEventFighterFade, VqEventFighterFadeTypeId);
        m_Registry->Register(VqCreateEventAmbient, VqEventAmbientTypeId);
        VqSetEventSoundHook(KeepCall);
        // The list is static and outlives each test, so calls left by an earlier one would be
        // counted here.
        Calls().clear();
        std::srand(3);
    }
    void TearDown() override {
        // The hook is not tied to the fixture object, so it is taken back here or later tests
        // would go on recording.
        VqSetEventSoundHook(nullptr);
        EffectLibraryTest::TearDown();
    }

    // Plays one module on a simple effect for the frames.
    void PlayModule(const ToolVqModule& module, int frames) {
        ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
        ToolVqModuleList list;
        list.modules.push_back(module);
        abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(list);
        // The order of these three locals matters: the track is destroyed before the bank it
        // plays, and the bank before the bytes it was given.
        LowBlock block(ToolWriteAbda(abda));
        VqDataBank bank(block.Data(), block.Size());
        VqTrack track(1.0f);
        track.Start(&bank, 0, nullptr, m_Registry);
        for (int i = 0; i < frames; ++i) {
            track.Advance(1.0f);
            track.Update();
            track.Draw();
        }
    }
};

TEST_F(GameModuleTest, SoundNumbersPickEffectOrVoiceOnce) {
    struct Case {
        int32_t number;
        // 99999 and 100000 sit on either side of the boundary where the kind turns from 1 to 2.
        // The number itself arrives unchanged, with no base taken off.
        int32_t kind;
    } cases[] = {{99999, 1}, {100000, 2}, {5, 1}};
    for (const Case& c : cases) {
        Calls().clear();
        PlayModule(ToolEventModule(5300, {c.number}), 5);
        // Five frames must still give a single call. The assert also guards the reads of element 0
        // below.
        ASSERT_EQ(Calls().size(), 1u) << c.number;
        EXPECT_EQ(Calls()[0].kind, c.kind) << c.number;
        EXPECT_EQ(Calls()[0].number, c.number);
    }
}

TEST_F(GameModuleTest, FadeRunsWithoutAFighter) {
    CFadeMgr::Create();
    CFadeMgr::Reset();
    // Player 2 (no fighter) and player 0 (no character manager yet) both
    // still fade.
    for (int32_t player : {2, 0}) {
        // Without this reset the fade started for player 2 could satisfy the check for player 0.
        CFadeMgr::Reset();
        PlayModule(ToolEventModule(5400, {player, 10004, 30}), 2);
        EXPECT_EQ(CFadeMgr::IsFadingIn(), 0) << player;
        EXPECT_NE(CFadeMgr::IsActive(), 0) << player;
    }
    CFadeMgr::Destroy();
}

TEST_F(GameModuleTest, OverlayCommandsWithoutAnOverlayDoNothing) {
    EXPECT_FALSE(VqEventOverlayBusy());
    // Nothing is checked after these runs: they pass if each command returns while no overlay
    // exists.
    for (int32_t command : {2, 3, 4, 10, 32, 99}) PlayModule(ToolEventModule(5200, {command, 1, 1, 0, 0, 0}), 2);
    // Short blocks fail quietly.
    PlayModule(ToolEventModule(5400, {}), 2);
}

TEST_F(GameModuleTest, OverlayCommandsReachTheOverlayAndASkipMutesThem) {
    ASSERT_NE(CEventOverlay::Create(), nullptr);
    // Kind 4 (player 0) with value 3: the portrait of character 2.
    PlayModule(ToolEventModule(5200, {4, 3, 1, 0, 0, 0}), 2);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), 2);
    // The same command with its third value 0 instead of 1 takes the portrait away again, which
    // reads as index -1.
    PlayModule(ToolEventModule(5200, {4, 3, 0, 0, 0, 0}), 2);
    EXPECT_EQ(CEventOverlay::GetPortraitIndex(), -1);
    // While a skipped event's busy flag stands, sounds are muted.
    CEventOverlay::SetBusyB(1);
    EXPECT_TRUE(VqEventOverlayBusy());
    Calls().clear();
    PlayModule(ToolEventModule(5300, {12}), 2);
    EXPECT_TRUE(Calls().empty());
    CEventOverlay::SetBusyB(0);
    // The same module is heard once the flag is down, so the silence above came from the flag and
    // not from the module.
    PlayModule(ToolEventModule(5300, {12}), 2);
    EXPECT_EQ(Calls().size(), 1u);
    CEventOverlay::Destroy();
}

TEST_F(GameModuleTest, FogRecordsTakeTheNodeColour) {
    CFogMgr::Create();
    CFogMgr::Reset();
    PlayModule(ToolGameFogColorModule(), 2);
    for (int32_t r = 0; r < 6; ++r) {
        ASSERT_NE(CFogMgr::Get(r), nullptr);
        EXPECT_TRUE(CFogMgr::IsEnabled(r)) << r;
        EXPECT_FLOAT_EQ(CFogMgr::Get(r)->farZ, 1000.0f);
    }
    EXPECT_FALSE(CFogMgr::IsEnabled(6));
    CFogMgr::Destroy();
}

// A texture holder of two entries (names 5 and 6) without GL.
struct TwoTextures : ScnTextureHolder {
    TwoTextures() {
        MakeList(2, false);
        m_List->Entries()[0].name = 5;
        m_List->Entries()[1].name = 6;
        SetTag("TEX ");
    }
    ~TwoTextures() override {
        // The names are not GL textures: drop them before the base releases.
        m_List->Entries()[0].name = m_List->Entries()[1].name = 0;
    }
    int32_t Load(const void*, size_t) override { return 0; }
};

TEST_F(GameModuleTest, TextureReplaceSwapsOneSlotOfACopy) {
    m_Registry->Register(VqCreateTextureReplace, VqTextureReplaceTypeId);
    XggldTexEntry replacement{1234, {0, 0, 0}};
    // The table is given the address of a local entry, so id 77 must be removed before this test
    // returns.
    scnIdTableAdd(&replacement, 77, 1);
    struct Case {
        int32_t slot, id;
        // With names 5 and 6 in the source, slot 1 becomes 1234. Slot 2 is past the end, slot -1
        // is before the start and id 78 was not added, so those three leave both names alone.
        uint32_t names[2];
    } cases[] = {{1, 77, {5, 1234}}, {2, 77, {5, 6}}, {-1, 77, {5, 6}}, {0, 78, {5, 6}}};
    for (const Case& c : cases) {
        ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
        ToolVqModuleList list;
        list.modules.push_back(ToolEventModule(810003, {0, 0, c.slot, c.id}));
        abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(list);
        LowBlock block(ToolWriteAbda(abda));
        LowBlock resources(ToolWriteAbrs({ToolAbrsItem{{}, 90}}));
        VqDataBank bank(block.Data(), block.Size());
        bank.BindResources(resources.Data(), resources.Size());
        TwoTextures* source = new TwoTextures();
        bank.SetItemById(source, 90, 0);
        VqTrack track(1.0f);
        track.Start(&bank, 0, nullptr, m_Registry);
        for (int i = 0; i < 2; ++i) {
            track.Advance(1.0f);
            track.Update();
            track.Draw();
        }
        VqLeaf* leaf = track.GetBranch(0) ? track.GetBranch(0)->GetHead(0) : nullptr;
        ASSERT_NE(leaf, nullptr);
        auto* module = static_cast<VqTextureReplace*>(leaf->GetFirstModule());
        // A copy is expected even in the cases that replace nothing.
        ASSERT_NE(module->GetCopy(), nullptr) << c.slot;
        XggldTexList* copy = module->GetCopy()->GetTextureList();
        ASSERT_EQ(copy->count, 2);
        EXPECT_EQ(copy->Entries()[0].name, c.names[0]) << c.slot << " " << c.id;
        EXPECT_EQ(copy->Entries()[1].name, c.names[1]) << c.slot << " " << c.id;
        // The source keeps its own textures.
        EXPECT_EQ(source->GetTextureList()->Entries()[1].name, 6u);
        auto* node = static_cast<effecttest::TestNode*>(leaf->GetOutput()->node);
        EXPECT_EQ(node->attached.back(), module->GetCopy());
        // The order counts: the track stops using the holder, the bank drops its pointer to it,
        // and then it can be deleted.
        track.Stop(-1, 0);
        bank.SetItemById(nullptr, 90, 0);
        delete source;
    }
    scnIdTableRemove(77);
}

}  // namespace
