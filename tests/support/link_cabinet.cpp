/*
 * Sets up and drives linked cabinets for the net tests, each a child process with its own folders
 * and loopback ports. The constructors prepare the backup records and board.def before a child
 * runs; BootBackup writes the records by booting the backup manager inside the test process, and
 * Reload uses it again to read them back. A running LinkGame is followed through its log: Frame
 * takes the clock from it, and the text waits search it from m_Mark onwards, so lines must be
 * waited for in the order the game writes them. Paced games are also held back through leash
 * files.
 */
#include "tests/support/link_cabinet.h"
#include "tests/support/link_frame_gate.h"

#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "board/am_backup.h"
#include "board/am_misc.h"
#include "game/app_launch.h"
#include "game/machine/system_io.h"
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/software_eeprom.h"
#include "board/am_sysdata.h"
#include "tests/support/backup_board.h"
#include "tests/support/build_paths.h"
#include "tests/support/software_board.h"
#include "tools/csd_writer.h"
#include "tools/link_packet_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_tree.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"
#include <X11/keysym.h>

namespace testkit {

namespace {

int64_t Now(void* user) { return *static_cast<int64_t*>(user); }
// Sleeping only moves the counter that Now reads: from 1000000, a sleep of 5000 returns at once
// and Now then gives 1005000.
void Sleep(void* user, int64_t usec) { *static_cast<int64_t*>(user) += usec; }

}  // namespace

// Binding to port 0 makes the system choose the number, which has to be read before the socket is
// closed. Nothing reserves the port afterwards.
int32_t FreeLinkPort(int type) {
    const int fd = PlatformLinkSocket(type);
    sockaddr_in address;
    PlatformLinkMakeAddress(&address, "127.0.0.1", 0);
    PlatformLinkBind(fd, &address);
    const int32_t port = PlatformLinkLocalPort(fd);
    PlatformLinkClose(fd);
    return port;
}

LinkCabinet::LinkCabinet(int cabinetId, int32_t ownPort, int32_t peerPort, PlatformLinkFaultSettings fault) {
    WriteSettings(cabinetId);
    PlatformLinkSettings link;
    link.ownPort = ownPort;
    link.ownAddress = "127.0.0.1";
    link.peerAddress = "127.0.0.1";
    link.peerPort = peerPort;
    link.fault = fault;
    WriteFile(m_Dirs.Nvram() + "/board.def", ToolLinkBoardDef(link, 0x60, m_Dirs.Root()));
}

bool LinkCabinet::Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    if (!m_Gate.empty()) all.insert(all.end(), {"--gate", m_Gate});
    return m_Process.Start(LinkDriver(), all, m_Dirs.Run(), {}, Output());
}

// Both drivers get the same file, in the first cabinet's folder, as slots 0 and 1. Only Start
// passes m_Gate on, so this has to come before it.
bool LinkCabinet::ShareFrames(LinkCabinet& first, LinkCabinet& second) {
    const std::string path = first.m_Dirs.Base() + "/frame_gate";
    if (!LinkFrameGate::Create(path)) return false;
    first.m_Gate = path + ":0";
    second.m_Gate = path + ":1";
    return true;
}

bool LinkCabinet::Wait(int ms) {
    if (ms < 0) ms = std::min(TestTimeLeftMs(), 600000);
    int status = -1;
    return m_Process.Wait(ms, &status) && status == 0;
}

void LinkCabinet::Kill() { m_Process.Signal(SIGKILL); }

BackupSettings LinkCabinet::Reload() {
    BackupSettings settings{};
    // The settings are copied out inside the boot, because the manager they belong to is destroyed
    // before Boot returns.
    Boot([&] { settings = *CBackupMgr::GetSettings(); });
    return settings;
}

