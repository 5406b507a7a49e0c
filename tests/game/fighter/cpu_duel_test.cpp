// The computer opponent end to end: a computer fighter with the default
// think table against a scripted gun fighter at covers of a placement file,
// frame by frame on the frame stepper.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "game/collision/coll_mesh.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xgld_debug_text.h"
#include "tests/game/fighter/cpu_duel_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

// The frames of one shooting high action (SHOT_ENEMY or SHOT_GIMMICK) in a
// row: the frames whose trigger was pulled and the points or gimmicks that
// its shot actions aimed at.
struct Burst {
    int32_t act;
    std::vector<uint32_t> triggers;
    std::set<int32_t> aims;
};

std::vector<Burst> Bursts(const std::vector<CpuDuelFrame>& trace) {
    std::vector<Burst> bursts;
    int32_t last = CPU_ACT_NONE;
    for (const CpuDuelFrame& f : trace) {
        const bool shooting = f.act == CPU_ACT_SHOT_ENEMY || f.act == CPU_ACT_SHOT_GIMMICK;
        if (shooting && f.act != last) bursts.push_back(Burst{f.act, {}, {}});
        last = f.act;
        if (!shooting) continue;
        if (f.input.trigger) bursts.back().triggers.push_back(f.frame);
        if (f.low == CPU_LOW_SHOT_ENEMY || f.low == CPU_LOW_SHOT_GIMMICK) bursts.back().aims.insert(f.lowParam);
    }
    // A burst still running when the duel stopped is left out.
    if (!trace.empty() && last != CPU_ACT_NONE && !bursts.empty() && bursts.back().act == last) bursts.pop_back();
    return bursts;
}

// Mean frames from a burst's last shot to the next burst's first.
float MeanPause(const std::vector<Burst>& bursts) {
    std::vector<float> pauses;
    for (size_t i = 1; i < bursts.size(); ++i) {
        if (bursts[i - 1].triggers.empty() || bursts[i].triggers.empty()) continue;
        pauses.push_back(float(bursts[i].triggers.front() - bursts[i - 1].triggers.back()));
    }
    return pauses.empty() ? 0.0f : std::accumulate(pauses.begin(), pauses.end(), 0.0f) / float(pauses.size());
}

class CpuDuel : public CpuDuelTest {
protected:
    // A whole duel from the start: covers, both fighters at their bases,
    // the level and the seed, then the frames.
    void Duel(int32_t level, uint32_t seed, int32_t frames, int32_t cpuBase = 2) {
        GameLevelSet(level);
        LoadCovers();
        MakeFighters(cpuBase);
        if (ownView) AddCpuView();
        Seed(seed);
        Play(frames);
    }
    // Everything torn down and set up again, for a second duel in a test.
    void Rebuild() {
        TearDown();
        covers.clear();
        trace.clear();
        gun = nullptr;
        cpu = nullptr;
        stepper = testkit::FrameStepper();  // it would still step the old system
        SetUp();
    }
    bool ownView = false;
};

