/*
 * Stands between the game and the I/O board: it starts the devices, folds switches into one word
 * and sends the output word to the first JVS node. StartLib comes first, then the device start,
 * directly or on a thread, then CheckReady every frame until it gives 1. That call sets the ready
 * flag on which the switch getters, the node records and Update depend. Lamp, LED and recoil
 * setters change only the stored word; Update sends it.
 */
#include "game/machine/system_io.h"

#include "board/am_jvs.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/app_launch.h"
#include "platform/thread_start.h"

#include <pthread.h>

namespace {

CSystemIo* g_SystemIo = nullptr;
int g_StartupErrorCode = SYSTEM_IO_ERROR_NO_BOARD;

// Frames from one recoil pulse to the next that may start.
constexpr int32_t kKnockInterval = 3;
constexpr uint8_t kIoTestBit = 0x80;  // node system switch byte

bool IsUsedAndReady() { return AppIsSystemUsed() && AppIsSystemReady(); }

// The device start running in the background, if any.
pthread_t g_DeviceStart{};
bool g_DeviceStartRuns = false;

void* DeviceStartMain(void*) {
    CSystemIo::StartDevices();
    return nullptr;
}

void JoinDeviceStart() {
    if (!g_DeviceStartRuns) return;
    pthread_join(g_DeviceStart, nullptr);
    g_DeviceStartRuns = false;
}

// The member pointer picks the pressed, current or released byte, so the three getters share one
// folding. Board bits keep their places, while the node's test bit goes to 0x80 and the player's
// service bit 0x40 moves up to 0x10000.
uint32_t SwitchWord(uint8_t BoardIoSwitchByte::*edge) {
    const BoardIoState* state = CSystemIo::GetBoardState(0);
    if (!state) return 0;
    const JvsNodeRecord& node = state->nodes[0];
    uint32_t word = (state->dip.*edge) & (SYSTEM_IO_SW_BOARD_TEST | SYSTEM_IO_SW_BOARD_SERVICE);
    if ((node.system.*edge) & kIoTestBit) word |= SYSTEM_IO_SW_IO_TEST;
    if ((node.player1[0].*edge) & SYSTEM_IO_P1_SERVICE) word |= SYSTEM_IO_SW_PLAYER_SERVICE;
    return word;
}

// The first node must offer what the cabinet wires to it.
bool HasCabinetFeatures(const AmJvsFeature& feature) {
    return feature.switchPlayers >= 1 && feature.switchCount >= 8 && feature.coinSlots >= 2 &&
           feature.analogChannels >= 2 && feature.generalOutputSlots >= 9;
}

// Reads and rewrites the stored word, so the other outputs keep their state.
void SetOutputBits(uint32_t bits, int on) {
    const uint32_t word = CSystemIo::GetOutputWord();
    CSystemIo::SetOutputWord(on ? word | bits : word & ~bits);
}

}  // namespace

void CSystemIo::Create() {
    if (!g_SystemIo) g_SystemIo = new CSystemIo;
    Reset();
}

void CSystemIo::Destroy() {
    // The thread may still be inside the board library, so it has to end before BoardIoExit.
    JoinDeviceStart();
    BoardIoExit();
    delete g_SystemIo;
    g_SystemIo = nullptr;
}

CSystemIo* CSystemIo::Get() { return g_SystemIo; }

void CSystemIo::Reset() {
    if (!g_SystemIo) return;
    g_SystemIo->m_OutputWord = 0;
    g_SystemIo->m_KnockCounter = 0;
}

int CSystemIo::StartLib() {
    BoardIoStart();
    // The start runs to its end before returning: the state is 2 by now.
    return BOARD_IO_STATE_LIBRARY;
}

int CSystemIo::StartDevices() { return AppIsSystemUsed() ? BoardIoStartDevices() : 0; }

void CSystemIo::StartDevicesInBackground() {
    // There is room for one thread handle; an earlier thread is joined before its handle is
    // overwritten.
    JoinDeviceStart();
    if (AppIsSystemUsed() && PlatformStartThread("device-start", DeviceStartMain, nullptr, &g_DeviceStart)) {
        g_DeviceStartRuns = true;
        return;
    }
    // A thread that cannot be made leaves the start to this thread.
    StartDevices();
}

int CSystemIo::CheckReady() {
    if (!AppIsSystemUsed() || BoardIoGetStartState() != BOARD_IO_STATE_DEVICES) return 0;
    // The start state is the background start's last write; its thread is
    // ending now.
    JoinDeviceStart();
    // Opens the getters, so it has to follow the join.
    AppSetSystemReady(1);
    return 1;
}

