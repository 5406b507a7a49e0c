#pragma once

#include <cstdint>
#include <map>
#include <memory>

// The chipset's I/O ports as the board library reaches them: the process's
// I/O privilege level, the LPC bridge's PCI configuration space (where the
// general-purpose I/O and power-management port bases are found) and port
// input and output. The board's DIP switches and two output lines sit on
// general-purpose I/O registers behind these calls.

// Path of the LPC bridge's configuration space on the board.
inline constexpr const char* CHIPSET_BRIDGE_CONFIG_PATH = "/proc/bus/pci/00/1f.0";
inline constexpr int CHIPSET_BRIDGE_CONFIG_SIZE = 256;

class PlatformChipsetPorts {
public:
    virtual ~PlatformChipsetPorts() = default;

    // Sets the process's I/O privilege level (3 to use ports, 0 to give them
    // up); false when refused. Port access needs level 3.
    virtual bool SetPrivilege(int level) = 0;
    // Reads the bridge's 256 configuration bytes; false when the source
    // cannot be opened or holds fewer bytes (config is then undefined).
    virtual bool ReadBridgeConfig(uint8_t config[CHIPSET_BRIDGE_CONFIG_SIZE]) = 0;
    virtual uint32_t In32(uint16_t port) = 0;
    virtual void Out32(uint16_t port, uint32_t value) = 0;
    virtual void Out8(uint16_t port, uint8_t value) = 0;
};

// The backend the board library uses. Nothing is installed at start, and
// then the privilege is refused. The caller (the launch, or a test) installs
// the backend it chose from its settings and keeps it alive while
// installed; null uninstalls.
void PlatformSetChipsetPorts(PlatformChipsetPorts* ports);
PlatformChipsetPorts* PlatformGetChipsetPorts();

// The real backend: iopl, CHIPSET_BRIDGE_CONFIG_PATH and the processor's
// port instructions. Only for a board.def that turns it on, never in tests:
// the file exists on ordinary PCs, whose chipset registers must never be
// written. Null on processors without port instructions.
std::unique_ptr<PlatformChipsetPorts> PlatformCreateRealChipsetPorts();

// The software backend: a register file of 32-bit ports with the board's
// register map. Its bridge configuration holds the port bases below (with
// the I/O-space bit 0 set, as hardware reports them); the switch register
// reads all eight switches off and both output lines high until told
// otherwise. Ports never written read 0xFFFFFFFF, as a floating bus does.
// Not thread-safe (the board library uses ports from the main thread only).
class PlatformSoftwareChipsetPorts : public PlatformChipsetPorts {
public:
    static constexpr uint16_t kGpioBase = 0x1180;
    static constexpr uint16_t kPmBase = 0x1000;
    static constexpr uint16_t kGpioUseSelect = kGpioBase + 0x00;
    static constexpr uint16_t kGpioOutputLevel = kGpioBase + 0x0C;
    static constexpr uint16_t kGpioUseSelect2 = kGpioBase + 0x30;
    static constexpr uint16_t kGpioSwitchLevel = kGpioBase + 0x38;
    static constexpr uint16_t kPmSelect = kPmBase + 0x34;
    static constexpr uint16_t kDelayPort = 0x80;

    // dipSwitches: the DIP-switch byte (bit n set = switch n on).
    explicit PlatformSoftwareChipsetPorts(uint8_t dipSwitches = 0);

    bool SetPrivilege(int level) override;
    bool ReadBridgeConfig(uint8_t config[CHIPSET_BRIDGE_CONFIG_SIZE]) override;
    uint32_t In32(uint16_t port) override;
    void Out32(uint16_t port, uint32_t value) override;
    void Out8(uint16_t port, uint8_t value) override;

    // Switch n on pulls its line low: byte bits 0-7 sit on register bits 2,
    // 3, 4, 7, 8, 9, 10 and 11 of the switch register, inverted.
    void SetDipSwitches(uint8_t dipSwitches);
    // The two output lines' levels: bit 0 line 19, bit 1 line 20 (1 = high).
    uint8_t GetOutputLines() const;

    // Direct register access (no privilege needed), for tests.
    void SetRegister(uint16_t port, uint32_t value) { m_Registers[port] = value; }
    uint32_t GetRegister(uint16_t port) const;
    // Faults: refuse the privilege; make the bridge configuration unreadable.
    void SetPrivilegeRefused(bool refused) { m_PrivilegeRefused = refused; }
    void SetBridgeConfigMissing(bool missing) { m_ConfigMissing = missing; }

    int GetPrivilege() const { return m_Privilege; }
    // Port accesses made without privilege (a real board would fault).
    int GetUnprivilegedAccesses() const { return m_Unprivileged; }
    // Byte writes to the delay port 0x80.
    int GetDelayWrites() const { return m_DelayWrites; }

private:
    void Access();

    std::map<uint16_t, uint32_t> m_Registers;
    int m_Privilege = 0;
    bool m_PrivilegeRefused = false;
    bool m_ConfigMissing = false;
    int m_Unprivileged = 0;
    int m_DelayWrites = 0;
};
