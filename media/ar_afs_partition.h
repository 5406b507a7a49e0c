#pragma once

#include <cstdint>
#include <string>

#include "framework/ko_object.h"

// A loaded AFS archive directory (a partition) of the sound layer, as far as
// the framework's ADX file device reads it: the status word's bit 29 tells
// that the directory is loaded, the assign text and file name name the
// archive, and the partition id selects it for the file system's entry open.
//
// Loading (Load, Poll, the partition registry) comes with the sound layer's
// AFS partitions; until then nothing sets the loaded bit.
class ArAfsPartition : public KoObject {
public:
    static constexpr uint32_t kStatusLoading = 0x80000000u;
    static constexpr uint32_t kStatusFailed = 0x40000000u;
    static constexpr uint32_t kStatusLoaded = 0x20000000u;

    ArAfsPartition(const char* assignAndDir, const char* fileName, int32_t partitionId)
        : m_Assign(assignAndDir ? assignAndDir : ""),
          m_FileName(fileName ? fileName : ""),
          m_PartitionId(partitionId) {}
    ~ArAfsPartition() override = default;

    bool HasLoaded() const { return (GetStatus() & kStatusLoaded) != 0; }
    const char* GetAssign() const { return m_Assign.c_str(); }
    const char* GetFileName() const { return m_FileName.c_str(); }
    int32_t GetPartitionId() const { return m_PartitionId; }

private:
    std::string m_Assign;
    std::string m_FileName;
    int32_t m_PartitionId;
};
