#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xg_handle.h"

struct XgShaderFlagPair;
class KoFile;

// Resource banks: 492 bank files named by the rows of a constant table. Tasks
// Request the banks they need (counted), poll IsReady, take entries and
// Release them again; the loading and freeing run as jobs of the job queue
// (CJobQue), one step per frame. A bank file is a chunk archive "KOCA" whose
// chunks become entries by their tag: graphics handles or CBankData copies.
//
// Every call takes any bank id and checks the range: an id outside 0 to 491
// gives the neutral value of the getter; Request and Release refuse it with a
// message (printed once). Bank messages print at debug level 3. Main thread
// only.

constexpr int32_t DATA_BANK_COUNT = 492;
constexpr int32_t DATA_BANK_ENTRY_TYPES = 24;
// Step 3 yields once the chunks of one call reach this many data bytes.
constexpr uint32_t DATA_BANK_SLICE_BYTES = 0x100000;

enum DataBankState : int32_t { DATA_BANK_FREE = 0, DATA_BANK_LOADING = 1, DATA_BANK_LOADED = 2, DATA_BANK_FREEING = 3 };

// Entry types by chunk tag.
enum DataBankEntryType : int32_t {
    DBE_NONE = 0,
    DBE_HMDL = 1,
    DBE_HMOT = 2,
    DBE_HMAT = 3,
    DBE_HTEX = 4,
    DBE_HTSF = 5,
    DBE_HCCL = 6,
    DBE_HBCL = 7,
    DBE_HCAM = 8,
    DBE_HLIT = 9,
    DBE_ABDA = 10,
    DBE_ABRS = 11,
    DBE_HCSA = 12,
    DBE_HCSC = 13,
    DBE_HNFN = 14,
    DBE_HMMT = 15,
    DBE_HMRT = 16,
    DBE_HTTB = 17,
    DBE_HSND = 18,
    DBE_HDDM = 19,
    DBE_CCDB = 20,
    DBE_MCDB = 21,
    DBE_LSCB = 22,
    DBE_CSDB = 23,
    DBE_SKDB = 24,
};

// The chunk tag of an entry type 1 to 24 (four characters), null otherwise.
const char* DataBankEntryTag(int32_t type);
// The entry type of a chunk tag value (KoChunkTagValue), 0 for none.
int32_t DataBankEntryTypeOf(uint32_t tagValue);

// One constant row of the bank table.
struct SDataBankInfo {
    int32_t group;            // 0 "credit", 1 "common" and "commonspr", 2 the rest
    int32_t shaderFlagTblId;  // 0 or 1
    const char* name;         // file name without ".bnk"
    int32_t modelFlag;        // 0 for the "_morph" banks, else 1
};

// The object made from one chunk (owned by the bank) and its type.
struct SDataBankEntry {
    XgHandle* object;
    int32_t type;
};

// A model template with the indices of its model and texture-list entries.
struct SDataBankModel {
    XgHandle* object;
    int16_t modelIndex;
    int16_t textureIndex;
};

// A data-holder entry (tag "DCNT"): a private copy of the whole chunk in the
// graphics heap, which outlives the bank file's buffer.
class CBankData : public XgHandle {
public:
    // chunk: a chunk of at most size readable bytes.
    CBankData(const void* chunk, size_t size);
    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    // The start of the copied chunk's data (copy plus its header size); null
    // for null, for an object that is not a CBankData or holds no copy.
    static const void* GetData(const XgHandle* entry);
    // The copied chunk's data size; 0 on the same conditions.
    static uint32_t GetDataSize(const XgHandle* entry);
};

namespace CDataBank {

// Create deletes an existing manager first. Construction puts the texture
// system into deferred uploads without data copying; finalisation turns
// copying back on and deferred uploads off. Loaded banks are not freed by
// Destroy: shutdown calls ReleaseAll first.
void Create();
void Destroy();
bool Exists();

// Counts a reference; the first one queues the load (or cancels a queued
// free). requester names the caller for diagnostics.
void Request(const char* requester, int32_t id);
// Drops a reference; the last one queues the free (or cancels a queued load).
void Release(const char* requester, int32_t id);
// Every count to 0, a free-all job, and the queue run to its end.
void ReleaseAll();
// Counts of the group (group 0: all banks; else every bank outside group 0)
// to 0, a free-group job (none for a negative group), the queue run empty.
void ReleaseGroup(int32_t group);

// State 2 with a reference count above 0.
bool IsReady(int32_t id);
inline bool IsLoaded(int32_t id) { return IsReady(id); }
// True when the bank is requested and its last load was refused (the file
// missing, unreadable or malformed, with a message naming it): it will not
// become ready until it is released and requested again, so a task that
// waits for it gives up. A request after a refusal reads the file again;
// the same file refused again is not told again (a debug line).
bool IsRefused(int32_t id);
// Ready or refused: nothing more comes of the request, so a task that waits
// for the bank goes on (without its pictures when refused).
inline bool IsSettled(int32_t id) { return IsReady(id) || IsRefused(id); }

XgHandle* GetEntry(int32_t id, int32_t index);
int32_t GetEntryType(int32_t id, int32_t index);
int32_t GetEntryCount(int32_t id);
XgHandle* GetModel(int32_t id, int32_t index);
int32_t GetModelCount(int32_t id);
int32_t GetModelEntryIndex(int32_t id, int32_t index);
int32_t GetModelTextureIndex(int32_t id, int32_t index);
// A copy of the model template (same model, motion and texture list) owned
// by the caller; null when GetModel gives null.
XgHandle* NewModelInstance(int32_t id, int32_t index);

int32_t GetGroup(int32_t id);      // -1 outside the table
int32_t GetModelFlag(int32_t id);  // 1 outside the table
const XgShaderFlagPair* GetShaderFlagTbl(int32_t id);
int32_t GetState(int32_t id);     // 0 outside the table
int32_t GetRefCount(int32_t id);  // 0 outside the table
const char* GetName(int32_t id);  // the table name; null outside the table
// The row whose file the bank loads after the region and screen variants.
const char* GetFileName(int32_t id);
// The variant row for a region (overseas: not Japan) and a screen type.
int32_t GetVariantId(int32_t id, bool overseas, int32_t screenType);
// The row named exactly so, -1 for none.
int32_t FindByName(const char* name);
const SDataBankInfo* GetInfo(int32_t id);

// One step of the current bank job (called by CJobQue::DoAJob): 0 the job
// ended without taking frame time, 1 it ended, 2 it goes on.
int32_t Step(int32_t op, int32_t argument);
// The job step of the current bank job, -1 when idle.
int32_t GetJobStep();

// Runs load steps 2 to 4 at once on a bank image in memory (copied to the
// low region), for a bank in state 0 while no bank job runs: the check of
// bank files by tools and fuzzing. 1 when the bank is loaded (its count is
// left as it is), else 0.
int32_t LoadFromMemory(int32_t id, const void* data, size_t size);

// Reference-count resets: all, or all but group 0 when skipGroup0.
void ResetRefCounts(bool skipGroup0);

}  // namespace CDataBank
