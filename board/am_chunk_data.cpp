#include "board/am_chunk_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/image_file.h"
#include "platform/system_paths.h"

const char amChunkDataVersionText[] = "amChunkData Ver.0.22 Build:" __DATE__ " " __TIME__;

namespace {

constexpr size_t HEADER_SIZE = 8;
constexpr size_t COPY_STEP = 65536;
constexpr char TEMP_NAME[] = "tamotemp";

int g_Started = 0;
int g_LogLevel = 0;

// An open, exclusively locked data file and its size.
struct LockedFile {
    int fd = -1;
    int64_t size = 0;

    LockedFile() = default;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile() {
        if (fd >= 0) {
            flock(fd, LOCK_UN);
            close(fd);
        }
    }
};

uint32_t LoadBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

void StoreBe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Reads up to size bytes at offset, retrying after EINTR: the bytes read,
// or -1 on an error.
int64_t ReadFull(int fd, void* data, size_t size, int64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, static_cast<uint8_t*>(data) + done, size - done, offset + static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// Opens the data file (never through a symbolic link: the boot loader's
// file is trusted by what it names) and locks it. A writer that renamed a
// new file over the path while we waited for the lock leaves us holding
// the old one: then the path is opened again.
int OpenLocked(const std::string& host, int flags, LockedFile* file) {
    // Each retry follows a change another writer has finished, so the
    // loop ends once the writers before us are through.
    for (;;) {
        struct stat pathInfo;
        if (host.empty() || lstat(host.c_str(), &pathInfo) != 0 || !S_ISREG(pathInfo.st_mode)) {
            return AM_CHUNK_DATA_ERROR_FILE;
        }
        const int fd = open(host.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return AM_CHUNK_DATA_ERROR_FILE;
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat held;
        if (locked != 0 || fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return AM_CHUNK_DATA_ERROR_FILE;
        }
        struct stat now;
        if (lstat(host.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
            file->fd = fd;
            file->size = held.st_size;
            return AM_CHUNK_DATA_OK;
        }
        flock(fd, LOCK_UN);
        close(fd);
    }
}

// Opens and locks the folder's temporary file, which writers of every
// chunk file in the folder share. A writer that renamed it away while we
// waited leaves us holding its data file: then the path is opened again.
// The descriptor, or -1.
int OpenLockedTemp(const std::string& temp) {
    for (;;) {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat held;
        if (locked != 0 || fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return -1;
        }
        struct stat now;
        if (lstat(temp.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) return fd;
        flock(fd, LOCK_UN);
        close(fd);
    }
}

// The search on a locked file. *walked (may be null) gets the offset where
// a search that found nothing stopped: the file's size when it is whole
// chunks.
int SearchLocked(const LockedFile& file, const char* tag, AmChunkDataBuffer* buffer, AmChunkDataRange* range,
                 int64_t* walked = nullptr) {
    int64_t start = 0;
    for (;;) {
        uint8_t header[HEADER_SIZE];
        const int64_t got = ReadFull(file.fd, header, HEADER_SIZE, start);
        if (got < 0) return AM_CHUNK_DATA_ERROR_FILE;
        if (got < static_cast<int64_t>(HEADER_SIZE)) {
            if (walked) *walked = start;
            return AM_CHUNK_DATA_ERROR_NOT_FOUND;
        }
        const uint32_t length = LoadBe32(header + 4);
        if (std::memcmp(header, tag, 4) != 0) {
            start += static_cast<int64_t>(HEADER_SIZE) + length;
            continue;
        }
        int result = AM_CHUNK_DATA_OK;
        int64_t end = start + static_cast<int64_t>(HEADER_SIZE) + length;
        if (end > file.size) {
            result = AM_CHUNK_DATA_ERROR_SHORT;
            end = file.size;
        }
        if (range) *range = {start, end};
        if (buffer) {
            if (length != 0 && buffer->data != nullptr) {
                const uint32_t want = length < buffer->size ? length : buffer->size;
                const int64_t read = ReadFull(file.fd, buffer->data, want, start + static_cast<int64_t>(HEADER_SIZE));
                if (read < 0) {
                    buffer->size = 0;
                    return AM_CHUNK_DATA_ERROR_FILE;
                }
                if (buffer->size < length || read < want) result = AM_CHUNK_DATA_ERROR_SHORT;
                buffer->size = static_cast<uint32_t>(read);
            } else {
                buffer->size = length;
            }
        }
        return result;
    }
}

bool SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Copies bytes [from, to) of the data file to the temporary file at *at.
bool CopyRange(int source, int target, int64_t from, int64_t to, int64_t* at) {
    std::vector<uint8_t> piece(COPY_STEP);
    while (from < to) {
        const size_t want = static_cast<size_t>(to - from < static_cast<int64_t>(COPY_STEP) ? to - from : COPY_STEP);
        if (ReadFull(source, piece.data(), want, from) != static_cast<int64_t>(want)) return false;
        if (!PlatformWriteDurable(target, piece.data(), want, *at)) return false;
        from += static_cast<int64_t>(want);
        *at += static_cast<int64_t>(want);
    }
    return true;
}

// Writes the data file without [range.start, range.end), with the new chunk
// in its place when chunk is not null, to the temporary file and renames it
// over the data file. The caller holds the data file's lock.
int Rewrite(const char* caller, const std::string& host, const LockedFile& file, const AmChunkDataRange& range,
            const std::vector<uint8_t>* chunk) {
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    const std::string temp = folder + "/" + TEMP_NAME;
    const int fd = OpenLockedTemp(temp);
    if (fd < 0) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "%s : Failed Open Temp File[%s]\n", caller, temp.c_str());
            std::fprintf(stderr, "%s : errno = %d\n", caller, errno);
        }
        return AM_CHUNK_DATA_ERROR_FILE;
    }
    int64_t at = 0;
    bool ok = ftruncate(fd, 0) == 0 && CopyRange(file.fd, fd, 0, range.start, &at);
    if (ok && chunk && !chunk->empty()) {
        ok = PlatformWriteDurable(fd, chunk->data(), chunk->size(), at);
        at += static_cast<int64_t>(chunk->size());
    }
    ok = ok && CopyRange(file.fd, fd, range.end, file.size, &at);
    // An empty result still needs its bytes on disk before the rename.
    ok = ok && fdatasync(fd) == 0;
    // The lock is held until the rename is done (or the file is gone), so
    // the next writer in this folder never truncates a file being renamed.
    ok = ok && rename(temp.c_str(), host.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    ok = close(fd) == 0 && ok;
    if (!ok) return AM_CHUNK_DATA_ERROR_FILE;
    SyncFolder(folder);
    return AM_CHUNK_DATA_OK;
}

std::vector<uint8_t> MakeChunk(const char* tag, const void* data, uint32_t length) {
    std::vector<uint8_t> chunk(HEADER_SIZE + length);
    std::memcpy(chunk.data(), tag, 4);
    StoreBe32(chunk.data() + 4, length);
    if (length) std::memcpy(chunk.data() + HEADER_SIZE, data, length);
    return chunk;
}

int OpenForChange(const char* caller, const char* path, const std::string& host, LockedFile* file) {
    const int result = OpenLocked(host, O_RDWR, file);
    if (result != AM_CHUNK_DATA_OK && g_LogLevel > 0) {
        std::fprintf(stderr, "%s : Failed Open Data File[%s]\n", caller, path);
        std::fprintf(stderr, "%s : errno = %d\n", caller, errno);
    }
    return result;
}

}  // namespace

int amChunkDataInit() {
    g_Started = 1;
    return 0;
}

int amChunkDataExit() {
    g_Started = 0;
    return 0;
}

int amChunkDataSetLogLevel(int level) {
    const int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}

int amChunkDataCreateFile(const char* path) {
    if (path == nullptr) return AM_CHUNK_DATA_ERROR_ARGUMENT;
    const std::string host = PlatformSystemPath(path);
    if (host.empty()) return AM_CHUNK_DATA_ERROR_FILE;
    const size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = host.substr(0, slash);
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 && mkdir(folder.c_str(), 0777) != 0) return AM_CHUNK_DATA_ERROR_FILE;
    }
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return AM_CHUNK_DATA_ERROR_FILE;
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? AM_CHUNK_DATA_OK : AM_CHUNK_DATA_ERROR_FILE;
}

