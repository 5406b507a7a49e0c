// The signboard and its pieces: the cover's points and angles from the
// placement, the pieces each form makes, the light pose, and a piece's
// life frame by frame (hits, smoke, the two breaks, the fall and its dust)
// and the form-4 panels (one break, the flicker).
#include <gmock/gmock.h>

#include "game/fighter/zp_states.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_signboard.h"
#include "game/stage/gim_sign_panel.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/fighter/fighter_kind_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/game/stage/touch_probe.h"
#include "tools/sample_stage_banks.h"

namespace {

using testing::ElementsAre;

struct SignPlacement {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    int32_t slot = 1;
    int32_t form = 0;
    int32_t hp = 10;
    int32_t word176 = 30;
    uint32_t blocks = 3;
};

std::vector<uint8_t> SignFile(const SignPlacement& p) {
    ToolMxeWriter w;
    ToolMxeBaseBlock base;
    for (int i = 0; i < 3; ++i) {
        base.position[i] = p.position[i];
        base.rotation[i] = p.rotation[i];
    }
    base.active = 1;
    base.word176 = p.word176;
    ToolMxeHideRecord hide;
    hide.slot = p.slot;
    hide.hideId = 1;
    std::vector<uint32_t> blocks{w.AddDefinition(ToolMxeBaseBlockBytes(base)),
                                 w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                                 w.AddDefinition(ToolMxeSignboardRecordBytes(ToolMxeSignboardRecord{p.form, p.hp}))};
    blocks.resize(p.blocks);
    w.AddEntity("CGimSignboard", blocks);
    return w.Bytes();
}

class SignboardTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(470));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(466));
        ASSERT_NO_FATAL_FAILURE(CacheEffects(470));
        time = new FixedFrameTime;
    }
    void TearDown() override {
        for (TouchProbe* p : probes) {
            CCollBody::Unregister(p);
            delete p;
        }
        delete time;
        GimTest::TearDown();
    }

    CGimSignboard* MakeSign(const SignPlacement& p) {
        const std::vector<uint8_t> bytes = SignFile(p);
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader || !loader->LoadBytes("sign.mxe", bytes.data(), bytes.size())) return nullptr;
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext())
            if (auto* sign = dynamic_cast<CGimSignboard*>(child)) return sign;
        return nullptr;
    }
    // Steps until every piece of the sign runs.
    void Run(CGimSignboard* sign) {
        ASSERT_TRUE(stepper.StepUntil(
            [&] {
                if (sign->GetStep() == 0) return false;
                for (int32_t i = 0; i < GIM_SIGNBOARD_MAX_PIECES; ++i)
                    if (sign->GetPiece(i) && sign->GetPiece(i)->GetStep() != 1) return false;
                return true;
            },
            5));
    }
    // One frame; the shot contacts it has read are cleared after it.
    void Frame() {
        stepper.Step();
        CCollShot::ResetHits();
    }
    // A shot along -z that first meets what lies at (x, y) in front of z.
    static void Shoot(float damage, uint32_t shooter = 0, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        SShotRecord shot = collfix::Shot(0, shooter);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(collfix::P(x, y, z + 5.0f), collfix::P(0.0f, 0.0f, -1.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        CCollShot::NotifyHit(target, &shot, &hit);
    }
    static std::vector<std::pair<int32_t, int32_t>> Effects(ApTask* under) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (CGimEffectTask* e : EffectsUnder(under)) out.emplace_back(e->GetBank(), e->GetItem());
        return out;
    }
    static int Count(ApTask* under, std::pair<int32_t, int32_t> effect) {
        const auto all = Effects(under);
        return int(std::count(all.begin(), all.end(), effect));
    }
    static int Blasts(ApTask* under) {
        int n = 0;
        for (ApTask* child = under->GetFirstChild(); child; child = child->GetNext())
            if (dynamic_cast<CGimAreaDamage*>(child) && !child->IsKilled()) ++n;
        return n;
    }
    TouchProbe* Probe(const xgVec3& at) {
        auto* probe = new TouchProbe(at, 1.0f);
        CCollBody::Register(probe);
        probes.push_back(probe);
        return probe;
    }

    FixedFrameTime* time = nullptr;
    std::vector<TouchProbe*> probes;
};

