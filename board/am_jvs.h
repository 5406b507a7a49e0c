#pragma once

#include <cstdint>

// amJvs: the master side of the JVS bus. Builds request packets of one or
// more commands for one node, hands them escaped to the baseboard's JVS
// send, collects replies with single polls (the game's frame never blocks),
// checks and unescapes them, splits them into one report per command and
// reads the reports. At start it resets the bus and assigns node addresses.

extern const char amJvsVersionText[];  // "amJvs Ver.0.45 Build:" date and time

// Results: 0 (or a count or value) on success, a negative code on failure:
enum : int {
    AM_JVS_ERR_INIT = -1,         // already started, or the bus could not be brought up
    AM_JVS_ERR_BUSY = -2,         // all 64 request slots busy (also baseboard errors -30 and below)
    AM_JVS_ERR_DATA = -2,         // a report's data is malformed, or a rotary channel out of range
    AM_JVS_ERR_BAD_REPLY = -3,    // bad sync, checksum, status or size of a reply
    AM_JVS_ERR_REPORT = -4,       // report status not 1, or the report is missing
    AM_JVS_ERR_NOT_STARTED = -5,  // module not started
    AM_JVS_ERR_NO_REQUEST = -6,   // no pending request for the node
    AM_JVS_ERR_ARGUMENT = -7,     // null argument, player, slot or channel out of range
    AM_JVS_ERR_BASEBOARD1 = -8,   // baseboard error -1 to -9
    AM_JVS_ERR_BASEBOARD2 = -9,   // baseboard error -10 to -19
    AM_JVS_ERR_TOO_LONG = -10,    // packet would exceed 255 bytes on the wire
    AM_JVS_ERR_NO_COMMAND = -11,  // command not in the request
    AM_JVS_ERR_UNKNOWN = -13,     // report of an unknown command and no callback
};

inline constexpr uint8_t AM_JVS_SYNC = 0xE0;
inline constexpr uint8_t AM_JVS_ESCAPE = 0xD0;
inline constexpr uint8_t AM_JVS_BROADCAST = 0xFF;
inline constexpr int AM_JVS_SLOTS = 64;
// Node addresses 1 to 31: the start refuses a bus that asks for more.
inline constexpr int AM_JVS_MAX_NODES = 31;
// Room for an identification text (a reply is at most 256 bytes).
inline constexpr int AM_JVS_TEXT_SIZE = 256;

// A request, kept unescaped: sync, node, length, commands, checksum.
struct AmJvsPacket {
    uint8_t node;    // destination; 0xFF for broadcasts
    uint8_t length;  // bytes used in packet (sync and checksum included); 0 while empty
    uint8_t packet[256];
    uint8_t commandPos[256];  // per command, the index of its first byte; 0 ends the list
    uint8_t reportSize[256];  // per command, its report's size (status included); 255 variable
};

// A reply: unescaped bytes and, per command of the request, the index of
// its report status byte (the first report starts at 4).
struct AmJvsReply {
    uint8_t reportPos[256];
    uint8_t length;
    uint8_t bytes[256];
};

// The feature table of command 0x14: per function a present flag and its
// parameters, all zero when the function is absent.
struct AmJvsFeature {
    int32_t switchInput;
    uint8_t switchPlayers, switchCount;
    int32_t coinInput;
    uint8_t coinSlots;
    int32_t analogInput;
    uint8_t analogChannels, analogBits;
    int32_t rotaryInput;
    uint8_t rotaryChannels;
    int32_t keycodeInput;
    int32_t screenPosition;
    uint8_t screenXBits, screenYBits, screenChannels;
    int32_t miscSwitch;
    uint8_t miscSwitch1, miscSwitch2;
    int32_t cardSystem;
    uint8_t cardSlots;
    int32_t medalHopper;
    uint8_t hopperChannels;
    int32_t generalOutput;
    uint8_t generalOutputSlots;
    int32_t analogOutput;
    uint8_t analogOutputChannels;
    int32_t characterOutput;
    uint8_t characterWidth, characterHeight, characterType;
    int32_t backup;
};

// What follows the identification text in a node record: revisions and
// feature table, filled by amJvsAckIdentification.
struct AmJvsIdentification {
    uint8_t commandRevision;
    uint8_t jvsRevision;
    uint8_t commVersion;
    AmJvsFeature feature;
};