BoardIoState* CSystemIo::GetBoardState(int force) { return force || IsUsedAndReady() ? BoardIoGetState() : nullptr; }

JvsNodeRecord* CSystemIo::GetJvsNode(int index) {
    if (index < 0 || index >= BOARD_IO_MAX_NODES) return nullptr;
    return IsUsedAndReady() ? &BoardIoGetState()->nodes[index] : nullptr;
}

void CSystemIo::SetTestMode(int value) {
    if (IsUsedAndReady()) BoardIoGetState()->testMode = value;
}

uint32_t CSystemIo::GetOutputWord() { return g_SystemIo ? g_SystemIo->m_OutputWord : 0; }

void CSystemIo::SetOutputWord(uint32_t word) {
    if (g_SystemIo) g_SystemIo->m_OutputWord = word;
}

void CSystemIo::SetStartLamp(int on) { SetOutputBits(SYSTEM_IO_START_LAMP, on); }

void CSystemIo::SetPanelLamp(int on) { SetOutputBits(SYSTEM_IO_CABINET_PANEL, on); }

void CSystemIo::SetCabinetLeds(uint32_t value) {
    // Value bit 0 lands on bit 9, LED 1: a value of 0x3F gives 0x7E00.
    SetOutputWord((GetOutputWord() & ~SYSTEM_IO_CABINET_LEDS) | ((value & 0x3F) << 9));
}

int CSystemIo::SetGunKnock(int on) {
    SetOutputBits(SYSTEM_IO_GUN_KNOCK, on);
    // Applies the same test as Update, so a request made while the counter is 2 gets 0.
    return GetKnockCounter() <= 0 ? 1 : 0;
}

int32_t CSystemIo::GetKnockCounter() { return g_SystemIo ? g_SystemIo->m_KnockCounter : 0; }

void CSystemIo::Update() {
    if (!g_SystemIo) return;
    BoardIoState* state = GetBoardState(0);
    if (!state) return;

    CSystemIo& io = *g_SystemIo;
    uint32_t word = io.m_OutputWord;
    if (word & SYSTEM_IO_GUN_KNOCK) {
        // A request repeated every frame pulses on each third update: the counter is set to 3 and
        // leaves this update as 2, the next two updates see 2 and 1 and mask the bit, and the one
        // after sees 0.
        if (io.m_KnockCounter <= 0) {
            io.m_KnockCounter = kKnockInterval;
        } else {
            // Clears the bit in this frame's copy alone.
            word &= ~SYSTEM_IO_GUN_KNOCK;
        }
        // Every request counts, whether or not it starts a pulse.
        CBackupMgr::CountGunKnock();
    }

    JvsNodeRecord& node = state->nodes[0];
    // A node without an address gets no command, but the request and the counter below still move
    // on.
    if (node.address != 0) {
        // Low byte first: the recoil bit travels in byte 0, the LEDs in byte 1.
        const uint8_t bytes[3] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16)};
        amJvsReqOutput1(&node.request, 3, bytes);
    }

    // Recoil is a request for one frame and must be made again, while lamps and LEDs stay as set.
    io.m_OutputWord &= ~SYSTEM_IO_GUN_KNOCK;
    // Runs on below 0 while idle, hence the tests for <= 0.
    --io.m_KnockCounter;
}

uint32_t CSystemIo::GetSwitchTrigger() { return SwitchWord(&BoardIoSwitchByte::pressed); }

uint32_t CSystemIo::GetSwitch() { return SwitchWord(&BoardIoSwitchByte::current); }

uint32_t CSystemIo::GetSwitchRelease() { return SwitchWord(&BoardIoSwitchByte::released); }

int CSystemIo::CheckStatus() {
    // Tested before the board, so a wrong screen is reported even when no board answers.
    if (CBackupMgr::GetScreenType() == 1 && !CBackupMgr::IsOverseas()) {
        g_StartupErrorCode = SYSTEM_IO_ERROR_SCREEN;
        return 0;
    }
    const BoardIoState* state = GetBoardState(0);
    // A board that is not ready yet gives a null state and ends here too.
    if (!state || state->nodeCount <= 0) {
        g_StartupErrorCode = SYSTEM_IO_ERROR_NO_BOARD;
        return 0;
    }
    if (!HasCabinetFeatures(state->nodes[0].info.feature)) {
        g_StartupErrorCode = SYSTEM_IO_ERROR_FEATURES;
        return 0;
    }
    if (BoardIoIsJvsError()) {
        g_StartupErrorCode = SYSTEM_IO_ERROR_NO_BOARD;
        return 0;
    }
    // Success leaves the code of an earlier failure as it was.
    return 1;
}

int CSystemIo::GetStartupErrorCode() { return g_StartupErrorCode; }
