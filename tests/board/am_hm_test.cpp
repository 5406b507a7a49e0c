/*
 * Checks the board sensor readers against text files written below a temporary system root. The
 * tests write what a driver would show in /sys, read it back by channel number and compare the
 * scaled value, such as 12150 giving 12.15. Failures come back as -2 for a bad argument and -3 for
 * a reading that cannot be had.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/am_hm.h"
#include "platform/system_paths.h"
#include "tests/support/temp_dirs.h"

namespace {

class AmHmTest : public testing::Test {
protected:
    // The root has to be the directory Sensor writes under; TearDown sets it back so that later
    // tests do not read these files.
    void SetUp() override { PlatformSetSystemRoot(m_Dirs.Root()); }
    void TearDown() override { PlatformSetSystemRoot("/"); }

    void Sensor(const std::string& name, const std::string& contents) {
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/sys/bus/i2c/devices/0-002e/" + name, contents));
    }

    testkit::TempDirs m_Dirs;
};

TEST_F(AmHmTest, ReadsEachKindInItsUnit) {
    EXPECT_EQ(amHmInit(), 0);
    Sensor("in0_input", "12150\n");
    Sensor("in4_input", "3300");
    Sensor("fan1_input", "2400\n");
    Sensor("fan4_input", "0\n");
    Sensor("temp1_input", "41500\n");
    Sensor("temp3_input", "-2000\n");

    float value = 0;
    int32_t speed = -1;
    EXPECT_EQ(amHmGetVoltage(0, &value), 0);
    EXPECT_FLOAT_EQ(value, 12.15f);
    EXPECT_EQ(amHmGetVoltage(4, &value), 0);
    EXPECT_FLOAT_EQ(value, 3.3f);
    // Channels are numbered through the three kinds: 0 to 4 are in0 to in4, 5 to 8 fan1 to fan4, 9
    // to 11 temp1 to temp3.
    EXPECT_EQ(amHmGetFan(5, &speed), 0);
    EXPECT_EQ(speed, 2400);
    EXPECT_EQ(amHmGetFan(8, &speed), 0);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(amHmGetTemperature(9, &value), 0);
    EXPECT_FLOAT_EQ(value, 41.5f);
    EXPECT_EQ(amHmGetTemperature(11, &value), 0);
    EXPECT_FLOAT_EQ(value, -2.0f);
    amHmExit();
}

TEST_F(AmHmTest, RangesMissingFilesAndBadText) {
    float value = 7;
    int32_t speed = 7;
    // Each reader takes only its own channels.
    EXPECT_EQ(amHmGetVoltage(-1, &value), -2);
    EXPECT_EQ(amHmGetVoltage(5, &value), -2);
    EXPECT_EQ(amHmGetFan(4, &speed), -2);
    EXPECT_EQ(amHmGetFan(9, &speed), -2);
    EXPECT_EQ(amHmGetTemperature(8, &value), -2);
    EXPECT_EQ(amHmGetTemperature(12, &value), -2);
    EXPECT_EQ(amHmGetVoltage(0, nullptr), -2);

    EXPECT_EQ(amHmGetVoltage(1, &value), -3);  // no file
    Sensor("in2_input", "n/a\n");
    EXPECT_EQ(amHmGetVoltage(2, &value), -3);
    Sensor("fan2_input", "");
    EXPECT_EQ(amHmGetFan(6, &speed), -3);
    // Only the first line counts.
    Sensor("temp2_input", "\n25000\n");
    EXPECT_EQ(amHmGetTemperature(10, &value), -3);
    // Both variables still hold 7, so the failed calls wrote nothing.
    EXPECT_FLOAT_EQ(value, 7.0f);
    EXPECT_EQ(speed, 7);
}

}  // namespace
