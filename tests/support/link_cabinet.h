#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/machine/backup_mgr.h"
#include "platform/link_net.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"

// One cabinet of a linked pair for the net tests: its own run, data and
// state folders, the link settings in its EEPROM (written by a boot of the
// backup manager on the software board), a board.def naming its own and its
// peer's loopback ports, and the link driver program run there.
namespace testkit {

// A free port on loopback for the socket type (bound once, then released).
int32_t FreeLinkPort(int type);

class LinkCabinet {
public:
    LinkCabinet(int cabinetId, int32_t ownPort, int32_t peerPort, PlatformLinkFaultSettings fault = {});

    // Starts the link driver with these options; its output goes to Output().
    bool Start(const std::vector<std::string>& args);
    // True when the driver ended within `ms` with status 0.
    bool Wait(int ms);
    void Kill();
    std::string Output() const { return m_Dirs.Base() + "/driver.txt"; }

    // The settings as a fresh boot reads them back from the EEPROM.
    BackupSettings Reload();

private:
    template <class F>
    void Boot(F&& work);
    void WriteSettings(int cabinetId);

    TempDirs m_Dirs;
    ChildProcess m_Process;
};

}  // namespace testkit
