#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/collision/coll_area.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/net/net_link_data.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_hit_effect.h"
#include "game/stage/bg_stage.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_bg_part.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"

// The gimmick test's modules with a fixed frame delta of 1.0, the stage
// timer under the root and the stage tables back at their defaults; a
// background made by Make dies with the task system at the latest. The
// shared record's bytes are set through GameState (own) and SetPeer (the
// other cabinet's copy).
class BgTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        BgRestoreTables();
        // Story play on a single cabinet unless a test says otherwise.
        CNetLinkData::ResetShared(0);
        CNetLinkData::ResetShared(1);
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        PlayScene::SetSubIndex(-1);
        timer = CGameTimer::Create(root);
        ASSERT_NE(timer, nullptr);
        ASSERT_EQ(CBgCtrl::GetCurrent(), nullptr);
    }
    void TearDown() override {
        GimTest::TearDown();
        EXPECT_EQ(CBgCtrl::GetCurrent(), nullptr);
        BgRestoreTables();
    }

    // Writes and loads a sample stage bank (without graphics).
    void UseBank(int32_t id) {
        ASSERT_NO_FATAL_FAILURE(WriteSampleBank(id));
        ASSERT_NO_FATAL_FAILURE(LoadBank(id));
    }
    CBgCtrl* Make() {
        CBgCtrl* bg = CBgCtrl::Create(root);
        EXPECT_NE(bg, nullptr);
        return bg;
    }
    // A background of the kind, stepped until built (single cabinet).
    CBgCtrl* MakeBuilt(int32_t kind) {
        CBgCtrl* bg = Make();
        if (!bg) return nullptr;
        EXPECT_EQ(bg->SetStage(kind), 1);
        EXPECT_TRUE(stepper.StepUntil([&] { return bg->IsBuilt() != 0; }, 5));
        return bg;
    }
    // Deletes the background at once (its children with it).
    static void Destroy(CBgCtrl* bg) { delete bg; }

    static void SetPeer(int32_t offset, uint8_t value) {
        uint8_t peer[40] = {};
        CNetLinkData::ReadShared(peer, 1);
        peer[offset] = value;
        CNetLinkData::WriteShared(peer, 0, 40, 1);
    }
    static std::array<uint8_t, 40> OwnRecord() {
        std::array<uint8_t, 40> own{};
        CNetLinkData::ReadShared(own.data(), 0);
        return own;
    }
    // The direct children of a task of one class.
    template <class T>
    static std::vector<T*> ChildrenOf(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) {
            auto* t = dynamic_cast<T*>(child);
            if (t && !t->IsKilled()) found.push_back(t);
        }
        return found;
    }

    FixedFrameTime frameTime;
    CGameTimer* timer = nullptr;
};
