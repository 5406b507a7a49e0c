#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>

#include "game/net/net_packet.h"
#include "game/state_machine.h"
#include "platform/link_net.h"

class CSerialPort;

// The link manager: the one owner of the link between two cabinets. It sets
// the cabinet's address, opens the transport (0 UDP, 1 TCP, any other value
// serial), negotiates with the other cabinet (screen-mode handshake, a
// 100-packet ping test, agreement on the game assignment), keeps the link
// alive, runs the lock-step states of versus matches and records and
// escalates errors. A named state machine with nine states; created at engine
// start after the link data block and updated once per frame through
// NetUpdate. Main thread only. The rest of the game reaches it through the
// Net* functions below, each of which does nothing (and returns 0 or the
// stated value) without a manager.

// Link error codes.
enum NetErrorCode : int32_t {
    NET_ERROR_NONE = 0,
    NET_ERROR_UNKNOWN = 1,
    NET_ERROR_CONNECTION_TIMEOUT = 2,
    NET_ERROR_SYNCH_TIMEOUT = 3,
    NET_ERROR_BGDISP_TIMEOUT = 4,
    NET_ERROR_INPUT_TIMEOUT = 5,
    NET_ERROR_BATTLERECV_TIMEOUT = 6,
    NET_ERROR_BOTH_MASTER = 7,
    NET_ERROR_BOTH_SLAVE = 8,
    NET_ERROR_OPPONENT_ERROR = 9,
    NET_ERROR_CABINET_ID = 10,
    NET_ERROR_NEGOTIATION_ID = 11,
    NET_ERROR_NEGOTIATION_TIMEOUT = 12,
    NET_ERROR_PACKETLOST = 13,
    NET_ERROR_CHECK_TIMEOUT = 14,
    NET_ERROR_DIFFERENT_RESOLUTION = 15,
    NET_ERROR_COUNT = 16,
};

// The number and name a screen shows for an error code; code out of range:
// number 0 and "".
int32_t NetGetErrorNumber(int32_t code);
const char* NetGetErrorName(int32_t code);

// State ids.
enum NetState : int32_t {
    NET_STATE_READY = 1,
    NET_STATE_WAIT_CHECK = 2,
    NET_STATE_OFF = 3,
    NET_STATE_CHECK = 4,
    NET_STATE_SYNCH_WAIT = 5,
    NET_STATE_SYNCH_ON = 6,
    NET_STATE_NON_SYNCH_ON = 7,
    NET_STATE_ERROR = 8,
    NET_STATE_WAIT_GAME_ASSIGN = 9,
};

inline constexpr int32_t NET_TRANSPORT_UDP = 0;
inline constexpr int32_t NET_TRANSPORT_TCP = 1;
inline constexpr int32_t NET_TRANSPORT_SERIAL = 2;

// Tries of the end-of-frame wait before it gives up with SYNCH_TIMEOUT.
inline constexpr int32_t NET_WAIT_SYNCH_TRIES = 1000000;

// The link's host settings (ports, peer, real network set-up, fault hook),
// read from board.def by the launch; the manager takes a copy when created.
void NetSetLinkSettings(const PlatformLinkSettings& settings);
const PlatformLinkSettings& NetGetLinkSettings();

// The check statistics block.
struct NetStats {
    int32_t subStep;  // 0 handshake, 1 ping, 2 done
    int32_t sent;
    int32_t received;
    int32_t lost;
};

class CPrivateNetworkMgr {
public:
    using State = SState<CPrivateNetworkMgr>;

    explicit CPrivateNetworkMgr(int32_t transport);
    ~CPrivateNetworkMgr();
    CPrivateNetworkMgr(const CPrivateNetworkMgr&) = delete;
    CPrivateNetworkMgr& operator=(const CPrivateNetworkMgr&) = delete;

    static void Create(int32_t transport);
    static void Destroy();
    static CPrivateNetworkMgr* Get();

    void Update();
    void RequestOff();
    void RequestCheck();
    int RequestSynchWait();
    int RequestNonSynchOn();
    void EnterError();
    void Disconnect();
    void ReportError(int32_t code, const char* file, int32_t line);

