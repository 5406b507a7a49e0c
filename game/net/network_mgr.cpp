/*
 * Runs the link between two cabinets as a state machine: it opens a UDP, TCP or serial transport,
 * compares screen mode and settings, then carries game packets, freely or in lock-step. Update
 * first takes in datagrams, which pass CheckPacket and set flags or fill queues in the Dispatch
 * functions, and then runs the current state's loop, which reacts to them. Lock-step input is
 * matched by m_LocalFrame. A reported error turns the link off and normally leads to the Error
 * state some updates later. The Net functions act on one manager and return a neutral value until
 * Create has made it.
 */
#include "game/net/network_mgr.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "platform/monotonic_clock.h"
#include "game/app_frame_timer.h"
#include "game/flow/rival_appear_task.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/net/net_check.h"
#include "game/net/net_link_data.h"
#include "game/net/serial_port.h"
#include "game/root_scene.h"
#include "game/screens/advts_ctrl.h"

namespace {

CPrivateNetworkMgr* g_Mgr = nullptr;
PlatformLinkSettings g_LinkSettings;

// Process-wide ping counter; never reset.
int32_t g_PingCounter = 0;

constexpr const char* kSourceFile = "game/networkmgr";

struct ErrorInfo {
    int32_t number;
    const char* name;
};

// Indexed by error code, so the order must follow the NET_ERROR_ values; a row left out at the end
// would read as number 0 with a null name. Several codes share a number (both CONNECTION_TIMEOUT
// and SYNCH_TIMEOUT give 6381), so the number alone does not tell which error it was.
constexpr ErrorInfo kErrors[NET_ERROR_COUNT] = {
    {7000, "NONE"},
    {6380, "UNKNOWN"},
    {6381, "CONNECTION_TIMEOUT"},
    {6381, "SYNCH_TIMEOUT"},
    {6381, "BGDISP_TIMEOUT"},
    {6381, "INPUT_TIMEOUT"},
    {6381, "BATTLERECV_TIMEOUT"},
    {6382, "BOTH_MASTER"},
    {6382, "BOTH_SLAVE"},
    {6380, "OPPONENT_ERROR"},
    {6382, "CABINET_ID"},
    {6380, "NEGOTIATION_ID"},
    {6380, "NEGOTIATION_TIMEOUT"},
    {6389, "PACKETLOST"},
    {6381, "CHECK_TIMEOUT"},
    {6383, "DIFFERENT_RESOLUTION"},
};

// The type-10 ring: 1,200 slots of 44 bytes, one always free. Nothing in
// this system enables it; received records are still kept as they arrive.
constexpr int32_t kRingSlots = 1200;
// A slot holds one whole type-10 packet, the 4-byte type word followed by 40 bytes of records. The
// ring lives exactly as long as the manager, whose constructor and destructor make and delete it.
struct QueuedRing {
    std::vector<uint8_t> slots = std::vector<uint8_t>(kRingSlots * 44);
    int32_t read = 0;
    int32_t write = 0;
    int32_t count = 0;
    int32_t enabled = 0;
};
QueuedRing* g_Ring = nullptr;

// Every setting byte of the game assignment within its operator range.
bool IsValidGameAssign(const GameAssign& a) {
    // The starting points are bounded by the peer's own maximum, not just by 6: a maximum of 3
    // with a start of 4 is refused although both are in 1 to 6.
    return a.versusDifficulty <= 4 && a.storyDifficulty <= 4 && a.matchCount >= 1 && a.matchCount <= 4 &&
           a.maxMissionPoint >= 1 && a.maxMissionPoint <= 6 && a.initialMissionPoint >= 1 &&
           a.initialMissionPoint <= a.maxMissionPoint && a.advertiseSound <= 4 && a.operationMode <= 1;
}

}  // namespace

int32_t NetGetErrorNumber(int32_t code) { return code >= 0 && code < NET_ERROR_COUNT ? kErrors[code].number : 0; }
const char* NetGetErrorName(int32_t code) { return code >= 0 && code < NET_ERROR_COUNT ? kErrors[code].name : ""; }

// Must run before Create: the constructor hands the fault settings on once and does not look at
// them again.
void NetSetLinkSettings(const PlatformLinkSettings& settings) {
    g_LinkSettings = settings;
    SerialSetPortPath(1, settings.serialPath1);
    SerialSetPortPath(2, settings.serialPath2);
}

const PlatformLinkSettings& NetGetLinkSettings() { return g_LinkSettings; }

// ---------------------------------------------------------------- states

CPrivateNetworkMgr::State CPrivateNetworkMgr::MakeState(const char* name, int32_t id, State::Handler start,
                                                        State::Handler loop, State::Handler end) {
    State state;
    state.name = name;
    state.id = id;
    state.start = start;
    state.loop = loop;
    state.end = end;
    state.priority = 1;
    state.lock = 0;
    return state;
}

const CPrivateNetworkMgr::State& CPrivateNetworkMgr::StateRecord(int32_t id) {
    using M = CPrivateNetworkMgr;
    // StateRecord uses the id as the index, so the rows must stand in the order of the NET_STATE_
    // values; an id out of range gets row 0. WaitCheck and Off share one start handler and differ
    // only in what other functions allow in them. NonSynchOn has no handlers, as Update and the
    // Dispatch functions do all its work.
    static const State kStates[] = {
        MakeState("None", 0, nullptr, nullptr, nullptr),
        MakeState("CPrivateNetworkMgr::Ready", NET_STATE_READY, &M::ReadyStart, &M::ReadyLoop, nullptr),
        MakeState("CPrivateNetworkMgr::WaitCheck", NET_STATE_WAIT_CHECK, &M::OffStart, nullptr, nullptr),
        MakeState("CPrivateNetworkMgr::Off", NET_STATE_OFF, &M::OffStart, nullptr, nullptr),
        MakeState("CPrivateNetworkMgr::Check", NET_STATE_CHECK, &M::CheckStart, &M::CheckLoop, nullptr),
        MakeState("CPrivateNetworkMgr::SynchWait", NET_STATE_SYNCH_WAIT, &M::SynchWaitStart, &M::SynchWaitLoop,
                  nullptr),
        MakeState("CPrivateNetworkMgr::SynchOn", NET_STATE_SYNCH_ON, &M::SynchOnStart, &M::SynchOnLoop, &M::SynchOnEnd),
        MakeState("CPrivateNetworkMgr::NonSynchOn", NET_STATE_NON_SYNCH_ON, nullptr, nullptr, nullptr),
        MakeState("CPrivateNetworkMgr::Error", NET_STATE_ERROR, &M::ErrorStart, nullptr, nullptr),
        MakeState("CPrivateNetworkMgr::WaitGameAssign", NET_STATE_WAIT_GAME_ASSIGN, &M::WaitGameAssignStart,
                  &M::WaitGameAssignLoop, nullptr),
    };
    return kStates[id >= 0 && id <= NET_STATE_WAIT_GAME_ASSIGN ? id : 0];
}

