#include "platform/adx_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
};

namespace {

struct AdxFsState {
    std::string root;
    AdxFsErrorCallback callback = nullptr;
    void* userData = nullptr;
    std::vector<AdxFsFile*> files;  // every open handle
};

AdxFsState g_Fs;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Report(const char* format, ...) {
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
    struct stat info;
    if (fstat(file->fd, &info) != 0) return -1;
    return info.st_size;
}

// Reads up to count bytes at the byte offset; the number read, or -1.
int64_t ReadAt(int fd, uint8_t* buffer, int64_t count, int64_t offset) {
    int64_t done = 0;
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
    file->pending = false;
    const int64_t fileBytes = FileBytes(file);
    if (fileBytes < 0) {
        Report("AdxFs: cannot read %s (%s)", file->path.c_str(), std::strerror(errno));
        file->status = ADXFS_STATUS_ERROR;
        return;
    }
    const int64_t start = file->sector * ADXFS_SECTOR_SIZE;
    const int64_t wanted = static_cast<int64_t>(file->pendingSectors) * ADXFS_SECTOR_SIZE;
    const int64_t count = std::clamp<int64_t>(fileBytes - start, 0, wanted);
    const int64_t got = ReadAt(file->fd, file->pendingBuffer, count, start);
    if (got < 0 || got < count) {
        Report("AdxFs: read error on %s (%s)", file->path.c_str(), got < 0 ? std::strerror(errno) : "file shrank");
        file->status = ADXFS_STATUS_ERROR;
        return;
    }
    // The rest of a partly filled last sector holds zeros, as on a disc.
    const int64_t delivered = (got + ADXFS_SECTOR_SIZE - 1) / ADXFS_SECTOR_SIZE;
    std::memset(file->pendingBuffer + got, 0, static_cast<size_t>(delivered * ADXFS_SECTOR_SIZE - got));
    file->readSectors = static_cast<int32_t>(delivered);
    file->sector += delivered;
    file->status = ADXFS_STATUS_READ_END;
}

}  // namespace

void AdxFsInit(const char* rootDirectory) { g_Fs.root = rootDirectory ? rootDirectory : ""; }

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
    std::string hostPath = path;
    if (!g_Fs.root.empty() && path[0] != '/') {
        hostPath = g_Fs.root + (g_Fs.root.back() == '/' ? "" : "/") + path;
    }
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Report("AdxFs: cannot open %s (%s)", hostPath.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Report("AdxFs: %s is not a file", hostPath.c_str());
        close(fd);
        return nullptr;
    }
    AdxFsFile* file = new AdxFsFile;
    file->fd = fd;
    file->path = hostPath;
    g_Fs.files.push_back(file);
    return file;
}

AdxFsFile* AdxFsOpenAfs(int32_t partitionId, int32_t fileId) {
    Report("AdxFs: AFS partitions are not supported yet (partition %d, file %d)", partitionId, fileId);
    return nullptr;
}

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
    return sectors > INT32_MAX ? -1 : static_cast<int32_t>(sectors);
}

int32_t AdxFsReadNw(AdxFsFile* file, int32_t sectorCount, void* buffer) {
    if (!file) {
        Report("AdxFs: read on a closed handle");
        return -1;
    }
    if (file->pending) {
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
    file->sector = sector;
    return sector;
}

void AdxFsExecServer() {
    for (AdxFsFile* file : g_Fs.files) {
        if (file->pending) CarryOutRead(file);
    }
}

void AdxFsExecWait() {}
