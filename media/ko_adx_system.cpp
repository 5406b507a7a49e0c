/*
 * Starts, services and stops the ADX libraries, with all shared state in g_Adx. A start sets up
 * the file system, then streams, then AIX, and the stop goes through them in reverse. In between,
 * the service step polls the registered partition loaders and then runs the library servers. The
 * open-file numbers are plain counters that their users must keep balanced, and nothing here takes
 * a lock.
 */
#include "media/ko_adx_system.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/ko_object.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "media/ar_afs_partition.h"
#include "platform/adx_fs.h"
#include "platform/adx_stream.h"
#include "platform/sfd_movie.h"

namespace {

// Includes the terminator, so 255 characters fit.
constexpr size_t kPathBytes = 256;

// The registry of AFS partition loaders polled by the service step.
class KoAdxRegistry : public KoObject {
public:
    // The registry owns its nodes but not the loaders. A loader has to be removed before it is
    // destroyed, or the next service step would call Poll on a dead object.
    struct Node {
        ArAfsPartition* loader;
        uint32_t id;
        Node* next;
    };

    ~KoAdxRegistry() override {
        while (m_Head) {
            Node* next = m_Head->next;
            delete m_Head;
            m_Head = next;
        }
    }

    uint32_t Add(ArAfsPartition* loader) {
        if (!loader) return 0;
        // New nodes go to the front, so the latest loader is polled first. Adding a loader twice
        // makes two nodes with separate ids.
        Node* node = new Node{loader, m_Counter, m_Head};
        m_Head = node;
        m_Counter = m_Counter == 0xFFFFFFFFu ? 1 : m_Counter + 1;
        return node->id;
    }

    void Remove(uint32_t id) {
        if (id == 0) return;
        // Walks the links rather than the nodes, so the head and a later node are unlinked by the
        // same assignment.
        for (Node** at = &m_Head; *at; at = &(*at)->next) {
            if ((*at)->id != id) continue;
            Node* node = *at;
            *at = node->next;
            delete node;
            return;
        }
    }

    Node* m_Head = nullptr;
    uint32_t m_Counter = 1;
};

// A start resets most of this. userData and timeMark carry over, and timeTotal does too when the
// wait flag is 0.
struct AdxSystemState {
    bool initialised = false;
    KoAdxConfig config{};
    char pathA[kPathBytes] = {};
    char pathB[kPathBytes] = {};
    uint32_t openFileNum = 0;
    uint32_t reservedFileNum = 0;
    int32_t waitFlag = 1;
    int64_t timeMark = 0;
    int64_t timeTotal = 0;
    void* userData = nullptr;
    KoAdxRegistry* registry = nullptr;
    KoAdxErrorCallback callback = nullptr;
    void* callbackData = nullptr;
};

AdxSystemState g_Adx;

void PrintAdxError(const char* message, void* /*userData*/) {
    if (message && *message) KoPrintWarning("[ADX] %s", message);
}

// The file system is always given this function, which looks up the current callback and its own
// user data when an error arrives.
void ForwardError(const char* message, void* /*userData*/) {
    if (g_Adx.callback) g_Adx.callback(message, g_Adx.callbackData);
}

// Paths that do not fit the 256-byte buffers are refused, not cut.
void CopyPath(char* buffer, const char* path, const char* name) {
    // Emptied first, so a null or refused path leaves an empty text.
    buffer[0] = '\0';
    if (!path) return;
    if (std::strlen(path) >= kPathBytes) {
        KoPrintWarning("[ADX] %s is longer than 255 characters; ignored.", name);
        return;
    }
    std::snprintf(buffer, kPathBytes, "%s", path);
}

}  // namespace

int32_t KoAdxSystemInit(const KoAdxConfig* config, int32_t waitFlag) {
    if (!config) return 0;
    if (g_Adx.initialised) {
        KoPrintWarning("[ADX] Already initialize.");
        return 1;
    }
    g_Adx.config = KoAdxConfig{};
    g_Adx.pathA[0] = '\0';
    g_Adx.pathB[0] = '\0';
    g_Adx.openFileNum = 0;
    g_Adx.reservedFileNum = 0;
    delete g_Adx.registry;
    // A new registry numbers from 1 again, so ids from an earlier start must not be used with it.
    g_Adx.registry = new KoAdxRegistry;
    g_Adx.config = *config;
    // The caller's texts are not kept; the copies are.
    g_Adx.config.pathA = nullptr;
    g_Adx.config.pathB = nullptr;
    CopyPath(g_Adx.pathA, config->pathA, "path A");
    CopyPath(g_Adx.pathB, config->pathB, "path B");

    // A missing slash is added, so "data" becomes "data/". An empty root stays empty, because a
    // lone slash would name the top directory instead of the current one.
    std::string root = g_Adx.pathB;
    if (!root.empty() && root.back() != '/') root += '/';
    AdxFsInit(root.c_str());
    // The file system runs no threads of its own: the wait flag needs no
    // thread set-up.
    AdxStreamLibInit();
    AdxAixLibInit();
    // Puts the default printer back, so a callback of the caller's own has to be set after the
    // start.
    KoAdxSetErrorCallback(nullptr, nullptr);
    // Readers are not limited: nothing to set.
    if (config->rofsFlag) {
        KoPrintWarning("KoAdxSystemInit(): ROFS is not support yet...");
    } else {
        // Clearing the state also keeps the stop from printing its ROFS warning.
        g_Adx.config.rofsState = 0;
    }
    if (waitFlag) KoAdxTimeReset();
    g_Adx.initialised = true;
    g_Adx.waitFlag = waitFlag;
    return 1;
}

