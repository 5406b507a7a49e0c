/*
 * Keeps a chain of release images on a disk volume: each is a checked header followed by
 * fixed-size segments with MD5 digests. An open sets the volume's descriptor, and a search walks
 * from header to header and records images in the volume's table. The check, copy and verify
 * passes then work through each image's per-segment done flags, and the header is written
 * separately. Destination images point into the source volume's table, so that volume must stay
 * alive and open while they are used. Calls that take only a descriptor work at its current
 * position, which the caller must set first.
 */
#include "board/am_disk.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/am_misc.h"
#include "platform/install_volume.h"
#include "platform/system_paths.h"

// Headers move between disk and struct as raw bytes with no swapping, so the host's byte order has
// to match the stored one.
static_assert(std::endian::native == std::endian::little, "boot-id words are stored little-endian");

const char amDiskVersionText[] = "amDisk Ver.0.11 Build:" __DATE__ " " __TIME__;

namespace {

// Size of the stack buffers that data passes through, so a segment of any length needs no heap
// memory.
constexpr uint32_t PIECE = 2048;
constexpr uint32_t CRC_START = 0xFFFFFFFF;
constexpr char BOOTID_FOLDER[] = "/tmp/dizereve";
constexpr char BOOTID_FILE[] = "/tmp/dizereve/bootid";

// State that amDiskInit and amDiskExit reset. The log level is kept outside it, so a level set
// before amDiskInit survives.
struct DiskState {
    uint32_t crcTable[256] = {};
    bool tableMade = false;
};

DiskState g_Disk;
// Above 0 prints failures and search totals, above 1 also the lists of segments still to do, above
// 3 also the digest of each checked segment.
int g_LogLevel = 0;

// Builds the table on first use, so header checks work even when amDiskInit has not run or
// amDiskExit has cleared the table.
const uint32_t* CrcTable() {
    if (!g_Disk.tableMade) {
        amMiscCrc32MakeTable(g_Disk.crcTable);
        g_Disk.tableMade = true;
    }
    return g_Disk.crcTable;
}

// Compares exactly four bytes, since the stored magic is not taken to end in a zero.
bool IsMagic(const AmDiskBootId* header, const char* magic) { return std::memcmp(header->magic, magic, 4) == 0; }

// Positions are counted in sectors throughout; the 64-bit product lets byte offsets go past 4 GB.
bool Seek(int fd, int64_t sector) { return lseek(fd, static_cast<off_t>(sector * AM_DISK_SECTOR_SIZE), SEEK_SET) >= 0; }

// Moves the full count or fails.
bool ReadFull(int fd, void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the end of the volume. It counts as failure, though errno then
        // says nothing about the cause.
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// A single write may take only part of the data, so the loop carries on from where it stopped. A
// result of 0 is a failure, which keeps the loop from spinning.
bool WriteFull(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Writes count bytes of fill in 2048-byte pieces.
bool Fill(int fd, uint8_t fill, uint64_t count) {
    uint8_t piece[PIECE];
    std::memset(piece, fill, sizeof piece);
    while (count > 0) {
        // The narrowing cast is reached only when count is below 2048, so no high bits are lost.
        const size_t size = count < PIECE ? static_cast<size_t>(count) : PIECE;
        if (!WriteFull(fd, piece, size)) return false;
        count -= size;
    }
    return true;
}

// Relies on a validated header, whose size is a multiple of 2048 and so a whole number of sectors.
int64_t HeaderSectors(const AmDiskBootId* header) { return header->headerSize / AM_DISK_SECTOR_SIZE; }

// An area is the header plus its reserved space; 1 KB is two sectors. With a 32768-byte header and
// reservedKb 1000, an area at sector 0 ends at 64 + 2000 = 2064, where the next header is looked
// for. A valid header is at least 2048 bytes, so a search moves forward even when reservedKb is 0.
int64_t NextArea(int64_t sector, const AmDiskBootId* header) {
    return sector + HeaderSectors(header) + static_cast<int64_t>(header->reservedKb) * 2;
}

// Slots have equal size, so a segment's place needs no table: with a 32768-byte header at sector 0
// and segmentKb 1024, segment 3 starts at 64 + 3 * 1024 * 2 = 6208. Passing segmentCount gives the
// first sector after the last slot, which amDiskVolumeClearDiskPadding uses.
int64_t SegmentSector(int64_t sector, const AmDiskBootId* header, uint32_t segment) {
    return sector + HeaderSectors(header) + static_cast<int64_t>(segment) * header->segmentKb * 2;
}

uint32_t SegmentKb(const AmDiskBootId* header, uint32_t segment) { return amDiskSegmentLength(header, segment) / 1024; }

bool ValidIndex(const AmDiskVolume* volume, int image) {
    return volume != nullptr && image >= 0 && image < volume->imageCount;
}

// Images found through one open share its descriptor, so this is asked before closing one. An
// except of -1 leaves no image out.
bool UsedByImage(const AmDiskVolume* volume, int fd, int except) {
    for (int i = 0; i < volume->imageCount; ++i) {
        if (i != except && volume->images[i].fd == fd) return true;
    }
    return false;
}

// Sums everything afresh from the images rather than adjusting the totals, so it must run after a
// change to the image list or to any to-do count.
void RecomputeTotals(AmDiskVolume* volume) {
    volume->totalSegments = volume->totalKb = volume->todoSegments = volume->todoKb = 0;
    for (int i = 0; i < volume->imageCount; ++i) {
        const AmDiskImage& image = volume->images[i];
        volume->totalSegments += image.header.segmentCount;
        volume->totalKb += image.header.dataKb;
        volume->todoSegments += image.segmentsToDo;
        volume->todoKb += image.kbToDo;
    }
}

// The percentage is the position within the whole volume, not the share of work done: segments
// that were skipped as done count too. With images of 1000 and 3000 KB and 1000 KB segments,
// finishing segment 1 of image 1 gives 1000 + 2000 of 4000 KB, so 75.
void Report(AmDiskVolume* volume, int image, uint32_t segment, AmDiskProgress* progress) {
    if (progress == nullptr) return;
    uint64_t kb = 0;
    for (int i = 0; i < image; ++i) kb += volume->images[i].header.dataKb;
    for (uint32_t s = 0; s <= segment; ++s) kb += SegmentKb(&volume->images[image].header, s);
    uint64_t total = 0;
    for (int i = 0; i < volume->imageCount; ++i) total += volume->images[i].header.dataKb;
    progress->image = image;
    progress->segment = static_cast<int32_t>(segment);
    // A volume whose images hold no data reports 0 instead of dividing by zero.
    progress->percent = total == 0 ? 0 : static_cast<int32_t>(100 * kb / total);
    if (progress->report) progress->report(progress, progress->user);
}

// Appends without a bounds check: callers make sure imageCount is below AM_DISK_MAX. The header is
// copied, so the caller may reuse its buffer for the next one.
void RecordImage(AmDiskVolume* volume, int fd, int64_t sector, const AmDiskBootId* header) {
    AmDiskImage& image = volume->images[volume->imageCount++];
    image.fd = fd;
    image.sector = sector;
    image.header = *header;
    image.source = nullptr;
    image.update = 0;
    image.segmentsToDo = 0;
    image.kbToDo = 0;
    // A new image starts with nothing to do; MarkAllToDo reverses that when data has to be copied
    // or checked.
    std::memset(image.done, 1, sizeof image.done);
}

// Sets the flags and both counters together, as MarkDone relies on them agreeing.
void MarkAllToDo(AmDiskImage* image) {
    std::memset(image->done, 0, sizeof image->done);
    image->segmentsToDo = image->header.segmentCount;
    image->kbToDo = image->header.dataKb;
}

void MarkDone(AmDiskImage* image, uint32_t segment) {
    // Marking a segment twice must not lower the counters twice.
    if (image->done[segment]) return;
    image->done[segment] = 1;
    // Both counters are unsigned, so they stop at 0 instead of wrapping to a huge value.
    image->segmentsToDo -= image->segmentsToDo > 0 ? 1 : 0;
    const uint32_t kb = SegmentKb(&image->header, segment);
    image->kbToDo -= image->kbToDo >= kb ? kb : image->kbToDo;
}

// Joins neighbouring segments into ranges: with 0, 3, 4 and 5 still to do it prints "0, 3-5".
void PrintToDo(const AmDiskImage& image) {
    if (g_LogLevel <= 1) return;
    const uint32_t count = image.header.segmentCount;
    bool first = true;
    for (uint32_t s = 0; s < count;) {
        if (image.done[s]) {
            ++s;
            continue;
        }
        uint32_t last = s;
        while (last + 1 < count && !image.done[last + 1]) ++last;
        if (!first) std::fprintf(stderr, ", ");
        std::fprintf(stderr, "%d", s);
        if (last != s) std::fprintf(stderr, "-%d", last);
        first = false;
        s = last + 1;
    }
    std::fprintf(stderr, "\n");
}

// Reads and validates the header at a sector: 0, -2 (seek or read), -3.
int ReadHeader(int fd, int64_t sector, AmDiskBootId* header, bool* seekFailed) {
    *seekFailed = !Seek(fd, sector);
    // Seek and read failures share one code, so seekFailed is what lets callers tell a bad
    // position from the end of the volume.
    if (*seekFailed) return AM_DISK_ERROR_IO;
    // Reads the whole struct whatever the header's own size says, because that size is not known
    // to be valid yet.
    if (!ReadFull(fd, header, sizeof *header)) return AM_DISK_ERROR_IO;
    return amDiskBootIdIsValid(header) ? AM_DISK_OK : AM_DISK_ERROR_HEADER;
}

// Returns a pointer into the source volume's table, which destination images keep. If two entries
// have the same id and version, the first one wins.
const AmDiskImage* FindSource(const AmDiskVolume* source, const char* gameId, uint8_t major, uint8_t minor) {
    if (source == nullptr) return nullptr;
    for (int i = 0; i < source->imageCount; ++i) {
        const AmDiskBootId& h = source->images[i].header;
        if (std::memcmp(h.gameId, gameId, 4) == 0 && h.major == major && h.minor == minor) {
            return &source->images[i];
        }
    }
    return nullptr;
}

}  // namespace

// Builds the table at once, so later header checks don't pay for it.
int amDiskInit() {
    g_Disk = DiskState{};
    CrcTable();
    return 0;
}

int amDiskExit() {
    g_Disk = DiskState{};
    return 0;
}

// Returns the previous level so a caller can put it back afterwards.
int amDiskSetLogLevel(int level) {
    const int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}

// Sums headerSize bytes less the first four, which are left out; amDiskBootIdIsValid compares the
// result with the stored crc.
uint32_t amDiskBootIdCrc(const AmDiskBootId* header) {
    uint32_t size = header->headerSize;
    // The size may come from a damaged header. Below 4 the subtraction would wrap, and above the
    // maximum the sum would run past the struct, so both fall back to the full size.
    if (size < 4 || size > AM_DISK_BOOTID_SIZE) size = AM_DISK_BOOTID_SIZE;
    return amMiscCrc32Update(CrcTable(), size - 4, reinterpret_cast<const uint8_t*>(header) + 4, CRC_START);
}

// Returns 1 for a usable header, else 0. The size is checked before the CRC, because it decides
// how many bytes the CRC covers.
int amDiskBootIdIsValid(const AmDiskBootId* header) {
    if (header == nullptr) return 0;
    const uint32_t size = header->headerSize;
    if (size < 2048 || size > AM_DISK_BOOTID_SIZE || size % 2048 != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskBootIdIsValid: Invalid header size.\n");
        return 0;
    }
    if (amDiskBootIdCrc(header) != header->crc) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskBootIdIsValid: Crc broken.\n");
        return 0;
    }
    // SKIP areas are valid too: searches need their sizes to step over them.
    if (!IsMagic(header, "BTID") && !IsMagic(header, "SKIP")) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskBootIdIsValid: Unknown magic header.\n");
        return 0;
    }
    if (header->format != 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskBootIdIsValid: Unknown header format.\n");
        return 0;
    }
    // The digest table has room for 2016 segments, and the digests must lie
    // inside the header the CRC covers.
    if (header->segmentCount > AM_DISK_MAX_SEGMENTS || 512 + 16 * header->segmentCount > size) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskBootIdIsValid: Too many segments.\n");
        return 0;
    }
    return 1;
}

