#pragma once

#include <cstdint>

// amChunkData: small files of tagged chunks that the boot loader and the
// game share ("/tmp/dizereve/dizereve"). A chunk is a 4-byte tag (raw
// bytes), a big-endian 32-bit data length and the data; the file is chunks
// and nothing else. Every call holds an exclusive flock on the file for its
// whole run. A replacement or removal writes the new file to "tamotemp" in
// the same folder and renames it over the file, so the file is always the
// old or the new one; an append that fails is cut back. Paths are system
// paths under the root of platform/system_paths.h.

extern const char amChunkDataVersionText[];  // "amChunkData Ver.0.22 Build:" date and time

enum : int {
    AM_CHUNK_DATA_OK = 0,
    AM_CHUNK_DATA_ERROR_SEARCH = -1,     // an unexpected search result
    AM_CHUNK_DATA_ERROR_FILE = -2,       // missing, not a regular file, or an I/O step failed
    AM_CHUNK_DATA_ERROR_NOT_FOUND = -3,  // no chunk with the tag
    AM_CHUNK_DATA_ERROR_SHORT = -5,      // the chunk runs past the file's end, or the buffer was smaller
    AM_CHUNK_DATA_ERROR_ARGUMENT = -6,   // a null path when splitting off its folder
};

// A read's buffer: capacity on input, bytes copied on output.
struct AmChunkDataBuffer {
    void* data;
    uint32_t size;
};

// A chunk's place: offset of its tag and offset just past its data (held
// to the file's end for a chunk that runs past it).
struct AmChunkDataRange {
    int64_t start;
    int64_t end;
};

// Set and clear the module's started flag; 0.
int amChunkDataInit();
int amChunkDataExit();
// Makes the file's folder (mode 0777) when missing and the file as an empty
// regular file (mode 0644); a regular file already there is kept. 0, or -2.
int amChunkDataCreateFile(const char* path);
// Removes the file; 0, or -2.
int amChunkDataRemoveFile(const char* path);

// Finds the first chunk with the tag. With a buffer, copies min(length,
// capacity) bytes of its data and stores the count (a zero length or a null
// data pointer stores the length itself). With a range, stores its place.
// 0, -2, -3, or -5 (buffer smaller than the data, or the data cut short by
// the file's end: the bytes there are copied).
int amChunkDataSearch(const char* path, const char* tag, AmChunkDataBuffer* buffer, AmChunkDataRange* range);
// Copies the chunk's data into buffer; *size is the capacity on input and
// the bytes copied on output. A null size only searches.
int amChunkDataGet(const char* path, const char* tag, void* buffer, uint32_t* size);
// Replaces the chunk's data in place (the other chunks keep their order) or
// appends the chunk at the end when the tag is absent. A missing file is not
// made (-2); a truncated file (a chunk cut short by the file's end, or a
// part of a header at its end) is left as it is (-5).
int amChunkDataSet(const char* path, const char* tag, const void* data, uint32_t length);
// Removes the chunk; a chunk cut short by the file's end is removed up to
// the end. 0, -2 or -3.
int amChunkDataErase(const char* path, const char* tag);

// Diagnostics level (0 at start: silent); returns the old level.
int amChunkDataSetLogLevel(int level);