namespace {

// Boots the backup manager on the software board of `nvram` and runs work
// on the loaded records; what work changes is saved by it.
template <class F>
void BootBackup(const std::string& nvram, F&& work) {
    // Start-up and write-cycle sleeps of the board library pass at once.
    int64_t clock = 1000000;
    // The clock, the ports and the EEPROM are locals hung into process-wide hooks. They are
    // installed before the boot needs them and taken out at the end, while the objects are still
    // alive, so that no hook points at a dead local.
    AmMiscClock boardClock{Now, Sleep, &clock};
    amMiscSetClock(&boardClock);
    PlatformSoftwareChipsetPorts ports(0x60);
    PlatformSetChipsetPorts(&ports);
    PlatformSoftwareEepromSettings eepromSettings;
    eepromSettings.imagePath = nvram + "/eeprom.bin";
    PlatformSoftwareEeprom eeprom(eepromSettings);
    PlatformSetI2cDevice(&eeprom);
    {
        // The inner scope makes the board go away while the clock, ports and EEPROM are still
        // installed.
        SoftwareBoard board(nvram);
        AppSetSystemUsed(1);
        CSystemIo::Create();
        CSystemIo::StartLib();
        CSystemIo::StartDevices();
        CSystemIo::CheckReady();
        // The backup manager lives inside the life of the system I/O: created after its devices
        // are started, destroyed before it. The work therefore has to finish its saves before it
        // returns.
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        work();
        CBackupMgr::Destroy();
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        AppSetSystemUsed(0);
    }
    PlatformSetI2cDevice(nullptr);
    PlatformSetChipsetPorts(nullptr);
    amMiscSetClock(nullptr);
}

}  // namespace

void EditBoardBackup(const std::string& nvram, const std::function<void()>& work) { BootBackup(nvram, work); }

template <class F>
void LinkCabinet::Boot(F&& work) {
    BootBackup(m_Dirs.Nvram(), work);
}

void LinkCabinet::WriteSettings(int cabinetId) {
    Boot([&] {
        BackupSettings* settings = CBackupMgr::GetSettings();
        settings->communication = 1;
        settings->cabinetId = static_cast<uint8_t>(cabinetId);
        CBackupMgr::RequestSaveSettings();
        CBackupMgr::Save();
    });
}

LinkGame::LinkGame(int storedId, int32_t ownPort, int32_t peerPort, const LinkGameOptions& options) {
    // The board record first: the game's settings follow the board's region.
    {
        backuptest::StepClock clock;
        clock.Install();
        backuptest::BackupBoard board(m_Dirs.Nvram());
        // An early return leaves m_Ready false. On success the scope ends this clock and board
        // before BootBackup sets up its own on the same folder.
        if (!board.Ready() || !board.StoreBoardRecord(AM_SYSDATA_REGION_JP)) return;
    }
    BootBackup(m_Dirs.Nvram(), [&] {
        BackupSettings* settings = CBackupMgr::GetSettings();
        settings->communication = 1;
        settings->cabinetId = static_cast<uint8_t>(storedId);
        settings->operationMode = static_cast<uint8_t>(options.operationMode);
        CBackupMgr::RequestSaveSettings();
        CBackupMgr::Save();
    });
    PlatformLinkSettings link;
    link.ownPort = ownPort;
    link.ownAddress = "127.0.0.1";
    link.peerAddress = "127.0.0.1";
    link.peerPort = peerPort;
    if (!ToolMakeSampleTree(m_Dirs.Base()) || !ToolMakeSampleBanks(m_Dirs.Fs()) || !ToolMakeSampleCsd(m_Dirs.Fs())) {
        return;
    }
    // With an error code given, a failure here throws nothing; the marker written into this folder
    // below decides m_Ready.
    std::error_code error;
    std::filesystem::create_directories(m_Dirs.Root() + "/var/tmp", error);
    // The waits below count the game's frames: its clock line is always on,
    // and each frame is one step of the game however long it took.
    m_Picture = options.picture;
    // A copy of the caller's settings, in which the next three are replaced whatever the caller
    // chose, since the waits and the pacing depend on them.
    AppTestSettings test = options.test;
    test.frameClock = true;
    test.steadyStep = true;
    test.frameLeash = PaceLeashPath();
    m_Ready = WriteFile(m_Dirs.Root() + "/var/tmp/warning", "") &&
              WriteFile(m_Dirs.Nvram() + "/board.def", ToolLinkBoardDef(link, 0x60, m_Dirs.Root(), &test));
}

