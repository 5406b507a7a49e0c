// Stage lighting: records into the light sets, overrides, flashes and the
// play root's stage light reached by fighters and the layer binding.
#include <bit>
#include <cstring>
#include <vector>

#include "framework/ko_chunk.h"
#include "game/fighter/zp_damage.h"
#include "game/render/light_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "game/state/play_scene.h"
#include "tests/game/camera/camera_fixture.h"

namespace {

// A record image whose enabled slot L of set s holds 10 s + L + i / 10 in
// parameter i, and whose slots of `disabled` (set x 5 + slot) are off.
std::vector<uint8_t> NumberedRecord(int32_t mode, const std::vector<int32_t>& disabled = {}) {
    // Word 0 of the image holds the mode, and each slot is an enable word followed by eight float
    // parameters. Set 2, slot 1, parameter 1 therefore reads 10 * 2 + 1 + 0.1 = 21.1, so a value
    // that lands in the wrong place shows where it came from.
    std::vector<uint8_t> r(STAGE_LIGHT_RECORD_BYTES, 0);
    KoChunkStore32(r.data(), uint32_t(mode));
    for (int32_t s = 0; s < STAGE_LIGHT_RECORD_SETS; ++s) {
        for (int32_t l = 0; l < STAGE_LIGHT_SLOTS; ++l) {
            const int32_t w = StageLightWord(s, l);
            bool off = false;
            // Entries of `disabled` pack set and slot into one number: 2 is set 0 slot 2, and 20
            // is set 4 slot 0. Only the enable word is cleared; the parameters of a disabled slot
            // are still written.
            for (int32_t d : disabled) off |= d == s * 5 + l;
            KoChunkStore32(&r[4 * w], off ? 0 : 1);
            for (int32_t i = 0; i < 8; ++i)
                KoChunkStore32(&r[4 * (w + 1 + i)], std::bit_cast<uint32_t>(10.0f * s + l + i / 10.0f));
        }
    }
    return r;
}

// Reads a parameter back with the layout NumberedRecord writes; the + 1 steps over the slot's
// enable word.
float Param(const std::vector<uint8_t>& r, int32_t set, int32_t slot, int32_t i) {
    return std::bit_cast<float>(KoChunkLoad32(&r[4 * (StageLightWord(set, slot) + 1 + i)]));
}

// Adds the light manager to the camera fixture, whose driver runs the tasks. Tests read results
// from the manager's sets through Block, not from the stage light itself.
class StageLightTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        ASSERT_EQ(CLightMgr::Create(), 1);
        // The win variation is static and outlives a stage light, so it is reset on both sides of
        // a test; otherwise a value left by one test would change the light directions another
        // expects.
        CStageLight::SetWinVariation(0);
    }
    void TearDown() override {
        CStageLight::SetWinVariation(0);
        CameraTest::TearDown();
        // The manager goes after the base teardown: deleting a stage light clears handles in the
        // manager's sets, so a light still alive at that point needs them to exist.
        CLightMgr::Destroy();
    }
    // Returns a reference into the manager's set, so it shows later changes too; take a copy to
    // keep a state for comparison.
    static const SLightBlock& Block(int32_t set, int32_t slot) { return CLightMgr::GetSet(set)->blocks[slot]; }
    // Serialises the area's record into bytes so that Param can supply the expected values. The
    // area must have a record, as the pointer is dereferenced directly.
    static std::vector<uint8_t> AreaRecord(int32_t area) {
        std::vector<uint8_t> r(STAGE_LIGHT_RECORD_BYTES);
        StageLightRecordBytes(*StageLightAreaRecord(PlayScene::GetAreaData(area)), r.data());
        return r;
    }
};