int amChunkDataRemoveFile(const char* path) {
    if (path == nullptr) return AM_CHUNK_DATA_ERROR_FILE;
    const std::string host = PlatformSystemPath(path);
    if (host.empty() || unlink(host.c_str()) != 0) return AM_CHUNK_DATA_ERROR_FILE;
    return AM_CHUNK_DATA_OK;
}

int amChunkDataSearch(const char* path, const char* tag, AmChunkDataBuffer* buffer, AmChunkDataRange* range) {
    if (path == nullptr || tag == nullptr) return AM_CHUNK_DATA_ERROR_FILE;
    LockedFile file;
    const int opened = OpenLocked(PlatformSystemPath(path), O_RDONLY, &file);
    if (opened != AM_CHUNK_DATA_OK) return opened;
    return SearchLocked(file, tag, buffer, range);
}

int amChunkDataGet(const char* path, const char* tag, void* buffer, uint32_t* size) {
    if (size == nullptr) return amChunkDataSearch(path, tag, nullptr, nullptr);
    AmChunkDataBuffer descriptor{buffer, *size};
    const int result = amChunkDataSearch(path, tag, &descriptor, nullptr);
    *size = descriptor.size;
    return result;
}

int amChunkDataSet(const char* path, const char* tag, const void* data, uint32_t length) {
    static const char caller[] = "amChunkDataSet";
    if (path == nullptr || tag == nullptr || (data == nullptr && length != 0)) return AM_CHUNK_DATA_ERROR_FILE;
    const std::string host = PlatformSystemPath(path);
    LockedFile file;
    const int opened = OpenForChange(caller, path, host, &file);
    if (opened != AM_CHUNK_DATA_OK) return opened;
    AmChunkDataRange range{};
    int64_t walked = 0;
    const int found = SearchLocked(file, tag, nullptr, &range, &walked);
    const std::vector<uint8_t> chunk = MakeChunk(tag, data, length);
    if (found == AM_CHUNK_DATA_OK) return Rewrite(caller, host, file, range, &chunk);
    if (found != AM_CHUNK_DATA_ERROR_NOT_FOUND) return found;
    // A file whose last chunk runs past its end (or that ends in a part of
    // a header) is truncated: a chunk appended there could never be found.
    if (walked != file.size) return AM_CHUNK_DATA_ERROR_SHORT;
    // Append; a write that fails is cut back, so no partial chunk stays.
    if (!PlatformWriteDurable(file.fd, chunk.data(), chunk.size(), file.size)) {
        if (ftruncate(file.fd, file.size) == 0) fdatasync(file.fd);
        return AM_CHUNK_DATA_ERROR_FILE;
    }
    return AM_CHUNK_DATA_OK;
}

int amChunkDataErase(const char* path, const char* tag) {
    static const char caller[] = "amChunkDataErase";
    if (path == nullptr || tag == nullptr) return AM_CHUNK_DATA_ERROR_FILE;
    const std::string host = PlatformSystemPath(path);
    LockedFile file;
    const int opened = OpenForChange(caller, path, host, &file);
    if (opened != AM_CHUNK_DATA_OK) return opened;
    AmChunkDataRange range{};
    const int found = SearchLocked(file, tag, nullptr, &range);
    if (found == AM_CHUNK_DATA_OK || found == AM_CHUNK_DATA_ERROR_SHORT) {
        return Rewrite(caller, host, file, range, nullptr);
    }
    return found;
}
