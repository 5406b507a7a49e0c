#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/model/model_obj.h"
#include "game/net/net_packet.h"
#include "game/sprite/scne_obj.h"
#include "game/state_machine.h"

class CCtrlGenerate;
class CZp;

// What the director reads of a fighter each frame. Filled from the fighter
// of a side; a test may answer for the fighters through the hook below.
struct STutorialFighterView {
    int32_t stateId;      // action state id (2 BaseWait, 4 BaseAttack, 5 BaseHide, 15 HeadShot)
    int32_t hitReacting;  // a hit reaction is playing
    int32_t moving;
    int32_t down;
    int32_t hideId;       // hide id of its current cover, 0 without one
    int32_t noteGimmick;  // attention machine in "CZp::NoteGimmick"
    int32_t zoom;         // its zoom query
    int32_t coverHp;      // hit points of its cover gimmick, -1 without one
};
// Answers for side 0 (the player) or 1 (the rival); false: no such fighter.
using TutorialFighterHook = bool (*)(int32_t side, STutorialFighterView* out);
// Null restores the fighters of the character manager.
void TutorialSetFighterHook(TutorialFighterHook hook);

// A 3D highlight over a fighter or a cover: its strength pulses with a
// period of 30 frames and it draws as a solid colour blend of 0.6 x strength.
class CTutorial2Model : public CModelObj {
public:
    void Update() override;
    void Draw() override;
    float GetStrength() const { return m_Strength; }

private:
    float m_Time = 0.0f;
    float m_Strength = 0.0f;
};

// The tutorial play scene's director, a task under the stage play root for
// the whole scene: a captioned demonstration, then the tutorial stage with a
// rival, then the lessons (states 5-16, one named state each), each judged
// as success or, when its lesson timer ran out and the director acted for
// the player, failure. It writes the input of both fighters every frame
// (CZpCtrlTutorial reads it). START from phase 5 on, the overall timer
// (18,000 frames) or the end state clears the scene with reason 11. A
// fighter that is absent (a failed load) makes the steps that read it be
// skipped, said once per director. One at a time (TutorialGet).
class CTutorial2 : public CGameTask {
public:
    using State = SState<CTutorial2>;
    static constexpr int32_t kStateCount = 18;
    static constexpr float kOverallFrames = 18000.0f;
    static constexpr float kLessonFrames = 600.0f;
    // The scenery lesson's end: frames the rival may stand at its broken
    // cover before it is sent on, and frames more before the lesson ends
    // without its move.
    static constexpr float kRivalStandFrames = 60.0f;
    static constexpr float kRivalMovePatience = 240.0f;
    static constexpr float kZoomLessonFrames = 1800.0f;
    // The pointer hint shows once fewer lesson frames than this are left.
    static constexpr float kPointerHintFrames = 300.0f;
    static constexpr float kDemoFrames = 770.0f;

    explicit CTutorial2(ApTask* parent);
    ~CTutorial2() override;
    // Null when the allocation fails.
    static CTutorial2* Create(ApTask* parent);

    void Prepare() override;
    void Main() override;
    void Draw() override;

    void SetState(int32_t id);
    void NextStep();

    // What the controllers read.
    const SNetInput* GetPlayerInput() const { return &m_PlayerInput; }
    const SNetInput* GetRivalInput() const { return &m_RivalInput; }
    const SNetInput* GetRealInput() const { return &m_RealInput; }

    // Progress, for the flow and tests.
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetStateId() const { return m_Machine.GetId(); }
    const char* GetStateName() const { return m_Machine.GetName(); }
    int32_t GetSubStep() const { return m_SubStep; }
    float GetOverallTimer() const { return m_OverallTimer; }
    float GetLessonTimer() const { return m_LessonTimer; }
    float GetStateTimer() const { return m_StateTimer; }
    int32_t GetResultFlag() const { return m_ResultFlag; }
    int32_t IsPaused() const { return m_Pause; }
    int32_t GetSuccessCount() const { return m_Successes; }
    int32_t GetFailureCount() const { return m_Failures; }
    int32_t GetPointerPlays() const { return m_PointerPlays; }
    // The bank 198 animation the pointer hint last played, -1 before any.
    int32_t GetPointerHint() const { return m_PointerHint; }
    int32_t GetMessage() const { return m_Message; }
    int32_t GetHint() const { return m_Hint; }
    int32_t GetHintState() const { return m_HintState; }
    int32_t IsPanelOpen() const { return m_PanelOpen; }
    int32_t GetCaptionShown() const { return m_CaptionCount; }
    int32_t ArePedalsPlaying() const { return m_PedalsPlaying; }
    const CScneObj& GetPedalPicture(int32_t i) const { return m_Pedals[i & 1]; }