// Writes at the descriptor's current position, and only headerSize bytes. Checking first keeps a
// header that a later search would reject from reaching the disk.
int amDiskBootIdWrite(int fd, const AmDiskBootId* header) {
    if (!amDiskBootIdIsValid(header)) return AM_DISK_ERROR_HEADER;
    if (!WriteFull(fd, header, header->headerSize)) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskBootIdWrite(fd=%d): write failed.(err=%d)\n", fd, errno);
        return AM_DISK_ERROR_IO;
    }
    return AM_DISK_OK;
}

// With withMinor 0, images of the same game and major version match whatever their minor version.
int amDiskBootIdMatch(const AmDiskBootId* a, const AmDiskBootId* b, int withMinor) {
    if (std::memcmp(a->gameId, b->gameId, 4) != 0 || a->major != b->major) return 0;
    return !withMinor || a->minor == b->minor ? 1 : 0;
}

// Compares stampHigh, then stamp[0] to stamp[4]; the first difference decides. Equal stamps give
// 0, so amDiskDstVolumeSearch does not mark an image of the same age for update.
int amDiskBootIdIsOlder(const AmDiskBootId* a, const AmDiskBootId* b) {
    if (a->stampHigh != b->stampHigh) return a->stampHigh < b->stampHigh ? 1 : 0;
    for (int i = 0; i < 5; ++i) {
        if (a->stamp[i] != b->stamp[i]) return a->stamp[i] < b->stamp[i] ? 1 : 0;
    }
    return 0;
}

