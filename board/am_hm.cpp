/*
 * Reads voltages, fan speeds and temperatures from the kernel's sensor files. One channel
 * numbering covers all three kinds, and each getter accepts only its own range and maps it to a
 * file name. Every call opens its file anew and no state is kept, so start and exit have nothing
 * to do.
 */
#include "board/am_hm.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system_paths.h"

const char amHmVersionText[] = "amHm Ver.0.12 Build:" __DATE__ " " __TIME__;

namespace {

constexpr char kSensorFolder[] = "/sys/bus/i2c/devices/0-002e/";

// Reads the decimal integer that starts the file's first line.
int ReadSensor(const std::string& name, long* value) {
    std::string path = PlatformSystemPath(kSensorFolder + name);
    if (path.empty()) return -3;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return -3;
    char line[64];
    bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return -3;
    char* end = nullptr;
    *value = std::strtol(line, &end, 10);
    // No digits at the start is a failure; text after the number, such as the newline, is ignored.
    return end == line ? -3 : 0;
}

}  // namespace

int amHmInit() { return 0; }

void amHmExit() {}

int amHmGetVoltage(int channel, float* volts) {
    if (channel < 0 || channel > 4 || !volts) return -2;
    long value;
    int result = ReadSensor("in" + std::to_string(channel) + "_input", &value);
    // The file holds thousandths: 3300 becomes 3.3. On failure *volts is left unchanged.
    if (result == 0) *volts = static_cast<float>(value / 1000.0);
    return result;
}

int amHmGetFan(int channel, int32_t* speed) {
    if (channel < 5 || channel > 8 || !speed) return -2;
    long value;
    // Channels 5 to 8 map to fan1 to fan4.
    int result = ReadSensor("fan" + std::to_string(channel - 4) + "_input", &value);
    if (result == 0) *speed = static_cast<int32_t>(value);
    return result;
}

int amHmGetTemperature(int channel, float* degrees) {
    if (channel < 9 || channel > 11 || !degrees) return -2;
    long value;
    // Channels 9 to 11 map to temp1 to temp3.
    int result = ReadSensor("temp" + std::to_string(channel - 8) + "_input", &value);
    if (result == 0) *degrees = static_cast<float>(value / 1000.0);
    return result;
}
