#pragma once

// A board with both kinds of backup memory for the backup, EEPROM, system
// record and power-cut tests: the software baseboard (SRAM file) and the
// software EEPROM (image file) in one state folder, the baseboard layer,
// the EEPROM driver and the backup module started.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_eeprom.h"
#include "board/am_misc.h"
#include "board/am_sysdata.h"
#include "board/bc_lib.h"
#include "platform/software_eeprom.h"
#include "tests/support/software_board.h"

namespace backuptest {

// A clock for the board library and the EEPROM's write cycle: every reading
// moves it on by `step` microseconds and a sleep by its length, so retry
// loops run a known number of times without waiting.
struct StepClock {
    int64_t now = 1000000;
    int64_t step = 0;
    int64_t slept = 0;

    static int64_t Now(void* user) {
        auto* clock = static_cast<StepClock*>(user);
        clock->now += clock->step;
        return clock->now;
    }
    static int64_t Peek(void* user) { return static_cast<StepClock*>(user)->now; }
    static void Sleep(void* user, int64_t usec) {
        auto* clock = static_cast<StepClock*>(user);
        clock->now += usec;
        clock->slept += usec;
    }
    void Install() {
        AmMiscClock clock = {Now, Sleep, this};
        amMiscSetClock(&clock);
    }
};

inline std::string EepromPath(const std::string& nvram) { return nvram + "/eeprom.bin"; }

inline PlatformSoftwareEepromSettings EepromSettings(const std::string& nvram) {
    PlatformSoftwareEepromSettings settings;
    settings.imagePath = EepromPath(nvram);
    return settings;
}

class BackupBoard {
public:
    explicit BackupBoard(const std::string& nvram) : BackupBoard(nvram, EepromSettings(nvram)) {}
    // writeBehind: the SRAM file is written through a writer thread (the
    // EEPROM's follows its own settings).
    BackupBoard(const std::string& nvram, const PlatformSoftwareEepromSettings& eeprom, bool writeBehind = false)
        : m_Board(nvram, 1, 0x01000000, writeBehind), m_Eeprom(eeprom), m_Previous(PlatformGetI2cDevice()) {
        PlatformSetI2cDevice(&m_Eeprom);
        m_BcResult = bcLibInit();
        m_EepromResult = amEepromInit();
        amBackupInit();
    }
    ~BackupBoard() {
        amBackupExit();
        amEepromExit();
        bcLibExit();
        PlatformSetI2cDevice(m_Previous);
        amMiscSetClock(nullptr);
    }
    BackupBoard(const BackupBoard&) = delete;
    BackupBoard& operator=(const BackupBoard&) = delete;

    bool Ready() const { return m_BcResult == 1 && m_EepromResult == 0; }
    testkit::SoftwareBoard& Board() { return m_Board; }
    PlatformSoftwareEeprom& Eeprom() { return m_Eeprom; }

    // Stores the board record as a board of that region holds it from the
    // factory (the defaults with the region), both copies; false when the
    // write fails.
    bool StoreBoardRecord(uint8_t region) {
        AmSysDataBoardRecord record;
        amSysDataInitBoardRecord(&record);
        record.region = region;
        return amBackupRecordWriteDup(&record, amSysDataRecordTable[AM_SYSDATA_RECORD_BOARD]) == 0;
    }

    // Bytes of a device as it holds them now.
    std::vector<uint8_t> Bytes(const AmBackupDevice* device, uint32_t address, uint32_t size) {
        std::vector<uint8_t> image = device == &amBackupSramDevice ? m_Board.SramImage() : m_Eeprom.GetImage();
        if (image.size() < address + size) return {};
        return std::vector<uint8_t>(image.begin() + address, image.begin() + address + size);
    }
    bool Poke(const AmBackupDevice* device, uint32_t address, const std::vector<uint8_t>& bytes) {
        if (device == &amBackupSramDevice) return m_Board.PokeSram(address, bytes);
        return m_Eeprom.SetBytes(address, bytes.data(), bytes.size());
    }
    // Torn writes: the device's writes stop after `bytes` more bytes.
    void SetWriteFault(const AmBackupDevice* device, int64_t bytes) {
        if (device == &amBackupSramDevice) {
            m_Board.SetSramWriteFault(bytes);
        } else {
            m_Eeprom.SetWriteFault(bytes);
        }
    }

private:
    testkit::SoftwareBoard m_Board;
    PlatformSoftwareEeprom m_Eeprom;
    PlatformI2cDevice* m_Previous;
    int m_BcResult = 0;
    int m_EepromResult = 0;
};

// A record image in 4-byte aligned memory, as the SRAM copies need.
class Image {
public:
    explicit Image(size_t size, uint8_t fill = 0) : m_Words((size + 3) / 4), m_Size(size) {
        std::memset(m_Words.data(), fill, m_Words.size() * 4);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(m_Words.data()); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_Words.data()); }
    size_t size() const { return m_Size; }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data(), data() + m_Size); }
    void Set(const std::vector<uint8_t>& bytes) { std::memcpy(data(), bytes.data(), bytes.size()); }
    uint8_t& operator[](size_t i) { return data()[i]; }

private:
    std::vector<uint32_t> m_Words;
    size_t m_Size;
};

// An independent bitwise CRC of the records' kind (reflected 0xEDB88320,
// start 0xFFFFFFFF, no final inversion), to check the module against.
inline uint32_t ReferenceCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

}  // namespace backuptest
