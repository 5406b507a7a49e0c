/*
 * Takes a movie from a queued file, AFS entry or memory block to a textured quad on screen. An
 * optional analysis reads the header first; Start then obtains work memory, makes the textures,
 * creates the decoder handle and sets it playing. After that each Update steps the analysis,
 * fetches the current frame, uploads it and watches for the end or a failure, while Draw uses
 * whatever was uploaded last. These stages talk through bits in one shared status word, so a
 * Prepare must be finished by Update before Start is accepted. Work memory comes from a registry
 * that tries registered areas, then registered heaps, then the system heap, and it has to outlive
 * the decoder handle.
 */
#include "media/ml_sfd_player.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "framework/ko_file.h"
#include "framework/ko_file_device.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "media/ar_afs_partition.h"
#include "media/ko_adx_file.h"

// Last: the GL headers.
#include "graphics/xg_gl.h"

namespace {

constexpr uint32_t kFormatRgba = 0xF2000004u;
constexpr uint32_t kFormatPlane = 0xF2000010u;
// In this mode the drawn picture is half as high as the movie: CreateSurfaces and OnFrame both
// halve m_Height, so a height of 960 gives a 480 line texture.
constexpr int32_t kCompoAlphaFull = 33;
// SetLuminanceKey refuses every other composition mode.
constexpr int32_t kCompoLuminous = 49;
// The one mode in which Draw may choose the opaque primitive setting.
constexpr int32_t kCompoOpaque = 17;

// The copy belongs to the caller, who gives it back through FreeText. The text must not be null,
// so callers put an empty string in its place; a null result means the allocation failed.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(KoHeapAlloc(n + 1, 0));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing
// and fields that were never filled can be passed as they are.
void FreeText(char*& text) {
    if (text) KoHeapFree(text, 0);
    text = nullptr;
}

// The first sound-type message, by the old type.
void SoundTypeOnRelease(int32_t type, uint32_t* status) {
    if (type == 1) KoPrintWarning("Not Support AHX on coravel.\n");
    if (type == 2) KoPrintWarning("not support DOLBY on Coravel.\n");
    // The bit is cleared in the caller's copy of the status word only. Start, Update and Stop each
    // store that copy back afterwards; without that the bit would stay set.
    if (type == 3 && (*status & MLSFD_CTRL_MULTICHANNEL)) {
        KoPrintWarning("Not Support mwDetachMultiChannel() on Windows, Linux(OpenAL).\n");
        *status &= ~MLSFD_CTRL_MULTICHANNEL;
    }
}

// Lines of an on-screen overlay, one cell row each, from a cell down.
class OverlayLines {
public:
    // Turns a cell position into debug print units once, so that later lines only add one cell
    // height. Column 2 with a cell width of 8 starts at x 16.
    OverlayLines(int32_t column, int32_t row)
        : m_X(column * xgDebugPrintGetWidth()), m_Y(row * xgDebugPrintGetHeight()) {}
    // The attribute counts the hidden object pointer as argument 1, hence 2 for the format and 3
    // for the first value. Text beyond 127 characters is cut by vsnprintf.
    __attribute__((format(printf, 2, 3))) void operator()(const char* format, ...) {
        char line[128];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // The finished text goes through "%s" so that a percent sign in it, from a file name for
        // instance, is not read as a format again.
        xgDebugPrintf(m_X, m_Y, "%s", line);
        m_Y += xgDebugPrintGetHeight();
    }

private:
    int32_t m_X;
    int32_t m_Y;
};

const char* CompoName(int32_t mode) {
    switch (mode) {
        case 0:
            return "auto";
        case 17:
            return "opaque";
        case 33:
            return "alpha full";
        case 49:
            return "alpha luminous";
        case 65:
            return "alpha 3 value";
        case 257:
            return "Z";
        default:
            return "unknown";
    }
}

// The range check covers negative values too, so a format taken from frame data cannot index
// outside the table.
const char* BufferFormatName(int32_t format) {
    static const char* const kNames[] = {"default", "YCC 4:2:0 Macroblock", "RGB 32bit Macroblock", "YCC 4:2:0 Plane"};
    return format >= 0 && format <= 3 ? kNames[format] : "unknown";
}

}  // namespace

// --- Analysis -----------------------------------------------------------------

MlSfdAnalyze::MlSfdAnalyze(int32_t mode, const char* directory, const char* name, ArAfsPartition* partition,
                           int32_t fileId, const void* data, int32_t size, const char* keyCode)
    : m_Mode(mode), m_Partition(partition), m_FileId(fileId), m_Data(data), m_DataSize(size), m_KeyCode(keyCode) {
    SetTag("SFDA");
    // Only mode 0 copies its strings. Modes 1 and 2 keep the partition and data pointers as given,
    // so those must stay valid until Start has used them, and in mode 1 for as long as reads may
    // be repeated.
    if (mode == 0) {
        m_Directory = CopyText(directory ? directory : "");
        m_Name = CopyText(name ? name : "");
        if (!m_Directory || !m_Name) SetStatus(GetStatus() | MLSFD_STATUS_FAILED);
    } else if (mode == 2 && (!data || size < kHeaderSize)) {
        // Start copies a full kHeaderSize bytes out of the block without looking at its size
        // again, so a shorter block has to be refused here.
        SetStatus(GetStatus() | MLSFD_STATUS_FAILED);
    }
}

// The reader goes before the buffer because its read was given m_Buffer as the target.
MlSfdAnalyze::~MlSfdAnalyze() {
    delete m_Reader;
    m_Reader = nullptr;
    FreeBuffer();
    FreeText(m_Directory);
    FreeText(m_Name);
    SetTag("DEAD");
}

// Frees the memory only when SetBuffer allocated it; a buffer handed in by the caller is just
// forgotten. Clearing the ready bit as well makes Start refuse until another SetBuffer has
// succeeded.
void MlSfdAnalyze::FreeBuffer() {
    if (!m_Buffer) return;
    if (GetStatus() & kBufferOwned) {
        if (m_Heap) {
            m_Heap->Free(m_Buffer, 0);
        } else {
            KoHeapFree(m_Buffer, 0);
        }
    }
    m_Buffer = nullptr;
    SetStatus(GetStatus() & ~(kBufferOwned | kBufferReady));
}

// A caller's buffer wins over a heap, and with neither the header block comes from the system heap
// at 64 byte alignment. The size of a caller's buffer is not passed in, so it must hold at least
// kHeaderSize bytes. Returns 0 when no memory was had, without marking the analysis failed.
int32_t MlSfdAnalyze::SetBuffer(KoHeap* heap, void* buffer) {
    if (IsFailed()) return 0;
    FreeBuffer();
    if (buffer) {
        m_Buffer = static_cast<uint8_t*>(buffer);
    } else if (heap) {
        m_Buffer = static_cast<uint8_t*>(heap->Alloc(kHeaderSize, 0));
        m_Heap = heap;
        if (m_Buffer) SetStatus(GetStatus() | kBufferOwned);
    } else {
        m_Buffer = static_cast<uint8_t*>(KoHeapAllocAlign(kHeaderSize, 64, 0));
        if (m_Buffer) SetStatus(GetStatus() | kBufferOwned);
    }
    if (!m_Buffer) return 0;
    m_BufferSize = kHeaderSize;
    SetStatus(GetStatus() | kBufferReady);
    return 1;
}

