#include "media/ko_adx_system.h"

#include <string>

#include "framework/ko_print.h"
#include "platform/adx_fs.h"

namespace {

struct AdxSystemState {
    bool initialised = false;
    KoAdxConfig config{};
    uint32_t openFileNum = 0;
    uint32_t reservedFileNum = 0;
    int32_t waitFlag = 1;
};

AdxSystemState g_Adx;

void PrintAdxError(const char* message, void* /*userData*/) {
    if (message && *message) KoPrintWarning("[ADX] %s", message);
}

}  // namespace

int32_t KoAdxSystemInit(const KoAdxConfig* config, int32_t waitFlag) {
    if (!config) return 0;
    if (g_Adx.initialised) {
        KoPrintWarning("[ADX] Already initialize.");
        return 1;
    }
    g_Adx.openFileNum = 0;
    g_Adx.reservedFileNum = 0;
    g_Adx.config = *config;
    // The caller's texts are not kept.
    g_Adx.config.pathA = nullptr;
    g_Adx.config.pathB = nullptr;
    // The partition registry and the copies of paths A and B come with the
    // sound layer's AFS partitions.

    std::string root = config->pathB ? config->pathB : "";
    if (!root.empty() && root.back() != '/') root += '/';
    AdxFsInit(root.c_str());
    // The file system over host files runs no threads of its own, so the wait
    // flag needs no thread set-up. The stream and AIX player libraries, with
    // their reader limit and timing statistics, start here once the sound
    // layer provides them.
    AdxFsSetErrorCallback(PrintAdxError, nullptr);

    if (config->rofsFlag) {
        KoPrintWarning("KoAdxSystemInit(): ROFS is not support yet...");
    } else {
        g_Adx.config.rofsState = 0;
    }
    g_Adx.initialised = true;
    g_Adx.waitFlag = waitFlag;
    return 1;
}

void KoAdxSystemFinish() {
    if (!g_Adx.initialised) return;
    // The AIX player and stream libraries stop here once the sound layer provides them.
    if (g_Adx.config.rofsState) KoPrintWarning("KoAdxSystemFinish(): ROFS is not support yet...");
    AdxFsFinish();
    g_Adx.initialised = false;
}

void KoAdxExecServer() {
    // Loading AFS partitions are polled here once the sound layer provides them.
    AdxFsExecServer();
}

uint32_t KoAdxGetMaxOpenFile() { return g_Adx.config.maxOpenFile; }
uint32_t KoAdxGetOpenFileNum() { return g_Adx.openFileNum; }
void KoAdxIncOpenFile() { ++g_Adx.openFileNum; }
void KoAdxDecOpenFile() {
    if (g_Adx.openFileNum > 0) --g_Adx.openFileNum;
}
void KoAdxSetReservedFileNum(uint32_t count) { g_Adx.reservedFileNum = count; }
uint32_t KoAdxGetReservedFileNum() { return g_Adx.reservedFileNum; }
int32_t KoAdxGetWaitFlag() { return g_Adx.waitFlag; }
