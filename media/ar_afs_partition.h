#pragma once

#include <cstdint>

#include "framework/ko_object.h"

// Partition configuration: the id under which the archive is registered with
// the ADX file system, its number of files, and the directory buffer (null:
// the loader allocates (files x 2 + 284) bytes rounded down to 4).
struct ArAfsPartitionConfig {
    int32_t partitionId;
    int32_t fileCount;
    void* workArea;
};

// The loader of one AFS archive directory (a partition) of the sound layer.
// Status bits: 31 loading, 30 failed (construction or load), 29 loading has
// ended. Registered with the ADX layer while it lives, so that every service
// step polls it. Main thread only.
class ArAfsPartition : public KoObject {
public:
    static constexpr uint32_t kStatusLoading = 0x80000000u;
    static constexpr uint32_t kStatusFailed = 0x40000000u;
    static constexpr uint32_t kStatusLoaded = 0x20000000u;

    // Bit 30 without a configuration, without the ADX layer's registry,
    // without a file server ("File server does not exist.") or when the
    // assign and name cannot be resolved.
    ArAfsPartition(const char* assignAndDir, const char* fileName, const ArAfsPartitionConfig* config);
    ~ArAfsPartition() override;

    // Starts the background load; nothing when the directory is loaded. A
    // loader that failed at construction ends at once as failed, so a wait on
    // it ends.
    void Load();
    // Loads and runs the service until the load ends; 1 unless it failed.
    int32_t LoadAndWait();
    // Checks a running load (called by the ADX layer's service step).
    void Poll();
    // True while no load runs (also before the first and after a failed one).
    bool IsLoaded() const { return (GetStatus() & kStatusLoading) == 0; }
    // The directory is loaded (bit 29 set, bit 30 clear).
    bool HasLoaded() const { return (GetStatus() & (kStatusLoaded | kStatusFailed)) == kStatusLoaded; }
    bool HasFailed() const { return (GetStatus() & kStatusFailed) != 0; }

    const char* GetAssign() const { return m_Assign ? m_Assign : ""; }
    const char* GetFileName() const { return m_FileName ? m_FileName : ""; }
    const char* GetHostPath() const { return m_HostPath ? m_HostPath : ""; }
    int32_t GetPartitionId() const { return m_PartitionId; }
    int32_t GetFileCount() const { return m_FileCount; }
    int32_t GetWorkSize() const { return m_WorkSize; }
    uint32_t GetRegistryId() const { return m_RegistryId; }

    // Directory buffer bytes for a file count: (files x 2 + 284) rounded down to 4.
    static int32_t WorkSizeFor(int32_t fileCount);

private:
    char* m_Assign = nullptr;
    char* m_FileName = nullptr;
    char* m_HostPath = nullptr;
    int32_t m_FileCount = 0;
    int32_t m_PartitionId = -1;
    int32_t m_WorkGiven = 0;
    void* m_Work = nullptr;
    int32_t m_WorkSize = 0;
    uint32_t m_RegistryId = 0;
};