uint32_t amDiskSegmentLength(const AmDiskBootId* header, uint32_t segment) {
    // The last segment holds what is left of the data; a header whose data
    // size does not fit its segments never reaches past a segment's slot.
    const uint64_t start = static_cast<uint64_t>(segment) * header->segmentKb;
    // With dataKb 2500 and segmentKb 1024, segment 2 starts at 2048 and holds the remaining 452
    // KB, or 462848 bytes; segment 3 would start at 3072 and gets 0. Returning here also keeps the
    // subtraction below from wrapping.
    if (header->dataKb <= start) return 0;
    const uint64_t left = header->dataKb - start;
    return static_cast<uint32_t>((left < header->segmentKb ? left : header->segmentKb) * 1024);
}

// Must run before the first open: 0 is a valid descriptor, so a merely zeroed struct would look as
// if it had one open. It also clears an earlier abort.
void amDiskVolumeInit(AmDiskVolume* volume) {
    if (volume == nullptr) return;
    std::memset(volume, 0, sizeof *volume);
    volume->fd = -1;
}

int amDiskVolumeOpen(AmDiskVolume* volume, const char* path, int flags) {
    if (volume == nullptr || path == nullptr) return AM_DISK_ERROR_IO;
    // The old descriptor is closed only if no recorded image uses it. Otherwise it stays open for
    // those images, so one table can hold images from several opens.
    if (volume->fd >= 0 && !UsedByImage(volume, volume->fd, -1)) amDiskVolumeClose(&volume->fd);
    const std::string file = PlatformVolumeFilePath(path);
    const int fd = open(file.c_str(), flags | O_CLOEXEC);
    // Descriptor 0 is a valid descriptor: only a negative result failed.
    if (fd < 0) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "amDiskVolumeOpen: open failed.(err=%d / %s)\n", errno, file.c_str());
        }
        // The old descriptor is by now either closed or held by images, so the volume must not
        // keep its number.
        volume->fd = -1;
        return AM_DISK_ERROR_IO;
    }
    volume->fd = fd;
    return AM_DISK_OK;
}

