#pragma once

#include <cstdint>

#include "game/fighter/cpu_action.h"
#include "game/fighter/cpu_think.h"
#include "game/fighter/zp_ctrl.h"

class XgCamera;

// The computer opponent's controller: fills the fighter's input record as a
// player would. Every frame the think node picks a pattern of action rows,
// the current row's high action pushes low actions on the queue, and the
// queue's head writes screen, trigger, pedal and special bytes. Inert until
// the first ReadInput, which only sets the AI up (queue, think node, views);
// thinks on every later frame while its fighter plays. Player 1's record is
// also published to the link block for the other cabinet. Main thread only.
class CZpCtrlCpu : public CZpCtrl {
public:
    CZpCtrlCpu(CZp* owner, const SZpCpuParam& param);
    ~CZpCtrlCpu() override;
    void DrawDebug() override;
    void ReadInput() override;

    void InitAi();
    void UpdateViews();
    void Think();
    // Node 0 of the think parameter: mode 1 external, 2 scene, else table
    // (the character type's set in linked play, else the scene's table).
    CCpuThink* CreateThinkNode(const SZpCpuParam& param);
    // 1 when the node exists, differs from the current one and is made
    // current (actions reset).
    int32_t SelectThinkNode(int32_t index);
    // The think-set hand-over of the scripted controllers: 0 without a node.
    int32_t SetThinkTable(const SThinkTable* table);
    // A candidate index 0-49, drawn by score among the eight best.
    int32_t SelectThinkPattern();
    void LoadPattern(CCpuActionList* list, const SThinkPatternRow* rows, int32_t count, const CCpuThink* node);

    // Actions.
    void NewAction(SCpuAction* action);
    void ResetActions();
    void PushAction(const SCpuAction& action);
    void PushWait(float time, uint32_t flags);
    void PushShotEnemy(int32_t point, const float* offset, uint32_t flags);
    void PushShotGimmick(int32_t gimmick, const float* offset, uint32_t flags);
    void PushMoveEnd(uint32_t flags);
    uint32_t GetEdgeFlags() const;
    uint32_t GetShotFlags() const;
    int32_t CheckActionFinished();
    void AimAndFire(int32_t x, int32_t y);
    void ApplyActFlags();

    // High-action generators: 1 while running, 0 when ended.
    int32_t ActWait();
    int32_t ActAppear();
    int32_t ActMoveDefense();
    int32_t ActMoveAttackShotEnemy();
    int32_t ActMoveAttackShotGimmick();
    int32_t ActShotEnemy();
    int32_t ActShotGimmick();
    int32_t ActBreakGimmick();
    int32_t ActJumpDefense();
    int32_t ActJumpAttack();
    int32_t ActNormalZoom();
    int32_t ActQuickZoom();
    int32_t ActStandup();
    int32_t ActRecover();
    int32_t ActShotBeam();
    int32_t ActFinish();

    // Low-action executors on the current low action: 1 running, 0 done.
    int32_t ExecWait();
    int32_t ExecShotEnemy();
    int32_t ExecShotGimmick();
    int32_t ExecJumpDefense();
    int32_t ExecJumpAttack();
    int32_t ExecNormalZoom();
    int32_t ExecQuickZoom();
    int32_t ExecRawInput();
    int32_t ExecMoveStart();
    int32_t ExecMoveEnd();
    int32_t ExecStateEnd();
    int32_t ExecStateWait();

    // The base gimmick, or at a hide position the gimmick it stands behind.
    static CGimBase* FindCoverGimmick(CZp* fighter);
    static CZpCtrlCpu* GetCurrent() { return s_Current; }
    // Tables by set entry: n (0-8 by character type), 9 + n (events and
    // practice), 23 + n for object type 3 and 21 + n for type 5; null for
    // any other. The scene's table for a player number.
    static const SThinkTable* GetThinkPatternSet(int32_t n);
    static const SThinkTable* GetEventThinkPatternSet(int32_t n);
    static const SThinkTable* GetObjectThinkPatternSet(int32_t objectType, int32_t n);
    static const SThinkTable* GetThinkTable(int32_t playerNo, int32_t sceneIndex);
    static void SetDebugPage(int32_t on) { s_DebugPage = on; }

