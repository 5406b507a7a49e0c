#pragma once

#include <cstdint>

struct BoardIoState;
struct JvsNodeRecord;

// Output word bits, sent to the first JVS node as the three data bytes of
// the general-purpose output command (bits 0-7, 8-15, 16-23).
inline constexpr uint32_t SYSTEM_IO_START_LAMP = 0x80;
inline constexpr uint32_t SYSTEM_IO_GUN_KNOCK = 0x40;
inline constexpr uint32_t SYSTEM_IO_CABINET_PANEL = 0x8000;
inline constexpr uint32_t SYSTEM_IO_CABINET_LEDS = 0x7E00;  // LED n (1 to 6) is bit 8 + n

// Switch word bits.
inline constexpr uint32_t SYSTEM_IO_SW_BOARD_TEST = 0x1;
inline constexpr uint32_t SYSTEM_IO_SW_BOARD_SERVICE = 0x2;
inline constexpr uint32_t SYSTEM_IO_SW_IO_TEST = 0x80;
inline constexpr uint32_t SYSTEM_IO_SW_PLAYER_SERVICE = 0x10000;
inline constexpr uint32_t SYSTEM_IO_SW_TEST = SYSTEM_IO_SW_BOARD_TEST | SYSTEM_IO_SW_IO_TEST;
inline constexpr uint32_t SYSTEM_IO_SW_SERVICE = SYSTEM_IO_SW_BOARD_SERVICE | SYSTEM_IO_SW_PLAYER_SERVICE;

// Start-up error codes left by CheckStatus for the JVS error screen.
inline constexpr int SYSTEM_IO_ERROR_NO_BOARD = 0;  // no usable I/O board, or the JVS error condition
inline constexpr int SYSTEM_IO_ERROR_FEATURES = 1;  // the I/O board lacks required features
inline constexpr int SYSTEM_IO_ERROR_SCREEN = 3;    // 4:3 screen in region JP

// Cabinet inputs in the first node's player-1 switch byte 0.
inline constexpr uint8_t SYSTEM_IO_P1_START = 0x80;
inline constexpr uint8_t SYSTEM_IO_P1_SERVICE = 0x40;
inline constexpr uint8_t SYSTEM_IO_P1_PEDAL_LEFT = 0x08;
inline constexpr uint8_t SYSTEM_IO_P1_PEDAL_RIGHT = 0x04;
inline constexpr uint8_t SYSTEM_IO_P1_TRIGGER = 0x02;
inline constexpr uint8_t SYSTEM_IO_P1_SCREEN_IN = 0x01;  // set while the gun does not see the screen

// The game's single point of contact with the machine's inputs and outputs:
// starts and stops the board through the board I/O glue, gives the board
// state and the JVS node records, folds the cabinet switches into switch
// words, keeps the output word (start lamp, panel, LEDs, recoil) sent to the
// first node every frame, and answers the status check. One instance; every
// entry point is static and called on the main thread. The one exception is
// the board's device start of StartDevicesInBackground, which runs on a
// thread of its own: until CheckReady has joined it and answered 1 the board
// counts as not ready, so the getters give null and touch nothing it
// writes. Without an instance the getters read 0 and the setters do nothing.
class CSystemIo {
public:
    // Creates the instance when there is none, then Reset.
    static void Create();
    // Waits for a device start in the background, stops the board library
    // (BoardIoExit) and deletes the instance.
    static void Destroy();
    static CSystemIo* Get();
    // Output word 0, knock counter 0.
    static void Reset();

    // Starts the board library and the DIP switches (start state 2); 2.
    static int StartLib();
    // With the board used: starts the devices (BoardIoStartDevices) and gives
    // its result; else 0.
    static int StartDevices();
    // The same on a thread of its own, for a caller whose frames go on
    // meanwhile (the JVS bus start pauses about two seconds): CheckReady
    // answers 1 once it has ended. Nothing else may use the board until
    // then. Without the board used, or when no thread can be made, it runs
    // here and now.
    static void StartDevicesInBackground();
    // With the board used and its devices started: marks the board ready and
    // returns 1; else 0. Called once per frame until it returns 1.
    static int CheckReady();

    // The board-state block while the board is used and ready, or always
    // with force non-zero; else null.
    static BoardIoState* GetBoardState(int force);
    // Node record `index` (0 to 30) while used and ready, else null.
    static JvsNodeRecord* GetJvsNode(int index);
    // While used and ready: the board's test-mode word.
    static void SetTestMode(int value);

    static uint32_t GetOutputWord();
    static void SetOutputWord(uint32_t word);
    static void SetStartLamp(int on);
    static void SetPanelLamp(int on);
    // LEDs 1 to 6 from the low 6 bits of value; other bits untouched.
    static void SetCabinetLeds(uint32_t value);
    // Requests a recoil pulse (on) or withdraws the request. Returns 1 when
    // the request will start a pulse at the next update, else 0.
    static int SetGunKnock(int on);
    static int32_t GetKnockCounter();

    // Once per frame while used and ready: appends the output command with
    // the output word to the first node's request. A recoil request gives one
    // frame of output and at most one pulse every three updates.
    static void Update();

    // Switch words of new presses, held switches and releases; 0 while the
    // board state is unavailable.
    static uint32_t GetSwitchTrigger();
    static uint32_t GetSwitch();
    static uint32_t GetSwitchRelease();

    // 1 when the game may run; otherwise 0 with the start-up error code set.
    static int CheckStatus();
    // The start-up error code of the last failed CheckStatus (0 at start).
    static int GetStartupErrorCode();

private:
    uint32_t m_OutputWord = 0;
    int32_t m_KnockCounter = 0;
};