CPrivateNetworkMgr::CPrivateNetworkMgr(int32_t transport) : m_Transport(transport), m_Settings(g_LinkSettings) {
    m_Machine.Init(this);
    m_Fault.Configure(m_Settings.fault);
    if (!g_Ring) g_Ring = new QueuedRing;
    // Only the serial transport has a port object. Code shared by the transports must therefore
    // test m_Serial first, while Send and ReadDatagram use it untested after they have dealt with
    // UDP and TCP.
    if (transport != NET_TRANSPORT_UDP && transport != NET_TRANSPORT_TCP) m_Serial = std::make_unique<CSerialPort>();
    m_Machine.ChangeNow(StateRecord(NET_STATE_READY));
}

CPrivateNetworkMgr::~CPrivateNetworkMgr() {
    CloseSockets();
    delete g_Ring;
    g_Ring = nullptr;
}

// A second call is ignored, so the transport of the first call stays until Destroy.
void CPrivateNetworkMgr::Create(int32_t transport) {
    if (!g_Mgr) g_Mgr = new CPrivateNetworkMgr(transport);
}

void CPrivateNetworkMgr::Destroy() {
    delete g_Mgr;
    g_Mgr = nullptr;
}

CPrivateNetworkMgr* CPrivateNetworkMgr::Get() { return g_Mgr; }

void CPrivateNetworkMgr::ReadyStart() { m_ReadyRetry = 0; }

void CPrivateNetworkMgr::ReadyLoop() {
    if (!CBackupMgr::IsLoaded()) return;
    // Leaves without setting m_LinkEnabled, on which Receive, Send and the requests for Off and
    // Check depend.
    if (CBackupMgr::GetCommunication() == 0) {
        m_Machine.ChangeNow(StateRecord(NET_STATE_OFF));
        return;
    }
    // Set before the cabinet id is tested, because RequestOff and the delayed step to the Error
    // state in Update both need it when that test fails.
    m_LinkEnabled = 1;
    if (CBackupMgr::GetCabinetId() < 0) {
        // The id may still turn up: 120 loops pass without complaint and the 121st reports the
        // error, which also takes the manager out of Ready.
        if (++m_ReadyRetry > 120) NetReportError(NET_ERROR_CABINET_ID, kSourceFile, 819);
        return;
    }
    // Each transport leaves Ready for a different state: UDP waits silently in WaitCheck, TCP goes
    // to Off once the two ends are connected, and serial skips the check and is linked at once.
    // Until that works, Ready stays and the attempt is repeated on the next loop.
    if (m_Transport == NET_TRANSPORT_UDP) {
        m_Role = ConfigureAddress();
        if (MakeSocket() && m_DataSocket >= 0) m_Machine.ChangeNow(StateRecord(NET_STATE_WAIT_CHECK));
    } else if (m_Transport == NET_TRANSPORT_TCP) {
        m_Role = ConfigureAddress();
        if (!MakeSocket()) return;
        if (m_Role == 1 ? Connect() : Accept()) m_Machine.ChangeNow(StateRecord(NET_STATE_OFF));
    } else {
        if (m_Serial->Open(1, 0) >= 0) m_Machine.ChangeNow(StateRecord(NET_STATE_NON_SYNCH_ON));
    }
}

void CPrivateNetworkMgr::OffStart() {
    // With -1, CheckPacket takes the next datagram's number as the new start, so a link that was
    // turned off by a gap can pick up again.
    m_LastSequence = -1;
    m_KeepAliveCounter = 0;
    m_TimeoutCounter = 0;
}

void CPrivateNetworkMgr::CheckStart() {
    // The ping counter is never reset, so the first pong may carry any number; -1 makes CountPong
    // take it as the start without counting a loss.
    m_NextPing = -1;
    m_Countdown = 1200;
    m_Stats = NetStats{};
}

void CPrivateNetworkMgr::CheckLoop() {
    // Drops an error still waiting for its delay, so that Update does not move to the Error state
    // in the middle of a new check.
    NetTakeErrorPending();
    if (--m_Countdown < 0) {
        m_Machine.ChangeNow(StateRecord(NET_STATE_OFF));
        return;
    }
    // Sub-step 0 repeats the screen mode until a matching reply moves it to 1, sub-step 1 sends a
    // ping per loop until 100 pongs are in, and sub-step 2 goes on to the settings. All of it must
    // fit in the 1200 loops of m_Countdown, or the link falls back to Off.
    if (m_Stats.subStep == 0) {
        ++m_Stats.sent;
        SendInt(NET_PACKET_MODE, NetGetScreenModeCode());
    } else if (m_Stats.subStep == 1) {
        if (m_Stats.received >= 100) m_Stats.subStep = 2;
        ++m_Stats.sent;
        SendInt(NET_PACKET_PING, g_PingCounter);
        ++g_PingCounter;
    } else {
        m_Machine.ChangeNow(StateRecord(NET_STATE_WAIT_GAME_ASSIGN));
    }
}

// Starts both cabinets from the same point: empty queues, frame 0 and a fixed step of 1.0.
// Clearing m_PeerInSynchWait is harmless when the other cabinet is already waiting, since it
// repeats that packet on every loop.
void CPrivateNetworkMgr::SynchWaitStart() {
    m_PeerLeftSynchOn = 0;
    m_PeerInSynchWait = 0;
    ClearLockStepQueues();
    AppEnableFixedFrameDelta();
    AppSetFixedFrameDelta(1.0f);
    m_LocalFrame = 0;
    m_PeerFrame = 0;
}

void CPrivateNetworkMgr::SynchWaitLoop() {
    // The send must come before the test. The cabinet that sees the other one waiting sends once
    // more in this same loop before it leaves; the other, which cleared its flag on entering, may
    // depend on that last packet to follow.
    if (IsLinked()) SendSimple(NET_PACKET_IN_SYNCH_WAIT);
    if (m_PeerInSynchWait) m_Machine.ChangeNow(StateRecord(NET_STATE_SYNCH_ON));
}

// The queues and m_PeerFrame are left alone here, because the other cabinet may have entered first
// and its records for the opening frames may already be stored.
void CPrivateNetworkMgr::SynchOnStart() { m_LocalFrame = 1; }

void CPrivateNetworkMgr::SynchOnLoop() {
    ++m_LocalFrame;
    if (m_Serial) m_Serial->Service();
}