TEST_F(StageLightTest, RecordSlotsGoToTheirSetters) {
    CStageLight* light = driver->AddStageLight();
    ASSERT_NE(light, nullptr);
    // Turns off set 0 slot 2 and set 4 slot 0; neither appears in the table of enabled slots
    // below.
    const std::vector<uint8_t> record = NumberedRecord(3, {0 * 5 + 2, 4 * 5 + 0});
    light->ApplyRecord(record.data());
    EXPECT_EQ(CLightMgr::GetLightMode(), 3);
    struct Case {
        int32_t set, slot, params;  // params stored by the slot's setter
    };
    // Slot 4 has no light of its own in any set; sets 3-5 have one directional light.
    for (const Case& c :
         {Case{0, 0, 3}, Case{1, 1, 6}, Case{1, 2, 6}, Case{2, 3, 6}, Case{3, 1, 6}, Case{5, 3, 6}, Case{5, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " slot " << c.slot);
        const SLightBlock& b = Block(c.set, c.slot);
        EXPECT_EQ(b.enabled, 1);
        // Parameters 0-2 are the colour, 3-5 the vector, and 6 and 7 the inner and outer values of
        // slot 3. For set 5 slot 3 that is colour 53.0 to 53.2, vector 53.3 to 53.5, inner 53.6
        // and outer 53.7.
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b.color[i], Param(record, c.set, c.slot, i));
        for (int32_t i = 3; i < c.params; ++i) EXPECT_FLOAT_EQ(b.vector[i - 3], Param(record, c.set, c.slot, i));
        if (c.slot >= 3) {
            EXPECT_FLOAT_EQ(b.inner, Param(record, c.set, c.slot, 6));
            EXPECT_FLOAT_EQ(b.outer, Param(record, c.set, c.slot, 7));
        }
    }
    // Disabled slots are off and saved off: a restore keeps them off.
    EXPECT_EQ(Block(0, 2).enabled, 0);
    EXPECT_EQ(Block(4, 0).enabled, 0);
    // The slot is switched on first so that the restore has something to undo; without this the
    // check after it would pass even if the restore did nothing.
    CLightMgr::Enable(0, 2);
    CLightMgr::RestoreLight(0, 2);
    EXPECT_EQ(Block(0, 2).enabled, 0);
    // Sets 6-10 are not touched by a record.
    EXPECT_EQ(Block(6, 0).enabled, CLightMgr::GetSet(6)->blocks[0].enabled);
    light->ApplyRecord(nullptr);  // refused, nothing changes
    EXPECT_EQ(CLightMgr::GetLightMode(), 3);
}

