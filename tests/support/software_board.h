#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/software_baseboard.h"

namespace testkit {

// One JVS request as a node received it: destination and data bytes
// (between the length byte and the checksum), unescaped.
struct JvsRequest {
    uint8_t address = 0;
    std::vector<uint8_t> data;
};

// A software baseboard installed as the board library's backend for the
// life of the object (the destructor uninstalls it unless another board has
// been installed since). Its SRAM file is
// "sram.bin" in the given folder (a test's TempDirs::Nvram()), written
// through a writer thread when writeBehind is set.
class SoftwareBoard {
public:
    explicit SoftwareBoard(const std::string& nvramDir, int jvsNodes = 1, uint32_t driverVersion = 0x01000000,
                           bool writeBehind = false);
    ~SoftwareBoard();
    SoftwareBoard(const SoftwareBoard&) = delete;
    SoftwareBoard& operator=(const SoftwareBoard&) = delete;

    PlatformSoftwareBaseboard& Device() { return m_Device; }
    PlatformJvsBusSim& Bus() { return m_Device.JvsBus(); }
    const std::string& SramPath() const { return m_SramPath; }

    // Inputs of node `node` (0 = nearest the board, the player-1 node).
    void SetInputs(int node, const PlatformJvsNodeInputs& inputs) { Bus().SetInputs(node, inputs); }
    PlatformJvsNodeInputs GetInputs(int node) { return Bus().GetInputs(node); }
    std::vector<uint8_t> GetOutputs(int node) { return Bus().GetGeneralOutputs(node); }
    void SetJvsFault(int node, PlatformJvsFault fault) { Bus().SetFault(node, fault); }

    // The board's master played by the test, on the bus directly: a reset
    // and one address per node (node 0 ends with the highest); then a read
    // of a node's switches and coins as the master makes once a frame. True
    // when every packet was answered.
    bool AddressNodes();
    bool ReadInputs(int node);

    // The JVS request log, decoded; ClearRequests empties it.
    std::vector<JvsRequest> Requests();
    void ClearRequests() { Bus().ClearRequestLog(); }
    // Requests whose first command byte is `command`, sent to `address`.
    std::vector<JvsRequest> RequestsFor(uint8_t address, uint8_t command);

    // SRAM image as the board holds it, and as its file holds it (empty when
    // the file cannot be read).
    std::vector<uint8_t> SramImage() { return m_Device.GetSramImage(); }
    std::vector<uint8_t> SramFile() const;
    bool PokeSram(uint32_t offset, const std::vector<uint8_t>& bytes) {
        return m_Device.SetSramBytes(offset, bytes.data(), bytes.size());
    }
    // Torn writes: SRAM writes stop after `bytes` more bytes (negative: off).
    void SetSramWriteFault(int64_t bytes) { m_Device.SetSramWriteFault(bytes); }

private:
    std::string m_SramPath;
    PlatformSoftwareBaseboard m_Device;
};

}  // namespace testkit
