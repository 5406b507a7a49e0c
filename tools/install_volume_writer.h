#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/am_disk.h"

// Install volumes: areas one after another, each a boot-id header ("BTID"
// a release image, "SKIP" an area to step over) followed by its reserved
// area, where an image's segments lie at multiples of the segment size.

struct ToolBootIdSpec {
    std::string magic = "BTID";
    std::string gameId = "SBZZ";
    uint8_t major = 1;
    uint8_t minor = 0;
    uint16_t stampHigh = 2007;
    uint8_t stamp[5] = {1, 1, 0, 0, 0};
    uint32_t headerSize = 2048;
    uint32_t reservedKb = 0;    // 0: the segments' slots exactly
    uint32_t dataKb = 0;        // 0: the data's size in KB (rounded up)
    uint32_t segmentCount = 0;  // 0: as many as the data needs
    uint32_t segmentKb = 4;
};

// A header with every digest taken from data (cut into segments as the
// header says) and a good CRC.
AmDiskBootId ToolMakeBootId(const ToolBootIdSpec& spec, const std::vector<uint8_t>& data);

struct ToolVolumeArea {
    ToolBootIdSpec spec;
    std::vector<uint8_t> data;
};

// The volume's bytes: each area's header (headerSize bytes), then its
// segments in their slots, padded with zeros to the area's end; then
// freeBytes zero bytes, the free rest of the partition (at least a header's
// room, so that a search reads a whole header there and finds none).
std::vector<uint8_t> ToolVolumeBytes(const std::vector<ToolVolumeArea>& areas, size_t freeBytes = AM_DISK_BOOTID_SIZE);
bool ToolWriteVolume(const std::string& path, const std::vector<ToolVolumeArea>& areas,
                     size_t freeBytes = AM_DISK_BOOTID_SIZE);

// Deterministic sample bytes (a counter mixed with seed).
std::vector<uint8_t> ToolVolumeData(size_t size, uint32_t seed);

// The sample install volume: one "SKIP" area and two release images.
bool ToolWriteSampleInstallVolume(const std::string& path);
