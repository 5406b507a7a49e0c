#pragma once

#include <cstdint>

#include "framework/ko_file_device.h"

class ArAfsPartition;
struct AdxFsFile;

// File read through the ADX file system in whole sectors of 2048 bytes: a
// file named by path, or an entry of a loaded AFS partition. Sizes are whole
// sectors. Reads of a length that is not a multiple of 2048 transfer the
// length rounded up (with a warning); seeks go to the next sector boundary at
// or after the offset (with a warning). Asynchronous reads never wait: the ADX
// server step (KoAdxExecServer) carries them out. Every open handle counts in
// the ADX layer's open-file count; an asynchronous open waits while the count
// is at the configured limit less the reserved handles, closing an idle
// device of the file server per step, and fails when the limit leaves no
// handle at all. Cannot write (write requests fail with KOFS_ERROR_OPEN).
class KoAdxFile : public KoFileDevice {
public:
    static constexpr int32_t kSectorSize = KOFS_SECTOR_SIZE;

    // Read status values (the ADX file system's handle status).
    static constexpr int32_t kReadIdle = 1;
    static constexpr int32_t kReading = 2;
    static constexpr int32_t kReadEnd = 3;
    static constexpr int32_t kReadError = 4;
    static constexpr int32_t kReadUnknown = -1;

    // A file by path; option is not used.
    KoAdxFile(const char* assignAndDir, const char* fileName, int32_t option = 0);
    // Entry fileId of the partition; its archive's path becomes the device's
    // path. A null partition fails construction. Requests fail with
    // KOFS_ERROR_OPEN while the partition is not loaded.
    KoAdxFile(ArAfsPartition* partition, int32_t fileId);
    ~KoAdxFile() override;

    int32_t Close() override;
    int32_t GetReadStatus() const { return m_ReadStatus; }
    AdxFsFile* GetHandle() const { return m_Handle; }

protected:
    int32_t _execReadOpenLow() override;
    int32_t _execWriteOpenLow() override;
    int32_t _execGetSizeLow() override;
    int32_t _execReadLow() override;
    int32_t _execWriteLow() override { return 1; }
    int32_t _execFIFOReadLow() override;
    int32_t _execSeekLow() override;
    int32_t _execSyncReadOpenLow() override;
    int32_t _execSyncWriteOpenLow() override { return _execWriteOpenLow(); }
    int32_t _execSyncGetSizeLow() override { return _execGetSizeLow(); }
    int32_t _execSyncReadLow() override;
    int32_t _execSyncWriteLow() override { return 1; }
    int32_t _execSyncSeekLow() override { return _execSeekLow(); }

private:
    // 0 after failing the request when the partition is not loaded.
    int32_t CheckPartition();
    // Opens the entry or the path; null when it cannot.
    AdxFsFile* OpenHandle();
    int32_t ReadLow(bool sync);
    // Polls the started read; nonzero when finished (or failed).
    int32_t PollRead(bool sync);
    void ServiceStep();

    int32_t m_ReadStatus;
    AdxFsFile* m_Handle;
    ArAfsPartition* m_Partition;
    int32_t m_PartitionId;
    int32_t m_FileId;
};

// Installs the ADX file device as the framework's maker for files of the ADX
// and read-only modes (KoFileSetAdxDeviceMaker). The game runs it when it
// starts the sound library, before any assign uses those modes; tests that
// open such files run it the same way.
void KoAdxFileInstall();
