#pragma once

#include <cstdint>

#include "framework/ko_object.h"

// The "Ar" sound layer: a base (ArSystemInit/ArSystemFinish) and a server
// (ArServerInit/ArServerFinish) that makes the numbered ADX stream handles,
// sound ports, the SE package table, the port map and the host command
// queue; ArUpdate advances all of it. The game configures 0 ports and 16
// streams. Port and SE voices are bookkeeping only: their start, stop and
// shaping calls do nothing and report success. Main thread only.

// Status codes.
constexpr int32_t AR_ERR_NOT_STARTED = -0x20001;
constexpr int32_t AR_ERR_NOT_READY = -0x20002;
constexpr int32_t AR_ERR_NO_PACKET = -0x40004;
constexpr int32_t AR_ERR_QUEUE_FULL = -0x10003;
constexpr int32_t AR_ERR_NO_HASH = -0x80006;
constexpr int32_t AR_ERR_BAD_INDEX = -0x80003;
constexpr int32_t AR_ERR_NO_WORK = -0x80008;

// Layer flags.
constexpr uint32_t AR_FLAG_STARTED = 0x1;
constexpr uint32_t AR_FLAG_RUNNING = 0x4;
constexpr uint32_t AR_FLAG_NOT_READY = 0x100;
constexpr uint32_t AR_FLAG_RESET = 0x200;
constexpr uint32_t AR_FLAG_STREAMS = 0x400;
constexpr uint32_t AR_FLAG_NO_FETCH = 0x800;
constexpr uint32_t AR_FLAG_BASE = 0x1000;

constexpr int32_t AR_MAX_PORTS = 16;
constexpr int32_t AR_MAX_STREAMS = 19;
constexpr int32_t AR_QUEUE_CAPACITY = 320;
constexpr int32_t AR_FETCH_MAX = 128;
constexpr int32_t AR_PACKET_DATA = 60;
constexpr int32_t AR_VOICE_SLOTS = 160;
constexpr int32_t AR_SE_MAX_SLOTS = 128;
constexpr int32_t AR_SE_GROUPS = 32;

struct ArSystemConfig {
    int32_t userWord;
    int32_t scanCount;  // voice slots the update scans for playing states
};

struct ArServerConfig {
    int32_t portCount;
    int32_t streamCount;
};

// A host command: the first 64 bytes of a queue entry.
struct ArHostPacket {
    int16_t command;  // -1: free or disabled
    uint8_t value;
    uint8_t size;  // bytes of data, at most 60
    uint8_t data[AR_PACKET_DATA];
};
static_assert(sizeof(ArHostPacket) == 64);

int32_t ArSystemInit(const ArSystemConfig* config);
int32_t ArSystemFinish();
int32_t ArServerInit(const ArServerConfig* config);
int32_t ArServerFinish();
void ArServerStop();
void ArServerReset();
int32_t ArIsServerRunning();
int32_t ArGetStatus();
uint32_t ArGetFlags();
int32_t ArUpdate();
void ArSetMasterVolume(float volume);
float ArGetMasterVolume();
void ArSetPortFadeStep(float step);
float ArGetPortFadeStep();
void ArSetDefaultVolumeRange(int16_t top, int16_t bottom);
void ArGetDefaultVolumeRange(int16_t* top, int16_t* bottom);
int32_t ArGetPlayingPortCount();
int32_t ArPortGetVoiceCount(int32_t port);
int32_t ArGetStreamCount();
int32_t ArGetPortCount();

// Host commands.
int32_t ArPostHostCommand(const ArHostPacket* packet);
int32_t ArFetchHostCommands();
int32_t ArGetFetchedCount();
const ArHostPacket* ArGetFetchedPacket(int32_t index);
int32_t ArGetQueuedCount();
// Queues a command with data (cut to 60 bytes); 0 when full, else 1.
int32_t ArPushHostCommand(int16_t command, uint8_t value, uint32_t size, const void* data);

// SE packages ("ASPK" blocks; docs/SOUND.md).
uint32_t ArSetSePackage(const void* package, uint32_t size);
int32_t ArSelectSePackage(uint32_t id);
void ArRemoveSePackage(uint32_t id);
int32_t ArSeGetSlotCount(uint32_t id);
uint32_t ArSeFindSlotWord(uint32_t id, uint32_t slotId);
uint32_t ArSeGetSlotEntryCount(uint32_t id, uint32_t slotId);
uint32_t ArSeGetSlotField(uint32_t id, uint32_t slotId);
const uint32_t* ArSeGetExtraTable(uint32_t id, uint32_t slotId);

struct ArSeRequest {
    int32_t voiceSlot;  // -1 none
    uint32_t serial;
    uint32_t slotId;
    uint32_t key;
};
int32_t ArSeGetEntryValue(const ArSeRequest* request);
void ArSeSetVoiceSlotCount(int32_t count);
int32_t ArSeGetVoiceSlotCount();
// The priority byte of an in-use voice slot, or -1.
int32_t ArSeGetVoiceSlotPriority(int32_t slot);
// 1 while the slot's play word is set, else 2 while its hold word is set,
// else 0 (also for a serial that does not match or a slot not in use).
int32_t ArSeGetRequestState(const ArSeRequest* request);
int32_t ArSeGetVoiceSlotState(int32_t slot);
// Looks each slot word of the current package up in the hash table (nothing
// inserts into it; kept for the call order).
void ArSeRefresh();
int32_t ArSePlay(ArSeRequest* request);
void ArSeStop(ArSeRequest* request);
void ArSeStopBelow(uint8_t priority);
void ArSeStopAll();

// Port map.
void ArPortMapSet(int32_t port, int32_t index, int32_t group);
int32_t ArPortMapGetIndex(int32_t port);
int32_t ArPortMapGetGroup(int32_t port);

class ArAdxHandle;
ArAdxHandle* ArGetAdxHandle(int32_t index);

// A sound port: its voices are bookkeeping only.
class ArPort : public KoObject {
public:
    // One-shot play is not supported: prints so and returns 0.
    static int32_t OneShotPlayPrepare();
};
ArPort* ArGetPort(int32_t index);
