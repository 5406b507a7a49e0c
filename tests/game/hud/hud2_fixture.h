#pragma once

#include "game/bank/job_que.h"
#include "tests/game/hud/hud_fixture.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_hud_banks.h"

// The HUD fixture over marked sample banks: every 2D scene of banks 487
// and 211 is kSampleHudMarkBase + its entry frames long, so the entry a
// sprite built shows in its last frame; bank 162 (the common messages) as
// the sample tree holds it.
class Hud2Test : public HudTest {
protected:
    Hud2Test() { loadBanks = false; }
    void SetUp() override {
        HudTest::SetUp();
        if (HasFatalFailure()) return;
        LoadMarkedBanks();
    }
    void LoadMarkedBanks() {
        for (int32_t id : {HUD_BANK_SPR, HUD_BANK_MISSION}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleHudBank(id, &bank, false, true));
            WriteBank(CDataBank::GetFileName(id), bank);
            CDataBank::Request("power-on", id);
        }
        ToolBankWriter common;
        ASSERT_TRUE(ToolSampleBank162(&common, false));
        WriteBank(CDataBank::GetFileName(HUD_BANK_COMMON), common);
        CDataBank::Request("power-on", HUD_BANK_COMMON);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_SPR));
        ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_MISSION));
        ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_COMMON));
    }
    // The entry of a marked bank whose scene the animation plays; -1
    // without a scene.
    static int32_t EntryOf(const CScneAnim& anim) {
        const int32_t last = anim.GetLastFrame();
        return last < 0 ? -1 : last - kSampleHudMarkBase;
    }
    static bool IsFinished(const CGameTask* task) { return (task->GetStatus() & GAME_TASK_FINISHED) != 0; }
};
