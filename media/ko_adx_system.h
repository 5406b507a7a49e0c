#pragma once

#include <cstdint>

// Start, service and stop of the ADX layer, and the open-file counters that
// the framework's ADX file device shares with the stream player.

// ADX system configuration, copied at start.
struct KoAdxConfig {
    const char* pathA;     // not used by the file system
    const char* pathB;     // root directory of the ADX file system; null: the current directory
    int32_t rofsFlag;      // the read-only file system is not supported; nonzero only warns
    int32_t rofsState;     // cleared at start when rofsFlag is 0
    uint32_t maxOpenFile;  // open-file limit (the game's value is 16)
    int32_t word5;
    int32_t word6;
    int32_t word7;
};

// Starts the ADX file system over pathB and routes its errors to the
// warning print as "[ADX] %s"; stores the configuration and the wait flag.
// 0 for a null configuration; a second start prints "[ADX] Already
// initialize.", changes nothing and returns 1; otherwise 1.
int32_t KoAdxSystemInit(const KoAdxConfig* config, int32_t waitFlag);
// Stops what KoAdxSystemInit started; nothing unless started.
void KoAdxSystemFinish();
// One service step of the ADX layer: polls every registered AFS partition
// loader, then the ADX library's server step (started reads, streams).
void KoAdxExecServer();
// The library's own server step alone (no partition polls).
void KoAdxLibServerStep();
// The library's wait step.
void KoAdxLibWaitStep();

// Error messages of the ADX library: a null function installs the default
// printer ("[ADX] %s" at the warning level, empty messages ignored).
using KoAdxErrorCallback = void (*)(const char* message, void* userData);
void KoAdxSetErrorCallback(KoAdxErrorCallback callback, void* userData);

class ArAfsPartition;
// The partition registry: adds a loader (id 0 and nothing added for null,
// or without a registry) and returns its id; ids run from 1 and skip 0 when
// the counter wraps. Remove unlinks the node of that id (0 does nothing).
uint32_t KoAdxRegistryAdd(ArAfsPartition* loader);
void KoAdxRegistryRemove(uint32_t id);
bool KoAdxHasRegistry();
// The counter the next add uses (test seam for the wrap).
void KoAdxRegistrySetCounter(uint32_t counter);
int32_t KoAdxRegistryCount();

// Copies of the configuration's texts (empty when not given; a text longer
// than 255 characters is refused and left empty).
const char* KoAdxGetPathA();
const char* KoAdxGetPathB();
int32_t KoAdxGetConfigWord7();
void KoAdxSetUserData(void* data);
void* KoAdxGetUserData();
bool KoAdxIsInitialized();

// Timing statistics on framework timer channel 1.
void KoAdxTimeMark();
int64_t KoAdxTimeAccumulate();
void KoAdxTimeReset();
int64_t KoAdxTimeTotalUsec();
// Writes "%08x.%08x" into buffer (at least 18 bytes) when it is given.
void KoAdxFormatId(char* buffer, uint32_t high, uint32_t low);

// The configuration's open-file limit (0 before the first start).
uint32_t KoAdxGetMaxOpenFile();
// Open ADX file handles as counted by their users.
uint32_t KoAdxGetOpenFileNum();
void KoAdxIncOpenFile();
// Never goes below 0.
void KoAdxDecOpenFile();
// Handles kept back for other users (0 unless set; reset by each start).
void KoAdxSetReservedFileNum(uint32_t count);
uint32_t KoAdxGetReservedFileNum();
// 1 until the first start, then the value given to it: whether a service
// step of an ADX user also runs the file system's wait step.
int32_t KoAdxGetWaitFlag();