    // What the think node and the tests read.
    SThinkWork& Work() { return m_Work; }
    SCpuSituation& Situation() { return m_Situation; }
    int32_t* Flags(int32_t which) { return m_Flags[which]; }  // 0 mine, 1 the target's
    const SCpuFighterView& MyView() const { return m_MyView; }
    const SCpuFighterView& TargetView() const { return m_TargetView; }
    CZp* GetTargetFighter() const { return m_TargetFighter; }
    const SZpCpuParam& GetThinkParam() const { return m_ThinkParam; }
    CCpuThink* GetNode() const { return m_Node; }
    CCpuActionQueue* GetQueue() const { return m_Queue; }
    CCpuActionList& GetActionList() { return m_ActionList; }
    const SCpuActionRow& GetCurrentRow() const { return m_Row; }
    void SetCurrentRow(const SCpuActionRow& row) { m_Row = row; }
    const SCpuAction& GetLowAction() const { return m_Low; }
    SZpInput* GetInputRecordForWrite() { return &m_Input; }
    int32_t IsInitialised() const { return m_Initialised; }
    int32_t IsReady() const { return m_Ready; }
    int32_t GetActMode() const { return m_ActMode; }
    void SetActMode(int32_t mode) { m_ActMode = mode; }
    int32_t GetActionUid() const { return m_ActionUid; }
    int32_t GetFinishUid() const { return m_FinishUid; }
    int32_t GetRepeat() const { return m_Repeat; }
    int32_t IsAbortRequested() const { return m_Abort; }
    void SetAbortRequest(int32_t v) { m_Abort = v; }
    int32_t IsLowActive() const { return m_LowActive; }
    int32_t GetIdleFrames() const { return m_Idle; }
    int32_t GetAimX() const { return m_AimX; }
    int32_t GetAimY() const { return m_AimY; }
    void SetAim(int32_t x, int32_t y) { m_AimX = int16_t(x), m_AimY = int16_t(y); }
    int32_t IsOwnCoverBlocked() const { return m_OwnCoverBlock; }
    uint32_t GetActFlag() const { return m_ActFlag; }
    int32_t GetCurrentAct() const { return m_CurrentAct; }
    void SetCurrentAct(int32_t act) { m_CurrentAct = act; }
    int32_t GetActExec() const { return m_ActExec; }

    // One frame of the low-action step (Think's steps 9 and 10).
    void RunLowAction();
    // Runs the generator of CurrentAct (step 8).
    void RunHighAction();

protected:
    void ApplyFlagsBefore(uint32_t flags);
    void ApplyFlagsAfter(uint32_t flags);
    bool PopLow();
    // Point n of the target fighter (the origin without one).
    void TargetPoint(int32_t n, float out[3]);
    bool Project(const float point[3], int32_t* x, int32_t* y);
    void ScreenCentre(int32_t* x, int32_t* y) const;
    float Advance();
    int32_t Abort();
    int32_t Finish();
    void PressSidePedal();
    int32_t ShotSeries(bool gimmick);
    void PushLow(int32_t id, int32_t param, uint32_t flags);
    void PushStateEnd(int32_t state, float timeout, uint32_t flags, int32_t id);
    void PushRaw(const SZpInput& input);
    int32_t CameraPhase() const;
    int32_t MyHideId() const;

    int32_t m_Initialised = 0;
    int32_t m_Ready = 0;
    XgCamera* m_ViewCamera = nullptr;
    int32_t m_ViewScreen = 0;
    CZp* m_TargetFighter = nullptr;
    CCpuActionList m_ActionList;
    SCpuActionRow m_Row{};
    SCpuAction m_Low{};
    CCpuActionQueue* m_Queue = nullptr;
    int32_t m_ActMode = 0;
    int32_t m_ActionUid = 0;
    int32_t m_FinishUid = 0;
    int32_t m_Repeat = 0;
    int32_t m_Abort = 0;
    int32_t m_LowActive = 0;
    int32_t m_Idle = 0;
    int16_t m_AimX = 0, m_AimY = 0;
    int32_t m_OwnCoverBlock = 0;
    uint32_t m_ActFlag = 0;
    int32_t m_CurrentAct = 0;
    int32_t m_ActExec = 0;
    SThinkWork m_Work{};
    SCpuSituation m_Situation{};
    int32_t m_Flags[2][CPU_FLAG_COUNT] = {};
    int32_t m_ChosenIndex = -1;
    SCpuFighterView m_MyView{};
    SCpuFighterView m_TargetView{};
    SZpCpuParam m_ThinkParam;
    CCpuThink* m_Nodes[16] = {};
    CCpuThink* m_Node = nullptr;
    int32_t m_NodeIndex = 0;

    static CZpCtrlCpu* s_Current;
    static int32_t s_DebugPage;
};

// The computer controller that fails the play scene (reason 4) every frame
// its fighter has no next cover.
class CZpCtrlCpuEx : public CZpCtrlCpu {
public:
    using CZpCtrlCpu::CZpCtrlCpu;
    void Update() override;
};
