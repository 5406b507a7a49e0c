/*
 * Checks relocatable chunk files held in memory, turns their listed offset words into addresses,
 * and finds payloads by chunk tag. Walk, CheckLayout and CheckRelocation fill and test a Layout
 * that lives for one call; Open runs all three before its first write, then relocates and stores
 * the opened mark in the file's own header. The tag finders, except xgNlFindMtChunk, open the copy
 * themselves, so one copy can go through only one of them or through xgOpenNlFile, not several in
 * turn. Code that runs on an opened copy repeats only the chain or layout checks, because its
 * relocated words no longer hold offsets. When the copy moves, xgMotionPairAfterMove rebases those
 * words and shifts the payload pointers kept outside the copy.
 */
#include "graphics/xg_chunk.h"

#include <algorithm>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"

namespace {

constexpr uint32_t kTagNLIF = XgNlTag("NLIF");
constexpr uint32_t kTagNEND = XgNlTag("NEND");
constexpr uint32_t kTagNLTL = XgNlTag("NLTL");
constexpr uint32_t kTagNLOB = XgNlTag("NLOB");
constexpr uint32_t kTagNLMT = XgNlTag("NLMT");
constexpr uint32_t kTagNLMO = XgNlTag("NLMO");
constexpr uint32_t kTagNLMA = XgNlTag("NLMA");
constexpr uint32_t kTagNLMC = XgNlTag("NLMC");
constexpr uint32_t kTagNLML = XgNlTag("NLML");
constexpr uint32_t kTagNLCA = XgNlTag("NLCA");
constexpr uint32_t kTagNLLI = XgNlTag("NLLI");

// Header fields.
constexpr uint32_t kHeaderChunkCount = 8;
constexpr uint32_t kHeaderDataBase = 12;
constexpr uint32_t kHeaderOpened = 16;  // unused by the format: marks an opened copy
constexpr uint32_t kHeaderRelocation = 20;
// The last field read starts at 20 and takes 4 bytes, so both the block and the header chunk must
// reach at least 24.
constexpr uint32_t kHeaderFieldsEnd = 24;
// Kept in the copy itself, so it travels with the bytes when the copy is moved and xgNlRebase can
// still recognise an opened copy.
constexpr uint32_t kOpenedMark = XgNlTag("NLRD");

// A data chunk: tag, size, payload offset; its payload lies after these.
constexpr uint32_t kDataChunkHeader = 12;
// The relocation chunk: tag, size, entry count, unused, then the entries.
constexpr uint32_t kRelocationEntries = 16;
// The file ends 16 bytes after the start of "NEND".
constexpr uint32_t kEndSize = 16;

// Checks no bounds: the caller must already know that offset + 4 lies inside the block.
uint32_t Load(const uint8_t* file, uint64_t offset) { return KoChunkLoad32(file + offset); }

// Where the chunks of a file lie, all offsets from the file start. Valid
// only after Walk and CheckLayout succeed.
struct Layout {
    // Ascending without duplicates, since each step of Walk advances by at least 8 bytes; the
    // binary searches below depend on this order.
    std::vector<uint32_t> starts;  // every chunk before "NEND", the header first
    uint32_t end = 0;              // offset of "NEND"
    // The origin for payload offsets, relocation entries and the values of the relocated words,
    // none of which count from the file start.
    uint32_t dataBase = 0;
    uint32_t relocation = 0;
    // Set ahead of each check, so that a plain return of the error code is enough for the message
    // to name the place.
    uint32_t where = 0;  // offset of the fault on an error
};

// The size field does not count the tag and size words: a chunk at 24 with size 16 ends at 24 + 8
// + 16 = 48. The 64-bit sum keeps a huge size from wrapping to a small offset that would pass the
// bounds checks.
uint64_t ChunkEnd(const uint8_t* file, uint32_t start) { return uint64_t{start} + 8 + Load(file, start + 4); }

// The chunk chain from the file start to "NEND", bounded by the block.
int32_t Walk(const uint8_t* file, size_t size, Layout* layout) {
    uint64_t position = 0;
    while (true) {
        layout->where = static_cast<uint32_t>(position);
        // Tag and size must both be readable before either is loaded. A chain that ends exactly at
        // the block's end without "NEND" also stops here.
        if (position + 8 > size) return XG_NL_ERROR_NO_END;
        if (Load(file, position) == kTagNEND) {
            if (position + kEndSize > size) return XG_NL_ERROR_BOUNDS;
            layout->end = static_cast<uint32_t>(position);
            return XG_NL_OK;
        }
        const uint64_t next = ChunkEnd(file, static_cast<uint32_t>(position));
        // Tested before the chunk is recorded, so every start in the list belongs to a chunk that
        // lies wholly inside the block.
        if (next > size) return XG_NL_ERROR_BOUNDS;
        layout->starts.push_back(static_cast<uint32_t>(position));
        position = next;
    }
}

// Index of the chunk starting at offset, or -1.
long ChunkIndexAt(const Layout& layout, uint64_t offset) {
    auto found = std::lower_bound(layout.starts.begin(), layout.starts.end(), offset);
    if (found == layout.starts.end() || *found != offset) return -1;
    return found - layout.starts.begin();
}

// The chain, the data base, the relocation chunk and the payloads of the
// walked chunks; the relocation entries are checked separately.
int32_t CheckLayout(const uint8_t* file, size_t size, Layout* layout) {
    if (file == nullptr || size < kHeaderFieldsEnd) return XG_NL_ERROR_ARGUMENT;
    if (Load(file, 0) != kTagNLIF) return XG_NL_ERROR_TAG;
    if (int32_t error = Walk(file, size, layout); error != XG_NL_OK) return error;

    layout->where = 0;
    // Walk only proves that the header chunk fits the block. The fields up to offset 24 must also
    // belong to that chunk, or the data base and relocation words would be read out of the next
    // one.
    if (layout->starts.empty() || ChunkEnd(file, 0) < kHeaderFieldsEnd) return XG_NL_ERROR_OVERLAP;

    layout->dataBase = Load(file, kHeaderDataBase);
    layout->where = layout->dataBase;
    // A data base equal to the offset of "NEND" is accepted and means a file without data chunks;
    // ForEachChunk then returns at once.
    if (layout->dataBase != layout->end && ChunkIndexAt(*layout, layout->dataBase) < 1) return XG_NL_ERROR_OVERLAP;

    layout->relocation = Load(file, kHeaderRelocation);
    layout->where = layout->relocation;
    if (ChunkIndexAt(*layout, layout->relocation) < 1) return XG_NL_ERROR_OVERLAP;
    const uint64_t relocationEnd = ChunkEnd(file, layout->relocation);
    // Secures the entry count word at +8 before it is loaded on the next line.
    if (relocationEnd < uint64_t{layout->relocation} + kRelocationEntries) return XG_NL_ERROR_OVERLAP;
    // Read as signed: zero or a negative count means no entries, here and in each loop over the
    // entries.
    const int32_t entries = static_cast<int32_t>(Load(file, layout->relocation + 8));
    // With 3 entries the chunk must span at least 16 + 4 * 3 = 28 bytes. This check is what lets
    // the later loops read the entries without testing bounds again.
    if (entries > 0 && uint64_t{layout->relocation} + kRelocationEntries + 4 * uint64_t(entries) > relocationEnd) {
        return XG_NL_ERROR_BOUNDS;
    }

    // Every chunk a walk may visit keeps its payload inside its own body.
    for (uint32_t start : layout->starts) {
        // Chunks ahead of the data base are not walked, and the third word of the relocation chunk
        // is its entry count, not a payload offset.
        if (start < layout->dataBase || start == layout->relocation) continue;
        layout->where = start;
        const uint64_t end = ChunkEnd(file, start);
        if (end < uint64_t{start} + kDataChunkHeader) return XG_NL_ERROR_OVERLAP;
        const uint64_t payload = uint64_t{layout->dataBase} + Load(file, start + 8);
        // With the data base at 32, a chunk at 32 of size 24 ends at 64, so its payload offset may
        // run from 12 (address 44) to 32 (address 64). The upper limit is an empty payload at the
        // chunk's end.
        if (payload < uint64_t{start} + kDataChunkHeader || payload > end) return XG_NL_ERROR_OVERLAP;
    }
    return XG_NL_OK;
}

// Each listed word lies inside the body of a data chunk (never in a chunk
// header or the relocation chunk, whose words steer the walks), is listed
// once, and holds an offset inside the file.
int32_t CheckRelocation(const uint8_t* file, Layout* layout) {
    const int32_t count = static_cast<int32_t>(Load(file, layout->relocation + 8));
    if (count < 1) return XG_NL_OK;
    const uint64_t fileSize = uint64_t{layout->end} + kEndSize;
    std::vector<uint32_t> words;
    words.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The low two bits of an entry are masked off. Open and xgNlRebase apply the same mask;
        // all three must agree, or a word other than the checked one would be changed.
        const uint32_t entry = Load(file, layout->relocation + kRelocationEntries + 4 * uint64_t(i)) & ~3u;
        const uint64_t at = uint64_t{layout->dataBase} + entry;
        // The 64-bit sum can exceed what the 32-bit report field holds, so it is clamped rather
        // than cut to a misleading small offset.
        layout->where = static_cast<uint32_t>(std::min<uint64_t>(at, 0xFFFFFFFFu));
        if (at + 4 > layout->end) return XG_NL_ERROR_RELOCATION;
        // Finds the first chunk that starts beyond the word; the one before it is the candidate
        // holder. With starts 0, 24 and 64, a word at 40 yields 64, and so chunk 24.
        auto after = std::upper_bound(layout->starts.begin(), layout->starts.end(), at);
        const uint32_t chunk = *(after - 1);  // starts[0] is 0, so there is one
        if (chunk == 0 || chunk == layout->relocation || chunk < layout->dataBase) return XG_NL_ERROR_RELOCATION;
        // All four bytes must fall behind the 12-byte chunk header and before the chunk's end.
        // Tags, sizes and payload offsets therefore survive relocation unchanged, and an opened
        // copy can still be walked.
        if (at < uint64_t{chunk} + kDataChunkHeader || at + 4 > ChunkEnd(file, chunk)) {
            return XG_NL_ERROR_RELOCATION;
        }
        if (uint64_t{layout->dataBase} + Load(file, at) > fileSize) return XG_NL_ERROR_RELOCATION;
        words.push_back(static_cast<uint32_t>(at));
    }
    // Sorting brings equal offsets together, so one pass finds repeats. A word listed twice would
    // be relocated twice and end up as no valid address.
    std::sort(words.begin(), words.end());
    auto twice = std::adjacent_find(words.begin(), words.end());
    if (twice != words.end()) {
        layout->where = *twice;
        return XG_NL_ERROR_RELOCATION;
    }
    return XG_NL_OK;
}