// Serves both the first read and the repeats from Step, so it begins by dropping the previous
// reader. On false the reader may still exist, and both callers delete it.
bool MlSfdAnalyze::StartRead() {
    delete m_Reader;
    m_Reader = m_Mode == 0 ? new KoAdxFile(m_Directory, m_Name) : new KoAdxFile(m_Partition, m_FileId);
    // A file shorter than the header block reads as far as it goes; the
    // rest of the buffer stays zero.
    std::memset(m_Buffer, 0, static_cast<size_t>(m_BufferSize));
    if (m_Reader->HasError()) return false;
    // A file that is not there fails at once; reads that fail later are
    // tried again.
    struct stat info {};
    if (m_Mode == 0 && m_Reader->GetPath() && ::stat(m_Reader->GetPath(), &info) != 0) {
        // Step can come back here on each update while the file is missing, so the message is held
        // to one.
        if (!m_OpenReported) KoPrintWarning("[mlsfd]err: cannot open %s.\n", GetName());
        m_OpenReported = true;
        return false;
    }
    if (!m_Reader->ReadAsync(m_Buffer, 0, static_cast<uint32_t>(m_BufferSize))) return false;
    // Set only once the read was accepted; from here on Step watches the reader.
    SetStatus(GetStatus() | kReading);
    return true;
}

// Needs a successful SetBuffer first. Modes 0 and 1 only begin a read and leave the rest to Step.
// Each path that breaks out of the switch ends at the bottom, where the analysis is marked failed
// for good.
int32_t MlSfdAnalyze::Start() {
    if (IsFailed() || !(GetStatus() & kBufferReady)) return 0;
    switch (m_Mode) {
        case 0:
        case 1:
            if (m_Mode == 1 && !m_Partition) break;
            if (!StartRead()) {
                delete m_Reader;
                m_Reader = nullptr;
                break;
            }
            return 1;
        case 2:
            std::memcpy(m_Buffer, m_Data, kHeaderSize);
            SetStatus(GetStatus() | kDataPresent);
            // Memory data needs no waiting, so the header is parsed before Start returns.
            Step();
            return 1;
        default:
            KoPrintWarning("[mlsfd]err: MlSfdAnalyze unknown mode.<mode=%d>\n", m_Mode);
            break;
    }
    SetStatus(GetStatus() | MLSFD_STATUS_FAILED);
    return 0;
}

// Moves the analysis along one stage at a time, from reading to data present to analysed, and is
// called again on each update of the control. It does not wait: while the read is busy it returns
// and looks again next time.
void MlSfdAnalyze::Step() {
    if (IsFailed()) return;
    if (GetStatus() & kReading) {
        if (!m_Reader || m_Reader->HasError()) {
            // The read is tried again as long as the analysis waits.
            if (!m_RetryReported) {
                KoPrintWarning("[mlsfd]war: header read of %s failed, reading again.\n", GetName());
                m_RetryReported = true;
            }
            // The reading bit stays set even when the restart fails. With m_Reader null the next
            // Step enters this branch again, which is what keeps the retries going.
            if (!StartRead()) {
                delete m_Reader;
                m_Reader = nullptr;
            }
            return;
        }
        if (m_Reader->IsBusy()) return;
        delete m_Reader;
        m_Reader = nullptr;
        // Control falls through to the parsing below, so the update that sees the read finished
        // also delivers the result.
        SetStatus((GetStatus() & ~kReading) | kDataPresent);
    }
    if (!(GetStatus() & kDataPresent) || IsAnalysed()) return;
    const char* reason = nullptr;
    SfdGetHdrInf(m_Buffer, m_BufferSize, &m_Result, &reason);
    if (!m_Result.playable) {
        KoPrintWarning("[mlsfd]err: %s is not a playable movie: %s.\n", m_Mode == 2 ? "memory movie" : GetName(),
                       reason ? reason : "unknown");
    }
    // The buffer is only needed for the parse. The analysed bit is set for an unplayable movie
    // too; the playable field carries the verdict, and MlSfdControl::Start tests it.
    FreeBuffer();
    SetStatus(GetStatus() | kAnalysed);
}

// --- Control ------------------------------------------------------------------

MlSfdControl::MlSfdControl() { SetTag("SFDC"); }

MlSfdControl::~MlSfdControl() {
    // The player has released the handle; what remains is the control's own.
    delete m_Analyzer;
    m_Analyzer = nullptr;
    // Entries of modes 1 and 2 have null strings from their memset, which FreeText passes over.
    while (m_Files) {
        FileEntry* next = m_Files->next;
        FreeText(m_Files->directory);
        FreeText(m_Files->name);
        FreeText(m_Files->fullPath);
        KoHeapFree(m_Files, 0);
        m_Files = next;
    }
    if (m_SoundWork) KoHeapFree(m_SoundWork, 0);
    m_SoundWork = nullptr;
}

// Appends at the tail, because order matters: the first entry is the one analysed and the one
// played alone, and a longer list is handed to the decoder from front to back.
int32_t MlSfdControl::AddEntry(FileEntry* entry) {
    FileEntry** tail = &m_Files;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
    return 1;
}

int32_t MlSfdControl::GetFileCount() const {
    int32_t n = 0;
    for (const FileEntry* f = m_Files; f; f = f->next) ++n;
    return n;
}

// Files can only be added while the movie is not started. A null name is merely refused, whereas
// running out of memory or failing to resolve the path marks the whole object failed.
int32_t MlSfdControl::Entry(const char* directory, const char* name) {
    if (IsFailed() || IsStarted() || !name) return 0;
    FileEntry* entry = static_cast<FileEntry*>(KoHeapAlloc(sizeof(FileEntry), 0));
    if (!entry) {
        SetBits(MLSFD_STATUS_FAILED);
        return 0;
    }
    // Zeroing first gives null strings and a null next pointer, which both the cleanup below and
    // the walk in AddEntry depend on.
    std::memset(entry, 0, sizeof *entry);
    entry->mode = 0;
    entry->directory = CopyText(directory ? directory : "");
    entry->name = CopyText(name);
    // The full path is resolved now and owned by the entry; Start hands it to the decoder later.
    if (!entry->directory || !entry->name || KoFileServerGetPath(&entry->fullPath, entry->directory, name) < 0 ||
        !entry->fullPath) {
        FreeText(entry->directory);
        FreeText(entry->name);
        FreeText(entry->fullPath);
        KoHeapFree(entry, 0);
        SetBits(MLSFD_STATUS_FAILED);
        return 0;
    }
    return AddEntry(entry);
}

// The partition is kept by pointer and asked for its id at Start, so it must live at least that
// long. Unlike Entry, a failed allocation returns 0 without failing the object.
int32_t MlSfdControl::EntryAfs(ArAfsPartition* partition, int32_t fileId) {
    if (IsFailed() || IsStarted() || !partition) return 0;
    FileEntry* entry = static_cast<FileEntry*>(KoHeapAlloc(sizeof(FileEntry), 0));
    if (!entry) return 0;
    std::memset(entry, 0, sizeof *entry);
    entry->mode = 1;
    entry->partition = partition;
    entry->fileId = fileId;
    return AddEntry(entry);
}

// The data is not copied here and must stay valid at least until Start has passed it on. The size
// is not checked either; a block shorter than kHeaderSize is turned down later, when an analysis
// is prepared.
int32_t MlSfdControl::EntryMem(const void* data, int32_t size) {
    if (IsFailed() || IsStarted() || !data) return 0;
    FileEntry* entry = static_cast<FileEntry*>(KoHeapAlloc(sizeof(FileEntry), 0));
    if (!entry) return 0;
    std::memset(entry, 0, sizeof *entry);
    entry->mode = 2;
    entry->data = data;
    entry->size = size;
    return AddEntry(entry);
}

// Analyses the first entry only. The analyzer is kept after success, so a second call is refused,
// but it is deleted on failure and the call may then be repeated.
int32_t MlSfdControl::PrepareWith(KoHeap* heap, void* buffer) {
    if (IsFailed() || IsStarted() || HasBits(MLSFD_CTRL_PENDING) || m_Analyzer || !m_Files) return 0;
    const FileEntry* f = m_Files;
    if (f->mode < 0 || f->mode > 2) return 0;
    m_Analyzer = new MlSfdAnalyze(f->mode, f->directory, f->name, f->partition, f->fileId, f->data, f->size, m_KeyCode);
    if (m_Analyzer->IsFailed() || !m_Analyzer->SetBuffer(heap, buffer) || !m_Analyzer->Start()) {
        delete m_Analyzer;
        m_Analyzer = nullptr;
        return 0;
    }
    // Here the pending bit means that an analysis is under way. Start refuses while it is set, and
    // only Update clears it, so even a memory movie that is already analysed needs one Update
    // before Start.
    SetBits(MLSFD_CTRL_PENDING);
    return 1;
}

