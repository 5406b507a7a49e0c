/*
 * Runs queued jobs one at a time, in list order. A request takes a record from a fixed pool and
 * goes into a doubly linked list through Push, which can instead cancel a queued opposite. DoAJob
 * moves the head out of the list into `current` and acts by job type; a bank job is handed to
 * CDataBank::Step and stays current until that reports an end. Because the current job is off the
 * list, searches and cancels do not reach it. Flush and FlushFor repeat DoAJob with the background
 * services in between, and those services also tick the frame latch at the end of the file.
 */
#include "game/bank/job_que.h"

#include "framework/ko_file.h"
#include "framework/ko_object.h"
#include "framework/ko_print.h"
#include "game/my_app.h"
#include "game/bank/data_bank.h"
#include "graphics/xg_texture_system.h"

#include <ctime>

namespace {

struct JobQue {
    SJob records[JOB_QUE_SIZE];
    // Entries from index top upwards point at free records. AllocJob takes the entry at top,
    // FreeJob writes the returned record at top - 1, so records can come back in any order.
    SJob* freeStack[JOB_QUE_SIZE];
    int32_t top = 0;  // records in use
    SJob* head = nullptr;
    SJob* tail = nullptr;
    // Off the list but still holding its pool record, so GetJobCount includes it.
    SJob* current = nullptr;
    int32_t flags[JOB_QUE_FLAGS] = {};

    JobQue() {
        for (int32_t i = 0; i < JOB_QUE_SIZE; ++i) {
            records[i] = SJob{0, 0, 0, nullptr, nullptr};
            freeStack[i] = &records[i];
        }
    }
};

JobQue* g_Que = nullptr;
bool g_FullReported = false;
bool g_NegativeFlagReported = false;
bool g_MallocReported = false;

// A bank job's argument can carry BANK_JOB_MODEL_FLAG above the id, so 0x40000005 has to match a
// plain 5.
bool ArgumentsMatch(int32_t type, int32_t a, int32_t b) {
    if (type == JOB_BANK) return (a & 0xFFFF) == (b & 0xFFFF);
    return a == b;
}

// Frees the current job and makes the head current.
void EndCurrent() {
    CJobQue::FreeJob(g_Que->current);
    g_Que->current = g_Que->head;
    // Without the unlink the running job would stay on the list, where a cancel could free its
    // record between two of its steps.
    if (g_Que->current) CJobQue::Unlink(g_Que->current);
}

// What the frame loop would have done between two job steps.
void ServiceBetweenJobs() {
    AppServiceStep();
    xgTextureSystemUpdate();
    CFrameLatch::Tick();
    KoFileServerUpdate();
}

// The monotonic clock does not jump when the system time is set, so a budget measured with it
// holds.
double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A negative index passes through unchanged, so callers run RefuseNegativeFlag first.
int32_t FlagIndex(int32_t index) { return index >= JOB_QUE_FLAGS ? 0 : index; }

bool RefuseNegativeFlag(int32_t index) {
    if (index >= 0) return false;
    if (!g_NegativeFlagReported) {
        g_NegativeFlagReported = true;
        KoPrintError("[CJobQue] flag index %d refused\n", index);
    }
    return true;
}

// Frees every queued job that the test picks; whether any was found.
template <typename Test>
bool CancelWhere(Test test) {
    if (!g_Que) return false;
    bool found = false;
    SJob* job = g_Que->head;
    while (job) {
        // Read before the test, as Unlink clears the job's own links.
        SJob* next = job->next;
        if (test(*job)) {
            CJobQue::Unlink(job);
            CJobQue::FreeJob(job);
            found = true;
        }
        job = next;
    }
    return found;
}

}  // namespace