int32_t CheckAll(const uint8_t* file, size_t size, Layout* layout) {
    if (int32_t error = CheckLayout(file, size, layout); error != XG_NL_OK) return error;
    layout->where = kHeaderOpened;
    // Tested before the relocation entries: in an opened copy the listed words hold addresses, and
    // checking them as offsets would report a bad relocation instead of the real reason.
    if (Load(file, kHeaderOpened) == kOpenedMark) return XG_NL_ERROR_OPENED;
    return CheckRelocation(file, layout);
}

void Refuse(const void* file, int32_t error, uint32_t where) {
    KoPrintError("xgNl: file %p refused: %s (offset 0x%x)", file, xgNlErrorText(error), where);
}

// Opens the copy; on success fills the layout.
int32_t Open(void* file, size_t size, Layout* layout) {
    uint8_t* bytes = static_cast<uint8_t*>(file);
    // Everything is checked before the first store, so a refused file keeps its bytes and there is
    // no half-relocated state to undo.
    if (int32_t error = CheckAll(bytes, size, layout); error != XG_NL_OK) {
        Refuse(file, error, layout->where);
        return error;
    }
    uint8_t* dataBase = bytes + layout->dataBase;
    const int32_t count = static_cast<int32_t>(Load(bytes, layout->relocation + 8));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t entry = Load(bytes, layout->relocation + kRelocationEntries + 4 * uint64_t(i)) & ~3u;
        KoPtr32Relocate(dataBase + entry, dataBase);
    }
    // From here on a further Open of this copy fails with XG_NL_ERROR_OPENED, which prevents a
    // second relocation of the same words.
    KoChunkStore32(bytes + kHeaderOpened, kOpenedMark);
    return XG_NL_OK;
}

