#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/scne_anim.h"
#include "graphics/xg_vector.h"

// 2D scene objects: CScneRes holds the texture list of one bank's "TEXC"
// entry with its image entry; CScneObj plays one "SCNE" scene of a bank with
// such a resource through the game's CScneAnim, with its own matrix, speed,
// render layer and the option of chaining every animation of the scene. The
// banks stay requested by the owners. These objects use the process
// allocator. Main thread only.

// The texture list of a bank entry and the bank entry of its image.
class CScneRes {
public:
    CScneRes() = default;
    // Destroys the texture list it still holds.
    ~CScneRes();
    CScneRes(const CScneRes&) = delete;
    CScneRes& operator=(const CScneRes&) = delete;

    // Destroys the old list, stores the numbers and builds a list from the
    // "TEXC" data of entry texList of the bank, its image being entry image.
    // A missing or unreadable entry leaves no list (message) and false.
    bool Load(int32_t bank, int32_t image, int32_t texList);
    // Destroys the texture list.
    void Release();
    // Forgets the texture list without destroying it (its new owner does).
    void Clear() { m_TexList = nullptr; }
    bool IsLoaded() const { return m_TexList != nullptr; }
    bool Matches(int32_t bank, int32_t image, int32_t texList) const {
        return m_Bank == bank && m_Image == image && m_TexListEntry == texList;
    }
    int32_t GetBank() const { return m_Bank; }
    CScneTexList* GetTexList() const { return m_TexList; }

private:
    int32_t m_Bank = -1;
    int32_t m_Image = -1;
    int32_t m_TexListEntry = -1;
    CScneTexList* m_TexList = nullptr;
};

// One 2D scene animation with its placement.
class CScneObj {
public:
    CScneObj();
    // Destroys the animation data and the player.
    ~CScneObj();
    CScneObj(const CScneObj&) = delete;
    CScneObj& operator=(const CScneObj&) = delete;

    // Binds a resource (not owned) and destroys the animation data.
    void SetRes(CScneRes* res);
    CScneRes* GetRes() const { return m_Res; }
    // Builds the scene of the bank entry and arms the player on it:
    // animation 0 at frame 0, loop off, speed 1.0, priority 5000, visible,
    // chain off. Nothing without a loaded resource.
    void SetAnimation(int32_t bank, int32_t entry);
    void ReleaseAnimation();
    bool HasAnimation() const { return m_Scene != nullptr; }
    // Advances by speed x frame delta (x time scale unless unscaled), moves
    // to the next animation of a chain at the end of one, and evaluates the
    // parts.
    void Animate();
    // Selects the render layer and draws the parts with the local matrix.
    void Draw();
    // The animation (or, chained, the last animation of the scene) has
    // reached its last frame.
    bool IsEnd() const;

    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetUnscaledTime(int32_t on) { m_Unscaled = on; }
    void SetChain(int32_t on) { m_Chain = on; }
    int32_t GetChain() const { return m_Chain; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    int32_t GetLayer() const { return m_Layer; }
    void SetMatrix(const xgMatrix& m) { m_Matrix = m; }
    const xgMatrix& GetMatrix() const { return m_Matrix; }
    void SetLoop(int32_t on) { m_Player.SetLoop(on != 0); }
    void SetAnimIndex(int32_t i) { m_Player.SetAnimation(i); }
    int32_t GetAnimIndex() const { return m_Player.GetAnimation(); }
    void SetFrame(float f) { m_Player.SetFrame(f); }
    float GetFrame() const { return m_Player.GetFrame(); }
    void SetPriority(int32_t p) { m_Player.SetPriority(p); }
    void SetVisible(int32_t on) { m_Player.SetVisible(on); }
    CScneAnim* GetPlayer() { return &m_Player; }
    const ScneScene* GetScene() const { return m_Scene; }

private:
    xgMatrix m_Matrix;
    int32_t m_Unscaled = 0;
    float m_Speed = 1.0f;
    CScneRes* m_Res = nullptr;
    ScneScene* m_Scene = nullptr;
    CScneAnim m_Player;
    int32_t m_Layer = 13;
    int32_t m_Chain = 0;
};

// A task that plays one CScneObj and kills itself at its end.
class TScneTask : public CGameTask {
public:
    explicit TScneTask(ApTask* parent) : CGameTask(parent) {}
    ~TScneTask() override = default;
    void Main() override;
    void Draw() override;
    CScneObj* GetObj() { return &m_Obj; }

private:
    CScneObj m_Obj;
};

// One entry of a timed sequence: the animation entry of the bank starts
// once the sequence's clock reaches the time (frames).
struct SScneSeqEntry {
    float time;
    int32_t entry;
};

// Starts the animations of a time list (ascending times) as TScneTask
// children on one resource; once all are started its clock stops and it
// stays (the children end by themselves).
class TScneSeqTask : public CGameTask {
public:
    explicit TScneSeqTask(ApTask* parent) : CGameTask(parent) {}
    // Deletes the children before the resource they draw with.
    ~TScneSeqTask() override;
    // Loads the resource (bank, image, texList) and keeps the list (not
    // owned; it must outlive the task); index and clock from 0.
    void Setup(int32_t bank, int32_t image, int32_t texList, int32_t count, const SScneSeqEntry* list);
    void Main() override;
    void Draw() override {}
    float GetClock() const { return m_Clock; }
    int32_t GetIndex() const { return m_Index; }
    CScneRes* GetRes() { return &m_Res; }

private:
    CScneRes m_Res;
    int32_t m_Bank = -1;
    int32_t m_Index = 0;
    float m_Clock = 0.0f;
    int32_t m_Count = 0;
    const SScneSeqEntry* m_List = nullptr;
};
