#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/fighter/boss.h"
#include "game/fighter/csd_data.h"
#include "game/state/play_scene.h"
#include "tests/game/fighter/cpu_duel_fixture.h"
#include "tools/bank_writer.h"
#include "tools/csd_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_placements.h"
#include "tools/sample_boss.h"

// One frame of a boss duel as the boss played it.
struct BossDuelFrame {
    uint32_t frame;
    int32_t bossState;  // the boss machine's current record id
    int32_t subState;
    int32_t reported;  // the fighter state id the boss reports
    int32_t movePoint;
    float x, y, z;
    int32_t laserPhase;
    float laserTimer;
    int32_t gunLife, bossLife;
    int32_t drones;
};

// The boss duel: the boss (type 10, player 1, slot 2) on the sample boss
// banks against the duel's scripted gun fighter (player 0, slot 1) on the
// sample boss stage's points (the start base, the drones' aim points 1-6,
// the opponent's two covers). Every frame the main layer's camera looks
// from behind the gun fighter at the boss, and the script may fire the
// gun fighter's shot at the boss's body through that camera. Frames are
// traced and, with BOSS_DUEL_DUMP set, printed.
class BossDuelTest : public CpuDuelTest {
protected:
    static constexpr int32_t kBossCsd = 5;
    static constexpr int32_t kBossPlayer = 1;
    static constexpr float kShotDamage = 10.0f;
    static constexpr float kLaserDamage = 40.0f;
    static constexpr int32_t kDroneHitPoints = 3;
    static constexpr int32_t kMaxLife = 1000;

