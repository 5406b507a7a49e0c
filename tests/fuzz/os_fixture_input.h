#pragma once

// The input form of the fuzz targets over the machine's system files: the
// texts of an OS fixture (tools/os_fixture_writer.h), each as a 16-bit
// little-endian length and its bytes, in the order of kOsFixtureTexts;
// what follows the last text is the target's own script. A text cut short
// by the input's end takes what is there; missing texts are empty (their
// files absent).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/os_fixture_writer.h"

inline std::string ToolOsFixture::*const kOsFixtureTexts[] = {
    &ToolOsFixture::osrelease,   &ToolOsFixture::bootVersion, &ToolOsFixture::meminfo,  &ToolOsFixture::cpuinfo,
    &ToolOsFixture::modules,     &ToolOsFixture::pci,         &ToolOsFixture::ideModel, &ToolOsFixture::ideCapacity,
    &ToolOsFixture::nvidiaCard,  &ToolOsFixture::route,       &ToolOsFixture::resolver, &ToolOsFixture::dhcpPid,
    &ToolOsFixture::dhcpPidEth1, &ToolOsFixture::leaseEth1,   &ToolOsFixture::lspci,
};

// Reads the texts into *fixture (every listed text set, the rest as the
// fixture had them); returns the offset of the script.
inline size_t FuzzReadOsFixture(const uint8_t* data, size_t size, ToolOsFixture* fixture) {
    size_t at = 0;
    for (std::string ToolOsFixture::*text : kOsFixtureTexts) {
        size_t length = 0;
        if (at + 2 <= size) {
            length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
            at += 2;
        } else {
            at = size;
        }
        if (length > size - at) length = size - at;
        (fixture->*text).assign(reinterpret_cast<const char*>(data) + at, length);
        at += length;
    }
    return at;
}

// The bytes of a fixture's texts in the input form (each cut to 65535 bytes).
inline std::vector<uint8_t> FuzzOsFixtureBytes(const ToolOsFixture& fixture) {
    std::vector<uint8_t> bytes;
    for (std::string ToolOsFixture::*text : kOsFixtureTexts) {
        const std::string& value = fixture.*text;
        const size_t length = value.size() < 0xFFFF ? value.size() : 0xFFFF;
        bytes.push_back(static_cast<uint8_t>(length));
        bytes.push_back(static_cast<uint8_t>(length >> 8));
        bytes.insert(bytes.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return bytes;
}

// A private system root below the temporary folder, named for the target
// and the process, removed when the target ends.
struct FuzzOsRoot {
    explicit FuzzOsRoot(const char* target)
        : path((std::filesystem::temp_directory_path() / (std::string(target) + "." + std::to_string(getpid())))
                   .string()) {}
    ~FuzzOsRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Lays the fixture's files out afresh (nothing of the last input stays).
    bool Write(const ToolOsFixture& fixture) const {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        std::filesystem::create_directories(path, ec);
        return ToolWriteOsFixture(path, fixture);
    }
    std::string path;
};
