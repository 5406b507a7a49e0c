/*
 * Keeps a fixed table of shader variant sets and turns each set's pair of GLSL files into GL
 * programs, one per combination of switch bits. Create allocates the table that the set functions
 * share, DefineSet fills one entry with empty program records, and Build or BuildAll then compiles
 * programs into those records. A bit vector is packed into a record index, and the same bits
 * choose the #define lines put in front of both sources. Select marks the record that GetCurrent
 * returns for drawing.
 */
#include "game/render/shader_variant.h"

#include <cstring>
#include <string>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "game/render/shader_setup.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

struct Variants {
    SShaderVariantSet sets[CShaderVariant::kSets];
};

Variants* g_Variants = nullptr;

// The common gate of the set functions: null without a table, for a number outside 0 to kSets - 1,
// or for a set not defined, so callers need one test before touching the arrays.
SShaderVariantSet* Defined(int32_t set) {
    if (!g_Variants || set < 0 || set >= CShaderVariant::kSets) return nullptr;
    SShaderVariantSet* s = &g_Variants->sets[set];
    return s->defined ? s : nullptr;
}

// A null text becomes an empty string, so the result is never null; the set owns the copy and
// FreeSet releases it with delete[].
char* CopyText(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    char* copy = new char[n + 1];
    if (n) std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Does nothing for 0, the mark of a record without a program, or when the GL entry point was not
// loaded.
void DeleteProgram(int32_t program) {
    if (program > 0 && glDeleteObjectARB) glDeleteObjectARB(static_cast<GLhandleARB>(program));
}

// The whole file from "shader+" as text; false when it cannot be read.
bool ReadShaderFile(const char* name, std::string* text) {
    KoFile* file = new KoFile("shader+", name);
    bool ok = !file->IsError() && file->Load(nullptr, 0, 0) && !file->IsError();
    if (ok) {
        const char* data = static_cast<const char*>(file->GetBuffer());
        const int32_t size = file->GetSize();
        ok = data != nullptr && size >= 0;
        // The text is copied out before the file object, and the buffer obtained from it, goes
        // away.
        if (ok) text->assign(data, static_cast<size_t>(size));
    }
    delete file;
    if (!ok) KoPrintError("[CShaderVariant] \"%s\" could not be read\n", name);
    return ok;
}

}  // namespace

