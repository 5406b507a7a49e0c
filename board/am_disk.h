#pragma once

#include <cstddef>
#include <cstdint>

// amDisk: release images stored raw on a disk partition (a volume). Each
// image starts with a boot-id header (identity, size, segments, an MD5
// digest per segment); "SKIP" headers mark areas to step over. The module
// finds the images of a volume, checks, copies and verifies them segment by
// segment between a source and a destination volume, and deletes them.
// Volume paths go through platform/install_volume.h, so "/dev/hdb3" opens
// the install volume's image file unless board.def names the device.
// Main thread only; diagnostics only with the module's level raised.

extern const char amDiskVersionText[];  // "amDisk Ver.0.11 Build:" date and time

inline constexpr int AM_DISK_MAX = 10;
inline constexpr uint32_t AM_DISK_SECTOR_SIZE = 512;
inline constexpr uint32_t AM_DISK_BOOTID_SIZE = 32768;
inline constexpr uint32_t AM_DISK_MAX_SEGMENTS = 2016;

enum : int {
    AM_DISK_OK = 0,
    AM_DISK_NOTHING = 1,  // nothing to do
    AM_DISK_ABORTED = 2,
    AM_DISK_ERROR_INDEX = -1,      // bad index or closed device
    AM_DISK_ERROR_IO = -2,         // open, seek or transfer failure
    AM_DISK_ERROR_HEADER = -3,     // invalid header, digest or header mismatch
    AM_DISK_ERROR_NO_SOURCE = -4,  // no source entry
    AM_DISK_ERROR_BOOTID = -5,     // boot-id file not available
    AM_DISK_ERROR_SOURCE = -6,     // a bad header met in a source search
};

// Boot-id header, little-endian words, read as 32,768 bytes; its own size
// is in headerSize. The CRC covers bytes 4 to headerSize - 1.
struct AmDiskBootId {
    uint32_t crc;
    uint32_t headerSize;  // a multiple of 2048 from 2048 to 32768
    char magic[4];        // "BTID" a release image, "SKIP" an area to step over
    uint8_t format;       // 0
    uint8_t major;
    uint8_t minor;  // on a destination also the image's position
    uint8_t reserved0;
    char gameId[4];
    uint16_t stampHigh;  // release stamp, most significant part
    uint8_t stamp[5];    // further parts, in decreasing significance
    uint8_t reserved1[5];
    uint32_t reservedKb;  // the area after the header
    uint32_t dataKb;
    uint32_t segmentCount;  // at most 2016
    uint32_t segmentKb;
    uint8_t reserved2[464];
    uint8_t digest[AM_DISK_MAX_SEGMENTS][16];
};
static_assert(sizeof(AmDiskBootId) == AM_DISK_BOOTID_SIZE, "boot-id header layout");
static_assert(offsetof(AmDiskBootId, stampHigh) == 20 && offsetof(AmDiskBootId, reservedKb) == 32 &&
                  offsetof(AmDiskBootId, digest) == 512,
              "boot-id header layout");

// One image found on a volume.
struct AmDiskImage {
    int fd;          // descriptor of the volume holding it
    int64_t sector;  // header sector
    AmDiskBootId header;
    const AmDiskImage* source;  // the matching source image (copies)
    int update;                 // header and data must be written
    uint32_t segmentsToDo;
    uint32_t kbToDo;
    uint8_t done[AM_DISK_MAX_SEGMENTS];  // 1 done or good, 0 to do
};

struct AmDiskVolume {
    int fd;  // -1 when closed
    int imageCount;
    AmDiskImage images[AM_DISK_MAX];
    int skipCount;  // "SKIP" areas met
    int abort;
    uint32_t totalSegments;
    uint32_t totalKb;
    uint32_t todoSegments;
    uint32_t todoKb;
};

// Progress of a check, copy or verify, written after every segment: percent
// = 100 x (KB of the earlier images + KB up to this segment) / the volume's
// KB. When report is set it is called then (it may ask for an abort).
struct AmDiskProgress {
    int32_t image;
    int32_t segment;
    int32_t percent;
    void (*report)(const AmDiskProgress* progress, void* user);
    void* user;
};

int amDiskInit();
int amDiskExit();
// Diagnostics level (0 at start: silent); returns the old level.
int amDiskSetLogLevel(int level);

// Headers. 1 when the size rule, the CRC, the magic and the format hold
// (and the segment count fits the digest table), else 0.
int amDiskBootIdIsValid(const AmDiskBootId* header);
// Computes the CRC a header needs (over bytes 4 to headerSize - 1).
uint32_t amDiskBootIdCrc(const AmDiskBootId* header);
// Writes a valid header (headerSize bytes) at the descriptor's position:
// 0, -3 when invalid, -2 when the write fails.
int amDiskBootIdWrite(int fd, const AmDiskBootId* header);
// 1 when game id and major (and with withMinor the minor) are equal.
int amDiskBootIdMatch(const AmDiskBootId* a, const AmDiskBootId* b, int withMinor);
// 1 when a's release stamp is lower than b's, part by part.
int amDiskBootIdIsOlder(const AmDiskBootId* a, const AmDiskBootId* b);
// Byte length of segment i (the last one may be shorter).
uint32_t amDiskSegmentLength(const AmDiskBootId* header, uint32_t segment);