TEST_F(SignboardTest, CoverPointsFollowThePlacementAndTheSlot) {
    struct Case {
        int32_t slot;
        float standX;
    };
    for (const Case& c : {Case{1, 90.0f}, Case{2, 110.0f}, Case{3, 100.0f}, Case{0, 100.0f}}) {
        SCOPED_TRACE(c.slot);
        SignPlacement p;
        p.position[0] = 100.0f;
        p.position[2] = 50.0f;
        p.slot = c.slot;
        CGimSignboard* sign = MakeSign(p);
        ASSERT_NE(sign, nullptr);
        const xgVec3* hide = sign->GetHidePoint();
        const xgVec3* stand = sign->GetStandPoint();
        EXPECT_EQ(hide->x, 100.0f);
        EXPECT_EQ(hide->y, 5.0f);
        EXPECT_EQ(hide->z, 50.0f);
        EXPECT_EQ(stand->x, c.standX);
        EXPECT_EQ(stand->y, 0.0f);
        EXPECT_EQ(stand->z, 50.0f);
        EXPECT_EQ(stand->w, 1.0f);
        // The placement position into block 0's world position words.
        float world[4];
        std::memcpy(world, static_cast<uint8_t*>(sign->GetParamBlock()) + GIM_PARAM_WORLD_POSITION, sizeof world);
        EXPECT_THAT(world, ElementsAre(100.0f, 0.0f, 50.0f, 1.0f));
        EXPECT_EQ(sign->GetTypeId(), GIM_SIGNBOARD_TYPE);
        EXPECT_EQ(sign->GetKeep(), 1);
        EXPECT_EQ(sign->GetHideType(), 0);
        EXPECT_EQ(sign->GetBank(), GIM_SIGNBOARD_BANK);
    }
}

TEST_F(SignboardTest, DegreesBecomeTruncatedTurnUnits) {
    struct Case {
        float degrees;
        int32_t angle;
    };
    for (const Case& c : {Case{90.0f, 16384}, Case{45.5f, 8283}, Case{0.0f, 0}, Case{-90.0f, -16384},
                          Case{360.0f, 65536}, Case{1.0f, 182}}) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(CGimSignboard::AngleFromDegrees(c.degrees), c.angle);
    }
    SignPlacement p;
    p.rotation[0] = 90.0f;
    p.rotation[1] = 45.5f;
    CGimSignboard* sign = MakeSign(p);
    ASSERT_NE(sign, nullptr);
    EXPECT_THAT(std::vector<int32_t>(sign->GetAngles(), sign->GetAngles() + 3), ElementsAre(16384, 8283, 0));
}

