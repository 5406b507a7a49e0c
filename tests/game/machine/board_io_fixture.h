#pragma once

// A whole software board for the board I/O glue and the system I/O object:
// chipset ports (DIP switches), the software baseboard with its JVS nodes
// and SRAM, the software EEPROM, and a library clock that the test steps.
// Frame() runs one frame's board work in the game's order.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "board/am_credit.h"
#include "board/am_misc.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "game/app_launch.h"
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/software_eeprom.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

namespace boardiotest {

// Sleeps advance the clock at once; every reading moves it on by `step`
// (0: time stands still while nothing sleeps).
struct StepClock {
    int64_t now = 1000000;
    int64_t step = 0;

    static int64_t Now(void* user) {
        auto* clock = static_cast<StepClock*>(user);
        clock->now += clock->step;
        return clock->now;
    }
    static void Sleep(void* user, int64_t usec) { static_cast<StepClock*>(user)->now += usec; }
};

// Base: another fixture to run on the board (its set-up runs after the
// board's, its tear-down before).
template <class Base>
class BoardIoFixtureOn : public Base {
protected:
    void SetUp() override {
        PlatformSetChipsetPorts(&m_Ports);
        AmMiscClock clock{StepClock::Now, StepClock::Sleep, &m_Clock};
        amMiscSetClock(&clock);
        PlatformSoftwareEepromSettings eeprom;
        eeprom.imagePath = m_Dirs.Nvram() + "/eeprom.bin";
        m_Eeprom = std::make_unique<PlatformSoftwareEeprom>(eeprom);
        PlatformSetI2cDevice(m_Eeprom.get());
        Base::SetUp();
    }

    void TearDown() override {
        Base::TearDown();
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        AppSetSystemUsed(0);
        amMiscSetClock(nullptr);
        PlatformSetI2cDevice(nullptr);
        m_Board.reset();
        m_Eeprom.reset();
        PlatformSetChipsetPorts(nullptr);
    }

    // A board with `nodes` JVS nodes; description applies to node 0.
    void MakeBoard(int nodes) { m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram(), nodes); }

    // The game's start: system I/O object, library, devices, ready.
    int StartGame(int nodes = 1) {
        if (!m_Board) MakeBoard(nodes);
        AppSetSystemUsed(1);
        CSystemIo::Create();
        EXPECT_EQ(CSystemIo::StartLib(), 2);
        const int result = CSystemIo::StartDevices();
        EXPECT_EQ(CSystemIo::CheckReady(), 1);
        EXPECT_EQ(AppIsSystemReady(), 1);
        return result;
    }

    // One frame of board work as the game does it: the output word joins
    // the first node's request, requests out, replies in.
    void Frame() {
        CSystemIo::Update();
        BoardIoSendAll();
        BoardIoUpdate();
    }

    BoardIoState& State() { return *BoardIoGetState(); }
    JvsNodeRecord& Node(int i) { return BoardIoGetState()->nodes[i]; }
    testkit::SoftwareBoard& Board() { return *m_Board; }

    // Data bytes of the requests sent to `address`, oldest first.
    std::vector<std::vector<uint8_t>> RequestsTo(uint8_t address) {
        std::vector<std::vector<uint8_t>> found;
        for (const testkit::JvsRequest& request : m_Board->Requests()) {
            if (request.address == address) found.push_back(request.data);
        }
        return found;
    }

    testkit::TempDirs m_Dirs;
    PlatformSoftwareChipsetPorts m_Ports;
    StepClock m_Clock;
    std::unique_ptr<PlatformSoftwareEeprom> m_Eeprom;
    std::unique_ptr<testkit::SoftwareBoard> m_Board;
};

class BoardIoFixture : public BoardIoFixtureOn<testing::Test> {};

// The frame request of a node with the default features: switches (1
// player, 2 bytes), 8 analog channels, 2 coin slots.
inline const std::vector<uint8_t> kInputCommands = {0x20, 0x01, 0x02, 0x22, 0x08, 0x21, 0x02};

}  // namespace boardiotest
