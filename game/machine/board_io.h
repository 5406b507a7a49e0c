#pragma once

#include <cstdint>

#include "board/am_jvs.h"
#include "board/am_misc.h"
#include "board/am_sysdata.h"

// The board I/O glue: one board-state block with everything the game reads
// from the board (start results, DIP switches, JVS node records, the JVS
// error history, the system records read at start). It starts the board
// library in two stages, drives the per-frame JVS exchange (requests out
// before the buffer swap, replies in after the frame wait), feeds the credit
// module with coin counters and writes the credit record back when it
// changes. Main thread only; the block is not locked.

inline constexpr int BOARD_IO_MAX_NODES = AM_JVS_MAX_NODES;
inline constexpr int BOARD_IO_ANALOG_CHANNELS = 8;
inline constexpr int BOARD_IO_ERROR_HISTORY = 600;
// Replies slower than this leave the node pending for the frame.
inline constexpr int64_t BOARD_IO_REPLY_WAIT_USEC = 15000;

// Start states (kept outside the block).
inline constexpr int BOARD_IO_STATE_NONE = 0;
inline constexpr int BOARD_IO_STATE_STARTING = 1;
inline constexpr int BOARD_IO_STATE_LIBRARY = 2;
inline constexpr int BOARD_IO_STATE_DEVICES = 3;

// A switch byte and its edges of the last update.
struct BoardIoSwitchByte {
    uint8_t current;
    uint8_t previous;
    uint8_t pressed;
    uint8_t released;
};

// An analog channel; delta = current - previous modulo 2^16.
struct BoardIoAnalog {
    uint16_t current;
    uint16_t previous;
    int16_t delta;
};

// One JVS node as the game sees it.
struct JvsNodeRecord {
    uint8_t address;  // 0: unused record
    char identification[AM_JVS_TEXT_SIZE];
    AmJvsIdentification info;      // revisions and feature table
    BoardIoSwitchByte system;      // bit 7: the I/O board's TEST
    BoardIoSwitchByte player1[2];  // player-1 switch bytes 0 and 1
    BoardIoAnalog analog[BOARD_IO_ANALOG_CHANNELS];
    int32_t requestPending;  // 1 from a send until its reply was collected or failed
    AmMiscTime sendTime;
    AmJvsPacket request;  // the next request (rebuilt every frame)
    AmJvsReply reply;     // the last reply
    // The request as it went out: its reply is read against this copy, since
    // `request` is rebuilt while a late reply is still outstanding.
    AmJvsPacket sent;
};

// The board-state block.
struct BoardIoState {
    int32_t libResult;
    int32_t libReady;
    int32_t dipswResult;
    uint8_t startDip;       // read once at start; the launch takes the screen mode from it
    BoardIoSwitchByte dip;  // bits 0 and 1: the board's own TEST and SERVICE
    int32_t hmResult;
    int32_t eepromResult;
    int32_t jvsResult;  // -1 when the library was not ready
    int32_t nodeCount;
    // Record i holds the node with address nodeCount - i (record 0 is nearest the board).
    JvsNodeRecord nodes[BOARD_IO_MAX_NODES];
    int32_t consecutiveErrors;
    int32_t errorIndex;
    int32_t errorHistory[BOARD_IO_ERROR_HISTORY];  // ring: 0 good reply, 1 failed
    int32_t creditResult;
    uint8_t player1Node;  // node addresses whose coins and switches belong to positions 1 and 2
    uint8_t player2Node;
    int32_t backupResult;
    AmSysDataBoardRecord boardRecord;
    AmSysDataSmallRecord smallRecord;
    AmSysDataNetworkRecord networkMain;
    AmSysDataNetworkRecord networkSub;
    AmSysDataCreditRecord creditRecord;
    AmSysDataCoinRecord coinRecord;
    AmSysDataInstallRecord installRecord;
    int32_t creditDirty;
    int32_t testMode;  // non-zero while the operator test program runs
};

// ---- start and stop

// Start state 1, BoardIoInit, start state 2; the init result.
int BoardIoStart();
// Zeroes the block, starts the library (amLibInit) and, when that worked, the
// DIP switches, and reads the start-up DIP byte. -1 when the library did not
// start, else 0.
int BoardIoInit();
// BoardIoSetup, then start state 3 whatever its result; the setup result.
int BoardIoStartDevices();
// Device start-up: hardware monitor, EEPROM, JVS nodes and their
// identification, backup records, system records, the credit module. The
// backup and credit modules are started even when a node fails its
// identification (that node and the ones after it are left empty): -1 then,
// reported with a warning, else 0.
int BoardIoSetup();
// Stops the started modules in reverse order and returns the start state to
// 0, so the board can be started again.
void BoardIoExit();
// Stops each module whose start result is 0 or more: backup, credit, JVS,
// EEPROM, hardware monitor, DIP switches, library.
void BoardIoFinish();

int BoardIoGetStartState();
BoardIoState* BoardIoGetState();

// ---- per frame

// Frame end, before the buffer swap: sends the request of every polled node
// with no request pending; a sent request becomes pending with its send time,
// and a coin decrease it carries is done.
void BoardIoSendAll();
// Frame end, after the frame wait: DIP switches, replies (each node polled
// for at most 15,000 us after its send), new requests, and unless in test
// mode the coin events and the credit record.
void BoardIoUpdate();

// 1 once 10 replies in a row or 60 of the last 600 have failed. Latched: no
// reply is recorded after that until the next start.
int BoardIoIsJvsError();

// Steps of BoardIoUpdate, also for the operator test program.
void BoardIoReadDipsw();
void BoardIoRecvReplies();
void BoardIoBuildRequests();
// The node's input request: switches (1 player, 2 bytes), 8 analog channels
// and its coin slots, as its features offer them.
void BoardIoBuildRequest(JvsNodeRecord* node);
// Holds every input of the node with zero edges and deltas.
void BoardIoClearInputs(JvsNodeRecord* node);
// Reads the node's last reply (against the request it answers) into its
// switch bytes and analog channels, and the coin counters of a player
// node into the credit module. 0, or the coin reader's error.
int BoardIoParseInputs(JvsNodeRecord* node);
void BoardIoCoinEvents();
void BoardIoSaveCredit();
