#pragma once

#include <cstdint>

#include "framework/ko_object.h"

class KoFileDevice;
class KoHeap;
class KoRingBuffer;

// Files are named by an assign text and a file name: "fsys+test" with
// "gamepad.def" is the file gamepad.def in the directory test under the host
// directory assigned to "fsys+". The file server maps assigns (names ending in
// "+", at most 16 characters with the "+", case ignored) to host directories
// and device kinds, and keeps every live file device, advancing each once per
// KoFileServerUpdate. Main thread only; all messages go to KoPrintWarning.

// Device types of an assign.
constexpr int32_t KOFS_DEVICE_HOST = 1;
constexpr int32_t KOFS_DEVICE_MEMORY = 5;

// Assign modes: which device serves the assign's files.
constexpr int32_t KOFS_MODE_STD = 0;   // host stdio device (any mode but 1 and 2)
constexpr int32_t KOFS_MODE_ADX = 1;   // ADX file device
constexpr int32_t KOFS_MODE_ROFS = 2;  // read-only file system: not supported, ADX device on "NAME:file"

constexpr int KOFS_ASSIGN_NAME_MAX = 16;

// One assign (a single allocation from KoHeapAlloc holding both texts).
struct KoFileAssign {
    char* name;      // upper case, without the "+"
    int32_t type;    // KOFS_DEVICE_HOST or KOFS_DEVICE_MEMORY
    int32_t mode;    // KOFS_MODE_*
    char* hostPath;  // "/" separators, no final "/"; empty for a memory assign
    KoFileAssign* next;
};

// The file server singleton (tag "FLSV"). Deleting it does not delete the
// devices; a device still alive then is cut off from it and never stepped
// again.
class KoFileServer : public KoObject {
public:
    KoFileServer();
    ~KoFileServer() override;

    // Adds or replaces the assign name ("data+"): type KOFS_DEVICE_HOST or
    // KOFS_DEVICE_MEMORY, hostPath its directory (backslashes become "/", one
    // final "/" dropped; not kept for a memory assign unless its mode is 2),
    // mode KOFS_MODE_*. A replacement keeps the old record's place. 1, or 0
    // after a message for a bad name or type or a failed allocation.
    int32_t Assign(const char* name, int32_t type, const char* hostPath, int32_t mode);
    // Removes an assign (name with or without "+"). 1, or 0 when unknown.
    int32_t Unassign(const char* name);
    // Read-only file system hooks: 1 for a known assign of mode 2 (which is
    // not supported and only reported); VolumeChange gives 1 for any known
    // assign, DirectoryGet and DirectorySet 0 for other modes.
    int32_t VolumeChange(const char* name);
    int32_t DirectoryGet(const char* name);
    int32_t DirectorySet(const char* name);
    // Keeps a copy of the text (null clears it); nothing reads it. 1.
    int32_t SetDirectoryName(const char* text);
    const char* GetDirectoryName() const { return m_DirectoryName; }

    // The mode of an assign (name with or without "+", any case); 0 when
    // unknown or longer than 16 characters.
    int32_t GetMode(const char* name);
    // The assign's record, or null (name with or without "+", any case).
    const KoFileAssign* FindAssign(const char* name);
    const KoFileAssign* GetFirstAssign() const { return m_FirstAssign; }

    // Resolves assignAndDir and fileName to a host path in *out: a new text
    // from KoHeapAlloc, owned by the caller (KoHeapFree), with "/" as the only
    // separator. Without "+" the text is taken as a directory from the root
    // ("/" + text + "/" + fileName). Returns the assign's type, 0 for a name
    // without assign, or -1 with *out null (assign not found, more than 16
    // characters before the "+", no memory).
    int32_t GetPath(char** out, const char* assignAndDir, const char* fileName);

    // One KoFileDevice::Step for every device, newest first. 1.
    int32_t Update();

    // Device list upkeep, used by the devices themselves.
    void AddDevice(KoFileDevice* device);
    void RemoveDevice(KoFileDevice* device);
    // Closes the file of the first device (from the newest) that is not busy
    // and has something to close. 1 when one was closed, else 0.
    int32_t CloseIdleDevice();
    KoFileDevice* GetFirstDevice() const { return m_FirstDevice; }

    // Upper-cases a to z of name into out (at least KOFS_ASSIGN_NAME_MAX + 1
    // bytes) and drops one final "+". 0 when the name is longer than 16.
    static int32_t MakeAssignName(char* out, const char* name);

private:
    KoFileAssign** FindAssignLink(const char* storedName);
    // The link of the assign a caller names ("data+" or "data"); null after
    // "assign letter is too long." for a bad name, or (reportMissing) after
    // "assign is not found." for an unknown one.
    KoFileAssign** FindNamedAssignLink(const char* name, bool reportMissing);
    // DirectoryGet and DirectorySet: 1 for a known assign of mode 2, which
    // is only reported as not supported.
    int32_t RofsDirectory(const char* name, const char* notRofsMessage, const char* unsupportedMessage);
    void FreeAssign(KoFileAssign* assign, const char* rofsMessage);

