// Message banners: build per kind (shown flag, sound), the reload prompt,
// the combo count shared by all banners, the damage rules, the kind-25
// precedence, the match-end freeze against the flow banners that run to
// their finished bit, and drawing while the HUD is hidden.
#include <gtest/gtest.h>

#include "game/fighter/zp_damage.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_links.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/support/print_capture.h"
#include "tests/support/trace_on.h"

namespace {

constexpr uint32_t kSeReload = 0x80002783u;

class HudBannerTest : public HudTest {
protected:
    TCSprBanner* Make(int32_t kind) {
        auto* b = TCSprBanner::Create(m_Root, SHudPlace{320.0f, 200.0f, 500.0f}, kind);
        m_Stepper.Step();
        return b;
    }
    static SHudDamage Damage(int32_t level, int32_t playerFlag = 0, int32_t partClass = 1) {
        return SHudDamage{partClass, playerFlag, level, 1.0f};
    }
};

TEST_F(HudBannerTest, BuildShowsAndSoundsByKind) {
    struct Case {
        int32_t kind;
        int32_t shown;
        int32_t sound;  // -1 none
        uint32_t id;
    };
    const Case cases[] = {
        {0, 0, -1, 0},
        {1, 1, -1, 0},
        {4, 1, HUD_SOUND_SE, 0x80002795u},
        {13, 1, HUD_SOUND_VOICE, 1086u},
        {14, 1, HUD_SOUND_SE, 0x80002792u},
        {17, 1, HUD_SOUND_SE, 0x80002793u},
        {18, 1, HUD_SOUND_SE, 0x80002794u},
        {19, 1, HUD_SOUND_SE, 0x80002796u},
        {20, 0, -1, 0},
        {25, 0, -1, 0},
        {27, 0, -1, 0},
    };
    SetLife(0, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Sounds().clear();
        SetBullets(c.kind == 1 ? 0 : 5);
        TCSprBanner* b = Make(c.kind);
        ASSERT_TRUE(b->IsBuilt());
        EXPECT_EQ(b->IsVisible(), c.shown);
        if (c.sound < 0) {
            EXPECT_TRUE(SoundsOf(HUD_SOUND_SE).empty() || c.kind == 1);
            EXPECT_TRUE(SoundsOf(HUD_SOUND_VOICE).empty());
        } else {
            ASSERT_FALSE(SoundsOf(c.sound).empty());
            EXPECT_EQ(SoundsOf(c.sound)[0], c.id);
        }
        b->Kill();
        m_Stepper.Step();
    }
    TCSprBanner* flash = Make(8);  // no scene: never built, never drawn
    EXPECT_FALSE(flash->IsBuilt());
    EXPECT_EQ(flash->GetStep(), 3);
    EXPECT_EQ(flash->GetDrawCount(), 0u);
}

// With tracing on the prompt tells each time it comes and goes (a test's
// player reloads when the screen says RELOAD!), once per change.
TEST_F(HudBannerTest, ReloadPromptTellsWhenItComesAndGoes) {
    const testkit::TraceOn tracing;
    std::string printed;
    {
        testkit::PrintCapture capture;
        SetLife(0, 100);
        SetBullets(0);
        Make(1);
        m_Stepper.Step(5);
        SetBullets(6);
        m_Stepper.Step(5);
        SetBullets(0);
        m_Stepper.Step();
        SHudFighter reloading = AFighter();
        reloading.reloadStart = true;
        Player0() = reloading;  // the reload under way hides it
        m_Stepper.Step(3);
        printed = capture.Text();
    }
    std::string told;
    for (size_t at = printed.find("trace reload prompt "); at != std::string::npos;
         at = printed.find("trace reload prompt ", at + 1))
        told += printed.substr(at + 20, 1);
    EXPECT_EQ(told, "1010");
}

TEST_F(HudBannerTest, ReloadPromptBeepsAndTurnsToItsSecondAnimation) {
    SetLife(0, 100);
    SetBullets(0);
    TCSprBanner* prompt = Make(1);
    EXPECT_EQ(prompt->IsVisible(), 1);
    EXPECT_EQ(CountSe(kSeReload), 1);  // its first frame
    m_Stepper.Step(10);
    EXPECT_EQ(CountSe(kSeReload), 1);
    CNetLinkData::Get()->input0.trigger = 1;  // a trigger pull while empty
    m_Stepper.Step();
    CNetLinkData::Get()->input0.trigger = 0;
    EXPECT_EQ(CountSe(kSeReload), 2);
    EXPECT_EQ(prompt->Anim().GetAnimation(), 0);
    m_Stepper.Step(240 - 12);
    EXPECT_EQ(prompt->Anim().GetAnimation(), 0);  // timer 240: not above
    m_Stepper.Step();
    EXPECT_EQ(prompt->Anim().GetAnimation(), 1);
    EXPECT_EQ(prompt->Anim().GetFrame(), 0.0f);
    EXPECT_GT(prompt->GetDrawCount(), 0u);
    SetBullets(6);  // a refill hides and resets it
    m_Stepper.Step();
    EXPECT_EQ(prompt->IsVisible(), 0);
    EXPECT_EQ(prompt->GetTimer(), 0.0f);
    EXPECT_EQ(prompt->Anim().GetAnimation(), 0);
    SetBullets(0);
    m_Stepper.Step();
    EXPECT_EQ(CountSe(kSeReload), 3);
    SHudFighter reloading = AFighter();
    reloading.reloadStart = true;
    Player0() = reloading;  // the start of a reload hides it as well
    m_Stepper.Step();
    EXPECT_EQ(prompt->IsVisible(), 0);
    SetLife(0, 0);  // at 0 life it does not draw
    Player0() = AFighter();
    m_Stepper.Step();
    const uint32_t draws = prompt->GetDrawCount();
    m_Stepper.Step();
    EXPECT_EQ(prompt->IsVisible(), 1);
    EXPECT_EQ(prompt->GetDrawCount(), draws);
}

// Two combo steps within the 30-frame window count 1 and 2; the count
// returns to 0 when the window has run out.
TEST_F(HudBannerTest, ComboCountSharedByTheBanners) {
    TCSprBanner* combo = Make(26);
    TCSprBanner* later = Make(22);
    combo->SetVisible(1);
    EXPECT_EQ(TCSprBanner::GetComboCount(), 1);
    EXPECT_EQ(TCSprBanner::GetComboCountdown(), 30.0f);
    m_Stepper.Step(10);  // both banners count the window down
    EXPECT_EQ(TCSprBanner::GetComboCountdown(), 10.0f);
    combo->SetVisible(1);
    EXPECT_EQ(TCSprBanner::GetComboCount(), 2);
    m_Stepper.Step(14);
    EXPECT_EQ(TCSprBanner::GetComboCount(), 2);
    m_Stepper.Step();
    EXPECT_EQ(TCSprBanner::GetComboCount(), 0);
    later->Kill();
}

TEST_F(HudBannerTest, DamageRules) {
    struct Case {
        const char* what;
        int32_t kind;
        int32_t visible;
        int32_t actionId;
        SHudDamage damage;
        int32_t combo;
        int32_t banner25;
        int32_t visibleAfter;
    };
    const Case cases[] = {
        {"level 7 shows 23", 23, 0, 0, Damage(7), 0, 0, 1},
        {"level 7 hides a shown 2", 2, 1, 0, Damage(7), 0, 0, 0},
        {"level 7 while going off", 23, 1, 19, Damage(7), 0, 0, 0},
        {"level 6 shows 0", 0, 0, 0, Damage(6), 0, 0, 1},
        {"level 6: kind 25 shown keeps 0 hidden", 0, 0, 0, Damage(6), 0, 1, 0},
        {"level 6 hides a shown 23", 23, 1, 0, Damage(6), 0, 0, 0},
        {"level 8 hides any but 25", 27, 1, 0, Damage(8), 0, 0, 0},
        {"level 8 shows 25", 25, 0, 0, Damage(8), 0, 0, 1},
        {"level 8 keeps 25 shown", 25, 1, 0, Damage(8), 0, 0, 1},
        {"other level hides 0", 0, 1, 0, Damage(3), 0, 0, 0},
        {"other level shows 26 with a combo", 26, 0, 0, Damage(3), 2, 0, 1},
        {"other level: 26 without a combo", 26, 0, 0, Damage(3), 0, 0, 0},
        {"other level, go-off start hides", 26, 1, 18, Damage(3), 2, 0, 0},
        {"other level hides 25", 25, 1, 0, Damage(1), 0, 0, 0},
        {"player flag hides a shown 23", 23, 0, 0, Damage(7, 1), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCSprBanner* b = Make(c.kind);
        ASSERT_TRUE(b->IsBuilt());
        b->Anim().SetFrame(7.0f);
        if (c.visible)
            b->Show();
        else
            b->Hide();
        Banner25Flag() = c.banner25;
        b->OnDamage(c.actionId, c.combo, c.damage);
        EXPECT_EQ(b->IsVisible(), c.visibleAfter);
        if (c.kind == 26 && c.visibleAfter) {
            EXPECT_EQ(b->Anim().GetFrame(), 5.0f);
        }
        Banner25Flag() = 0;
        b->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudBannerTest, PlayerHitShowsKind22EightFramesLater) {
    TCSprBanner* b = Make(22);
    b->Hide();
    b->OnDamage(0, 0, Damage(3, 1));
    EXPECT_EQ(b->GetDelay(), 8.0f);
    m_Stepper.Step(7);
    EXPECT_EQ(b->IsVisible(), 0);
    m_Stepper.Step();
    EXPECT_EQ(b->IsVisible(), 1);
}

// While the kind-25 banner is visible the hit banners do not draw; kinds 12
// and 25 draw while the HUD is hidden, the others not.
TEST_F(HudBannerTest, DrawPrecedence) {
    struct Case {
        int32_t kind;
        int32_t banner25;
        int32_t hidden;
        bool draws;
    };
    const Case cases[] = {
        {0, 1, 0, false}, {2, 1, 0, false}, {22, 1, 0, false}, {23, 1, 0, false}, {26, 1, 0, false},
        {27, 1, 0, true}, {23, 0, 0, true}, {25, 0, 1, true},  {12, 0, 1, true},  {27, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " banner25 " << c.banner25 << " hidden " << c.hidden);
        TCSprBanner* b = Make(c.kind);
        Banner25Flag() = c.banner25;
        if (c.hidden) HudSetVisible(0);
        b->Show();
        const uint32_t before = b->GetDrawCount();
        b->Draw();
        EXPECT_EQ(b->GetDrawCount() - before, c.draws ? 1u : 0u);
        HudSetVisible(1);
        Banner25Flag() = 0;
        b->Kill();
        m_Stepper.Step();
    }
}

// The match-end code freezes the HUD's banners (no step, no draw); the win,
// lose, result and game-over banners play on to their finished bit.
TEST_F(HudBannerTest, MatchEndFreezesHudBannersButFlowBannersFinish) {
    TCSprBanner* hud = Make(27);
    hud->Show();
    m_Stepper.Step(3);
    const float frozenAt = hud->Anim().GetFrame();
    struct Flow {
        int32_t kind;
        int frames;  // frames until the finished bit
    };
    const Flow flows[] = {{4, 59}, {13, 59}, {18, 59}, {19, 59}, {14, 60 + 121}, {17, 60 + 121}};
    std::vector<TCSprBanner*> banners;
    SetMatchEnd(1);
    for (const Flow& f : flows) banners.push_back(Make(f.kind));
    const uint32_t hudDraws = hud->GetDrawCount();
    for (size_t i = 0; i < banners.size(); ++i) {
        SCOPED_TRACE(flows[i].kind);
        TCSprBanner* b = banners[i];
        ASSERT_TRUE(b->IsBuilt());
        ASSERT_TRUE(m_Stepper.StepUntil([b]() { return (b->GetStatus() & GAME_TASK_FINISHED) != 0; }, 400));
        EXPECT_GT(b->GetDrawCount(), 0u);
    }
    EXPECT_EQ(hud->Anim().GetFrame(), frozenAt);
    EXPECT_EQ(hud->GetDrawCount(), hudDraws);
    // The after-game banner plays its cue past frame 97 once and finishes at its end.
    SetMatchEnd(0);
    Sounds().clear();
    TCSprBanner* after = Make(12);
    ASSERT_TRUE(after->IsBuilt());
    EXPECT_EQ(CountSe(0x80002790u), 1);
    ASSERT_TRUE(m_Stepper.StepUntil([after]() { return (after->GetStatus() & GAME_TASK_FINISHED) != 0; }, 200));
    EXPECT_EQ(after->Anim().GetFrame(), static_cast<float>(kSampleHudFrames));
    EXPECT_EQ(CountSe(0x80002791u), 0);  // the sample scene ends before frame 97
}

TEST_F(HudBannerTest, VanishBannerFollowsTheFighter) {
    TCSprBanner* b = Make(24);
    EXPECT_EQ(b->IsVisible(), 0);
    SHudFighter f = AFighter();
    f.vanishing = true;
    Player0() = f;
    m_Stepper.Step();
    EXPECT_EQ(b->IsVisible(), 1);
    m_Stepper.Step(100);
    EXPECT_EQ(b->Anim().GetFrame(), static_cast<float>(kSampleHudFrames - 1));
    Player0() = AFighter();
    m_Stepper.Step();
    EXPECT_EQ(b->IsVisible(), 0);
}

}  // namespace

// The banners read the resolved record's player flag as it stands, not the
// level: a level-7 record without the flag is no player hit, a level-8
// record with it is one.
TEST_F(HudBannerTest, TheBannersReadTheRecordsPlayerFlagNotTheLevel) {
    struct Case {
        int32_t level, playerFlag;
    };
    for (const Case& c : {Case{7, 0}, Case{8, 1}, Case{3, 1}, Case{7, 1}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " flag " << c.playerFlag);
        SZpDamageResult result{};
        result.record.bodyPart = 2;
        result.level = c.level;
        result.playerFlag = c.playerFlag;
        result.staggerPeak = 0.5f;
        const SHudDamage d = HudDamageOf(&result);
        EXPECT_EQ(d.playerFlag, c.playerFlag);
        EXPECT_EQ(d.level, c.level);
        EXPECT_EQ(d.partClass, 2);
        EXPECT_FLOAT_EQ(d.stagger, 0.5f);
    }
}
