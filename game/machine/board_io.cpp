/*
 * Brings up the arcade board's modules and then, frame by frame, trades requests and replies with
 * the JVS nodes, turning them into switch edges, analog deltas and coin readings for the credit
 * module. Start-up has two stages that must run in order: BoardIoStart clears the shared g_State
 * and starts the library, then BoardIoStartDevices identifies the nodes, loads the system records
 * and starts credit on them. After that BoardIoSendAll sends what the last BoardIoUpdate prepared,
 * and BoardIoUpdate collects the replies, builds the next requests, adds a waiting coin decrease
 * and saves changed credit data. Each module's result is kept in g_State and decides later what
 * may be written and what is shut down.
 */
#include "game/machine/board_io.h"

#include <atomic>
#include <algorithm>
#include <cstring>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_dipsw.h"
#include "board/am_eeprom.h"
#include "board/am_hm.h"
#include "board/am_lib.h"
#include "framework/ko_print.h"

namespace {

// Either limit puts the bus in error: ten bad replies in a row, or sixty bad entries in the
// history ring. The second catches losses that good replies keep interrupting, since each good
// reply sets the consecutive count back to 0.
constexpr int kConsecutiveErrorLimit = 10;
constexpr int kHistoryErrorLimit = 60;
// The EEPROM's write cycle after every write, in microseconds.
constexpr int kEepromWriteSleep = 5000;
constexpr uint16_t kNoCoinReading = 0x8000;  // the credit module counts nothing from it
constexpr uint8_t kServiceBit = 0x40;        // player-1 switch byte 0
constexpr uint32_t kServiceSwitchBits = 16;

// Zeroed as a whole by BoardIoInit, so nothing in it survives a new start.
BoardIoState g_State;
// Written by a device start in the background, read by the frames.
std::atomic<int> g_StartState{BOARD_IO_STATE_NONE};
// The credit event being delivered, and the record whose request carries it
// (-1: none). The event is done only when that request has gone out.
AmCreditEvent g_CoinEvent;
// An index into g_State.nodes, not a JVS address.
int g_CoinNode = -1;

// Outside test mode the first two nodes at most are served, which are the ones StartCredit makes
// the players' nodes. With three nodes found, this gives 2 in play and 3 in test mode.
int PolledCount() {
    int count = std::clamp(g_State.nodeCount, 0, BOARD_IO_MAX_NODES);
    return g_State.testMode ? count : std::min(count, 2);
}

// Edges come from comparing with the last accepted value: going from 0x40 to 0x41 gives pressed
// 0x01 and released 0, and going back gives released 0x01. Call it once per new reading, as a
// second call with the same value wipes the edges.
void StepSwitch(BoardIoSwitchByte* sw, uint8_t value) {
    sw->previous = sw->current;
    sw->current = value;
    sw->pressed = static_cast<uint8_t>(value & ~sw->previous);
    sw->released = static_cast<uint8_t>(sw->previous & ~value);
}

// Used when no fresh reading came: the level stays and the edges go. A button held through a lost
// reply therefore stays held and doesn't count as pressed again when replies resume.
void HoldSwitch(BoardIoSwitchByte* sw) {
    sw->previous = sw->current;
    sw->pressed = 0;
    sw->released = 0;
}

void RecordReply(bool good) {
    // The error state latches: once a limit is reached nothing more is recorded, so later good
    // replies can't lift it. It lasts until BoardIoInit clears the counters.
    if (BoardIoIsJvsError()) return;
    if (good) {
        g_State.consecutiveErrors = 0;
    } else {
        ++g_State.consecutiveErrors;
    }
    g_State.errorHistory[g_State.errorIndex] = good ? 0 : 1;
    g_State.errorIndex = (g_State.errorIndex + 1) % BOARD_IO_ERROR_HISTORY;
}

// Blocks the caller while the library answers 1, meaning the reply is still out. It serves the
// identification at start-up; the per-frame path uses BoardIoRecvReplies, which gives up waiting
// after a time limit.
int PollUntilDone(const AmJvsPacket* request, AmJvsReply* reply) {
    int result;
    do {
        result = amJvsRecvAcknowledge(request, reply);
    } while (result == 1);
    return result;
}

// Identification (0x10) and revisions with features (0x11 to 0x14) of one node.
int IdentifyNode(JvsNodeRecord* node) {
    // Two full exchanges follow one another, each with a cleared request, because the reply is
    // decoded against the request that asked for it. Any failing step ends the identification with
    // -1.
    amJvsClearRequest(&node->request, node->address);
    if (amJvsReqIoIdentify(&node->request) != 0 || amJvsSendRequest(&node->request) != 0) return -1;
    if (PollUntilDone(&node->request, &node->reply) != 0) return -1;
    if (amJvsAckIoIdentify(&node->request, &node->reply, node->identification) != 0) return -1;

    amJvsClearRequest(&node->request, node->address);
    if (amJvsReqIdentification(&node->request) != 0 || amJvsSendRequest(&node->request) != 0) return -1;
    if (PollUntilDone(&node->request, &node->reply) != 0) return -1;
    if (amJvsAckIdentification(&node->request, &node->reply, &node->info) != 0) return -1;
    return 0;
}

int IdentifyNodes(int count) {
    for (int i = 0; i < count; ++i) {
        JvsNodeRecord* node = &g_State.nodes[i];
        // Addresses run down as the index runs up: with two nodes, nodes[0] gets address 2 and
        // nodes[1] address 1. StartCredit counts on this when it takes nodeCount as player 1's
        // address.
        node->address = static_cast<uint8_t>(count - i);
        if (IdentifyNode(node) != 0) {
            KoPrintWarning("BoardIoSetup: JVS node %d failed its identification\n", node->address);
            // Address 0 marks the entry as unusable, and the send, receive and build loops skip
            // it. The nodes after it are still zero from BoardIoInit, so they are skipped too,
            // although nodeCount keeps its value.
            std::memset(node, 0, sizeof *node);
            return -1;
        }
    }
    return 0;
}

// A read that failed to reach the device says nothing about what it holds:
// such a record gets its default in memory but is not overwritten.
bool IsTransferFailure(int result) { return (result <= -1 && result >= -9) || result == AM_BACKUP_ERROR_SRAM; }

template <typename Record>
void LoadRecord(int index, Record* record, void (*makeDefault)(Record*), bool readable, bool writeBack) {
    // Without its device the record isn't read at all; it gets its default in memory and nothing
    // is written.
    if (!readable) {
        makeDefault(record);
        return;
    }
    const int result = amBackupRecordReadDup(amSysDataRecordTable[index], record);
    if (result == 0) return;
    makeDefault(record);
    // For example, a result of -3 counts as a transfer failure and leaves the device alone, while
    // a positive result means the copies were reached but not usable, so the default replaces them
    // if writeBack allows it.
    if (writeBack && !IsTransferFailure(result)) amBackupRecordWriteDup(record, amSysDataRecordTable[index]);
}

void LoadSystemRecords() {
    BoardIoState& s = g_State;
    s.backupResult = amBackupInit();
    // Without the backup module the game still needs usable records, so all seven get their
    // defaults. CanWriteEeprom and CanWriteSram then answer false, which keeps these defaults from
    // being saved later.
    if (s.backupResult < 0) {
        amSysDataInitBoardRecord(&s.boardRecord);
        amSysDataInitSmallRecord(&s.smallRecord);
        amSysDataInitNetworkRecord(&s.networkMain);
        amSysDataInitNetworkRecord(&s.networkSub);
        amSysDataInitInstallRecord(&s.installRecord);
        amSysDataInitCoinRecord(&s.coinRecord);
        amSysDataInitCreditRecord(&s.creditRecord);
        return;
    }
    const bool eeprom = s.eepromResult >= 0;
    // The board record is loaded with writeBack off: a bad one is replaced in memory for this run
    // but never overwritten on the device.
    LoadRecord(AM_SYSDATA_RECORD_BOARD, &s.boardRecord, amSysDataInitBoardRecord, eeprom, false);
    LoadRecord(AM_SYSDATA_RECORD_SMALL, &s.smallRecord, amSysDataInitSmallRecord, eeprom, true);
    LoadRecord(AM_SYSDATA_RECORD_NETWORK_MAIN, &s.networkMain, amSysDataInitNetworkRecordMain, eeprom, true);
    LoadRecord(AM_SYSDATA_RECORD_NETWORK_SUB, &s.networkSub, amSysDataInitNetworkRecordSub, eeprom, true);
    if (eeprom) LoadRecord(AM_SYSDATA_RECORD_INSTALL, &s.installRecord, amSysDataInitInstallRecord, true, true);
    LoadRecord(AM_SYSDATA_RECORD_COIN, &s.coinRecord, amSysDataInitCoinRecord, eeprom, true);
    // This record depends on the library being ready and not on the EEPROM, the same condition
    // CanWriteSram uses for saving it.
    LoadRecord(AM_SYSDATA_RECORD_CREDIT, &s.creditRecord, amSysDataInitCreditRecord, s.libReady != 0, true);
}

bool CanWriteEeprom() { return g_State.backupResult >= 0 && g_State.eepromResult >= 0; }
bool CanWriteSram() { return g_State.backupResult >= 0 && g_State.libReady; }

// Returns true only if the field really changed, so the caller can tell whether the record has to
// be written.
template <typename T>
bool Force(T* field, T value) {
    if (*field == value) return false;
    *field = value;
    return true;
}

// The game's coin rules, then the credit module on the loaded records.
void StartCredit() {
    BoardIoState& s = g_State;
    AmCreditConfig& config = s.coinRecord.config;
    bool forced = false;
    // The region sets the credit limit: a JP record holding 24 is forced to 9, a US or EX one to
    // 24. For any other region the stored limit stays.
    const uint8_t region = s.boardRecord.region;
    if (region == AM_SYSDATA_REGION_JP) {
        forced |= Force<uint8_t>(&config.maxCredit, 9);
    } else if (region == AM_SYSDATA_REGION_US || region == AM_SYSDATA_REGION_EX) {
        forced |= Force<uint8_t>(&config.maxCredit, 24);
    }
    forced |= Force<uint8_t>(&config.slotCount, 1);
    forced |= Force<uint8_t>(&config.serviceLimit, 9);

    // The rules must be in place before this call, since the module starts from this configuration
    // and from the slots and bookkeeping loaded by LoadSystemRecords.
    amCreditInit(&config, s.creditRecord.slots, &s.creditRecord.bookkeeping);
    s.creditResult = 0;
    const bool replaced = amCreditIsChanged(0) != 0;
    // A configuration the module refused is stored as the one it runs with.
    if (replaced) amCreditGetConfig(&config);
    // Writes only when something differs from what was loaded, so an ordinary start with a
    // matching record costs no EEPROM write.
    if ((replaced || forced) && CanWriteEeprom()) {
        amBackupRecordWriteDup(&s.coinRecord, amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]);
    }

