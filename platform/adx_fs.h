#pragma once

#include <cstdint>
#include <string>

// The ADX middleware's file system, over plain host files.
//
// Files are read in whole sectors of ADXFS_SECTOR_SIZE bytes; a file's size
// is its byte length rounded up to whole sectors. A read never waits: it is
// started by AdxFsReadNw and carried out by the next AdxFsExecServer, and the
// caller polls the handle's status meanwhile. The part of the last sector that
// lies behind the end of the file is delivered as zero bytes; sectors wholly
// behind the end are not delivered at all (AdxFsGetReadSectors tells how many
// were).
//
// Entries of AFS archives are opened through partitions: an archive's
// directory is loaded in the background into a buffer of the caller's, and
// its entries then open like files of their own. Errors are reported through
// the error callback (standard error without one) and by the return values.
// Main thread only.
//
// Archive form (little-endian): "AFS" and a zero byte, the file count, the
// sector where the first file starts, then one 16-bit length in sectors per
// file; the files follow one another from that sector on. So the directory
// takes 12 + 2 x count bytes: an archive whose directory does not fit the
// caller's buffer is refused.

constexpr int32_t ADXFS_SECTOR_SIZE = 2048;

// Handle status.
constexpr int32_t ADXFS_STATUS_IDLE = 1;      // open, no read started since
constexpr int32_t ADXFS_STATUS_READING = 2;   // a read waits for the server step
constexpr int32_t ADXFS_STATUS_READ_END = 3;  // the last read is complete
constexpr int32_t ADXFS_STATUS_ERROR = 4;     // the last read failed or was refused

struct AdxFsFile;

using AdxFsErrorCallback = void (*)(const char* message, void* userData);

// Sets the directory that relative paths are opened from (null or empty: the
// current directory). Handles already open are not affected.
void AdxFsInit(const char* rootDirectory);
// Forgets the root directory and the error callback. Open handles stay valid
// until their owners close them.
void AdxFsFinish();
// Null restores the default (one line on standard error per message). The
// callback must not open or close handles.
void AdxFsSetErrorCallback(AdxFsErrorCallback callback, void* userData);

// Hands a message of the ADX middleware to the error callback (the stream
// player reports through it too).
void AdxFsReportError(const char* message);

// Opens a host file for reading (attribute is reserved, pass 0). Null when
// the path is empty, names a directory or cannot be opened. The handle starts
// idle at sector 0.
AdxFsFile* AdxFsOpen(const char* path, int32_t attribute);
// Opens entry fileId of a loaded AFS partition as a file of its own; null
// (with a message) when the partition is not loaded or the id is out of range.
AdxFsFile* AdxFsOpenAfs(int32_t partitionId, int32_t fileId);
// Where entry fileId of a loaded partition lies: the archive's host path,
// the entry's byte offset and its length in whole sectors. 0 (with a
// message) when the partition is not loaded or the id is out of range.
int32_t AdxFsLocateAfs(int32_t partitionId, int32_t fileId, std::string* path, int64_t* offset, int64_t* size);
// Closes the handle and drops a read that has not been carried out; the
// buffer of such a read is never touched again. Null is ignored.
void AdxFsClose(AdxFsFile* file);

// The size in whole sectors, -1 when it cannot be determined.
int32_t AdxFsGetSizeSectors(AdxFsFile* file);
// Starts reading sectorCount sectors from the current position into buffer,
// which must hold sectorCount * ADXFS_SECTOR_SIZE bytes and stay valid until
// the read ends or the handle is closed. Returns sectorCount, or -1 when the
// read is refused (null handle or buffer, negative count, a read already
// running); a refused read sets the status to ADXFS_STATUS_ERROR unless
// another read is running.
int32_t AdxFsReadNw(AdxFsFile* file, int32_t sectorCount, void* buffer);
// One of ADXFS_STATUS_*; ADXFS_STATUS_ERROR for a null handle.
int32_t AdxFsGetStatus(AdxFsFile* file);
// Sectors delivered by the last completed read.
int32_t AdxFsGetReadSectors(AdxFsFile* file);
// Moves to the given sector from the start (positions behind the end are
// allowed; reads there deliver nothing). Returns the new position, or -1 for
// a null handle, a negative sector or while a read is running.
int32_t AdxFsSeek(AdxFsFile* file, int32_t sector);

constexpr int32_t ADXFS_MAX_PARTITIONS = 64;
constexpr int32_t ADXFS_AFS_HEADER_BYTES = 12;

// Bytes of the directory of an archive of fileCount files.
inline int32_t AdxFsAfsDirectoryBytes(int32_t fileCount) { return ADXFS_AFS_HEADER_BYTES + 2 * fileCount; }

// Starts loading the directory of the archive at path into buffer (which
// must stay valid until the partition is released or loaded again) as
// partition partitionId. The status is ADXFS_STATUS_READING until a server
// step ends the load; a refused start leaves ADXFS_STATUS_ERROR. Returns 1,
// or 0 when refused (bad id, null path or buffer, file not found).
int32_t AdxFsLoadPartitionNw(int32_t partitionId, const char* path, void* buffer, int32_t bufferSize);
// ADXFS_STATUS_READING while loading, ADXFS_STATUS_READ_END once loaded,
// ADXFS_STATUS_ERROR after a failed load, ADXFS_STATUS_IDLE when nothing was
// loaded under the id.
int32_t AdxFsGetPartitionStatus(int32_t partitionId);
// Number of files of a loaded partition (0 otherwise).
int32_t AdxFsGetPartitionFileCount(int32_t partitionId);
// Forgets the partition if it is loaded into buffer (files already opened
// from it stay readable).
void AdxFsReleasePartition(int32_t partitionId, const void* buffer);
// Checks a directory block in memory; returns the file count, or -1 with a
// reason in *reason when it is not a valid directory of at most bufferSize
// bytes whose files lie within archiveSectors sectors (-1: not checked).
int32_t AdxFsCheckAfsDirectory(const uint8_t* directory, int32_t bufferSize, int64_t archiveSectors,
                               const char** reason);
// Sector and length in sectors of entry fileId of a checked directory.
void AdxFsAfsEntry(const uint8_t* directory, int32_t fileId, int64_t* sector, int64_t* sectors);

// Server step: carries out every started read, moving the position past the
// sectors delivered. The status becomes ADXFS_STATUS_READ_END, or
// ADXFS_STATUS_ERROR when the host read fails.
void AdxFsExecServer();
// Wait step of the service round. Reads finish inside the server step, so
// there is never anything left to wait for.
void AdxFsExecWait();
