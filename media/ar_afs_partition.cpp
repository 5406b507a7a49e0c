/*
 * Loads the directory of one AFS archive in the background and owns the texts and the buffer this
 * takes. The constructor sizes the buffer, resolves the host path and registers the object last,
 * once nothing has failed. Load starts the read, and Poll turns its end into status bits.
 * LoadAndWait drives both in a loop with the ADX service. The status word carries the result
 * between these methods.
 */
#include "media/ar_afs_partition.h"

#include <cstring>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_prim.h"
#include "media/ko_adx_system.h"
#include "platform/adx_fs.h"

namespace {

// A null text is copied as an empty string, so a null result means that the allocation failed. The
// caller frees the copy with KoHeapFree.
char* CopyText(const char* text) {
    const size_t length = std::strlen(text ? text : "");
    char* copy = static_cast<char*>(KoHeapAlloc(length + 1, 0));
    if (copy) std::memcpy(copy, text ? text : "", length + 1);
    return copy;
}

}  // namespace

int32_t ArAfsPartition::WorkSizeFor(int32_t fileCount) {
    if (fileCount < 0) return 0;
    // With 5 files the sum is 294 and the result 292.
    return (fileCount * 2 + 284) & ~3;
}

ArAfsPartition::ArAfsPartition(const char* assignAndDir, const char* fileName, const ArAfsPartitionConfig* config) {
    SetStatus(0);
    if (config) m_PartitionId = config->partitionId;
    if (!config || !KoAdxHasRegistry() || config->fileCount < 0) {
        SetStatus(kStatusFailed);
        return;
    }
    m_PartitionId = config->partitionId;
    m_FileCount = config->fileCount;
    m_WorkSize = WorkSizeFor(m_FileCount);
    if (config->workArea) {
        m_WorkGiven = 1;
        m_Work = config->workArea;
    } else {
        m_Work = KoHeapAlloc(static_cast<size_t>(m_WorkSize), 0);
    }
    if (!KoFileServerGet()) {
        KoPrintWarning("File server does not exist.");
        SetStatus(kStatusFailed);
        return;
    }
    if (!m_Work || KoFileServerGetPath(&m_HostPath, assignAndDir, fileName) < 0) {
        // Cleared so that Load sees the failure and the destructor does not free it.
        m_HostPath = nullptr;
        SetStatus(kStatusFailed);
        return;
    }
    m_Assign = CopyText(assignAndDir);
    m_FileName = CopyText(fileName);
    m_RegistryId = KoAdxRegistryAdd(this);
}

ArAfsPartition::~ArAfsPartition() {
    // The partition is released before m_Work is freed below, because the file system was given
    // that buffer at load.
    AdxFsReleasePartition(m_PartitionId, m_Work);
    KoAdxRegistryRemove(m_RegistryId);
    if (m_Assign) KoHeapFree(m_Assign, 0);
    if (m_FileName) KoHeapFree(m_FileName, 0);
    if (m_HostPath) KoHeapFree(m_HostPath, 0);
    // A buffer from the configuration stays with the caller.
    if (!m_WorkGiven && m_Work) KoHeapFree(m_Work, 0);
}

void ArAfsPartition::Load() {
    if ((GetStatus() & (kStatusLoaded | kStatusFailed)) == kStatusLoaded) return;
    if (!m_HostPath || !m_Work) {
        // Nothing was registered or resolved: no load would ever report its end.
        SetStatus(kStatusFailed | kStatusLoaded);
        KoPrintWarning("[ADX] AFS partition loading is failed. ( id = %d )", m_PartitionId);
        return;
    }
    SetStatus(kStatusLoading);
    if (!AdxFsLoadPartitionNw(m_PartitionId, m_HostPath, m_Work, m_WorkSize)) {
        // The refusal shows as the error status at the next poll.
    }
}

void ArAfsPartition::Poll() {
    if (!(GetStatus() & kStatusLoading)) return;
    // Any status but error and reading ends the load as a success.
    const int32_t status = AdxFsGetPartitionStatus(m_PartitionId);
    if (status == ADXFS_STATUS_ERROR) {
        KoPrintWarning("[ADX] AFS partition loading is failed. ( id = %d )", m_PartitionId);
        SetStatus(kStatusFailed | kStatusLoaded);
    } else if (status != ADXFS_STATUS_READING) {
        KoPrintDebug("[ADX] AFS partition loading is completed. ( id = %d )", m_PartitionId);
        SetStatus(kStatusLoaded);
    }
}

int32_t ArAfsPartition::LoadAndWait() {
    if ((GetStatus() & (kStatusLoaded | kStatusFailed)) == kStatusLoaded) return 1;
    Load();
    for (;;) {
        Poll();
        if (IsLoaded()) break;
        // The service has to be stepped here, or the background read might never progress while
        // this loop holds the thread.
        KoAdxLibServerStep();
        if (KoAdxGetWaitFlag()) {
            KoAdxLibWaitStep();
        } else {
            xgClearDrawHook();
        }
    }
    return HasFailed() ? 0 : 1;
}