    // Lesson operations.
    void ShowMessage(int32_t n, float time);
    bool IsMessageDone() const;
    void CloseMessage() { m_MessageTime = 0.0f; }
    void ShowHint(int32_t n);
    void HideHint();
    void PauseForMessage();
    void ResumeAfterMessage();
    void PassPlayerAim(int32_t forceOnScreen);
    void PassPlayerInput(int32_t forceOnScreen);
    void PassPedals(int32_t right, int32_t left);
    void StepOnPedalForPlayer(int32_t right);
    // Whether a pedal of the lesson has reached the player's fighter since
    // its state began (passed from the player or pressed by the director).
    int32_t WasPedalPassed() const { return m_PedalPassed; }
    void AssistAim();
    void RivalAim(int32_t fire);
    void ShowResult();
    void ShowFailure();
    void OpenPanel();
    void ClosePanel();
    void ClosePanelNow();
    void UpdateArrowHint(int32_t animation);
    // Steps the lessons share. A lesson starts judged a success, with
    // `frames` on its timer before the director acts for the player.
    void BeginLesson(float frames);
    // The player's aim and trigger pass through while the lesson timer runs;
    // once it has run out the director aims and shoots instead (a failed
    // lesson). True while the player still plays.
    bool ShootOrAssist(int32_t forceOnScreen);
    // The rival advances until it stands at cover `hideId`; true once there
    // (or absent).
    bool RivalToCover(int32_t hideId, const char* step);
    // A pedal lesson's prompt: the pedals it takes (right, left) pass
    // through; true, with the pedal hint shown, once the message has run or
    // the player steps on one of them.
    bool PedalPromptDone(int32_t right, int32_t left);
    // A pedal lesson's wait: the pedals pass through, and once the lesson
    // timer has run out the director steps on the right one (the left in a
    // left-only lesson) for the player, a failed lesson. True once the
    // player's fighter moves (or is absent) after a pedal of the lesson has
    // reached it: a move already under way without one does not count.
    bool PedalStepTaken(int32_t right, int32_t left, const char* step);
    // A pedal lesson's end: true once the player's fighter stands still at
    // cover `hideId` (in action state `state`, unless -1), or is absent.
    // Until then the lesson's pedal passes through, and once the lesson
    // timer has run out the director steps on it whenever the fighter
    // stands still elsewhere (a first step that only took it back to its
    // own cover's stand point does not hold the lesson).
    bool StepToCover(int32_t right, int32_t left, int32_t hideId, int32_t state, const char* step);

    // The state handlers (the table of states names them).
    void Start_Start();
    void Start_Loop();
    void Start_End();
    void Demo_Init();
    void Demo_Loop();
    void Demo_End();
    void BlackOut_Start();
    void BlackOut_Loop();
    void BlackOut_End();
    void WaitData_Loop();
    void Practice_Start();
    void Practice_Loop();
    void Practice_End();
    void Kamae01_Start();
    void Kamae01_Loop();
    void Kamae01_End();
    void Hide_Start();
    void Hide_Loop();
    void Hide_End();
    void RightPedal_Start();
    void RightPedal_Loop();
    void RightPedal_End();
    void Mieru_Start();
    void Mieru_Loop();
    void Mieru_End();
    void Kamae03_Start();
    void Kamae03_Loop();
    void Haikei_Start();
    void Haikei_Loop();
    void Haikei_End();
    void Bikkuri_Start();
    void Bikkuri_Loop();
    void Zoom_Start();
    void Zoom_Loop();
    void HeadShot_Start();
    void HeadShot_Loop();
    void HeadShot_End();
    void CounterShot_Start();
    void CounterShot_Loop();
    void CounterShot_End();
    void End_Start();
    void End_Loop();

private:
    // The fighter of a side, null (said once per director) when absent.
    CZp* Fighter(int32_t side, const char* step);
    // The view of a side's fighter; false (said once) when absent.
    bool View(int32_t side, STutorialFighterView* out, const char* step);
    // Fighter tests of the lessons; an absent fighter passes a wait.
    bool InState(int32_t side, int32_t state, const char* step);
    // The player's fighter is out of its cover aiming: in kBaseAttack, or
    // zoomed in (a sight held on the rival zooms in before the zoom lesson
    // too), or absent.
    bool OutOfCover(const char* step);
    bool HitReacting(int32_t side, const char* step);
    bool Moving(int32_t side, const char* step);
    bool AtCover(int32_t side, int32_t hideId, const char* step);
    void NotePedalPassed();
    void Advance(int32_t side, int32_t whenStill);
    void SetAmmo(int32_t bullets);
    void RefillAmmo();
    int32_t Ammo() const;
    void AimAt(SNetInput* in, int32_t fromView, int32_t targetSide, int32_t offset);
    bool Press(float* timer, float base, float spread);
    bool Elapsed(float* timer);  // counts down; true once run out
    void TickLesson();
    // The zoom phase (3) of a view's camera work; true (said once) without
    // the view's camera controller.
    bool CameraPhaseReached(int32_t view);
    void ShowGuides(int32_t on);
    void FinishCameraWork(int32_t view);
    void SetViewFlags(int32_t hold);
    void UpdateMessage(float dt);
    void UpdateCaption();
    void ClearScene();
    // The rival made without a start record takes the cover its own frame
    // would pick before its first action places it.
    void TakeStartCover(CZp* rival);

