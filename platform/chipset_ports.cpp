/*
 * Keeps the installed port backend and supplies two: one built on the processor's port
 * instructions, the other on a map from port number to 32-bit value. In the software one, port
 * calls pass through Access, which counts those made below level 3 but still lets them happen.
 * Switches and output lines are bits in that same map, so port writes and the helper methods see
 * one state.
 */
#include "platform/chipset_ports.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define CHIPSET_HAS_PORT_IO 1
#endif

namespace {

std::atomic<PlatformChipsetPorts*> g_Ports{nullptr};

// Register bits of the eight switch lines, in DIP-byte bit order.
constexpr int kSwitchBits[8] = {2, 3, 4, 7, 8, 9, 10, 11};

#ifdef CHIPSET_HAS_PORT_IO

class RealChipsetPorts : public PlatformChipsetPorts {
public:
    bool SetPrivilege(int level) override { return iopl(level) == 0; }

    bool ReadBridgeConfig(uint8_t config[CHIPSET_BRIDGE_CONFIG_SIZE]) override {
        FILE* file = std::fopen(CHIPSET_BRIDGE_CONFIG_PATH, "rb");
        if (!file) return false;
        // Without the rights for the whole space the kernel gives only its
        // first 64 bytes; the port bases lie beyond them.
        size_t items = std::fread(config, 2, CHIPSET_BRIDGE_CONFIG_SIZE / 2, file);
        std::fclose(file);
        // Items are two bytes, so 128 are needed; a 64-byte read gives 32 and fails.
        return items == CHIPSET_BRIDGE_CONFIG_SIZE / 2;
    }

    uint32_t In32(uint16_t port) override { return inl(port); }
    void Out32(uint16_t port, uint32_t value) override { outl(value, port); }
    void Out8(uint16_t port, uint8_t value) override { outb(value, port); }
};

#endif

}  // namespace

void PlatformSetChipsetPorts(PlatformChipsetPorts* ports) { g_Ports.store(ports); }

PlatformChipsetPorts* PlatformGetChipsetPorts() { return g_Ports.load(); }

std::unique_ptr<PlatformChipsetPorts> PlatformCreateRealChipsetPorts() {
#ifdef CHIPSET_HAS_PORT_IO
    return std::make_unique<RealChipsetPorts>();
#else
    return nullptr;
#endif
}

PlatformSoftwareChipsetPorts::PlatformSoftwareChipsetPorts(uint8_t dipSwitches) {
    // Unwritten ports read all ones, so registers that must start at 0 are set here.
    m_Registers[kGpioUseSelect] = 0;
    m_Registers[kGpioUseSelect2] = 0;
    m_Registers[kPmSelect] = 0;
    m_Registers[kGpioOutputLevel] = 0xFFFFFFFF;
    m_Registers[kGpioSwitchLevel] = 0xFFFFFFFF;
    SetDipSwitches(dipSwitches);
}

bool PlatformSoftwareChipsetPorts::SetPrivilege(int level) {
    if (level < 0 || level > 3) return false;
    // Giving the privilege up (level 0) still succeeds while refusal is on.
    if (level > 0 && m_PrivilegeRefused) return false;
    m_Privilege = level;
    return true;
}

bool PlatformSoftwareChipsetPorts::ReadBridgeConfig(uint8_t config[CHIPSET_BRIDGE_CONFIG_SIZE]) {
    if (m_ConfigMissing) return false;
    std::memset(config, 0, CHIPSET_BRIDGE_CONFIG_SIZE);
    // Vendor and device of an LPC bridge, then the two base registers.
    const uint16_t words[][2] = {{0x00, 0x8086}, {0x02, 0x24C0}, {0x40, kPmBase | 1}, {0x58, kGpioBase | 1}};
    // Values are stored low byte first: 0x1181 puts 0x81 at 0x58 and 0x11 at 0x59.
    for (const auto& [offset, value] : words) {
        config[offset] = static_cast<uint8_t>(value);
        config[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
    return true;
}

void PlatformSoftwareChipsetPorts::Access() {
    if (m_Privilege < 3) ++m_Unprivileged;
}

uint32_t PlatformSoftwareChipsetPorts::In32(uint16_t port) {
    Access();
    return GetRegister(port);
}

void PlatformSoftwareChipsetPorts::Out32(uint16_t port, uint32_t value) {
    Access();
    m_Registers[port] = value;
}

void PlatformSoftwareChipsetPorts::Out8(uint16_t port, uint8_t value) {
    Access();
    // Delay writes are counted but not stored.
    if (port == kDelayPort) {
        ++m_DelayWrites;
        return;
    }
    uint32_t word = GetRegister(port);
    // Only the low byte changes: 0xFFFFFFFF written with 0x12 becomes 0xFFFFFF12.
    m_Registers[port] = (word & ~0xFFu) | value;
}

void PlatformSoftwareChipsetPorts::SetDipSwitches(uint8_t dipSwitches) {
    uint32_t level = GetRegister(kGpioSwitchLevel);
    for (int i = 0; i < 8; ++i) {
        uint32_t bit = 1u << kSwitchBits[i];
        // Other bits of the register are kept. Switch byte 0x09 clears bits 2 and 7, so 0xFFFFFFFF
        // becomes 0xFFFFFF7B.
        level = (dipSwitches & (1u << i)) ? level & ~bit : level | bit;
    }
    m_Registers[kGpioSwitchLevel] = level;
}

uint8_t PlatformSoftwareChipsetPorts::GetOutputLines() const {
    return static_cast<uint8_t>((GetRegister(kGpioOutputLevel) >> 19) & 3);
}

uint32_t PlatformSoftwareChipsetPorts::GetRegister(uint16_t port) const {
    // A lookup with find adds no entry for a port that was merely read.
    auto found = m_Registers.find(port);
    return found == m_Registers.end() ? 0xFFFFFFFFu : found->second;
}