TEST_F(SignboardTest, EachFormMakesItsPiecesOnceTheBankIsReady) {
    struct Case {
        int32_t form;
        int32_t pieces;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{4, 6}, Case{5, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.form);
        CDataBank::Request("test", 470);  // the bank loads at the frame's job
        SignPlacement p;
        p.form = c.form;
        p.slot = 2;
        p.hp = 12;
        p.word176 = 44;
        CGimSignboard* sign = MakeSign(p);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->GetReady(), 0);
        ASSERT_NO_FATAL_FAILURE(LoadBank(470));
        Run(sign);
        EXPECT_EQ(sign->GetReady(), 1);
        EXPECT_EQ(CGimMgr::IsAllReady(), 1);
        EXPECT_EQ(sign->GetHp(), 12);
        EXPECT_EQ(sign->GetMaxHp(), 12);
        int32_t listed = 0;
        for (int32_t i = 0; i < CGimMgr::GetCount(); ++i)
            listed += CGimMgr::GetAt(i)->GetTypeId() == GIM_SIGN_PIECE_TYPE;
        EXPECT_EQ(listed, c.pieces);
        for (int32_t i = 0; i < GIM_SIGNBOARD_MAX_PIECES; ++i) {
            CGimSignboardPiece* piece = sign->GetPiece(i);
            ASSERT_EQ(piece != nullptr, i < c.pieces) << i;
            if (!piece) continue;
            EXPECT_EQ(piece->GetParent(), sign);
            EXPECT_EQ(piece->GetIndex(), i);
            EXPECT_EQ(piece->GetForm(), c.form);
            EXPECT_EQ(piece->GetHp(), 12);
            EXPECT_EQ(piece->GetSlotNo(), 2);
            EXPECT_EQ(piece->GetParam176(), 44);
            EXPECT_EQ(piece->IsActive(), 0);
            EXPECT_EQ(piece->IsBreakable(), 1);
            EXPECT_NE(piece->GetShotCollider(), nullptr);
            EXPECT_NE(piece->GetBodyShape(), nullptr);
            EXPECT_NE(piece->GetCollider16(), nullptr);
            if (c.form == 4) {
                EXPECT_NE(dynamic_cast<CGimSignboardPiece4*>(piece), nullptr);
                EXPECT_EQ(piece->GetPosition()->x, CGimSignboardPiece4::PanelPosition(i)[0]);
                EXPECT_EQ(piece->GetPosition()->z, CGimSignboardPiece4::PanelPosition(i)[2]);
            } else {
                // Lit forms keep their material motion and its start frame.
                const bool lit = c.form != 1;
                EXPECT_EQ(piece->GetMaterialEndFrame(), lit ? TOOL_SIGN_MOTION_END : 0.0f);
                EXPECT_NE(piece->GetFallMotion(), nullptr);  // slot 2's
            }
        }
        sign->GetParent()->Kill();
        stepper.Step();
        CDataBank::ReleaseAll();
    }
}

TEST_F(SignboardTest, RecordWithoutThreeBlocksMakesNoPieceAndIsReady) {
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    SignPlacement p;
    p.blocks = 2;
    TakePrinted();
    CGimSignboard* sign = MakeSign(p);
    ASSERT_NE(sign, nullptr);
    EXPECT_NE(TakePrinted().find("3 needed"), std::string::npos);
    EXPECT_EQ(sign->GetForm(), -1);
    Run(sign);
    EXPECT_EQ(sign->GetReady(), 1);
    EXPECT_EQ(sign->GetPiece(0), nullptr);
    EXPECT_EQ(sign->GetHp(), 0);
}