// Puts frame timing back to normal and zeroes both frame numbers. With m_PeerFrame at 0, TakeInput
// and TakeExtra return nothing outside lock-step.
void CPrivateNetworkMgr::SynchOnEnd() {
    ClearLockStepQueues();
    m_PeerInSynchWait = 0;
    m_PeerLeftSynchOn = 0;
    m_LocalFrame = 0;
    m_PeerFrame = 0;
    AppDisableFixedFrameDelta();
    AppCreateFrameTimer();
    // Still linked while the end handler runs: ends the other cabinet's wait.
    SendSimple(NET_PACKET_LEFT_SYNCH);
}

void CPrivateNetworkMgr::ErrorStart() {
    AppRequestScene(ROOT_SCENE_NETWORK_ERROR);
    m_LastSequence = -1;
    m_KeepAliveCounter = 0;
    m_TimeoutCounter = 0;
}

void CPrivateNetworkMgr::WaitGameAssignStart() {
    m_Countdown = 600;
    // Clears the answer of an earlier round, so that only one received from now on can end the
    // wait.
    std::memset(m_AssignPacket, 0, sizeof m_AssignPacket);
}

void CPrivateNetworkMgr::WaitGameAssignLoop() {
    if (--m_Countdown < 0) m_Machine.ChangeNow(StateRecord(NET_STATE_OFF));
    // The countdown starts at 600 and is lowered first, so the first request goes out at 540, on
    // the 60th loop, and the tenth and last at 0.
    if (m_Countdown % 60 == 0 && !SkipsSending()) SendSimple(NET_PACKET_ASSIGN_REQUEST);
    GameAssign received;
    std::memcpy(&received, m_AssignPacket + 4, sizeof received);
    // Both cabinets wait for the other's settings to equal their own. Role 1 gets there by
    // adopting what role 0 sends in TakeGameAssign; role 0 keeps its own and asks until role 1's
    // answer matches. The offset of 4 skips the type word.
    if (CBackupMgr::IsSameGameAssign(&received)) m_Machine.ChangeNow(StateRecord(NET_STATE_NON_SYNCH_ON));
}

// ---------------------------------------------------------------- requests

bool CPrivateNetworkMgr::IsLinked() const {
    const int32_t id = StateId();
    return id == NET_STATE_SYNCH_WAIT || id == NET_STATE_SYNCH_ON || id == NET_STATE_NON_SYNCH_ON;
}

bool CPrivateNetworkMgr::SkipsSending() const {
    // In these two states packets are still received and checked, but pings, mode packets and
    // settings requests stay unanswered.
    return StateId() == NET_STATE_WAIT_CHECK || StateId() == NET_STATE_ERROR;
}

void CPrivateNetworkMgr::RequestOff() {
    // The Error state is not left this way, so a later error or request for Off cannot take the
    // error screen's state away.
    if (!m_LinkEnabled || IsError()) return;
    m_Machine.ChangeNow(StateRecord(NET_STATE_OFF));
}

void CPrivateNetworkMgr::RequestCheck() {
    // Refused while linked, so a running game is not thrown back into the check. It is allowed
    // from Error, which makes it a way out of that state.
    if (!m_LinkEnabled || IsLinked()) return;
    m_Machine.ChangeNow(StateRecord(NET_STATE_CHECK));
}

// Returns 1 also when lock-step is already running, without restarting it; 0 means that there is
// no link to synchronise.
int CPrivateNetworkMgr::RequestSynchWait() {
    if (!IsLinked()) return 0;
    if (!IsSynchOn()) m_Machine.ChangeNow(StateRecord(NET_STATE_SYNCH_WAIT));
    return 1;
}

int CPrivateNetworkMgr::RequestNonSynchOn() {
    if (!IsLinked()) return 0;
    if (StateId() != NET_STATE_NON_SYNCH_ON) m_Machine.ChangeNow(StateRecord(NET_STATE_NON_SYNCH_ON));
    return 1;
}

void CPrivateNetworkMgr::EnterError() { m_Machine.ChangeNow(StateRecord(NET_STATE_ERROR)); }

void CPrivateNetworkMgr::Disconnect() {
    m_ErrorCode = 0;
    m_ErrorLine = 0;
    m_ErrorFrame = 0;
    m_ErrorFile = "None";
    RequestOff();
    if (IsLinked()) SendSimple(NET_PACKET_DISCONNECT);
}

// Keeps the first error until its pending mark is cleared; later reports are mostly consequences
// of it and would hide the cause. The file pointer is stored, not the text, so it must point to a
// string that lives on, such as a literal.
void CPrivateNetworkMgr::ReportError(int32_t code, const char* file, int32_t line) {
    if (m_ErrorPending) return;
    m_ErrorCode = code;
    m_ErrorFile = file;
    m_ErrorLine = line;
    m_ErrorFrame = m_FrameCounter;
    m_ErrorPending = 1;
    KoPrintDebug("NET ERROR %d (%s) %s:%d", code, NetGetErrorName(code), file, line);
    const uint8_t flag = 1;
    // Tells the game through the link data block: byte 27 of player 0's shared values becomes 1.
    CNetLinkData::WriteShared(&flag, 27, 1, 0);
}

void CPrivateNetworkMgr::Update() {
    ++m_FrameCounter;
    // Receiving comes before the state's loop, so a packet that arrived by now takes effect in
    // this same update.
    if (m_LinkEnabled) Receive();
    m_Machine.Update();
    if (!m_LinkEnabled) return;
    // An error reported at update 500 leads to the Error state at update 510. Until then the link
    // is normally in Off, and taking the pending mark in between cancels the step.
    if (!IsError() && m_ErrorPending && m_FrameCounter >= m_ErrorFrame + 10) {
        m_ErrorPending = 0;
        EnterError();
        return;
    }
    // A block set while there is no link stays pending and goes out with the first linked update.
    // Blocks set between two updates overwrite each other, so only the last one travels.
    if (IsLinked() && m_SharedPending) {
        Send(m_SharedOut, sizeof m_SharedOut);
        m_SharedPending = 0;
    }
    if (IsLinked() || IsChecking() || IsWaitGameAssign()) {
        // Sends one keep-alive per 60 updates. The other cabinet's timeout depends on these
        // packets alone, so they are needed even while other traffic flows.
        if (m_KeepAliveCounter >= 60) {
            m_KeepAliveCounter = 0;
            if (!SkipsSending()) SendSimple(NET_PACKET_KEEP_ALIVE);
        }
        ++m_KeepAliveCounter;
    }
    if (IsLinked() || IsWaitGameAssign()) {
        // Only a keep-alive packet or a change of state resets this counter; inputs and frame
        // numbers do not. The 601st update in a row without one reports the timeout.
        if (++m_TimeoutCounter > 600) NetReportError(NET_ERROR_CONNECTION_TIMEOUT, kSourceFile, 1594);
    }
    if (m_Serial) m_Serial->Service();
}