int32_t MlSfdControl::Prepare() { return PrepareWith(nullptr, nullptr); }
int32_t MlSfdControl::Prepare(KoHeap* heap) { return PrepareWith(heap, nullptr); }
// The buffer must hold kHeaderSize bytes and stay untouched until the analysis is done, since a
// file read writes into it in the background.
int32_t MlSfdControl::Prepare(void* buffer) { return PrepareWith(nullptr, buffer); }

// One flag serves all reasons: after the first refusal is printed, a later one with a different
// cause stays silent. This keeps a Start that is tried on each frame from filling the log.
void MlSfdControl::RefuseOnce(const char* why) {
    if (m_Refused) return;
    m_Refused = true;
    const FileEntry* f = m_Files;
    const char* name = !f ? "(none)" : f->mode == 0 ? f->name : f->mode == 1 ? "AFS entry" : "memory movie";
    KoPrintWarning("[mlsfd]err: cannot start %s: %s.\n", name, why);
}

// Each pointer is cleared after its release, so repeated calls do no harm; Start uses it to drop
// an earlier run and to unwind its own failures.
void MlSfdControl::ReleaseHandle() {
    if (m_Handle) {
        SfdDestroy(m_Handle);  // joins the decoder before its work goes
        m_Handle = nullptr;
    }
    if (m_Work) Free(m_Work);
    m_Work = nullptr;
    m_WorkSize = 0;
    if (m_SoundWork) KoHeapFree(m_SoundWork, 0);
    m_SoundWork = nullptr;
}

// Returns -1 for a null parameter block or a failed object. Once a header result is there its size
// replaces the one in param, the same choice Start makes.
int32_t MlSfdControl::CalcWorkSize(const MlSfdStartParam* param) {
    if (!param || IsFailed()) return -1;
    SfdCreateParams p{};
    const SfdHdrInf* result = m_Analyzer ? m_Analyzer->GetResult() : nullptr;
    p.maxWidth = result ? result->width : param->width;
    p.maxHeight = result ? result->height : param->height;
    p.framePool = param->framePool;
    return SfdCalcWorkSize(&p);
}

// Builds up a run in fixed steps, each failure undoing what the steps before it took. The refusals
// come first, so a call turned down there leaves an earlier run's handle and surfaces alone.
// Returns 1 once the decoder was told to start; the first picture arrives through a later Update.
int32_t MlSfdControl::Start(const MlSfdStartParam* param, int32_t loop) {
    // 1. Refusals.
    if (IsFailed() || IsStarted() || HasBits(MLSFD_CTRL_PENDING) || !param || !m_Files) return 0;
    const SfdHdrInf* result = m_Analyzer ? m_Analyzer->GetResult() : nullptr;
    // Without a header result the caller is the only source of the picture size, on which the work
    // size and the textures both depend.
    if (!result && (param->width <= 0 || param->height <= 0)) {
        RefuseOnce("no header analysis and no size given");
        return 0;
    }
    if (result && !result->playable) {
        RefuseOnce("the header analysis found no playable movie");
        return 0;
    }
    // 2. What an earlier start left.
    uint32_t status = GetStatus();
    // m_SoundType still holds the type of the previous run here; step 4 overwrites it, so this has
    // to come first.
    SoundTypeOnRelease(m_SoundType, &status);
    SetStatus(status);
    if (m_Handle) {
        SfdStop(m_Handle);
    }
    ReleaseHandle();
    ReleaseSurfaces();
    // 3.
    ClearBits(MLSFD_CTRL_FRAME | MLSFD_CTRL_PLAYEND | MLSFD_CTRL_LOOP);
    // 4. Handle parameters.
    m_Params = SfdCreateParams{};
    m_Params.fileType = result ? result->fileType : param->fileType;
    m_Params.maxWidth = result ? result->width : param->width;
    m_Params.maxHeight = result ? result->height : param->height;
    m_Params.maxBitRate = param->maxBitRate;
    m_Params.framePool = param->framePool;
    m_Params.maxStreams = param->maxStreams;
    m_Params.compoMode = param->compoMode;
    m_Params.bufferFormat = param->bufferFormat;
    m_SoundType = param->soundType;
    // CreateSurfaces and OnFrame take their dimensions from these two, so they must be set before
    // step 7.
    m_Width = m_Params.maxWidth;
    m_Height = m_Params.maxHeight;
    // 5. Work from the registry (which falls back to the system heap).
    const int32_t size = SfdCalcWorkSize(&m_Params);
    // Nothing has been allocated for this run yet, so there is nothing to give back.
    if (size < 0) {
        RefuseOnce("bad handle parameters");
        return 0;
    }
    m_Work = Alloc(static_cast<uint32_t>(size), 64);
    if (!m_Work) return 0;
    m_WorkSize = size;
    // The memory can only be filled in now, because its size was computed from the same parameter
    // block.
    m_Params.work = m_Work;
    m_Params.workSize = size;
    // 6.
    if (m_SoundType == 1) KoPrintWarning("not support AHX on Coravel.\n");
    if (m_SoundType == 2) KoPrintWarning("not support DOLBY on Coravel.\n");
    if (m_SoundType == 3) KoPrintWarning("not support MultiChannel on Windows, Linux(OpenAL).\n");
    // 7.
    if (!CreateSurfaces()) {
        // CreateSurfaces drops its own partial surfaces when it fails, which leaves only the work
        // memory to return.
        ReleaseHandle();
        return 0;
    }
    // 8.
    m_Handle = SfdCreate(&m_Params);
    if (!m_Handle) {
        ReleaseHandle();
        ReleaseSurfaces();
        return 0;
    }
    // 9.
    if (m_SoundType == 1) KoPrintWarning("Not Support AHX on coravel.\n");
    if (m_SoundType == 2) KoPrintWarning("not support DOLBY on Coravel.\n");
    if (m_SoundType == 3) {
        if (!m_SoundWork || HasBits(MLSFD_CTRL_MULTICHANNEL)) {
            ReleaseHandle();
            ReleaseSurfaces();
            return 0;
        }
        KoPrintWarning("Not Support mwPlyAttachMultiChannel() on Windows, Linux(OpenAL).\n");
        SetBits(MLSFD_CTRL_MULTICHANNEL);
    }
    // 10.
    m_FrameInfo = SfdFrameInfo{};
    // Lets the first frame of the new run past the readiness test in FetchFrame.
    m_FrameTaken = false;
    // Channels picked before there was a handle were only remembered; this is where they reach the
    // decoder.
    if (m_SoundType == 0) SfdSetAudioCh(m_Handle, m_AudioChannel);
    SfdSetVideoCh(m_Handle, m_VideoChannel);
    // 11.
    if (loop) SetBits(MLSFD_CTRL_LOOP);
    // 12.
    if (GetFileCount() > 1) {
        SfdResetEntry(m_Handle);
        for (const FileEntry* f = m_Files; f; f = f->next) {
            if (f->mode == 0) SfdEntryFile(m_Handle, f->fullPath);
            if (f->mode == 1) SfdEntryAfs(m_Handle, f->partition->GetPartitionId(), f->fileId);
        }
        // The loop flag is given before the start call, in the list case as in the single one.
        SfdSetLoop(m_Handle, loop);
        SfdStartSeamless(m_Handle);
    } else {
        const FileEntry* f = m_Files;
        SfdSetLoop(m_Handle, loop);
        if (f->mode == 2) {
            SfdStartMem(m_Handle, f->data, f->size);
        } else if (f->mode == 1) {
            SfdStartAfs(m_Handle, f->partition->GetPartitionId(), f->fileId);
        } else if (f->mode == 0) {
            SfdStartFile(m_Handle, f->fullPath);
        } else {
            ReleaseHandle();
            ReleaseSurfaces();
            return 0;
        }
    }
    // 13.
    SetBits(MLSFD_CTRL_PENDING | MLSFD_CTRL_STARTED);
    return 1;
}