TEST_F(SignboardTest, LightPoseByMaterialFrame) {
    struct Case {
        float frame;
        int32_t pose;
    };
    for (const Case& c :
         {Case{0.0f, 4}, Case{44.9f, 4}, Case{45.0f, 7}, Case{59.9f, 7}, Case{60.0f, 3}, Case{104.9f, 3},
          Case{105.0f, 7}, Case{119.9f, 7}, Case{120.0f, 5}, Case{164.9f, 5}, Case{165.0f, 7}, Case{179.0f, 7}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(CGimSignboard::PoseOfFrame(c.frame), c.pose);
    }
    // Without the material model (no graphics here) a piece gives 7, as do
    // other gimmicks.
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    CGimSignboard* sign = MakeSign(SignPlacement{});
    ASSERT_NE(sign, nullptr);
    Run(sign);
    CGimSignboardPiece* piece = sign->GetPiece(0);
    ASSERT_NE(piece, nullptr);
    piece->SetMaterialFrame(10.0f);
    EXPECT_FALSE(piece->HasMaterial());
    EXPECT_EQ(CGimSignboard::GetTiltPose(piece), 7);
    EXPECT_EQ(CGimSignboard::GetTiltPose(sign), 7);
    EXPECT_EQ(CGimSignboard::GetTiltPose(nullptr), 7);
}

TEST_F(SignboardTest, MaterialFrameCyclesAndEventCResetsIt) {
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    struct Case {
        int32_t form;
        float start;
    };
    for (const Case& c : {Case{0, 15.0f}, Case{2, 30.0f}, Case{3, 0.0f}}) {
        SCOPED_TRACE(c.form);
        SignPlacement p;
        p.form = c.form;
        CGimSignboard* sign = MakeSign(p);
        ASSERT_NE(sign, nullptr);
        Run(sign);
        CGimSignboardPiece* piece = sign->GetPiece(0);
        const float first = piece->GetMaterialFrame();
        EXPECT_NEAR(first, c.start, 1.0f);
        for (int frame = 0; frame < 200; ++frame) {
            Frame();
            ASSERT_GE(piece->GetMaterialFrame(), 0.0f);
            ASSERT_LT(piece->GetMaterialFrame(), TOOL_SIGN_MOTION_END);
        }
        EXPECT_NEAR(piece->GetMaterialFrame(), std::fmod(first + 200.0f, TOOL_SIGN_MOTION_END), 1e-3f);
        CGimMgr::ForEachSlot42();
        EXPECT_EQ(piece->GetMaterialFrame(), c.start);
        sign->GetParent()->Kill();
        stepper.Step();
    }
}

TEST_F(SignboardTest, PieceBreaksInTwoStagesFrameByFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    CGimSignboard* sign = MakeSign(SignPlacement{});  // form 0, slot 1, HP 10, blast 30
    ASSERT_NE(sign, nullptr);
    Run(sign);
    CGimSignboardPiece* piece = sign->GetPiece(0);
    ASSERT_NE(piece, nullptr);
    TouchProbe* fighter = Probe(xgVec3{0.0f, 0.0f, 0.0f, 1.0f});

    // A hit for 6: HP 4, the hit sound and spark; HP passes half of 10: smoke.
    Sounds().clear();
    Shoot(6.0f);
    Frame();
    EXPECT_EQ(piece->GetHp(), 4);
    EXPECT_THAT(Sounds(), ElementsAre(GIM_SIGN_HIT_SOUND));
    EXPECT_THAT(Effects(piece), ElementsAre(std::pair{466, 13}, std::pair{470, GIM_SIGN_SMOKE_EFFECT}));
    ASSERT_NE(piece->GetSmoke(), nullptr);
    EXPECT_EQ(piece->GetBreakState(), 0);
    EXPECT_EQ(piece->IsBrokenOnce(), 0);

    // The next hit for 6: HP -2, no spark, no hit sound; the first break:
    // blast of word 176, the broken model, HP 10, the drop to frame 9.
    Sounds().clear();
    Shoot(6.0f);
    Frame();
    EXPECT_EQ(piece->IsBrokenOnce(), 1);
    EXPECT_EQ(piece->GetHp(), 10);
    EXPECT_THAT(Sounds(), ElementsAre(GIM_SIGN_BREAK_SOUND));
    EXPECT_EQ(Count(piece, {470, GIM_SIGN_BREAK_EFFECT}), 1);
    EXPECT_EQ(Count(piece, {466, 13}), 1);  // the first hit's spark alone
    EXPECT_EQ(piece->GetSmoke(), nullptr);
    EXPECT_EQ(Blasts(piece), 1);
    EXPECT_FALSE(piece->HasMaterial());
    EXPECT_EQ(piece->GetFallEnd(), GIM_SIGN_DROP_END);
    EXPECT_EQ(piece->GetFallTimer(), 1.0f);
    EXPECT_EQ(piece->IsBreakable(), 0);
    Frame();  // the blast tests in the next frame's first phase
    EXPECT_EQ(fighter->touches, 1);
    EXPECT_EQ(fighter->query.value, 30.0f);
    EXPECT_EQ(fighter->query.damageType, 7);
    EXPECT_EQ(fighter->query.slotNo, 0);
    for (int frame = 3; frame <= 9; ++frame) {
        EXPECT_EQ(piece->GetBreakState(), 0) << frame;
        Frame();
        EXPECT_EQ(piece->GetFallTimer(), float(frame)) << frame;
    }
    EXPECT_EQ(piece->GetBreakState(), 1);
    Frame();
    EXPECT_EQ(piece->GetFallTimer(), 9.0f);  // held at the drop's end

    // The own slot's fighter: 12 against HP 10 does nothing, 9 leaves 1.
    KindZp* own = GameTaskCreate<KindZp>(CCharaMgr::GetRootTask(), Participant(1, 1, 1), SCharaModelDesc{}, nullptr);
    ASSERT_NE(own, nullptr);
    Shoot(12.0f, uint32_t(own->GetUid()));
    Frame();
    EXPECT_EQ(piece->GetHp(), 10);
    Shoot(9.0f, uint32_t(own->GetUid()));
    Frame();
    EXPECT_EQ(piece->GetHp(), 1);

    // The second break: the fall plays on to the motion's end, dust at the
    // record's frames, then it lies still.
    Sounds().clear();
    const int blasts = Blasts(piece);
    Shoot(5.0f);
    Frame();
    EXPECT_EQ(piece->GetHp(), -4);
    EXPECT_EQ(piece->GetFallEnd(), TOOL_SIGN_MOTION_END - 1.0f);
    EXPECT_LE(Blasts(piece), blasts);         // no second blast
    EXPECT_TRUE(Sounds().empty());            // below 0 no hit sound; no second break sound
    std::vector<std::pair<int, float>> dust;  // frame of the fall, x of the dust
    // A dust effect is new when it was not alive the frame before (an ended
    // effect's memory may serve a later one, so no list of all seen).
    std::vector<CGimEffectTask*> before;
    for (int frame = 0; frame < 200; ++frame) {
        Frame();
        std::vector<CGimEffectTask*> alive;
        for (CGimEffectTask* e : EffectsUnder(piece)) {
            if (e->GetBank() != 470 || e->GetItem() != GIM_SIGN_DUST_EFFECT) continue;
            alive.push_back(e);
            if (std::find(before.begin(), before.end(), e) != before.end()) continue;
            dust.emplace_back(int(piece->GetFallTimer()), e->GetMatrix().m[12]);
        }
        before = alive;
    }
    ASSERT_EQ(dust.size(), 4u);
    EXPECT_EQ(dust[0], (std::pair<int, float>{31, 295.0f}));
    EXPECT_EQ(dust[1], (std::pair<int, float>{91, 310.0f}));
    EXPECT_EQ(dust[2], (std::pair<int, float>{120, 312.0f}));
    EXPECT_EQ(dust[3], (std::pair<int, float>{169, 312.0f}));
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_SIGN_DUST_SOUND), 4);
    EXPECT_EQ(piece->GetBreakState(), 2);
    EXPECT_EQ(piece->GetFallTimer(), TOOL_SIGN_MOTION_END - 1.0f);
    EXPECT_FALSE(piece->IsKilled());  // a fallen piece stays
}

