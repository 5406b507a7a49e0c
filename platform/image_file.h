#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// The state files of the software board (SRAM and EEPROM images): a file of
// one fixed size, written through at once and synced, so that a record's
// mirror is on disk before its primary is written.

// Opens (making when missing) an image file of exactly size bytes. An empty
// file is filled with fill; a file of any other size is refused and left as
// it is (another size means another file). On success returns the
// descriptor and the file's bytes in *image; on failure -1 after a message
// on standard error that begins with label.
int PlatformOpenImageFile(const char* path, size_t size, uint8_t fill, const char* label, std::vector<uint8_t>* image);

// Writes or reads all of the bytes at offset; false on any failure.
bool PlatformWriteAll(int fd, const uint8_t* data, size_t size, off_t offset);
bool PlatformReadAll(int fd, uint8_t* data, size_t size, off_t offset);

// Writes all of the bytes at offset and waits until they are on disk
// (fdatasync), so that no later write can reach the disk before them (a
// host crash then leaves every earlier write whole). False on any failure.
bool PlatformWriteDurable(int fd, const uint8_t* data, size_t size, off_t offset);

// One write or sync of an image file, as the file layer made it.
struct PlatformImageFileEvent {
    int fd;
    bool sync;                   // fdatasync (no bytes) or a write
    off_t offset;                // of a write
    std::vector<uint8_t> bytes;  // of a write
};
// Test seam: every write and sync of PlatformWriteDurable, in the order
// made, on the thread that made it. Null (the default) turns the log off.
using PlatformImageFileLog = void (*)(void* user, const PlatformImageFileEvent& event);
void PlatformSetImageFileLog(PlatformImageFileLog log, void* user);

// Test seam: PlatformWriteDurable calls stop after `bytes` more bytes in
// all: the write that crosses the limit puts down only the bytes below it
// and fails, as a write cut by a crash or a full disk would. Negative (the
// default) turns the cut off.
void PlatformSetImageFileFault(int64_t bytes);

// An image file written through durably, in order. Without write-behind a
// write is on disk before Write returns. With it, Write copies the bytes
// into a queue and returns at once; one writer thread makes the queued
// writes durably in the order given, so a later write never reaches the disk
// before an earlier one and the frame never waits for the disk. Flush and
// Close wait until the queue is empty: nothing queued is lost at shutdown.
// After a failed write the writer stops (later writes could break the
// order the records rely on); Write and Flush then return false.
// Thread-safe.
class PlatformImageFile {
public:
    PlatformImageFile() = default;
    ~PlatformImageFile();
    PlatformImageFile(const PlatformImageFile&) = delete;
    PlatformImageFile& operator=(const PlatformImageFile&) = delete;

    // As PlatformOpenImageFile; false on failure (after its message).
    bool Open(const char* path, size_t size, uint8_t fill, const char* label, bool writeBehind,
              std::vector<uint8_t>* image);
    bool IsOpen() const { return m_Fd >= 0; }
    bool Write(const uint8_t* data, size_t size, off_t offset);
    bool Flush();
    void Close();

private:
    struct Job {
        off_t offset;
        std::vector<uint8_t> bytes;
    };
    void Run();

    int m_Fd = -1;
    std::string m_Label;
    bool m_WriteBehind = false;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Job> m_Queue;
    bool m_Busy = false;
    bool m_Stop = false;
    bool m_Failed = false;
    std::thread m_Thread;
};