// With no handle the movie counts as stopped, so callers can ask at any time.
int32_t MlSfdControl::GetStat() { return m_Handle ? SfdGetStatus(m_Handle) : MLSFD_STAT_STOP; }

// With no handle the time is 0 over 1000000, a scale that can still be divided by. Either pointer
// may be null in that case.
void MlSfdControl::GetTime(int64_t* count, int64_t* scale) {
    if (m_Handle) {
        SfdGetTime(m_Handle, count, scale);
        return;
    }
    if (count) *count = 0;
    if (scale) *scale = 1000000;
}

// Borrows the current frame, lets OnFrame upload it and gives it back, all within one call.
void MlSfdControl::FetchFrame() {
    if (!IsStarted() || !m_Handle) return;
    // With buffer format 2, once a first frame was taken, nothing is fetched until the decoder has
    // a newer one. The other formats ask for the current frame on each update.
    if (m_Params.bufferFormat == 2 && m_FrameTaken && !SfdIsNextFrmReady(m_Handle)) return;
    SfdFrameInfo info;
    if (!SfdGetCurFrm(m_Handle, &info)) return;
    m_FrameInfo = info;
    m_FrameTaken = true;
    // Must run between the get and the release, because it reads the picture planes that belong to
    // the decoder.
    OnFrame();
    // After Start the pending bit means that no picture has been shown yet. The first frame turns
    // it into the frame bit, and later frames leave both alone.
    if (HasBits(MLSFD_CTRL_PENDING)) {
        ClearBits(MLSFD_CTRL_PENDING);
        SetBits(MLSFD_CTRL_FRAME);
    }
    // From here on the plane pointers copied into m_FrameInfo must not be read through;
    // DrawFrameInfo only prints the address.
    SfdRelCurFrm(m_Handle);
}

void MlSfdControl::Update() {
    if (IsFailed()) return;
    if (m_Analyzer) m_Analyzer->Step();
    // The analysis is over, so Start may now be called. The test for not started keeps this from
    // clearing the bit in its other meaning, the wait for the first frame.
    if (HasBits(MLSFD_CTRL_PENDING) && !IsStarted() && m_Analyzer && m_Analyzer->IsAnalysed()) {
        ClearBits(MLSFD_CTRL_PENDING);
    }
    if (!m_Handle) {
        FetchFrame();
        return;
    }
    switch (SfdGetStatus(m_Handle)) {
        case MLSFD_STAT_STOP:
        case MLSFD_STAT_PREP:
        case MLSFD_STAT_PLAYING:
            FetchFrame();
            break;
        case MLSFD_STAT_PLAYEND: {
            // The decoder goes on reporting the end on each update. Clearing the started bit below
            // makes this branch act once per run.
            if (!IsStarted()) break;
            uint32_t status = GetStatus();
            SoundTypeOnRelease(m_SoundType, &status);
            // Neither the handle nor the frame bit is touched, so the last picture is kept after
            // the end.
            SetStatus((status & ~(MLSFD_CTRL_STARTED | MLSFD_CTRL_LOOP)) | MLSFD_CTRL_PLAYEND);
            break;
        }
        default: {
            const FileEntry* f = m_Files;
            KoPrintWarning("[mlsfd]err: playback failed.<%s>\n", !f             ? ""
                                                                 : f->mode == 0 ? f->name
                                                                 : f->mode == 1 ? "AFS entry"
                                                                                : "memory movie");
            // The failure is final: MlSfdSystem::Tick no longer calls Update on a failed object,
            // and Start refuses it.
            SetBits(MLSFD_STATUS_FAILED);
            break;
        }
    }
}

// Halts the decoder but keeps the handle, its work memory and the frame bit; the next Start or the
// player's destructor releases the handle. MlSfdBase::Release calls this before it drops the
// surfaces.
void MlSfdControl::Stop() {
    if (m_Handle) {
        const int32_t stat = SfdGetStatus(m_Handle);
        if (stat == MLSFD_STAT_PREP || stat == MLSFD_STAT_PLAYING) SfdStop(m_Handle);
    }
    uint32_t status = GetStatus();
    SoundTypeOnRelease(m_SoundType, &status);
    SetStatus(status & ~(MLSFD_CTRL_PENDING | MLSFD_CTRL_STARTED | MLSFD_CTRL_PLAYEND | MLSFD_CTRL_LOOP));
}

void MlSfdControl::Pause(int32_t flag) {
    if (m_Handle) SfdPause(m_Handle, flag);
}

int32_t MlSfdControl::IsPaused() { return m_Handle ? SfdIsPaused(m_Handle) : 0; }

// Clamps to the range from SFD_VOLUME_MIN to 0, so a request for 5 becomes 0. With no handle the
// value is dropped and not remembered, unlike the channels, so it has to be set after Start.
void MlSfdControl::SetVolume(int32_t volume) {
    if (m_Handle) SfdSetOutVol(m_Handle, std::clamp(volume, SFD_VOLUME_MIN, 0));
}

// The 0 returned with no handle is also the loudest value SetVolume passes on, so it does not tell
// the two cases apart.
int32_t MlSfdControl::GetVolume() { return m_Handle ? SfdGetOutVol(m_Handle) : 0; }

// Acts only while the movie is preparing or playing with a loop set; otherwise the loop bit stays
// as it is.
void MlSfdControl::ReleaseLoop() {
    if (!HasBits(MLSFD_CTRL_LOOP) || !m_Handle) return;
    const int32_t stat = SfdGetStatus(m_Handle);
    if (stat != MLSFD_STAT_PREP && stat != MLSFD_STAT_PLAYING) return;
    // One call serves both the seamless list and the single file.
    SfdReleaseLoop(m_Handle);
    ClearBits(MLSFD_CTRL_LOOP);
}

int32_t MlSfdControl::SetAudioChannel(int32_t channel) {
    if (m_SoundType != 0) return 0;
    if (channel == m_AudioChannel) return 1;
    // The channel count is only consulted once a frame has been shown. With two audio channels, 1
    // is then accepted and 2 refused; before that the number is stored as given.
    if (HasFrame() && m_Handle && channel >= SfdGetNumAudioCh(m_Handle)) return 0;
    if (m_Handle) SfdSetAudioCh(m_Handle, channel);
    m_AudioChannel = channel;
    return 1;
}

// Follows the same rule as SetAudioChannel, but works with each sound type.
int32_t MlSfdControl::SetVideoChannel(int32_t channel) {
    if (channel == m_VideoChannel) return 1;
    if (HasFrame() && m_Handle && channel >= SfdGetNumVideoCh(m_Handle)) return 0;
    if (m_Handle) SfdSetVideoCh(m_Handle, channel);
    m_VideoChannel = channel;
    return 1;
}

// Works only on a live handle, so it must follow Start. The values are not stored in the control,
// only passed to the decoder.
int32_t MlSfdControl::SetLuminanceKey(int32_t in, int32_t out, int32_t key) {
    if (!m_Handle || m_Params.compoMode != kCompoLuminous) return 0;
    if (key != SFD_KEY_BLACK && key != SFD_KEY_WHITE) {
        KoPrintWarning("[mlsfd]err: luminance key %d is neither 0 (black) nor 1 (white).\n", key);
        return 0;
    }
    // Both thresholds are held to 0 to 255: -5 becomes 0 and 300 becomes 255.
    SfdSetLumiKey(m_Handle, in < 1 ? 0 : std::min(in, 255), out < 1 ? 0 : std::min(out, 255), key);
    return 1;
}