// ---------------------------------------------------------------- transport

int CPrivateNetworkMgr::ConfigureAddress() {
    // Cabinet id 0 takes role 0 and a higher one role 1. ReadyLoop has already held back negative
    // ids, which would also count as role 1 here.
    const int role = CBackupMgr::GetCabinetId() != 0 ? 1 : 0;
    // Once per run: the address does not change while the program runs.
    if (!m_AddressConfigured) {
        m_AddressConfigured = true;
        // The launch installs the real set-up only when board.def asks for it.
        PlatformNetConfig* config = m_Settings.realNetwork ? PlatformGetNetConfig() : PlatformGetSoftwareNetConfig();
        config->SetAddress("eth0", role ? "10.0.0.2" : "10.0.0.1", "255.255.255.0");
    }
    return role;
}

// Returns 1 when the socket this role needs exists, made now or earlier, so ReadyLoop can call it
// on every loop. For TCP, role 1 needs the data socket and role 0 the listening one; for UDP both
// need a bound data socket. Each failure closes the new descriptor, which leaves a clean start for
// the next try.
int CPrivateNetworkMgr::MakeSocket() {
    const bool tcp = m_Transport == NET_TRANSPORT_TCP;
    // One socket is kept across frames while the peer is awaited.
    if (tcp ? (m_Role == 1 ? m_DataSocket >= 0 : m_ListenSocket >= 0) : m_DataSocket >= 0) return 1;
    const int fd = PlatformLinkSocket(tcp ? SOCK_STREAM : SOCK_DGRAM);
    if (fd < 0) return 0;
    PlatformLinkSetNonBlocking(fd);
    // An address in the settings wins; otherwise each role takes the fixed address that
    // ConfigureAddress gives to the opposite role.
    const std::string peer = !m_Settings.peerAddress.empty() ? m_Settings.peerAddress
                             : m_Role == 1                   ? "10.0.0.1"
                                                             : "10.0.0.2";
    if (!PlatformLinkMakeAddress(&m_PeerAddress, peer, m_Settings.peerPort) ||
        !PlatformLinkMakeAddress(&m_OwnAddress, m_Settings.ownAddress, m_Settings.ownPort)) {
        KoPrintWarning("link: the peer or own address in the settings is no IPv4 address");
        PlatformLinkClose(fd);
        return 0;
    }
    if (!tcp || m_Role == 0) {
        const int yes = 1;
        // Lets the program bind its port again soon after a restart, while old TCP connections on
        // it are still winding down.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (PlatformLinkBind(fd, &m_OwnAddress) != 0) {
            if (tcp) KoPrintDebug("BIND ERROR!!");
            PlatformLinkClose(fd);
            return 0;
        }
    }
    if (tcp && m_Role == 0) {
        m_ListenSocket = fd;
        m_Listening = false;
    } else {
        m_DataSocket = fd;
    }
    // Bytes left from an earlier connection would otherwise be read as the start of the first
    // datagram on this one.
    m_Stream.Clear();
    KoPrintDebug("MAKE SOCKET SUCCESS");
    return 1;
}

// Polled once per Ready loop, as the socket does not block. The first call usually ends with
// EINPROGRESS, the following ones with EALREADY, and EISCONN then means that the connection
// stands. Only another error gives the socket up, and MakeSocket makes a new one on the next loop.
int CPrivateNetworkMgr::Connect() {
    if (m_Role != 1 || m_DataSocket < 0) return 0;
    if (PlatformLinkConnect(m_DataSocket, &m_PeerAddress) == 0 || errno == EISCONN) {
        PlatformLinkSetNoDelay(m_DataSocket);
        KoPrintDebug("CONNECT SUCCESS");
        return 1;
    }
    if (errno == EINPROGRESS || errno == EALREADY) return 0;
    KoPrintDebug("CONNECT ERROR!!");
    // A refused connection cannot be retried on the same socket.
    PlatformLinkClose(m_DataSocket);
    m_DataSocket = -1;
    return 0;
}

// Polled like Connect; m_Listening keeps the listen call to once per socket. A caller from a wrong
// address is closed and the wait goes on, but a peer address of INADDR_ANY in the settings lets
// any caller in.
int CPrivateNetworkMgr::Accept() {
    if (m_Role != 0 || m_ListenSocket < 0) return 0;
    if (!m_Listening) {
        if (PlatformLinkListen(m_ListenSocket, 1) != 0) return 0;
        m_Listening = true;
    }
    sockaddr_in from{};
    const int fd = PlatformLinkAccept(m_ListenSocket, &from);
    if (fd <= 0) return 0;
    // Only the other cabinet's address may connect.
    if (m_PeerAddress.sin_addr.s_addr != htonl(INADDR_ANY) && from.sin_addr.s_addr != m_PeerAddress.sin_addr.s_addr) {
        PlatformLinkClose(fd);
        return 0;
    }
    m_DataSocket = fd;
    PlatformLinkSetNonBlocking(fd);
    PlatformLinkSetNoDelay(fd);
    KoPrintDebug("ACCEPT");
    return 1;
}

void CPrivateNetworkMgr::CloseSockets() {
    if (m_DataSocket >= 0) PlatformLinkClose(m_DataSocket);
    if (m_ListenSocket >= 0) PlatformLinkClose(m_ListenSocket);
    m_DataSocket = -1;
    m_ListenSocket = -1;
    m_Listening = false;
    m_Stream.Clear();
}

// Puts sequence and length in front of the packet and hands it to the transport. The longest
// packet is 991 bytes, 999 less the 8-byte header. Refused calls return 0 before a sequence number
// is used, as a skipped number would look like a lost packet to the other cabinet.
long CPrivateNetworkMgr::Send(const uint8_t* packet, int32_t length) {
    if (!m_LinkEnabled || length < 0 || length > NET_MAX_DATAGRAM - NET_HEADER_SIZE) return 0;
    uint8_t datagram[1024];
    NetStore32(datagram, m_SendSequence);
    NetStore32(datagram + 4, length);
    std::memcpy(datagram + 8, packet, static_cast<size_t>(length));
    ++m_SendSequence;
    size_t size = static_cast<size_t>(length) + NET_HEADER_SIZE;
    // When this answers false, nothing is sent but the caller sees a normal result. The number has
    // already been used, so the other cabinet meets a gap just as after a real loss.
    if (!m_Fault.OnSend(datagram, &size)) return static_cast<long>(size);
    if (m_Transport == NET_TRANSPORT_UDP) {
        if (m_DataSocket < 0) return -1;
        return PlatformLinkSendTo(m_DataSocket, datagram, size, &m_PeerAddress);
    }
    if (m_Transport == NET_TRANSPORT_TCP) {
        if (m_DataSocket < 0) return -1;
        return PlatformLinkSend(m_DataSocket, datagram, size);
    }
    return m_Serial->Send(datagram, static_cast<int32_t>(size));
}

