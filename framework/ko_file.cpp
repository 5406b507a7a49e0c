/*
 * Keeps a table that maps short assign names to host directories, turns an assign text plus a file
 * name into a host path, and gives callers file handles that pass their requests on to a device. A
 * KoFile parses the assign's name, asks the server for its mode and makes the matching device;
 * KoStdFile then has the server resolve the path and joins its device list. From there
 * KoFileServerUpdate drives the queued work by stepping the listed devices. The state shared by
 * these parts is the server pointer g_FileServer, so KoFileServerCreate has to run before the
 * first KoFile is made, and the installed ADX maker before a file that needs it.
 */
#include "framework/ko_file.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/ko_file_device.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"

namespace {

KoFileServer* g_FileServer = nullptr;

constexpr int32_t kValidDeviceTypes[] = {KOFS_DEVICE_HOST, KOFS_DEVICE_MEMORY};

bool IsValidDeviceType(int32_t type) {
    for (int32_t valid : kValidDeviceTypes) {
        if (type == valid) return true;
    }
    return false;
}

// Works on the ASCII letters alone and ignores the locale, so an assign name compares the same way
// whatever locale the program has set; other bytes pass through unchanged.
char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void ToSlashes(std::string* text) {
    for (char& c : *text) {
        if (c == '\\') c = '/';
    }
}

// A text from KoHeapAlloc; null when memory ran out.
char* HeapCopy(const std::string& text) {
    char* copy = static_cast<char*>(KoHeapAlloc(text.size() + 1, 0));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

// --- KoFileServer -----------------------------------------------------------

KoFileServer::KoFileServer() : m_FirstDevice(nullptr), m_FirstAssign(nullptr), m_DirectoryName(nullptr) {
    SetTag("FLSV");
}

// The closing loop ends because DetachServer calls RemoveDevice, which moves m_FirstDevice on to
// the next device. The devices themselves stay allocated and keep their path and buffer.
KoFileServer::~KoFileServer() {
    while (m_FirstAssign) {
        KoFileAssign* assign = m_FirstAssign;
        m_FirstAssign = assign->next;
        FreeAssign(assign, "KoFileServer::~KoFileServer(): ROFS is not support yet...");
    }
    if (m_DirectoryName) KoHeapFree(m_DirectoryName, 0);
    // Devices outlive the server only by mistake; cut them off so that their
    // destructors do not reach a deleted server.
    while (m_FirstDevice) m_FirstDevice->DetachServer();
}

// The limit is tested before the "+" is dropped, so 16 counts the "+" when there is one. "data+"
// becomes "DATA"; a name of 16 characters without "+" still fits, as out holds 17 bytes. On 0
// nothing has been written to out. An empty name is accepted and gives an empty text.
int32_t KoFileServer::MakeAssignName(char* out, const char* name) {
    size_t length = std::strlen(name);
    if (length > KOFS_ASSIGN_NAME_MAX) return 0;
    if (length > 0 && name[length - 1] == '+') --length;
    for (size_t i = 0; i < length; ++i) out[i] = UpperLetter(name[i]);
    out[length] = '\0';
    return 1;
}

// Returns the address of the pointer that leads to the record, not the record, so a caller can
// unlink or replace it without looking for its predecessor, and the head of the list needs no
// special case. The comparison is exact: storedName must already have been through the
// upper-casing and have lost its "+".
KoFileAssign** KoFileServer::FindAssignLink(const char* storedName) {
    for (KoFileAssign** link = &m_FirstAssign; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, storedName) == 0) return link;
    }
    return nullptr;
}

// One free releases the record and both its texts, because they share the allocation. The caller
// takes the record out of the list first.
void KoFileServer::FreeAssign(KoFileAssign* assign, const char* rofsMessage) {
    if (assign->mode == KOFS_MODE_ROFS && rofsMessage) KoPrintWarning("%s", rofsMessage);
    KoHeapFree(assign, 0);
}

const KoFileAssign* KoFileServer::FindAssign(const char* name) {
    char stored[KOFS_ASSIGN_NAME_MAX + 1];
    if (!name || !MakeAssignName(stored, name)) return nullptr;
    KoFileAssign** link = FindAssignLink(stored);
    return link ? *link : nullptr;
}

