#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/app_task_system.h"
#include "game/fighter/zp.h"
#include "graphics/xg_math.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"
#include "tools/zp_hit_shape_writer.h"

class ApTask;
class CGameTaskSystem;
class TestCover;

// Fighters of the sample figure (tools/sample_chara) for tests, benchmarks
// and driver programs; nothing here needs GoogleTest. Failures return false
// or null and say why on standard error.
namespace testkit {

// --- The sample figure as a fighter ---------------------------------------------------

// The bank of the hit-body shape lists (items 0 to 2: gun hits, attack
// hits, body) that the sample fighters' parameter block names.
constexpr int32_t kSampleHitBank = 108;

// What the sample banks hold besides the figure: bank 160's motions of the
// default parameter tables, still motions of chosen lengths after them, and
// the three hit-shape lists (by default a body ball on bone 0 and a head
// ball on bone 1 in the gun-hit list).
struct SampleFighterBanks {
    static ToolHitShape Ball(int32_t bone, float radius);
    bool defaultMotions = false;
    std::vector<float> extraMotionLengths;
    std::vector<ToolHitShape> hitLists[3] = {{Ball(0, 0.45f), Ball(1, 0.3f)}, {}, {}};
    // False: only bank 160, leaving the figure's banks to a test's own kind.
    bool figureBanks = true;
    // More banks of tools/sample_banks (stage backgrounds, effects), without
    // textures.
    std::vector<int32_t> sampleBanks;
};
// Builds bank 160, the fighter bank and the hit bank and loads them from
// (the last two only with `figureBanks`)
// memory, each requested under `owner` (so they are loaded when it returns).
// The bank manager and its job queue must exist.
bool LoadSampleFighterBanks(const SampleFighterBanks& banks, const char* owner);
// The model descriptor of a fighter on the sample figure: three parts of
// the fighter bank, bank 160's skeleton for the shared motions.
SCharaModelDesc SampleFighterDesc();
// Hit bodies from kSampleHitBank, bone 0 the body and bone 1 the head (the
// aim point 2); the rest of the parameter block is left as it is.
void SetSampleFighterParam(SZpParam* param);
// Body probes on the six nodes of the sample figure, the rest on the root.
const SZpProbe* SampleFigureProbes();

// Seeds the game's generators; the same seed plays the same frames.
void SeedGame(uint32_t seed);

// The game-state modules a fighter reads (life, bullets, scene, level) on a
// link data block without a link, settings at their defaults.
bool CreateGameStateModules();
void DestroyGameStateModules();

// --- Covers ------------------------------------------------------------------------------

// One cover of a placement file: its slot's chain, hide id, x, and the z of
// its stand and hide points (the cover faces along z).
struct CoverPlace {
    int32_t slot;
    uint32_t hideId;
    float x;
    float standZ;
    float hideZ;
};
std::vector<uint8_t> CoverRowFile(const std::vector<CoverPlace>& covers);

// --- Fighters ------------------------------------------------------------------------

// A fighter of the sample figure whose input record a script may fill: with
// a script the record is cleared and filled every frame, without one it is
// copied from the controller as in the game. Pedal directions and the double
// press are the fighter's own.
class ScriptedZp : public CZp {
public:
    using Script = std::function<void(uint32_t frame, SNetInput* in)>;
    using CZp::CZp;
    void CopyInput() override;
    const SZpProbe* GetProbePoints() override { return SampleFigureProbes(); }
    // Stands at its base's stand point, facing as the base asks.
    void StandAtBase() { PlaceAtBase(); }

    Script script;
    uint32_t frame = 0;  // the frame the script fills (set by the field)
};

// One fighter in one frame: its action state, base, position, life and
// bullets in the magazine.
struct FighterFrame {
    uint32_t frame = 0;
    int32_t fighter = 0;  // index in the field's list
    int32_t state = 0;
    int32_t baseId = 0;  // hide id of its base, 0 without one
    float x = 0, y = 0, z = 0;
    int32_t life = 0;
    int32_t ammo = 0;
};
FighterFrame SnapFighter(CZp* zp, uint32_t frame, int32_t index);
// "<frame> <fighter> <state name> base <id> at <x> <y> <z> life <n> ammo <n>"
std::string FighterFrameLine(const FighterFrame& f);

// A field of fighters on the sample figure at placed covers, run frame by
// frame: the status table, a fixed frame delta of 1.0, the object manager
// (when there is none), the bank manager with the sample banks, empty
// collision worlds, the camera manager, and a task system with a root task
// under which the character and gimmick managers live. The game-state
// modules are the caller's and must outlive Stop.
class FighterField {
public:
    FighterField() = default;
    FighterField(const FighterField&) = delete;
    FighterField& operator=(const FighterField&) = delete;
    ~FighterField() { Stop(); }

