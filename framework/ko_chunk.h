#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_object.h"

// Chunks, chunk archives "KOCA" and pointer-offset lists: data loaded as one
// block and used in place.
//
// Every chunk starts with a 16-byte header {tag, data size, header size,
// flags (16 bits), reserved (16 bits)} and occupies header size + data size
// bytes; a chain of chunks is closed by the end chunk "EOFC" (16 bytes).
// An archive is a chunk holding numbered lists of chunks, reached through
// pointer arrays stored as offsets from the archive's start; relocation turns
// them into 32-bit addresses in place (flag 0x100), so an archive must lie in
// the low region (a block from KoHeapAlloc with no current heap).
// A pointer-offset list {length word, entries} names the pointer fields of a
// block; applying it adds the block's address to each.
//
// All numbers are little-endian, except offset-list entries (big-endian).
// A tag value is the first character times 2^24 plus the second times 2^16
// plus the third times 2^8 plus the fourth.
//
// The readers trust what they are given, except the two checks below:
// KoChunkArchiveCheck and KoChunkCheckOffsetList are the gate for data read
// from files, and nothing loaded may be relocated or applied before passing
// them. Main thread only.

constexpr uint32_t KO_CHUNK_HEADER_SIZE = 16;
constexpr uint16_t KO_CHUNK_ARCHIVE_RELOCATED = 0x100;

