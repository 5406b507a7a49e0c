#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "board/bc_lib.h"
#include "platform/jvs_bus_sim.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

// The baseboard layer over a software board of its own; stopped again and
// the default clock restored after each test.
class BcTest : public testing::Test {
protected:
    void StartBoard(uint32_t driverVersion = 0x01000000, int jvsNodes = 1) {
        m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram(), jvsNodes, driverVersion);
        ASSERT_EQ(bcLibInit(), 1);
        m_Board->Device().ResetCounters();
    }

    void TearDown() override {
        bcLibExit();
        bcSetClock(nullptr);
        m_Board.reset();
    }

    PlatformSoftwareBaseboard& Device() { return m_Board->Device(); }

    // A JVS request packet for the wire (escaped), as the JVS master builds it.
    static std::vector<uint8_t> JvsWire(uint8_t address, const std::vector<uint8_t>& data) {
        return PlatformJvsBusSim::Escape(PlatformJvsBusSim::Frame(address, data));
    }

    testkit::TempDirs m_Dirs;
    std::unique_ptr<testkit::SoftwareBoard> m_Board;
};
