#pragma once

#include <cstdint>

#include "game/game_task.h"

class CScneAnim;
class CScneTexList;
class CSprLayout;
class ScneScene;
class XgHandle;

// The banks the power-on step requests, in order (with the requester text
// "signed int AppPowerOnInitExec(signed int)").
constexpr int32_t kAppPowerOnBanks[35] = {161, 167, 466, 27,  320, 25,  162, 211, 98,  480, 487, 459,
                                          96,  354, 437, 443, 446, 442, 441, 447, 445, 438, 439, 440,
                                          448, 449, 451, 452, 453, 454, 455, 456, 457, 458, 476};

// The root scenes of the game core: power-on initialisation (scene 0), the
// regional warning screen (scene 2) and the JVS error screen (scene 6).

// The marker whose existence means the warning screen has been shown; a
// system path (under the system root).
constexpr const char* kAppWarningMarkerPath = "/var/tmp/warning";

// One frame's worth of power-on work from the given step on: runs every step
// that can complete now and returns the step to resume at, or -1 when all is
// done. Every call ends by drawing the power-on text. Step 4 loads the
// character status data and hands its records to the player status; when
// "csd.bin" is missing or short, start-up stops there (step 4 is returned
// from then on, without another try, until a new power-on at step 0).
int32_t AppPowerOnInitExec(int32_t step);
// The bank loading one power-on frame may spend at step 4 (0.06 s, less
// what the call spent before it; at least one job step a call, so the loads
// always go on): below 0 sets that back, 0 sets no limit (the whole queue
// loads in the one call). Tests set it so that what a call completes does
// not hang on the machine's speed.
void AppSetPowerOnLoadSeconds(double seconds);

// Scene 0: runs AppPowerOnInitExec once a frame and, once it returns -1, asks
// for the next scene every frame until killed.
class TPowerOnInit : public CGameTask {
public:
    explicit TPowerOnInit(ApTask* parent);
    static ApTask* Create(ApTask* parent);

    void Main() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetFrameCount() const { return m_FrameCount; }

private:
    uint32_t m_FrameCount = 0;
    int32_t m_Step = 0;
};

// Scene 2: in region JP (0), shows the warning for 600 frames of game time
// and a 10-frame fade, unless the marker exists; in every other region it
// asks for the next scene at once. Either way the marker exists afterwards,
// except when the warning's bank is refused: then it asks for the next
// scene at once and leaves the marker alone.
class TWarningDisp : public CGameTask {
public:
    explicit TWarningDisp(ApTask* parent);
    ~TWarningDisp() override;
    static ApTask* Create(ApTask* parent);

    void Main() override;
    void Draw() override;

    // 0 decide, 1 waiting to be killed, 2 request the bank, 3 wait for it,
    // 4 build, 5 showing, 6 fading out, 7 waiting to be killed after the
    // bank was refused.
    int32_t GetState() const { return m_State; }
    float GetTimer() const { return m_Timer; }
    // The warning's layout, built in state 4.
    CSprLayout* GetLayout() const { return m_Layout; }

private:
    int32_t m_State = 0;
    float m_Timer = 0.0f;
    CSprLayout* m_Layout = nullptr;
};

// Scene 6: the JVS error screen. It never asks for a successor.
class CJvsErr : public CGameTask {
public:
    explicit CJvsErr(ApTask* parent);
    ~CJvsErr() override;
    static ApTask* Create(ApTask* parent);

    void Prepare() override;
    void Main() override;
    void Draw() override;

    // The animation of the error screen for a board status code (0 no usable
    // JVS node, 1 the node lacks required inputs or outputs, 3 a 4:3 screen
    // in region JP) on a wide (modes 7 and 9) or other screen. A code the
    // table does not know shows as code 0.
    static int32_t AnimationFor(int32_t statusCode, bool wideScreen);

    int32_t GetAnimation() const { return m_Animation; }
    float GetElapsed() const { return m_Elapsed; }

private:
    float m_Elapsed = 0.0f;
    int32_t m_Animation = 0;
    CScneAnim* m_Anim = nullptr;
    ScneScene* m_Scene = nullptr;
    CScneTexList* m_TexList = nullptr;
    XgHandle* m_Texture = nullptr;
};
