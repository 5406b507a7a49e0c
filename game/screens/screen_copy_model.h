#pragma once

#include <cstdint>

#include "game/game_task.h"

class XgObject;
class XgMotion;

// A one-shot transition: it copies the finished frame into screen-copy
// target 1 and shows model 1 of bank 161 ("common"), textured with that
// copy, playing motion 87 to its end on render layer 14; then it kills
// itself. Bank 161 must be loaded. Main thread only.
class TScreenCopyModel : public CGameTask {
public:
    // Null when the allocation fails.
    static TScreenCopyModel* Create(ApTask* parent);
    explicit TScreenCopyModel(ApTask* parent);
    ~TScreenCopyModel() override;

    void Main() override;
    void Draw() override;

    int32_t GetState() const { return m_State; }  // 0, 1 waiting, 2 playing, 3 done
    float GetElapsed() const { return m_Elapsed; }
    XgObject* GetInstance() const { return m_Instance; }
    // The frame the instance shows (the last one set), -1 before any.
    float GetShownFrame() const { return m_ShownFrame; }

private:
    XgObject* m_Instance = nullptr;
    XgMotion* m_Motion = nullptr;
    float m_Elapsed = 0.0f;
    float m_ShownFrame = -1.0f;
    int32_t m_State = 0;
};