    void SetUp() override {
        // The gun fighter takes the boss's area attacks on its body.
        hitLists[1] = hitLists[2] = {Ball(0, 1.0f)};
        CpuDuelTest::SetUp();
        for (int32_t id = 101; id <= SAMPLE_BOSS_COMMON_BANK; ++id) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBossBank(id, &bank, true));
            LoadFromMemory(id, bank);
        }
        carryRuns = false;
    }
    void SetCsd() override {
        CpuDuelTest::SetCsd();
        table.SetFloat(0, CSD_WEAPON0_DAMAGE, kShotDamage);
        table.SetFloat(0, CSD_WEAPON4_DAMAGE, kShotDamage);
        table.SetFloat(kBossCsd, CSD_SATELLITE_DAMAGE, kLaserDamage);
        table.SetInt(kBossCsd, CSD_DRONE_HP, kDroneHitPoints);
        table.SetFloat(kBossCsd, CSD_DRONE_MISSILE, 5.0f);
        table.SetFloat(kBossCsd, CSD_DRONE_LASER, 5.0f);
        table.SetFloat(kBossCsd, CSD_DRONE_GUN, 1.0f);
        table.SetFloat(kBossCsd, CSD_DRONE_RAM, 5.0f);
        table.SetFloat(kBossCsd, CSD_BLAST_RADIUS, 8.0f);
        // Every player's maximum life (status record 0) at every level.
        for (int32_t level = 0; level < 16; ++level) table.SetInt(0, 4 * (6 + level), kMaxLife);
    }

    // The stagger words of the sample tree's status records of a play
    // scene's boss (every route's record; they agree) into the boss's record
    // of this table. Call before MakeDuel loads the table.
    void UseSampleBossStagger(int32_t scene) {
        const ToolCsdTable sample = ToolSampleCsdTable();
        const SPlaySceneDesc* desc = PlayScene::GetDesc(scene);
        ASSERT_NE(desc, nullptr);
        ASSERT_EQ(desc->opponent[0].character, CH_TYPE_BOSS);
        std::vector<int32_t> offsets = {CSD_STAGGER_DECAY, CSD_STAGGER_LIMIT, CSD_STAGGER_THRESHOLD, CSD_STAGGER_STEP};
        for (int32_t c = 0; c < 4; ++c) offsets.push_back(CSD_STAGGER_DIVISOR + 4 * c);
        int32_t first = -1;
        for (int32_t record : desc->opponent[0].csd) {
            if (record < 0) continue;
            if (first < 0) first = record;
            for (int32_t offset : offsets)
                ASSERT_EQ(sample.GetFloat(record, offset), sample.GetFloat(first, offset)) << record << " " << offset;
        }
        ASSERT_GE(first, 0) << "no status record of the scene's boss";
        for (int32_t offset : offsets) table.SetFloat(kBossCsd, offset, sample.GetFloat(first, offset));
    }
    // The highest stagger level the boss's record lets the boss reach: the
    // gauge rises in steps up to its limit; without a step it stays at the
    // lowest level.
    int32_t HighestBossStaggerLevel() const {
        const float step = table.GetFloat(kBossCsd, CSD_STAGGER_STEP);
        if (!(step > 0.0f)) return 1;
        return int32_t(table.GetFloat(kBossCsd, CSD_STAGGER_LIMIT) / step) + 1;
    }

    // The sample boss scene's points for the variant as covers of the test kit.
    void LoadBossStage(int32_t variant) {
        std::vector<std::pair<ToolMxeBaseBlock, ToolMxeHideRecord>> file;
        for (const ToolBossStagePoint& p : ToolSampleBossStagePoints(variant)) {
            ToolMxeBaseBlock base;
            base.active = 1;
            ToolMxeHideRecord hide;
            for (int i = 0; i < 3; ++i) {
                base.position[i] = base.worldPosition[i] = p.hide[i];
                hide.hidePoint[i] = hide.standPoint[i] = p.hide[i];
            }
            hide.standPoint[0] += float(p.standOffset);
            hide.slot = p.slot;
            hide.hideId = p.hideId;
            file.push_back({base, hide});
        }
        covers = LoadTestCovers(root, CoverFile(file));
    }

    // The gun fighter at its cover 1 and the boss of the variant placed at
    // its start base, its input on, with the given life.
    void MakeDuel(int32_t variant, int32_t level, int32_t bossLife) {
        GameLevelSet(level);
        table.SetInt(kBossCsd, CSD_BOSS_VARIANT, variant);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        // Maximum lives from the status records (the fixture's teardown
        // takes the lookup away again).
        PlayerStatus::SetCsdLookup(GetCsdRecord);
        LoadBossStage(variant);
        gun = Place(MakeModelZp<RunnerZp>(0, 0, 0.0f, 0.0f), 1);
        CCharaMgr::CreateZp(SZpParticipant{0, CH_TYPE_BOSS, kBossPlayer, 1, 2, kBossCsd, 0});
        boss = dynamic_cast<CBoss*>(CCharaMgr::GetZpBySide(1));
        ASSERT_NE(boss, nullptr);
        boss->Init();
        boss->Restart(SZpRestart{0, int32_t(SAMPLE_BOSS_START_ID), 2, 0, 0});
        boss->SetControlEnable(1);
        PlayerStatus::SetLife(kBossPlayer, bossLife);
        NextFrame();
        TakePrinted();
    }

    // The camera 20 units behind the gun fighter (the origin without one)
    // and 15 up, on the boss.
    void AimCamera() {
        xgVec3 g{0.0f, 0.0f, 0.0f, 1.0f}, b;
        if (gun) gun->CalcPosition(&g);
        boss->CalcPosition(&b);
        float dx = b.x - g.x, dz = b.z - g.z;
        const float n = std::sqrt(dx * dx + dz * dz);
        if (n > 0.0f) dx /= n, dz /= n;
        const xgVec3 eye{g.x - dx * 20.0f, g.y + 15.0f, g.z - dz * 20.0f, 1.0f};
        xgCameraSetPositionTarget(CCameraMgr::GetCamera(RENDER_LAYER_MAIN), &eye, &b);
    }
    // The gun fighter's shot at the boss's body as the camera sees it; true
    // when it struck something.
    bool ShootBoss() {
        xgVec3 b;
        boss->CalcPosition(&b);
        const float q[4] = {b.x, b.y, b.z, 1.0f};
        int32_t x = 0, y = 0;
        if (!AppProjectToScreen(&x, &y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), q)) return false;
        return gun->FireAt(x, y, 0) != 0;
    }

    // Runs frames; shootEvery > 0 fires at the boss every so many frames.
    void Run(int32_t frames, int32_t shootEvery = 0) {
        for (int32_t i = 0; i < frames; ++i) {
            AimCamera();
            if (shootEvery > 0 && stepper.GetFrameCount() % uint32_t(shootEvery) == 0) ShootBoss();
            NextFrame();
            stepper.Step(1);
            RecordBoss();
        }
    }
    void RecordBoss() {
        BossDuelFrame f{};
        f.frame = stepper.GetFrameCount();
        f.bossState = boss->GetBossStateId();
        f.subState = boss->GetSubState();
        f.reported = boss->GetActionStateId();
        f.movePoint = boss->GetMovePointIndex();
        xgVec3 at;
        boss->CalcPosition(&at);
        f.x = at.x, f.y = at.y, f.z = at.z;
        f.laserPhase = boss->GetLaserPhase();
        f.laserTimer = boss->GetLaserTimer();
        f.gunLife = PlayerStatus::GetLife(0);
        f.bossLife = PlayerStatus::GetLife(kBossPlayer);
        f.drones = boss->GetDroneCount();
        bossTrace.push_back(f);
        if (std::getenv("BOSS_DUEL_DUMP")) std::printf("%s\n", BossLine(f).c_str());
    }
    static std::string BossLine(const BossDuelFrame& f) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%5u state %d sub %d id %2d point %d at %7.2f %6.2f %7.2f laser %d %6.1f life %d %d drones %d",
                      f.frame, f.bossState, f.subState, f.reported, f.movePoint, f.x, f.y, f.z, f.laserPhase,
                      f.laserTimer, f.gunLife, f.bossLife, f.drones);
        return line;
    }
    std::vector<std::string> BossLines() const {
        std::vector<std::string> out;
        for (const BossDuelFrame& f : bossTrace) out.push_back(BossLine(f));
        return out;
    }
    // Everything torn down and set up again, for a second duel in a test.
    void Rebuild() {
        TearDown();
        covers.clear();
        trace.clear();
        bossTrace.clear();
        gun = nullptr;
        boss = nullptr;
        stepper = testkit::FrameStepper();
        SetUp();
    }

    CBoss* boss = nullptr;
    std::vector<BossDuelFrame> bossTrace;
};