TEST_F(CpuDuel, FromBaseTwoItMovesToBaseOneAndFiresFourShotBurstsAtPointTwo) {
    Duel(0, 3, 1200);
    ASSERT_NE(Cpu(), nullptr);
    EXPECT_EQ(Cpu()->GetNode()->GetTable(), CpuGetDefaultTable());
    ASSERT_GE(trace.size(), 2u);
    // The first frame only sets the AI up; in the second, waiting in cover
    // (a state without the aim posture) it thinks and steps toward base 1.
    EXPECT_EQ(trace[0].state, ZP_ST_BASE_WAIT);
    EXPECT_EQ(trace[0].baseId, 2);
    EXPECT_EQ(trace[0].act, CPU_ACT_NONE);
    EXPECT_EQ(ZpStateAttr(ZP_ST_BASE_WAIT) & ZP_ATTR_AIM_POSTURE, 0u);
    EXPECT_EQ(trace[1].act, CPU_ACT_MOVE_DEFENSE);
    EXPECT_EQ(trace[1].input.pedalLeft, 1);
    EXPECT_EQ(trace[1].input.pedalRight, 0);
    // At base 1 it stays.
    size_t arrived = 0;
    while (arrived < trace.size() && trace[arrived].baseId != 1) ++arrived;
    ASSERT_LT(arrived, 10u);
    for (size_t i = arrived; i < trace.size(); ++i) ASSERT_EQ(trace[i].baseId, 1) << Line(trace[i]);
    // Bursts of four at the opponent's point 2, or at the opponent's cover
    // of hide id 1, each shot at least the interval after the last.
    const std::vector<Burst> bursts = Bursts(trace);
    int32_t atPoint = 0, atCover = 0;
    const int32_t coverIndex = CCpuThink::GimmickIndexOf(GunCover(1));
    for (const Burst& b : bursts) {
        EXPECT_EQ(b.triggers.size(), 4u) << "burst from frame " << (b.triggers.empty() ? 0 : b.triggers[0]);
        for (size_t i = 1; i < b.triggers.size(); ++i) EXPECT_GE(b.triggers[i] - b.triggers[i - 1], 15u);
        if (b.act == CPU_ACT_SHOT_ENEMY) {
            EXPECT_EQ(b.aims, std::set<int32_t>{2});
            ++atPoint;
        } else {
            EXPECT_EQ(b.aims, std::set<int32_t>{coverIndex});
            ++atCover;
        }
    }
    EXPECT_GE(atPoint, 3);
    EXPECT_GE(atCover, 1);
    // Every pulled trigger belongs to a burst.
    size_t pulled = 0, inBursts = 0;
    for (const CpuDuelFrame& f : trace) pulled += f.input.trigger ? 1 : 0;
    for (const Burst& b : bursts) inBursts += b.triggers.size();
    EXPECT_GE(inBursts + 4, pulled);  // a burst cut off by the end of the duel
}