    CStateMachine<CTutorial2> m_Machine;
    ApTask* m_PlayRoot = nullptr;
    int32_t m_Phase = 0;
    SNetInput m_PlayerInput{};
    SNetInput m_RivalInput{};
    SNetInput m_RealInput{};
    int32_t m_SubStep = 0;
    int32_t m_DemoPanel = 0;
    int32_t m_CaptionPhase = 0;  // 0 waiting, 1 paused in the opening, 2 held, 3 closing
    float m_CaptionTime = 0.0f;
    int32_t m_CaptionCount = 0;
    float m_StateTimer = 0.0f;
    float m_LessonTimer = 0.0f;
    int32_t m_ResultFlag = 0;
    int32_t m_Sight = 0;
    int32_t m_PreviousSight = 0;
    int32_t m_Pause = 0;
    int32_t m_PanelOpen = 0;
    float m_OverallTimer = kOverallFrames;
    int32_t m_HintState = 0;
    float m_MessageTime = 0.0f;
    int32_t m_MessagePhase = 0;  // 0 none, 1 opening, 2 held, 3 closing
    int32_t m_Message = -1;
    int32_t m_Hint = -1;
    float m_RivalFire = 0.0f;
    float m_AssistFire = 0.0f;
    int32_t m_Cleared = 0;
    int32_t m_PointerShown = 0;
    int32_t m_PedalsPlaying = 0;
    int32_t m_PedalPassed = 0;
    int32_t m_BanksRequested = 0;
    int32_t m_ZoomWas = 0;
    int32_t m_Successes = 0;
    int32_t m_Failures = 0;
    int32_t m_PointerPlays = 0;
    int32_t m_PointerHint = -1;
    int32_t m_ToldAbsent[2] = {};
    int32_t m_ToldNoCamera = 0;
    int32_t m_ToldNoCover = 0;
    // The cover marked in the scenery lesson, by its gimmick key: the rival
    // it threw off no longer stands at it once it breaks.
    int32_t m_HasMarkedCover = 0;
    // The rival's state, cover and moving flag last traced.
    int32_t m_TracedRival[3] = {-1, -1, -1};
    uint32_t m_MarkedCoverKey = 0;
    int32_t m_ToldRivalStuck = 0;

    CScneRes m_FrameRes;
    CScneRes m_LessonRes;
    CScneObj m_Caption;
    CScneObj m_Frame;
    CScneObj m_MessagePanel;
    CScneObj m_HintPanel;
    CScneObj m_Pointer;
    CScneObj m_Pedals[2];
    CScneObj m_SuccessPanel;
    CScneObj m_FailurePanel;
    CScneObj m_Strip;
    CModelObj m_Intro[2];
    CModelObj m_StageModel;
    CTutorial2Model m_RivalMark;
    CTutorial2Model m_CoverMark;
};

// The running director, null without one.
CTutorial2* TutorialGet();
// The play-scene table's creator entry for the tutorial scene.
void TutorialSceneCreate(CCtrlGenerate* playRoot);