int amDiskDstVolumeOpen(AmDiskVolume* volume, const char* path) {
    return amDiskVolumeOpen(volume, path, O_RDWR | O_LARGEFILE);
}

int amDiskSrcVolumeOpen(AmDiskVolume* volume, const char* path) {
    return amDiskVolumeOpen(volume, path, O_RDONLY | O_LARGEFILE);
}

// Takes a pointer so that the caller's copy becomes -1 and a second call does nothing. Failures
// are only logged.
void amDiskVolumeClose(int* fd) {
    if (fd == nullptr || *fd < 0) return;
    // Flushes before closing so that data still in the system's cache reaches the device.
    if (fsync(*fd) != 0 && g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskVolumeClose: fsync failed.(ignored, err=%d)\n", errno);
    }
    if (close(*fd) != 0 && g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskVolumeClose: close failed.(ignored, err=%d)\n", errno);
    }
    *fd = -1;
}

int amDiskDstVolumeClose(AmDiskVolume* volume) {
    if (volume == nullptr) return AM_DISK_OK;
    // Volume and images often hold the same descriptor number. Remembering which ones are closed
    // prevents a second close, which could hit an unrelated file that has been given the number
    // since.
    std::vector<int> closed;
    if (volume->fd >= 0) {
        closed.push_back(volume->fd);
        amDiskVolumeClose(&volume->fd);
    }
    for (int i = 0; i < volume->imageCount; ++i) {
        int& fd = volume->images[i].fd;
        if (fd < 0) continue;
        bool seen = false;
        for (int c : closed) seen = seen || c == fd;
        if (!seen) {
            closed.push_back(fd);
            amDiskVolumeClose(&fd);
        }
        // Images that shared a closed descriptor still hold its old number, so it is cleared here.
        fd = -1;
    }
    return AM_DISK_OK;
}

// Adds to the images already recorded, so several volumes can be searched into one table. The
// first header that can't be read or isn't valid ends the walk, and finding no image still returns
// AM_DISK_OK.
int amDiskVolumeSearch(AmDiskVolume* volume, int64_t firstSector) {
    if (volume == nullptr || volume->fd < 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskVolumeSearch: device not open.\n");
        return AM_DISK_ERROR_INDEX;
    }
    AmDiskBootId* header = new AmDiskBootId;
    int64_t sector = firstSector;
    while (volume->imageCount < AM_DISK_MAX) {
        bool seekFailed = false;
        if (ReadHeader(volume->fd, sector, header, &seekFailed) != AM_DISK_OK) {
            if (seekFailed && g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskVolumeSearch: lseek failed, exit.(sec=%08X)\n",
                             static_cast<uint32_t>(sector));
            }
            break;
        }
        // SKIP areas are counted but take no table entry; the walk still moves past them by their
        // own size.
        if (IsMagic(header, "SKIP")) {
            ++volume->skipCount;
        } else {
            RecordImage(volume, volume->fd, sector, header);
        }
        sector = NextArea(sector, header);
    }
    delete header;
    if (volume->imageCount >= AM_DISK_MAX && g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskVolumeSearch: Release reached AM_DISK_MAX(=%d).\n", AM_DISK_MAX);
    }
    RecomputeTotals(volume);
    if (g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskVolumeSearch: Total %d release image(s) found.\n", volume->imageCount);
    }
    return AM_DISK_OK;
}

// Records only images of the given game and major version and steps over all others. Unlike
// amDiskVolumeSearch it reports an invalid header as an error, but images found before it stay
// recorded.
int amDiskSrcVolumeSearch(AmDiskVolume* volume, const char* gameId, uint8_t major, int64_t firstSector) {
    if (volume == nullptr || gameId == nullptr || volume->fd < 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskSrcVolumeSearch: device not open.\n");
        return AM_DISK_ERROR_INDEX;
    }
    AmDiskBootId* header = new AmDiskBootId;
    int64_t sector = firstSector;
    int result = AM_DISK_OK;
    while (volume->imageCount < AM_DISK_MAX) {
        bool seekFailed = false;
        const int read = ReadHeader(volume->fd, sector, header, &seekFailed);
        if (seekFailed) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskSrcVolumeSearch: lseek failed, exit.(sec=%08X)\n",
                             static_cast<uint32_t>(sector));
            }
            result = AM_DISK_ERROR_HEADER;
            break;
        }
        // Data running out is the normal end, so result stays AM_DISK_OK.
        if (read == AM_DISK_ERROR_IO) break;  // the end of the volume
        if (read != AM_DISK_OK) {
            result = AM_DISK_ERROR_SOURCE;
            break;
        }
        if (IsMagic(header, "BTID") && std::memcmp(header->gameId, gameId, 4) == 0 && header->major == major) {
            RecordImage(volume, volume->fd, sector, header);
        } else {
            ++volume->skipCount;
        }
        sector = NextArea(sector, header);
    }
    delete header;
    if (volume->imageCount >= AM_DISK_MAX && g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskSrcVolumeSearch: Release reached AM_DISK_MAX(=%d).\n", AM_DISK_MAX);
    }
    RecomputeTotals(volume);
    return result;
}

