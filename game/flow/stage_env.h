#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/render/post_effect.h"
#include "game/render/shadow_mgr.h"
#include "graphics/xg_vector.h"

// The stage's rendering environment: four small tasks the stage play root
// makes (in the order shadow, fog, shader vectors, post effect) and that die
// with it. They carry the stage into the render services; their other task
// steps do nothing.

// The two shadow casters: fitted to the main camera inside a box that follows
// player 0's fighter (caster 0) and a fixed projection (caster 1).
class TStageShadow : public CGameTask {
public:
    explicit TStageShadow(ApTask* parent);
    static TStageShadow* Create(ApTask* parent);

    // The first frame fills both records and enables both casters; every
    // frame the fit box follows player 0's fighter, when there is one.
    void Main() override;
    // The light directions of this frame, handed on, then the shadow update.
    void DrawAfter() override;

    const SShadowParam& GetParam(int32_t c) const { return m_Params[c == 1 ? 1 : 0]; }
    bool IsInitialised() const { return m_Initialised != 0; }

private:
    void FillParams();

    SShadowParam m_Params[2] = {};
    xgVec3 m_Targets[2] = {};
    xgVec3 m_Spare[2] = {};  // kept with the targets, read by nothing
    int32_t m_Initialised = 0;
};

// The fog of the stage: an area's fog record copied into all eleven records
// of the fog table, and applied layer by layer for the stage lighting.
class TStageEnv : public CGameTask {
public:
    explicit TStageEnv(ApTask* parent) : CGameTask(parent) {}
    static TStageEnv* Create(ApTask* parent);

    // The fog of the scene's area, or of an area: every fog record takes it.
    void SetScene(int32_t scene);
    void SetArea(int32_t area);
    // CFogMgr::ApplyToLayer with the same two arguments.
    void SetFog(int32_t layer, int32_t record);
    // Copies a seven-word fog record {enable, red, green, blue, two
    // parameters, far} into the eleven records; nothing for null.
    static void CopyToTable(const float* fog);
};

// The stage's two shader parameter vectors.
class TStageShaderVec : public CGameTask {
public:
    explicit TStageShaderVec(ApTask* parent) : CGameTask(parent) {}
    static TStageShaderVec* Create(ApTask* parent);
    // The area's eight floats: the first four to vector 0, the rest to 1.
    void SetArea(int32_t area);
};

// The full-screen stage effect the zoom works gather on the aimed point: the
// post effect's radial focus with its blur record. Start switches it on,
// Restart lets the blur widen for 50 frames after which it switches itself
// off; Stop switches it off at once. Its draw step runs the post-effect
// passes. The camera works reach it through Get (null outside a stage).
class TStageEffect : public CGameTask {
public:
    static constexpr float kRunFrames = 50.0f;

    explicit TStageEffect(ApTask* parent);
    ~TStageEffect() override;
    static TStageEffect* Create(ApTask* parent);
    // The running play root's stage effect; null outside a stage or once
    // the effect is deleted.
    static TStageEffect* Get();

    void Start();
    void Stop();
    void Restart();
    // Blur word 3 (the focus radius) = 0.5 - 0.3 x.
    void SetLevel(float x);
    // Blur words 1 and 2: the centre in normalised screen coordinates.
    void SetParams(float u, float v);

    void Main() override;
    void Draw() override;

    int32_t IsActive() const { return m_Active; }
    int32_t IsRunning() const { return m_Running; }
    float GetTimer() const { return m_Timer; }
    const SPostRadialBlur& GetBlur() const { return m_Blur; }
    float GetBlurWord(int32_t i) const;

private:
    void Apply();
    // The post-effect state's enable and overlay words (its "third word").
    static void SwitchOff();

    int32_t m_Active = 0;
    float m_Timer = 0.0f;
    int32_t m_Running = 0;
    SPostRadialBlur m_Blur = {};
};