    bool IsLinked() const;
    bool IsChecking() const { return StateId() == NET_STATE_CHECK; }
    bool IsSynchOn() const { return StateId() == NET_STATE_SYNCH_ON; }
    bool IsWaitGameAssign() const { return StateId() == NET_STATE_WAIT_GAME_ASSIGN; }
    bool IsError() const { return StateId() == NET_STATE_ERROR; }
    int32_t StateId() const { return m_Machine.GetId(); }
    const char* StateName() const { return m_Machine.GetName(); }
    // Frames counted since the connection timeout was last reset (a
    // keep-alive heard, or the link state begun).
    int32_t TimeoutFrames() const { return m_TimeoutCounter; }

    // Datagram {sequence, length, packet} to the transport; 0 when the link
    // is not enabled, else the transport's result.
    long Send(const uint8_t* packet, int32_t length);
    void Receive();
    // 1 to accept. `length` is the datagram's length as read.
    int CheckPacket(int32_t type, int32_t sequence, int32_t size, int32_t length);
    // Handles one datagram as read from the transport (also the fuzz entry).
    void HandleDatagram(const uint8_t* data, int32_t length);

    // Lock-step (the Net* functions forward here).
    void SendInput(int32_t player, const SNetInput& input);
    int TakeInput(int32_t player, SNetInput* input);
    void QueueExtra(int32_t frame, const uint8_t* block);
    int TakeExtra(uint8_t* block);
    void SendFrame();
    void WaitSynch();
    void SetSharedPacket(const uint8_t* bytes);
    int TakeSharedPacket(uint8_t* bytes);

    // Transport steps.
    int ConfigureAddress();
    int MakeSocket();
    int Connect();
    int Accept();
    void CloseSockets();

    // Fields the functions and tests read.
    int32_t m_Transport = 0;
    int32_t m_LinkEnabled = 0;
    int32_t m_Role = 0;
    int32_t m_SendSequence = 0;
    int32_t m_LastSequence = -1;
    int32_t m_FrameCounter = 0;
    int32_t m_ReadyRetry = 0;
    int32_t m_PeerInSynchWait = 0;
    int32_t m_PeerLeftSynchOn = 0;
    int32_t m_LocalFrame = 0;
    int32_t m_PeerFrame = 0;
    uint8_t m_AttractPacket[20] = {};
    uint8_t m_SharedOut[44] = {};
    uint8_t m_SharedIn[44] = {};
    uint8_t m_AssignPacket[12] = {};
    int32_t m_SharedPending = 0;
    int32_t m_PeerFlagA = 0;
    int32_t m_PeerFlagB = 0;
    int32_t m_SharedNew = 0;
    int32_t m_SorryPeerReady = 0;
    int32_t m_KeepAliveCounter = 0;
    int32_t m_TimeoutCounter = 0;
    NetStats m_Stats = {};
    int32_t m_NextPing = -1;
    int32_t m_Countdown = 0;
    int32_t m_ErrorCode = 0;
    const char* m_ErrorFile = "None";
    int32_t m_ErrorLine = 0;
    int32_t m_ErrorFrame = 0;
    int32_t m_ErrorPending = 0;
    // Measured length of the last give-up of the end-of-frame wait.
    int64_t m_LastWaitGiveUpUsec = 0;

    int DataSocket() const { return m_DataSocket; }
    int ListenSocket() const { return m_ListenSocket; }
    CSerialPort* SerialPort() const { return m_Serial.get(); }
    PlatformLinkFaultHook& FaultHook() { return m_Fault; }
    const sockaddr_in& PeerAddress() const { return m_PeerAddress; }

private:
    struct InputEntry {
        int32_t type;
        int32_t frame;
        SNetInput input;
    };
    struct ExtraEntry {
        int32_t type;
        int32_t frame;
        uint8_t block[NET_EXTRA_SIZE];
    };