// Returns one whole datagram with its header, or 0 when none is ready, which ends the loop in
// Receive.
int CPrivateNetworkMgr::ReadDatagram(uint8_t* buffer, int32_t capacity) {
    if (!m_Fault.ReceiveAllowed()) return 0;
    if (m_Transport == NET_TRANSPORT_UDP) {
        if (m_DataSocket < 0) return 0;
        for (;;) {
            sockaddr_in from{};
            const long n = PlatformLinkRecvFrom(m_DataSocket, buffer, static_cast<size_t>(capacity), &from);
            if (n < 1) return 0;
            // A stranger's datagram is ignored: only the peer's address and port count.
            if (from.sin_addr.s_addr == m_PeerAddress.sin_addr.s_addr && from.sin_port == m_PeerAddress.sin_port) {
                return static_cast<int>(n);
            }
        }
    }
    if (m_Transport == NET_TRANSPORT_TCP) {
        // TCP has no message borders, so m_Stream cuts the bytes into datagrams. Those already
        // buffered are handed out first; the socket is read only when none is complete, and a
        // partial one waits there for a later call.
        size_t n = m_Stream.Next(buffer, static_cast<size_t>(capacity));
        if (n > 0) return static_cast<int>(n);
        if (m_DataSocket < 0) return 0;
        uint8_t chunk[4096];
        const long got = PlatformLinkRecv(m_DataSocket, chunk, sizeof chunk);
        if (got < 1) return 0;
        m_Stream.Append(chunk, static_cast<size_t>(got));
        return static_cast<int>(m_Stream.Next(buffer, static_cast<size_t>(capacity)));
    }
    return m_Serial->Receive(buffer);
}

void CPrivateNetworkMgr::Receive() {
    if (!m_LinkEnabled) return;
    uint8_t buffer[1024];
    for (;;) {
        const int n = ReadDatagram(buffer, NET_MAX_DATAGRAM);
        if (n < 1) break;
        HandleDatagram(buffer, n);
    }
}

void CPrivateNetworkMgr::HandleDatagram(const uint8_t* data, int32_t length) {
    // At least 12 bytes, 8 of header and 4 of type, must be there before the three words below are
    // read.
    if (length < NET_HEADER_SIZE + 4) {
        // Too short to hold a header and a type word.
        KoPrintDebug("INVALID SIZE");
        NetReportError(NET_ERROR_PACKETLOST, kSourceFile, 2019);
        return;
    }
    const int32_t sequence = NetLoad32(data);
    const int32_t size = NetLoad32(data + 4);
    const int32_t type = NetLoad32(data + 8);
    if (!CheckPacket(type, sequence, size, length)) {
        NetReportError(NET_ERROR_PACKETLOST, kSourceFile, 2019);
        return;
    }
    Dispatch(type, data + NET_HEADER_SIZE);
}

// Accepts a datagram only if type, order and size all fit. Because size must match the table, the
// Dispatch functions can read at fixed offsets without testing lengths again.
int CPrivateNetworkMgr::CheckPacket(int32_t type, int32_t sequence, int32_t size, int32_t length) {
    if (type < 0 || type >= NET_PACKET_TYPE_COUNT) return 0;
    // After number 41 only 42 passes; a repeated 41 or an early 43 counts as a loss. Any number
    // passes after -1, and a disconnect packet passes whatever its number.
    if (!(m_LastSequence == -1 || type == NET_PACKET_DISCONNECT || sequence == m_LastSequence + 1)) {
        KoPrintDebug("PACKET LOST!! %d,%d", m_LastSequence + 1, sequence);
        return 0;
    }
    m_LastSequence = sequence;
    // A ping is 8 bytes in the table, so its size field must say 8 and the whole datagram must be
    // 16 bytes long.
    if (size != kNetPacketSize[type] || length != size + NET_HEADER_SIZE) {
        KoPrintDebug("INVALID SIZE");
        return 0;
    }
    return 1;
}

void CPrivateNetworkMgr::ReportOnce(int32_t type, const char* text) {
    // One bit per type is enough, as CheckPacket lets only types 0 to 23 through.
    const uint32_t bit = 1u << type;
    if (m_ReportedTypes & bit) return;
    m_ReportedTypes |= bit;
    KoPrint("link: packet type %d received; %s\n", type, text);
}

// Each function returns true for the types it owns, so a packet is handled in one place only and
// the last one gets what remains.
void CPrivateNetworkMgr::Dispatch(int32_t type, const uint8_t* packet) {
    if (DispatchLockStep(type, packet)) return;
    if (DispatchCheck(type, packet)) return;
    DispatchGameFlow(type, packet);  // 0, 18 and 19: nothing besides the sequence rule
}

bool CPrivateNetworkMgr::DispatchLockStep(int32_t type, const uint8_t* packet) {
    switch (type) {
        case NET_PACKET_INPUT:
            // Linked is enough, lock-step is not required: a record from a cabinet that entered
            // SynchOn first must be kept while this one is still in SynchWait.
            if (IsLinked()) QueuePeerInput(packet);
            return true;
        case NET_PACKET_EXTRA:
            QueueExtra(NetLoad32(packet + 4), packet + 8);
            return true;
        case NET_PACKET_LEFT_SYNCH:
            m_PeerLeftSynchOn = 1;
            return true;
        case NET_PACKET_IN_SYNCH_WAIT:
            m_PeerInSynchWait = 1;
            return true;
        case NET_PACKET_FRAME:
            m_PeerFrame = NetLoad32(packet + 4);
            return true;
        default:
            return false;
    }
}

bool CPrivateNetworkMgr::DispatchCheck(int32_t type, const uint8_t* packet) {
    switch (type) {
        case NET_PACKET_PING:
            if (!SkipsSending()) AnswerPing(packet);
            return true;
        case NET_PACKET_PONG:
            // Pongs are counted only during the ping step, so late ones do not disturb the figures
            // of a finished check.
            if (m_Stats.subStep == 1) CountPong(packet);
            return true;
        case NET_PACKET_MODE:
            TakeScreenMode(packet);
            return true;
        case NET_PACKET_MODE_REPLY:
            TakeScreenModeReply(packet);
            return true;
        case NET_PACKET_KEEP_ALIVE:
            m_TimeoutCounter = 0;
            return true;
        case NET_PACKET_ASSIGN_REQUEST:
            if (!SkipsSending()) SendGameAssign();
            return true;
        case NET_PACKET_ASSIGN:
            TakeGameAssign(packet);
            return true;
        default:
            return false;
    }
}