namespace CJobQue {

void Create() {
    Destroy();
    g_Que = new JobQue;
}

// SJob pointers handed out earlier point into the pool and die with it; jobs still queued are
// dropped without running.
void Destroy() {
    delete g_Que;
    g_Que = nullptr;
}

bool Exists() { return g_Que != nullptr; }

void Update() { DoAJob(); }

void Flush() {
    if (!g_Que) return;
    while (DoAJob() != 0) ServiceBetweenJobs();
}

bool FlushFor(double seconds) {
    if (!g_Que) return true;
    const double start = MonotonicSeconds();
    while (DoAJob() != 0) {
        ServiceBetweenJobs();
        // The budget is tested after a step, so one job step runs even for 0 seconds. The last
        // step may have emptied the queue, hence the look at current and head instead of a plain
        // false.
        if (MonotonicSeconds() - start >= seconds) return g_Que->current == nullptr && g_Que->head == nullptr;
    }
    return true;
}

int32_t DoAJob() {
    if (!g_Que) return 0;
    if (!g_Que->current && g_Que->head) {
        g_Que->current = g_Que->head;
        Unlink(g_Que->current);
    }
    // Goes on within one call while jobs take no frame time. Two bank jobs whose step gives 0
    // followed by a flag job are all done in this call, which then returns 1.
    while (SJob* job = g_Que->current) {
        switch (job->type) {
            case JOB_MEMORY:
                if (!g_MallocReported) {
                    g_MallocReported = true;
                    KoPrintWarning("[CJobQue::DoAJob] unsupported 'MALLOC'");
                }
                EndCurrent();
                break;
            case JOB_FLAG: {
                // The low half is the index and the high half the value, both signed: 0xFFFE0003
                // sets word 3 to -2.
                const int32_t index = static_cast<int16_t>(job->argument & 0xFFFF);
                SetFlag(index, job->argument >> 16);
                EndCurrent();
                return 1;
            }
            case JOB_BANK: {
                const int32_t result = CDataBank::Step(job->op, job->argument);
                if (result == 2) return 2;
                EndCurrent();
                if (result == 1) return 1;
                break;
            }
            default:
                EndCurrent();
                break;
        }
    }
    return 0;
}

SJob* AllocJob() {
    if (!g_Que) return nullptr;
    if (g_Que->top >= JOB_QUE_SIZE) {
        if (!g_FullReported) {
            g_FullReported = true;
            KoPrintError("[CJobQue] all %d job records are in use; request refused\n", JOB_QUE_SIZE);
        }
        return nullptr;
    }
    SJob* job = g_Que->freeStack[g_Que->top++];
    *job = SJob{0, 0, 0, nullptr, nullptr};
    return job;
}

void FreeJob(SJob* job) {
    // The record must already be off the list; its links are not touched here.
    if (!g_Que || !job || g_Que->top <= 0) return;
    g_Que->freeStack[--g_Que->top] = job;
}

void PushBack(SJob* job) {
    if (!g_Que || !job) return;
    job->next = nullptr;
    job->previous = g_Que->tail;
    if (g_Que->tail)
        g_Que->tail->next = job;
    else
        g_Que->head = job;
    g_Que->tail = job;
}

void PushFront(SJob* job) {
    if (!g_Que || !job) return;
    job->previous = nullptr;
    job->next = g_Que->head;
    if (g_Que->head)
        g_Que->head->previous = job;
    else
        g_Que->tail = job;
    g_Que->head = job;
}

// Head and tail move only when the job really is at that end, so a job with null links that was
// never queued leaves the list as it was.
void Unlink(SJob* job) {
    if (!g_Que || !job) return;
    if (job->previous)
        job->previous->next = job->next;
    else if (g_Que->head == job)
        g_Que->head = job->next;
    if (job->next)
        job->next->previous = job->previous;
    else if (g_Que->tail == job)
        g_Que->tail = job->previous;
    job->next = job->previous = nullptr;
}

SJob* Find(int32_t type, int32_t op, int32_t argument) {
    if (!g_Que) return nullptr;
    for (SJob* job = g_Que->tail; job; job = job->previous) {
        if (job->type == type && job->op == op && ArgumentsMatch(type, job->argument, argument)) return job;
    }
    return nullptr;
}

int32_t Push(int32_t type, int32_t op, int32_t argument, bool atHead, bool cancel) {
    if (!g_Que) return 0;
    if (type == JOB_FLAG) {
        if (cancel) CancelFlagJobs(static_cast<int16_t>(argument & 0xFFFF));
    } else if (cancel && (op == 1 || op == 2)) {
        // With a free of bank 5 queued, a load of bank 5 just deletes that free and the bank stays
        // as it is. Nothing new is queued, yet the result is 1.
        if (SJob* opposite = Find(type, op == 1 ? 2 : 1, argument)) {
            Unlink(opposite);
            FreeJob(opposite);
            return 1;
        }
    }
    SJob* job = AllocJob();
    if (!job) return 0;
    job->type = type;
    job->op = op;
    job->argument = argument;
    if (atHead)
        PushFront(job);
    else
        PushBack(job);
    return 1;
}

int32_t Request(int32_t type, int32_t op, int32_t argument, bool atHead) {
    // RequestSetFlag calls Push directly because a packed flag value with its top bit set is
    // negative and would be dropped here.
    if (argument < 0) return 0;
    return Push(type, op, argument, atHead, true);
}

void RequestList(const SJobRequest* list, int32_t op, bool atHead) {
    if (!list) return;
    // With atHead the records end up in reverse order, as each goes in front of the one before. A
    // refused record does not stop the list.
    for (; list->type != 0; ++list) Request(list->type, op != 0 ? op : list->op, list->argument, atHead);
}

void RequestSetFlag(int32_t index, int32_t value, bool cancel) {
    if (RefuseNegativeFlag(index)) return;
    // Only the low 16 bits of the value survive the packing. The unsigned cast keeps the shift of
    // a negative value well defined.
    Push(JOB_FLAG, 1, static_cast<int32_t>(static_cast<uint32_t>(value) << 16 | (index & 0xFFFF)), false, cancel);
}

void RequestMalloc(int32_t argument) { Request(JOB_MEMORY, 2, argument, false); }

void RequestRelease(int32_t id) {
    // Finds queued loads only. A load that is already current goes on, and the free queued below
    // runs after it.
    if (SJob* load = Find(JOB_BANK, BANK_JOB_LOAD, id)) {
        Unlink(load);
        FreeJob(load);
        return;
    }
    Push(JOB_BANK, BANK_JOB_FREE, id, false, false);
}

void RequestFreeAll() {
    // The counts drop at once, while the banks themselves go later, when the job is reached.
    CDataBank::ResetRefCounts(false);
    Push(JOB_BANK, BANK_JOB_FREE_ALL, 0, false, false);
}

void RequestFreeGroup(int32_t group) {
    CDataBank::ResetRefCounts(group != 0);
    if (group >= 0) Push(JOB_BANK, BANK_JOB_FREE_GROUP, group, false, false);
}

void SetFlag(int32_t index, int32_t value) {
    if (!g_Que || RefuseNegativeFlag(index)) return;
    g_Que->flags[FlagIndex(index)] = value;
}

int32_t GetFlag(int32_t index) {
    if (!g_Que || RefuseNegativeFlag(index)) return 0;
    return g_Que->flags[FlagIndex(index)];
}

int32_t GetJobCount() { return g_Que ? g_Que->top : 0; }

SJob* Next(SJob* job) {
    if (!g_Que) return nullptr;
    return job ? job->next : g_Que->head;
}

const SJob* GetCurrent() { return g_Que ? g_Que->current : nullptr; }

// Empties the list but leaves the current job running.
void Clear() {
    CancelWhere([](const SJob&) { return true; });
}

bool CancelLoad(int32_t id) {
    return CancelWhere([id](const SJob& j) {
        return j.type == JOB_BANK && j.op == BANK_JOB_LOAD && (j.argument & 0xFFFF) == (id & 0xFFFF);
    });
}

bool CancelAllLoads() {
    return CancelWhere([](const SJob& j) { return j.type == JOB_BANK && j.op == BANK_JOB_LOAD; });
}

bool CancelGroupLoads(int32_t group) {
    return CancelWhere([group](const SJob& j) {
        // The mask strips the model flag; with it the id would lie outside the bank table.
        return j.type == JOB_BANK && j.op == BANK_JOB_LOAD && CDataBank::GetGroup(j.argument & 0xFFFF) == group;
    });
}

bool CancelFlagJobs(int32_t index) {
    return CancelWhere([index](const SJob& j) {
        return j.type == JOB_FLAG && static_cast<int16_t>(j.argument & 0xFFFF) == static_cast<int16_t>(index);
    });
}

}  // namespace CJobQue

// ---------------------------------------------------------------------------
// Frame latch

namespace {

class FrameLatch : public KoObject {
public:
    FrameLatch() { SetTag("BASE"); }
    int32_t state = 0;
    int32_t counter = 0;
};

FrameLatch* g_Latch = nullptr;

}  // namespace

namespace CFrameLatch {

void Create() {
    Destroy();
    g_Latch = new FrameLatch;
}

void Destroy() {
    delete g_Latch;
    g_Latch = nullptr;
}

// The first tick after Create sets the counter to 1 and the state to 3; from then on ticks return
// early, so a new Create is needed to arm the latch again.
void Tick() {
    if (!g_Latch || g_Latch->state == 3) return;
    g_Latch->counter = g_Latch->state == 2 ? g_Latch->counter + 1 : 1;
    g_Latch->SetStatus(g_Latch->GetStatus() | 0x20000000u);
    g_Latch->state = 3;
}

bool Exists() { return g_Latch != nullptr; }
int32_t GetState() { return g_Latch ? g_Latch->state : -1; }
int32_t GetCounter() { return g_Latch ? g_Latch->counter : 0; }

}  // namespace CFrameLatch