// Plans an update by expecting minor version n in table entry n. If the source has minors 0 to 2
// and the destination holds 0 and 1, those two are recorded from disk and 2 is placed after them
// with all segments to do. The walk ends at the first minor that neither side has. With a null
// source it just lists the consecutive images present.
int amDiskDstVolumeSearch(AmDiskVolume* source, AmDiskVolume* destination, const char* gameId, uint8_t major,
                          int64_t firstSector) {
    if (destination == nullptr || gameId == nullptr || destination->fd < 0) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amDiskDstVolumeSearch: device not open.\n");
        return AM_DISK_ERROR_INDEX;
    }
    AmDiskBootId* header = new AmDiskBootId;
    int64_t sector = firstSector;
    while (destination->imageCount < AM_DISK_MAX) {
        const uint8_t minor = static_cast<uint8_t>(destination->imageCount);
        const AmDiskImage* match = FindSource(source, gameId, major, minor);
        bool seekFailed = false;
        // A failed read or invalid header is not an error here; it means the destination lacks the
        // image at this place.
        const int read = ReadHeader(destination->fd, sector, header, &seekFailed);
        if (seekFailed) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskDstVolumeSearch: lseek failed, exit.(sec=%08X)\n",
                             static_cast<uint32_t>(sector));
            }
            break;
        }
        const bool taken = read == AM_DISK_OK && IsMagic(header, "BTID") &&
                           std::memcmp(header->gameId, gameId, 4) == 0 && header->major == major &&
                           header->minor == minor;
        if (taken) {
            RecordImage(destination, destination->fd, sector, header);
            AmDiskImage& image = destination->images[destination->imageCount - 1];
            if (match) {
                // The source is linked even when no update is due, so segments that a later check
                // finds damaged can be copied again.
                image.source = match;
                if (amDiskBootIdIsOlder(&image.header, &match->header)) {
                    // Only the copy in memory changes; the disk keeps its old header until
                    // amDiskVolumeCopyBootId writes this one.
                    image.header = match->header;
                    image.update = 1;
                    MarkAllToDo(&image);
                }
            }
        } else if (match) {
            // The destination lacks this image: it goes here, from the source.
            RecordImage(destination, destination->fd, sector, &match->header);
            AmDiskImage& image = destination->images[destination->imageCount - 1];
            image.source = match;
            image.update = 1;
            MarkAllToDo(&image);
        } else {
            break;
        }
        // Uses the recorded header, not the one just read, because an update or a new image takes
        // its layout from the source.
        sector = NextArea(sector, &destination->images[destination->imageCount - 1].header);
    }
    delete header;
    if (destination->imageCount >= AM_DISK_MAX && g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskDstVolumeSearch: Release reached AM_DISK_MAX(=%d).\n", AM_DISK_MAX);
    }
    RecomputeTotals(destination);
    return AM_DISK_OK;
}

// Reads the segment from the descriptor's current position and leaves it after the data, before
// any padding. A read failure gives 0, just like a wrong digest.
int amDiskSegmentIsValid(int fd, const AmDiskBootId* header, uint32_t segment) {
    if (header == nullptr || segment >= header->segmentCount || segment >= AM_DISK_MAX_SEGMENTS) return 0;
    AmMiscMd5 md5;
    amMiscMd5Init(&md5);
    uint8_t piece[PIECE];
    for (uint32_t left = amDiskSegmentLength(header, segment); left > 0;) {
        const uint32_t size = left < PIECE ? left : PIECE;
        if (!ReadFull(fd, piece, size)) {
            if (g_LogLevel > 0) std::fprintf(stderr, "amDiskSegmentIsValid(fd=%d): read failed.(err=%d)\n", fd, errno);
            return 0;
        }
        amMiscMd5Update(&md5, size, piece);
        left -= size;
    }
    amMiscMd5Final(&md5);
    if (g_LogLevel > 3) {
        std::fprintf(stderr, "amDiskSegmentIsValid(fd=%d, rel=%X.%02X, seg=%d):\n", fd, header->major, header->minor,
                     segment);
        amMiscDumpHexSimple("md5sum:\n", md5.digest, 16);
    }
    return std::memcmp(md5.digest, header->digest[segment], 16) == 0 ? 1 : 0;
}

namespace {

// Needs both descriptors at the start of the segment. On success the destination stands at the
// next slot, so consecutive segments need no new seek.
int CopySegment(int sourceFd, int destinationFd, const AmDiskBootId* header, uint32_t segment, AmMiscMd5* md5) {
    if (header == nullptr || segment >= header->segmentCount) return AM_DISK_ERROR_INDEX;
    uint8_t piece[PIECE];
    const uint32_t length = amDiskSegmentLength(header, segment);
    for (uint32_t left = length; left > 0;) {
        const uint32_t size = left < PIECE ? left : PIECE;
        if (!ReadFull(sourceFd, piece, size)) {
            if (g_LogLevel > 0)
                std::fprintf(stderr, "amDiskSegmentCopy(fd=%d): read failed.(err=%d)\n", sourceFd, errno);
            return AM_DISK_ERROR_IO;
        }
        // Hashes what was read from the source; it does not show what reached the destination.
        if (md5) amMiscMd5Update(md5, size, piece);
        if (!WriteFull(destinationFd, piece, size)) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskSegmentCopy(fd=%d): write failed.(err=%d)\n", destinationFd, errno);
            }
            return AM_DISK_ERROR_IO;
        }
        left -= size;
    }
    const uint64_t slot = static_cast<uint64_t>(header->segmentKb) * 1024;
    // Zeroes the unused end of a slot. With 452 KB of data in a 1024 KB slot, 572 KB are filled.
    if (slot > length && !Fill(destinationFd, 0, slot - length)) {
        if (g_LogLevel > 0)
            std::fprintf(stderr, "amDiskSegmentCopy(fd=%d): clear failed.(err=%d)\n", destinationFd, errno);
        return AM_DISK_ERROR_IO;
    }
    return AM_DISK_OK;
}

}  // namespace