    // State handlers.
    void ReadyStart();
    void ReadyLoop();
    void OffStart();
    void CheckStart();
    void CheckLoop();
    void SynchWaitStart();
    void SynchWaitLoop();
    void SynchOnStart();
    void SynchOnLoop();
    void SynchOnEnd();
    void ErrorStart();
    void WaitGameAssignStart();
    void WaitGameAssignLoop();

    static State MakeState(const char* name, int32_t id, State::Handler start, State::Handler loop, State::Handler end);
    static const State& StateRecord(int32_t id);

    void SendSimple(int32_t type);
    void SendInt(int32_t type, int32_t value);
    bool SkipsSending() const;  // WaitCheck or Error
    int ReadDatagram(uint8_t* buffer, int32_t capacity);
    // Hands an accepted packet to its step: lock-step, link check or game
    // flow. Each Dispatch* answers whether the type was its own.
    void Dispatch(int32_t type, const uint8_t* packet);
    bool DispatchLockStep(int32_t type, const uint8_t* packet);
    bool DispatchCheck(int32_t type, const uint8_t* packet);
    void DispatchGameFlow(int32_t type, const uint8_t* packet);
    void QueuePeerInput(const uint8_t* packet);
    void AnswerPing(const uint8_t* packet);
    void CountPong(const uint8_t* packet);
    void TakeScreenMode(const uint8_t* packet);
    void TakeScreenModeReply(const uint8_t* packet);
    void SendGameAssign();
    void TakeGameAssign(const uint8_t* packet);
    void PutQueued(const uint8_t* packet);
    void CheckPeerCredits();
    void ClearLockStepQueues();
    void ReportOnce(int32_t type, const char* text);

    CStateMachine<CPrivateNetworkMgr> m_Machine;
    InputEntry m_InputQueue[2][3] = {};
    ExtraEntry m_ExtraQueue[3] = {};
    sockaddr_in m_PeerAddress = {};
    sockaddr_in m_OwnAddress = {};
    int m_DataSocket = -1;
    int m_ListenSocket = -1;
    bool m_AddressConfigured = false;
    bool m_Listening = false;
    std::unique_ptr<CSerialPort> m_Serial;
    PlatformStreamSplitter m_Stream;
    PlatformLinkFaultHook m_Fault;
    PlatformLinkSettings m_Settings;
    uint32_t m_ReportedTypes = 0;
};

// Free functions.
void NetUpdate();
int NetIsLinkEnabled();
int NetIsLinked();
int NetIsSynchOn();
int NetIsChecking();
int NetIsWaitGameAssign();
int NetIsMaster();
int32_t NetGetRole();  // -1 without manager
int32_t NetGetScreenModeCode();
NetStats NetGetStats();
int NetRequestCheck();
int NetRequestSynchWait();
int NetRequestNonSynchOn();
int NetDisconnect();
int NetReportError(int32_t code, const char* file, int32_t line);
int NetEnterError();
int NetFatal(int32_t code);
int32_t NetGetErrorCode();
const char* NetGetErrorFile();
int32_t NetGetErrorLine();
int NetTakeErrorPending();
int32_t NetGetFrame();
void NetInitStub();
void NetNotifyStub();
int NetStubZero();

int NetSendInput(int32_t player, const SNetInput* input);
int NetTakeInput(int32_t player, SNetInput* input);
int NetSendExtra(const uint8_t* block);
int NetTakeExtra(uint8_t* block);
int NetSendFrame();
int NetWaitSynch();
int NetSetSharedPacket(const uint8_t* bytes);
int NetTakeSharedPacket(uint8_t* bytes);
int NetSendFlagOn();
int NetSendFlagOff();
int NetSendFlag2();
int NetIsPeerFlagOn();
int NetClearPeerFlag();
int NetIsPeerFlag2();
int NetClearPeerFlag2();
int NetSendCreditCheck();
int NetSendType22();
int NetSendSorryReady();
int NetSendSettings(const uint8_t* attractState);
int NetSendQueued(const uint8_t* records);
// The type-10 ring is never enabled: always 0.
int NetTakeQueued(uint8_t* records);