// Visits the chunks a reader walks: from the data base, at most the header's
// chunk count, until "NEND"; the relocation chunk is never a match. The visit
// returns false to stop.
template <class Visit>
void ForEachChunk(const uint8_t* file, const Layout& layout, Visit visit) {
    const int32_t count = static_cast<int32_t>(Load(file, kHeaderChunkCount));
    uint32_t position = layout.dataBase;
    // The relocation chunk uses up one of the counted steps when the walk passes it, although it
    // is not shown to the visitor.
    for (int32_t i = 0; i < count; ++i) {
        if (position == layout.end) return;
        if (position != layout.relocation) {
            void* payload = const_cast<uint8_t*>(file) + layout.dataBase + Load(file, position + 8);
            if (!visit(Load(file, position), payload)) return;
        }
        position = static_cast<uint32_t>(ChunkEnd(file, position));
    }
}

}  // namespace

const char* xgNlErrorText(int32_t error) {
    switch (error) {
        case XG_NL_OK:
            return "no error";
        case XG_NL_ERROR_ARGUMENT:
            return "no file, or a block smaller than the header";
        case XG_NL_ERROR_TAG:
            return "not an NL file (no \"NLIF\")";
        case XG_NL_ERROR_BOUNDS:
            return "a chunk runs past the end of the block";
        case XG_NL_ERROR_NO_END:
            return "no \"NEND\" inside the block";
        case XG_NL_ERROR_OVERLAP:
            return "chunks overlap";
        case XG_NL_ERROR_RELOCATION:
            return "bad relocation entry";
        case XG_NL_ERROR_OPENED:
            return "the copy was opened already";
        default:
            return "unknown error";
    }
}