    bool Start(const ToolCsdTable& table, const SampleFighterBanks& banks = {});
    // Deletes the fighters before the worlds, banks and managers; safe twice.
    void Stop();

    ApTask* Root() const { return m_Root; }
    // The parent for a stage (a background): made ahead of the character
    // and gimmick managers, so that what it moves in a frame (the ship's
    // deck and its colliders) has moved before the fighters step, as the
    // play root orders them.
    ApTask* StageRoot() const { return m_StageRoot; }
    CGameTaskSystem* System() const { return m_System; }
    FrameStepper& Stepper() { return m_Stepper; }
    // The main layer's camera at `eye` looking at `target`.
    static void LookFrom(const xgVec3& eye, const xgVec3& target);

    // A box of the stage world's background group (1): a floor under the
    // field or a wall the runs must go round. False when it cannot be made.
    bool AddStageBox(const xgVec3& min, const xgVec3& max);

    // Covers of a placement file, each registered with the gimmick manager.
    bool LoadCovers(const std::vector<CoverPlace>& covers);
    TestCover* CoverOf(int32_t slot, uint32_t hideId) const;

    // A fighter restarted at its base and standing at its stand point, with
    // a full magazine of `ammo`, its control on (as the play scene turns it).
    template <class Zp = ScriptedZp>
    Zp* AddFighter(const SZpParticipant& p, int32_t baseId, int32_t ammo) {
        Zp* zp = GameTaskCreate<Zp>(ManagerRoot(), p, m_Desc, &m_Param);
        if (!zp) return nullptr;
        Place(zp, baseId, ammo);
        m_Fighters.push_back(zp);
        return zp;
    }
    const std::vector<ScriptedZp*>& Fighters() const { return m_Fighters; }
    // The floor (base-matrix slot of the character manager) that fighters
    // added from now on stand on, their covers' stand space with it; 0, the
    // fixed ground, by default.
    int32_t placeFloor = 0;

    // Runs frames: the link block takes the inputs of the frame (unless the
    // caller's frame does, takeLinkInputs clear), every fighter's script
    // fills its record in its phase 1, the stepper runs the frame, then
    // afterFrame and the trace of every fighter.
    void Play(int32_t frames);
    bool takeLinkInputs = true;
    std::function<void()> afterFrame;
    const std::vector<FighterFrame>& Trace() const { return m_Trace; }
    std::vector<std::string> TraceLines() const;
    void ClearTrace() { m_Trace.clear(); }
    // Frames of one fighter only.
    std::vector<FighterFrame> TraceOf(int32_t fighter) const;

private:
    static ApTask* ManagerRoot();
    void Place(ScriptedZp* zp, int32_t baseId, int32_t ammo);

    bool m_Started = false;
    bool m_OwnObjects = false;
    SCharaModelDesc m_Desc{};
    SZpParam m_Param{};
    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    ApTask* m_StageRoot = nullptr;
    FrameStepper m_Stepper;
    std::vector<TestCover*> m_Covers;
    std::vector<void*> m_MeshBlocks;  // the stage boxes' meshes, freed after the world is cleared
    std::vector<ScriptedZp*> m_Fighters;
    std::vector<FighterFrame> m_Trace;
};

// The computer duel: a computer fighter (player 1, side 1, slot 2,
// controller type 4 with the story scene 5's think table, the default) at
// base `cpuBase` of a row of three covers along x (hide ids 1-3, stand
// points at z 0), against a gun fighter (player 0, side 0, slot 1) at the
// first of two covers 100 units across, on a floor, the main camera behind
// the computer's row. Both have 999 lives and a magazine of the table's
// size; the computer never runs dry. The field must be started.
struct CpuDuel {
    ScriptedZp* gun = nullptr;
    ScriptedZp* cpu = nullptr;
};
bool SetUpCpuDuel(FighterField* field, int32_t cpuBase, int32_t magazine, CpuDuel* duel);
// One line of the duel's frame: the computer's record (screen point, on
// screen, trigger, pedals), its high action and queue, both fighters'
// states, the computer's base and position and the gun fighter's bullets.
std::string CpuDuelLine(const CpuDuel& duel);

}  // namespace testkit