bool LinkGame::Start(const std::string& display) {
    m_Log.Restart();
    std::vector<std::string> env = PictureEnv(m_Picture);
    env.push_back("DISPLAY=" + display);
    return m_Process.Start(GameExecutable(), {}, m_Dirs.Run(), env, m_Dirs.Base() + "/game.log");
}

LinkGame::Records LinkGame::Reload() const {
    Records records;
    BootBackup(m_Dirs.Nvram(), [&] {
        records.settings = *CBackupMgr::GetSettings();
        CBackupMgr::GetBookkeeping(&records.bookkeeping);
    });
    return records;
}

size_t LinkGame::LogSize() const { return FileSize(m_Dirs.Base() + "/game.log"); }

const std::string& LinkGame::Log() const { return m_Log.Text(); }

long LinkGame::Frame() const {
    const long own = GameClock(m_Dirs.Base() + "/game.log");
    if (m_Partner && own >= 0) PaceWith(own);
    return own;
}

bool LinkGame::PaceTogether(LinkGame& a, LinkGame& b, long slack) {
    const long clockA = GameClock(a.m_Dirs.Base() + "/game.log");
    const long clockB = GameClock(b.m_Dirs.Base() + "/game.log");
    if (clockA < 0 || clockB < 0) return false;
    a.m_Partner = &b, b.m_Partner = &a;
    // Progress is counted from these values, so games started at different times can be compared:
    // clocks of 100 and 130 both count as 0.
    a.m_PacedFrom = clockA, b.m_PacedFrom = clockB;
    a.m_Slack = b.m_Slack = slack;
    a.PaceWith(clockA);
    return true;
}

void LinkGame::PaceWith(long own) const {
    LinkGame& other = *m_Partner;
    if (!other.IsRunning()) {
        // An ended partner makes no more progress, so a leash left in place would stop this game
        // for good at its last limit.
        std::remove(PaceLeashPath().c_str());
        return;
    }
    const long theirs = GameClock(other.m_Dirs.Base() + "/game.log");
    if (theirs < 0) return;
    // The smaller progress sets both limits. With starts of 100 and 130, a slack of 10 and clocks
    // now at 108 and 133, the games have moved 8 and 3 frames, so behind is 3 and the leashes
    // become 113 and 143.
    const long behind = std::min(own - m_PacedFrom, theirs - other.m_PacedFrom);
    WriteLeash(PaceLeashPath(), m_PacedFrom + behind + m_Slack);
    WriteLeash(other.PaceLeashPath(), other.m_PacedFrom + behind + m_Slack);
}

bool LinkGame::Saw(const std::string& text) {
    const size_t found = Log().find(text, m_Mark);
    // The mark moves only on a hit, so a failed look can be repeated once the log has grown, and
    // each occurrence of a text is matched once.
    if (found != std::string::npos) m_Mark = found + text.size();
    return found != std::string::npos;
}

// With Frame as the clock, each reading made for a wait on one game also renews both leashes of a
// paced pair, so the partner moves on without a wait of its own.
bool LinkGame::WaitFrames(const std::function<bool()>& done, long frames, const std::function<void()>& act) {
    return testkit::WaitFrames(
        done, [this] { return Frame(); }, frames, act, [this] { return IsRunning(); });
}

bool LinkGame::WaitFor(const std::string& text, long frames) {
    return WaitFrames([&] { return Saw(text); }, frames);
}

bool LinkGame::Reach(const std::string& line, long frames, const std::function<void()>& act) {
    // The newline keeps "root scene 4" from matching "root scene 40", and a line that is still
    // being written from matching at all.
    const std::string text = "trace " + line + "\n";
    return WaitFrames([&] { return Saw(text); }, frames, act);
}