// Builds the complete new record before it looks at the list, so a bad argument or a failed
// allocation leaves an existing assign of that name as it was. Unlike the lookups, which take a
// name with or without "+", this insists on the final "+".
int32_t KoFileServer::Assign(const char* name, int32_t type, const char* hostPath, int32_t mode) {
    const size_t nameLength = name ? std::strlen(name) : 0;
    if (nameLength > KOFS_ASSIGN_NAME_MAX) {
        KoPrintWarning("assign letter is too long.");
        return 0;
    }
    // A null name has length 0 here, so the first test covers it too and keeps the index from
    // running below the start of the text.
    if (nameLength == 0 || name[nameLength - 1] != '+') {
        KoPrintWarning("Illegal letter delimitation.");
        return 0;
    }
    char stored[KOFS_ASSIGN_NAME_MAX + 1];
    MakeAssignName(stored, name);
    if (!IsValidDeviceType(type)) {
        KoPrintWarning("illegal device type.");
        return 0;
    }

    std::string path;
    // A memory assign keeps its path empty unless its mode is KOFS_MODE_ROFS. GetPath later takes
    // an empty host path as a reason to leave out the leading separator in ADX mode.
    if (!(type == KOFS_DEVICE_MEMORY && mode != KOFS_MODE_ROFS) && hostPath) {
        path = hostPath;
        ToSlashes(&path);
        // GetPath puts the separator back when it joins the parts. The root "/" is stored as an
        // empty text for the same reason: joined with "test" it gives "/test" again.
        if (!path.empty() && path.back() == '/') path.pop_back();
    }
    const size_t storedLength = std::strlen(stored);
    // The 2 extra bytes are the two terminating zeros. For "DATA" and "/data" that is 4 + 5 + 2 =
    // 11 bytes behind the record.
    KoFileAssign* assign =
        static_cast<KoFileAssign*>(KoHeapAlloc(sizeof(KoFileAssign) + storedLength + path.size() + 2, 0));
    if (!assign) {
        KoPrintWarning("assign allocation error.");
        return 0;
    }
    // The texts start right behind the record, name first and then path; char data needs no
    // alignment, so no padding is added.
    char* texts = reinterpret_cast<char*>(assign + 1);
    assign->name = texts;
    std::memcpy(assign->name, stored, storedLength + 1);
    assign->hostPath = texts + storedLength + 1;
    std::memcpy(assign->hostPath, path.c_str(), path.size() + 1);
    assign->type = type;
    assign->mode = mode;
    assign->next = nullptr;

    // The new record takes over the old one's next pointer and its place in the list before the
    // old one is freed, so the list is whole at each point.
    if (KoFileAssign** link = FindAssignLink(assign->name)) {
        KoPrintWarning("assign already exists, replacing.");
        KoFileAssign* old = *link;
        assign->next = old->next;
        *link = assign;
        FreeAssign(old, "KoFileServer::Assign(): ROFS is not support yet...");
        if (mode == KOFS_MODE_ROFS) KoPrintWarning("KoFileServer::Assign(): ROFS is not support yet...");
    } else {
        // Reached only when no record has this name, so names stay unique and new assigns keep the
        // order in which they were added.
        KoFileAssign** end = &m_FirstAssign;
        while (*end) end = &(*end)->next;
        *end = assign;
        if (mode == KOFS_MODE_ROFS) KoPrintWarning("KoFileServer::Assign(): ROFS is not support yet...");
    }
    KoPrintWarning("assigned: %s as %s.", assign->name,
                   type == KOFS_DEVICE_MEMORY ? "KOFS_DEVICE_MEMORY" : "KOFS_DEVICE_HOST");
    return 1;
}

// A null name is reported with the same message as one that is too long. That message comes
// whatever reportMissing says; the flag silences only the unknown name.
KoFileAssign** KoFileServer::FindNamedAssignLink(const char* name, bool reportMissing) {
    char stored[KOFS_ASSIGN_NAME_MAX + 1];
    if (!name || !MakeAssignName(stored, name)) {
        KoPrintWarning("assign letter is too long.");
        return nullptr;
    }
    KoFileAssign** link = FindAssignLink(stored);
    if (!link && reportMissing) KoPrintWarning("assign is not found.");
    return link;
}

int32_t KoFileServer::Unassign(const char* name) {
    KoFileAssign** link = FindNamedAssignLink(name, true);
    if (!link) return 0;
    KoFileAssign* assign = *link;
    *link = assign->next;
    // The message reads the texts inside the record, so it has to come before the free.
    KoPrintWarning("unassigned: %s as %s.", assign->name, assign->hostPath);
    FreeAssign(assign, "KoFileServer::Unassign(): ROFS is not support yet...");
    return 1;
}

int32_t KoFileServer::VolumeChange(const char* name) {
    KoFileAssign** link = FindNamedAssignLink(name, true);
    if (!link) return 0;
    if ((*link)->mode == KOFS_MODE_ROFS) KoPrintWarning("KoFileServer::VolumeChange(): ROFS is not support yet...");
    return 1;
}

