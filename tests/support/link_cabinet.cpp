#include "tests/support/link_cabinet.h"

#include <sys/socket.h>

#include <csignal>

#include "board/am_misc.h"
#include "game/app_launch.h"
#include "game/machine/system_io.h"
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/software_eeprom.h"
#include "tests/support/build_paths.h"
#include "tests/support/software_board.h"
#include "tools/link_packet_writer.h"

namespace testkit {

namespace {

int64_t Now(void* user) { return *static_cast<int64_t*>(user); }
void Sleep(void* user, int64_t usec) { *static_cast<int64_t*>(user) += usec; }

}  // namespace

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
    return m_Process.Start(LinkDriver(), args, m_Dirs.Run(), {}, Output());
}

bool LinkCabinet::Wait(int ms) {
    int status = -1;
    return m_Process.Wait(ms, &status) && status == 0;
}

void LinkCabinet::Kill() { m_Process.Signal(SIGKILL); }

BackupSettings LinkCabinet::Reload() {
    BackupSettings settings{};
    Boot([&] { settings = *CBackupMgr::GetSettings(); });
    return settings;
}

template <class F>
void LinkCabinet::Boot(F&& work) {
    // Start-up and write-cycle sleeps of the board library pass at once.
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
        SoftwareBoard board(m_Dirs.Nvram());
        AppSetSystemUsed(1);
        CSystemIo::Create();
        CSystemIo::StartLib();
        CSystemIo::StartDevices();
        CSystemIo::CheckReady();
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

void LinkCabinet::WriteSettings(int cabinetId) {
    Boot([&] {
        BackupSettings* settings = CBackupMgr::GetSettings();
        settings->communication = 1;
        settings->cabinetId = static_cast<uint8_t>(cabinetId);
        CBackupMgr::RequestSaveSettings();
        CBackupMgr::Save();
    });
}

}  // namespace testkit
