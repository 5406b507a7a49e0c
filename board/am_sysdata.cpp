/*
 * Holds the table that places each system record in EEPROM or SRAM, and fills records with their
 * default contents in memory. The initializers ignore a null pointer and put
 * AM_SYSDATA_PLACEHOLDER where the checksum belongs; nothing here computes a checksum or touches a
 * device. A separate lookup turns a display type into width and height.
 */
#include "board/am_sysdata.h"

#include <arpa/inet.h>
#include <cstring>

const char amSysDataVersionText[] = "amSysData Ver.0.06 Build:" __DATE__ " " __TIME__;

// Obviously a template: a board that shows it has lost its own record.
const char amSysDataSerialTemplate[17] = "ZZZZ-ZZZ00000000";

namespace {

constexpr AmBackupRecord EepromRecord(uint32_t address, uint32_t size) {
    return AmBackupRecord{&amBackupEepromDevice, address, size, 1, 0, {}};
}

constexpr AmBackupRecord SramRecord(uint32_t address, uint32_t size) {
    return AmBackupRecord{&amBackupSramDevice, address, size, 1, 0, {}};
}

// Distance from the first EEPROM copy to the second: 0x170 is mirrored at 0x370.
constexpr uint32_t EEPROM_MIRROR = 0x200;

// The values are matched by position, so they depend on the field order of AmCreditConfig.
constexpr AmCreditConfig COIN_DEFAULT = {99, 9, 4, 0, 1, 0, 1, 0, {1, 1}, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {}};

// record must not be null; the callers check it. inet_addr returns network order, so the addresses
// are stored without conversion.
void NetworkDefaults(AmSysDataNetworkRecord* record, const char* address) {
    *record = AmSysDataNetworkRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
    // Bit 0 selects DHCP, so the address below is filled in although DHCP is on.
    record->m_Flag = 1;
    record->m_IpAddress = inet_addr(address);
    record->m_SubnetMask = inet_addr("255.255.255.0");
    record->m_Gateway = inet_addr("0.0.0.0");
    record->m_PrimaryDns = inet_addr("0.0.0.0");
    record->m_SecondaryDns = inet_addr("0.0.0.0");
}

}  // namespace

// The first index picks the record, the second its copy, so moving a row changes which record an
// index finds. First EEPROM copies end at 0x180, below the mirror at 0x200, and no ranges overlap.
// The SRAM pair lies 0x80 apart, enough for its 96 bytes.
const AmBackupRecord amSysDataRecordTable[AM_SYSDATA_RECORD_COUNT][2] = {
    {EepromRecord(0x170, 16), EepromRecord(0x170 + EEPROM_MIRROR, 16)},
    {EepromRecord(0x140, 48), EepromRecord(0x140 + EEPROM_MIRROR, 48)},
    {EepromRecord(0x100, 64), EepromRecord(0x100 + EEPROM_MIRROR, 64)},
    {EepromRecord(0x0D0, 32), EepromRecord(0x0D0 + EEPROM_MIRROR, 32)},
    {EepromRecord(0x0B0, 32), EepromRecord(0x0B0 + EEPROM_MIRROR, 32)},
    {EepromRecord(0x0A0, 16), EepromRecord(0x0A0 + EEPROM_MIRROR, 16)},
    {SramRecord(0x4000, 96), SramRecord(0x4080, 96)},
    {EepromRecord(0x000, 32), EepromRecord(0x000 + EEPROM_MIRROR, 32)},
};

void amSysDataInitBoardRecord(AmSysDataBoardRecord* record) {
    if (record == nullptr) return;
    *record = AmSysDataBoardRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
    record->region = AM_SYSDATA_REGION_JP;
    // The length is that of the field, which must not exceed the 17 bytes of the template.
    std::memcpy(record->serial, amSysDataSerialTemplate, sizeof record->serial);
    record->terminator = '\0';
}

void amSysDataInitNetworkRecordMain(AmSysDataNetworkRecord* record) {
    if (record != nullptr) NetworkDefaults(record, "10.0.0.1");
}

// Differs from the main default only in the last number, so two machines using the two defaults do
// not share an address.
void amSysDataInitNetworkRecordSub(AmSysDataNetworkRecord* record) {
    if (record != nullptr) NetworkDefaults(record, "10.0.0.2");
}

void amSysDataInitNetworkRecord(AmSysDataNetworkRecord* record) {
    if (record == nullptr) return;
    *record = AmSysDataNetworkRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
    // DHCP is on and all addresses stay 0, unlike in the main and sub defaults.
    record->m_Flag = 1;
}

void amSysDataInitCoinRecord(AmSysDataCoinRecord* record) {
    if (record == nullptr) return;
    *record = AmSysDataCoinRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
    record->config = COIN_DEFAULT;
}

void amSysDataInitCreditRecord(AmSysDataCreditRecord* record) {
    if (record == nullptr) return;
    *record = AmSysDataCreditRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
    // Clearing alone would leave the third value of each slot at 0; it has to start as 1.
    for (AmCreditPlayer& slot : record->slots) slot = AmCreditPlayer{0, 0, 1, 0, 0};
}

void amSysDataInitInstallRecord(AmSysDataInstallRecord* record) {
    if (record == nullptr) return;
    *record = AmSysDataInstallRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
}

void amSysDataInitSmallRecord(AmSysDataSmallRecord* record) {
    if (record == nullptr) return;
    *record = AmSysDataSmallRecord{};
    record->crc = AM_SYSDATA_PLACEHOLDER;
}

// Writes 16 bytes through an untyped pointer, so the record must be at least that long:
// placeholder, four zero bytes, eight 0xFF bytes.
void amSysDataInitFilledRecord(void* record) {
    if (record == nullptr) return;
    auto* bytes = static_cast<uint8_t*>(record);
    const uint32_t placeholder = AM_SYSDATA_PLACEHOLDER;
    std::memcpy(bytes, &placeholder, 4);
    std::memset(bytes + 4, 0, 4);
    std::memset(bytes + 8, 0xFF, 8);
}

int amSysDataGetResolution(int type, int* width, int* height) {
    if (width == nullptr && height == nullptr) return -1;
    static constexpr int SIZES[8][2] = {{640, 480}, {800, 600},  {1024, 768}, {1280, 1024},
                                        {800, 480}, {1024, 600}, {1280, 768}, {1360, 768}};
    // Types outside 1 to 7 use entry 0: type 3 gives 1280 by 1024, while 8 or -1 gives 640 by 480.
    const int index = type >= 1 && type <= 7 ? type : 0;
    if (width != nullptr) *width = SIZES[index][0];
    if (height != nullptr) *height = SIZES[index][1];
    return 0;
}