int32_t KoFileServer::RofsDirectory(const char* name, const char* notRofsMessage, const char* unsupportedMessage) {
    KoFileAssign** link = FindNamedAssignLink(name, true);
    if (!link) return 0;
    if ((*link)->mode != KOFS_MODE_ROFS) {
        KoPrintWarning("%s", notRofsMessage);
        return 0;
    }
    KoPrintWarning("%s", unsupportedMessage);
    return 1;
}

int32_t KoFileServer::DirectoryGet(const char* name) {
    return RofsDirectory(name, "not rofs letter..", "KoFileServer::DirectoryGet(): ROFS is not support yet...");
}

int32_t KoFileServer::DirectorySet(const char* name) {
    return RofsDirectory(name, "not rofs letter.", "KoFileServer::DirectorySet(): ROFS is not support yet...");
}

// The server owns its copy, and the caller's text may go away after the call. The result is 1 even
// when the copy got no memory; the stored name is null then.
int32_t KoFileServer::SetDirectoryName(const char* text) {
    if (m_DirectoryName) KoHeapFree(m_DirectoryName, 0);
    m_DirectoryName = text ? HeapCopy(text) : nullptr;
    return 1;
}

// The 0 for an unknown assign equals KOFS_MODE_STD, so a KoFile on an unknown assign goes to the
// host device and fails there, when GetPath does not find the assign.
int32_t KoFileServer::GetMode(const char* name) {
    KoFileAssign** link = FindNamedAssignLink(name, false);
    return link ? (*link)->mode : 0;
}

// With "fsys+" assigned to "/data" in mode 0, "fsys+test" and "gamepad.def" give the stored name
// "FSYS", the directory "test" and the path "/data/test/gamepad.def". Nothing checks that the file
// exists. out itself must not be null.
int32_t KoFileServer::GetPath(char** out, const char* assignAndDir, const char* fileName) {
    *out = nullptr;
    if (!assignAndDir || !fileName) return -1;
    const char* plus = std::strchr(assignAndDir, '+');
    const size_t prefixLength = plus ? static_cast<size_t>(plus - assignAndDir) : std::strlen(assignAndDir);
    // Without a "+" the whole text counts as the prefix, so a plain directory of more than 16
    // characters is refused as well. For a named assign the limit keeps the prefix and its zero
    // inside stored.
    if (prefixLength > KOFS_ASSIGN_NAME_MAX) return -1;

    std::string path;
    int32_t result = 0;
    if (!plus) {
        // A directory from the root.
        if (!IsSeparator(assignAndDir[0])) path = "/";
        // path cannot be empty after this, even for an empty directory text: either the "/" was
        // put in front or the text starts with a separator. That makes the call of back() valid.
        path += assignAndDir;
        if (!IsSeparator(path.back())) path += '/';
        path += fileName;
    } else {
        char stored[KOFS_ASSIGN_NAME_MAX + 1];
        // MakeAssignName cannot be used here, since it wants a text that ends with the name, and
        // this one goes on with the directory after the "+".
        for (size_t i = 0; i < prefixLength; ++i) stored[i] = UpperLetter(assignAndDir[i]);
        stored[prefixLength] = '\0';
        KoFileAssign** link = FindAssignLink(stored);
        if (!link) {
            KoPrintWarning("Assign is not found.");
            return -1;
        }
        const KoFileAssign* assign = *link;
        const char* directory = plus + 1;
        if (assign->mode == KOFS_MODE_ROFS) {
            // The directory part after the "+" is left out: "disc+bgm" with "a.bin" gives
            // "DISC:a.bin".
            path = std::string(assign->name) + ":" + fileName;
        } else {
            path = assign->hostPath;
            // An ADX assign with no host path, or of the memory type, gets no separator in front
            // of the directory. With an empty host path "snd+/bgm" and "a.adx" give "bgm/a.adx",
            // while a mode 0 assign with an empty host path would give "/bgm/a.adx".
            const bool separated = (assign->mode != KOFS_MODE_ADX && assign->mode != KOFS_MODE_ROFS) ||
                                   (assign->hostPath[0] != '\0' && assign->type != KOFS_DEVICE_MEMORY);
            if (separated) {
                if (!IsSeparator(directory[0])) path += '/';
            } else if (IsSeparator(directory[0])) {
                ++directory;
            }
            path += directory;
            if (path.empty() || !IsSeparator(path.back())) path += '/';
            path += fileName;
        }
        result = assign->type;
    }
    // Done once on the joined text, so backslashes in the directory and the file name are covered
    // too, not just those Assign already turned round.
    ToSlashes(&path);
    // Sized to the text itself, whatever the assign's type.
    *out = HeapCopy(path);
    if (!*out) {
        KoPrintWarning("Filename allocation fail.");
        return -1;
    }
    return result;
}

