/*
 * Reads and writes fixed-size image files so that each write is synced before the next one starts.
 * PlatformOpenImageFile checks or fills the file and hands back its bytes; PlatformWriteDurable
 * does the writing and syncing, and carries both test hooks. PlatformImageFile calls it directly,
 * or from one writer thread fed by a queue. The mutex guards the queue and the busy, stop and
 * failed flags; m_Wake rouses the writer, and m_Idle tells Flush that the queue has drained or a
 * write has failed.
 */
#include "platform/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<PlatformImageFileLog> g_Log{nullptr};
std::atomic<void*> g_LogUser{nullptr};

void Log(int fd, bool sync, off_t offset, const uint8_t* data, size_t size) {
    PlatformImageFileLog log = g_Log.load();
    if (!log) return;
    PlatformImageFileEvent event{fd, sync, offset, {}};
    if (!sync) event.bytes.assign(data, data + size);
    log(g_LogUser.load(), event);
}

// Bytes still allowed before the cut; negative means no limit.
std::atomic<int64_t> g_FaultBytes{-1};

}  // namespace

void PlatformSetImageFileFault(int64_t bytes) { g_FaultBytes.store(bytes); }

void PlatformSetImageFileLog(PlatformImageFileLog log, void* user) {
    // The user pointer goes in first, so a thread that sees a log newly turned on also finds its
    // user pointer.
    g_LogUser.store(user);
    g_Log.store(log);
}

bool PlatformWriteDurable(int fd, const uint8_t* data, size_t size, off_t offset) {
    // Logged before the cut is applied: a write cut short still shows all its bytes, but no sync
    // event follows it.
    Log(fd, false, offset, data, size);
    const int64_t allowed = g_FaultBytes.load();
    if (allowed >= 0) {
        // With 10 bytes allowed, a 16-byte write puts down 10, leaves 0 and fails; the next
        // non-empty write then puts down nothing. A write of exactly 10 succeeds.
        const size_t put = static_cast<size_t>(allowed) < size ? static_cast<size_t>(allowed) : size;
        g_FaultBytes.store(allowed - static_cast<int64_t>(put));
        if (put < size) {
            PlatformWriteAll(fd, data, put, offset);
            return false;
        }
    }
    if (!PlatformWriteAll(fd, data, size, offset)) return false;
    Log(fd, true, 0, nullptr, 0);
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool PlatformWriteAll(int fd, const uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t done = ::pwrite(fd, data, size, offset);
        if (done < 0 && errno == EINTR) continue;
        // Zero progress counts as failure, or the loop could spin for ever. A short write just
        // advances and goes round again.
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

bool PlatformReadAll(int fd, uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t done = ::pread(fd, data, size, offset);
        if (done < 0 && errno == EINTR) continue;
        // Zero means the end of the file, so a range reaching past it fails.
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

int PlatformOpenImageFile(const char* path, size_t size, uint8_t fill, const char* label, std::vector<uint8_t>* image) {
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open the image file %s: %s\n", label, path, std::strerror(errno));
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "%s: cannot read the image file %s: %s\n", label, path, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    std::vector<uint8_t> bytes(size, fill);
    // Covers a file just made by O_CREAT as well as an existing empty one.
    if (info.st_size == 0) {
        if (!PlatformWriteDurable(fd, bytes.data(), bytes.size(), 0)) {
            std::fprintf(stderr, "%s: cannot write the image file %s\n", label, path);
            ::close(fd);
            return -1;
        }
    } else if (info.st_size != static_cast<off_t>(size)) {
        std::fprintf(stderr, "%s: the image file %s holds %lld bytes, not %zu; refused\n", label, path,
                     static_cast<long long>(info.st_size), size);
        ::close(fd);
        return -1;
    } else if (!PlatformReadAll(fd, bytes.data(), bytes.size(), 0)) {
        std::fprintf(stderr, "%s: cannot read the image file %s\n", label, path);
        ::close(fd);
        return -1;
    }
    // The caller's vector changes only here, so a failed open leaves it as it was.
    image->swap(bytes);
    return fd;
}

PlatformImageFile::~PlatformImageFile() { Close(); }

bool PlatformImageFile::Open(const char* path, size_t size, uint8_t fill, const char* label, bool writeBehind,
                             std::vector<uint8_t>* image) {
    // Ends any earlier writer first; assigning to a joinable std::thread would terminate the
    // process.
    Close();
    const int fd = PlatformOpenImageFile(path, size, fill, label, image);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Fd = fd;
    m_Label = label ? label : "";
    m_WriteBehind = writeBehind;
    m_Failed = false;
    m_Stop = false;
    if (writeBehind) m_Thread = std::thread(&PlatformImageFile::Run, this);
    return true;
}

bool PlatformImageFile::Write(const uint8_t* data, size_t size, off_t offset) {
    if (m_Fd < 0) return false;
    if (!m_WriteBehind) return PlatformWriteDurable(m_Fd, data, size, offset);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Failed) return false;
    m_Queue.push_back(Job{offset, std::vector<uint8_t>(data, data + size)});
    m_Wake.notify_one();
    return true;
}

bool PlatformImageFile::Flush() {
    if (m_Fd < 0 || !m_WriteBehind) return m_Fd >= 0;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // An empty queue is not enough: the job being written has already been popped, and only m_Busy
    // shows it. A failure also ends the wait, since the remaining jobs will not be written.
    m_Idle.wait(lock, [this] { return (m_Queue.empty() && !m_Busy) || m_Failed; });
    return !m_Failed;
}

void PlatformImageFile::Close() {
    if (m_Thread.joinable()) {
        Flush();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex, so the writer cannot miss it between testing its condition and
            // going to sleep.
            m_Stop = true;
            m_Wake.notify_one();
        }
        m_Thread.join();
    }
    // Closed only after the join, because the writer uses the descriptor without holding the lock.
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
    // Jobs stranded by a failed write are dropped here, so they cannot reach the next file opened.
    m_Queue.clear();
}

void PlatformImageFile::Run() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_Stop || (!m_Queue.empty() && !m_Failed); });
        // A stop request does not end the loop while healthy jobs remain; they are written first.
        // After a failure the thread sleeps until Close asks it to stop.
        if (m_Queue.empty() || m_Failed) {
            if (m_Stop) return;
            continue;
        }
        Job job = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Busy = true;
        // Unlocked during the disk work, so Write can go on queueing.
        lock.unlock();
        const bool written = PlatformWriteDurable(m_Fd, job.bytes.data(), job.bytes.size(), job.offset);
        // Saved at once, before later calls can change errno.
        const int error = errno;
        lock.lock();
        m_Busy = false;
        if (!written) {
            m_Failed = true;
            std::fprintf(stderr, "%s: writing the image file failed (%s); later writes are refused\n", m_Label.c_str(),
                         std::strerror(error));
        }
        if (m_Queue.empty() || m_Failed) m_Idle.notify_all();
    }
}