// Frees the registry's nodes but not the loaders; later adds return 0 and removes do nothing. The
// configuration and the counters stay readable until the next start resets them.
void KoAdxSystemFinish() {
    if (!g_Adx.initialised) return;
    AdxAixLibFinish();
    AdxStreamLibFinish();
    if (g_Adx.config.rofsState) KoPrintWarning("KoAdxSystemFinish(): ROFS is not support yet...");
    AdxFsFinish();
    g_Adx.initialised = false;
    delete g_Adx.registry;
    g_Adx.registry = nullptr;
}

void KoAdxLibServerStep() {
    AdxFsExecServer();
    AdxStreamExecServer();
    // Movie sound is refilled like the streams.
    SfdExecServer();
}

void KoAdxLibWaitStep() { AdxFsExecWait(); }

void KoAdxExecServer() {
    if (g_Adx.registry) {
        // The next link is read after Poll returns, so a loader must not remove its own node from
        // within Poll.
        for (KoAdxRegistry::Node* node = g_Adx.registry->m_Head; node; node = node->next) node->loader->Poll();
    }
    KoAdxLibServerStep();
}

// Only one callback is held, and each call replaces it. A null function drops userData as well.
void KoAdxSetErrorCallback(KoAdxErrorCallback callback, void* userData) {
    g_Adx.callback = callback ? callback : PrintAdxError;
    g_Adx.callbackData = callback ? userData : nullptr;
    AdxFsSetErrorCallback(ForwardError, nullptr);
}

uint32_t KoAdxRegistryAdd(ArAfsPartition* loader) { return g_Adx.registry ? g_Adx.registry->Add(loader) : 0; }

void KoAdxRegistryRemove(uint32_t id) {
    if (g_Adx.registry) g_Adx.registry->Remove(id);
}

bool KoAdxHasRegistry() { return g_Adx.registry != nullptr; }

void KoAdxRegistrySetCounter(uint32_t counter) {
    if (g_Adx.registry) g_Adx.registry->m_Counter = counter;
}

int32_t KoAdxRegistryCount() {
    int32_t count = 0;
    if (g_Adx.registry) {
        for (KoAdxRegistry::Node* node = g_Adx.registry->m_Head; node; node = node->next) ++count;
    }
    return count;
}

const char* KoAdxGetPathA() { return g_Adx.pathA; }
const char* KoAdxGetPathB() { return g_Adx.pathB; }
int32_t KoAdxGetConfigWord7() { return g_Adx.config.word7; }
void KoAdxSetUserData(void* data) { g_Adx.userData = data; }
void* KoAdxGetUserData() { return g_Adx.userData; }
bool KoAdxIsInitialized() { return g_Adx.initialised; }

void KoAdxTimeMark() { g_Adx.timeMark = KoTimerGetElapsed1(); }

// The mark does not move. With a mark at 100, a call at 150 adds 50 and another at 170 adds 70,
// giving 120, so set a new mark before each span. The result is in timer ticks.
int64_t KoAdxTimeAccumulate() {
    g_Adx.timeTotal += KoTimerGetElapsed1() - g_Adx.timeMark;
    return g_Adx.timeTotal;
}

void KoAdxTimeReset() { g_Adx.timeTotal = 0; }
int64_t KoAdxTimeTotalUsec() {
    return static_cast<int64_t>(KoTimerTicksToUsec1(static_cast<uint64_t>(g_Adx.timeTotal)));
}

void KoAdxFormatId(char* buffer, uint32_t high, uint32_t low) {
    // Two groups of 8 digits, the dot and the terminator make 18 bytes: 0x12 and 0xAB give
    // "00000012.000000ab".
    if (buffer) std::snprintf(buffer, 18, "%08x.%08x", high, low);
}

uint32_t KoAdxGetMaxOpenFile() { return g_Adx.config.maxOpenFile; }
uint32_t KoAdxGetOpenFileNum() { return g_Adx.openFileNum; }
void KoAdxIncOpenFile() { ++g_Adx.openFileNum; }
void KoAdxDecOpenFile() {
    // A start sets the count to 0 while older handles may still be closed later. Without this test
    // the unsigned count would wrap to its maximum and make asynchronous opens wait.
    if (g_Adx.openFileNum > 0) --g_Adx.openFileNum;
}
void KoAdxSetReservedFileNum(uint32_t count) { g_Adx.reservedFileNum = count; }
uint32_t KoAdxGetReservedFileNum() { return g_Adx.reservedFileNum; }
int32_t KoAdxGetWaitFlag() { return g_Adx.waitFlag; }