// The next pointer is read before the step, because RemoveDevice clears it in a device that leaves
// the list. A step must therefore not delete the device that follows it. A device added during the
// walk goes to the head and is first stepped by the next update.
int32_t KoFileServer::Update() {
    for (KoFileDevice* device = m_FirstDevice; device;) {
        KoFileDevice* next = device->m_NextDevice;
        device->Step();
        device = next;
    }
    return 1;
}

// Puts the device at the head, which gives Update and CloseIdleDevice their newest-first order.
// The device must not be in the list already, or its old links would be lost.
void KoFileServer::AddDevice(KoFileDevice* device) {
    device->m_PreviousDevice = nullptr;
    device->m_NextDevice = m_FirstDevice;
    if (m_FirstDevice) m_FirstDevice->m_PreviousDevice = device;
    m_FirstDevice = device;
}

// A device with no predecessor is either the head or not in the list; the comparison with
// m_FirstDevice tells them apart, so removing a device that has already left changes nothing.
void KoFileServer::RemoveDevice(KoFileDevice* device) {
    if (device->m_PreviousDevice) {
        device->m_PreviousDevice->m_NextDevice = device->m_NextDevice;
    } else if (m_FirstDevice == device) {
        m_FirstDevice = device->m_NextDevice;
    }
    if (device->m_NextDevice) device->m_NextDevice->m_PreviousDevice = device->m_PreviousDevice;
    device->m_NextDevice = nullptr;
    device->m_PreviousDevice = nullptr;
}

// Close gives 0 when there was nothing to close, and the search then goes on to the next idle
// device. A KoStdFile closed here opens its file again at its next read or load.
int32_t KoFileServer::CloseIdleDevice() {
    for (KoFileDevice* device = m_FirstDevice; device; device = device->m_NextDevice) {
        if (!device->IsBusy() && device->Close()) return 1;
    }
    return 0;
}

// --- Singleton --------------------------------------------------------------

namespace {

KoFileServer* ServerOrWarn() {
    if (!g_FileServer) KoPrintWarning("fileserver does not exist.");
    return g_FileServer;
}

}  // namespace

int32_t KoFileServerCreate() {
    if (g_FileServer) {
        KoPrintWarning("fileserver already exists.");
        return 0;
    }
    g_FileServer = new (std::nothrow) KoFileServer;
    return g_FileServer ? 1 : 0;
}

int32_t KoFileServerDestroy() {
    KoFileServer* server = ServerOrWarn();
    if (!server) return 0;
    delete server;
    g_FileServer = nullptr;
    return 1;
}

KoFileServer* KoFileServerGet() { return g_FileServer; }

// The server stays alive, and devices that joined it keep their own pointer to it, but
// KoFileServerUpdate no longer reaches them. KoFileServerCreate can make a new server afterwards.
int32_t KoFileServerForget() {
    g_FileServer = nullptr;
    return 1;
}

int32_t KoFileServerUpdate() {
    KoFileServer* server = ServerOrWarn();
    return server ? server->Update() : 0;
}

int32_t KoFileServerAssign(const char* name, int32_t type, const char* hostPath, int32_t mode) {
    KoFileServer* server = ServerOrWarn();
    return server ? server->Assign(name, type, hostPath, mode) : 0;
}

int32_t KoFileServerUnassign(const char* name) {
    KoFileServer* server = ServerOrWarn();
    return server ? server->Unassign(name) : 0;
}

int32_t KoFileServerVolumeChange(const char* name) {
    KoFileServer* server = ServerOrWarn();
    return server ? server->VolumeChange(name) : 0;
}

int32_t KoFileServerDirectoryGet(const char* name) {
    KoFileServer* server = ServerOrWarn();
    return server ? server->DirectoryGet(name) : 0;
}

int32_t KoFileServerDirectorySet(const char* name) {
    KoFileServer* server = ServerOrWarn();
    return server ? server->DirectorySet(name) : 0;
}

int32_t KoFileServerSetDirectoryName(const char* text) {
    KoFileServer* server = ServerOrWarn();
    return server ? server->SetDirectoryName(text) : 0;
}

// Clears the result before the server test, so the caller finds null in it on the path that never
// gets to GetPath.
int32_t KoFileServerGetPath(char** out, const char* assignAndDir, const char* fileName) {
    *out = nullptr;
    KoFileServer* server = ServerOrWarn();
    return server ? server->GetPath(out, assignAndDir, fileName) : -1;
}

