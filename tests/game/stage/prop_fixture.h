#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_placement.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/print_capture.h"

// The stage props' tests: the gimmick kit, a sample stage bank (without
// models: no graphics here, so no prop shows a falling piece), shots
// straight down from above, blasts on the gimmicks' body shapes, and frames
// run as the game runs them.
class PropTest : public GimTest {
protected:
    // Sample bank id, written and loaded.
    void UseBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, false));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        ASSERT_NO_FATAL_FAILURE(LoadBank(id));
    }
    // One shot straight down at (x, z) by shooter side 0; false when it
    // meets nothing.
    static bool Shoot(float x, float z, float damage) {
        SShotRecord shot = collfix::Shot(0, 0, 0);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(collfix::P(x, 200.0f, z), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target) != 1) return false;
        CCollShot::NotifyHit(target, &shot, &hit);
        return true;
    }
    // A two-frame blast on the gimmicks' body shapes (none on fighters).
    void Bump(const xgVec3& at, float radius, uint32_t damage, int32_t type = 3) {
        GimBlast(root, at, radius, radius, 2.0f, 0.0f, 2, damage, type, 0);
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    template <class T>
    T* Place(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks) {
        return dynamic_cast<T*>(PlaceEntity(name, blocks));
    }
    static std::vector<uint8_t> Base(float x = 0.0f, float z = 0.0f, int32_t kindList = 0, float yaw = 0.0f) {
        ToolMxeBaseBlock base;
        base.position[0] = x;
        base.position[2] = z;
        base.rotation[1] = yaw;
        base.breakable = 1;
        base.kindList = kindList;
        return ToolMxeBaseBlockBytes(base);
    }
    static std::vector<uint8_t> Own(int32_t hp, int32_t second = 0) { return ToolMxeHpVariantBlockBytes({hp, second}); }
    static size_t CountSound(uint32_t id) { return size_t(std::count(Sounds().begin(), Sounds().end(), id)); }
    template <class T>
    static std::vector<T*> ChildrenOf(ApTask* parent) {
        std::vector<T*> found;
        for (ApTask* child = parent->GetFirstChild(); child; child = child->GetNext()) {
            auto* t = dynamic_cast<T*>(child);
            if (t && !t->IsKilled()) found.push_back(t);
        }
        return found;
    }
};