namespace CShaderVariant {

int32_t Create() {
    if (!g_Variants) g_Variants = new Variants{};
    return 1;
}

int32_t Destroy() {
    if (!g_Variants) return 0;
    for (int32_t i = 0; i < kSets; ++i) {
        if (SShaderVariantSet* s = Defined(i)) {
            // Programs are deleted before FreeSet, which releases the records holding their
            // numbers.
            for (int32_t k = 0; k < s->programCount; ++k) DeleteProgram(s->programs[k].program);
        }
        FreeSet(i);
    }
    delete g_Variants;
    g_Variants = nullptr;
    return 1;
}

bool Exists() { return g_Variants != nullptr; }

// Unlike Defined, this also returns entries not defined yet, which DefineSet needs in order to
// fill one.
SShaderVariantSet* GetSet(int32_t set) {
    if (!g_Variants || set < 0 || set >= kSets) return nullptr;
    return &g_Variants->sets[set];
}

int32_t DefineSet(int32_t set, const char* vertexFile, const char* fragmentFile, const SShaderSwitch* switches,
                  const SShaderUniform* uniforms) {
    // All refusals come before FreeSet, so a rejected call leaves the earlier definition as it
    // was.
    SShaderVariantSet* s = GetSet(set);
    if (!s || !switches || !uniforms) return 0;
    int32_t n = 0;
    while (switches[n].name && switches[n].name[0] != '\0') ++n;
    int32_t m = 0;
    while (uniforms[m].name && uniforms[m].name[0] != '\0') ++m;
    if (n > kMaxSwitches) {
        KoPrintError("[CShaderVariant] set %d has %d switches; at most %d are built\n", set, n, kMaxSwitches);
        return 0;
    }
    FreeSet(set);
    s->switchCount = n;
    s->uniformCount = m;
    // One record per combination: 3 switches give 8, the limit of 16 gives 65536.
    s->programCount = 1 << n;
    // The two lists are kept by pointer while the file names are copied, so the caller's lists
    // must outlive the set; BuildAll reads them again.
    s->switches = switches;
    s->uniforms = uniforms;
    s->vertexFile = CopyText(vertexFile);
    s->fragmentFile = CopyText(fragmentFile);
    s->programs = new SShaderVariantProgram[s->programCount];
    for (int32_t k = 0; k < s->programCount; ++k) {
        s->programs[k].current = 0;
        s->programs[k].program = 0;
        s->programs[k].locations = new int32_t[m > 0 ? m : 1];
        for (int32_t u = 0; u < m; ++u) s->programs[k].locations[u] = -1;
    }
    s->values = new uint32_t[m > 0 ? m : 1]();
    s->defined = 1;
    return 1;
}

void FreeSet(int32_t set) {
    SShaderVariantSet* s = Defined(set);
    if (!s) return;
    delete[] s->values;
    for (int32_t k = 0; k < s->programCount; ++k) delete[] s->programs[k].locations;
    delete[] s->programs;
    delete[] s->vertexFile;
    delete[] s->fragmentFile;
    *s = SShaderVariantSet{};
}

// Packs the lowest bit of each entry, the first switch being bit 0: {1, 0, 1} gives 1 + 4 = 5. An
// undefined set or null bits gives 0, the same as all switches off.
int32_t GetIndex(int32_t set, const int32_t* bits) {
    SShaderVariantSet* s = Defined(set);
    if (!s || !bits) return 0;
    int32_t index = 0;
    for (int32_t i = 0; i < s->switchCount; ++i) index += (bits[i] & 1) << i;
    return index;
}

// Clears every mark first, so an index out of range leaves no current record and GetCurrent
// returns null.
void SetCurrent(int32_t set, int32_t index) {
    SShaderVariantSet* s = Defined(set);
    if (!s) return;
    for (int32_t k = 0; k < s->programCount; ++k) s->programs[k].current = 0;
    if (index >= 0 && index < s->programCount) s->programs[index].current = 1;
}

void Select(int32_t set, const int32_t* bits) { SetCurrent(set, GetIndex(set, bits)); }

// Only stores the raw 32 bits in the slot; nothing is sent to GL here.
void SetUniform(int32_t set, int32_t slot, uint32_t value) {
    SShaderVariantSet* s = Defined(set);
    if (s && slot >= 0 && slot < s->uniformCount) s->values[slot] = value;
}

SShaderVariantProgram* GetCurrent(int32_t set) {
    SShaderVariantSet* s = Defined(set);
    if (!s) return nullptr;
    for (int32_t k = 0; k < s->programCount; ++k) {
        if (s->programs[k].current) return &s->programs[k];
    }
    return nullptr;
}

// Bits are read once per list entry up to the end record, so the vector must be at least as long
// as the list.
std::string MakeDefines(const SShaderSwitch* switches, const int32_t* bits) {
    std::string text;
    for (int32_t i = 0; switches && switches[i].name && switches[i].name[0] != '\0'; ++i) {
        const char* value = switches[i].values[bits[i] & 1];
        text += "#define ";
        text += switches[i].name;
        text += " ";
        text += value ? value : "";
        text += "\n";
    }
    return text;
}

int32_t Build(int32_t set, const char* vertexFile, const char* fragmentFile, const SShaderSwitch* switches,
              const SShaderUniform* uniforms, const int32_t* bits) {
    SShaderVariantSet* s = Defined(set);
    if (!s || !bits) return 0;
    KoPrintWarning("START TEST\n");
    std::string vertex, fragment;
    // A file that cannot be read ends the build before the record is touched, so its earlier
    // program stays.
    if (!ReadShaderFile(vertexFile, &vertex) || !ReadShaderFile(fragmentFile, &fragment)) {
        KoPrintWarning("END TEST\n");
        return 0;
    }
    const std::string defines = MakeDefines(switches, bits);
    vertex = defines + vertex;
    fragment = defines + fragment;
    // Stays 0 when the entry point is missing, and compiling is then skipped.
    int32_t program = glCreateProgramObjectARB ? static_cast<int32_t>(glCreateProgramObjectARB()) : 0;
    const int32_t result = program > 0 ? CompileShaderProgram(program, vertex.c_str(), fragment.c_str()) : 0;
    KoPrintDebug("%s", vertex.c_str());
    KoPrintDebug("%s", fragment.c_str());
    SShaderVariantProgram& record = s->programs[GetIndex(set, bits)];
    // The earlier program of this combination goes even if the new one failed.
    DeleteProgram(record.program);
    if (result != 1) {
        // An unusable program is not kept: users skip drawing instead.
        DeleteProgram(program);
        program = 0;
    }
    record.current = 1;
    record.program = program;
    // The given list names the slots, up to its end record.
    bool listEnded = uniforms == nullptr;
    // Once the given list ends, it is not read further and the remaining slots get -1, as do all
    // slots when there is no program.
    for (int32_t u = 0; u < s->uniformCount; ++u) {
        if (!listEnded && (!uniforms[u].name || uniforms[u].name[0] == '\0')) listEnded = true;
        record.locations[u] = !listEnded && program > 0 && glGetUniformLocationARB
                                  ? glGetUniformLocationARB(static_cast<GLhandleARB>(program), uniforms[u].name)
                                  : -1;
    }
    KoPrintWarning("END TEST\n");
    return result == 1 ? 1 : 0;
}

int32_t BuildAll(int32_t set) {
    SShaderVariantSet* s = Defined(set);
    if (!s) return 0;
    int32_t built = 0;
    for (int32_t i = 0; i < s->programCount; ++i) {
        int32_t bits[kMaxSwitches] = {};
        // The reverse of GetIndex: with 3 switches, i = 5 gives bits 1, 0, 1, which pack to 5
        // again, so each pass fills its own record.
        for (int32_t b = 0; b < s->switchCount; ++b) bits[b] = (i >> b) & 1;
        // Build returns 1 or 0, so the sum counts the successes, and a failed combination does not
        // stop the rest.
        built += Build(set, s->vertexFile, s->fragmentFile, s->switches, s->uniforms, bits);
    }
    return built;
}

}  // namespace CShaderVariant