TEST_F(SignboardTest, SmokeStartsOnceWhenHpFallsToHalf) {
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    struct Case {
        std::vector<float> hits;
        int smokes;
    };
    // Max HP 11: half is 5.
    const Case cases[] = {{{5.0f}, 0}, {{6.0f}, 1}, {{5.0f, 1.0f}, 1}, {{6.0f, 1.0f, 1.0f}, 1}, {{10.0f}, 1}};
    for (const Case& c : cases) {
        SignPlacement p;
        p.hp = 11;
        CGimSignboard* sign = MakeSign(p);
        ASSERT_NE(sign, nullptr);
        Run(sign);
        CGimSignboardPiece* piece = sign->GetPiece(0);
        int smokes = 0;
        for (float hit : c.hits) {
            Shoot(hit);
            Frame();
            for (CGimEffectTask* e : EffectsUnder(piece))
                smokes += e->GetItem() == GIM_SIGN_SMOKE_EFFECT && e->GetBank() == 470 && piece->GetSmoke() == e;
        }
        EXPECT_EQ(piece->GetSmoke() != nullptr, c.smokes == 1);
        int count = 0;
        for (CGimEffectTask* e : EffectsUnder(piece))
            count += e->GetBank() == 470 && e->GetItem() == GIM_SIGN_SMOKE_EFFECT;
        EXPECT_EQ(count, c.smokes);
        (void)smokes;
        sign->GetParent()->Kill();
        stepper.Step();
    }
}

