/*
 * Reads host files and entries of AFS archives in whole sectors, in a start-then-poll style.
 * AdxFsReadNw only notes a request on the handle; AdxFsExecServer carries it out and sets the
 * status that callers poll. Loading a partition uses the same path: an ordinary handle reads the
 * archive's directory, which is then checked and kept in the caller's buffer. AdxFsOpenAfs looks
 * entries up there, so a partition must have finished loading first. The shared state has no lock,
 * so calls must not overlap between threads.
 */
#include "platform/adx_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The position counts sectors from base, so an archive entry reads like a file of its own. A
// negative limit means the whole host file, whose size is then asked for when needed.
struct AdxFsFile {
    int fd = -1;
    std::string path;  // for messages
    int32_t status = ADXFS_STATUS_IDLE;
    int64_t sector = 0;  // current position
    // The started read, carried out by the server step.
    bool pending = false;
    int32_t pendingSectors = 0;
    uint8_t* pendingBuffer = nullptr;
    int32_t readSectors = 0;
    // An archive entry: its first byte in the host file and its length.
    int64_t base = 0;
    int64_t limit = -1;
};

namespace {

// The buffer belongs to the caller and must stay valid until release, as each entry lookup reads
// the directory from it. The status reaches ADXFS_STATUS_READ_END only after the directory has
// passed its checks.
struct Partition {
    int32_t status = ADXFS_STATUS_IDLE;
    std::string path;
    uint8_t* buffer = nullptr;
    int32_t bufferSize = 0;
    int32_t fileCount = 0;
    AdxFsFile* loader = nullptr;   // the directory read while loading
    std::vector<uint8_t> scratch;  // whole sectors of that read
};

struct AdxFsState {
    std::string root;
    Partition partitions[ADXFS_MAX_PARTITIONS];
    AdxFsErrorCallback callback = nullptr;
    void* userData = nullptr;
    std::vector<AdxFsFile*> files;  // every open handle
};

AdxFsState g_Fs;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Report(const char* format, ...) {
    // Longer messages are cut to fit. The callback gets a pointer to this local buffer, so it must
    // copy what it wants to keep.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_Fs.callback) {
        g_Fs.callback(text, g_Fs.userData);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

int64_t FileBytes(const AdxFsFile* file) {
    // An entry's length comes from the directory alone, without asking the host file.
    if (file->limit >= 0) return file->limit;
    struct stat info;
    if (fstat(file->fd, &info) != 0) return -1;
    return info.st_size;
}

// Faults in the pages a read will fill in one call: the read's own faults,
// page by page, each wait for the address space's lock, which threads that
// map and unmap memory (the shader compilers) hold often. Only a hint: where
// the headers lack the advice it is left out, and a kernel older than 5.14
// answers EINVAL, which is ignored (the read then faults its pages itself).
void PopulateForWrite(uint8_t* buffer, int64_t count) {
#ifdef MADV_POPULATE_WRITE
    if (count <= 0) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise wants a page-aligned start. With 4096-byte pages, a buffer at 0x1010 and a count of
    // 0x2000 give the range 0x1000 to 0x3010.
    const uintptr_t first = reinterpret_cast<uintptr_t>(buffer) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(buffer) + uintptr_t(count);
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)buffer;
    (void)count;
#endif
}

// Reads up to count bytes at the byte offset; the number read, or -1.
int64_t ReadAt(int fd, uint8_t* buffer, int64_t count, int64_t offset) {
    int64_t done = 0;
    // pread may return less than asked, so it is repeated until the count is reached or the file
    // ends. An interrupted call is simply tried again.
    while (done < count) {
        ssize_t got = pread(fd, buffer + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

void CarryOutRead(AdxFsFile* file) {
    // Cleared first so that the handle can take a new request however this read ends.
    file->pending = false;
    const int64_t fileBytes = FileBytes(file);
    if (fileBytes < 0) {
        Report("AdxFs: cannot read %s (%s)", file->path.c_str(), std::strerror(errno));
        file->status = ADXFS_STATUS_ERROR;
        return;
    }
    const int64_t start = file->sector * ADXFS_SECTOR_SIZE;
    const int64_t wanted = static_cast<int64_t>(file->pendingSectors) * ADXFS_SECTOR_SIZE;
    // At or past the end this is zero, and the read then ends normally with no sectors delivered.
    const int64_t count = std::clamp<int64_t>(fileBytes - start, 0, wanted);
    PopulateForWrite(file->pendingBuffer, count);
    const int64_t got = ReadAt(file->fd, file->pendingBuffer, count, file->base + start);
    // The count was already cut to the known size, so coming up short means the data is no longer
    // there.
    if (got < 0 || got < count) {
        Report("AdxFs: read error on %s (%s)", file->path.c_str(), got < 0 ? std::strerror(errno) : "file shrank");
        file->status = ADXFS_STATUS_ERROR;
        return;
    }
    // The rest of a partly filled last sector holds zeros, as on a disc.
    const int64_t delivered = (got + ADXFS_SECTOR_SIZE - 1) / ADXFS_SECTOR_SIZE;
    std::memset(file->pendingBuffer + got, 0, static_cast<size_t>(delivered * ADXFS_SECTOR_SIZE - got));
    file->readSectors = static_cast<int32_t>(delivered);
    // The position moves on, so consecutive reads continue without a seek.
    file->sector += delivered;
    file->status = ADXFS_STATUS_READ_END;
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

std::string HostPath(const char* path) {
    std::string hostPath = path;
    // Absolute paths, and all paths while no root is set, are used as given.
    if (!g_Fs.root.empty() && path[0] != '/') {
        hostPath = g_Fs.root + (g_Fs.root.back() == '/' ? "" : "/") + path;
    }
    return hostPath;
}

Partition* FindPartition(int32_t partitionId) {
    if (partitionId < 0 || partitionId >= ADXFS_MAX_PARTITIONS) return nullptr;
    return &g_Fs.partitions[partitionId];
}

// Finishes a load whose read has ended, well or badly. The status and sector count are copied out
// before AdxFsClose deletes the handle that holds them.
void EndPartitionLoad(Partition* partition) {
    AdxFsFile* loader = partition->loader;
    const int32_t status = loader->status;
    partition->loader = nullptr;
    int64_t sectors = -1;
    if (status == ADXFS_STATUS_READ_END) {
        struct stat info;
        // Stays -1 if the size is unknown, which makes the directory check skip its test against
        // the archive's end.
        if (fstat(loader->fd, &info) == 0) sectors = (info.st_size + ADXFS_SECTOR_SIZE - 1) / ADXFS_SECTOR_SIZE;
    }
    const int64_t got = static_cast<int64_t>(loader->readSectors) * ADXFS_SECTOR_SIZE;
    AdxFsClose(loader);
    if (status == ADXFS_STATUS_READ_END) {
        // The scratch block is rounded up to whole sectors, so the copy is cut to the buffer's own
        // size.
        std::memcpy(partition->buffer, partition->scratch.data(),
                    static_cast<size_t>(std::min<int64_t>(got, partition->bufferSize)));
    }
    partition->scratch.clear();
    partition->scratch.shrink_to_fit();
    if (status != ADXFS_STATUS_READ_END) {
        partition->status = ADXFS_STATUS_ERROR;
        return;
    }
    const char* reason = "";
    const int32_t count = AdxFsCheckAfsDirectory(partition->buffer, partition->bufferSize, sectors, &reason);
    if (count < 0) {
        Report("AdxFs: %s: %s", partition->path.c_str(), reason);
        partition->status = ADXFS_STATUS_ERROR;
        return;
    }
    partition->fileCount = count;
    partition->status = ADXFS_STATUS_READ_END;
}

}  // namespace

// Returns the file count, or -1 with a reason. The directory stores the first file's sector and
// then one 16-bit sector length per file; the files follow each other without gaps.
int32_t AdxFsCheckAfsDirectory(const uint8_t* directory, int32_t bufferSize, int64_t archiveSectors,
                               const char** reason) {
    const char* unused;
    if (!reason) reason = &unused;
    if (!directory || bufferSize < ADXFS_AFS_HEADER_BYTES) {
        *reason = "directory buffer too small";
        return -1;
    }
    // Four bytes, so the zero behind the letters must match as well.
    if (std::memcmp(directory, "AFS", 4) != 0) {
        *reason = "not an AFS archive";
        return -1;
    }
    const uint32_t count = Le32(directory + 4);
    const uint32_t first = Le32(directory + 8);
    // Each file takes two bytes of directory. This bound comes before the cast to a signed count
    // and before the loop that reads the lengths.
    if (count > static_cast<uint32_t>((bufferSize - ADXFS_AFS_HEADER_BYTES) / 2)) {
        *reason = "directory does not fit the partition's buffer";
        return -1;
    }
    const int64_t directoryBytes = AdxFsAfsDirectoryBytes(static_cast<int32_t>(count));
    if (static_cast<int64_t>(first) * ADXFS_SECTOR_SIZE < directoryBytes) {
        *reason = "files overlap the directory";
        return -1;
    }
    // Ends up as the sector after the last file.
    int64_t end = first;
    for (uint32_t i = 0; i < count; ++i) {
        end += static_cast<int64_t>(directory[ADXFS_AFS_HEADER_BYTES + 2 * i]) |
               static_cast<int64_t>(directory[ADXFS_AFS_HEADER_BYTES + 2 * i + 1]) << 8;
    }
    if (archiveSectors >= 0 && end > archiveSectors) {
        *reason = "files run past the end of the archive";
        return -1;
    }
    return static_cast<int32_t>(count);
}

// The file id must already be checked against the count. With a first sector of 3 and lengths 2
// and 5, file 1 starts at sector 5 and is 5 sectors long.
void AdxFsAfsEntry(const uint8_t* directory, int32_t fileId, int64_t* sector, int64_t* sectors) {
    int64_t at = Le32(directory + 8);
    const auto length = [directory](int32_t i) {
        return static_cast<int64_t>(directory[ADXFS_AFS_HEADER_BYTES + 2 * i]) |
               static_cast<int64_t>(directory[ADXFS_AFS_HEADER_BYTES + 2 * i + 1]) << 8;
    };
    for (int32_t i = 0; i < fileId; ++i) at += length(i);
    *sector = at;
    *sectors = length(fileId);
}

// Starts the load and returns 1; whether it succeeded shows later in AdxFsGetPartitionStatus. The
// server step has to run for it to finish.
int32_t AdxFsLoadPartitionNw(int32_t partitionId, const char* path, void* buffer, int32_t bufferSize) {
    Partition* partition = FindPartition(partitionId);
    if (!partition) {
        Report("AdxFs: bad partition id %d", partitionId);
        return 0;
    }
    // An unfinished earlier load still points into the scratch block that is resized below, so its
    // handle has to go first.
    if (partition->loader) {
        AdxFsClose(partition->loader);
        partition->loader = nullptr;
    }
    // Failure is assumed from here on, so each early return leaves the partition marked as failed.
    partition->status = ADXFS_STATUS_ERROR;
    partition->fileCount = 0;
    partition->buffer = static_cast<uint8_t*>(buffer);
    partition->bufferSize = bufferSize;
    partition->path = path ? path : "";
    if (!path || !buffer || bufferSize < ADXFS_AFS_HEADER_BYTES) {
        Report("AdxFs: bad partition load request (partition %d)", partitionId);
        return 0;
    }
    AdxFsFile* loader = AdxFsOpen(path, 0);
    if (!loader) return 0;
    // Whole sectors land in a scratch block; the directory is copied out of
    // it at the end so the caller's buffer is never overrun.
    std::memset(buffer, 0, static_cast<size_t>(bufferSize));
    const int32_t sectors = (bufferSize + ADXFS_SECTOR_SIZE - 1) / ADXFS_SECTOR_SIZE;
    partition->scratch.assign(static_cast<size_t>(sectors) * ADXFS_SECTOR_SIZE, 0);
    if (AdxFsReadNw(loader, sectors, partition->scratch.data()) < 0) {
        AdxFsClose(loader);
        return 0;
    }
    partition->loader = loader;
    partition->status = ADXFS_STATUS_READING;
    return 1;
}

int32_t AdxFsGetPartitionStatus(int32_t partitionId) {
    Partition* partition = FindPartition(partitionId);
    return partition ? partition->status : ADXFS_STATUS_ERROR;
}

int32_t AdxFsGetPartitionFileCount(int32_t partitionId) {
    Partition* partition = FindPartition(partitionId);
    // Zero until the load has ended well, so a count above zero also means that entries can be
    // opened.
    return partition && partition->status == ADXFS_STATUS_READ_END ? partition->fileCount : 0;
}

void AdxFsReleasePartition(int32_t partitionId, const void* buffer) {
    Partition* partition = FindPartition(partitionId);
    // The buffer identifies the owner: if another load has since taken the partition, a late
    // release by the former owner does nothing.
    if (!partition || partition->buffer != buffer) return;
    // Closed before the reset below, which would lose the pointer. Entries already open go on
    // working, as they hold their own descriptor and range.
    if (partition->loader) AdxFsClose(partition->loader);
    *partition = Partition{};
}

// Passed as an argument, not as the format, so percent signs in the message are printed as they
// are.
void AdxFsReportError(const char* message) { Report("%s", message ? message : ""); }

void AdxFsInit(const char* rootDirectory) { g_Fs.root = rootDirectory ? rootDirectory : ""; }

// Clears the root and the callback only; open handles and partitions are left to their owners.
void AdxFsFinish() {
    g_Fs.root.clear();
    g_Fs.callback = nullptr;
    g_Fs.userData = nullptr;
}

void AdxFsSetErrorCallback(AdxFsErrorCallback callback, void* userData) {
    g_Fs.callback = callback;
    g_Fs.userData = callback ? userData : nullptr;
}

AdxFsFile* AdxFsOpen(const char* path, int32_t /*attribute*/) {
    if (!path || !*path) {
        Report("AdxFs: no file name given");
        return nullptr;
    }
    const std::string hostPath = HostPath(path);
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Report("AdxFs: cannot open %s (%s)", hostPath.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    // Opening a directory for reading succeeds on Linux, so the type is checked here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Report("AdxFs: %s is not a file", hostPath.c_str());
        close(fd);
        return nullptr;
    }
    AdxFsFile* file = new AdxFsFile;
    file->fd = fd;
    file->path = hostPath;
    // The server step finds pending reads through this list. The caller ends the handle with
    // AdxFsClose.
    g_Fs.files.push_back(file);
    return file;
}

AdxFsFile* AdxFsOpenAfs(int32_t partitionId, int32_t fileId) {
    Partition* partition = FindPartition(partitionId);
    if (!partition || partition->status != ADXFS_STATUS_READ_END) {
        Report("AdxFs: partition %d is not loaded", partitionId);
        return nullptr;
    }
    if (fileId < 0 || fileId >= partition->fileCount) {
        Report("AdxFs: no file %d in partition %d", fileId, partitionId);
        return nullptr;
    }
    // The partition keeps the path as it was given, so the root is put in front once, here. Each
    // entry gets its own descriptor and position.
    AdxFsFile* file = AdxFsOpen(partition->path.c_str(), 0);
    if (!file) return nullptr;
    int64_t sector = 0;
    int64_t sectors = 0;
    AdxFsAfsEntry(partition->buffer, fileId, &sector, &sectors);
    file->base = sector * ADXFS_SECTOR_SIZE;
    file->limit = sectors * ADXFS_SECTOR_SIZE;
    return file;
}

// For callers that read the entry themselves. The size is in whole sectors, so it can include
// padding behind the real data. Each output may be null.
int32_t AdxFsLocateAfs(int32_t partitionId, int32_t fileId, std::string* path, int64_t* offset, int64_t* size) {
    Partition* partition = FindPartition(partitionId);
    if (!partition || partition->status != ADXFS_STATUS_READ_END) {
        Report("AdxFs: partition %d is not loaded", partitionId);
        return 0;
    }
    if (fileId < 0 || fileId >= partition->fileCount) {
        Report("AdxFs: no file %d in partition %d", fileId, partitionId);
        return 0;
    }
    int64_t sector = 0;
    int64_t sectors = 0;
    AdxFsAfsEntry(partition->buffer, fileId, &sector, &sectors);
    if (path) *path = HostPath(partition->path.c_str());
    if (offset) *offset = sector * ADXFS_SECTOR_SIZE;
    if (size) *size = sectors * ADXFS_SECTOR_SIZE;
    return 1;
}

// A read still waiting is dropped with the handle and never touches its buffer.
void AdxFsClose(AdxFsFile* file) {
    if (!file) return;
    auto it = std::find(g_Fs.files.begin(), g_Fs.files.end(), file);
    if (it != g_Fs.files.end()) g_Fs.files.erase(it);
    close(file->fd);
    delete file;
}

int32_t AdxFsGetSizeSectors(AdxFsFile* file) {
    if (!file) return -1;
    const int64_t bytes = FileBytes(file);
    if (bytes < 0) return -1;
    const int64_t sectors = (bytes + ADXFS_SECTOR_SIZE - 1) / ADXFS_SECTOR_SIZE;
    // Sizes beyond the 32-bit range are reported as -1, like a failure.
    return sectors > INT32_MAX ? -1 : static_cast<int32_t>(sectors);
}

// The buffer needs room for all the sectors asked for and must stay valid until the status leaves
// ADXFS_STATUS_READING or the handle is closed.
int32_t AdxFsReadNw(AdxFsFile* file, int32_t sectorCount, void* buffer) {
    if (!file) {
        Report("AdxFs: read on a closed handle");
        return -1;
    }
    if (file->pending) {
        // The running read and its status are left as they are, unlike a bad request, which sets
        // the error status.
        Report("AdxFs: %s: a read is already running", file->path.c_str());
        return -1;
    }
    if (!buffer || sectorCount < 0) {
        Report("AdxFs: %s: bad read request (%d sectors)", file->path.c_str(), sectorCount);
        file->status = ADXFS_STATUS_ERROR;
        return -1;
    }
    file->pending = true;
    file->pendingSectors = sectorCount;
    file->pendingBuffer = static_cast<uint8_t*>(buffer);
    file->readSectors = 0;
    file->status = ADXFS_STATUS_READING;
    return sectorCount;
}

int32_t AdxFsGetStatus(AdxFsFile* file) { return file ? file->status : ADXFS_STATUS_ERROR; }

int32_t AdxFsGetReadSectors(AdxFsFile* file) { return file ? file->readSectors : 0; }

int32_t AdxFsSeek(AdxFsFile* file, int32_t sector) {
    if (!file || sector < 0) return -1;
    if (file->pending) {
        Report("AdxFs: %s: cannot seek while a read is running", file->path.c_str());
        return -1;
    }
    // A position past the end is accepted; the next read then delivers no sectors.
    file->sector = sector;
    return sector;
}

void AdxFsExecServer() {
    // Walks the list itself, so an error callback raised during a read must not open or close
    // files: that would change the list under the loop.
    for (AdxFsFile* file : g_Fs.files) {
        if (file->pending) CarryOutRead(file);
    }
    // Runs second, so a directory read done above completes its partition in the same call.
    // Finishing a partition closes its loader and shortens the file list, which must not happen
    // inside the first loop.
    for (Partition& partition : g_Fs.partitions) {
        if (partition.loader && partition.loader->status != ADXFS_STATUS_READING) EndPartitionLoad(&partition);
    }
}

// Nothing to wait for, as AdxFsExecServer completes its reads before returning.
void AdxFsExecWait() {}
