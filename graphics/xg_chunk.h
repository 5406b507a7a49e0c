#pragma once

#include <cstddef>
#include <cstdint>

// Readers of NL files: relocatable chunk files ("NLIF" header, data chunks,
// relocation chunk, "NEND") that hold models, motions, cameras and lights.
// All fields are little-endian. A reader opens the handle's private copy in
// place: the relocation turns the listed 32-bit words from offsets (from the
// data base) into addresses, through framework/ko_ptr32.h. The copy must lie
// in the low region (KoHeapAlloc with owner id 0) and is opened once.
//
// Every reader is bounded by the block size it is given: nothing outside
// [file, file + size) is read or written. A file that does not hold
// together is refused with an error code and a message, and nothing in it is
// changed. Payload pointers stay valid while the copy lives.

// Why a file was refused (0: sound).
enum XgNlError : int32_t {
    XG_NL_OK = 0,
    XG_NL_ERROR_ARGUMENT,    // null file, or a block too small for the header
    XG_NL_ERROR_TAG,         // the file does not begin with "NLIF"
    XG_NL_ERROR_BOUNDS,      // a chunk (or the 16 bytes of "NEND") runs past the block
    XG_NL_ERROR_NO_END,      // no "NEND" inside the block
    XG_NL_ERROR_OVERLAP,     // data base or relocation chunk not at a chunk start, or a
                             // payload outside its own chunk
    XG_NL_ERROR_RELOCATION,  // relocation entries outside the data chunks' bodies, listed
                             // twice, or holding an offset outside the block
    XG_NL_ERROR_OPENED,      // the copy was opened already
};

// Text of an error code ("bad relocation entry" and the like).
const char* xgNlErrorText(int32_t error);

// File size: the offset of "NEND" + 16, found by stepping by chunk sizes from
// the file start. 0 (with a message) when no "NEND" is found or a chunk runs
// past the block. Checks no tag.
uint32_t xgFindNlChunkSize(const void* file, size_t size);

// Checks the whole file without changing it: header, chunk chain up to
// "NEND", data base and relocation chunk at chunk starts, relocation entries
// and payload offsets. XG_NL_OK or the error; prints nothing.
int32_t xgCheckNlFile(const void* file, size_t size);

// Opens the copy: checks it (as xgCheckNlFile), applies the relocation once
// and marks the copy as opened. Outputs (any may be null): the header's
// chunk count (below 1: no chunk is walked), the data base and the first
// chunk (the data base). On an error nothing is changed, the outputs are
// cleared and a message is printed.
int32_t xgOpenNlFile(void* file, size_t size, int32_t* chunkCount, uint8_t** dataBase, uint8_t** firstChunk);

// Applies the relocation chunk to the words of the data base. Called by
// xgOpenNlFile; use that instead.
int32_t xgNlRelocate(void* file, size_t size);

// Opens the copy and returns the first chunk's payload; null on an error.
void* xgNlGetFirstPayload(void* file, size_t size);

// Opens the copy and walks it: "NLTL" sets the texture list (a later one
// replaces an earlier one), "NLOB" sets the model object and ends the walk.
// Both outputs (either may be null) are cleared first. Returns the open result.
int32_t xgNlFindObject(void** modelObject, void** textureList, void* file, size_t size);

// Walks an opened copy without relocating: every "NLMT" overwrites the
// output, so the last one before "NEND" wins. Leaves the output untouched
// when the file does not begin with "NLIF" or holds no "NLMT".
void xgNlFindMtChunk(void** output, const void* file, size_t size);

// Clears the output (null output: returns 1 at once), opens the copy and sets
// the output to the payload of the first "NLMA", "NLMC", "NLML" or "NLMO"
// chunk. Returns 1.
int32_t xgNlFindMotion(void** output, void* file, size_t size);

// The payloads a camera-motion or light-motion handle owns: the object chunk
// ("NLCA" or "NLLI") and the motion chunk ("NLMC" or "NLML"). Null when cleared.
struct XgMotionPair {
    void* object;
    void* motion;
};

void xgMotionPairClear(XgMotionPair* pair);
// After the object manager moved the handle's opened NL copy from oldAddress
// to newAddress (size bytes): rebases the copy and the pair's payloads.
void xgMotionPairAfterMove(XgMotionPair* pair, void* oldAddress, void* newAddress, size_t size);

// Clear the given outputs (both null: 0 without opening), open the copy and
// keep the first "NLCA" and "NLMC" (camera) or "NLLI" and "NLML" (light);
// stop once every given output is set, at "NEND" or after the chunk count.
// Return 1 when the file opened, else 0.
int32_t xgNlFindCameraMotion(void** camera, void** motion, void* file, size_t size);
int32_t xgNlFindLightMotion(void** light, void** motion, void* file, size_t size);

// The end of the chunk that holds a payload of the file (an opened copy or
// not): the first byte after that chunk, or null when the payload lies in
// no chunk before "NEND" inside [file, file + size). Readers bound the
// records a payload points to by it.
const uint8_t* xgNlPayloadChunkEnd(const void* file, size_t size, const void* payload);

// Moves the relocated words of an opened copy that now lies at file but was
// opened at oldFile (the object manager's compaction moved it): each listed
// word that still holds an address inside the old copy shifts by the
// distance moved (words turned into GL buffer offsets since the open stay).
// 1, or 0 (nothing changed) for a copy that is not opened or does not hold
// together.
int32_t xgNlRebase(void* file, size_t size, const void* oldFile);

// The one word of a motion handle that holds its motion payload.
struct XgMotionHolder {
    void* motion;
};

void xgMotionHolderSet(XgMotionHolder* holder, void* payload);

// Tag values of the chunks the core reads (the four characters in file order
// as a little-endian word).
constexpr uint32_t XgNlTag(const char* tag4) {
    return static_cast<uint32_t>(static_cast<uint8_t>(tag4[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(tag4[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag4[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag4[3])) << 24;
}