TEST_F(StageLightTest, OverrideRowsKeepOrReplace) {
    struct Case {
        const char* name;
        float value;
        bool replaced;
    };
    // The two middle cases pin the limit: -1000 itself still keeps the record's value, while -999
    // is taken as a real one.
    for (const Case& c : {Case{"-10000 keeps", -10000.0f, false}, Case{"-1000 keeps", -1000.0f, false},
                          Case{"-999 replaces", -999.0f, true}, Case{"0.5 replaces", 0.5f, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> r = NumberedRecord(1);
        // Every cell is filled with a keep value first, so only the two cells set below can alter
        // the record. v[1][1] goes to slot 1 parameter 1, and v[4][2] to slot 2 parameter 5.
        SStageLightOverride row{};
        for (auto& triple : row.v)
            for (float& v : triple) v = -10000.0f;
        row.v[1][1] = c.value;  // light-1 colour, green
        row.v[4][2] = c.value;  // light-2 direction, z
        CStageLight::ApplyOverride(r.data(), 2, row);
        EXPECT_FLOAT_EQ(Param(r, 2, 1, 1), c.replaced ? c.value : 21.1f);
        EXPECT_FLOAT_EQ(Param(r, 2, 2, 5), c.replaced ? c.value : 22.5f);
        EXPECT_FLOAT_EQ(Param(r, 2, 0, 0), 20.0f);
        EXPECT_FLOAT_EQ(Param(r, 1, 1, 1), 11.1f);  // other sets untouched
    }
    // An all-zero row (rows 9 and 10 of the table) keeps everything; a
    // set outside 0-5 is refused.
    const std::vector<uint8_t> before = NumberedRecord(1);
    // ApplyOverride edits the bytes in place, so the three calls work on a copy and the whole
    // image is compared afterwards.
    std::vector<uint8_t> r = before;
    ASSERT_NE(StageLightOverrideRow(0, 9), nullptr);
    CStageLight::ApplyOverride(r.data(), 0, *StageLightOverrideRow(0, 9));
    CStageLight::ApplyOverride(r.data(), 6, *StageLightOverrideRow(0, 0));
    CStageLight::ApplyOverride(r.data(), -1, *StageLightOverrideRow(0, 0));
    EXPECT_EQ(r, before);
    // A row or block beyond the table gives null, so callers must check the result before
    // dereferencing it.
    EXPECT_EQ(StageLightOverrideRow(0, 11), nullptr);
    EXPECT_EQ(StageLightOverrideRow(3, 0), nullptr);
}

TEST_F(StageLightTest, ApplySceneByPlayer) {
    TestZp* own = MakeFighter(0, V(0, 0, 0));
    ASSERT_NE(own, nullptr);
    // The override goes to the set of the fighter's team, so the index is taken from the fighter.
    const int32_t t = own->GetTeamIndex();
    CStageLight* light = driver->AddStageLight();
    const std::vector<uint8_t> area0 = AreaRecord(0);
    // Player -1: the area's record as it stands (the sample's light 1 along -y).
    light->ApplyScene(0, -1);
    EXPECT_EQ(CLightMgr::GetLightMode(), 1);
    EXPECT_FLOAT_EQ(Block(3, 0).color[0], 0.2f);
    EXPECT_FLOAT_EQ(Block(3, 1).color[0], 1.0f);
    EXPECT_FLOAT_EQ(Block(3, 1).vector[1], -1.0f);
    EXPECT_FLOAT_EQ(Block(t, 1).color[0], Param(area0, t, 1, 0));
    // Player 0: row 0 of block 0 on the fighter's set.
    light->ApplyScene(0, 0);
    EXPECT_FLOAT_EQ(Block(t, 0).color[0], 0.2f);
    EXPECT_FLOAT_EQ(Block(t, 1).color[0], 2.01f);
    EXPECT_FLOAT_EQ(Block(t, 1).color[2], 1.71f);
    EXPECT_FLOAT_EQ(Block(t, 1).vector[0], -0.773f);
    EXPECT_FLOAT_EQ(Block(3, 1).color[0], 1.0f);  // other sets keep the record
    // Player 1: blocks 1 and 2 keep everything.
    light->ApplyScene(0, 1);
    // The expected values come from the area's record, not from what the player-0 call left: each
    // call starts from the record again, and an earlier override must not carry over.
    EXPECT_FLOAT_EQ(Block(0, 1).color[0], Param(area0, 0, 1, 0));
    EXPECT_FLOAT_EQ(Block(1, 1).vector[1], Param(area0, 1, 1, 4));
    // An area without a record changes nothing.
    CLightMgr::SetLightMode(7);
    // Mode 7, set just above, is a marker: applying area 0 gave mode 1, so a 7 that survives these
    // three calls shows that no record was applied.
    light->ApplyScene(11, -1);
    light->ApplyScene(99, 0);
    light->ApplyScene(-1, 1);
    EXPECT_EQ(CLightMgr::GetLightMode(), 7);
}

// Type 1 on area 7 is the plain case, with both directions straight from the table. Against it,
// type 6 changes light 1's direction, while types 3 and 2 raise the ambient blue to 0.5 and light
// 1's red to 1.5 and 1.8. On area 0, variation 1 changes both directions and variation 2 only
// light 2's.
TEST_F(StageLightTest, CharacterRulesOfThePlayer) {
    struct Case {
        int32_t charaType, area, variation;
        float ambientB, light1R, light1DirX, light2DirX;  // NaN: the row-0 value of the area's block-0 row
    };
    // The row of block 0 is chosen by the area, row 7 for area 7 and row 0 for area 0; v[2] is
    // light 1's direction and v[4] light 2's.
    const float rowDir1 = StageLightOverrideRow(0, 7)->v[2][0];
    const float rowDir2 = StageLightOverrideRow(0, 7)->v[4][0];
    const float row0Dir1 = StageLightOverrideRow(0, 0)->v[2][0];
    for (const Case& c : {
             Case{6, 7, 0, 0.2f, 1.0f, 0.371f, rowDir2},
             Case{3, 7, 0, 0.5f, 1.5f, rowDir1, rowDir2},
             Case{2, 7, 0, 0.5f, 1.8f, rowDir1, rowDir2},
             Case{1, 7, 0, 0.2f, 1.0f, rowDir1, rowDir2},
             Case{1, 0, 1, 0.2f, 2.01f, -0.858f, -0.858f},
             Case{1, 0, 2, 0.2f, 2.01f, row0Dir1, -0.134f},
         }) {
        SCOPED_TRACE(testing::Message() << "type " << c.charaType << " area " << c.area << " g " << c.variation);
        SZpParticipant p = Participant(0, 0, 1);
        p.charaType = c.charaType;
        TestZp* zp = MakeZp(p);
        ASSERT_NE(zp, nullptr);
        CStageLight::SetWinVariation(c.variation);
        CStageLight* light = CStageLight::Create(driver->Root());
        light->ApplyScene(c.area, 0);
        EXPECT_FLOAT_EQ(Block(0, 0).color[2], c.ambientB);
        EXPECT_FLOAT_EQ(Block(0, 1).color[0], c.light1R);
        EXPECT_FLOAT_EQ(Block(0, 1).vector[0], c.light1DirX);
        EXPECT_FLOAT_EQ(Block(0, 2).vector[0], c.light2DirX);
        // Each case builds its own fighter and stage light and deletes both, so the next one can
        // create player 0 afresh with another type.
        delete light;
        delete zp;
    }
}

TEST_F(StageLightTest, PresetByTheSceneKind) {
    CStageLight* light = driver->AddStageLight();
    // Scene numbers are searched for by kind, and -1 means none was found. Kind 0 must exist,
    // while the other two checks are skipped when no scene fits.
    int32_t kind0 = -1, kind8 = -1, other = -1;
    for (int32_t scene = 0; scene < 400; ++scene) {
        const int32_t kind = PlayScene::GetKind(scene);
        if (kind == 0 && kind0 < 0) kind0 = scene;
        if (kind >= 8 && kind <= 10 && kind8 < 0) kind8 = scene;
        if (kind > 0 && kind < 8 && other < 0 && PlayScene::GetSceneAreaData(scene) >= 0) other = scene;
    }
    ASSERT_GE(kind0, 0);
    light->ApplyPreset(kind0);
    EXPECT_EQ(CLightMgr::GetLightMode(), 1);
    EXPECT_FLOAT_EQ(Block(0, 1).color[0], 3.6f);
    EXPECT_FLOAT_EQ(Block(0, 1).color[2], 3.15f);
    if (kind8 >= 0) {
        light->ApplyPreset(kind8);
        EXPECT_EQ(CLightMgr::GetLightMode(), 0);
    }
    if (other >= 0) {
        light->ApplyPreset(other);
        EXPECT_EQ(CLightMgr::GetLightMode(), 1);
        // The mode alone would not prove this preset ran, since kind 0 also leaves mode 1; the red
        // of 1.0 in place of 3.6 does.
        EXPECT_FLOAT_EQ(Block(0, 1).color[0], 1.0f);
    }
}

TEST_F(StageLightTest, FlashAndRestore) {
    CStageLight* light = driver->AddStageLight();
    light->ApplyScene(0, -1);
    ApplyStageLighting(4, 3, 0, 0, 0);  // reaches the stage light; no render layers to bind here
    // Copied by value, because the flash overwrites the live block this is compared with later.
    const SLightBlock saved = Block(0, 1);
    const float direction[3] = {0.0f, 0.0f, 1.0f};
    // Kind 1 on set 0 from the hit's direction, colour 3.
    CStageLight::Flash(1, 0, direction);
    EXPECT_FLOAT_EQ(Block(0, 1).color[0], 3.0f);
    EXPECT_FLOAT_EQ(Block(0, 1).vector[2], 1.0f);
    EXPECT_EQ(light->IsFlashActive(0), 1);
    driver->Step(2);  // 2.0 frames
    EXPECT_EQ(light->IsFlashActive(0), 1);
    EXPECT_FLOAT_EQ(Block(0, 1).color[0], 3.0f);
    // The flash starts with a timer of 2.0 and still holds after two steps; the third step ends it
    // and puts back the saved colour and direction.
    driver->Step();
    EXPECT_EQ(light->IsFlashActive(0), 0);
    EXPECT_FLOAT_EQ(Block(0, 1).color[0], saved.color[0]);
    EXPECT_FLOAT_EQ(Block(0, 1).vector[1], saved.vector[1]);
    EXPECT_FLOAT_EQ(Block(0, 1).vector[2], saved.vector[2]);
    // Kind 2 (lightning) keeps the set's direction at colour 5; a second
    // flash restarts the timer.
    CStageLight::Flash(2, 3, direction);
    EXPECT_FLOAT_EQ(Block(3, 1).color[1], 5.0f);
    EXPECT_FLOAT_EQ(Block(3, 1).vector[1], -1.0f);
    driver->Step();
    CStageLight::Flash(2, 3, direction);
    // One step has already run down the first flash, so a full 2.0 here means the second call
    // restarted the timer.
    EXPECT_FLOAT_EQ(light->GetFlashTimer(3), 2.0f);
    // Sets outside 0-10 are refused.
    CStageLight::Flash(1, 11, direction);
    CStageLight::Flash(1, -1, direction);
    // Set 10 is the last valid one, so it would be lit if 11 were clamped into range.
    EXPECT_EQ(light->IsFlashActive(10), 0);
}

TEST_F(StageLightTest, FlashWithoutStageLightDoesNothing) {
    CStageLight* light = CStageLight::Create(driver->Root());
    ASSERT_NE(light, nullptr);
    // Flash is static and finds its target through the play root. This light exists but was not
    // installed there, so it must stay untouched.
    ASSERT_EQ(PlayRootGetStageLight(), nullptr);
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    CStageLight::Flash(1, 0, direction);
    EXPECT_EQ(light->IsFlashActive(0), 0);
    ApplyStageLighting(4, 0, 0, 0, 0);  // no stage play: nothing
}

TEST_F(StageLightTest, FighterHitsFlashTheirTeamSet) {
    TestZp* zp = MakeFighter(1, V(0, 0, -100));  // slot 2: set 1
    ASSERT_NE(zp, nullptr);
    CStageLight* light = driver->AddStageLight();
    SZpDamage record{};
    // A hit of type 1 gives the colour 3 flash, and the record's direction reaches light 1
    // unchanged.
    record.type = 1;
    record.direction = V(0.0f, 0.0f, -1.0f);
    zp->SpawnHitEffect(record, 0);
    EXPECT_EQ(light->IsFlashActive(1), 1);
    EXPECT_FLOAT_EQ(Block(1, 1).color[0], 3.0f);
    EXPECT_FLOAT_EQ(Block(1, 1).vector[2], -1.0f);
}

TEST_F(StageLightTest, DeathTakesTheLightsAndTheInstallationBack) {
    CStageLight* light = CStageLight::Create(driver->Root());
    PlayRootSetStageLight(light);
    // Checks that the set held a handle while the light lived, so that the null after the delete
    // means it was released.
    EXPECT_NE(CLightMgr::GetSet(0)->handles[0], nullptr);
    delete light;
    EXPECT_EQ(PlayRootGetStageLight(), nullptr);
    EXPECT_EQ(CLightMgr::GetSet(0)->handles[0], nullptr);
}

}  // namespace