uint32_t xgFindNlChunkSize(const void* file, size_t size) {
    Layout layout;
    // Runs only the chain walk, so an opened copy can be measured too. With "NEND" at 64 the
    // result is 64 + 16 = 80, which may be less than the given block size.
    int32_t error = file == nullptr ? XG_NL_ERROR_ARGUMENT : Walk(static_cast<const uint8_t*>(file), size, &layout);
    if (error != XG_NL_OK) {
        Refuse(file, error, layout.where);
        return 0;
    }
    return layout.end + kEndSize;
}

int32_t xgCheckNlFile(const void* file, size_t size) {
    Layout layout;
    return CheckAll(static_cast<const uint8_t*>(file), size, &layout);
}

int32_t xgOpenNlFile(void* file, size_t size, int32_t* chunkCount, uint8_t** dataBase, uint8_t** firstChunk) {
    // Cleared before the open, so a caller that ignores the error code finds null pointers and not
    // stale ones.
    if (chunkCount != nullptr) *chunkCount = 0;
    if (dataBase != nullptr) *dataBase = nullptr;
    if (firstChunk != nullptr) *firstChunk = nullptr;
    Layout layout;
    if (int32_t error = Open(file, size, &layout); error != XG_NL_OK) return error;
    uint8_t* bytes = static_cast<uint8_t*>(file);
    if (chunkCount != nullptr) *chunkCount = static_cast<int32_t>(Load(bytes, kHeaderChunkCount));
    if (dataBase != nullptr) *dataBase = bytes + layout.dataBase;
    // The same address as the data base. In a file without data chunks it points at "NEND", so the
    // tag must be looked at before the chunk is used.
    if (firstChunk != nullptr) *firstChunk = bytes + layout.dataBase;
    return XG_NL_OK;
}