// Parser of reports of commands the module does not know: gets the
// command's bytes with the request bytes left from it, the report's bytes
// with the reply bytes left from it; returns the report's size or a negative
// value.
using AmJvsUserCallback = int (*)(const uint8_t* command, int commandBytes, const uint8_t* report, int reportBytes);

// ---- module

// Brings the bus up: two resets one second apart, then the sense line: no
// I/O board (started with 0 nodes), or address assignment (broadcast 0xF1 n
// for n = 1, 2, ... until the sense line reports every node addressed; the
// farthest node takes address 1). Needs amLibIsReady. -1 when already
// started or the bus could not be brought up (also for a bus asking for
// more than 31 addresses), else 0.
int amJvsInit();
// -5 when not started; otherwise frees the slots and their buffers; 0.
int amJvsExit();
int amJvsIsInit();
// Addresses assigned at start, or -5 when not started.
int amJvsGetNodeCount();
// Sends the baseboard's sense command and polls it until done: *sense gets
// 1 (all nodes addressed), 2 (no I/O board) or 3 (nodes without address).
// 0, or -1 when the command was refused or failed.
int amJvsGetSense(int* sense);
// -7 for null.
int amJvsSetUserCallback(AmJvsUserCallback callback);
// Diagnostics level (0 at start: silent); returns the old level.
int amJvsSetLogLevel(int level);

// ---- requests

// Zeroes the request and sets its node address; -7 for null.
int amJvsClearRequest(AmJvsPacket* request, uint8_t node);
// Appends one command of n bytes (the first its code). -10 when the escaped
// packet would exceed 255 bytes, leaving the request as it was; -7 for null
// arguments or n below 1.
int amJvsAddCommand(AmJvsPacket* request, const uint8_t* bytes, int n);
// Escapes the packet and sends it in the first free slot. -7 for null or an
// empty request, -5 for commands other than reset and address set while not
// started, -2 when all slots are busy, else 0 (a send the baseboard refuses
// fails at the next poll).
int amJvsSendRequest(const AmJvsPacket* request);
// One poll for the reply of the node's pending request: 1 pending, 0 when a
// good reply was parsed into `reply`, negative on failure. Any answer other
// than 1 frees the slot.
int amJvsRecvAcknowledge(const AmJvsPacket* request, AmJvsReply* reply);
// Splits a checked reply into reports (called by amJvsRecvAcknowledge).
int amJvsParseAcknowledge(const AmJvsPacket* request, AmJvsReply* reply);

// Index of the first command with that code, or -11.
int amJvsFindCommand(const AmJvsPacket* request, uint8_t command);
// Finds the command (-11) and its report: 0 with *index and *position set
// when the report status is 1, else -4.
int amJvsGetReport(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t command, int* index, int* position);

// ---- builders: each appends one command (-7 for a null request)

int amJvsReqReset(AmJvsPacket* request);                                                 // node 0xFF; F0 D9
int amJvsReqAddressSet(AmJvsPacket* request, uint8_t address);                           // node 0xFF; F1 address
int amJvsReqIoIdentify(AmJvsPacket* request);                                            // 10
int amJvsReqCommandRevision(AmJvsPacket* request);                                       // 11
int amJvsReqJvsRevision(AmJvsPacket* request);                                           // 12
int amJvsReqCommVersion(AmJvsPacket* request);                                           // 13
int amJvsReqFeatureCheck(AmJvsPacket* request);                                          // 14
int amJvsReqMainId(AmJvsPacket* request, const char* text, int length);                  // 15 text
int amJvsReqSwitchInput(AmJvsPacket* request, uint8_t players, uint8_t bytesPerPlayer);  // 20
int amJvsReqCoinInput(AmJvsPacket* request, uint8_t slots);                              // 21
int amJvsReqAnalogInput(AmJvsPacket* request, uint8_t channels);                         // 22
int amJvsReqRotaryInput(AmJvsPacket* request, uint8_t channels);                         // 23
int amJvsReqKeycodeInput(AmJvsPacket* request);                                          // 24
int amJvsReqScreenPosition(AmJvsPacket* request, uint8_t channel);                       // 25
int amJvsReqMiscSwitch(AmJvsPacket* request, uint8_t bytes);                             // 26
int amJvsReqPayoutRemaining(AmJvsPacket* request, uint8_t slot);                         // 2E
int amJvsReqCoinDecrease(AmJvsPacket* request, uint8_t slot, uint16_t amount);           // 30 slot hi lo
int amJvsReqPayoutIncrease(AmJvsPacket* request, uint8_t slot, uint16_t amount);         // 31
int amJvsReqOutput1(AmJvsPacket* request, uint8_t count, const uint8_t* bytes);          // 32 count bytes
int amJvsReqAnalogOutput(AmJvsPacket* request, uint8_t channels, const uint8_t* data);   // 33, 2 bytes each
int amJvsReqCharOutput(AmJvsPacket* request, uint8_t count, const uint8_t* bytes);       // 34
int amJvsReqCoinIncrease(AmJvsPacket* request, uint8_t slot, uint16_t amount);           // 35
int amJvsReqPayoutDecrease(AmJvsPacket* request, uint8_t slot, uint16_t amount);         // 36
int amJvsReqOutput2(AmJvsPacket* request, uint8_t byteIndex, uint8_t data);              // 37
int amJvsReqOutput3(AmJvsPacket* request, uint8_t byteIndex, uint8_t data);              // 38
// Appends the bytes as they are; -7 for a length below 1.
int amJvsReqRaw(AmJvsPacket* request, const uint8_t* bytes, int length);

