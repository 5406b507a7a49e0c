#pragma once

#include <cstdint>

#include "game/collision/zp_hit_body.h"
#include "game/game_task.h"

class CCtrlGenerate;
class CScneTexList;
class CZp;
class TPracticeSprite;
class XgObject;

// The practice course of the play scene "mid_practice.mxe": twelve lessons
// against the practice opponent (controller type 16), each shown as an
// instruction sprite and done when the player performs its action. Lessons
// run 0-5, then 6 and 7 only when 5 was done (else 8), 9, then 10 only when
// 9 was done (else 11). A lesson left undone for 1200 frames is abandoned,
// and after that the course can no longer count as complete (the scene
// counter stays -1). A press of START (input byte 12) clears the scene with
// reason 12. The course is a hit receiver on the opponent (side 1) and a
// task under the play root.

inline constexpr int32_t PRACTICE_LESSONS = 12;
inline constexpr int32_t PRACTICE_MARKERS = 3;

// What the lessons read of the fighters and the marker gimmicks in a frame.
struct SPracticeView {
    bool player;         // player 0's fighter exists
    bool opponent;       // the opponent (player 1) exists
    bool opponentSide1;  // a fighter of side 1 exists (its z below)
    int32_t playerState;
    int32_t opponentState;
    bool playerMoving;
    bool playerQuickZoom;
    bool opponentKnockedBack;
    bool opponentDamaged;  // took damage in this frame
    bool hasBase;
    int32_t baseType;
    int32_t baseId;  // -1 without a base
    int32_t coverSide;
    float opponentZ;                     // of the side-1 fighter
    bool markerAlive[PRACTICE_MARKERS];  // the marker gimmick exists with hit points left
};

class CPracticeCourse : public CGameTask, public CHitReceiver {
public:
    explicit CPracticeCourse(ApTask* parent);
    ~CPracticeCourse() override;
    // Null when the allocation fails.
    static CPracticeCourse* Create(ApTask* parent);

    void Main() override;
    void Draw() override;
    int32_t OnDamage(CZp* fighter, const SZpDamageResult* damage) override;

    // Hands the lesson's event think set (9 + lesson) to the practice
    // controller when it differs from the last one handed.
    void SetThinkSet(int32_t lesson);
    void SelectStep(int32_t lesson);
    // One check of the lesson under test; true when the lesson is done.
    bool CheckStep();

    int32_t GetStep() const { return m_Step; }
    int32_t GetCurrentLesson() const { return m_Current; }
    int32_t GetPendingLesson() const { return m_Pending; }
    int32_t GetLastThinkSet() const { return m_LastThinkSet; }
    TPracticeSprite* GetInstruction() const { return m_Instruction; }
    TPracticeSprite* GetFollowUp() const { return m_FollowUp; }
    int32_t IsNoTimeout() const { return m_NoTimeout; }
    int32_t IsLessonDone() const { return m_LessonDone; }
    float GetLessonTimer() const { return m_LessonTimer; }

protected:
    // This frame's view of the fighters and markers (tests give their own).
    virtual void Observe(SPracticeView* view);

private:
    void Load();
    void RunCourse(float step);
    void CompleteLesson();
    void ChooseNextLesson();
    bool CheckFirst(int32_t lesson);
    bool CheckSecond(int32_t lesson);
    TPracticeSprite* NewSprite(int32_t item, int32_t priority, bool threePhaseHold);
    void Leave(TPracticeSprite** sprite);
    bool NeedPlayer();
    bool NeedOpponent();
    void DrawMarkers();

    int32_t m_LessonDone = 0;
    int32_t m_NoTimeout = 1;
    int32_t m_Step = 0;
    int32_t m_LastThinkSet = -1;
    CScneTexList* m_TexList = nullptr;
    TPracticeSprite* m_Instruction = nullptr;
    TPracticeSprite* m_FollowUp = nullptr;
    int32_t m_Pending = -1;
    int32_t m_Current = -1;
    float m_LessonTimer = 0.0f;
    float m_FollowUpTimer = 0.0f;
    float m_CourseTimer = 0.0f;
    int32_t m_GiveUp = 0;
    int32_t m_MarkerHits = 0;
    int32_t m_LessonUnderTest = -1;
    int32_t m_Fulfilled = 0;
    int32_t m_Required = 1;
    int32_t m_RememberedBase = -1;
    int32_t m_HitFlag = 0;

    CZp* m_Listened = nullptr;  // the opponent it is registered on
    XgObject* m_Markers[PRACTICE_MARKERS] = {};
    SPracticeView m_View{};
    bool m_ToldNoPlayer = false;
    bool m_ToldNoOpponent = false;
};

// The play scene's creator: the course under the play root.
void PracticeCourseCreate(CCtrlGenerate* playRoot);

// The result kind of a practice scene for its banner: 2 when not cleared;
// 0 cleared by START (reason 12); 1 cleared by the fight (reason 2) with
// the course complete (scene counter 1); else 2.
int32_t PracticeGetResultKind(bool cleared);