// --- KoFile -----------------------------------------------------------------

namespace {
// Read each time a KoFile is built, so installing or clearing a maker affects files made later and
// leaves existing devices alone.
KoAdxDeviceMaker g_AdxDeviceMaker = nullptr;
}  // namespace

void KoFileSetAdxDeviceMaker(KoAdxDeviceMaker maker) { g_AdxDeviceMaker = maker; }

KoFile::KoFile(const char* assignAndDir, const char* fileName, int32_t /*option*/)
    : m_Device(nullptr), m_Mode(0), m_Error(0) {
    KoFileServer* server = KoFileServerGet();
    if (!server) {
        KoPrintWarning("File server does not exist.");
        m_Error = 1;
        return;
    }
    const char* text = assignAndDir ? assignAndDir : "";
    char name[KOFS_ASSIGN_NAME_MAX + 1];
    int length = 0;
    // Stops after 16 characters, which leaves room for the zero in name. The stop is good only if
    // it lands on the "+" or the end of the text: "fsys+test" stops at index 4 with "FSYS".
    while (length < KOFS_ASSIGN_NAME_MAX && text[length] != '\0' && text[length] != '+') {
        name[length] = UpperLetter(text[length]);
        ++length;
    }
    name[length] = '\0';
    if (text[length] != '+' && text[length] != '\0') {
        KoPrintWarning("Device letter is too long.");
        m_Error = 1;
        return;
    }
    if (!std::strchr(text, '+')) {
        KoPrintWarning("caution: no device name.");
        m_Mode = 0;
    } else {
        m_Mode = server->GetMode(name);
    }
    if (m_Mode == KOFS_MODE_ADX || m_Mode == KOFS_MODE_ROFS) {
        if (g_AdxDeviceMaker) {
            // A null assign text arrives at the device as an empty one, while a null file name is
            // passed on as it is.
            m_Device = g_AdxDeviceMaker(text, fileName);
        } else {
            KoPrintWarning("KoFile: no ADX file device is installed.");
        }
    } else {
        m_Device = new (std::nothrow) KoStdFile(text, fileName);
    }
    // A device that failed to join the server is kept rather than deleted. It refuses requests,
    // and its own error bit stays set for IsError.
    if (!m_Device || m_Device->HasError()) {
        KoPrintWarning("Creating KoFile was failed.");
        m_Error = 1;
    }
}

KoFile::~KoFile() { delete m_Device; }

// Clearing the flag here and in the calls below does not hide a failed construction: without a
// device IsError gives 1, and a KoStdFile that never joined the server refuses the request before
// its error bit is touched.
int32_t KoFile::OpenAsync() {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->OpenAsync();
}

int32_t KoFile::ReadAsync(void* buffer, uint32_t offset, uint32_t length) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->ReadAsync(buffer, offset, length);
}

int32_t KoFile::LoadAsync(KoHeap* heap, uint32_t offset, uint32_t length) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->LoadAsync(heap, offset, length);
}

int32_t KoFile::WriteAsync(const void* buffer, uint32_t offset, uint32_t length) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->WriteAsync(buffer, offset, length);
}

// A request refused for its chunk size or ring buffer sets no error bit, so the 0 returned is the
// sign of it, not IsError.
int32_t KoFile::FIFOReadAsync(KoRingBuffer* ringBuffer, uint32_t chunkSize) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->FIFOReadAsync(ringBuffer, chunkSize);
}

int32_t KoFile::Open() {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->Open();
}

int32_t KoFile::Read(void* buffer, uint32_t offset, uint32_t length) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->Read(buffer, offset, length);
}

int32_t KoFile::Load(KoHeap* heap, uint32_t offset, uint32_t length) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->Load(heap, offset, length);
}

int32_t KoFile::Write(const void* buffer, uint32_t offset, uint32_t length) {
    if (!m_Device) return 0;
    m_Error = 0;
    return m_Device->Write(buffer, offset, length);
}

// The device holds -1 until the size has been read, which becomes 0 here; an empty file gives 0 as
// well, so 0 alone does not tell the two apart.
int32_t KoFile::GetSize() const {
    if (!m_Device) return 0;
    const int32_t size = m_Device->GetSize();
    return size > 0 ? size : 0;
}

void* KoFile::GetBuffer() const { return m_Device ? m_Device->GetBuffer() : nullptr; }

// The flag keeps the failure until the next request call clears it, so asking twice gives the same
// answer.
int32_t KoFile::IsError() {
    if (!m_Device) return 1;
    if (m_Device->HasError()) m_Error = 1;
    return m_Error != 0;
}
