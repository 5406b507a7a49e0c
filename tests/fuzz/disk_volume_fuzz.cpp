// Fuzz target of the install disk's header reader: arbitrary bytes as a
// boot-id header and as a whole volume; a search records at most ten
// images, each with a valid header, and segment lengths stay in their slots.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "board/am_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto header = std::make_unique<AmDiskBootId>();
    std::memset(header.get(), 0, sizeof *header);
    if (size > 0) std::memcpy(header.get(), data, size < sizeof *header ? size : sizeof *header);
    if (amDiskBootIdIsValid(header.get())) {
        for (uint32_t s = 0; s < header->segmentCount; ++s) {
            if (amDiskSegmentLength(header.get(), s) > static_cast<uint64_t>(header->segmentKb) * 1024) std::abort();
        }
    }

    const std::string path = "disk_volume_fuzz." + std::to_string(getpid()) + ".img";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        auto volume = std::make_unique<AmDiskVolume>();
        amDiskVolumeInit(volume.get());
        if (amDiskDstVolumeOpen(volume.get(), path.c_str()) == 0) {
            if (amDiskVolumeSearch(volume.get(), 0) != 0) std::abort();
            if (volume->imageCount < 0 || volume->imageCount > AM_DISK_MAX) std::abort();
            for (int i = 0; i < volume->imageCount; ++i) {
                if (!amDiskBootIdIsValid(&volume->images[i].header)) std::abort();
            }
            if (volume->imageCount > 0) amDiskVolumeCheckDisk(volume.get(), 0);
        }
        amDiskDstVolumeClose(volume.get());
    }
    unlink(path.c_str());
    return 0;
}
