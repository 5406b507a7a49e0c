// Fuzz target of the link manager's receiver: a script of records
// {u8 op, u16 length (little-endian), bytes}: op 0 hands the bytes over as
// one datagram read from the transport, 1 runs a link update (the states'
// loops), 2 requests the check, 3 SynchWait, 4 NonSynchOn, 5 disconnects.
// The cabinet is set to NETWORK on the serial transport whose device does
// not exist: the link is enabled, nothing is opened, and what it sends stays
// in the unwritten batch.
#include <cstddef>
#include <cstdint>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        KoDebugSetOutput(0);
        AppSetSystemUsed(0);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        PlatformLinkSettings link;
        link.serialPath1 = "";
        NetSetLinkSettings(link);
        return true;
    }();
    (void)setUp;
    BackupSettings* settings = CBackupMgr::GetSettings();
    settings->communication = 1;
    settings->cabinetId = static_cast<uint8_t>(size & 1);
    CNetLinkData::Create();
    CPrivateNetworkMgr::Create(NET_TRANSPORT_SERIAL);
    CPrivateNetworkMgr* mgr = CPrivateNetworkMgr::Get();
    mgr->Update();  // Ready: enabled; the port does not open

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t op = data[at];
        size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
        at += 3;
        if (length > size - at) length = size - at;
        switch (op % 6) {
            case 0:
                // The transport never hands over more than 999 bytes.
                mgr->HandleDatagram(data + at, static_cast<int32_t>(length > 999 ? 999 : length));
                break;
            case 1:
                CNetLinkData::TakeInputs();
                mgr->Update();
                CNetLinkData::SendInputs();
                break;
            case 2:
                NetRequestCheck();
                break;
            case 3:
                NetRequestSynchWait();
                break;
            case 4:
                NetRequestNonSynchOn();
                break;
            default:
                NetDisconnect();
                break;
        }
        at += length;
    }
    CPrivateNetworkMgr::Destroy();
    CNetLinkData::Destroy();
    return 0;
}
