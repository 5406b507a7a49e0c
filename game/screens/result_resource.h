#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
struct xgMatrix;

// The stage result's shared resource: one task that loads the result bank,
// builds its two texture lists and the thirteen shared digit sprites, keeps
// the running total score and owns the counting sound's player. Every result
// item (result root, panels, numbers, mission items, stage list) polls
// Result::IsReady before it builds and draws its digits through it.
namespace Result {

// The description record: words 0-99 bank, image, list and sprite item
// numbers of the result bank; words 100-181 positions (x, y pairs in the
// layout's pixels) and the panels' scale.
struct SInfo {
    int32_t item[100];
    float position[82];

    int32_t Item(int32_t word) const { return item[word]; }
    // Word 100 or above.
    float Pos(int32_t word) const { return position[word - 100]; }
};
static_assert(sizeof(SInfo) == 182 * 4);

// The three instances: default, overseas and screen mode 1.
const SInfo* GetDefaultInfo();
const SInfo* GetOverseasInfo();
const SInfo* GetMode1Info();

constexpr int32_t RESOURCE_STATE_LOADING = 2;
constexpr int32_t RESOURCE_STATE_BUILDING = 3;
constexpr int32_t RESOURCE_STATE_READY = 5;
constexpr uint32_t COUNT_SE = 0x800027b7u;

class TResource : public CGameTask {
public:
    TResource(ApTask* parent, const SInfo* info);
    ~TResource() override;
    void Main() override;

    int32_t m_State;
    const SInfo* m_Info;
    int32_t m_TotalBase;
    int32_t m_TotalRunning;
    CScneTexList* m_TexListA;
    CScneTexList* m_TexListB;
    // 0 big digit, 1 big separator, 2-11 small digits 0-9, 12 small separator.
    CSprPart m_Parts[13];
    int32_t m_CountPlayer;
};

// The singleton, made as a child of the parent when none exists (instance by
// screen mode and region); null when the allocation fails.
TResource* Create(ApTask* parent);
int Get(TResource** out);
int IsReady();
// True when the resource's bank was refused (its message names it): the
// resource will never be ready, so a task waiting for it ends unseen.
int IsRefused();
int GetInfo(const SInfo** out);
int GetTexList(CScneTexList** out);
int GetTexListB(CScneTexList** out);

// Digits 0-9 of the small or big sprites with an optional colour override
// (four corner words); any other digit draws nothing and answers 0.
int DrawDigit(int32_t digit, const xgMatrix* matrix, const uint32_t* colour);
int DrawComma(const uint32_t* colour, const xgMatrix* matrix);
int DrawBigDigit(int32_t digit, const xgMatrix* matrix, const uint32_t* colour);
int DrawBigComma(const uint32_t* colour, const xgMatrix* matrix);

int ResetTotal();
int SetTotal(int32_t value);
int AddTotal(int32_t value);
int SetTotalPartial(int32_t value);
int GetTotal(int32_t* out);

// The counting sound on the resource's player (nothing without one).
int PlayCountSe();
int StopCountSe();

// Base of the result root and the stage list: a state word and an end
// request.
class TRootBase : public CGameTask {
public:
    explicit TRootBase(ApTask* parent) : CGameTask(parent) {}
    virtual int IsDone() { return 0; }
    virtual void RequestEnd() { m_EndRequest = 1; }

    int32_t m_State = 0;
    int32_t m_EndRequest = 0;
};

// Helpers of the result items: the status bits, the frame step and the
// matrix arithmetic they share.
inline bool IsFinished(const ApTask* task) { return task && (task->GetStatus() & GAME_TASK_FINISHED) != 0; }
inline void SetFinished(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }
inline void SetStarted(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_STARTED); }
float FrameStep();  // frame delta x time scale
// base x translation(x, y, 0); base null reads as identity.
void Translated(xgMatrix* out, const xgMatrix* base, float x, float y);
// The first player's START (byte 12 of input record 0); true without the
// link data block when noBlockMeansHeld.
bool StartHeld(bool noBlockMeansHeld);

}  // namespace Result