// Keeps at most the first 32 characters; null clears the code. The analyzer is given it when it is
// built, so it must be set before Prepare.
void MlSfdControl::SetKeyCode(const char* text) {
    std::memset(m_KeyCode, 0, sizeof m_KeyCode);
    if (text) std::strncpy(m_KeyCode, text, 32);
}

void MlSfdControl::DumpControl() const {
    static const char* const kModes[] = {"normal", "afs", "memory"};
    static const char* const kSound[] = {"ADX", "AHX", "DOLLBY", "MULTI"};
    KoPrintDebug("\n[mlsfd]-- control.\n");
    int32_t i = 0;
    for (const FileEntry* f = m_Files; f; f = f->next, ++i) {
        KoPrintDebug("\tfile[%d] ... %s %s", i, f->mode >= 0 && f->mode <= 2 ? kModes[f->mode] : "?",
                     f->mode == 0 ? f->fullPath : "");
    }
    KoPrintDebug("\tsound type ... %s", m_SoundType >= 0 && m_SoundType <= 3 ? kSound[m_SoundType] : "?");
    KoPrintDebug("\tsound work ... %p", m_SoundWork);
    const SfdHdrInf* r = m_Analyzer ? m_Analyzer->GetResult() : nullptr;
    if (r) {
        KoPrintDebug("\tanalyze result");
        KoPrintDebug("\t\tplayable     ... %s", r->playable ? "yes" : "no");
        KoPrintDebug("\t\tsize         ... %d x %d", r->width, r->height);
        KoPrintDebug("\t\tframes       ... %d", r->frameCount);
    }
    KoPrintDebug("\thandle param");
    KoPrintDebug("\t\tmax size     ... %d x %d", m_Params.maxWidth, m_Params.maxHeight);
    KoPrintDebug("\t\tframe pool   ... %d", m_Params.framePool);
    KoPrintDebug("\tpause ... %d", m_Handle ? SfdIsPaused(m_Handle) : 0);
    KoPrintDebug("\tchannel ... audio %d video %d", m_AudioChannel, m_VideoChannel);
    KoPrintDebug("\tcipher keycode ... %s", m_KeyCode[0] ? m_KeyCode : "non");
    KoPrintDebug("--");
}

void MlSfdControl::DrawStatus(int32_t column, int32_t row) {
    static const char* const kStat[] = {"STOP", "PREP", "PLAYING", "PLAYEND", "ERROR"};
    const int32_t stat = GetStat();
    const SfdLumiKey key = SfdGetLumiKey(m_Handle);
    OverlayLines line(column, row);
    // A status outside 0 to 4 has no table entry and is shown as an error too.
    line("STAT      %s", stat >= 0 && stat <= 4 ? kStat[stat] : "ERROR");
    line("VOLUME    %d", GetVolume());
    // The play clock runs free of the display and the sound; frames are
    // taken by their time.
    line("SYNC MODE none");
    line("GET SYNC  time");
    line("PAUSE     %s", IsPaused() ? "on" : "off");
    line("POOL      %d/%d", SfdGetReadyCount(m_Handle), m_Params.framePool);
    line("DROP FRM  %d", SfdGetDroppedCount(m_Handle));
    line("AUDIO CH  %d/%d", m_AudioChannel, SfdGetNumAudioCh(m_Handle));
    line("VIDEO CH  %d/%d", m_VideoChannel, SfdGetNumVideoCh(m_Handle));
    line("TOTAL FRM %d", SfdGetTotalFrames(m_Handle));
    line("COMPO     %s", CompoName(m_Params.compoMode));
    line("LUMI KEY  in %d out %d %s", key.in, key.out, key.key == SFD_KEY_WHITE ? "white" : "black");
}

void MlSfdControl::DrawFrameInfo(int32_t column, int32_t row) const {
    static const char* const kPicture[] = {"-", "I", "P", "B"};
    static const char* const kFrame[] = {"UNKNOWN", "PROGRESSIVE", "INTERLACE"};
    const SfdFrameInfo& f = m_FrameInfo;
    OverlayLines line(column, row);
    line("BUFADR    %p", static_cast<const void*>(f.planes[0]));
    line("BUFFMT    %s", BufferFormatName(f.bufferFormat));
    line("SIZE      %d x %d", f.width, f.height);
    line("PITCH     %d %d %d", f.pitches[0], f.pitches[1], f.pitches[2]);
    line("PTYPE     %s", f.pictureType >= 0 && f.pictureType <= 3 ? kPicture[f.pictureType] : "-");
    // The rate is stored in thousandths: 29970 prints as 29.970, and the padding to three digits
    // keeps 24005 from reading as 24.5.
    line("FPS       %d.%03d", f.fpsX1000 / 1000, f.fpsX1000 % 1000);
    line("FRM NO    %d", f.frameNumber);
    line("FRM FILE  %d", f.frameInFile);
    line("CONCAT    %d", f.concatCount);
    // The casts match %lld on platforms where int64_t is a plain long.
    line("TIME      %lld/%lld", static_cast<long long>(f.timeCount), static_cast<long long>(f.timeScale));
    line("FRM TYPE  %s", f.frameType >= 0 && f.frameType <= 2 ? kFrame[f.frameType] : "UNKNOWN");
}

// --- Drawable -----------------------------------------------------------------

MlSfdDraw::MlSfdDraw() {
    SetTag("SFDD");
    // Until another size is set the movie fills the whole display.
    m_DrawWidth = xgGetDisplayWidth();
    m_DrawHeight = xgGetDisplayHeight();
}

// By the time the base destructors run this override can no longer be reached, so the surfaces
// have to go here.
MlSfdDraw::~MlSfdDraw() { MlSfdDraw::ReleaseSurfaces(); }

// Leaves null surfaces and zero names, the state in which OnFrame and Draw do nothing, so it can
// be called again and before any surface was made.
void MlSfdDraw::ReleaseSurfaces() {
    for (XgTextureSurface** s : {&m_Luminance, &m_Cr, &m_Cb}) {
        if (*s) (*s)->Release();
        *s = nullptr;
    }
    m_Names[0] = m_Names[1] = m_Names[2] = 0;
    delete[] m_Pixels;
    m_Pixels = nullptr;
}

// Picks one of two layouts. Either one RGBA texture with a buffer in which the picture is
// composed, or three single channel textures that take the decoder's planes directly.
int32_t MlSfdDraw::CreateSurfaces() {
    const int32_t w = m_Width;
    const int32_t h = m_Params.compoMode == kCompoAlphaFull ? m_Height / 2 : m_Height;
    const int32_t format = m_Params.bufferFormat;
    auto make = [](int32_t width, int32_t height, uint32_t kind, GLenum glFormat, uint32_t* name) -> XgTextureSurface* {
        XgTextureSurface* s = new XgTextureSurface(width, height, kind, nullptr);
        *name = xgTextureGetGLName(s);
        // A name of 0 means that the surface has no GL texture to fill, so it is given up at once.
        if (*name == 0) {
            s->Release();
            return nullptr;
        }
        glBindTexture(GL_TEXTURE_2D, *name);
        // The null pixel pointer only reserves storage; OnFrame fills it later with
        // glTexSubImage2D.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, GL_UNSIGNED_BYTE,
                     nullptr);
        // GL's default minifying filter expects mipmaps. With only level 0 present the texture
        // would be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return s;
    };
    if (format == 0 || format == 1 || format == 2 || (format == SFD_BUFFER_YCC420_PLANE && !m_Planar)) {
        m_Luminance = make(w, h, kFormatRgba, GL_RGBA, &m_Names[0]);
        // Four bytes per pixel, so 640 by 480 takes 1228800. The cast comes first so that the
        // whole product is computed as size_t. That this pointer is set is also how OnFrame
        // recognises the RGBA layout.
        m_Pixels = new (std::nothrow) uint8_t[static_cast<size_t>(w) * h * 4];
        if (!m_Luminance || !m_Pixels) {
            ReleaseSurfaces();
            return 0;
        }
        return 1;
    }
    if (format == SFD_BUFFER_YCC420_PLANE) {
        const SfdPlaneLayout l = SfdGetPlaneLayout(w, h);
        // The textures are as wide as the plane's pitch, not the picture, so whole rows can be
        // uploaded without a row length setting.
        m_Luminance = make(l.lumaPitch, h, kFormatPlane, GL_LUMINANCE, &m_Names[0]);
        m_Cr = make(l.chromaPitch, h / 2, kFormatPlane, GL_LUMINANCE, &m_Names[1]);
        m_Cb = make(l.chromaPitch, h / 2, kFormatPlane, GL_LUMINANCE, &m_Names[2]);
        if (!m_Luminance || !m_Cr || !m_Cb) {
            ReleaseSurfaces();
            return 0;
        }
    }
    // Any other format also ends up here and succeeds without a surface; OnFrame and Draw then
    // return early.
    return 1;
}

