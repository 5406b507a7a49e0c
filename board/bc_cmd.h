#pragma once

#include <cstdint>

// Baseboard command wrappers: firmware information, JVS send, receive and
// sense line, memory and flash reads, flash writes and the flash parameter
// sector (serial, MAC address, network settings).

extern const char bcCmdVersionText[];  // "bcCmd Ver.0.24 Build:" date and time

// Size of the firmware information block copied out by bcCmdGetFirmInfo.
inline constexpr int BC_FIRM_INFO_SIZE = 240;
// Reads the firmware information block (command 0x120) into out (240 bytes);
// the words at bytes 32-43 and 64-75 come back in host order. 1 on success,
// 0 otherwise.
int bcCmdGetFirmInfo(void* out);

// Writes size bytes of a shared buffer to flash (command 0x180), waiting for
// the result; the result, or -1 when it is below 1.
int bcCmdFlashWrite(uint32_t flashAddress, uint32_t buffer, uint32_t size);

// JVS sense line (command 0x210). Returns the request id (-1 when refused);
// the sense value arrives as result value 1 of its acknowledgement.
int bcCmdJvsSense();
// Sends `length` bytes of a shared send buffer on the JVS bus (command
// 0x220) with room for `capacity` reply bytes in the reply buffer. Returns
// the request id (-1 when refused).
int bcCmdJvsSend(uint32_t sendBuffer, uint32_t length, uint32_t replyBuffer, uint32_t capacity);
// One poll of a JVS send: above 0 done (reply buffer and reply length filled),
// 0 pending, below 0 failed; -22 when an output pointer is null.
int bcCmdJvsRecv(int id, uint32_t* replyBuffer, uint32_t* replyLength);

// Reads size bytes of baseboard memory into a shared buffer (command 0xF60);
// the request id.
int bcCmdMemReadReq(uint32_t address, uint32_t buffer, uint32_t size);
// Reads flash through the memory-read command at flash offset + 0xF00000;
// -1 unless offset, buffer and size are multiples of 4, else the request id
// (after a 300 ms settle).
int bcCmdFlashRead(uint32_t flashOffset, uint32_t buffer, uint32_t size);
// One poll of a flash read: as bcWaitAck with a single poll, plus a 300 ms
// settle once the read has completed.
int bcCmdFlashReadPoll(int id);

// Flash parameter sector. GetParam fills 56 bytes: serial (32, NUL-ended)
// at 0, MAC address at 32, two words of each boot block at 40 and 48.
int bcCmdGetParam(void* out);
// Serial text (at most 31 characters) and six-byte MAC address written into
// the sector. 1 on success, 0 on failure.
int bcCmdSetSerial(const char* serial);
int bcCmdSetMacAddress(const uint8_t* mac);
// Network settings: flag word then five words (24 bytes). Get clears out on
// failure. 1 on success, 0 on failure.
int bcCmdGetNetParam(void* out);
int bcCmdSetNetParam(const void* in);

// Firmware commands without a user in this program, whose meaning belongs
// to the baseboard's driver. Each sends its record (the code, then the
// arguments in order) and waits for the result without polling, returning
// the result (-11 when the command was refused). 0x360 and 0x370 sleep
// 300 ms before and after the wait. The 0xE30 to 0xE60 commands return 1
// when the result is above 0, else 0.
int bcCmd110();
int bcCmd360(uint32_t a, uint32_t b, uint32_t c);
int bcCmd370(uint32_t a, uint32_t b, uint32_t c);
int bcCmd410();
int bcCmd430(uint32_t a, uint32_t b);
int bcCmd440();
// Three values, the two words of a pair, one value.
int bcCmd810(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d);
int bcCmd820(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d);
int bcCmd830(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d);
int bcCmd880(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d);
int bcCmd840(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g);
int bcCmd850(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
int bcCmd860(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
int bcCmd870(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
int bcCmdE30();
int bcCmdE40();
int bcCmdE50();
int bcCmdE60();
int bcCmdF10(uint32_t a, uint32_t b);

// Version text of four version bytes (at most 32 characters with the NUL).
void bcFormatVersion(const uint8_t* version, char* text);