// Volumes.
void amDiskVolumeInit(AmDiskVolume* volume);
// A previous descriptor is closed first unless an image still uses it.
// 0, or -2 when the file cannot be opened.
int amDiskVolumeOpen(AmDiskVolume* volume, const char* path, int flags);
int amDiskDstVolumeOpen(AmDiskVolume* volume, const char* path);  // read-write
int amDiskSrcVolumeOpen(AmDiskVolume* volume, const char* path);  // read-only
// fsync and close, failures printed and ignored; *fd becomes -1.
void amDiskVolumeClose(int* fd);
// Closes the volume's descriptor and every distinct descriptor of its
// images once; 0.
int amDiskDstVolumeClose(AmDiskVolume* volume);

// Records up to ten "BTID" images from firstSector, stepping over "SKIP"
// areas, until a header fails. 0, or -1 when the volume is not open.
int amDiskVolumeSearch(AmDiskVolume* volume, int64_t firstSector);
// As the search, recording only images of the game id and major: 0, -1,
// -3 on a seek failure, -6 on a bad header.
int amDiskSrcVolumeSearch(AmDiskVolume* volume, const char* gameId, uint8_t major, int64_t firstSector);
// Walks the destination's images of the game id and major in order of
// minor 0, 1, 2, ...; with a source, marks older ones for update and
// appends entries for source images the destination lacks. 0, or -1.
int amDiskDstVolumeSearch(AmDiskVolume* source, AmDiskVolume* destination, const char* gameId, uint8_t major,
                          int64_t firstSector);

// Segment work on image `image` of the volume (progress may be null).
int amDiskVolumeCheckDiskEx(AmDiskVolume* volume, int image, AmDiskProgress* progress);
int amDiskVolumeCopyDiskEx(AmDiskVolume* volume, int image, AmDiskProgress* progress);
int amDiskVolumeVerifyDiskEx(AmDiskVolume* volume, int image, AmDiskProgress* progress);
int amDiskVolumeCheckDisk(AmDiskVolume* volume, int image);
int amDiskVolumeCopyDisk(AmDiskVolume* volume, int image);
int amDiskVolumeVerifyDisk(AmDiskVolume* volume, int image);

// Clears the headers of images count-1 down to image (the data stays);
// 0, -1 for a bad index, -2 when a seek or write fails.
int amDiskVolumeDelete(AmDiskVolume* volume, int image);
int amDiskVolumeClearBootId(AmDiskVolume* volume, int image);
// Writes the header of an image marked for update; 1 when not marked.
int amDiskVolumeCopyBootId(AmDiskVolume* volume, int image);
// Fills from the end of the last segment slot to the next area; 1 when
// there is no gap.
int amDiskVolumeClearDiskPadding(AmDiskVolume* volume, int image, uint8_t fill);
// Appends an entry for a source image after the last entry's area (or at
// sector 0), marked for update, and writes its header. 0, or a code.
int amDiskVolumeAppendImage(AmDiskVolume* destination, const AmDiskImage* source);
// 1 nothing to update, 0 the entry still carries its source's game id,
// major and minor, -3 otherwise (-1 for a bad index).
int amDiskVolumeCheckUpdate(AmDiskVolume* volume, int image);
void amDiskVolumeAbort(AmDiskVolume* volume);

// Segments, from the descriptor's current position. IsValid: 1 when the
// segment's MD5 equals its digest (a read failure counts as a mismatch).
int amDiskSegmentIsValid(int fd, const AmDiskBootId* header, uint32_t segment);
// Copies the segment's bytes in 2048-byte pieces and pads with zeros to the
// full segment size: 0, or -2.
int amDiskSegmentCopy(int sourceFd, int destinationFd, const AmDiskBootId* header, uint32_t segment);
// The copy that also compares the digest of the bytes read: 0, -2, or -3.
int amDiskSegmentCopyAndCheck(int sourceFd, int destinationFd, const AmDiskBootId* header, uint32_t segment);

// The boot loader's boot-id file "/tmp/dizereve/bootid" (system path):
// the first 512 bytes of a "BTID" header. Write: 0, -1 for a null header,
// -5 when the folder or file cannot be made. Read: 0 or -5. Remove: 0.
int amDiskBootIdFileWrite(const AmDiskBootId* header);
int amDiskBootIdFileRead(AmDiskBootId* header);
int amDiskBootIdFileRemove();