int amDiskSegmentCopy(int sourceFd, int destinationFd, const AmDiskBootId* header, uint32_t segment) {
    return CopySegment(sourceFd, destinationFd, header, segment, nullptr);
}

// The digest is known only after the last piece, so a mismatch is returned when the segment has
// already been written.
int amDiskSegmentCopyAndCheck(int sourceFd, int destinationFd, const AmDiskBootId* header, uint32_t segment) {
    AmMiscMd5 md5;
    amMiscMd5Init(&md5);
    const int result = CopySegment(sourceFd, destinationFd, header, segment, &md5);
    if (result != AM_DISK_OK) return result;
    amMiscMd5Final(&md5);
    return std::memcmp(md5.digest, header->digest[segment], 16) == 0 ? AM_DISK_OK : AM_DISK_ERROR_HEADER;
}

// Checks every segment against its digest and leaves the bad ones to do. AM_DISK_OK means the pass
// finished, not that all segments matched: segmentsToDo holds the outcome.
int amDiskVolumeCheckDiskEx(AmDiskVolume* volume, int index, AmDiskProgress* progress) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    if (volume->abort) return AM_DISK_ABORTED;
    AmDiskImage& image = volume->images[index];
    // Everything starts as to do, so segments not reached after an abort or a failed seek don't
    // pass as good.
    MarkAllToDo(&image);
    int result = AM_DISK_OK;
    // One seek is enough, since slots lie next to each other and only the end of the data can
    // leave one partly filled.
    if (!Seek(image.fd, SegmentSector(image.sector, &image.header, 0))) {
        result = AM_DISK_ERROR_IO;
    } else {
        for (uint32_t s = 0; s < image.header.segmentCount; ++s) {
            if (amDiskSegmentIsValid(image.fd, &image.header, s)) MarkDone(&image, s);
            Report(volume, index, s, progress);
            if (volume->abort) {
                result = AM_DISK_ABORTED;
                break;
            }
        }
    }
    RecomputeTotals(volume);
    PrintToDo(image);
    return result;
}

// Copies the segments still to do but leaves their flags alone: amDiskVolumeVerifyDiskEx works
// from the same flags and clears them once the data has been read back. The header is not written
// here.
int amDiskVolumeCopyDiskEx(AmDiskVolume* volume, int index, AmDiskProgress* progress) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    AmDiskImage& image = volume->images[index];
    if (image.segmentsToDo == 0) return AM_DISK_NOTHING;
    if (image.source == nullptr) return AM_DISK_ERROR_NO_SOURCE;
    if (volume->abort) return AM_DISK_ABORTED;
    const AmDiskImage& source = *image.source;
    bool positioned = false;
    for (uint32_t s = 0; s < image.header.segmentCount; ++s) {
        if (image.done[s]) {
            // Skipping a segment leaves both descriptors behind, so the next one to copy needs a
            // seek.
            positioned = false;
            continue;
        }
        if (!positioned) {
            const int64_t at = SegmentSector(image.sector, &image.header, s);
            // Each side is placed by its own sector and header, as the two images may start at
            // different sectors.
            if (!Seek(source.fd, SegmentSector(source.sector, &source.header, s)) || !Seek(image.fd, at)) {
                if (g_LogLevel > 0) {
                    std::fprintf(stderr, "amDiskVolumeCopyDiskEx(fd=%d, sec=%08X): lseek failed.(err=%d)\n", image.fd,
                                 static_cast<uint32_t>(at), errno);
                }
                return AM_DISK_ERROR_IO;
            }
            positioned = true;
        }
        const int copied = amDiskSegmentCopy(source.fd, image.fd, &image.header, s);
        if (copied != AM_DISK_OK) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskVolumeCopyDiskEx(fd=%d): copy failed.(err=%d)\n", image.fd, copied);
            }
            return copied;
        }
        Report(volume, index, s, progress);
        // Tested between segments, so an abort never leaves this one half written.
        if (volume->abort) return AM_DISK_ABORTED;
    }
    return AM_DISK_OK;
}

