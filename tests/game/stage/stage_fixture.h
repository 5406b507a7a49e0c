#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "game/stage/entity.h"
#include "game/stage/entity_loader.h"
#include "tests/support/print_capture.h"
#include "tests/support/stage_driver.h"
#include "tools/mxe_writer.h"

// A gimmick listing that records what loaders hand it, as the gimmick
// manager would list them: add appends, removeUnder takes out the task and
// everything below it.
struct RecordedListing {
    static std::vector<CEntity*>& Listed() {
        static std::vector<CEntity*> listed;
        return listed;
    }
    static std::vector<ApTask*>& Removals() {
        static std::vector<ApTask*> removals;
        return removals;
    }
    static bool IsUnder(const ApTask* task, const ApTask* root) {
        for (; task; task = task->GetParent())
            if (task == root) return true;
        return false;
    }
    static void Add(CEntity* gimmick) { Listed().push_back(gimmick); }
    static void RemoveUnder(ApTask* root) {
        Removals().push_back(root);
        auto& l = Listed();
        l.erase(std::remove_if(l.begin(), l.end(), [root](CEntity* e) { return IsUnder(e, root); }), l.end());
    }
    static const SEntityGimmickListing* Get() {
        static const SEntityGimmickListing listing{&Add, &RemoveUnder};
        return &listing;
    }
};

// A stage driver, the recording listing installed and prints captured at
// the default debug level (2; the file server's own lines come at 3).
class StageTest : public testing::Test {
protected:
    void SetUp() override {
        KoDebugSetLevel(2);
        RecordedListing::Listed().clear();
        RecordedListing::Removals().clear();
        m_Previous = EntitySetGimmickListing(RecordedListing::Get());
        print.Clear();
    }
    void TearDown() override {
        // Tests list tasks outside loaders too, which the teardown deletes
        // in any order: nothing is listed from here on.
        RecordedListing::Listed().clear();
        delete driver;  // every loader with its entities
        driver = nullptr;
        EntitySetGimmickListing(m_Previous);
    }

    // Loads bytes through a file of the sample tree's folder, as the game does.
    CEntityLoader* LoadFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(driver->WriteMxe(name, bytes));
        CEntityLoader* loader = driver->AddLoader(name);
        driver->Step();
        return loader;
    }
    static std::vector<ApTask*> Children(const ApTask* task) { return testkit::StageDriver::Children(task); }

    testkit::PrintCapture print;
    testkit::StageDriver* driver = new testkit::StageDriver;

private:
    const SEntityGimmickListing* m_Previous = nullptr;
};