void MlSfdDraw::OnFrame() {
    if (!m_Luminance || m_Names[0] == 0) return;
    glBindTexture(GL_TEXTURE_2D, m_Names[0]);
    // The format the decoder delivered decides, not the one asked for; only plane pictures are
    // uploaded.
    if (m_FrameInfo.bufferFormat != SFD_BUFFER_YCC420_PLANE) return;
    // Has to be the same height CreateSurfaces used, as GL rejects an update that reaches outside
    // the texture.
    const int32_t h = m_Params.compoMode == kCompoAlphaFull ? m_Height / 2 : m_Height;
    if (m_Pixels) {
        // One RGBA picture, composed by the decoder with its alpha (the
        // luminance key in mode 49).
        SfdComposeRgba(GetHandle(), &m_FrameInfo, m_Pixels, m_Width, h);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_Width, h, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels);
        return;
    }
    if (!m_Planar || !m_Cr || !m_Cb) return;
    // Rows are packed at one byte per texel. With GL's default alignment of 4, a pitch that is not
    // a multiple of 4 would be read as if padded, and the picture would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_FrameInfo.pitches[0], h, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    m_FrameInfo.planes[0]);
    glBindTexture(GL_TEXTURE_2D, m_Names[1]);
    // The indices cross over: name 1 is the Cr texture and takes plane 2, name 2 is Cb and takes
    // plane 1. Swapping them would exchange the two colour differences.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_FrameInfo.pitches[2], h / 2, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    m_FrameInfo.planes[2]);
    glBindTexture(GL_TEXTURE_2D, m_Names[2]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_FrameInfo.pitches[1], h / 2, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    m_FrameInfo.planes[1]);
    // Back to GL's default, which other uploads may count on.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void MlSfdDraw::SetPosition(float x, float y, float z, float w) {
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
    m_Position[3] = w;
}

void MlSfdDraw::SetColors(uint32_t c) {
    for (uint32_t& color : m_Colors) color = c;
}

void MlSfdDraw::SetColor(int32_t i, uint32_t c) {
    if (i >= 0 && i <= 3) m_Colors[i] = c;
}

// The wide return type keeps -1 for a bad index apart from the colour 0xFFFFFFFF.
int64_t MlSfdDraw::GetColor(int32_t i) const { return i >= 0 && i <= 3 ? static_cast<int64_t>(m_Colors[i]) : -1; }

// Draws nothing until a first frame has been uploaded. Attributes, matrix and current environment
// are each changed and restored within the call.
void MlSfdDraw::Draw() {
    if (IsFailed() || !HasFrame() || !m_Luminance) return;
    XgEnv* saved = xgCurrentEnv;
    // An environment set on the movie wins over the current one. The global is pointed at it
    // because the xgPrim calls below take no environment argument.
    XgEnv* env = m_Env ? m_Env : xgCurrentEnv;
    if (!env) return;
    xgCurrentEnv = env;
    const float x = m_Position[0], y = m_Position[1], z = m_Position[2];
    // Corners run top left, top right, bottom left, bottom right, in step with the four colours. A
    // movie at 10, 20 of size 640 by 480 has its last corner at 650, 500.
    const XgPrimInputVertex v[4] = {
        {x, y, z, 0.0f, 0.0f, m_Colors[0]},
        {x + m_DrawWidth, y, z, 1.0f, 0.0f, m_Colors[1]},
        {x, y + m_DrawHeight, z, 0.0f, 1.0f, m_Colors[2]},
        {x + m_DrawWidth, y + m_DrawHeight, z, 1.0f, 1.0f, m_Colors[3]},
    };
    xgEnvPushAttr(env);
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        xgAttrSetFlags(attr, 0xFFFFFFFFu, 0x800);
        xgAttrSetFlags(attr, ~0x40u, 0);
        attr->blendMode = static_cast<uint8_t>(m_BlendMode);
        attr->priority = static_cast<uint16_t>(m_SortGroup);
        // Only the low three bits of the filter count, so 9 acts as 1.
        attr->primitiveMode = static_cast<uint8_t>(m_Filter & 7);
    }
    // With an identity matrix the vertex positions are taken as they stand, whatever transform the
    // environment held before.
    if (xgMatrix* top = xgEnvPushMatrix(env)) xgMatrixIdentity(top);
    bool opaque = m_Params.compoMode == kCompoOpaque;
    // All four corners must be exactly 0xFFFFFFFF. A single corner at 0x80FFFFFF, used for a fade,
    // is enough to leave the opaque setting.
    for (uint32_t c : m_Colors) opaque = opaque && c == 0xFFFFFFFFu;
    xgPrimBegin();
    xgPrimSetType(3, opaque ? 0 : 1);
    xgPrimSetModeHigh(3);
    xgPrimSetTexture(m_Luminance);
    xgPrimAddVertices(v, 4, 4, nullptr);
    xgPrimEnd();
    xgEnvPopMatrix(env);
    xgEnvPopAttr(env);
    xgCurrentEnv = saved;
}

void MlSfdDraw::DrawSettings(int32_t column, int32_t row) const {
    OverlayLines line(column, row);
    line("W/H       %.1f %.1f", m_DrawWidth, m_DrawHeight);
    line("POS       %.1f %.1f", m_Position[0], m_Position[1]);
    line("Z         %.1f", m_Position[2]);
    line("COL       %08X %08X %08X %08X", m_Colors[0], m_Colors[1], m_Colors[2], m_Colors[3]);
    line("FILTER    %d", m_Filter);
    line("SORT GRP  %d", m_SortGroup);
    line("BLEND MODE %d", m_BlendMode);
}

// --- Work registry --------------------------------------------------------------

MlSfdWork::MlSfdWork() { SetTag("SFDW"); }

MlSfdWork::~MlSfdWork() {
    if (m_Allocations) KoPrintWarning("[mlsfd]err: exist allocate work.\n");
    // Only the registry's own records are freed; the heaps and areas they describe belong to
    // whoever registered them.
    while (m_Heaps) {
        HeapEntry* next = m_Heaps->next;
        KoHeapFree(m_Heaps, 0);
        m_Heaps = next;
    }
    while (m_Areas) {
        AreaEntry* next = m_Areas->next;
        KoHeapFree(m_Areas, 0);
        m_Areas = next;
    }
    // Records of blocks never freed: the blocks stay with their owners.
    while (m_Allocations) {
        Allocation* next = m_Allocations->next;
        // Type 0 blocks came straight from the system heap, so the registry is the one to return
        // them.
        if (m_Allocations->type == 0) KoHeapFree(m_Allocations->raw, 0);
        KoHeapFree(m_Allocations, 0);
        m_Allocations = next;
    }
}