    if (s.nodeCount == 1) {
        amCreditSetIoAssign(0x20, 0);
        s.player1Node = static_cast<uint8_t>(s.nodeCount);
    } else if (s.nodeCount >= 2) {
        amCreditSetIoAssign(0x10, 0x11);
        // Player 1 is on nodes[0] and player 2 on nodes[1], as the addresses count down from
        // nodeCount. With one node player2Node stays 0, which matches no node.
        s.player1Node = static_cast<uint8_t>(s.nodeCount);
        s.player2Node = static_cast<uint8_t>(s.nodeCount - 1);
    }
}

// Writes the index only on success. Address 0 is refused first, because it would otherwise match
// an entry cleared after a failed identification.
JvsNodeRecord* FindNode(uint8_t address, int* index) {
    if (address == 0) return nullptr;
    const int count = std::clamp(g_State.nodeCount, 0, BOARD_IO_MAX_NODES);
    for (int i = 0; i < count; ++i) {
        if (g_State.nodes[i].address == address) {
            *index = i;
            return &g_State.nodes[i];
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- start and stop

int BoardIoStart() {
    // The state moves on to BOARD_IO_STATE_LIBRARY whether or not the start succeeded; the outcome
    // is in the return value and in g_State.libResult.
    g_StartState = BOARD_IO_STATE_STARTING;
    const int result = BoardIoInit();
    g_StartState = BOARD_IO_STATE_LIBRARY;
    return result;
}

int BoardIoInit() {
    std::memset(&g_State, 0, sizeof g_State);
    g_CoinEvent = AmCreditEvent{};
    g_CoinNode = -1;
    g_State.libResult = amLibInit(nullptr);
    if (g_State.libResult < 0) return -1;
    g_State.dipswResult = amDipswInit();
    if (g_State.dipswResult >= 0) amDipswGetData(&g_State.startDip);
    return 0;
}

int BoardIoStartDevices() {
    const int result = BoardIoSetup();
    // Set last, after BoardIoSetup has filled g_State. As g_State itself is not atomic, a frame on
    // another thread should see this state before it uses the devices.
    g_StartState = BOARD_IO_STATE_DEVICES;
    return result;
}

int BoardIoSetup() {
    BoardIoState& s = g_State;
    s.libReady = amLibIsReady();
    s.hmResult = amHmInit();
    s.eepromResult = amEepromInit();
    amEepromSetWorkaround("i2csleep", kEepromWriteSleep);

    int result = 0;
    if (s.libReady) {
        s.jvsResult = amJvsInit();
        if (s.jvsResult == 0) {
            s.nodeCount = std::clamp(amJvsGetNodeCount(), 0, BOARD_IO_MAX_NODES);
            // A failed identification is only remembered for the return value; the records, credit
            // and requests below are still set up.
            result = IdentifyNodes(s.nodeCount);
        }
    } else {
        // Marks JVS as not started, so BoardIoFinish doesn't shut it down.
        s.jvsResult = -1;
    }

    // Backup and credit start whatever the JVS bus did: later users of the
    // records must never find them unstarted.
    LoadSystemRecords();
    StartCredit();
    s.testMode = 0;
    // The first frame then asks for inputs rather than repeating the
    // identification left in the requests.
    BoardIoBuildRequests();
    return result;
}

void BoardIoExit() {
    BoardIoFinish();
    g_StartState = BOARD_IO_STATE_NONE;
}

// Stops the modules whose result is not negative, with the library last because it was started
// first and the others run on top of it.
void BoardIoFinish() {
    const BoardIoState& s = g_State;
    if (s.backupResult >= 0) amBackupExit();
    if (s.creditResult >= 0) amCreditExit();
    if (s.jvsResult >= 0) amJvsExit();
    if (s.eepromResult >= 0) amEepromExit();
    if (s.hmResult >= 0) amHmExit();
    if (s.dipswResult >= 0) amDipswExit();
    if (s.libResult >= 0) amLibExit();
}

int BoardIoGetStartState() { return g_StartState; }

BoardIoState* BoardIoGetState() { return &g_State; }

// ---------------------------------------------------------------- per frame

void BoardIoSendAll() {
    const int count = PolledCount();
    for (int i = 0; i < count; ++i) {
        JvsNodeRecord& node = g_State.nodes[i];
        // One request per node may be under way. While a reply is out the node is passed over, and
        // BoardIoUpdate rebuilds its unsent request in the meantime.
        if (node.address == 0 || node.requestPending) continue;
        // A failed send leaves requestPending at 0, so the node is tried again on the next call
        // and the coin event stays undelivered.
        if (amJvsSendRequest(&node.request) != 0) continue;
        node.requestPending = 1;
        amMiscTimeGet(&node.sendTime);
        // The reply must be decoded against what was actually sent, and node.request may be
        // rebuilt before a late reply arrives, so a copy is kept.
        node.sent = node.request;
        // The decrease has now left with this request. Dropping the event here, and not when it
        // was added, means it is neither lost with an unsent request nor sent twice.
        if (g_CoinNode == i) {
            g_CoinEvent = AmCreditEvent{};
            g_CoinNode = -1;
        }
    }
}

// The order matters: requests are built before the coin events because building clears the
// request, and a decrease added earlier would be wiped. In test mode coin events wait and credit
// data is not saved.
void BoardIoUpdate() {
    BoardIoReadDipsw();
    BoardIoRecvReplies();
    BoardIoBuildRequests();
    if (!g_State.testMode) {
        BoardIoCoinEvents();
        BoardIoSaveCredit();
    }
}

int BoardIoIsJvsError() {
    if (g_State.consecutiveErrors >= kConsecutiveErrorLimit) return 1;
    int failed = 0;
    for (int entry : g_State.errorHistory) failed += entry;
    return failed >= kHistoryErrorLimit ? 1 : 0;
}

void BoardIoReadDipsw() {
    uint8_t value = 0;
    if (amDipswGetData(&value) == 0) {
        StepSwitch(&g_State.dip, value);
    } else {
        HoldSwitch(&g_State.dip);
    }
}

void BoardIoRecvReplies() {
    const int count = PolledCount();
    for (int i = 0; i < count; ++i) {
        JvsNodeRecord& node = g_State.nodes[i];
        if (node.address == 0 || !node.requestPending) continue;
        for (;;) {
            const int result = amJvsRecvAcknowledge(&node.sent, &node.reply);
            if (result == 1) {
                AmMiscTime now;
                amMiscTimeGet(&now);
                // Keeps polling within the frame until the wait time since sending is used up. A
                // node whose time ran out in an earlier frame is then polled once per call and
                // doesn't hold the frame up again.
                if (!amMiscTimeIsElapsed(&node.sendTime, &now, BOARD_IO_REPLY_WAIT_USEC)) continue;
                // Still out: nothing new goes to the node until it comes or fails.
                BoardIoClearInputs(&node);
            } else if (result < 0) {
                // A failed reply frees the node for a new request and counts as an error. A reply
                // that is merely late does neither.
                node.requestPending = 0;
                RecordReply(false);
                BoardIoClearInputs(&node);
            } else {
                RecordReply(true);
                node.requestPending = 0;
                BoardIoParseInputs(&node);
            }
            break;
        }
    }
}

void BoardIoBuildRequests() {
    const int count = PolledCount();
    for (int i = 0; i < count; ++i) {
        if (g_State.nodes[i].address != 0) BoardIoBuildRequest(&g_State.nodes[i]);
    }
}

void BoardIoBuildRequest(JvsNodeRecord* node) {
    if (!node) return;
    amJvsClearRequest(&node->request, node->address);
    const AmJvsFeature& feature = node->info.feature;
    // Only functions the node reported at identification are requested; BoardIoParseInputs then
    // treats an item missing from the reply as no new reading.
    if (feature.switchPlayers != 0) amJvsReqSwitchInput(&node->request, 1, 2);
    if (feature.analogChannels != 0) amJvsReqAnalogInput(&node->request, BOARD_IO_ANALOG_CHANNELS);
    if (feature.coinSlots != 0) amJvsReqCoinInput(&node->request, feature.coinSlots);
    // A coin decrease in the old request went nowhere; it is added again.
    if (g_CoinNode >= 0 && &g_State.nodes[g_CoinNode] == node) g_CoinNode = -1;
}

// Keeps levels and analog positions but removes edges and deltas, so a missing reply looks like a
// frame in which nothing moved.
void BoardIoClearInputs(JvsNodeRecord* node) {
    if (!node) return;
    HoldSwitch(&node->system);
    HoldSwitch(&node->player1[0]);
    HoldSwitch(&node->player1[1]);
    for (BoardIoAnalog& channel : node->analog) {
        channel.previous = channel.current;
        channel.delta = 0;
    }
}

int BoardIoParseInputs(JvsNodeRecord* node) {
    if (!node) return AM_JVS_ERR_ARGUMENT;
    const AmJvsPacket* request = &node->sent;
    const AmJvsReply* reply = &node->reply;

    uint8_t bytes[2];
    // Player index 255 selects the system switch byte, of which bytes[0] is used; index 0 below
    // selects the first player's two bytes.
    if (amJvsAckSwitchInput(request, reply, 255, 2, bytes) == 0) {
        StepSwitch(&node->system, bytes[0]);
    } else {
        HoldSwitch(&node->system);
    }
    if (amJvsAckSwitchInput(request, reply, 0, 2, bytes) == 0) {
        StepSwitch(&node->player1[0], bytes[0]);
        StepSwitch(&node->player1[1], bytes[1]);
    } else {
        HoldSwitch(&node->player1[0]);
        HoldSwitch(&node->player1[1]);
    }
    for (int channel = 0; channel < BOARD_IO_ANALOG_CHANNELS; ++channel) {
        BoardIoAnalog& analog = node->analog[channel];
        analog.previous = analog.current;
        if (amJvsAckAnalogInput(request, reply, channel, bytes) == 0) {
            // The high byte comes first: 0x12 and 0x34 give 0x1234.
            analog.current = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
            // The 16-bit subtraction wraps, so a channel passing its end gives a small step: from
            // 0xFFF0 to 0x0010 the delta is 32 and not -65504.
            analog.delta = static_cast<int16_t>(static_cast<uint16_t>(analog.current - analog.previous));
        } else {
            analog.delta = 0;
        }
    }

    int position = 0;
    if (node->address != 0 && node->address == g_State.player1Node) position = 1;
    if (node->address != 0 && node->address == g_State.player2Node) position = 2;
    // A node that belongs to no player delivers switches and analog values but never reaches the
    // credit module.
    if (position == 0) return 0;

    const int count = std::min<int>(node->info.feature.coinSlots, 2);
    // In test mode these values stay, so the credit module is still updated but counts no coins
    // and sees no service switch.
    uint16_t counters[2] = {kNoCoinReading, kNoCoinReading};
    uint32_t switchBits = 0;
    if (!g_State.testMode) {
        for (int slot = 0; slot < count; ++slot) {
            const int result = amJvsAckCoinInput(request, reply, slot + 1, bytes);
            // Leaves before amCreditUpdate, so a reply without a valid coin reading doesn't update
            // the credit module. The switches and analog values above are already stored.
            if (result != 0) return result;
            counters[slot] = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        }
        if (node->player1[0].current & kServiceBit) switchBits = kServiceSwitchBits;
    }
    amCreditUpdate(position, count, counters, switchBits);
    return 0;
}

void BoardIoCoinEvents() {
    // A new event is fetched only when the last one is finished. An unsent decrease stays in
    // g_CoinEvent and is added again after each rebuild of the requests.
    if (g_CoinEvent.type == 0) {
        const AmCreditEvent* event = amCreditGetEvent();
        if (!event) return;
        g_CoinEvent = *event;
    }
    // Coin meters (events of node position 0) are not driven by this glue;
    // such an event would otherwise block every later one.
    if (g_CoinEvent.type != AM_CREDIT_EVENT_COIN_DECREASE) {
        g_CoinEvent = AmCreditEvent{};
        return;
    }
    // If g_CoinNode is set, the decrease is already in a request, and adding it again would take
    // the coins off twice.
    if (g_State.nodeCount <= 0 || g_CoinNode >= 0) return;
    uint8_t address = 0;
    if (g_CoinEvent.a == 1) address = g_State.player1Node;
    if (g_CoinEvent.a == 2) address = g_State.player2Node;
    int index = -1;
    JvsNodeRecord* node = FindNode(address, &index);
    if (!node) return;
    // If it can't be added, g_CoinNode stays -1 and the next update tries again with the same
    // event.
    if (amJvsReqCoinDecrease(&node->request, static_cast<uint8_t>(g_CoinEvent.b),
                             static_cast<uint16_t>(g_CoinEvent.c)) == 0) {
        g_CoinNode = index;
    }
}

void BoardIoSaveCredit() {
    BoardIoState& s = g_State;
    amCreditGetPlayerData(s.creditRecord.slots);
    amCreditGetBookkeeping(&s.creditRecord.bookkeeping);
    const bool credits = amCreditIsChanged(1) != 0;
    const bool bookkeeping = amCreditIsChanged(2) != 0;
    if (!credits && !bookkeeping && !s.creditDirty) return;
    // The change is remembered in creditDirty, so the record is still due even if the module
    // reports nothing new on later calls.
    if (!CanWriteSram()) {
        s.creditDirty = 1;
        return;
    }
    const int result = amBackupRecordWriteDup(&s.creditRecord, amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT]);
    // A failed write leaves the flag set, and the next update writes the then current record
    // again.
    s.creditDirty = result == 0 ? 0 : 1;
}
