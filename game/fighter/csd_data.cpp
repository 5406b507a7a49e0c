/*
 * Keeps the character status table in memory and hands out its values by record and byte offset.
 * LoadCsdData reads the file and passes its bytes to LoadCsdDataFrom, which checks the size before
 * it writes anything, so a refusal leaves the table and the loaded flag as they were. Readers take
 * a row from GetCsdRecord and pass it to CsdInt or CsdFloat. Rows live in static storage: a
 * pointer stays valid, but shows whatever a later load or clear puts there.
 */
#include "game/fighter/csd_data.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_string.h"

namespace {

int32_t g_Table[CSD_RECORD_COUNT][CSD_RECORD_WORDS];
bool g_Loaded = false;
char g_Error[256] = "";

// Keeps the reason of a refusal for the power-on screen and prints it once.
void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Refuse(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_Error, sizeof g_Error, format, args);
    va_end(args);
    KoPrintError("%s\n", g_Error);
}

// The file's own size on the host, -1 when it cannot be known. The ADX
// device counts whole sectors, which would hide a cut file behind the
// padding of its last sector.
int64_t HostFileSize(const char* assign, const char* name) {
    char* path = nullptr;
    if (KoFileServerGetPath(&path, assign, name) < 0 || path == nullptr) return -1;
    struct stat info;
    const bool known = path[0] != '\0' && stat(path, &info) == 0 && S_ISREG(info.st_mode);
    KoHeapFree(path, 0);
    return known ? static_cast<int64_t>(info.st_size) : -1;
}

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: C4 01 00 00
// gives 452.
int32_t ReadLittle32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

bool LoadCsdDataFrom(const uint8_t* data, size_t size) {
    if (data == nullptr || size < CSD_FILE_SIZE) {
        Refuse("csd.bin: %zu bytes, the character status data needs %zu; not loaded", data ? size : 0, CSD_FILE_SIZE);
        return false;
    }
    for (int32_t r = 0; r < CSD_RECORD_COUNT; ++r) {
        const uint8_t* record = data + size_t(r) * CSD_RECORD_SIZE;
        for (int32_t w = 0; w < CSD_RECORD_WORDS; ++w) g_Table[r][w] = ReadLittle32(record + 4 * w);
    }
    g_Loaded = true;
    g_Error[0] = '\0';
    return true;
}

bool LoadCsdData() {
    char name[32];
    KoSnprintf(name, sizeof name, "%s", "csd.bin");
    KoFile* file = new KoFile("csd_bin+", name);
    const bool read = !file->IsError() && file->Load(nullptr, 0, 0) && !file->IsError() && file->GetBuffer();
    bool ok = false;
    if (!read) {
        // The file's own path says where it was looked for, not the assign.
        char* path = nullptr;
        const bool known = KoFileServerGetPath(&path, "csd_bin+", name) >= 0 && path != nullptr && path[0] != '\0';
        Refuse("%s%s: cannot read the character status data", known ? path : "csd_bin+", known ? "" : name);
        if (path) KoHeapFree(path, 0);
    } else {
        size_t size = size_t(file->GetSize());
        const int64_t hostSize = HostFileSize("csd_bin+", name);
        // The smaller size wins. With 2,048-byte sectors, a file cut to 78,000 bytes would count
        // as 79,872 and pass the check for 78,648.
        if (hostSize >= 0 && static_cast<uint64_t>(hostSize) < size) size = static_cast<size_t>(hostSize);
        ok = LoadCsdDataFrom(static_cast<const uint8_t*>(file->GetBuffer()), size);
    }
    // Deleted only after the copy, which reads from the file's buffer.
    delete file;
    return ok;
}

const char* GetCsdLoadError() { return g_Error; }

bool IsCsdDataLoaded() { return g_Loaded; }

void ClearCsdData() {
    std::memset(g_Table, 0, sizeof g_Table);
    g_Loaded = false;
}

const int32_t* GetCsdRecord(int32_t index) {
    if (index < 0 || index >= CSD_RECORD_COUNT) return nullptr;
    return g_Table[index];
}

int32_t CsdInt(const int32_t* record, int32_t offset) {
    // The last valid offset is 448, the start of the final word. Offset 88 gives word 22.
    if (record == nullptr || offset < 0 || offset > CSD_RECORD_SIZE - 4 || offset % 4 != 0) return 0;
    return record[offset / 4];
}

float CsdFloat(const int32_t* record, int32_t offset) {
    const int32_t word = CsdInt(record, offset);
    float value;
    // Copies the bits instead of converting the number: the word 0x3F800000 reads as 1.0.
    std::memcpy(&value, &word, sizeof value);
    return value;
}
