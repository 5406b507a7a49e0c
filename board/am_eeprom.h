#pragma once

#include <cstdint>

// amEeprom: driver of the board's 8 KB M24Cxx serial EEPROM, slave 0x57 on
// the I2C bus "/dev/i2c/0", reached with SMBus transfers through the
// installed bus backend (platform/i2c_device.h). Addresses are 16-bit, sent
// high byte first. Setting the address and writing retry for 10 ms on the
// library's monotonic clock (board/am_misc.h), then make one last attempt.
// Main thread only. Diagnostics go to standard error above log level 0.

extern const char amEepromVersionText[];  // "amEeprom Ver.0.04 Build:" date and time

// Result codes (the backup layer's device-level codes).
inline constexpr int AM_EEPROM_ERROR_ARGUMENT = -1;  // null buffer, or the device did not open
inline constexpr int AM_EEPROM_ERROR_START = -2;     // functionality or slave selection failed
inline constexpr int AM_EEPROM_ERROR_SEEK = -3;      // the address could not be set
inline constexpr int AM_EEPROM_ERROR_READ = -4;
inline constexpr int AM_EEPROM_ERROR_WRITE = -5;
inline constexpr int AM_EEPROM_ERROR_SMBUS = -6;  // an SMBus request failed

inline constexpr uint8_t AM_EEPROM_SLAVE_ADDRESS = 0x57;
inline constexpr uint32_t AM_EEPROM_PAGE_SIZE = 16;

// Opens the bus (only a negative descriptor is a failure: -1), reads the
// adapter's functionality, which must offer read byte, write byte data,
// write word data and write I2C block, and selects slave 0x57 (-2 on
// failure, the device closed again). Page writes are used when the adapter
// can also read I2C blocks. Workarounds start as: write delay 0, flush on,
// page writes on. 0 on success.
int amEepromInit();
// Closes the device when open and clears the state; 0.
int amEepromExit();

// "i2csleep": microseconds slept after every good byte or page write;
// "enableflush": flush request before every byte read (its result is
// ignored); "enablepagewrite": page writes on or off. Any other keyword
// prints "amEepromSetWorkaround: Invalid workaround keyword, %s.\n" whatever
// the log level and changes nothing; -1 then, else 0.
int amEepromSetWorkaround(const char* keyword, int value);

// Reads count bytes from address: 0, -1 (null buffer), -3 (address not set,
// nothing read) or -4 (a byte read failed).
int amEepromRead(uint32_t address, void* buffer, uint32_t count);
// Writes count bytes at address, by pages split at 16-byte boundaries when
// page writes are on, else byte by byte. The first failure ends it (-5; -1
// for a null buffer), leaving the bytes before it written.
int amEepromWrite(const void* buffer, uint32_t address, uint32_t count);
// Copies within the EEPROM in steps of at most 256 bytes; the first
// failure's code.
int amEepromCopy(uint32_t fromAddress, uint32_t toAddress, uint32_t count);

// Chip-level operations on a descriptor of the bus.
// Write byte data {address high, address low}: 0 or -3 (retried).
int amEepromM24CxxSetCurrentAddress(int fd, uint32_t address);
// Read byte at the chip's current address, which advances: 0 or -4 (once).
int amEepromM24CxxReadCurrentAddress(int fd, uint8_t* value);
// Sets the address, then reads the byte there: 0, -3 or -4.
int amEepromM24CxxReadRandomAddress(int fd, uint32_t address, uint8_t* value);
// Write word data: command = address high, word = value << 8 | address low,
// so the bus carries address high, address low, value. 0 or -5 (retried).
int amEepromM24CxxWriteByte(int fd, uint32_t address, uint8_t value);
int amEepromM24CxxWriteBytes(int fd, uint32_t address, const uint8_t* data, uint32_t count);
// I2C block write (the older request, size code 6): command = address high,
// block = address low then 1 to 16 data bytes that stay within one 16-byte
// page. 0, -1 for a count that leaves the page, or -5 (retried).
int amEepromM24CxxWritePage(int fd, uint32_t address, const uint8_t* data, uint32_t count);
// Splits at 16-byte boundaries and writes page by page.
int amEepromM24CxxWritePages(int fd, uint32_t address, const uint8_t* data, uint32_t count);

// SMBus transfers, one request each: 0, or -6 when it fails (-1 for a null
// pointer or a bad block length). Block buffers hold up to 32 bytes; block
// reads report the length they got through *count.
int amEepromSmbusReadByte(int fd, uint8_t* value);
int amEepromSmbusWriteByte(int fd, uint8_t value);
int amEepromSmbusReadByteData(int fd, uint8_t command, uint8_t* value);
int amEepromSmbusWriteByteData(int fd, uint8_t command, uint8_t value);
int amEepromSmbusReadWordData(int fd, uint8_t command, uint16_t* value);
int amEepromSmbusWriteWordData(int fd, uint8_t command, uint16_t value);
int amEepromSmbusReadBlockData(int fd, uint8_t command, uint8_t* data, uint32_t* count);
int amEepromSmbusWriteBlockData(int fd, uint8_t command, const uint8_t* data, uint32_t count);
// I2C blocks: no length byte on the bus; the read asks for *count bytes
// (size code 8), the write uses the older request (size code 6).
int amEepromSmbusReadI2cBlockData(int fd, uint8_t command, uint8_t* data, uint32_t* count);
int amEepromSmbusWriteI2cBlockData(int fd, uint8_t command, const uint8_t* data, uint32_t count);

// For tests and the start-up report: the open descriptor (-1 when closed),
// the adapter's functionality bits and the workaround values.
int amEepromGetDescriptor();
unsigned long amEepromGetFunctionality();
int amEepromGetWriteDelay();
int amEepromIsFlushEnabled();
int amEepromIsPageWriteEnabled();

// Diagnostics level (0 at start: silent); returns the old level.
int amEepromSetLogLevel(int level);