namespace {

// Sorted insertion by priority, after entries of equal priority.
template <class Entry>
void InsertSorted(Entry** head, Entry* entry) {
    entry->prev = nullptr;
    entry->next = nullptr;
    Entry* prev = nullptr;
    Entry* at = *head;
    // A lower number is tried first by Alloc. Adding a 2 to the list 1, 2, 3 puts it behind the
    // existing 2; adding a 0 makes it the new head.
    while (at && at->priority <= entry->priority) {
        prev = at;
        at = at->next;
    }
    entry->prev = prev;
    entry->next = at;
    if (at) at->prev = entry;
    if (prev) {
        prev->next = entry;
    } else {
        *head = entry;
    }
}

// A null prev is taken to mean that the entry is the head, so it must really be in the given list.
// The memory is left to the caller, which lets a registration be moved rather than rebuilt.
template <class Entry>
void Unlink(Entry** head, Entry* entry) {
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        *head = entry->next;
    }
    if (entry->next) entry->next->prev = entry->prev;
    entry->prev = entry->next = nullptr;
}

// The alignment must be a power of two for the mask to work. 100 aligned to 64 is 163 with its low
// six bits cleared, which gives 128.
uintptr_t AlignUp(uintptr_t value, uint32_t alignment) {
    if (alignment <= 1) return value;
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}

// The end is exclusive, so a block that begins right behind the heap is not counted as inside it.
bool HeapContains(KoHeap* heap, const void* p) {
    const uint8_t* top = static_cast<const uint8_t*>(heap->GetArea());
    return top && p >= top && p < top + heap->GetSize(0);
}

}  // namespace

// Each limit is capped by the one before it: a heap of 1000 bytes registered with a sum of 5000, a
// largest block of 2000 and a smallest of 3000 ends up with 1000 for all three. Registering the
// same heap again updates its limits.
int32_t MlSfdWork::RegisterHeap(KoHeap* heap, uint32_t maxSum, uint32_t maxOne, uint32_t minOne, int32_t priority) {
    if (!heap) return 0;
    maxSum = std::min(maxSum, heap->GetSize(0));
    maxOne = std::min(maxOne, maxSum);
    if (maxSum == 0 || maxOne == 0) return 0;
    minOne = std::min(minOne, maxOne);
    HeapEntry* entry = m_Heaps;
    while (entry && entry->heap != heap) entry = entry->next;
    if (entry) {
        // Taken out and inserted again because the priority may have changed. The count of used
        // bytes is kept, so blocks already handed out still weigh against the new sum.
        Unlink(&m_Heaps, entry);
    } else {
        entry = static_cast<HeapEntry*>(KoHeapAlloc(sizeof(HeapEntry), 0));
        if (!entry) return 0;
        std::memset(entry, 0, sizeof *entry);
        entry->heap = heap;
    }
    entry->maxSum = maxSum;
    entry->maxOne = maxOne;
    entry->minOne = minOne;
    entry->priority = priority;
    InsertSorted(&m_Heaps, entry);
    return 1;
}

// Returns 1 for a heap that was not registered. A heap with a live block in it is kept, since Free
// needs the entry to find its way back to the heap.
int32_t MlSfdWork::UnregisterHeap(KoHeap* heap) {
    HeapEntry* entry = m_Heaps;
    while (entry && entry->heap != heap) entry = entry->next;
    if (!entry) return 1;
    for (const Allocation* a = m_Allocations; a; a = a->next) {
        if (HeapContains(heap, a->raw)) {
            KoPrintWarning("[mlsfd]err: UnregistHeap fail.\n");
            return 0;
        }
    }
    Unlink(&m_Heaps, entry);
    KoHeapFree(entry, 0);
    return 1;
}

int32_t MlSfdWork::Register(void* buffer, uint32_t size, uint32_t maxOne, uint32_t minOne, int32_t priority) {
    maxOne = std::min(maxOne, size);
    if (!buffer || size == 0 || maxOne == 0) return 0;
    minOne = std::min(minOne, maxOne);
    AreaEntry* entry = m_Areas;
    while (entry && entry->buffer != buffer) entry = entry->next;
    if (entry) {
        // An area in use may be registered again with a new size, but not one that its used bytes
        // already fill: with 300 used, a size of 200 is refused.
        if (entry->used >= size) return 0;
        Unlink(&m_Areas, entry);
    } else {
        entry = static_cast<AreaEntry*>(KoHeapAlloc(sizeof(AreaEntry), 0));
        if (!entry) return 0;
        std::memset(entry, 0, sizeof *entry);
        entry->buffer = static_cast<uint8_t*>(buffer);
    }
    entry->size = size;
    entry->maxOne = maxOne;
    entry->minOne = minOne;
    entry->priority = priority;
    InsertSorted(&m_Areas, entry);
    return 1;
}

// An unknown buffer counts as done and gives 1. The area stays registered while any block lies in
// it.
int32_t MlSfdWork::Unregister(void* buffer) {
    AreaEntry* entry = m_Areas;
    while (entry && entry->buffer != buffer) entry = entry->next;
    if (!entry) return 1;
    for (const Allocation* a = m_Allocations; a; a = a->next) {
        const uint8_t* raw = static_cast<const uint8_t*>(a->raw);
        if (raw >= entry->buffer && raw < entry->buffer + entry->size) {
            KoPrintWarning("[mlsfd]err: UnregistMemory fail.\n");
            return 0;
        }
    }
    Unlink(&m_Areas, entry);
    KoHeapFree(entry, 0);
    return 1;
}

// Tries the areas, then the heaps, each in priority order, and last the system heap. Returns null
// only when that fails too or no record could be allocated.
void* MlSfdWork::Alloc(uint32_t size, uint32_t alignment) {
    if (alignment == 0) alignment = 1;
    // The record comes first, so that no block can be obtained that the registry is then unable to
    // note down.
    Allocation* record = static_cast<Allocation*>(KoHeapAlloc(sizeof(Allocation), 0));
    if (!record) return nullptr;
    std::memset(record, 0, sizeof *record);
    record->size = size;
    bool done = false;
    for (AreaEntry* area = m_Areas; area && !done; area = area->next) {
        if (size < area->minOne || size > area->maxOne) continue;
        // An area is handed out from the front, with its used count as the offset. With the buffer
        // at 0x1000, 100 bytes used and 50 wanted at alignment 64, the block starts at 0x1080 and
        // uses up 78 bytes: 28 of padding and the 50.
        const uintptr_t free = reinterpret_cast<uintptr_t>(area->buffer) + area->used;
        const uintptr_t aligned = AlignUp(free, alignment);
        const uint64_t need = static_cast<uint64_t>(size) + (aligned - free);
        if (area->used + need > area->size) continue;
        record->type = 2;
        record->raw = reinterpret_cast<void*>(free);
        record->pointer = reinterpret_cast<void*>(aligned);
        record->consumed = static_cast<uint32_t>(need);
        area->used += static_cast<uint32_t>(need);
        done = true;
    }
    for (HeapEntry* h = m_Heaps; h && !done; h = h->next) {
        if (size < h->minOne || size > h->maxOne) continue;
        const uint32_t blockAlign = std::max<uint32_t>(1, h->heap->GetAlignment(0));
        uint64_t need = AlignUp(size, blockAlign);
        // When the heap aligns less strictly than asked, a full alignment is added as room to
        // shift the pointer. 100 bytes from a heap aligned to 16, wanted at 64, become 112 and
        // then 176.
        if (blockAlign < alignment) need += alignment;
        // The sum is charged with the enlarged size, padding included. A heap that is full, or
        // whose own allocation fails, just passes the request to the next one.
        if (h->used + need > h->maxSum) continue;
        void* block = h->heap->Alloc(static_cast<size_t>(need), 0);
        if (!block) continue;
        record->type = 1;
        record->raw = block;
        record->pointer = reinterpret_cast<void*>(AlignUp(reinterpret_cast<uintptr_t>(block), alignment));
        record->consumed = static_cast<uint32_t>(need);
        h->used += static_cast<uint32_t>(need);
        done = true;
    }
    if (!done) {
        // The last resort applies none of the registered limits.
        void* block = KoHeapAllocAlign(size, alignment, 0);
        if (!block) {
            KoHeapFree(record, 0);
            KoPrintWarning("[mlsfd]err: work alloc fail.<%u byte>\n", size);
            return nullptr;
        }
        record->type = 0;
        record->raw = block;
        record->pointer = block;
        record->consumed = size;
    }
    record->next = m_Allocations;
    if (m_Allocations) m_Allocations->prev = record;
    m_Allocations = record;
    return record->pointer;
}

