#pragma once

#include <cstdint>

#include "game/game_task.h"

class CSprLayoutSet;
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