    KoFileDevice* m_FirstDevice;
    KoFileAssign* m_FirstAssign;
    char* m_DirectoryName;
};

// The singleton. Every function below prints "fileserver does not exist."
// and returns 0 (KoFileServerGetPath -1) when there is none.
// 1 on success; 0 when one exists already ("fileserver already exists.") or
// memory ran out.
int32_t KoFileServerCreate();
// Deletes the singleton (delete every device first). 1.
int32_t KoFileServerDestroy();
KoFileServer* KoFileServerGet();
// Clears the singleton pointer without deleting. 1.
int32_t KoFileServerForget();
int32_t KoFileServerUpdate();
int32_t KoFileServerAssign(const char* name, int32_t type, const char* hostPath, int32_t mode);
int32_t KoFileServerUnassign(const char* name);
int32_t KoFileServerVolumeChange(const char* name);
int32_t KoFileServerDirectoryGet(const char* name);
int32_t KoFileServerDirectorySet(const char* name);
int32_t KoFileServerSetDirectoryName(const char* text);
int32_t KoFileServerGetPath(char** out, const char* assignAndDir, const char* fileName);

// The maker of the ADX file device, which belongs to the sound layer above the
// framework (media/ko_adx_file.h; KoAdxFileInstall puts it here at the sound
// start). KoFile makes its device through it for assigns of mode 1 and 2.
// Not installed (null): there is no ADX device, and such a KoFile fails its
// construction with "KoFile: no ADX file device is installed.".
using KoAdxDeviceMaker = KoFileDevice* (*)(const char* assignAndDir, const char* fileName);
void KoFileSetAdxDeviceMaker(KoAdxDeviceMaker maker);

// A file handle owning one device: the ADX file device for assigns of mode 1
// and 2 (through the installed maker), the host stdio device otherwise.
//
// Asynchronous calls queue a request and return 1 (0 when it could not be
// queued); KoFileServerUpdate then advances it, and the caller polls
// GetDevice()->IsBusy() and IsError(), taking GetBuffer() once the device is
// no longer busy without error. Synchronous calls run the device until it is
// idle and return 1 when the request succeeded. Every request call first
// clears the sticky error flag. Offsets and lengths are bytes; a length of 0
// means up to the end of the file, a longer one is cut at the end. Reads on
// the ADX device move whole sectors of 2048 bytes, so a caller's buffer must
// hold the length rounded up to whole sectors.
//
// A load allocates a buffer of the whole file's size plus one byte, puts the
// requested range at its start and a zero byte behind the file's last byte,
// so text can be parsed in place; GetSize stays the file's size. The device
// owns the buffer: the next load or the destructor frees it. An asynchronous
// load closes the file when done; everything else leaves it open.
class KoFile {
public:
    // option is reserved and has no effect. A failed construction prints
    // "Creating KoFile was failed." (or why) and leaves IsError set.
    KoFile(const char* assignAndDir, const char* fileName, int32_t option = 0);
    // Deletes the device with its queued requests and buffer.
    virtual ~KoFile();

    KoFile(const KoFile&) = delete;
    KoFile& operator=(const KoFile&) = delete;

    int32_t OpenAsync();
    int32_t ReadAsync(void* buffer, uint32_t offset, uint32_t length);
    // heap: where the buffer comes from; null for KoHeapAlloc.
    int32_t LoadAsync(KoHeap* heap, uint32_t offset, uint32_t length);
    int32_t WriteAsync(const void* buffer, uint32_t offset, uint32_t length);
    // Streams the whole file into the ring buffer in chunks of at most
    // chunkSize bytes, a nonzero multiple of 2048, each read when the ring
    // buffer has room for whole sectors. Refused (0) for another chunk size or
    // a ring buffer smaller than 2048 bytes.
    int32_t FIFOReadAsync(KoRingBuffer* ringBuffer, uint32_t chunkSize);

    int32_t Open();
    int32_t Read(void* buffer, uint32_t offset, uint32_t length);
    int32_t Load(KoHeap* heap, uint32_t offset, uint32_t length);
    int32_t Write(const void* buffer, uint32_t offset, uint32_t length);

    // The file's size in bytes (whole sectors on the ADX device); 0 while
    // unknown.
    int32_t GetSize() const;
    // The buffer of the last load, null before one.
    void* GetBuffer() const;
    // Nonzero when construction or the last request failed (the device's
    // error bit is copied into the sticky flag).
    int32_t IsError();

    KoFileDevice* GetDevice() const { return m_Device; }
    // The assign's mode, 0 without a known assign.
    int32_t GetMode() const { return m_Mode; }

private:
    KoFileDevice* m_Device;
    int32_t m_Mode;
    uint32_t m_Error;
};