// Counts as the one opening of the copy: a finder that opens the file afterwards is refused.
int32_t xgNlRelocate(void* file, size_t size) {
    Layout layout;
    return Open(file, size, &layout);
}

void* xgNlGetFirstPayload(void* file, size_t size) {
    Layout layout;
    if (Open(file, size, &layout) != XG_NL_OK) return nullptr;
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    // Null here does not mean the file was refused: the copy is already opened and relocated, but
    // its data starts with "NEND" or the relocation chunk, neither of which has a payload.
    if (layout.dataBase == layout.end || layout.dataBase == layout.relocation) return nullptr;
    return static_cast<uint8_t*>(file) + layout.dataBase + Load(bytes, layout.dataBase + 8);
}

int32_t xgNlFindObject(void** modelObject, void** textureList, void* file, size_t size) {
    if (modelObject != nullptr) *modelObject = nullptr;
    if (textureList != nullptr) *textureList = nullptr;
    Layout layout;
    if (int32_t error = Open(file, size, &layout); error != XG_NL_OK) return error;
    ForEachChunk(static_cast<const uint8_t*>(file), layout, [&](uint32_t tag, void* payload) {
        if (tag == kTagNLTL && textureList != nullptr) *textureList = payload;
        if (tag == kTagNLOB) {
            if (modelObject != nullptr) *modelObject = payload;
            // Stopping at the model means a texture list stored after it is not picked up; the
            // list has to come first in the file. The result is XG_NL_OK even when neither was
            // found, so callers look at the outputs.
            return false;
        }
        return true;
    });
    return XG_NL_OK;
}

void xgNlFindMtChunk(void** output, const void* file, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    // A block with another leading tag returns silently, while one that begins with "NLIF" but is
    // broken further on gets a message below.
    if (output == nullptr || bytes == nullptr || size < 4 || Load(bytes, 0) != kTagNLIF) return;
    Layout layout;
    // Uses CheckLayout instead of CheckAll, so neither the opened mark nor addresses in relocated
    // words cause a refusal.
    if (int32_t error = CheckLayout(bytes, size, &layout); error != XG_NL_OK) {
        Refuse(file, error, layout.where);
        return;
    }
    ForEachChunk(bytes, layout, [&](uint32_t tag, void* payload) {
        if (tag == kTagNLMT) *output = payload;
        return true;
    });
}

int32_t xgNlFindMotion(void** output, void* file, size_t size) {
    if (output == nullptr) return 1;
    *output = nullptr;
    Layout layout;
    if (Open(file, size, &layout) != XG_NL_OK) return 0;
    ForEachChunk(static_cast<const uint8_t*>(file), layout, [&](uint32_t tag, void* payload) {
        if (tag == kTagNLMA || tag == kTagNLMC || tag == kTagNLML || tag == kTagNLMO) {
            *output = payload;
            return false;
        }
        return true;
    });
    // Also reached when no motion chunk matched; the output is then still null, and only that
    // tells the two cases apart.
    return 1;
}

void xgMotionPairClear(XgMotionPair* pair) {
    pair->object = nullptr;
    pair->motion = nullptr;
}

namespace {

// A null output is simply not searched for. A non-null output that stays null had no matching
// chunk, and the result is still 1 because the file opened.
int32_t FindObjectAndMotion(uint32_t objectTag, uint32_t motionTag, void** object, void** motion, void* file,
                            size_t size) {
    if (object != nullptr) *object = nullptr;
    if (motion != nullptr) *motion = nullptr;
    if (object == nullptr && motion == nullptr) return 0;
    Layout layout;
    if (Open(file, size, &layout) != XG_NL_OK) return 0;
    ForEachChunk(static_cast<const uint8_t*>(file), layout, [&](uint32_t tag, void* payload) {
        if (tag == objectTag && object != nullptr && *object == nullptr) *object = payload;
        if (tag == motionTag && motion != nullptr && *motion == nullptr) *motion = payload;
        // Goes on while a requested output is empty: with both given and only the object found,
        // the walk continues to the motion chunk or the end.
        return !((object == nullptr || *object != nullptr) && (motion == nullptr || *motion != nullptr));
    });
    return 1;
}

}  // namespace

