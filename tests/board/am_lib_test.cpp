/*
 * Runs the board library and its DIP-switch layer against simulated chipset ports, so registers
 * can be set and inspected without hardware. The fixture installs the port backend before each
 * test and removes it afterwards. Calls follow one order: amLibInit gains the port privilege and
 * reads the register bases, amDipswInit selects the lines, and the exits undo this in reverse.
 * Both layers keep state outside the fixture, so one left started would carry over into the next
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/am_dipsw.h"
#include "board/am_lib.h"
#include "platform/chipset_ports.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

namespace {

using Ports = PlatformSoftwareChipsetPorts;

// With these options amLibInit takes the privilege and reads the bases but leaves out the
// baseboard layer; a null options pointer brings that layer in.
constexpr AmLibOptions kPortsOnly = {0, 1, 0};

class AmLibTest : public testing::Test {
protected:
    void SetUp() override { PlatformSetChipsetPorts(&m_Ports); }
    void TearDown() override {
        // The switch layer writes its selection bits back through the ports, so it must end before
        // amLibExit gives up the privilege and before the backend is removed. If a test has
        // already ended it, this call just returns -1.
        amDipswExit();
        amLibExit();
        amLibSetLogLevel(0);
        PlatformSetChipsetPorts(nullptr);
        // Nothing touched a port without the rights.
        EXPECT_EQ(m_Ports.GetUnprivilegedAccesses(), 0);
    }

    Ports m_Ports;
};

TEST_F(AmLibTest, StartReadsBasesAndStopGivesUpPorts) {
    EXPECT_EQ(amLibInit(&kPortsOnly), 0);
    EXPECT_EQ(m_Ports.GetPrivilege(), 3);
    EXPECT_EQ(amLibIsStarted(), 1);
    EXPECT_EQ(amLibIsBaseRead(), 1);
    // The configuration words carry the I/O-space bit 0, which is dropped.
    EXPECT_EQ(amLibGetGpioBase(), Ports::kGpioBase);
    EXPECT_EQ(amLibGetPmBase(), Ports::kPmBase);
    EXPECT_EQ(amLibIsReady(), 0);  // no baseboard layer asked for

    EXPECT_EQ(amLibExit(), 0);
    EXPECT_EQ(m_Ports.GetPrivilege(), 0);
    EXPECT_EQ(amLibIsStarted(), 0);
    EXPECT_EQ(amLibIsBaseRead(), 0);
}

TEST_F(AmLibTest, RefusedPrivilegeOrMissingBridgeLeaveTheSwitchesUnread) {
    amLibSetLogLevel(1);
    m_Ports.SetPrivilegeRefused(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amLibInit(nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "amLibInit: iopl ng.\n");
    EXPECT_EQ(amLibIsStarted(), 1);  // started, but neither bases nor baseboard
    EXPECT_EQ(amLibIsReady(), 0);
    EXPECT_EQ(amDipswInit(), -1);
    uint8_t dip = 0x55;
    EXPECT_EQ(amDipswGetData(&dip), -1);
    EXPECT_EQ(dip, 0x55);

    m_Ports.SetPrivilegeRefused(false);
    m_Ports.SetBridgeConfigMissing(true);
    testing::internal::CaptureStderr();
    // The library still counts as started from the refused call, and amLibInit runs its steps
    // again without an exit in between. A missing bridge costs only the bases: the call returns 0,
    // and the failure shows in amLibIsBaseRead and amDipswInit.
    EXPECT_EQ(amLibInit(&kPortsOnly), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "amLibInit: cannot open /proc/bus/pci/00/1f.0\n");
    EXPECT_EQ(amLibIsBaseRead(), 0);
    EXPECT_EQ(amDipswInit(), -1);

    // Silent at the starting log level.
    amLibSetLogLevel(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amLibInit(&kPortsOnly), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // With no backend installed the privilege counts as refused.
    PlatformSetChipsetPorts(nullptr);
    EXPECT_EQ(amLibInit(nullptr), -1);
}

TEST_F(AmLibTest, BaseboardLayerMakesTheLibraryReady) {
    testkit::TempDirs dirs;
    {
        // The board lives only in this scope, so the second amLibInit below finds no baseboard.
        testkit::SoftwareBoard board(dirs.Nvram(), 0);
        EXPECT_EQ(amLibInit(nullptr), 0);
        EXPECT_EQ(amLibIsReady(), 1);
        EXPECT_EQ(amLibExit(), 0);
        EXPECT_EQ(amLibIsReady(), 0);
    }
    // No baseboard: started, not ready.
    amLibSetLogLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amLibInit(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "amLibInit: bcLibInit ng.\n");
    EXPECT_EQ(amLibIsStarted(), 1);
    EXPECT_EQ(amLibIsReady(), 0);
}

TEST_F(AmLibTest, DipByteReadsThroughInvertedSwitchLines) {
    ASSERT_EQ(amLibInit(&kPortsOnly), 0);
    ASSERT_EQ(amDipswInit(), 0);
    struct Case {
        uint32_t level;
        uint8_t byte;
    };
    // The switch lines are bits 2 to 4 and 7 to 11, mask 0xF9C, packed in that order into bits 0
    // to 7 and inverted. In 0xFFFFF9FF bits 9 and 10 are low, which sets byte bits 5 and 6, or
    // 0x60.
    const Case cases[] = {
        {0xFFFFF063, 0xFF},                      // every switch line low
        {0xFFFFFFFF, 0x00}, {0xFFFFFFFB, 0x01},  // bit 2: board TEST
        {0xFFFFFFF7, 0x02},                      // bit 3: board SERVICE
        {0xFFFFFFEF, 0x04}, {0xFFFFFF7F, 0x08}, {0xFFFFFEFF, 0x10}, {0xFFFFFDFF, 0x20},
        {0xFFFFFBFF, 0x40}, {0xFFFFF7FF, 0x80}, {0x00000F9C, 0x00},  // the other bits do not count
        {0xFFFFF9FF, 0x60},
    };
    for (const Case& c : cases) {
        m_Ports.SetRegister(Ports::kGpioSwitchLevel, c.level);
        // 0xAA is not an expected result, so a call that wrote nothing would fail.
        uint8_t dip = 0xAA;
        EXPECT_EQ(amDipswGetData(&dip), 0);
        EXPECT_EQ(dip, c.byte) << std::hex << c.level;
    }
    for (int byte = 0; byte < 256; ++byte) {
        m_Ports.SetDipSwitches(static_cast<uint8_t>(byte));
        uint8_t dip = 0;
        ASSERT_EQ(amDipswGetData(&dip), 0);
        EXPECT_EQ(dip, byte);
    }
    EXPECT_EQ(amDipswGetData(nullptr), -2);
}

TEST_F(AmLibTest, StartSelectsLinesAndStopRestoresOnlyThoseBits) {
    m_Ports.SetRegister(Ports::kGpioUseSelect, 0x00100001);   // line 20 already selected
    m_Ports.SetRegister(Ports::kGpioUseSelect2, 0x80000004);  // one switch line already selected
    m_Ports.SetRegister(Ports::kPmSelect, 0x00000000);
    ASSERT_EQ(amLibInit(&kPortsOnly), 0);
    int delays = m_Ports.GetDelayWrites();
    ASSERT_EQ(amDipswInit(), 0);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kGpioUseSelect), 0x00180001u);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kGpioUseSelect2), 0x80000F9Cu);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kPmSelect), 0x00000F9Cu);
    // Three reads and three writes, each followed by the delay byte.
    EXPECT_EQ(m_Ports.GetDelayWrites() - delays, 6);

    // Others change unrelated bits meanwhile; those stay as they are.
    m_Ports.SetRegister(Ports::kGpioUseSelect, 0x00180003);
    m_Ports.SetRegister(Ports::kPmSelect, 0x40000F9C);
    EXPECT_EQ(amDipswExit(), 0);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kGpioUseSelect), 0x00100003u);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kGpioUseSelect2), 0x80000004u);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kPmSelect), 0x40000000u);

    // Ended: no more port use, so nothing can touch them after amLibExit.
    EXPECT_EQ(amDipswExit(), -1);
    uint8_t dip;
    EXPECT_EQ(amDipswGetData(&dip), -1);
    EXPECT_EQ(amDipswSetOutput(1), -1);
}

TEST_F(AmLibTest, OutputsPullTheirLinesLow) {
    EXPECT_EQ(amDipswSetOutput(1), -1);  // not started
    ASSERT_EQ(amLibInit(&kPortsOnly), 0);
    ASSERT_EQ(amDipswInit(), 0);
    m_Ports.SetRegister(Ports::kGpioOutputLevel, 0x12345678 & ~0x180000u);
    EXPECT_EQ(amDipswSetOutput(1), 0);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kGpioOutputLevel), (0x12345678u & ~0x180000u) | 0x100000u);
    EXPECT_EQ(m_Ports.GetOutputLines(), 0x2);  // line 19 low, line 20 high
    EXPECT_EQ(amDipswSetOutput(2), 0);
    EXPECT_EQ(m_Ports.GetOutputLines(), 0x1);
    EXPECT_EQ(amDipswSetOutput(3), 0);
    EXPECT_EQ(m_Ports.GetOutputLines(), 0x0);
    EXPECT_EQ(amDipswSetOutput(0), 0);
    EXPECT_EQ(m_Ports.GetOutputLines(), 0x3);
    EXPECT_EQ(m_Ports.GetRegister(Ports::kGpioOutputLevel) & ~0x180000u, 0x12345678u & ~0x180000u);
}

}  // namespace