void CPrivateNetworkMgr::DispatchGameFlow(int32_t type, const uint8_t* packet) {
    switch (type) {
        case NET_PACKET_SHARED:
            std::memcpy(m_SharedIn, packet, sizeof m_SharedIn);
            m_SharedNew = 1;
            break;
        case NET_PACKET_FLAG_ON:
            m_PeerFlagA = 1;
            break;
        case NET_PACKET_FLAG2:
            m_PeerFlagB = 1;
            break;
        case NET_PACKET_FLAG_OFF:
            m_PeerFlagA = 0;
            break;
        case NET_PACKET_QUEUED:
            if (g_Ring) PutQueued(packet);
            break;
        case NET_PACKET_CREDIT_CHECK:
            // Outside the attract scene the packet is ignored, so a game in progress is not
            // interrupted.
            if (AppGetScene() == ROOT_SCENE_ATTRACT) CheckPeerCredits();
            break;
        case NET_PACKET_ATTRACT_STATE:
            // Receive's buffer is gone after this call, so the pointer passed on leads into the
            // manager's own copy.
            std::memcpy(m_AttractPacket, packet, sizeof m_AttractPacket);
            AdvtsSetLinkState(m_AttractPacket + 4);
            break;
        case NET_PACKET_RIVAL:
            RivalAppearTaskRequest();
            break;
        case NET_PACKET_SORRY_READY:
            m_SorryPeerReady = 1;
            CNetSorryTask::SetPeerReady();
            break;
        default:
            break;
    }
}

// Stores the record under the sender's frame number in queue 1, the other cabinet's queue. Frame 0
// marks a free slot; when none is free the record is dropped.
void CPrivateNetworkMgr::QueuePeerInput(const uint8_t* packet) {
    InputEntry entry;
    entry.type = NET_PACKET_INPUT;
    entry.frame = NetLoad32(packet + 4);
    NetLoadInput(&entry.input, packet + 8);
    for (InputEntry& slot : m_InputQueue[1]) {
        if (slot.frame == 0) {
            slot = entry;
            break;
        }
    }
}

void CPrivateNetworkMgr::AnswerPing(const uint8_t* packet) {
    // Type 12 has a fixed size of 40 bytes, so the whole block is sent although only the type, the
    // echoed number and the cabinet id are filled in.
    uint8_t reply[40] = {};
    NetStore32(reply, NET_PACKET_PONG);
    std::memcpy(reply + 4, packet + 4, 4);
    NetStore32(reply + 8, CBackupMgr::GetCabinetId());
    Send(reply, sizeof reply);
}

// Compares each echoed number with the one after the last. Echoes of 40, 41 and 43 give three
// received and one lost, and 44 is expected next. A gap counts once however wide it is.
void CPrivateNetworkMgr::CountPong(const uint8_t* packet) {
    const int32_t echoed = NetLoad32(packet + 4);
    ++m_Stats.received;
    if (m_NextPing >= 0 && echoed != m_NextPing) ++m_Stats.lost;
    m_NextPing = echoed + 1;
}

void CPrivateNetworkMgr::TakeScreenMode(const uint8_t* packet) {
    const int32_t code = NetLoad32(packet + 4);
    if (code != NetGetScreenModeCode()) {
        // A mode packet also starts the check on a cabinet that is in Off, so a request on one
        // side brings both into it. In WaitCheck it does not; that cabinet needs its own request.
        NetReportError(NET_ERROR_DIFFERENT_RESOLUTION, kSourceFile, 2099);
    } else if (StateId() == NET_STATE_OFF) {
        RequestCheck();
    }
    // Answered even after a mismatch, so that the other cabinet can find the difference too and
    // report it.
    if (!SkipsSending()) SendInt(NET_PACKET_MODE_REPLY, NetGetScreenModeCode());
}

void CPrivateNetworkMgr::TakeScreenModeReply(const uint8_t* packet) {
    const int32_t code = NetLoad32(packet + 4);
    if (code != NetGetScreenModeCode()) {
        // Several mode packets may be under way, so only the first matching reply counts.
        // Resetting sent leaves it counting pings alone.
        NetReportError(NET_ERROR_DIFFERENT_RESOLUTION, kSourceFile, 2117);
    } else if (m_Stats.subStep == 0) {
        m_Stats.subStep = 1;
        m_Stats.sent = 0;
    }
}

void CPrivateNetworkMgr::SendGameAssign() {
    uint8_t reply[12] = {};
    NetStore32(reply, NET_PACKET_ASSIGN);
    GameAssign own;
    CBackupMgr::GetGameAssign(&own);
    std::memcpy(reply + 4, &own, sizeof own);
    Send(reply, sizeof reply);
}

void CPrivateNetworkMgr::TakeGameAssign(const uint8_t* packet) {
    GameAssign peer;
    std::memcpy(&peer, packet + 4, sizeof peer);
    if (!IsValidGameAssign(peer)) {
        // The peer's bytes would become this cabinet's settings.
        ReportOnce(NET_PACKET_ASSIGN, "its game assignment is out of range and was dropped");
        return;
    }
    // The answer is kept for the comparison in WaitGameAssignLoop, whichever role this cabinet
    // has.
    std::memcpy(m_AssignPacket, packet, sizeof m_AssignPacket);
    const int32_t scene = AppGetScene();
    // Settings flow from role 0 to role 1 only, and not during a game: in other scenes the answer
    // is kept for comparison but not adopted.
    if (m_Role == 1 && (scene == ROOT_SCENE_ATTRACT || scene == ROOT_SCENE_NETWORK_CHECK)) {
        CBackupMgr::SetGameAssign(&peer);
    }
}

void CPrivateNetworkMgr::PutQueued(const uint8_t* packet) {
    // At 1,199 stored records the new one is dropped and the old ones stay. The write index wraps
    // from 1,199 to 0.
    if (g_Ring->count >= kRingSlots - 1) {
        KoPrintDebug("PUT QUEUE ERROR");
        return;
    }
    std::memcpy(g_Ring->slots.data() + g_Ring->write * 44, packet, 44);
    g_Ring->write = (g_Ring->write + 1) % kRingSlots;
    ++g_Ring->count;
}

void CPrivateNetworkMgr::CheckPeerCredits() {
    // The other cabinet has left its check screen: without any credit (or in
    // FREE PLAY) this cabinet starts its attract scene again.
    int whole = 0, numerator = 0, denominator = 0;
    CCreditMgr::GetCreditCount(&whole, &numerator, &denominator);
    // A part of a credit counts too: with 0 whole credits and a numerator of 1 the scene is not
    // restarted.
    if ((whole <= 0 && numerator <= 0) || CCreditMgr::IsFreePlay() == 1) AppRequestScene(ROOT_SCENE_ATTRACT);
}