// For the prefix "game ctrl " the line "trace game ctrl 3" gives "3" in rest. Until a whole line
// is found, neither rest nor the mark changes, so the next look starts from the same place.
bool LinkGame::NextTrace(const std::string& prefix, long frames, std::string* rest) {
    const std::string text = "trace " + prefix;
    return WaitFrames(
        [&] {
            const std::string& log = Log();
            for (size_t found = log.find(text, m_Mark); found != std::string::npos; found = log.find(text, found + 1)) {
                // A match counts only at the start of the log or right after a newline; one inside
                // another line is passed over.
                if (found != 0 && log[found - 1] != '\n') continue;
                const size_t end = log.find('\n', found);
                if (end == std::string::npos) break;  // the line is still being written
                *rest = log.substr(found + text.size(), end - found - text.size());
                m_Mark = end + 1;
                return true;
            }
            return false;
        },
        frames);
}

std::string LinkGame::LastTraceLines(size_t count) const { return testkit::LastTraceLines(Log(), count); }

std::vector<std::string> LinkGame::Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    }
    return lines;
}

std::map<int, std::string> LinkGame::FrameHashes() const {
    std::map<int, std::string> hashes;
    for (const std::string& line : Lines("hash ")) {
        // The search starts at 5, just past "hash ". In "hash 120 9af3" it finds the space at 8,
        // so the key is 120 and the value "9af3"; a line without that second space is skipped.
        const size_t space = line.find(' ', 5);
        if (space == std::string::npos) continue;
        // A frame that is logged twice keeps its later hash.
        hashes[atoi(line.c_str() + 5)] = line.substr(space + 1);
    }
    return hashes;
}

bool LinkGame::Stop() {
    int status = -1;
    return m_Process.Signal(SIGTERM) && m_Process.WaitToEnd(&status) && status == 0;
}

bool LinkGame::ReadCreditRecord(AmSysDataCreditRecord* record) const {
    backuptest::StepClock clock;
    clock.Install();
    backuptest::BackupBoard board(m_Dirs.Nvram());
    if (!board.Ready()) return false;
    // The coin record is read only as a check, and the credit record is copied out after both have
    // read back valid. On false the caller's record is therefore untouched.
    for (int which : {AM_SYSDATA_RECORD_COIN, AM_SYSDATA_RECORD_CREDIT}) {
        backuptest::Image image(256);
        if (amBackupRecordReadDupStrict(amSysDataRecordTable[which], image.data()) != 0) return false;
        if (which == AM_SYSDATA_RECORD_CREDIT) std::memcpy(record, image.data(), sizeof *record);
    }
    return true;
}

LinkGamePair MakeLinkGamePair(const LinkGameOptions& options) { return MakeLinkGamePair(options, options); }

LinkGamePair MakeLinkGamePair(const LinkGameOptions& first, const LinkGameOptions& second) {
    const int32_t pa = FreeLinkPort(SOCK_DGRAM);
    // The first port is already released, so the system may hand out the same number again; the
    // loop draws until the two differ.
    int32_t pb = FreeLinkPort(SOCK_DGRAM);
    while (pb == pa) pb = FreeLinkPort(SOCK_DGRAM);
    // The ports are crossed: each game's own port is the other one's peer port.
    return {std::make_unique<LinkGame>(0, pa, pb, first), std::make_unique<LinkGame>(1, pb, pa, second)};
}

bool LinkDisplays::Start() {
    m_First = ProcessXvfb().DisplayName();
    // The second server points DISPLAY at itself: the first stays this
    // process's display.
    const bool started = m_Second.Start();
    // Done even when the second server failed to start, so that DISPLAY names the first server
    // either way.
    setenv("DISPLAY", m_First.c_str(), 1);
    return started;
}

// The steps depend on their order, as each Reach searches only past the line found by the one
// before. With 2 coins the first one waits for "trace attract credits 2".
std::string CoinStartToModeSelect(LinkGame& game, CabinetInput& input, int coins, long frames) {
    for (int i = 0; i < coins; ++i) input.Press(XK_5);
    if (!game.Reach("attract credits " + std::to_string(coins), frames)) return "the coins counted as credits";
    input.Press(XK_Return);
    if (!game.Reach("root scene 4", frames)) return "START into the game flow";
    // START is pressed again between the looks, so the tutorial is passed however many presses it
    // takes within the frame limit.
    if (!game.Reach("game ctrl 3", frames, [&] { input.Press(XK_Return); })) {
        return "the tutorial passed to the mode select";
    }
    return "";
}

}  // namespace testkit
