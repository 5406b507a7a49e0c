#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// The state files of the software board (SRAM and EEPROM images): a file of
// one fixed size, written through at once.

// Opens (making when missing) an image file of exactly size bytes. An empty
// file is filled with fill; a file of any other size is refused and left as
// it is (another size means another file). On success returns the
// descriptor and the file's bytes in *image; on failure -1 after a message
// on standard error that begins with label.
int PlatformOpenImageFile(const char* path, size_t size, uint8_t fill, const char* label, std::vector<uint8_t>* image);

// Writes or reads all of the bytes at offset; false on any failure.
bool PlatformWriteAll(int fd, const uint8_t* data, size_t size, off_t offset);
bool PlatformReadAll(int fd, uint8_t* data, size_t size, off_t offset);
