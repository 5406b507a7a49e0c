#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/layout_seq.h"

class CCameraCtrl;
class CSprLayout;
class XgHandle;
class XgMorph;

// The explanation demo of the attract loop: a real match between two
// computer-driven fighters (the game main in mode 1) with captions over it.
// The owner raises ADVTS_CHILD_READY (0x80) once the match is loaded, waits
// for the controller's ADVTS_CHILD_GO (0x10), then plays and finishes.

// What the demo's tasks share: the caption set of bank 189 and the morph
// model of bank 192.
struct CAdvtsGameExpRes {
    CSprLayoutSet* captions = nullptr;
    XgHandle* model = nullptr;
    XgHandle* morphMotion = nullptr;
    XgMorph* morph = nullptr;
    XgHandle* morphTarget = nullptr;
    ~CAdvtsGameExpRes();
};

class TAdvtsGameExpCtrl : public CGameTask {
public:
    explicit TAdvtsGameExpCtrl(ApTask* parent);
    ~TAdvtsGameExpCtrl() override;
    // Null when the allocation fails.
    static ApTask* Create(ApTask* parent);
    void Main() override;
    int32_t GetState() const { return m_State; }
    ApTask* GetChild() const { return m_Child; }

private:
    int32_t m_State = 0;
    ApTask* m_Child = nullptr;
    CAdvtsGameExpRes* m_Res = nullptr;
};

// Loads banks 192 and 189 and builds the shared resources.
class TAdvtsGameExpLoad : public CGameTask {
public:
    TAdvtsGameExpLoad(ApTask* parent, CAdvtsGameExpRes* res);
    void Main() override;

private:
    int32_t m_State = 0;
    CAdvtsGameExpRes* m_Res = nullptr;
};

// Runs the game main in mode 1, held before play until the go-ahead.
class TAdvtsGameExpStart : public CGameTask {
public:
    TAdvtsGameExpStart(ApTask* parent, CAdvtsGameExpRes* res);
    void Main() override;
    int32_t GetState() const { return m_State; }
    ApTask* GetGameMain() const { return m_GameMain; }

private:
    int32_t m_State = 0;
    CAdvtsGameExpRes* m_Res = nullptr;
    ApTask* m_GameMain = nullptr;
    ApTask* m_Guide = nullptr;
};

// The scripted explanation over the demo match: captions in three sequences
// with try-it phases between them (the real gun's aim, then the real
// pedals, for fighter 0), fixed camera views, the AI pattern sets handed to
// both fighters and the 3D morph model. States 0-13 in the order 0, 1, 2,
// 3, 4, 5, 6, 7, 8, 11, 12, 9, 10, 13.
class TAdvtsGameExpGuide : public CGameTask {
public:
    TAdvtsGameExpGuide(ApTask* parent, CAdvtsGameExpRes* res);
    ~TAdvtsGameExpGuide() override;
    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }
    TLayoutSeq* GetMainSequencer() const { return m_Main; }
    TLayoutSeq* GetSideSequencer(int32_t i) const { return i >= 0 && i < 3 ? m_Side[i] : nullptr; }
    bool HasSideGuns() const { return m_SideGunsBuilt != 0; }
    ApTask* GetSideGunItem(int32_t i) const { return i >= 0 && i < 2 ? m_SideGunItems[i] : nullptr; }
    ApTask* GetTryItItem() const { return m_TryItItem; }
    bool IsModelShown() const { return m_ModelShown != 0; }
    float GetModelFrame() const { return m_ModelFrame; }
    float GetTimer() const { return m_Timer; }
    int32_t GetLastPattern(int32_t player) const { return player >= 0 && player < 2 ? m_LastPattern[player] : -1; }

    // The step tables (A to I) and their lengths.
    static const TLayoutSeq::SStep* GetTable(char name, int32_t* count);
    // The camera controller the guide works on: the first of the play root.
    static CCameraCtrl* FindCamera();

private:
    void StartMain(const TLayoutSeq::SStep* steps, int32_t count);
    void StartSide(int32_t i, const TLayoutSeq::SStep* steps, int32_t count, int32_t flags);
    void KillMain();
    void KillSides();
    // Restarts the timer when the main sequencer's step changed; the step.
    int32_t WatchStep();
    void Tick();
    void GivePattern(int32_t player, int32_t set);
    void SetDemoMode(int32_t player, int32_t mode);
    void HoldCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ);
    void ReleaseCamera();
    void BuildSideGuns();
    void RemoveSideGuns();
    void BuildTryIt();
    void RemoveTryIt();

    int32_t m_State = 0;
    CAdvtsGameExpRes* m_Res = nullptr;
    TLayoutSeq* m_Side[3] = {};
    TLayoutSeq* m_Main = nullptr;
    CSprLayout* m_TryIt = nullptr;
    CSprLayout* m_SideGuns[2] = {};
    ApTask* m_SideGunItems[2] = {};
    int32_t m_SideGunsBuilt = 0;
    ApTask* m_TryItItem = nullptr;
    ApTask* m_CaptionItem = nullptr;
    float m_Timer = 0.0f;
    int32_t m_LastStep = -1;
    int32_t m_LastPattern[2] = {-1, -1};
    int32_t m_ModelShown = 0;
    float m_ModelFrame = 0.0f;
};
