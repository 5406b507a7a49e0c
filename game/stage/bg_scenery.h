#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/util/game_math.h"

// The lightning over the ship: a storm starts when a draw below 900 of its
// own stream is a multiple of 100 and lasts 30 frames; in a storm, while
// byte 25 of the shared record allows it, a draw below 5 of 1 strikes (a
// bolt of 60 frames on the deck, the thunder, the lightning sky, a flash
// of stage light sets 3, 4, 5, 0, 1 and 2). Both cabinets seed the stream
// from the shared seed and so strike on the same frames. Nothing is drawn
// while time stands still.
class CBgLightningTask : public CGameTask {
public:
    static constexpr uint32_t kThunderSound = 0x800676c7u;
    static constexpr float kStormFrames = 30.0f;
    static constexpr float kBoltLife = 60.0f;
    static constexpr float kSkyTime = 4.0f;

    explicit CBgLightningTask(ApTask* parent);
    ~CBgLightningTask() override = default;
    static CBgLightningTask* Create(ApTask* parent);

    void Main() override;
    // Both stream states := {the shared seed of this cabinet's record
    // number (CBackupMgr::GetCabinetId), 0}.
    void Reseed();

    float GetStormTimer() const { return m_StormTimer; }
    const CRandStream& GetStream() const { return m_Rand; }
    // Strikes since construction.
    int32_t GetStrikes() const { return m_Strikes; }

private:
    void Strike();

    CRandStream m_Rand;
    float m_StormTimer = 0.0f;
    int32_t m_Strikes = 0;
};

// The task under which a stage's animated scenery lives: the scenery
// objects of its stage kind, made at construction as its children, and on
// the ship the lightning task. It only counts its frames.
class CBgScenery : public CGameTask {
public:
    CBgScenery(ApTask* parent, int32_t kind);
    ~CBgScenery() override = default;
    static CBgScenery* Create(ApTask* parent, int32_t kind);

    void Prepare() override {}
    void Main() override;
    void Draw() override {}
    void Finish() override { ++m_FrameCount; }

    // The lightning stream from the shared seed again (ship only).
    void ReseedLightning();

    int32_t GetStep() const { return m_Step; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    CBgLightningTask* GetLightning() const { return m_Lightning; }

private:
    void BuildWarehouse();
    void BuildBoss();
    void BuildFactory();
    void BuildShip();

    int32_t m_Step = 0;
    int32_t m_FrameCount = 0;
    CBgLightningTask* m_Lightning = nullptr;
};
