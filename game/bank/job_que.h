#pragma once

#include <cstdint>

// The job queue: every load and free of a resource bank runs through it, one
// step per frame (Update at the end of the frame), or at once through Flush.
// Jobs come from a fixed pool of 512 records; a request beyond it is refused
// with a message (printed once). Main thread only.

constexpr int32_t JOB_QUE_SIZE = 512;
constexpr int32_t JOB_QUE_FLAGS = 32;

enum JobType : int32_t { JOB_MEMORY = 1, JOB_BANK = 2, JOB_FLAG = 3 };
enum BankJobOp : int32_t { BANK_JOB_LOAD = 1, BANK_JOB_FREE = 2, BANK_JOB_FREE_GROUP = 3, BANK_JOB_FREE_ALL = 4 };
// A load job's argument carries this bit when the bank's model flag is set.
constexpr int32_t BANK_JOB_MODEL_FLAG = 0x40000000;

struct SJob {
    int32_t type;
    int32_t op;
    int32_t argument;
    SJob* next;
    SJob* previous;
};

// A record of a request list (12 bytes); a type of 0 ends the list.
struct SJobRequest {
    int32_t type;
    int32_t op;
    int32_t argument;
};
static_assert(sizeof(SJobRequest) == 12);

namespace CJobQue {

void Create();  // deletes an existing queue first
void Destroy();
bool Exists();

// DoAJob on the queue (once per frame, after the drawing).
void Update();
// Runs DoAJob until the queue is empty, with a pass of the background
// services between two calls.
void Flush();
// Flush for at most about `seconds` of this frame: stops after the job step
// that passes the budget. True once the queue is empty (as after Flush).
bool FlushFor(double seconds);
// 0 queue empty and no job current; 1 a job ended in this call; 2 the
// current bank job goes on.
int32_t DoAJob();

SJob* AllocJob();  // null when all 512 are in use (message, printed once)
void FreeJob(SJob* job);
void PushBack(SJob* job);
void PushFront(SJob* job);
void Unlink(SJob* job);
// The queued job of the type and op whose argument matches (bank jobs: the
// low 16 bits), searched from the tail; null for none.
SJob* Find(int32_t type, int32_t op, int32_t argument);

// Queue a job (cancelling its opposite or earlier flag jobs); nothing for a
// negative argument. 1 when something was queued or cancelled, 0 otherwise.
int32_t Request(int32_t type, int32_t op, int32_t argument, bool atHead);
int32_t Push(int32_t type, int32_t op, int32_t argument, bool atHead, bool cancel);
// A list ended by type 0; a non-zero op replaces every record's op.
void RequestList(const SJobRequest* list, int32_t op, bool atHead);
void RequestSetFlag(int32_t index, int32_t value, bool cancel);
void RequestMalloc(int32_t argument);
// The release half of CDataBank::Release: cancel a queued load or queue a
// free of the bank.
void RequestRelease(int32_t id);
void RequestFreeAll();
void RequestFreeGroup(int32_t group);

// Flag words: index 32 or more uses word 0; a negative index is refused
// (message printed once; GetFlag gives 0).
void SetFlag(int32_t index, int32_t value);
int32_t GetFlag(int32_t index);

int32_t GetJobCount();
SJob* Next(SJob* job);  // the head for null
const SJob* GetCurrent();
void Clear();
bool CancelLoad(int32_t id);
bool CancelAllLoads();
bool CancelGroupLoads(int32_t group);
bool CancelFlagJobs(int32_t index);

}  // namespace CJobQue

// The frame latch: a flag object ticked by every pass of the services; it
// tells whether a tick happened since its creation.
namespace CFrameLatch {
void Create();
void Destroy();
void Tick();
bool Exists();
int32_t GetState();    // 3 once ticked; -1 without a latch
int32_t GetCounter();  // 0 without a latch
}  // namespace CFrameLatch
