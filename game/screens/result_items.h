#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/screens/result_resource.h"
#include "game/sprite/spr_part.h"
#include "graphics/xg_vector.h"

// The result screens' building blocks: plain items, counted numbers, the
// panels that run four or two numbers one after another, and banners. All
// are children of their creator, wait for the result resource, take their
// sprites from the result bank and keep their own clock (frame delta x time
// scale). A finished item (GAME_TASK_FINISHED) keeps drawing its last frame
// until its owner kills it.
namespace Result {

// Base of the captions, the grade letter and the mission gauge items.
// States 0 waiting, 3 building, 5 running, 6 finished.
class TItem : public CGameTask {
public:
    explicit TItem(ApTask* parent) : CGameTask(parent) {}
    void Main() override;
    void Draw() override;
    virtual int Build() = 0;
    // 1 when the item is done.
    virtual int Update() = 0;
    virtual void DrawItem() = 0;

    int32_t m_State = 0;
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
};

// label and anchor: SInfo sprite item numbers (already looked up).
struct SNumberDesc {
    int32_t label;
    int32_t anchor;
    int32_t extra1;
    int32_t extra2;
    int32_t value;
};

// A labelled number counted up from 0 once started: over 30 frames, 6 after
// SetFast. The count states: 0 before and while counting, 1 counted, 2
// closing (the label's animation 2; done when it has finished).
class TNumber : public CGameTask {
public:
    TNumber(ApTask* parent, const SNumberDesc& desc);
    void Main() override;
    void Draw() override;
    virtual int Build();
    virtual int Update();
    virtual int DrawValue();
    virtual void SetMatrix(const float* matrix);
    virtual void ClearMatrix() { m_HasMatrix = 0; }
    virtual void Start() { m_Started = 1; }
    virtual void SetFast() { m_Duration = 6.0f; }
    virtual int IsCounted() { return m_CountState > 0; }
    virtual int Close();
    ~TNumber() override;

    // The value shown now.
    int32_t ShownValue() const;

    int32_t m_CountState;
    SNumberDesc m_Desc;
    int32_t m_State;
    int32_t m_Started;
    int32_t m_HasMatrix;
    float m_Elapsed;
    float m_Duration;
    xgMatrix m_Matrix;
    CSprPart m_Label;
    CSprPart m_Anchor;

protected:
    // The base of the extra numbers (the matrix, or identity) and the
    // digits' colour; false without the resource's description.
    bool ExtraFrame(xgMatrix* base, uint32_t colour[4]) const;
    // A number of `digits` digits (1 to 3) at the given position words (x of
    // the most significant digit first); leading digits only when non-zero.
    void DrawExtra(int32_t value, int32_t digits, const int32_t* words) const;
    // Extra values 1 and 2 as two-digit numbers at the four pairs from first.
    void DrawTwoPairs(int32_t first) const;
};

class TNumberAttemptList : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberAttempt : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberSpecial1 : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberSpecial2 : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberSpecial3 : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberSpecial4 : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberSpecial5 : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};
class TNumberSpecial6 : public TNumber {
public:
    using TNumber::TNumber;
    int DrawValue() override;
};

// Scene panels: {life points, time points, condition points, attempt
// points, attempt value}; special panels: {panel kind 1-6, achieved value,
// target, score, clear bonus}.
struct SPanelDesc {
    int32_t v[5];
};

// A panel: runs its numbers in order once started; closes 60 frames after
// the last count once closing is allowed. Step states 0-4 counting, 5
// counted, 6 closing.
class TPanel : public CGameTask {
public:
    explicit TPanel(ApTask* parent);
    void Main() override;
    void Draw() override;
    virtual int Build() = 0;
    virtual void Update() = 0;
    virtual void DrawParts() = 0;
    virtual int BuildChildren() = 0;
    // 1 when every child has finished.
    virtual int Step() = 0;
    virtual void SetMatrix(const float* matrix);
    virtual void ClearMatrix() { m_HasMatrix = 0; }
    virtual void Start() { m_Started = 1; }
    virtual void SetFast() {}
    virtual void AllowClose() { m_CloseAllowed = 1; }
    virtual int IsCounted() { return m_StepState > 4; }
    virtual int IsClosing() { return m_StepState > 5; }
    virtual void HudDrainOn() { m_HudDrain = 1; }
    virtual void HudDrainOff() { m_HudDrain = 0; }

