/*
 * Turns a texture file list held in memory into a library texture list whose entries name GL
 * textures. The check function first proves that the entries and file names lie inside the list;
 * loading then either takes over a texture name the entry already carries or reads a DDS file and
 * uploads it. A byte per entry records which textures were generated here, and the destructor
 * deletes just those. Loading and destruction both call GL, so they need the context current.
 */
#include "scene/scn_texture_file_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_base.h"
#include "scene/scn_holder.h"
#include "scene/scn_system.h"

// GL last: it brings in the X11 headers.
#include "graphics/xg_gl.h"

namespace {

// Compares the size with the room left instead of adding it to the pointer, which could wrap. In a
// list of 100 bytes, 4 bytes at offset 96 fit and 5 do not.
bool Inside(const void* at, uint64_t bytes, const uint8_t* begin, const uint8_t* end) {
    const auto* p = static_cast<const uint8_t*>(at);
    return p >= begin && p <= end && bytes <= uint64_t(end - p);
}

// Codes 6 to 8, 9 to 11 and 12 to 14 repeat the same three linear filters; they differ only in the
// anisotropy chosen below. Code 0 and unknown codes give nearest.
GLint MinFilter(uint32_t code) {
    switch (code) {
        case 1:
        case 6:
        case 9:
        case 12:
            return GL_LINEAR;
        case 2:
            return GL_NEAREST_MIPMAP_NEAREST;
        case 3:
            return GL_NEAREST_MIPMAP_LINEAR;
        case 4:
        case 7:
        case 10:
        case 13:
            return GL_LINEAR_MIPMAP_NEAREST;
        case 5:
        case 8:
        case 11:
        case 14:
            return GL_LINEAR_MIPMAP_LINEAR;
        default:
            return GL_NEAREST;
    }
}

// Pairs with MinFilter on the same code: 10 means linear with the nearest mipmap and anisotropy 4.
float Anisotropy(uint32_t code) {
    if (code >= 6 && code <= 8) return 2.0f;
    if (code >= 9 && code <= 11) return 4.0f;
    if (code >= 12 && code <= 14) return 8.0f;
    return 1.0f;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    uint8_t chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread returns 0 at the end of the file and on an error alike, so the error flag tells them
    // apart, and it must be read before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

}  // namespace

int32_t scnCheckTextureFileList(const void* list, size_t size) {
    const auto* begin = static_cast<const uint8_t*>(list);
    const uint8_t* end = begin + size;
    // Records are read in place: the list and its entries must be aligned.
    if (list == nullptr || reinterpret_cast<uintptr_t>(list) % 4 != 0 || size < sizeof(ScnTextureFileListData)) {
        KoPrintError("texture list: no room for its header");
        return -1;
    }
    const auto* data = static_cast<const ScnTextureFileListData*>(list);
    // An empty list is accepted before its entry pointer is looked at, so that pointer may hold
    // anything.
    if (data->count == 0) return 0;
    const ScnTextureFileEntry* entries = data->entries.Peek();
    if (data->count > size / sizeof(ScnTextureFileEntry) || reinterpret_cast<uintptr_t>(entries) % 4 != 0 ||
        !Inside(entries, uint64_t(sizeof(ScnTextureFileEntry)) * data->count, begin, end)) {
        KoPrintError("texture list: its %u entries run past the list", data->count);
        return -1;
    }
    for (uint32_t i = 0; i < data->count; ++i) {
        // Such an entry holds a texture name in place of a file name pointer, so there is no text
        // to check.
        if (entries[i].flags & SCN_TEXFILE_EXISTS) continue;
        const char* name = entries[i].name.Peek();
        // The one-byte test must come first: it makes sure the name starts inside the list, so the
        // length given to memchr is at least 1 and stops at the list's end.
        if (!Inside(name, 1, begin, end) ||
            std::memchr(name, 0, size_t(end - reinterpret_cast<const uint8_t*>(name))) == nullptr) {
            KoPrintError("texture list: the file name of entry %u runs past the list", i);
            return -1;
        }
    }
    return int32_t(data->count);
}

ScnTextureFileList::~ScnTextureFileList() {
    if (m_List != nullptr) {
        for (int32_t i = 0; i < m_List->count; ++i) {
            GLuint name = m_List->Entries()[i].name;
            // Textures marked as existing in the list belong to someone else and are left alone.
            if (m_Made[i] && name != 0) glDeleteTextures(1, &name);
        }
    }
    if (m_ListBuffer != nullptr) scnHeapFree(m_ListBuffer, 0);
    if (m_Made != nullptr) scnHeapFree(m_Made, 0);
}

int32_t ScnTextureFileList::Load(const void* list, size_t size) {
    // m_List is set once the buffers are ready, so a failed check or allocation can be retried,
    // but a file that fails later leaves the object refusing another load.
    if (m_List != nullptr) {
        KoPrintError("texture list: loaded already");
        return -1;
    }
    const int32_t count = scnCheckTextureFileList(list, size);
    if (count < 0) return -1;
    m_ListBuffer = scnHeapAlloc(xggldTexListSize(count), 0);
    // An empty list still asks for one byte, so a null result can only mean that the allocation
    // failed.
    m_Made = static_cast<uint8_t*>(scnHeapAlloc(count > 0 ? uint32_t(count) : 1u, 0));
    if (m_ListBuffer == nullptr || m_Made == nullptr) {
        if (m_ListBuffer != nullptr) scnHeapFree(m_ListBuffer, 0);
        if (m_Made != nullptr) scnHeapFree(m_Made, 0);
        m_ListBuffer = nullptr;
        m_Made = nullptr;
        return -1;
    }
    // The flags must be zero before any entry is loaded, because the destructor reads them all
    // even when loading stopped halfway.
    std::memset(m_Made, 0, count > 0 ? size_t(count) : 1u);
    xggldTexListInit(&m_List, count, m_ListBuffer);

    const ScnTextureFileEntry* entries = static_cast<const ScnTextureFileListData*>(list)->entries.Get();
    for (int32_t i = 0; i < count; ++i) {
        const ScnTextureFileEntry& entry = entries[i];
        XggldTexEntry& out = m_List->Entries()[i];
        if (entry.flags & SCN_TEXFILE_EXISTS) {
            out = XggldTexEntry{entry.name.word, {entry.words[0], entry.words[1], 0}};
            ++m_Loaded;
            continue;
        }
        const std::string path = std::string(scnGetTextureDirectory()) + entry.name.Get();
        std::vector<uint8_t> file;
        if (!ReadWhole(path, &file)) {
            KoPrintError("texture list: cannot read %s", path.c_str());
            // Textures loaded so far stay in the list with their flags set, and the destructor
            // deletes them.
            return -1;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        int32_t width = 0, height = 0;
        if (scnUploadDds(file.data(), file.size(), &width, &height) <= 0) {
            // Deleted here because neither the entry nor its flag has been set yet, so the
            // destructor would not know this name.
            glDeleteTextures(1, &name);
            KoPrintError("texture list: %s is not a DDS texture this library reads", path.c_str());
            return -1;
        }
        // The flag forces code 0, which gives nearest filtering and an anisotropy of 1 whatever
        // the entry says.
        const uint32_t filter = (entry.flags & SCN_TEXFILE_FILTER_0) ? 0 : entry.filter;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(filter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, entry.magnification == 1 ? GL_LINEAR : GL_NEAREST);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Anisotropy(filter));
        out.name = name;
        // Each flag keeps the entry's own word; otherwise the size read from the file is stored,
        // width first and height second.
        out.words[0] = (entry.flags & SCN_TEXFILE_KEEP_FIRST) ? entry.words[0] : uint32_t(width);
        out.words[1] = (entry.flags & SCN_TEXFILE_KEEP_SECOND) ? entry.words[1] : uint32_t(height);
        out.words[2] = 0;
        m_Made[i] = 1;
        ++m_Loaded;
    }
    return 0;
}
