// Two real games on loopback, each with its own run folder, software board,
// settings (link on, cabinet ids 1 and 2, stored as 0 and 1) and board.def
// ports: both pass the network check and reach the warning screen; a peer
// killed during the check leaves the other on NG with CHECK_TIMEOUT, still
// running; a 4:3 cabinet (a board of region US, which may run 640x480)
// against a wide one ends in DIFFERENT_RESOLUTION on both.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "board/am_misc.h"
#include "board/am_sysdata.h"
#include "game/app_launch.h"
#include "game/app_test_settings.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/system_io.h"
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/link_net.h"
#include "platform/software_eeprom.h"
#include "tests/support/backup_board.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include "tools/link_packet_writer.h"
#include "tests/support/build_paths.h"

namespace {

// The warning screen's first step asks for bank 90, whose file the empty
// data tree of these runs lacks.
constexpr const char* kWarningReached = "of bank 90 could not be read";

int32_t FreePort() {
    const int fd = PlatformLinkSocket(SOCK_DGRAM);
    sockaddr_in address;
    PlatformLinkMakeAddress(&address, "127.0.0.1", 0);
    PlatformLinkBind(fd, &address);
    const int32_t port = PlatformLinkLocalPort(fd);
    PlatformLinkClose(fd);
    return port;
}

class GameCabinet {
public:
    // dipSwitches picks the screen (0x60 1280x768, 0 640x480); a board of
    // region JP refuses 640x480 at start.
    GameCabinet(int storedId, int32_t ownPort, int32_t peerPort, int dipSwitches = 0x60,
                uint8_t region = AM_SYSDATA_REGION_JP) {
        WriteBoardRecord(region);
        WriteSettings(storedId);
        PlatformLinkSettings link;
        link.ownPort = ownPort;
        link.ownAddress = "127.0.0.1";
        link.peerAddress = "127.0.0.1";
        link.peerPort = peerPort;
        // Trace lines show power-on moving on; the waits count the game's
        // frames (its clock lines).
        AppTestSettings test;
        test.trace = true;
        test.frameClock = true;
        testkit::WriteFile(m_Dirs.Nvram() + "/board.def", ToolLinkBoardDef(link, dipSwitches, m_Dirs.Root(), &test));
        // Power-on stops without the character status data.
        ToolMakeSampleCsd(m_Dirs.Fs());
    }
    bool Start() {
        // The checks read the games' logs: no picture is drawn.
        return m_Process.Start(testkit::GameExecutable(), {}, m_Dirs.Run(),
                               testkit::PictureEnv(testkit::Picture::kUnread), m_Dirs.Base() + "/game.log");
    }
    std::string Log() const {
        std::string text;
        testkit::ReadFile(m_Dirs.Base() + "/game.log", &text);
        return text;
    }
    bool Holds(const char* text) const { return Log().find(text) != std::string::npos; }
    long Frame() const { return testkit::GameClock(m_Dirs.Base() + "/game.log"); }
    // Waits until `done` holds, for at most `frames` of the game's clock.
    bool WaitFrames(const std::function<bool()>& done, long frames) {
        return testkit::WaitFrames(
            done, [this] { return Frame(); }, frames);
    }
    bool WaitFor(const char* text, long frames) {
        return WaitFrames([this, text] { return Holds(text); }, frames);
    }
    // The game runs on for `frames`.
    void LetFramesPass(long frames) {
        const long from = Frame();
        WaitFrames([&] { return from >= 0 && Frame() - from >= frames; }, -1);
    }
    // Waits for the text while either cabinet's log grows (power-on and the
    // network check, however long a slow machine takes for them).
    bool WaitWhileMoving(const char* text, const GameCabinet& other) {
        return testkit::WaitWhileMoving([this, text] { return Holds(text); },
                                        [this, &other] { return LogSize() + other.LogSize(); });
    }
    size_t LogSize() const { return testkit::FileSize(m_Dirs.Base() + "/game.log"); }
    bool IsRunning() { return m_Process.IsRunning(); }
    void Kill() { m_Process.Signal(SIGKILL); }
    // SIGTERM and a clean exit.
    bool Stop() {
        int status = -1;
        return m_Process.Signal(SIGTERM) && m_Process.WaitToEnd(&status) && status == 0;
    }

private:
    static int64_t Now(void* user) { return *static_cast<int64_t*>(user); }
    static void Sleep(void* user, int64_t usec) { *static_cast<int64_t*>(user) += usec; }

    // The board record first: the game's settings follow the board's region.
    void WriteBoardRecord(uint8_t region) {
        backuptest::StepClock clock;
        clock.Install();
        backuptest::BackupBoard board(m_Dirs.Nvram());
        EXPECT_TRUE(board.Ready());
        EXPECT_TRUE(board.StoreBoardRecord(region));
    }

    // The settings written through the board's EEPROM as the test mode would.
    void WriteSettings(int storedId) {
        int64_t clock = 1000000;
        AmMiscClock boardClock{Now, Sleep, &clock};
        amMiscSetClock(&boardClock);
        PlatformSoftwareChipsetPorts ports(0x60);
        PlatformSetChipsetPorts(&ports);
        PlatformSoftwareEepromSettings eepromSettings;
        eepromSettings.imagePath = m_Dirs.Nvram() + "/eeprom.bin";
        PlatformSoftwareEeprom eeprom(eepromSettings);
        PlatformSetI2cDevice(&eeprom);
        {
            testkit::SoftwareBoard board(m_Dirs.Nvram());
            AppSetSystemUsed(1);
            CSystemIo::Create();
            CSystemIo::StartLib();
            CSystemIo::StartDevices();
            CSystemIo::CheckReady();
            CBackupMgr::Create(1280, 768);
            CBackupMgr::Load();
            BackupSettings* settings = CBackupMgr::GetSettings();
            settings->communication = 1;
            settings->cabinetId = static_cast<uint8_t>(storedId);
            CBackupMgr::RequestSaveSettings();
            CBackupMgr::Save();
            CBackupMgr::Destroy();
            CSystemIo::Destroy();
            AppSetSystemReady(0);
            AppSetSystemUsed(0);
        }
        PlatformSetI2cDevice(nullptr);
        PlatformSetChipsetPorts(nullptr);
        amMiscSetClock(nullptr);
    }