int32_t xgNlFindCameraMotion(void** camera, void** motion, void* file, size_t size) {
    return FindObjectAndMotion(kTagNLCA, kTagNLMC, camera, motion, file, size);
}

int32_t xgNlFindLightMotion(void** light, void** motion, void* file, size_t size) {
    return FindObjectAndMotion(kTagNLLI, kTagNLML, light, motion, file, size);
}

const uint8_t* xgNlPayloadChunkEnd(const void* file, size_t size, const void* payload) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    const uint8_t* at = static_cast<const uint8_t*>(payload);
    if (bytes == nullptr || at == nullptr || at < bytes || at > bytes + size) return nullptr;
    Layout layout;
    // The chain needs only tags and sizes, which opening does not alter, so payload pointers into
    // an opened copy can be looked up.
    if (Walk(bytes, size, &layout) != XG_NL_OK) return nullptr;
    const uint64_t offset = uint64_t(at - bytes);
    for (uint32_t start : layout.starts) {
        const uint64_t end = ChunkEnd(bytes, start);
        // The end is included to match the empty payloads CheckLayout accepts. An offset on the
        // border of two chunks goes to the earlier one, since the later one only matches from 12
        // bytes after its start.
        if (offset >= uint64_t{start} + kDataChunkHeader && offset <= end) return bytes + end;
    }
    return nullptr;
}

int32_t xgNlRebase(void* file, size_t size, const void* oldFile) {
    uint8_t* bytes = static_cast<uint8_t*>(file);
    if (bytes == nullptr || size < kHeaderFieldsEnd || Load(bytes, kHeaderOpened) != kOpenedMark) return 0;
    // The opened mark stands in the header word that CheckLayout does not read.
    Layout layout;
    if (CheckLayout(bytes, size, &layout) != XG_NL_OK) return 0;
    // Unsigned 32-bit arithmetic also covers a move to a lower address: from 0x5000 to 0x4000 the
    // shift is 0xFFFFF000, and 0x5040 plus that wraps to 0x4040.
    const uint32_t shift = KoPtr32Word(bytes) - KoPtr32Word(oldFile);
    const int32_t count = static_cast<int32_t>(Load(bytes, layout.relocation + 8));
    uint8_t* dataBase = bytes + layout.dataBase;
    const uint32_t oldStart = KoPtr32Word(oldFile);
    for (int32_t i = 0; i < count; ++i) {
        // The entries can be used without another check: CheckRelocation passed them at the open,
        // and the relocation chunk itself is never relocated, so they are still offsets.
        const uint32_t entry = Load(bytes, layout.relocation + kRelocationEntries + 4 * uint64_t(i)) & ~3u;
        const uint32_t value = KoChunkLoad32(dataBase + entry);
        // One unsigned comparison tests both limits, because a value below the old start wraps to
        // a large number: 0x4FFF - 0x5000 gives 0xFFFFFFFF.
        if (value - oldStart >= size) continue;  // not an address in the old copy
        KoChunkStore32(dataBase + entry, value + shift);
    }
    return 1;
}

// Moves what the handle holds of its NL copy along with the copy.
void xgMotionPairAfterMove(XgMotionPair* pair, void* oldAddress, void* newAddress, size_t size) {
    // Works on the bytes at the new address, so the copy must have been moved there before this
    // call. A null pair still gets its copy rebased.
    xgNlRebase(newAddress, size, oldAddress);
    if (pair == nullptr) return;
    const auto shift = static_cast<uint8_t*>(newAddress) - static_cast<uint8_t*>(oldAddress);
    // A null member means no such chunk was found and has to stay null, so it is not shifted.
    if (pair->object != nullptr) pair->object = static_cast<uint8_t*>(pair->object) + shift;
    if (pair->motion != nullptr) pair->motion = static_cast<uint8_t*>(pair->motion) + shift;
}

void xgMotionHolderSet(XgMotionHolder* holder, void* payload) { holder->motion = payload; }