constexpr uint32_t KoChunkTagValue(const char* tag4) {
    return static_cast<uint32_t>(static_cast<uint8_t>(tag4[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag4[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag4[2])) << 8 | static_cast<uint8_t>(tag4[3]);
}
constexpr uint32_t KO_CHUNK_TAG_EOFC = KoChunkTagValue("EOFC");
constexpr uint32_t KO_CHUNK_TAG_KOCA = KoChunkTagValue("KOCA");

// Little-endian fields at any alignment.
inline uint16_t KoChunkLoad16(const void* at) {
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t KoChunkLoad32(const void* at) {
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void KoChunkStore16(void* at, uint16_t value) {
    uint8_t* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void KoChunkStore32(void* at, uint32_t value) {
    uint8_t* p = static_cast<uint8_t*>(at);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header fields of a chunk (not null).
uint32_t KoChunkGetTag(const void* chunk);  // tag value
uint32_t KoChunkGetDataSize(const void* chunk);
uint32_t KoChunkGetHeaderSize(const void* chunk);
uint16_t KoChunkGetFlags(const void* chunk);
// Header size + data size.
uint64_t KoChunkGetSize(const void* chunk);

// --- Pointer-offset lists --------------------------------------------------

// Walks the list's entries: the position advances by distance x 4 bytes (the
// first from the block's start) and the 32-bit word there gets the block's
// address added (Apply) or subtracted (Revert). Reading ends at a zero byte,
// an entry whose top bits are 00, or an entry that does not fit in the length.
// 0 when either argument is null, else 1.
int KoChunkApplyOffsetList(void* block, const void* list);
int KoChunkRevertOffsetList(void* block, const void* list);

// Checks a list read from a file against the block it belongs to (not yet
// applied): the length word is at least 4, a multiple of 4 and within
// listBytes; no entry is cut off by the length; no position is listed twice;
// every listed word lies inside the block and holds an offset no greater than
// the block size. 1 when sound; else 0 with a message through KoPrintError.
int KoChunkCheckOffsetList(const void* block, size_t blockSize, const void* list, size_t listBytes);

// --- Chunks and chains -----------------------------------------------------
// A chunk whose header size is below 16 is malformed and ends every walk.

class KoChunkUtility;

// A chunk handler: handler(chunk, registry, argument1, argument2). The result
// is not used by the registry's walks.
using KoChunkHandlerFunc = int (*)(void* chunk, KoChunkUtility* registry, void* argument1, void* argument2);

// Handler record as registered: tag value and three handlers, each optional.
struct KoChunkHandler {
    uint32_t tag;
    KoChunkHandlerFunc initializer;
    KoChunkHandlerFunc releaser;
    KoChunkHandlerFunc clrAdrInfo;
};

// Writes an end chunk there; 0 for null, else 1.
int KoChunkWriteEnd(void* chunk);
// The chunk right after this one; null for null or a malformed chunk.
void* KoChunkNext(void* chunk);
// Nonzero when the chunk is not null and tagged "EOFC".
int KoChunkIsEnd(const void* chunk);
// From first, the first chunk with the tag (KoChunkFindNth: the n-th match,
// from 0), the end chunk included. Null after a non-matching end chunk, or,
// with a nonzero limit, once the sizes of the chunks passed reach the limit.
void* KoChunkFind(void* first, uint32_t tag, uint32_t limit);
void* KoChunkFindNth(void* first, uint32_t tag, uint32_t n, uint32_t limit);
// The n-th (from 0) chunk with the tag before the end chunk, counting first;
// null when the chain ends first, or first is null or the end chunk.
void* KoChunkFindInChain(void* first, uint32_t tag, uint32_t n);
// Sizes of all chunks from first to the end chunk, the end chunk included;
// 0 for null or a malformed chain.
size_t KoChunkChainSize(void* first);
// Moves the chain at source to destination (overlap allowed): ClearAddress
// for every source chunk, copy, then InitializeChain at the destination (the
// handler calls need a registry; null skips them). 0 when destination or
// source is null or the chain is malformed, else 1.
int KoChunkMoveChain(KoChunkUtility* registry, void* destination, void* source);

// --- Registry --------------------------------------------------------------

// Maps chunk tags to handlers, in five buckets (tag value mod 5). Records are
// appended without a duplicate check; a lookup finds the first registered
// record of a tag. Records come from KoHeapAlloc (owner 0).
class KoChunkUtility : public KoObject {
public:
    // Registers the end chunk's record {"EOFC", none, none, none}.
    KoChunkUtility();
    ~KoChunkUtility() override;

    // Appends a copy of the record; 0 for null, else 1.
    int Register(const KoChunkHandler* handler);
    // The first record with the tag (buckets 0 to 4, each from its head) and
    // its bucket; null when none.
    const KoChunkHandler* Find(uint32_t tag, int* bucket) const;
    // Removes the first record with the tag; 1, or 0 when none.
    int Unregister(uint32_t tag);

    // Calls the chunk's handler of that kind, when registered and set, with
    // (chunk, this, argument1, argument2). 0 for a null chunk, else 1.
    int Initialize(void* chunk, void* argument1, void* argument2);
    int Release(void* chunk, void* argument1, void* argument2);
    int ClearAddress(void* chunk, void* argument1, void* argument2);
    // The same for every chunk from first up to the end chunk (which gets no
    // call). 0 for null, else 1.
    int InitializeChain(void* first, void* argument1, void* argument2);
    int ReleaseChain(void* first, void* argument1, void* argument2);
    int ClearChain(void* first, void* argument1, void* argument2);

    // Frees every record.
    void Clear();
    // Prints the buckets and records to standard output.
    void Dump() const;

private:
    struct Record;
    static constexpr int kBuckets = 5;

    Record* FindRecord(uint32_t tag, int* bucket) const;
    int Call(void* chunk, KoChunkHandlerFunc KoChunkHandler::*which, void* argument1, void* argument2);
    int CallChain(void* first, KoChunkHandlerFunc KoChunkHandler::*which, void* argument1, void* argument2);

    Record* m_Buckets[kBuckets];
};

// --- Archives --------------------------------------------------------------
// Below, "the archive's extent" is its header size + data size; the end chunk
// follows it.

// Checks an archive read from a file (size bytes, not relocated) before it is
// relocated: tag "KOCA", flag 0x100 clear, the extent and the end chunk
// within size; the list table, the pointer arrays and every chunk inside the
// extent, counts without overflow, chunks 4-byte aligned, in list and entry
// order and not overlapping; archives nested as chunks likewise (at most 16
// deep). 1 when sound; else 0 with a message through KoPrintError.
int KoChunkArchiveCheck(const void* archive, size_t size);
// The same check, silent: the message that KoChunkArchiveCheck would print
// goes into why (cut to whySize bytes, empty when sound), for a caller that
// tells a refusal only once. A null or empty buffer prints it instead.
int KoChunkArchiveCheckWhy(const void* archive, size_t size, char* why, size_t whySize);

// Turns every nonzero offset of the list table and pointer arrays into an
// address, then with a registry calls Initialize (arguments null) for every
// chunk in list and entry order, and sets flag 0x100. 0 for null or another
// tag; 0 with a message when the tables do not fit the archive's extent;
// 1 without change when already relocated, else 1.
int KoChunkArchiveRelocate(void* archive, KoChunkUtility* registry);
// The inverse: with a registry, ClearAddress for every chunk while its
// address is still absolute, then addresses back to offsets, flag cleared.
// 0 for null or another tag; 1 without change when not relocated, else 1.
int KoChunkArchiveUnrelocate(void* archive, KoChunkUtility* registry);
// With a registry, Release (arguments null) for every chunk. 0 for null or
// another tag, else 1.
int KoChunkArchiveRelease(void* archive, KoChunkUtility* registry);
// The archive's own record {"KOCA", relocate, release, unrelocate}: registered,
// archives nested in archives follow their parent.
const KoChunkHandler* KoChunkArchiveGetHandler();

// Readers: no range checks (stay below the counts). 0 or null for a null archive.
uint32_t KoChunkArchiveGetListCount(const void* archive);
uint32_t KoChunkArchiveGetChunkCount(const void* archive, uint32_t list);
uint32_t KoChunkArchiveGetTotalChunkCount(const void* archive);
// The chunk's address; null for an empty entry or an archive not relocated.
void* KoChunkArchiveGetChunk(const void* archive, uint32_t list, uint32_t index);
// Prints the lists' tags and the sizes to standard output; 0 for null, else 1.
int KoChunkArchiveDump(const void* archive);