    int32_t m_StepState = 0;
    int32_t m_State = 0;
    int32_t m_Started = 0;
    int32_t m_CloseAllowed = 0;
    int32_t m_HasMatrix = 0;
    int32_t m_HudDrain = 0;
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
    float m_CountMark = 0.0f;
    float m_CloseMark = 0.0f;
    xgMatrix m_Matrix;

protected:
    const xgMatrix* MatrixOrNull() const { return m_HasMatrix ? &m_Matrix : nullptr; }
    // SetMatrix or ClearMatrix on each existing child.
    void PassMatrix(TNumber* const* children, int32_t count);
};

class TScenePanelBase : public TPanel {
public:
    TScenePanelBase(ApTask* parent, const SPanelDesc& desc);
    ~TScenePanelBase() override;
    int Build() override;
    void Update() override;
    void DrawParts() override;
    int Step() override;
    void SetFast() override;

    SPanelDesc m_Desc;
    CSprPart m_Title;
    TNumber* m_Children[4] = {};
    float m_CountDuration = 30.0f;
};

// The result screen's scene panel: placed and scaled, started at once, may
// close, drains the HUD's life gauge and timer while counting.
class TScenePanel : public TScenePanelBase {
public:
    TScenePanel(ApTask* parent, const SPanelDesc& desc);
    ~TScenePanel() override;
    int Build() override;
    void Update() override;
    void DrawParts() override;
    int BuildChildren() override;

    CSprPart m_Frame1;
    CSprPart m_Frame2;
};

// The stage list's scene panel: fast numbers, started and allowed to close
// by the list.
class TScenePanelList : public TScenePanelBase {
public:
    using TScenePanelBase::TScenePanelBase;
    int BuildChildren() override;
};

class TSpecialPanelBase : public TPanel {
public:
    TSpecialPanelBase(ApTask* parent, const SPanelDesc& desc);
    ~TSpecialPanelBase() override;
    int Build() override;
    void Update() override;
    void DrawParts() override;
    int BuildChildren() override;
    int Step() override;
    void SetFast() override;

    SPanelDesc m_Desc;
    CSprPart m_Title;
    TNumber* m_Children[2] = {};
};

class TSpecialPanel : public TSpecialPanelBase {
public:
    TSpecialPanel(ApTask* parent, const SPanelDesc& desc);
    ~TSpecialPanel() override;
    int Build() override;
    void Update() override;
    void DrawParts() override;

    CSprPart m_Frame;
};

class TSpecialPanelList : public TSpecialPanelBase {
public:
    using TSpecialPanelBase::TSpecialPanelBase;
    int BuildChildren() override;
};

// Base of the closing banner of the stage list and the mission banner.
// States 0 waiting, 3 building, 5 running, 6 finished (no built bit).
class TBanner : public CGameTask {
public:
    explicit TBanner(ApTask* parent) : CGameTask(parent) {}
    void Main() override;
    void Draw() override;
    virtual int Build() = 0;
    virtual int Update() = 0;
    virtual void DrawItem() = 0;

    int32_t m_AnimState = 0;
    int32_t m_State = 0;
    int32_t m_EndRequest = 0;
    float m_Time = 0.0f;
    float m_PrevTime = 0.0f;
    float m_Mark = 0.0f;
};

// The panel kind of a special kind: 0 -> 1, 1 and 6 -> 2, 2 -> 3, 3 -> 4,
// 4 -> 5, 5 -> 6; 0 for any other kind.
int32_t SpecialPanelKind(int32_t specialKind);

}  // namespace Result