void CPrivateNetworkMgr::SendSimple(int32_t type) {
    uint8_t packet[4];
    NetStore32(packet, type);
    Send(packet, sizeof packet);
}

void CPrivateNetworkMgr::SendInt(int32_t type, int32_t value) {
    uint8_t packet[8];
    NetStore32(packet, type);
    NetStore32(packet + 4, value);
    Send(packet, sizeof packet);
}

// ---------------------------------------------------------------- lock-step

void CPrivateNetworkMgr::ClearLockStepQueues() {
    // All zeros means frame 0, the mark of a free slot, in both queues.
    std::memset(m_InputQueue, 0, sizeof m_InputQueue);
    std::memset(m_ExtraQueue, 0, sizeof m_ExtraQueue);
}

// Files the record under the current frame and, for player 0, sends it to the other cabinet, which
// files it as its player 1. With no free slot it is neither stored nor sent, so the two sides do
// not differ. Outside lock-step m_LocalFrame is 0, which leaves the slot free.
void CPrivateNetworkMgr::SendInput(int32_t player, const SNetInput& input) {
    if (!IsLinked() || player < 0 || player > 1) return;
    for (InputEntry& slot : m_InputQueue[player]) {
        if (slot.frame != 0) continue;
        slot.type = NET_PACKET_INPUT;
        slot.frame = m_LocalFrame;
        slot.input = input;
        if (player == 0) {
            uint8_t packet[28];
            NetStore32(packet, NET_PACKET_INPUT);
            NetStore32(packet + 4, m_LocalFrame);
            NetStoreInput(packet + 8, input);
            Send(packet, sizeof packet);
        }
        return;
    }
}

// Hands out the record stored for exactly the current frame and frees its slot. A record whose
// frame was missed is not matched later and holds its slot until the queues are cleared. Returns 0
// until a frame number from the other cabinet has arrived.
int CPrivateNetworkMgr::TakeInput(int32_t player, SNetInput* input) {
    if (m_PeerFrame <= 0 || player < 0 || player > 1) return 0;
    for (InputEntry& slot : m_InputQueue[player]) {
        if (slot.frame == m_LocalFrame && slot.frame != 0) {
            *input = slot.input;
            slot = InputEntry{};
            return 1;
        }
    }
    return 0;
}

// Serves both the local call and packet type 2, each with its own frame number. As with inputs, a
// full queue drops the block unsent.
void CPrivateNetworkMgr::QueueExtra(int32_t frame, const uint8_t* block) {
    if (!IsLinked()) return;
    for (ExtraEntry& slot : m_ExtraQueue) {
        if (slot.frame != 0) continue;
        slot.type = NET_PACKET_EXTRA;
        slot.frame = frame;
        std::memcpy(slot.block, block, NET_EXTRA_SIZE);
        // Only role 0 sends the block on. Role 1 runs this same function for the packet it
        // receives and must not send it back.
        if (m_Role == 0) {
            uint8_t packet[24];
            NetStore32(packet, NET_PACKET_EXTRA);
            NetStore32(packet + 4, frame);
            std::memcpy(packet + 8, block, NET_EXTRA_SIZE);
            Send(packet, sizeof packet);
        }
        return;
    }
}

int CPrivateNetworkMgr::TakeExtra(uint8_t* block) {
    if (m_PeerFrame <= 0) return 0;
    for (ExtraEntry& slot : m_ExtraQueue) {
        if (slot.frame == m_LocalFrame && slot.frame != 0) {
            std::memcpy(block, slot.block, NET_EXTRA_SIZE);
            slot = ExtraEntry{};
            return 1;
        }
    }
    return 0;
}

void CPrivateNetworkMgr::SendFrame() {
    if (IsSynchOn()) SendInt(NET_PACKET_FRAME, m_LocalFrame);
}

// Holds this cabinet until the other one has reached the same frame. SendFrame must be called for
// the frame first, as its number is what releases the other cabinet; if both waited without
// sending, both would run out of tries.
void CPrivateNetworkMgr::WaitSynch() {
    if (!IsSynchOn()) return;
    const int64_t start = PlatformMonotonicUsec();
    for (int32_t tries = 0; tries < NET_WAIT_SYNCH_TRIES; ++tries) {
        Receive();
        if (m_Serial) m_Serial->Poll();
        // At local frame 57 a received 56 keeps waiting, while 57 or more lets the game go on.
        if (m_PeerFrame >= m_LocalFrame) return;
        // The other cabinet left lock-step in an orderly way, so this one follows without
        // reporting an error.
        if (m_PeerLeftSynchOn) {
            RequestNonSynchOn();
            return;
        }
        // Give the processor away between reads: the wait no longer burns a
        // core, and its length depends less on the processor's speed.
        PlatformLinkYield();
    }
    m_LastWaitGiveUpUsec = PlatformMonotonicUsec() - start;
    KoPrintDebug("link: no frame from the other cabinet after %d tries (%lld us)", NET_WAIT_SYNCH_TRIES,
                 static_cast<long long>(m_LastWaitGiveUpUsec));
    // Lock-step is left first, then the error turns the link off and its pending mark leads to the
    // Error state.
    RequestNonSynchOn();
    NetReportError(NET_ERROR_SYNCH_TIMEOUT, kSourceFile, 1248);
}

// Only stores the block; the next linked Update sends it.
void CPrivateNetworkMgr::SetSharedPacket(const uint8_t* bytes) {
    NetStore32(m_SharedOut, NET_PACKET_SHARED);
    std::memcpy(m_SharedOut + 4, bytes, NET_SHARED_SIZE);
    m_SharedPending = 1;
}

// Gives each received block out once. A newer one overwrites an unread one, so a slow reader gets
// the latest and misses the rest.
int CPrivateNetworkMgr::TakeSharedPacket(uint8_t* bytes) {
    if (!m_SharedNew) return 0;
    std::memcpy(bytes, m_SharedIn + 4, NET_SHARED_SIZE);
    m_SharedNew = 0;
    return 1;
}

// ---------------------------------------------------------------- free functions

