/*
 * Reads, checks and rewrites chunk data in place: one loaded block of tagged chunks whose internal
 * pointers are stored as offsets. Data from a file goes through a check first, then relocation or
 * an offset list turns offsets into 32-bit addresses, and the inverse calls turn them back. A
 * registry maps each tag to optional handlers. The archive code calls them for its chunks, and the
 * archive's own handler leads back into the same functions, which is how nested archives are
 * reached. Chains are walked by adding sizes until the end chunk. Sizes are added in 64 bits so
 * that no sum of stored 32-bit fields wraps.
 */
#include "framework/ko_chunk.h"

#include <cstdarg>
#include <cstdio>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"

namespace {

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// A header of at least 16 bytes also guarantees that every step of a walk moves forward. With a
// header size and data size of 0, a walk would stay on the same chunk for ever.
bool IsMalformed(const void* chunk) { return KoChunkGetHeaderSize(chunk) < KO_CHUNK_HEADER_SIZE; }

// Where an archive check's complaint goes: printed (no buffer), or kept in
// the caller's buffer for it to print when it chooses.
struct Complaint {
    char* text = nullptr;
    size_t size = 0;
};

// The attribute lets the compiler check the arguments from parameter 3 on against the format in
// parameter 2. It stands on a separate declaration because GCC does not accept it in this place on
// a definition.
void Complain(const Complaint& to, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Complain(const Complaint& to, const char* format, ...) {
    char local[256];
    char* out = to.text != nullptr && to.size > 0 ? to.text : local;
    const size_t size = out == local ? sizeof local : to.size;
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut, and the result is still terminated.
    std::vsnprintf(out, size, format, args);
    va_end(args);
    // The finished text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it is.
    if (out == local) KoPrintError("%s", local);
}

}  // namespace

uint32_t KoChunkGetTag(const void* chunk) {
    const uint8_t* p = Bytes(chunk);
    // The first character lands in the top byte whatever the host's byte order, which matches
    // KoChunkTagValue: the bytes E, O, F, C give 0x454F4643.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
uint32_t KoChunkGetDataSize(const void* chunk) { return KoChunkLoad32(Bytes(chunk) + 4); }
uint32_t KoChunkGetHeaderSize(const void* chunk) { return KoChunkLoad32(Bytes(chunk) + 8); }
uint16_t KoChunkGetFlags(const void* chunk) { return KoChunkLoad16(Bytes(chunk) + 12); }
uint64_t KoChunkGetSize(const void* chunk) {
    // Widened before the addition: a header of 16 and data of 0xFFFFFFFF give 4294967311, which 32
    // bits cannot hold.
    return static_cast<uint64_t>(KoChunkGetHeaderSize(chunk)) + KoChunkGetDataSize(chunk);
}

// --- Pointer-offset lists --------------------------------------------------

namespace {

// Reads the entry at entries[at] of an entry area of `count` bytes. False at
// the end of the entries: a byte with top bits 00, or an entry cut off by the
// end (then *cut is set).
bool ReadOffsetEntry(const uint8_t* entries, uint32_t count, uint32_t at, uint32_t* words, uint32_t* width, bool* cut) {
    *cut = false;
    if (at >= count) return false;
    const uint8_t first = entries[at];
    // The top two bits of the first byte choose the entry's width: 01 is 1 byte, 10 is 2 bytes, 11
    // is 4 bytes.
    switch (first >> 6) {
        case 0:
            return false;
        case 1:
            *width = 1;
            break;
        case 2:
            *width = 2;
            break;
        default:
            *width = 4;
            break;
    }
    // The subtraction cannot wrap, because at is known to be below count here.
    if (*width > count - at) {
        *cut = true;
        return false;
    }
    // The low six bits of the first byte are the highest bits of the value, and the following
    // bytes are appended below them. The bytes 0x81 0x02 give 0x0102, which is 258 words or 1032
    // bytes. The three widths hold up to 63, 16383 and 1073741823 words.
    uint32_t value = first & 0x3Fu;
    for (uint32_t i = 1; i < *width; ++i) value = value << 8 | entries[at + i];
    *words = value;
    return true;
}

uint32_t OffsetEntryBytes(const void* list) {
    const uint32_t length = KoChunkLoad32(list);
    // The length word counts itself. A length below 4 gives no entries instead of wrapping round
    // to a huge count.
    return length >= 4 ? length - 4 : 0;
}

// Calls step with the byte position of each listed word. Entries hold distances, so positions add
// up: the entry bytes 0x42 0x41 0x00 give positions 8 and 12, then stop. A cut-off entry simply
// ends the walk here; only KoChunkCheckOffsetList reports it.
template <class Step>
void WalkOffsetList(const void* list, Step step) {
    const uint8_t* entries = Bytes(list) + 4;
    const uint32_t count = OffsetEntryBytes(list);
    uint64_t position = 0;
    uint32_t words = 0;
    uint32_t width = 0;
    bool cut = false;
    for (uint32_t at = 0; ReadOffsetEntry(entries, count, at, &words, &width, &cut); at += width) {
        position += static_cast<uint64_t>(words) * 4;
        step(position);
    }
}

}  // namespace

// Positions are used without a range check, so the list must first have passed
// KoChunkCheckOffsetList against this same block. Nothing records that a list was applied, so the
// caller must keep Apply and Revert in strict alternation.
int KoChunkApplyOffsetList(void* block, const void* list) {
    if (block == nullptr || list == nullptr) return 0;
    WalkOffsetList(list, [block](uint64_t position) { KoPtr32Relocate(Bytes(block) + position, block); });
    return 1;
}

// The walk depends only on the list, not on the words in the block, so it visits exactly the words
// that Apply changed.
int KoChunkRevertOffsetList(void* block, const void* list) {
    if (block == nullptr || list == nullptr) return 0;
    WalkOffsetList(list, [block](uint64_t position) { KoPtr32Unrelocate(Bytes(block) + position, block); });
    return 1;
}

// Has its own loop instead of WalkOffsetList because it must stop at the first bad entry and look
// at the cut flag afterwards. It has to run before Apply, while the listed words still hold
// offsets.
int KoChunkCheckOffsetList(const void* block, size_t blockSize, const void* list, size_t listBytes) {
    if (block == nullptr || list == nullptr) {
        KoPrintError("offset list: no block or no list\n");
        return 0;
    }
    if (listBytes < 4) {
        KoPrintError("offset list: %zu bytes, too short for its length word\n", listBytes);
        return 0;
    }
    const uint32_t length = KoChunkLoad32(list);
    if (length < 4 || length % 4 != 0 || length > listBytes) {
        KoPrintError("offset list: bad length %u (%zu bytes present)\n", length, listBytes);
        return 0;
    }
    const uint8_t* entries = Bytes(list) + 4;
    const uint32_t count = length - 4;
    uint64_t position = 0;
    uint32_t words = 0;
    uint32_t width = 0;
    bool cut = false;
    uint32_t at = 0;
    for (; ReadOffsetEntry(entries, count, at, &words, &width, &cut); at += width) {
        // A distance of 0 names the previous position again, and applying such a list would add
        // the block's address twice. The first entry is exempt, since 0 there means the word at
        // the very start of the block.
        if (words == 0 && at != 0) {
            KoPrintError("offset list: position %llu listed twice\n", static_cast<unsigned long long>(position));
            return 0;
        }
        position += static_cast<uint64_t>(words) * 4;
        // The whole 4-byte word must fit. In a 16-byte block position 12 passes, while position 16
        // needs 20 bytes and is refused. This must come before the word is read below.
        if (position + 4 > blockSize) {
            KoPrintError("offset list: pointer at %llu outside its %zu-byte block\n",
                         static_cast<unsigned long long>(position), blockSize);
            return 0;
        }
        const uint32_t value = KoChunkLoad32(Bytes(block) + position);
        // An offset equal to the block size is accepted, so a pointer may refer to the end of the
        // block.
        if (value > blockSize) {
            KoPrintError("offset list: pointer at %llu holds %u, outside its %zu-byte block\n",
                         static_cast<unsigned long long>(position), value, blockSize);
            return 0;
        }
    }
    // The loop ends the same way for a terminator and for a cut entry; only this flag tells them
    // apart. The 4 added in the message counts the length word, so the byte is given from the
    // start of the list.
    if (cut) {
        KoPrintError("offset list: entry at byte %u cut off by the length %u\n", at + 4, length);
        return 0;
    }
    return 1;
}

// --- Chunks and chains -----------------------------------------------------

int KoChunkWriteEnd(void* chunk) {
    // Exactly 16 bytes are written, so the caller must have that much room after its last chunk.
    if (chunk == nullptr) return 0;
    uint8_t* p = Bytes(chunk);
    p[0] = 'E';
    p[1] = 'O';
    p[2] = 'F';
    p[3] = 'C';
    KoChunkStore32(p + 4, 0);
    KoChunkStore32(p + 8, KO_CHUNK_HEADER_SIZE);
    KoChunkStore16(p + 12, 0);
    KoChunkStore16(p + 14, 0);
    return 1;
}

// Does not stop at the end chunk: given one, it returns the address just behind it. Callers test
// KoChunkIsEnd before they step on.
void* KoChunkNext(void* chunk) {
    if (chunk == nullptr || IsMalformed(chunk)) return nullptr;
    return Bytes(chunk) + KoChunkGetSize(chunk);
}

int KoChunkIsEnd(const void* chunk) { return chunk != nullptr && KoChunkGetTag(chunk) == KO_CHUNK_TAG_EOFC; }

void* KoChunkFindNth(void* first, uint32_t tag, uint32_t n, uint32_t limit) {
    if (first == nullptr) return nullptr;
    uint64_t total = 0;
    uint32_t matches = 0;
    void* chunk = first;
    for (;;) {
        if (IsMalformed(chunk)) return nullptr;
        // Tested before the end check below, so the end chunk itself can be the match. The counter
        // rises only on a chunk whose tag fits.
        if (KoChunkGetTag(chunk) == tag && matches++ == n) return chunk;
        total += KoChunkGetSize(chunk);
        // The total includes the chunk just passed. With a limit of 48 and chunks of 32 and 16
        // bytes, the search goes on at 32 and stops at 48.
        if (limit != 0 && total >= limit) return nullptr;
        if (KoChunkIsEnd(chunk)) return nullptr;
        chunk = Bytes(first) + total;
    }
}

void* KoChunkFind(void* first, uint32_t tag, uint32_t limit) { return KoChunkFindNth(first, tag, 0, limit); }

void* KoChunkFindInChain(void* first, uint32_t tag, uint32_t n) {
    uint32_t matches = 0;
    // The end check comes first here, so unlike KoChunkFindNth a search for "EOFC" finds nothing.
    for (void* chunk = first; chunk != nullptr && !KoChunkIsEnd(chunk); chunk = KoChunkNext(chunk)) {
        if (KoChunkGetTag(chunk) == tag && matches++ == n) return chunk;
    }
    return nullptr;
}

size_t KoChunkChainSize(void* first) {
    size_t total = 0;
    for (void* chunk = first; chunk != nullptr; chunk = KoChunkNext(chunk)) {
        // A valid chain is at least 16 bytes long because of its end chunk, so 0 is free to mean
        // failure.
        if (IsMalformed(chunk)) return 0;
        total += KoChunkGetSize(chunk);
        if (KoChunkIsEnd(chunk)) return total;
    }
    return 0;
}

int KoChunkMoveChain(KoChunkUtility* registry, void* destination, void* source) {
    if (destination == nullptr || source == nullptr) return 0;
    // Measured before any handler runs, so a malformed chain is refused with nothing changed.
    const size_t size = KoChunkChainSize(source);
    if (size == 0) return 0;
    // The handlers must see the chunks at their old address to take absolute addresses out again.
    // After the copy that is too late, and with overlapping ranges the source may already be
    // overwritten.
    if (registry != nullptr) registry->ClearChain(source, nullptr, nullptr);
    KoMemCopy32(destination, source, size);
    if (registry != nullptr) registry->InitializeChain(destination, nullptr, nullptr);
    return 1;
}

// --- Registry --------------------------------------------------------------

struct KoChunkUtility::Record {
    // Null marks the head of a bucket. The back link lets Unregister unlink a record without
    // walking the bucket again.
    Record* previous;
    Record* next;
    KoChunkHandler handler;
};

// The buckets must be null before Register runs, because it follows the links to find the end of
// the list.
KoChunkUtility::KoChunkUtility() : m_Buckets{} {
    const KoChunkHandler end = {KO_CHUNK_TAG_EOFC, nullptr, nullptr, nullptr};
    Register(&end);
}

KoChunkUtility::~KoChunkUtility() { Clear(); }

int KoChunkUtility::Register(const KoChunkHandler* handler) {
    if (handler == nullptr) return 0;
    Record* record = static_cast<Record*>(KoHeapAlloc(sizeof(Record), 0));
    if (record == nullptr) return 0;
    record->previous = nullptr;
    record->next = nullptr;
    record->handler = *handler;
    // Points at the pointer to be filled, either the bucket head or the last record's next, so an
    // empty bucket needs no special case. As 256 mod 5 is 1, the bucket is the sum of the tag's
    // bytes mod 5: "EOFC" sums to 285 and goes to bucket 0, "KOCA" to 286 and bucket 1.
    Record** link = &m_Buckets[handler->tag % kBuckets];
    while (*link != nullptr) {
        record->previous = *link;
        link = &(*link)->next;
    }
    *link = record;
    return 1;
}

// Goes through all buckets in turn instead of computing the tag's bucket. Equal tags share one
// bucket and are appended, so the first hit is the earliest registered. On a miss *bucket is left
// as it was.
KoChunkUtility::Record* KoChunkUtility::FindRecord(uint32_t tag, int* bucket) const {
    for (int i = 0; i < kBuckets; ++i) {
        for (Record* record = m_Buckets[i]; record != nullptr; record = record->next) {
            if (record->handler.tag == tag) {
                if (bucket != nullptr) *bucket = i;
                return record;
            }
        }
    }
    return nullptr;
}

const KoChunkHandler* KoChunkUtility::Find(uint32_t tag, int* bucket) const {
    Record* record = FindRecord(tag, bucket);
    // The pointer leads into the registry's own record, so it is valid only until that record is
    // unregistered or the registry is cleared.
    return record != nullptr ? &record->handler : nullptr;
}

int KoChunkUtility::Unregister(uint32_t tag) {
    int bucket = 0;
    Record* record = FindRecord(tag, &bucket);
    if (record == nullptr) return 0;
    // If the same tag was registered more than once, the next record of that tag takes over after
    // this removal.
    if (record->previous != nullptr) {
        record->previous->next = record->next;
    } else {
        m_Buckets[bucket] = record->next;
    }
    // Without this the next record would keep a link to freed memory, and unregistering it later
    // would write there.
    if (record->next != nullptr) record->next->previous = record->previous;
    KoHeapFree(record, 0);
    return 1;
}

int KoChunkUtility::Call(void* chunk, KoChunkHandlerFunc KoChunkHandler::*which, void* argument1, void* argument2) {
    if (chunk == nullptr) return 0;
    const KoChunkHandler* handler = Find(KoChunkGetTag(chunk), nullptr);
    // The handler's own result is dropped, and a tag without a record or handler is no error. The
    // 1 returned therefore says only that the chunk was not null.
    if (handler != nullptr && handler->*which != nullptr) (handler->*which)(chunk, this, argument1, argument2);
    return 1;
}

int KoChunkUtility::CallChain(void* first, KoChunkHandlerFunc KoChunkHandler::*which, void* argument1,
                              void* argument2) {
    if (first == nullptr) return 0;
    // KoChunkNext reads the chunk's sizes after its handler has run, so a handler must leave the
    // header intact and the memory in place.
    for (void* chunk = first; chunk != nullptr && !KoChunkIsEnd(chunk); chunk = KoChunkNext(chunk)) {
        Call(chunk, which, argument1, argument2);
    }
    return 1;
}

int KoChunkUtility::Initialize(void* chunk, void* argument1, void* argument2) {
    return Call(chunk, &KoChunkHandler::initializer, argument1, argument2);
}
int KoChunkUtility::Release(void* chunk, void* argument1, void* argument2) {
    return Call(chunk, &KoChunkHandler::releaser, argument1, argument2);
}
int KoChunkUtility::ClearAddress(void* chunk, void* argument1, void* argument2) {
    return Call(chunk, &KoChunkHandler::clrAdrInfo, argument1, argument2);
}
int KoChunkUtility::InitializeChain(void* first, void* argument1, void* argument2) {
    return CallChain(first, &KoChunkHandler::initializer, argument1, argument2);
}
int KoChunkUtility::ReleaseChain(void* first, void* argument1, void* argument2) {
    return CallChain(first, &KoChunkHandler::releaser, argument1, argument2);
}
int KoChunkUtility::ClearChain(void* first, void* argument1, void* argument2) {
    return CallChain(first, &KoChunkHandler::clrAdrInfo, argument1, argument2);
}

void KoChunkUtility::Clear() {
    // The head is taken by reference, so each bucket ends up null and the registry can be filled
    // again. The end chunk's record from the constructor goes too.
    for (Record*& head : m_Buckets) {
        while (head != nullptr) {
            // Read before the record is freed, since the link lives inside it.
            Record* next = head->next;
            KoHeapFree(head, 0);
            head = next;
        }
    }
}

// Tags come out reversed, as the first character sits in the top byte of the value: the record for
// "KOCA" prints as ACOK.
void KoChunkUtility::Dump() const {
    std::printf("//***** KoChunkUtility Debug Informations. *****//\n");
    for (int i = 0; i < kBuckets; ++i) {
        std::printf("Hash list No.%d\n", i);
        for (const Record* record = m_Buckets[i]; record != nullptr; record = record->next) {
            const KoChunkHandler& h = record->handler;
            // The stored value's bytes in memory order (lowest first).
            std::printf("\tTag         : %c%c%c%c\n", static_cast<char>(h.tag), static_cast<char>(h.tag >> 8),
                        static_cast<char>(h.tag >> 16), static_cast<char>(h.tag >> 24));
            std::printf("\tInitializer : %s\n", h.initializer != nullptr ? "Exist" : "Not found");
            std::printf("\tReleaser    : %s\n", h.releaser != nullptr ? "Exist" : "Not found");
            std::printf("\tClrAdrInfo  : %s\n", h.clrAdrInfo != nullptr ? "Exist" : "Not found");
            std::printf("\n");
        }
    }
    std::fflush(stdout);
}

// --- Archives --------------------------------------------------------------

namespace {

// Bounds the recursion of CheckStoredLayout, and with it the stack that a deeply nested file can
// use.
constexpr int kMaxArchiveNesting = 16;

bool IsArchive(const void* archive) { return archive != nullptr && KoChunkGetTag(archive) == KO_CHUNK_TAG_KOCA; }
bool IsRelocated(const void* archive) { return (KoChunkGetFlags(archive) & KO_CHUNK_ARCHIVE_RELOCATED) != 0; }
uint32_t TableOffset(const void* archive) { return KoChunkGetHeaderSize(archive); }
// The list table starts right after the header with the list count. The next word is stepped over,
// and the 8-byte list entries follow: with a 16-byte header the count is at 16 and list i at 24 +
// 8i.
uint32_t ListCount(const void* archive) { return KoChunkLoad32(Bytes(archive) + TableOffset(archive)); }
// The list entry {array offset or address, entry count} of list i.
uint8_t* ListEntry(const void* archive, uint32_t list) {
    return const_cast<uint8_t*>(Bytes(archive)) + TableOffset(archive) + 8 + static_cast<size_t>(list) * 8;
}
// A word of the list table or pointer arrays as an address: an address once
// relocated, else an offset from the archive's start.
uint8_t* Resolve(const void* archive, uint32_t word, bool relocated) {
    // Zero means "empty" in both forms, which is why relocation in either direction must leave
    // zero words alone.
    if (word == 0) return nullptr;
    if (relocated) return static_cast<uint8_t*>(KoPtr32Address(word));
    return const_cast<uint8_t*>(Bytes(archive)) + word;
}

// Calls step(chunk or null) for every entry of every list, in order.
template <class Step>
void ForEachEntry(const void* archive, bool relocated, Step step) {
    // The relocated argument describes the form the words have now and may differ from the
    // archive's flag: KoChunkArchiveRelocate passes true before it sets the flag.
    const uint32_t lists = ListCount(archive);
    for (uint32_t list = 0; list < lists; ++list) {
        const uint8_t* entry = ListEntry(archive, list);
        const uint8_t* array = Resolve(archive, KoChunkLoad32(entry), relocated);
        const uint32_t count = KoChunkLoad32(entry + 4);
        for (uint32_t i = 0; i < count && array != nullptr; ++i) {
            step(Resolve(archive, KoChunkLoad32(array + static_cast<size_t>(i) * 4), relocated));
        }
    }
}

// The pointer words of the list table and arrays: L array words (stride 8)
// then N chunk words (stride 4).
template <class Step>
void ForEachPointerWord(void* archive, uint64_t totalEntries, Step step) {
    // Takes the arrays as one run of words, not list by list, so a word is converted once even
    // when two lists refer to it. With a 16-byte header, 2 lists and 3 entries, the array words
    // are at 24 and 32 and the chunk words at 40, 44 and 48.
    const uint32_t lists = ListCount(archive);
    for (uint32_t list = 0; list < lists; ++list) step(ListEntry(archive, list));
    uint8_t* words = ListEntry(archive, lists);
    for (uint64_t i = 0; i < totalEntries; ++i) step(words + i * 4);
}

// Reads only the counts, which relocation does not change, so it works on both forms of an
// archive.
uint64_t TotalEntries(const void* archive) {
    uint64_t total = 0;
    const uint32_t lists = ListCount(archive);
    for (uint32_t list = 0; list < lists; ++list) total += KoChunkLoad32(ListEntry(archive, list) + 4);
    return total;
}

// Checks the tables of a stored archive against its extent (header size +
// data size); chunks nested as archives are checked to `depth` more levels,
// or not at all when depth is negative.
bool CheckStoredLayout(const void* archive, int depth, const Complaint& to) {
    const uint32_t headerSize = KoChunkGetHeaderSize(archive);
    const uint64_t extent = KoChunkGetSize(archive);
    // The 8 extra bytes cover the list count and the word after it, so ListCount below reads
    // inside the extent. Each later check likewise makes the next read possible, so their order
    // matters.
    if (headerSize < KO_CHUNK_HEADER_SIZE || headerSize % 4 != 0 || headerSize + uint64_t{8} > extent) {
        Complain(to, "KOCA: header size %u does not fit the archive (%llu bytes)\n", headerSize,
                 static_cast<unsigned long long>(extent));
        return false;
    }
    const uint32_t lists = ListCount(archive);
    const uint64_t wordsStart = headerSize + uint64_t{8} + uint64_t{8} * lists;
    if (wordsStart > extent) {
        Complain(to, "KOCA: %u lists do not fit the archive (%llu bytes)\n", lists,
                 static_cast<unsigned long long>(extent));
        return false;
    }
    // The list table is known to fit by now. The extent is below 2^33, so there are fewer than
    // 2^30 lists, the total stays below 2^62, and four times the total still fits in 64 bits.
    const uint64_t entries = TotalEntries(archive);
    const uint64_t wordsEnd = wordsStart + entries * 4;
    if (wordsEnd > extent) {
        Complain(to, "KOCA: %llu entries do not fit the archive (%llu bytes)\n",
                 static_cast<unsigned long long>(entries), static_cast<unsigned long long>(extent));
        return false;
    }
    for (uint32_t list = 0; list < lists; ++list) {
        const uint8_t* entry = ListEntry(archive, list);
        const uint32_t offset = KoChunkLoad32(entry);
        const uint32_t count = KoChunkLoad32(entry + 4);
        const bool inArrays =
            offset >= wordsStart && (offset - wordsStart) % 4 == 0 && offset + uint64_t{4} * count <= wordsEnd;
        // An empty list may have offset 0, but only with a count of 0. Otherwise the array must
        // start on a word of the arrays and end within them: with arrays from 40 to 52, offset 48
        // with 1 entry passes and with 2 entries fails.
        if (offset == 0 ? count != 0 : !inArrays) {
            Complain(to, "KOCA: list %u (array at %u, %u entries) outside the pointer arrays\n", list, offset, count);
            return false;
        }
    }
    // End of the last accepted chunk. It starts at the end of the arrays and only grows, so no
    // chunk can overlap the tables or another chunk, or be listed twice. After a chunk at 52 with
    // 30 bytes it is 82, and the next chunk may start at 84.
    uint64_t chunksEnd = wordsEnd;
    const uint8_t* words = ListEntry(archive, lists);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint32_t offset = KoChunkLoad32(words + i * 4);
        if (offset == 0) continue;
        // The full header must lie inside the extent before the chunk's sizes are read below.
        if (offset % 4 != 0 || offset < chunksEnd || offset + uint64_t{KO_CHUNK_HEADER_SIZE} > extent) {
            Complain(to, "KOCA: chunk %llu at %u misplaced in the archive (%llu bytes)\n",
                     static_cast<unsigned long long>(i), offset, static_cast<unsigned long long>(extent));
            return false;
        }
        const uint8_t* chunk = Bytes(archive) + offset;
        if (IsMalformed(chunk)) {
            Complain(to, "KOCA: chunk %llu at %u has a header of %u bytes\n", static_cast<unsigned long long>(i),
                     offset, KoChunkGetHeaderSize(chunk));
            return false;
        }
        const uint64_t end = offset + KoChunkGetSize(chunk);
        if (end > extent) {
            Complain(to, "KOCA: chunk %llu at %u (%llu bytes) runs past the archive end (%llu)\n",
                     static_cast<unsigned long long>(i), offset, static_cast<unsigned long long>(KoChunkGetSize(chunk)),
                     static_cast<unsigned long long>(extent));
            return false;
        }
        chunksEnd = end;
        if (depth >= 0 && KoChunkGetTag(chunk) == KO_CHUNK_TAG_KOCA) {
            // The outermost archive is checked with depth 16 and each level below with one less,
            // so the sixteenth nested level gets 0 and may not hold a further archive.
            if (depth == 0) {
                Complain(to, "KOCA: archives nested more than %d deep\n", kMaxArchiveNesting);
                return false;
            }
            // KoChunkArchiveRelocate returns early for a marked archive, so its offsets would stay
            // unconverted and then be used as addresses.
            if (IsRelocated(chunk)) {
                Complain(to, "KOCA: nested archive at %u is marked relocated\n", offset);
                return false;
            }
            // The nested archive's extent was just shown to lie inside this one, so its own checks
            // cannot read past the parent.
            if (!CheckStoredLayout(chunk, depth - 1, to)) return false;
        }
    }
    return true;
}

// This and the next two adapt the archive functions to the handler signature. Called by the
// registry for a nested archive, they pass the same registry on, so the work goes down level by
// level.
int RelocateHandler(void* chunk, KoChunkUtility* registry, void*, void*) {
    return KoChunkArchiveRelocate(chunk, registry);
}
int ReleaseHandler(void* chunk, KoChunkUtility* registry, void*, void*) {
    return KoChunkArchiveRelease(chunk, registry);
}
int UnrelocateHandler(void* chunk, KoChunkUtility* registry, void*, void*) {
    return KoChunkArchiveUnrelocate(chunk, registry);
}

}  // namespace

int KoChunkArchiveCheck(const void* archive, size_t size) { return KoChunkArchiveCheckWhy(archive, size, nullptr, 0); }

int KoChunkArchiveCheckWhy(const void* archive, size_t size, char* why, size_t whySize) {
    const Complaint to{why, whySize};
    // Emptied first, so that a sound archive leaves no text of an earlier check behind.
    if (why != nullptr && whySize > 0) why[0] = '\0';
    if (archive == nullptr) return 0;
    // The tag, flags and sizes read below need a full header.
    if (size < KO_CHUNK_HEADER_SIZE) {
        Complain(to, "KOCA: truncated archive (%zu bytes)\n", size);
        return 0;
    }
    if (!IsArchive(archive)) {
        Complain(to, "KOCA: not a chunk archive\n");
        return 0;
    }
    if (IsRelocated(archive)) {
        Complain(to, "KOCA: stored archive is marked relocated\n");
        return 0;
    }
    const uint64_t extent = KoChunkGetSize(archive);
    // The end chunk must be present too: a header of 16 and 100 bytes of data need 132 bytes. More
    // bytes than that are accepted.
    if (extent + KO_CHUNK_HEADER_SIZE > size) {
        Complain(to, "KOCA: truncated archive (%zu bytes, %llu needed)\n", size,
                 static_cast<unsigned long long>(extent + KO_CHUNK_HEADER_SIZE));
        return 0;
    }
    if (!KoChunkIsEnd(Bytes(archive) + extent)) {
        Complain(to, "KOCA: end chunk missing at %llu\n", static_cast<unsigned long long>(extent));
        return 0;
    }
    return CheckStoredLayout(archive, kMaxArchiveNesting, to) ? 1 : 0;
}

int KoChunkArchiveRelocate(void* archive, KoChunkUtility* registry) {
    if (!IsArchive(archive)) return 0;
    // Keeps a second call from adding the archive's address to words that already hold addresses.
    if (IsRelocated(archive)) return 1;
    // Nested archives are checked when their own relocation comes.
    if (!CheckStoredLayout(archive, -1, Complaint{})) return 0;
    const uint64_t entries = TotalEntries(archive);
    ForEachPointerWord(archive, entries, [archive](uint8_t* word) {
        // A zero word would turn into the archive's own address and no longer read as empty.
        if (KoChunkLoad32(word) != 0) KoPtr32Relocate(word, archive);
    });
    // Runs once all words are addresses. Nested archives are relocated here, provided the registry
    // holds the record from KoChunkArchiveGetHandler; otherwise they keep their offsets.
    if (registry != nullptr) {
        ForEachEntry(archive, true, [registry](uint8_t* chunk) {
            if (chunk != nullptr) registry->Initialize(chunk, nullptr, nullptr);
        });
    }
    // Set after the handlers have run, so during their calls KoChunkArchiveGetChunk still returns
    // null for this archive.
    KoChunkStore16(Bytes(archive) + 12, KoChunkGetFlags(archive) | KO_CHUNK_ARCHIVE_RELOCATED);
    return 1;
}

int KoChunkArchiveUnrelocate(void* archive, KoChunkUtility* registry) {
    if (!IsArchive(archive)) return 0;
    if (!IsRelocated(archive)) return 1;
    // Must come before the words are turned back, because the chunks are reached through their
    // absolute addresses. The flag is still set too, so handlers can use KoChunkArchiveGetChunk.
    if (registry != nullptr) {
        ForEachEntry(archive, true, [registry](uint8_t* chunk) {
            if (chunk != nullptr) registry->ClearAddress(chunk, nullptr, nullptr);
        });
    }
    const uint64_t entries = TotalEntries(archive);
    ForEachPointerWord(archive, entries, [archive](uint8_t* word) {
        if (KoChunkLoad32(word) != 0) KoPtr32Unrelocate(word, archive);
    });
    KoChunkStore16(Bytes(archive) + 12, KoChunkGetFlags(archive) & ~KO_CHUNK_ARCHIVE_RELOCATED);
    return 1;
}

int KoChunkArchiveRelease(void* archive, KoChunkUtility* registry) {
    if (!IsArchive(archive)) return 0;
    if (registry != nullptr) {
        // Works on both forms, going by the flag. Pointer words and flag stay as they are, and the
        // archive's own block is not freed.
        ForEachEntry(archive, IsRelocated(archive), [registry](uint8_t* chunk) {
            if (chunk != nullptr) registry->Release(chunk, nullptr, nullptr);
        });
    }
    return 1;
}

const KoChunkHandler* KoChunkArchiveGetHandler() {
    static const KoChunkHandler handler = {KO_CHUNK_TAG_KOCA, RelocateHandler, ReleaseHandler, UnrelocateHandler};
    return &handler;
}

uint32_t KoChunkArchiveGetListCount(const void* archive) { return archive != nullptr ? ListCount(archive) : 0; }

uint32_t KoChunkArchiveGetChunkCount(const void* archive, uint32_t list) {
    return archive != nullptr ? KoChunkLoad32(ListEntry(archive, list) + 4) : 0;
}

uint32_t KoChunkArchiveGetTotalChunkCount(const void* archive) {
    // The cast loses nothing for an archive that passed the check: its entries take 4 bytes each
    // within an extent below 2^33, so there are fewer than 2^31.
    return archive != nullptr ? static_cast<uint32_t>(TotalEntries(archive)) : 0;
}

void* KoChunkArchiveGetChunk(const void* archive, uint32_t list, uint32_t index) {
    // Before relocation the words are offsets, and reading them as addresses would lead outside
    // the archive.
    if (archive == nullptr || !IsRelocated(archive)) return nullptr;
    const uint8_t* array = Resolve(archive, KoChunkLoad32(ListEntry(archive, list)), true);
    if (array == nullptr) return nullptr;
    return Resolve(archive, KoChunkLoad32(array + static_cast<size_t>(index) * 4), true);
}

int KoChunkArchiveDump(const void* archive) {
    if (archive == nullptr) return 0;
    std::printf("//***** KOCA Informations. *****//\n");
    const bool relocated = IsRelocated(archive);
    const uint32_t lists = ListCount(archive);
    for (uint32_t list = 0; list < lists; ++list) {
        const uint8_t* entry = ListEntry(archive, list);
        const uint8_t* array = Resolve(archive, KoChunkLoad32(entry), relocated);
        const uint32_t count = KoChunkLoad32(entry + 4);
        std::printf("List No.%03d(%3d) : ", static_cast<int>(list), static_cast<int>(count));
        // Unlike ForEachEntry this loop goes on without an array, so that each counted entry shows
        // up as [----].
        for (uint32_t i = 0; i < count; ++i) {
            if (i != 0 && i % 5 == 0) std::printf("\n                   ");
            const uint8_t* chunk = array != nullptr
                                       ? Resolve(archive, KoChunkLoad32(array + static_cast<size_t>(i) * 4), relocated)
                                       : nullptr;
            if (chunk != nullptr) {
                // Printed from the chunk's bytes in order, so tags read normally here, unlike in
                // the registry's Dump.
                std::printf("[%c%c%c%c] ", chunk[0], chunk[1], chunk[2], chunk[3]);
            } else {
                std::printf("[----] ");
            }
        }
        std::printf("\n");
    }
    const uint32_t headerSize = KoChunkGetHeaderSize(archive);
    const uint32_t dataSize = KoChunkGetDataSize(archive);
    const uint8_t* end = Bytes(archive) + headerSize + dataSize;
    uint32_t endSize = 0;
    std::printf("\nSize\n");
    std::printf("  Header : %d\n", static_cast<int>(headerSize));
    std::printf("  Data   : %d\n", static_cast<int>(dataSize));
    // Reads the four bytes right behind the extent, so they must be readable even if no end chunk
    // is there.
    if (KoChunkIsEnd(end)) {
        endSize = static_cast<uint32_t>(KoChunkGetSize(end));
        std::printf("  EOFC   : %d\n", static_cast<int>(endSize));
    } else {
        std::printf("  EOFC   : none\n");
    }
    std::printf("  Total  : %d\n", static_cast<int>(headerSize + dataSize + endSize));
    std::fflush(stdout);
    return 1;
}
