/*
 * Builds install volumes in memory and writes them to a file. Complete fills in the sizes a spec
 * leaves at 0, ToolMakeBootId makes the header with digests and CRC, and ToolVolumeBytes lays
 * header and segments out area by area. Digests and layout must cut the data in the same way, so
 * both take segment lengths from amDiskSegmentLength and treat missing data as zeros.
 */
#include "tools/install_volume_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/am_misc.h"

namespace {

// The order matters: each step uses the sizes settled before it, and segmentKb must be nonzero
// before it divides. For 10240 bytes and 4 KB segments, dataKb is 10, segmentCount (10 + 3) / 4 =
// 3 and reservedKb 12. A second run with the same data changes nothing, so ToolVolumeBytes can
// pass a completed spec to ToolMakeBootId.
void Complete(ToolBootIdSpec* spec, size_t dataSize) {
    if (spec->dataKb == 0) spec->dataKb = static_cast<uint32_t>((dataSize + 1023) / 1024);
    if (spec->segmentKb == 0) spec->segmentKb = 1;
    if (spec->segmentCount == 0) spec->segmentCount = (spec->dataKb + spec->segmentKb - 1) / spec->segmentKb;
    if (spec->reservedKb == 0) spec->reservedKb = spec->segmentCount * spec->segmentKb;
}

}  // namespace

AmDiskBootId ToolMakeBootId(const ToolBootIdSpec& given, const std::vector<uint8_t>& data) {
    ToolBootIdSpec spec = given;
    Complete(&spec, data.size());
    AmDiskBootId header;
    std::memset(&header, 0, sizeof header);
    header.headerSize = spec.headerSize;
    // A shorter magic keeps zero bytes at its end from the memset, and a longer one is cut to 4.
    // The game id below works the same way.
    std::memcpy(header.magic, spec.magic.data(), spec.magic.size() < 4 ? spec.magic.size() : 4);
    header.major = spec.major;
    header.minor = spec.minor;
    std::memcpy(header.gameId, spec.gameId.data(), spec.gameId.size() < 4 ? spec.gameId.size() : 4);
    header.stampHigh = spec.stampHigh;
    std::memcpy(header.stamp, spec.stamp, 5);
    header.reservedKb = spec.reservedKb;
    header.dataKb = spec.dataKb;
    header.segmentCount = spec.segmentCount;
    header.segmentKb = spec.segmentKb;
    // The size fields are set before this loop because amDiskSegmentLength is given the header.
    // The loop also stops at AM_DISK_MAX_SEGMENTS, however many segments the spec asks for.
    for (uint32_t s = 0; s < spec.segmentCount && s < AM_DISK_MAX_SEGMENTS; ++s) {
        const size_t start = static_cast<size_t>(s) * spec.segmentKb * 1024;
        const size_t length = amDiskSegmentLength(&header, s);
        std::vector<uint8_t> segment(length, 0);
        for (size_t i = 0; i < length && start + i < data.size(); ++i) segment[i] = data[start + i];
        AmMiscMd5 md5;
        amMiscMd5Init(&md5);
        amMiscMd5Update(&md5, segment.size(), segment.data());
        amMiscMd5Final(&md5);
        std::memcpy(header.digest[s], md5.digest, 16);
    }
    // Taken last, once the digests and all other fields are in place.
    header.crc = amDiskBootIdCrc(&header);
    return header;
}

std::vector<uint8_t> ToolVolumeBytes(const std::vector<ToolVolumeArea>& areas, size_t freeBytes) {
    std::vector<uint8_t> bytes;
    for (const ToolVolumeArea& area : areas) {
        ToolBootIdSpec spec = area.spec;
        Complete(&spec, area.data.size());
        const AmDiskBootId header = ToolMakeBootId(spec, area.data);
        const size_t base = bytes.size();
        bytes.resize(base + spec.headerSize + static_cast<size_t>(spec.reservedKb) * 1024, 0);
        std::memcpy(bytes.data() + base, &header, spec.headerSize);
        for (uint32_t s = 0; s < spec.segmentCount; ++s) {
            const size_t from = static_cast<size_t>(s) * spec.segmentKb * 1024;
            const size_t length = amDiskSegmentLength(&header, s);
            const size_t at = base + spec.headerSize + from;
            // Data past its end leaves the zeros from resize, matching the zero-filled segments
            // that were digested. The bound on bytes matters when a spec reserves less room than
            // its segments need: the excess is dropped.
            for (size_t i = 0; i < length && from + i < area.data.size() && at + i < bytes.size(); ++i) {
                bytes[at + i] = area.data[from + i];
            }
        }
    }
    bytes.resize(bytes.size() + freeBytes, 0);
    return bytes;
}

bool ToolWriteVolume(const std::string& path, const std::vector<ToolVolumeArea>& areas, size_t freeBytes) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // An error here is not reported on its own; it shows when the file cannot be opened.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const std::vector<uint8_t> bytes = ToolVolumeBytes(areas, freeBytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "install volume: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> ToolVolumeData(size_t size, uint32_t seed) {
    std::vector<uint8_t> data(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on every platform. Bits 16 to
        // 23 are used because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(state >> 16);
    }
    return data;
}

bool ToolWriteSampleInstallVolume(const std::string& path) {
    std::vector<ToolVolumeArea> areas(3);
    areas[0].spec.magic = "SKIP";
    areas[0].spec.reservedKb = 8;
    // With no data and these zeros, Complete makes segmentKb 1 and keeps both counts at 0, so the
    // area is a 2048-byte header and 8 KB of zeros. The images after it take 3 and 2 slots of 4
    // KB, for 10 KB and 6 KB of data.
    areas[0].spec.segmentKb = 0;
    areas[0].spec.segmentCount = 0;
    areas[0].spec.dataKb = 0;
    areas[1].data = ToolVolumeData(10 * 1024, 1);
    areas[1].spec.minor = 0;
    areas[2].data = ToolVolumeData(6 * 1024, 2);
    areas[2].spec.minor = 1;
    return ToolWriteVolume(path, areas);
}