// Appends 0x11 to 0x14, stopping at the first error.
int amJvsReqIdentification(AmJvsPacket* request);
// Appends the input commands a node's features call for: 0x20 (players,
// (switches + 7) / 8 bytes) when both are non-zero, 0x21, 0x22 and 0x23 for
// non-zero counts, 0x24 when keycodes are present.
int amJvsReqFeatureInputs(AmJvsPacket* request, const AmJvsFeature* feature);

// ---- readers: each finds its report with amJvsGetReport and returns its
// error; a report cut short by the end of the reply counts as missing (-4).

int amJvsAckAddressSet(const AmJvsPacket* request, const AmJvsReply* reply);
// Copies the NUL-terminated text after the report status into text
// (AM_JVS_TEXT_SIZE bytes); -2 when the reply holds no NUL.
int amJvsAckIoIdentify(const AmJvsPacket* request, const AmJvsReply* reply, char* text);
// The byte after the report status.
int amJvsAckCommandRevision(const AmJvsPacket* request, const AmJvsReply* reply);
int amJvsAckJvsRevision(const AmJvsPacket* request, const AmJvsReply* reply);
int amJvsAckCommVersion(const AmJvsPacket* request, const AmJvsReply* reply);
// Clears the table, then reads 4-byte entries {code, three parameters}
// until a code 0 or the end of the reply; -2 for an unknown code.
int amJvsAckFeatureCheck(const AmJvsPacket* request, const AmJvsReply* reply, AmJvsFeature* feature);
int amJvsAckMainId(const AmJvsPacket* request, const AmJvsReply* reply);
// Clears size bytes of out; player 255 gives the system switch byte, player
// n its min(bytes per player, size) bytes. -7 for a player not requested.
int amJvsAckSwitchInput(const AmJvsPacket* request, const AmJvsReply* reply, int player, int size, uint8_t* out);
// Slot 1-based: the slot's two bytes (condition in the top two bits, count
// in the low 14, big-endian). -7 for slot 0 or a slot not requested.
int amJvsAckCoinInput(const AmJvsPacket* request, const AmJvsReply* reply, int slot, uint8_t* out);
// Channel 0-based: its two bytes, big-endian. -7 for a channel not requested.
int amJvsAckAnalogInput(const AmJvsPacket* request, const AmJvsReply* reply, int channel, uint8_t* out);
// As the analog reader; -2 for a channel not requested.
int amJvsAckRotaryInput(const AmJvsPacket* request, const AmJvsReply* reply, int channel, uint8_t* out);
int amJvsAckKeycodeInput(const AmJvsPacket* request, const AmJvsReply* reply);
// The four bytes after the report status.
int amJvsAckScreenPosition(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t* out);
// Clears size bytes, then copies min(requested bytes, size).
int amJvsAckMiscSwitch(const AmJvsPacket* request, const AmJvsReply* reply, int size, uint8_t* out);
// The four bytes after the report status (status, two remaining bytes as
// stored, one more byte).
int amJvsAckPayoutRemaining(const AmJvsPacket* request, const AmJvsReply* reply, uint8_t* out);

// Reads the replies of 0x11 to 0x14 into the identification record,
// stopping at the first error.
int amJvsAckIdentification(const AmJvsPacket* request, const AmJvsReply* reply, AmJvsIdentification* identification);
