#include "game/fighter/csd_data.h"

#include <cstring>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "framework/ko_string.h"

namespace {

int32_t g_Table[CSD_RECORD_COUNT][CSD_RECORD_WORDS];
bool g_Loaded = false;

int32_t ReadLittle32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

bool LoadCsdDataFrom(const uint8_t* data, size_t size) {
    if (data == nullptr || size < CSD_FILE_SIZE) {
        KoPrintError("csd.bin: %zu bytes, the character status data needs %zu; not loaded\n", data ? size : 0,
                     CSD_FILE_SIZE);
        return false;
    }
    for (int32_t r = 0; r < CSD_RECORD_COUNT; ++r) {
        const uint8_t* record = data + size_t(r) * CSD_RECORD_SIZE;
        for (int32_t w = 0; w < CSD_RECORD_WORDS; ++w) g_Table[r][w] = ReadLittle32(record + 4 * w);
    }
    g_Loaded = true;
    return true;
}

bool LoadCsdData() {
    char name[32];
    KoSnprintf(name, sizeof name, "%s", "csd.bin");
    KoFile* file = new KoFile("csd_bin+", name);
    const bool read = !file->IsError() && file->Load(nullptr, 0, 0) && !file->IsError() && file->GetBuffer();
    bool ok = false;
    if (!read) {
        KoPrintError("csd_bin+%s: cannot read the character status data\n", name);
    } else {
        ok = LoadCsdDataFrom(static_cast<const uint8_t*>(file->GetBuffer()), size_t(file->GetSize()));
    }
    delete file;
    return ok;
}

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
    if (record == nullptr || offset < 0 || offset > CSD_RECORD_SIZE - 4 || offset % 4 != 0) return 0;
    return record[offset / 4];
}

float CsdFloat(const int32_t* record, int32_t offset) {
    const int32_t word = CsdInt(record, offset);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}