// The fighter's draw phase runs its controller's draw hook: the computer's
// debug page, whose lines come only while the page is switched on and the
// fighter is shown.
TEST_F(CpuDuel, TheDrawPhaseRunsTheControllersDebugPage) {
    constexpr int32_t kCharacters = 4096;
    std::vector<uint8_t> store(xggldDebugTextSize(kCharacters));
    char format[512] = {};
    xgDebugPrintInit(store.data(), format, static_cast<int32_t>(store.size()), sizeof format, kCharacters);
    struct Term {
        ~Term() {
            CZpCtrlCpu::SetDebugPage(0);
            xgDebugPrintTerm();
        }
    } term;
    Duel(0, 3, 2);
    ASSERT_NE(Cpu(), nullptr);
    struct Row {
        int32_t page, visible;
        bool lines;
    };
    for (const Row r : {Row{0, 1, false}, Row{1, 1, true}, Row{1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "page " << r.page << ", shown " << r.visible);
        CZpCtrlCpu::SetDebugPage(r.page);
        cpu->SetVisible(r.visible);
        const int32_t before = xggldDebugTextCount();
        Play(1);
        EXPECT_EQ(xggldDebugTextCount() > before, r.lines) << xggldDebugTextCount() - before;
    }
}

TEST_F(CpuDuel, HigherLevelsPauseLessBetweenBursts) {
    float pause[2] = {};
    const int32_t levels[2] = {0, 15};
    for (int32_t i = 0; i < 2; ++i) {
        if (i) Rebuild();
        Duel(levels[i], 5, 2400);
        const std::vector<Burst> bursts = Bursts(trace);
        ASSERT_GE(bursts.size(), 8u) << levels[i];
        pause[i] = MeanPause(bursts);
    }
    // Level 0 mostly waits 60 frames after a burst, level 15 mostly 30.
    EXPECT_GT(pause[0], pause[1] + 10.0f) << pause[0] << " " << pause[1];
}

// At every level the computer's shots take the life of a gun fighter that
// stays out where it can be seen: forty seconds of the duel at the lowest,
// the default, a middle and the highest level each cost it life. The hits
// per level go to standard output.
TEST_F(CpuDuel, AtEveryLevelItsShotsTakeTheExposedGunFightersLife) {
    const int32_t levels[] = {0, 2, 7, 15};
    for (size_t i = 0; i < std::size(levels); ++i) {
        SCOPED_TRACE(levels[i]);
        if (i) Rebuild();
        Duel(levels[i], 9, 2400);
        int32_t shots = 0;
        for (const CpuDuelFrame& f : trace) shots += f.input.trigger ? 1 : 0;
        const int32_t lost = 999 - PlayerStatus::GetLife(0);
        std::printf("level %d: %d shots, %d life lost\n", levels[i], shots, lost);
        EXPECT_GT(shots, 0);
        EXPECT_GT(lost, 0);
    }
}

// The computer's zoomed shots land at every frame delta the game's frame
// rule gives (1 to 4 units of 1/60 s a drawn frame, 60 down to 15 frames a
// second): through a view of its own with its zoom target controller, the
// computer keeps its gun on a gun fighter that stays out where it can be
// seen, zooms in and shoots from the zoom (its view's camera at phase 3).
// Forty seconds
// of game time at each delta; the zoomed shots and their hits go to
// standard output.
TEST_F(CpuDuel, ItsZoomedShotsHitAtEveryFrameDelta) {
    const float deltas[] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (size_t i = 0; i < std::size(deltas); ++i) {
        SCOPED_TRACE(testing::Message() << "frame delta " << deltas[i]);
        if (i) Rebuild();
        ownView = true;
        frameDelta = deltas[i];
        Duel(0, 9, int32_t(2400.0f / deltas[i]));
        // A hit is told in the gun fighter's frame after the shot's: the
        // life lost in the frame after a pull of the trigger.
        int32_t zoomedShots = 0, zoomedHits = 0, shots = 0, hits = 0;
        for (size_t k = 0; k < trace.size(); ++k) {
            const CpuDuelFrame& f = trace[k];
            const bool zoomed = f.cameraPhase == 3;
            shots += f.input.trigger ? 1 : 0;
            zoomedShots += f.input.trigger && zoomed ? 1 : 0;
            const bool hit = f.input.trigger && k + 1 < trace.size() && trace[k + 1].gunLife < f.gunLife;
            hits += hit ? 1 : 0;
            zoomedHits += hit && zoomed ? 1 : 0;
        }
        std::printf("frame delta %.0f: %d shots, %d hits; %d zoomed shots, %d zoomed hits\n", double(deltas[i]), shots,
                    hits, zoomedShots, zoomedHits);
        EXPECT_GT(zoomedShots, 0);
        EXPECT_GT(zoomedHits, 0);
    }
}

TEST_F(CpuDuel, TheTraceRepeatsUnderOneSeed) {
    auto duel = [this](uint32_t seed) {
        script = ShootAtCpu(120);
        Duel(6, seed, 900);
        return Lines();
    };
    const std::vector<std::string> first = duel(11);
    Rebuild();
    EXPECT_EQ(duel(11), first);
    Rebuild();
    EXPECT_NE(duel(12), first);
}

// The side a row resolves to, read from the real row of covers (ids 1-3).
TEST_F(CpuDuel, SidesResolveByTheBasesOfTheStage) {
    carryRuns = false;
    Duel(0, 3, 2);
    CZpCtrlCpu* c = Cpu();
    ASSERT_NE(c, nullptr);
    struct Case {
        int32_t base, code, action, side;
    };
    const Case cases[] = {
        {2, 5, CPU_ACT_MOVE_DEFENSE, 2},  // already at base 5 - 3
        {2, 3, CPU_ACT_MOVE_DEFENSE, 1},  // base 0 lies before
        {2, 4, CPU_ACT_MOVE_DEFENSE, 1}, {2, 6, CPU_ACT_MOVE_DEFENSE, 0},
        {2, 0, CPU_ACT_WAIT, 0},         {2, 1, CPU_ACT_WAIT, 1},
        {1, 2, CPU_ACT_MOVE_DEFENSE, 0},  // the first cover: no previous one
        {1, 4, CPU_ACT_MOVE_DEFENSE, 2}, {1, 5, CPU_ACT_MOVE_DEFENSE, 0},
        {3, 2, CPU_ACT_JUMP_ATTACK, 1},  // the last cover: no next one
        {3, 6, CPU_ACT_MOVE_DEFENSE, 2},
    };
    for (const Case& k : cases) {
        cpu->SetBase(k.base);
        c->UpdateViews();
        EXPECT_EQ(c->GetNode()->ResolveSide(k.code, k.action), k.side) << k.base << " " << k.code;
    }
    // Side code 5 at base 2: the move ends at once, nothing pushed.
    cpu->SetBase(2);
    c->UpdateViews();
    const SThinkPatternRow data{CPU_ACT_MOVE_DEFENSE, 5, -1, 0, 0, 0, 0};
    CCpuActionList list;
    c->LoadPattern(&list, &data, 1, c->GetNode());
    const SCpuActionRow row = list.GetRow();
    EXPECT_EQ(row.side, 2);
    EXPECT_EQ(row.targetBase, 2);
    c->ResetActions();
    c->SetCurrentRow(row);
    c->SetActMode(0);
    EXPECT_EQ(c->ActMoveDefense(), 0);
    EXPECT_EQ(c->GetActMode(), -1);
    EXPECT_EQ(c->GetQueue()->Count(), 0);
}

// A shot whose pick meets a part of the fighter's own cover: no trigger,
// the own-cover block, and the shooting action ends on the next frame.
TEST_F(CpuDuel, AShotAtAnOwnSideCoverIsHeldBackAndTheActionEnds) {
    GameLevelSet(0);
    LoadCovers();
    // A wall across the camera's view, counted as part of the computer's
    // own cover 1: every pick from the camera meets it first.
    const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox({-200, -100, -50}, {200, 200, -45}));
    void* block = KoHeapAlloc(bytes.size(), 0);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    CCollMesh* wall = CCollMesh::Create(static_cast<SCollMesh*>(block), bytes.size());
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(CCollShot::Add(wall), 1);
    CpuCover(1)->OwnPart(wall->GetKey());
    MakeFighters(1);
    Seed(3);
    Play(300);

    size_t blocked = 0;
    while (blocked < trace.size() && !trace[blocked].ownBlock) ++blocked;
    ASSERT_LT(blocked + 2, trace.size()) << "no shot was held back";
    const CpuDuelFrame& held = trace[blocked];
    EXPECT_EQ(held.act, CPU_ACT_SHOT_ENEMY);
    EXPECT_EQ(held.input.trigger, 0);
    EXPECT_EQ(held.input.onScreen, 1);
    // The next frame: the action reset, the queue emptied, the request used.
    const CpuDuelFrame& next = trace[blocked + 1];
    EXPECT_EQ(next.act, CPU_ACT_NONE) << Line(next);
    EXPECT_EQ(next.queued, 0);
    EXPECT_EQ(next.abort, 0);
    // Then the pattern's next row.
    EXPECT_EQ(trace[blocked + 2].act, CPU_ACT_WAIT) << Line(trace[blocked + 2]);
    for (const CpuDuelFrame& f : trace) EXPECT_EQ(f.input.trigger, 0) << Line(f);

    delete system;  // the fighters leave the shot world with their hit bodies
    system = nullptr;
    CCollShot::Clear();  // and the wall goes with it
    KoHeapFree(block, 0);
}

}  // namespace