    testkit::TempDirs m_Dirs;
    testkit::ChildProcess m_Process;
};

struct Pair {
    std::unique_ptr<GameCabinet> a, b;
};

// Cabinet a with the given screen and region, b wide in region JP.
Pair MakePair(int dipSwitchesA = 0x60, uint8_t regionA = AM_SYSDATA_REGION_JP) {
    const int32_t pa = FreePort();
    int32_t pb = FreePort();
    while (pb == pa) pb = FreePort();
    return {std::make_unique<GameCabinet>(0, pa, pb, dipSwitchesA, regionA), std::make_unique<GameCabinet>(1, pb, pa)};
}

TEST(LinkGamesTest, BothGamesPassTheCheckAndReachTheWarningScreen) {
    Pair pair = MakePair();
    ASSERT_TRUE(pair.a->Start());
    ASSERT_TRUE(pair.b->Start());
    for (GameCabinet* cabinet : {pair.a.get(), pair.b.get()}) {
        EXPECT_TRUE(cabinet->WaitWhileMoving(kWarningReached, cabinet == pair.a.get() ? *pair.b : *pair.a))
            << cabinet->Log();
        EXPECT_TRUE(cabinet->Holds("network check: OK")) << cabinet->Log();
        EXPECT_FALSE(cabinet->Holds("network check: NG")) << cabinet->Log();
    }
    EXPECT_TRUE(pair.a->Stop()) << pair.a->Log();
    EXPECT_TRUE(pair.b->Stop()) << pair.b->Log();
}

TEST(LinkGamesTest, PeerKilledDuringTheCheckLeavesNgWithCheckTimeout) {
    Pair pair = MakePair();
    ASSERT_TRUE(pair.a->Start());
    ASSERT_TRUE(pair.b->Start());
    // The settings lines end the power-on step: the check starts next.
    ASSERT_TRUE(pair.b->WaitWhileMoving("CABINETID", *pair.a)) << pair.b->Log();
    pair.b->Kill();
    ASSERT_TRUE(pair.a->WaitFor("network check: NG", 60 * testkit::kGameSecond)) << pair.a->Log();
    EXPECT_TRUE(pair.a->Holds("network check: NG, ERROR 6381 CHECK_TIMEOUT")) << pair.a->Log();
    EXPECT_FALSE(pair.a->Holds("network check: OK"));
    // It stays on NG, running.
    pair.a->LetFramesPass(testkit::kGameSecond);
    EXPECT_TRUE(pair.a->IsRunning());
    EXPECT_FALSE(pair.a->Holds(kWarningReached));
    EXPECT_TRUE(pair.a->Stop()) << pair.a->Log();
}

// The first cabinet in its check sends its screen-mode code; the other
// reports DIFFERENT_RESOLUTION, replies with its own code (which gives the
// first the same error on its check screen) and, unless its own check
// screen takes the error within 10 frames, enters the network error screen.
TEST(LinkGamesTest, AFourThreeCabinetAgainstAWideOneEndsInDifferentResolution) {
    Pair pair = MakePair(0x00, AM_SYSDATA_REGION_US);
    ASSERT_TRUE(pair.a->Start());
    ASSERT_TRUE(pair.b->Start());
    const char* kNg = "network check: NG, ERROR 6383 DIFFERENT_RESOLUTION";
    const char* kErrorScreen = "network error screen: ERROR 6383 DIFFERENT_RESOLUTION";
    int onNg = 0;
    for (GameCabinet* cabinet : {pair.a.get(), pair.b.get()}) {
        ASSERT_TRUE(cabinet->WaitFrames(
            [cabinet] { return cabinet->Holds("network check: NG") || cabinet->Holds("network error screen"); },
            60 * testkit::kGameSecond))
            << cabinet->Log();
        EXPECT_TRUE(cabinet->Holds(kNg) || cabinet->Holds(kErrorScreen)) << cabinet->Log();
        EXPECT_FALSE(cabinet->Holds("network check: OK")) << cabinet->Log();
        onNg += cabinet->Holds(kNg) ? 1 : 0;
    }
    EXPECT_GE(onNg, 1);
    // The 4:3 cabinet passed the board's status check: no JVS error scene.
    EXPECT_FALSE(pair.a->Holds("JVS_ERROR")) << pair.a->Log();
    // Both stay where they are, running.
    pair.a->LetFramesPass(testkit::kGameSecond);
    for (GameCabinet* cabinet : {pair.a.get(), pair.b.get()}) {
        EXPECT_TRUE(cabinet->IsRunning());
        EXPECT_FALSE(cabinet->Holds(kWarningReached)) << cabinet->Log();
    }
    EXPECT_TRUE(pair.a->Stop()) << pair.a->Log();
    EXPECT_TRUE(pair.b->Stop()) << pair.b->Log();
}

}  // namespace
