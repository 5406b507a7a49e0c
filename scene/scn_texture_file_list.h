#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_ptr32.h"

struct XggldTexList;

// NL texture lists whose textures are DDS files in the texture directory
// (scnSetTextureDirectory). The list is a payload of an opened (relocated)
// NL file, little-endian:
//   header  texture count, pointer to the entries
//   entry   20 bytes: flags, pointer to the file name (zero-terminated), filter
//           code (16-bit), magnification code (16-bit), two words
// Entry flags: 0x100 the texture exists already: the name word is its GL
// texture name and both words are taken over; 0x200 filter code 0; 0x400
// keep the first word, 0x800 the second (else the upload's width and height
// take their place).
// Each loaded entry becomes {GL texture name, first word, second word, 0}
// of a texture list. Minifying filter by code: 1, 6, 9, 12 linear; 2
// nearest-mipmap-nearest; 3 nearest-mipmap-linear; 4, 7, 10, 13
// linear-mipmap-nearest; 5, 8, 11, 14 linear-mipmap-linear; others nearest.
// Anisotropy 2 for codes 6 to 8, 4 for 9 to 11, 8 for 12 to 14, else 1.
// Magnifying: linear for magnification code 1, else nearest.
//
// Main thread only; loading needs a current GL context and the library heap.

struct ScnTextureFileEntry {
    uint32_t flags;
    KoPtr32<const char> name;
    uint16_t filter;
    uint16_t magnification;
    uint32_t words[2];
};
struct ScnTextureFileListData {
    uint32_t count;
    KoPtr32<const ScnTextureFileEntry> entries;
};
static_assert(sizeof(ScnTextureFileEntry) == 20 && sizeof(ScnTextureFileListData) == 8);

constexpr uint32_t SCN_TEXFILE_EXISTS = 0x100;
constexpr uint32_t SCN_TEXFILE_FILTER_0 = 0x200;
constexpr uint32_t SCN_TEXFILE_KEEP_FIRST = 0x400;
constexpr uint32_t SCN_TEXFILE_KEEP_SECOND = 0x800;

// Checks a list of size bytes (from the list to the end of its chunk)
// without GL or files: the header, every entry and every file name with its
// terminating zero must lie inside it. The count, or -1 with a message.
int32_t scnCheckTextureFileList(const void* list, size_t size);

class ScnTextureFileList {
public:
    ScnTextureFileList() = default;
    ScnTextureFileList(const ScnTextureFileList&) = delete;
    ScnTextureFileList& operator=(const ScnTextureFileList&) = delete;
    // Deletes the GL textures it made (not those that existed already).
    ~ScnTextureFileList();

    // Loads every entry in order and stops at the first error: 0 when all
    // are loaded; -1 for a list that fails the check (nothing loaded), a
    // missing or unreadable file or an unsupported DDS (the entries before
    // it stay loaded), or a second call.
    int32_t Load(const void* list, size_t size);
    // The list of count entries (entries not reached stay {0, 0, 0, 0});
    // null before a Load that passed the check.
    XggldTexList* GetTextureList() const { return m_List; }
    // Entries loaded so far.
    int32_t GetLoadedCount() const { return m_Loaded; }

private:
    void* m_ListBuffer = nullptr;
    XggldTexList* m_List = nullptr;
    uint8_t* m_Made = nullptr;  // one byte per entry: 1 when the texture is ours
    int32_t m_Loaded = 0;
};