TEST_F(SignboardTest, PanelBreaksOnceTurnsAboutAndFlickers) {
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    SignPlacement p;
    p.form = 4;
    p.hp = 10;
    CGimSignboard* sign = MakeSign(p);
    ASSERT_NE(sign, nullptr);
    Run(sign);
    auto* panel = dynamic_cast<CGimSignboardPiece4*>(sign->GetPiece(1));
    ASSERT_NE(panel, nullptr);
    Frame();  // its world matrix at its place,
    Frame();  // and its colliders there
    const float* at = CGimSignboardPiece4::PanelPosition(1);
    TouchProbe* fighter = Probe(xgVec3{at[0], at[1], at[2], 1.0f});
    Sounds().clear();
    Shoot(10.0f, 0, at[0], at[1], at[2]);
    Frame();
    EXPECT_EQ(panel->GetHp(), 0);
    EXPECT_EQ(panel->IsBroken(), 1);
    EXPECT_EQ(*panel->GetAngleY(), 0x7FFF);
    EXPECT_EQ(Blasts(panel), 1);
    EXPECT_THAT(Sounds(), ElementsAre(GIM_SIGN_BREAK_SOUND));
    EXPECT_THAT(Effects(panel), testing::Contains(std::pair{470, GIM_SIGN_BREAK_EFFECT}));
    Frame();
    EXPECT_EQ(fighter->touches, 1);
    EXPECT_EQ(fighter->query.value, float(GIM_SIGN_PANEL_DAMAGE));
    EXPECT_EQ(fighter->query.damageType, 7);
    // Later hits add no blast and no break sound.
    Sounds().clear();
    for (int i = 0; i < 3; ++i) {
        Shoot(10.0f, 0, at[0], at[1], at[2]);
        Frame();
    }
    EXPECT_EQ(Blasts(panel), 1);  // the first, still alive (life 25)
    EXPECT_TRUE(Sounds().empty());
    // The others stand whole.
    EXPECT_EQ(static_cast<CGimSignboardPiece4*>(sign->GetPiece(0))->IsBroken(), 0);
    EXPECT_EQ(sign->GetPiece(0)->GetHp(), 10);
}

TEST_F(SignboardTest, PanelFlickerCyclesEveryTenFrames) {
    ASSERT_NO_FATAL_FAILURE(LoadBank(470));
    SignPlacement p;
    p.form = 4;
    CGimSignboard* sign = MakeSign(p);
    ASSERT_NE(sign, nullptr);
    Run(sign);
    auto* panel = dynamic_cast<CGimSignboardPiece4*>(sign->GetPiece(0));
    ASSERT_NE(panel, nullptr);
    std::vector<int32_t> items{panel->GetFlickerItem()};
    std::vector<int> changes;
    for (int frame = 1; frame <= 35; ++frame) {
        Frame();
        if (panel->GetFlickerItem() != items.back()) {
            items.push_back(panel->GetFlickerItem());
            changes.push_back(frame);
        }
    }
    EXPECT_THAT(items, ElementsAre(229, 230, 231, 229));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1] - changes[0], 10);
    EXPECT_EQ(changes[2] - changes[1], 10);
}

}  // namespace