void NetUpdate() {
    if (g_Mgr) g_Mgr->Update();
}
int NetIsLinkEnabled() { return g_Mgr ? g_Mgr->m_LinkEnabled : 0; }
int NetIsLinked() { return g_Mgr && g_Mgr->IsLinked() ? 1 : 0; }
int NetIsSynchOn() { return g_Mgr && g_Mgr->IsSynchOn() ? 1 : 0; }
int NetIsChecking() { return g_Mgr && g_Mgr->IsChecking() ? 1 : 0; }
int NetIsWaitGameAssign() { return g_Mgr && g_Mgr->IsWaitGameAssign() ? 1 : 0; }
int NetIsMaster() { return g_Mgr && g_Mgr->m_Role == 0 ? 1 : 0; }
int32_t NetGetRole() { return g_Mgr ? g_Mgr->m_Role : -1; }
int32_t NetGetScreenModeCode() { return CBackupMgr::IsVgaLayout() ? 2 : 1; }
NetStats NetGetStats() { return g_Mgr ? g_Mgr->m_Stats : NetStats{}; }

int NetRequestCheck() {
    if (!g_Mgr) return 0;
    g_Mgr->RequestCheck();
    return 1;
}
int NetRequestSynchWait() { return g_Mgr ? g_Mgr->RequestSynchWait() : 0; }
int NetRequestNonSynchOn() { return g_Mgr ? g_Mgr->RequestNonSynchOn() : 0; }
int NetDisconnect() {
    if (!g_Mgr) return 0;
    g_Mgr->Disconnect();
    return 1;
}
int NetReportError(int32_t code, const char* file, int32_t line) {
    if (!g_Mgr) return 0;
    // Off comes first, so that traffic stops at once while the error itself waits for its delay in
    // Update. Without a manager nothing is recorded.
    g_Mgr->RequestOff();
    g_Mgr->ReportError(code, file, line);
    return 1;
}
int NetEnterError() {
    if (!g_Mgr) return 0;
    g_Mgr->EnterError();
    return 1;
}
// Goes to the Error state within the call instead of after the ten-update delay of an ordinary
// report.
int NetFatal(int32_t code) {
    if (!g_Mgr) return 0;
    NetReportError(code, kSourceFile, 3018);
    return NetEnterError();
}
int32_t NetGetErrorCode() { return g_Mgr ? g_Mgr->m_ErrorCode : 0; }
const char* NetGetErrorFile() { return g_Mgr ? g_Mgr->m_ErrorFile : "None"; }
int32_t NetGetErrorLine() { return g_Mgr ? g_Mgr->m_ErrorLine : 0; }
// Taking the mark also cancels the coming Error state; the code, file and line stay readable.
int NetTakeErrorPending() {
    if (!g_Mgr) return 0;
    const int pending = g_Mgr->m_ErrorPending;
    g_Mgr->m_ErrorPending = 0;
    return pending;
}
int32_t NetGetFrame() { return g_Mgr ? g_Mgr->m_LocalFrame : 0; }
void NetInitStub() {}
void NetNotifyStub() {}
int NetStubZero() { return 0; }

// The result only says that a manager and a record were there; a record dropped for want of a link
// or a free slot also returns 1.
int NetSendInput(int32_t player, const SNetInput* input) {
    if (!g_Mgr || !input) return 0;
    g_Mgr->SendInput(player, *input);
    return 1;
}
int NetTakeInput(int32_t player, SNetInput* input) { return g_Mgr && input ? g_Mgr->TakeInput(player, input) : 0; }
int NetSendExtra(const uint8_t* block) {
    if (!g_Mgr || !block) return 0;
    g_Mgr->QueueExtra(g_Mgr->m_LocalFrame, block);
    return 1;
}
int NetTakeExtra(uint8_t* block) { return g_Mgr && block ? g_Mgr->TakeExtra(block) : 0; }
int NetSendFrame() {
    if (!g_Mgr) return 0;
    g_Mgr->SendFrame();
    return 1;
}
int NetWaitSynch() {
    if (!g_Mgr) return 0;
    g_Mgr->WaitSynch();
    return 1;
}
int NetSetSharedPacket(const uint8_t* bytes) {
    if (!g_Mgr || !bytes) return 0;
    g_Mgr->SetSharedPacket(bytes);
    return 1;
}
int NetTakeSharedPacket(uint8_t* bytes) { return g_Mgr && bytes ? g_Mgr->TakeSharedPacket(bytes) : 0; }

namespace {

// Returns 1 whenever there is a manager, even if no link is up and nothing was sent.
int SendWhenLinked(int32_t type) {
    if (!g_Mgr) return 0;
    if (g_Mgr->IsLinked()) {
        uint8_t packet[4];
        NetStore32(packet, type);
        g_Mgr->Send(packet, sizeof packet);
    }
    return 1;
}

}  // namespace

int NetSendFlagOn() { return SendWhenLinked(NET_PACKET_FLAG_ON); }
int NetSendFlagOff() { return SendWhenLinked(NET_PACKET_FLAG_OFF); }
int NetSendFlag2() { return SendWhenLinked(NET_PACKET_FLAG2); }
int NetIsPeerFlagOn() { return g_Mgr ? g_Mgr->m_PeerFlagA : 0; }
// The other cabinet can also clear this flag with NetSendFlagOff. Flag 2 has no such packet and
// stays set until it is cleared here with NetClearPeerFlag2.
int NetClearPeerFlag() {
    if (!g_Mgr) return 0;
    g_Mgr->m_PeerFlagA = 0;
    return 1;
}
int NetIsPeerFlag2() { return g_Mgr ? g_Mgr->m_PeerFlagB : 0; }
int NetClearPeerFlag2() {
    if (!g_Mgr) return 0;
    g_Mgr->m_PeerFlagB = 0;
    return 1;
}
int NetSendCreditCheck() { return SendWhenLinked(NET_PACKET_CREDIT_CHECK); }
int NetSendType22() { return SendWhenLinked(NET_PACKET_RIVAL); }
int NetSendSorryReady() { return SendWhenLinked(NET_PACKET_SORRY_READY); }
// Reads 16 bytes from attractState, which with the type word make the 20 bytes fixed for type 21.
int NetSendSettings(const uint8_t* attractState) {
    if (!g_Mgr || !attractState) return 0;
    if (g_Mgr->IsLinked()) {
        uint8_t packet[20];
        NetStore32(packet, NET_PACKET_ATTRACT_STATE);
        std::memcpy(packet + 4, attractState, 16);
        g_Mgr->Send(packet, sizeof packet);
    }
    return 1;
}
int NetSendQueued(const uint8_t* records) {
    if (!g_Mgr || !records) return 0;
    if (g_Mgr->m_LinkEnabled && g_Mgr->IsLinked()) {
        uint8_t packet[44];
        NetStore32(packet, NET_PACKET_QUEUED);
        std::memcpy(packet + 4, records, 40);
        g_Mgr->Send(packet, sizeof packet);
    }
    return 1;
}
int NetTakeQueued(uint8_t*) { return 0; }
