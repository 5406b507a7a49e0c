#pragma once

#include <cstdint>

#include "board/am_backup.h"
#include "board/am_credit.h"

// amSysData: the table of the board's system records (mirrored backup
// records with a CRC and no identifier, payload from byte 4), the default
// contents of each, and the display resolution types. Every default puts
// the placeholder 0x5555AAAA in word 0, which a record write replaces by
// the CRC. Loading the records at start-up is the board I/O glue's work.

extern const char amSysDataVersionText[];  // "amSysData Ver.0.06 Build:" date and time

inline constexpr uint32_t AM_SYSDATA_PLACEHOLDER = 0x5555AAAA;

// Indices of the record table.
enum AmSysDataRecordIndex {
    AM_SYSDATA_RECORD_RESERVED = 0,      // EEPROM 0x170 / 0x370, 16 bytes; nothing uses it
    AM_SYSDATA_RECORD_INSTALL = 1,       // EEPROM 0x140 / 0x340, 48 bytes
    AM_SYSDATA_RECORD_COIN = 2,          // EEPROM 0x100 / 0x300, 64 bytes
    AM_SYSDATA_RECORD_NETWORK_SUB = 3,   // EEPROM 0x0D0 / 0x2D0, 32 bytes (eth1)
    AM_SYSDATA_RECORD_NETWORK_MAIN = 4,  // EEPROM 0x0B0 / 0x2B0, 32 bytes (eth0)
    AM_SYSDATA_RECORD_SMALL = 5,         // EEPROM 0x0A0 / 0x2A0, 16 bytes
    AM_SYSDATA_RECORD_CREDIT = 6,        // SRAM 0x4000 / 0x4080, 96 bytes
    AM_SYSDATA_RECORD_BOARD = 7,         // EEPROM 0x000 / 0x200, 32 bytes
    AM_SYSDATA_RECORD_COUNT = 8,
};

// The mirrored pairs {primary, mirror}, in index order.
extern const AmBackupRecord amSysDataRecordTable[AM_SYSDATA_RECORD_COUNT][2];

// Board record. Region 0 "JP", 1 "US", 2 "EX"; any other value shows as
// "Unknown" and counts as JP. The serial number is 16 characters: four
// characters, '-', three characters, eight digits (characters are digits or
// upper-case letters other than I and O).
struct AmSysDataBoardRecord {
    uint32_t crc;
    uint8_t reserved[9];
    uint8_t modelType;
    uint8_t region;
    char serial[16];
    char terminator;
};
static_assert(sizeof(AmSysDataBoardRecord) == 32);

inline constexpr uint8_t AM_SYSDATA_REGION_JP = 0;
inline constexpr uint8_t AM_SYSDATA_REGION_US = 1;
inline constexpr uint8_t AM_SYSDATA_REGION_EX = 2;

// Network record (eth0 or eth1). Addresses are IPv4 values in network byte
// order, as inet_addr returns them. Flag bit 0: address by DHCP.
struct AmSysDataNetworkRecord {
    uint32_t crc;
    uint32_t reserved;
    uint32_t m_Flag;
    uint32_t m_IpAddress;
    uint32_t m_SubnetMask;
    uint32_t m_Gateway;
    uint32_t m_PrimaryDns;
    uint32_t m_SecondaryDns;
};
static_assert(sizeof(AmSysDataNetworkRecord) == 32);

// Coin record: the coin configuration at byte 32.
struct AmSysDataCoinRecord {
    uint32_t crc;
    uint8_t reserved[28];
    AmCreditConfig config;
};
static_assert(sizeof(AmSysDataCoinRecord) == 64);

// SRAM credit record: four credit slots at byte 12, bookkeeping at byte 32.
struct AmSysDataCreditRecord {
    uint32_t crc;
    uint8_t reserved[8];
    AmCreditPlayer slots[AM_CREDIT_SLOT_MAX];
    AmCreditBookkeeping bookkeeping;
};
static_assert(sizeof(AmSysDataCreditRecord) == 96);

// Small system record: NETWORK TYPE (0 "MAIN", 1 "MAIN+EXT") at byte 12.
struct AmSysDataSmallRecord {
    uint32_t crc;
    uint8_t reserved[8];
    uint8_t networkType;
    uint8_t reserved2[3];
};
static_assert(sizeof(AmSysDataSmallRecord) == 16);

// Install record: 44 payload bytes that the program only clears.
struct AmSysDataInstallRecord {
    uint32_t crc;
    uint8_t payload[44];
};
static_assert(sizeof(AmSysDataInstallRecord) == 48);

// Default makers; each fills the caller's record and does nothing for null.
// Board: all zero, region JP, the serial template, zero terminator.
void amSysDataInitBoardRecord(AmSysDataBoardRecord* record);
// DHCP flag set, address 10.0.0.1 (main) or 10.0.0.2 (second), mask
// 255.255.255.0, gateway and name servers 0.0.0.0.
void amSysDataInitNetworkRecordMain(AmSysDataNetworkRecord* record);
void amSysDataInitNetworkRecordSub(AmSysDataNetworkRecord* record);
// DHCP flag set, every address zero.
void amSysDataInitNetworkRecord(AmSysDataNetworkRecord* record);
// Configuration {99, 9, 4, 0, 1, 0, 1, 0, 1, 1, 0, 1, costs all 1}.
void amSysDataInitCoinRecord(AmSysDataCoinRecord* record);
// Four slots {0, 0, 1, 0, 0}, bookkeeping zero.
void amSysDataInitCreditRecord(AmSysDataCreditRecord* record);
void amSysDataInitInstallRecord(AmSysDataInstallRecord* record);
void amSysDataInitSmallRecord(AmSysDataSmallRecord* record);
// A 16-byte record: payload bytes 4 to 7 zero, 8 to 15 0xFF.
void amSysDataInitFilledRecord(void* record);

// The serial number of the default board record.
extern const char amSysDataSerialTemplate[17];

// Resolution of a display type: 1 800x600, 2 1024x768, 3 1280x1024,
// 4 800x480, 5 1024x600, 6 1280x768, 7 1360x768, any other 640x480. Fills
// the outputs given; -1 when both are null, else 0.
int amSysDataGetResolution(int type, int* width, int* height);
