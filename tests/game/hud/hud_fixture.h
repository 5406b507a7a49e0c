#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_links.h"
#include "game/hud/hud_spr.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/stage/game_timer.h"
#include "game/state/game_level.h"
#include "game/state/player_status.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/frame_stepper.h"
#include "tools/sample_hud_banks.h"

// HUD sprites on the frame-stepping harness: the sample HUD banks 487 and
// 211 loaded from the test's own data tree (and kept, as the power-on
// initialisation keeps them), the game-state modules (link block, player
// status, backup settings of a 1280 x 768 screen), the stage timer, a
// fixed frame delta of 1.0, a task system with a root task. What the HUD
// asks of the rest of the game is answered by the test: the fighters'
// snapshots, the match state (12, a bout being played), the HUD manager's
// answers; every sound call is recorded.
class HudTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        ASSERT_TRUE(testkit::CreateGameStateModules());
        PlayerStatus::SetCsdLookup(Csd);
        PlayerStatus::Ref(0)->charaId = 1;
        PlayerStatus::Ref(1)->charaId = 1;
        PlayerStatus::Ref(2)->charaId = 1;
        GameLevelSet(0);
        SetMaxLife(200);
        if (loadBanks) LoadHudBanks();
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        CGameTimer::Create(m_Root);
        Sounds().clear();
        Banner27().clear();
        for (int i = 0; i < 3; ++i) Fighters()[i] = SHudFighter{};
        MatchState() = 12;
        Answers() = SHudManagerAnswers{LowLife, Frozen, Banner25, SetBanner27};
        Ratio() = 0.2f;
        FrozenFlag() = 0;
        Banner25Flag() = 0;
        NextHandle() = 7;
        m_OldSound = HudSetSoundHook(RecordSound);
        m_OldFighters = HudSetFighterSource(Fighter);
        m_OldMatch = HudSetMatchStateQuery(Match);
        m_OldAnswers = HudSetManagerAnswers(&Answers());
        HudClearHidden();
        HudSetEnabled(1);
        TCSprBanner::ResetCombo();
    }
    void TearDown() override {
        delete m_System;
        HudSetSoundHook(m_OldSound);
        HudSetFighterSource(m_OldFighters);
        HudSetMatchStateQuery(m_OldMatch);
        HudSetManagerAnswers(m_OldAnswers);
        HudClearHidden();
        HudSetEnabled(1);
        TCSprBanner::ResetCombo();
        testkit::DestroyGameStateModules();
        AppDisableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }

    // Writes both HUD banks and loads them as the power-on does.
    void LoadHudBanks() {
        for (int32_t id : {HUD_BANK_SPR, HUD_BANK_MISSION}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleHudBank(id, &bank, false));
            WriteBank(CDataBank::GetFileName(id), bank);
            CDataBank::Request("power-on", id);
        }
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_SPR));
        ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_MISSION));
    }

    // Life as the frame copy of the link block shows it at once.
    static void SetLife(int32_t position, int32_t value) {
        PlayerStatus::SetLife(position, value);
        CNetLinkData* link = CNetLinkData::Get();
        std::memcpy(link->extraReceived, link->extraToSend, sizeof link->extraReceived);
    }
    // The maximum life of every position at every game level.
    static void SetMaxLife(int32_t value) {
        for (int i = 0; i < 16; ++i) CsdRecord()[6 + i] = value;
    }
    static void SetBullets(int32_t n) { PlayerStatus::SetBullets(0, n); }
    static void SetMatchEnd(uint8_t code) { CNetLinkData::Get()->shared0[26] = code; }
    // A layout of 640 x 480 (4:3, the "_VGA" distances) or 1280 x 768.
    static void SetVga(bool vga) {
        CBackupMgr::Create(vga ? 640 : 1280, vga ? 480 : 768);
        CBackupMgr::Load();
    }

    static std::vector<SHudSoundCall>& Sounds() {
        static std::vector<SHudSoundCall> calls;
        return calls;
    }
    // The sound calls of a kind (values only), and the count of one value.
    static std::vector<uint32_t> SoundsOf(int32_t kind) {
        std::vector<uint32_t> out;
        for (const SHudSoundCall& c : Sounds()) {
            if (c.kind == kind) out.push_back(c.value);
        }
        return out;
    }
    static int CountSe(uint32_t id) {
        int n = 0;
        for (const SHudSoundCall& c : Sounds()) n += c.kind == HUD_SOUND_SE && c.value == id;
        return n;
    }
    static SHudFighter* Fighters() {
        static SHudFighter fighters[3];
        return fighters;
    }
    static SHudFighter& Side0() { return Fighters()[HUD_FIGHTER_SIDE0]; }
    static SHudFighter& Player0() { return Fighters()[HUD_FIGHTER_PLAYER0]; }
    static SHudFighter& Player1() { return Fighters()[HUD_FIGHTER_PLAYER1]; }
    // The same fighter as the first side and player 0.
    static void SetFighter(const SHudFighter& f) { Side0() = Player0() = f; }
    static int32_t& MatchState() {
        static int32_t state = 12;
        return state;
    }
    static float& Ratio() {
        static float ratio = 0.2f;
        return ratio;
    }
    static int32_t& FrozenFlag() {
        static int32_t frozen = 0;
        return frozen;
    }
    static int32_t& Banner25Flag() {
        static int32_t visible = 0;
        return visible;
    }
    static std::vector<int32_t>& Banner27() {
        static std::vector<int32_t> calls;
        return calls;
    }
    static int32_t& NextHandle() {
        static int32_t handle = 7;
        return handle;
    }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    bool loadBanks = true;  // set before SetUp by a test that loads them later

private:
    static int32_t* CsdRecord() {
        static int32_t record[32] = {};
        return record;
    }
    static const int32_t* Csd(int32_t) { return CsdRecord(); }
    static int32_t RecordSound(const SHudSoundCall& call) {
        Sounds().push_back(call);
        return call.kind == HUD_SOUND_CREATE_PLAYER ? NextHandle() : 0;
    }
    static SHudFighter Fighter(int32_t who) { return Fighters()[who >= 0 && who < 3 ? who : 0]; }
    static int32_t Match() { return MatchState(); }
    static SHudManagerAnswers& Answers() {
        static SHudManagerAnswers answers{};
        return answers;
    }
    static float LowLife() { return Ratio(); }
    static int32_t Frozen() { return FrozenFlag(); }
    static int32_t Banner25() { return Banner25Flag(); }
    static void SetBanner27(int32_t visible) { Banner27().push_back(visible); }

    HudSoundHook m_OldSound = nullptr;
    HudFighterSource m_OldFighters = nullptr;
    HudMatchStateQuery m_OldMatch = nullptr;
    const SHudManagerAnswers* m_OldAnswers = nullptr;
};

// A fighter snapshot that exists.
inline SHudFighter AFighter() {
    SHudFighter f;
    f.exists = true;
    return f;
}
