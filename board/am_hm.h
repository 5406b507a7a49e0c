#pragma once

#include <cstdint>

// amHm: the board's hardware monitor (voltages, fan speeds, temperatures),
// read from the kernel's sensor files under "/sys/bus/i2c/devices/0-002e/"
// through the system root (platform/system_paths.h). The module keeps no
// state: init returns 0 and exit does nothing.

extern const char amHmVersionText[];  // "amHm Ver.0.12 Build:" date and time

int amHmInit();
void amHmExit();

// Channels 0-4: "in0_input" to "in4_input", millivolts as volts.
// Channels 5-8: "fan1_input" to "fan4_input", the file's integer.
// Channels 9-11: "temp1_input" to "temp3_input", millidegrees as degrees.
// Each returns 0; -2 for a channel outside its range or a null output; -3
// when the file cannot be opened or its first line (up to 63 characters)
// holds no decimal integer.
int amHmGetVoltage(int channel, float* volts);
int amHmGetFan(int channel, int32_t* speed);
int amHmGetTemperature(int channel, float* degrees);