// Reads the segments still to do back from the destination and marks those that match. It stops at
// the first mismatch, so a repeated copy redoes only that segment and the unverified ones after
// it.
int amDiskVolumeVerifyDiskEx(AmDiskVolume* volume, int index, AmDiskProgress* progress) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    AmDiskImage& image = volume->images[index];
    if (image.segmentsToDo == 0) return AM_DISK_NOTHING;
    if (image.source == nullptr) return AM_DISK_ERROR_NO_SOURCE;
    if (volume->abort) return AM_DISK_ABORTED;
    bool positioned = false;
    for (uint32_t s = 0; s < image.header.segmentCount; ++s) {
        if (image.done[s]) {
            positioned = false;
            continue;
        }
        if (!positioned) {
            const int64_t at = SegmentSector(image.sector, &image.header, s);
            if (!Seek(image.fd, at)) {
                if (g_LogLevel > 0) {
                    std::fprintf(stderr, "amDiskVolumeVerifyDiskEx(fd=%d, sec=%08X): lseek failed.(err=%d)\n", image.fd,
                                 static_cast<uint32_t>(at), errno);
                }
                return AM_DISK_ERROR_IO;
            }
            positioned = true;
        }
        if (!amDiskSegmentIsValid(image.fd, &image.header, s)) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskVolumeVerifyDiskEx(fd=%d): verify failed.(err=%d)\n", image.fd,
                             AM_DISK_ERROR_HEADER);
            }
            return AM_DISK_ERROR_HEADER;
        }
        // The rest of the slot is padding: the next segment starts after it.
        const uint32_t length = amDiskSegmentLength(&image.header, s);
        const uint64_t slot = static_cast<uint64_t>(image.header.segmentKb) * 1024;
        if (slot > length && lseek(image.fd, static_cast<off_t>(slot - length), SEEK_CUR) < 0) return AM_DISK_ERROR_IO;
        MarkDone(&image, s);
        Report(volume, index, s, progress);
        if (volume->abort) {
            // Segments verified before the abort are already marked, so the totals need updating
            // here too.
            RecomputeTotals(volume);
            return AM_DISK_ABORTED;
        }
    }
    RecomputeTotals(volume);
    return AM_DISK_OK;
}

// Without a progress record, Report returns at once and the pass is otherwise the same.
int amDiskVolumeCheckDisk(AmDiskVolume* volume, int image) { return amDiskVolumeCheckDiskEx(volume, image, nullptr); }
int amDiskVolumeCopyDisk(AmDiskVolume* volume, int image) { return amDiskVolumeCopyDiskEx(volume, image, nullptr); }
int amDiskVolumeVerifyDisk(AmDiskVolume* volume, int image) { return amDiskVolumeVerifyDiskEx(volume, image, nullptr); }

// Removes the given image and all after it, since later ones are found only by stepping through
// earlier headers. With five images and index 3 it clears 4, then 3. Going from the end keeps the
// remaining chain unbroken if a step fails.
int amDiskVolumeDelete(AmDiskVolume* volume, int index) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    while (volume->imageCount > index) {
        const int last = --volume->imageCount;
        AmDiskImage& image = volume->images[last];
        if (!Seek(image.fd, image.sector)) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskVolumeDelete: lseek failed, exit.(sec=%08X)\n",
                             static_cast<uint32_t>(image.sector));
            }
            return AM_DISK_ERROR_IO;
        }
        // A zeroed header has size 0, which fails the validity check, so a later
        // amDiskVolumeSearch ends here.
        if (!Fill(image.fd, 0, image.header.headerSize)) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amDiskVolumeDelete: clear failed, exit.(sec=%08X)\n",
                             static_cast<uint32_t>(image.sector));
            }
            return AM_DISK_ERROR_IO;
        }
        // The volume's own descriptor stays open for further use; another one is closed once no
        // remaining image needs it.
        if (image.fd != volume->fd && !UsedByImage(volume, image.fd, last)) amDiskVolumeClose(&image.fd);
    }
    RecomputeTotals(volume);
    return AM_DISK_OK;
}

// Makes the image invalid on disk while its table entry and header in memory stay as they were.
int amDiskVolumeClearBootId(AmDiskVolume* volume, int index) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    const AmDiskImage& image = volume->images[index];
    if (!Seek(image.fd, image.sector)) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "amDiskVolumeClearBootId: lseek failed, exit.(sec=%08X)\n",
                         static_cast<uint32_t>(image.sector));
        }
        return AM_DISK_ERROR_IO;
    }
    // The size field then reads 0xE0E0E0E0, which is not a multiple of 2048 (the remainder is
    // 224), so the header is rejected.
    if (!Fill(image.fd, 0xE0, AM_DISK_BOOTID_SIZE)) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "amDiskVolumeClearBootId: clear failed, exit.(sec=%08X)\n",
                         static_cast<uint32_t>(image.sector));
        }
        return AM_DISK_ERROR_IO;
    }
    return AM_DISK_OK;
}

// Writes the header held in memory to the image's place, for images marked for update only. It
// doesn't look at segmentsToDo, so a caller that wants the header to vouch for the data must copy
// and verify first.
int amDiskVolumeCopyBootId(AmDiskVolume* volume, int index) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    const AmDiskImage& image = volume->images[index];
    if (!image.update) return AM_DISK_NOTHING;
    if (!Seek(image.fd, image.sector)) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "amDiskVolumeCopyBootId: lseek failed, exit.(sec=%08X)\n",
                         static_cast<uint32_t>(image.sector));
        }
        return AM_DISK_ERROR_IO;
    }
    const int written = amDiskBootIdWrite(image.fd, &image.header);
    if (written != AM_DISK_OK && g_LogLevel > 0) {
        std::fprintf(stderr, "amDiskVolumeCopyBootId: write failed, exit.(sec=%08X)\n",
                     static_cast<uint32_t>(image.sector));
    }
    return written;
}