// The pointer must be exactly the one Alloc returned; one into the middle of a block is not found
// and only draws a warning.
void MlSfdWork::Free(void* pointer) {
    Allocation* record = m_Allocations;
    while (record && record->pointer != pointer) record = record->next;
    if (!record) {
        KoPrintWarning("[mlsfd]war: request ptr(%p) is not exist.\n", pointer);
        return;
    }
    if (record->type == 0) {
        KoHeapFree(record->raw, 0);
    } else if (record->type == 1) {
        for (HeapEntry* h = m_Heaps; h; h = h->next) {
            if (HeapContains(h->heap, pointer)) {
                // The heap gets back the address it gave out, which may lie before the aligned
                // pointer the user held.
                h->heap->Free(record->raw, 0);
                // Capped so that the unsigned count cannot wrap below zero.
                h->used -= std::min(h->used, record->consumed);
                break;
            }
        }
    } else if (record->type == 2) {
        for (AreaEntry* a = m_Areas; a; a = a->next) {
            const uint8_t* p = static_cast<const uint8_t*>(pointer);
            if (p >= a->buffer && p < a->buffer + a->size) {
                a->used -= std::min(a->used, record->consumed);
                break;
            }
        }
    }
    Unlink(&m_Allocations, record);
    KoHeapFree(record, 0);
}

int32_t MlSfdWork::CanServe(uint32_t size) {
    for (const HeapEntry* h = m_Heaps; h; h = h->next) {
        if (h->maxOne >= size) return 0;
    }
    for (const AreaEntry* a = m_Areas; a; a = a->next) {
        if (a->maxOne >= size) return 0;
    }
    return 1;
}

// Takes the start address given to Register. 0 means a registered area with nothing in use, -1 one
// that is not registered.
int32_t MlSfdWork::GetAreaUsed(const void* buffer) const {
    for (const AreaEntry* a = m_Areas; a; a = a->next) {
        if (a->buffer == buffer) return static_cast<int32_t>(a->used);
    }
    return -1;
}

// Gives 0 for the system heap, 1 for a registered heap, 2 for an area and -1 for a pointer the
// registry does not know.
int32_t MlSfdWork::GetAllocationType(const void* pointer) const {
    for (const Allocation* a = m_Allocations; a; a = a->next) {
        if (a->pointer == pointer) return a->type;
    }
    return -1;
}

int32_t MlSfdWork::GetAllocationCount() const {
    int32_t n = 0;
    for (const Allocation* a = m_Allocations; a; a = a->next) ++n;
    return n;
}

void MlSfdWork::DumpWork() const {
    KoPrintDebug("\n[mlsfd]-- work.\n");
    int32_t i = 0;
    for (const HeapEntry* h = m_Heaps; h; h = h->next, ++i) {
        const uint8_t* top = static_cast<const uint8_t*>(h->heap->GetArea());
        KoPrintDebug("\theap[%d]", i);
        KoPrintDebug("\t\ttop      ... %p", static_cast<const void*>(top));
        KoPrintDebug("\t\tend      ... %p", static_cast<const void*>(top ? top + h->heap->GetSize(0) : nullptr));
        KoPrintDebug("\t\tsize     ... %u", h->heap->GetSize(0));
        KoPrintDebug("\t\talign    ... %u", h->heap->GetAlignment(0));
        KoPrintDebug("\t\tmax sum  ... %d", static_cast<int32_t>(h->maxSum));
        KoPrintDebug("\t\tmax one  ... %d", static_cast<int32_t>(h->maxOne));
        KoPrintDebug("\t\tmin one  ... %d", static_cast<int32_t>(h->minOne));
        KoPrintDebug("\t\tuse size ... %d", static_cast<int32_t>(h->used));
        KoPrintDebug("\t\tpriority ... %d", h->priority);
    }
    i = 0;
    for (const AreaEntry* a = m_Areas; a; a = a->next, ++i) {
        KoPrintDebug("\tdirect addr[%d]", i);
        KoPrintDebug("\t\tbuf      ... %p", static_cast<const void*>(a->buffer));
        KoPrintDebug("\t\tbufsize  ... %u", a->size);
        KoPrintDebug("\t\tmax one  ... %d", static_cast<int32_t>(a->maxOne));
        KoPrintDebug("\t\tmin one  ... %d", static_cast<int32_t>(a->minOne));
        KoPrintDebug("\t\tuse size ... %d", static_cast<int32_t>(a->used));
        KoPrintDebug("\t\tpriority ... %d", a->priority);
    }
    i = 0;
    uint32_t total = 0;
    static const char* const kTypes[] = {"system heap", "user heap", "user free area"};
    for (const Allocation* a = m_Allocations; a; a = a->next, ++i) {
        KoPrintDebug("\twork[%d]", i);
        if (a->type >= 0 && a->type <= 2) {
            KoPrintDebug("\t\ttype      ... %s", kTypes[a->type]);
        } else {
            KoPrintDebug("\t\ttype      ... unknown(%d)", a->type);
        }
        KoPrintDebug("\t\tptr       ... %p", a->pointer);
        KoPrintDebug("\t\tsize      ... %u", a->size);
        KoPrintDebug("\t\twork      ... %p", a->raw);
        KoPrintDebug("\t\twork size ... %u", a->consumed);
        // Adds up the sizes asked for, not those consumed: a block of 100 that took 176 with its
        // padding adds 100.
        total += a->size;
    }
    KoPrintDebug("\tuse work total ... %u", total);
    KoPrintDebug("--");
}

void* MlSfdWorkAllocCallback(void* object, uint32_t size) {
    if (!object || size == 0) {
        KoPrintWarning("[mlsfd]err: illegal function call.\n");
        return nullptr;
    }
    // The object must have been turned into void* from a MlSfdControl pointer. A pointer to
    // another of its bases could hold a different address, and this cast would not correct it.
    return static_cast<MlSfdControl*>(object)->Alloc(size, 64);
}

void MlSfdWorkFreeCallback(void* object, void* pointer) {
    if (!object || !pointer) {
        KoPrintWarning("[mlsfd]err: illegal function call.\n");
        return;
    }
    static_cast<MlSfdControl*>(object)->Free(pointer);
}

// --- Player ---------------------------------------------------------------------

MlSfdPlayer::MlSfdPlayer(const char* directory, const char* name) {
    SetTag("SFDW");
    // The result is not looked at. A null name leaves the player without files, and Start then
    // returns 0; a failed path or allocation shows in IsFailed.
    Entry(directory, name);
}

MlSfdPlayer::MlSfdPlayer(ArAfsPartition* partition, int32_t fileId) {
    SetTag("SFDW");
    EntryAfs(partition, fileId);
}

MlSfdPlayer::MlSfdPlayer(const void* data, int32_t size) {
    SetTag("SFDW");
    // The player refers to the caller's data and does not copy it, so the block must stay in place
    // for the movie.
    EntryMem(data, size);
}

MlSfdPlayer::~MlSfdPlayer() {
    // The handle and its work go while the registry still stands.
    ReleaseHandle();
}

void MlSfdPlayer::Dump() const {
    DumpBase();
    DumpWork();
    DumpControl();
}