// Fills the reserved space after the last slot up to the next area. Ten 1024 KB slots in 12000 KB
// reserved leave 1760 KB, or 3520 sectors. When the slots use all the space it returns
// AM_DISK_NOTHING.
int amDiskVolumeClearDiskPadding(AmDiskVolume* volume, int index, uint8_t fill) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    const AmDiskImage& image = volume->images[index];
    const int64_t from = SegmentSector(image.sector, &image.header, image.header.segmentCount);
    const int64_t to = NextArea(image.sector, &image.header);
    if (from >= to) return AM_DISK_NOTHING;
    if (!Seek(image.fd, from)) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "amDiskVolumeClearDiskPadding: lseek failed, exit.(sec=%08X)\n",
                         static_cast<uint32_t>(from));
        }
        return AM_DISK_ERROR_IO;
    }
    if (!Fill(image.fd, fill, static_cast<uint64_t>(to - from) * AM_DISK_SECTOR_SIZE)) {
        if (g_LogLevel > 0) {
            std::fprintf(stderr, "amDiskVolumeClearDiskPadding: clear failed, exit.(sec=%08X)\n",
                         static_cast<uint32_t>(from));
        }
        return AM_DISK_ERROR_IO;
    }
    return AM_DISK_OK;
}

// Places the image right after the last recorded one, or at sector 0 in an empty table, and writes
// its header at once. The segments are only marked to do, so the copy and verify passes must
// follow. The source entry is kept by pointer and has to outlive them.
int amDiskVolumeAppendImage(AmDiskVolume* destination, const AmDiskImage* source) {
    if (destination == nullptr || source == nullptr || destination->fd < 0) return AM_DISK_ERROR_INDEX;
    if (destination->imageCount >= AM_DISK_MAX) return AM_DISK_ERROR_INDEX;
    int64_t sector = 0;
    if (destination->imageCount > 0) {
        const AmDiskImage& last = destination->images[destination->imageCount - 1];
        sector = NextArea(last.sector, &last.header);
    }
    RecordImage(destination, destination->fd, sector, &source->header);
    AmDiskImage& image = destination->images[destination->imageCount - 1];
    image.source = source;
    image.update = 1;
    MarkAllToDo(&image);
    RecomputeTotals(destination);
    return amDiskVolumeCopyBootId(destination, destination->imageCount - 1);
}

// Returns AM_DISK_NOTHING when no update is marked, and AM_DISK_OK when id, major and minor
// version agree with the linked source.
int amDiskVolumeCheckUpdate(AmDiskVolume* volume, int index) {
    if (!ValidIndex(volume, index)) return AM_DISK_ERROR_INDEX;
    const AmDiskImage& image = volume->images[index];
    if (!image.update) return AM_DISK_NOTHING;
    if (image.source && amDiskBootIdMatch(&image.header, &image.source->header, 1)) return AM_DISK_OK;
    return AM_DISK_ERROR_HEADER;
}

// Only sets a flag, which the passes test after each segment. A report callback may call this, as
// Report runs just before that test. The flag stays set for later passes until it is cleared, as
// amDiskVolumeInit does.
void amDiskVolumeAbort(AmDiskVolume* volume) {
    if (volume) volume->abort = 1;
}

// Saves only the first sector of the header, so the digests are left out. SKIP headers are
// refused.
int amDiskBootIdFileWrite(const AmDiskBootId* header) {
    if (header == nullptr || !IsMagic(header, "BTID") || header->format != 0) return AM_DISK_ERROR_INDEX;
    const std::string folder = PlatformSystemPath(BOOTID_FOLDER);
    const std::string file = PlatformSystemPath(BOOTID_FILE);
    struct stat info;
    // The folder is created when stat fails; if it already exists, mkdir is not tried.
    if (folder.empty() || (stat(folder.c_str(), &info) != 0 && mkdir(folder.c_str(), 0777) != 0)) {
        return AM_DISK_ERROR_BOOTID;
    }
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return AM_DISK_ERROR_BOOTID;
    const bool ok = WriteFull(fd, header, AM_DISK_SECTOR_SIZE);
    // close comes first in the test so that the descriptor is released even after a failed write,
    // and its own failure counts too.
    return close(fd) == 0 && ok ? AM_DISK_OK : AM_DISK_ERROR_BOOTID;
}

// Fills only the first sector of the struct and leaves the rest as it was. The CRC covers at least
// 2048 bytes, so it can't be checked from this file alone and no validation is done.
int amDiskBootIdFileRead(AmDiskBootId* header) {
    if (header == nullptr) return AM_DISK_ERROR_INDEX;
    const std::string file = PlatformSystemPath(BOOTID_FILE);
    const int fd = file.empty() ? -1 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return AM_DISK_ERROR_BOOTID;
    const bool ok = ReadFull(fd, header, AM_DISK_SECTOR_SIZE);
    close(fd);
    return ok ? AM_DISK_OK : AM_DISK_ERROR_BOOTID;
}

// A file that is already gone is no error.
int amDiskBootIdFileRemove() {
    const std::string file = PlatformSystemPath(BOOTID_FILE);
    if (!file.empty()) unlink(file.c_str());
    return AM_DISK_OK;
}
