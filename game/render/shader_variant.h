#pragma once

#include <cstdint>
#include <string>

// Shader variant sets: up to 10 sets, each one pair of GLSL files compiled in
// every combination of N on/off switches. A switch is a preprocessor name
// with two values; the program of bit vector b[0..N-1] (each 0 or 1) is
// number sum b[i] << i, and its sources begin with one "#define name value"
// line per switch. A set also keeps M uniform slots, looked up in every
// program, whose 32-bit values the caller sets. The facility defines no set
// of its own. Main thread only; Build needs the GL context.

// Switch list: ended by a record whose name is "".
struct SShaderSwitch {
    const char* name;
    const char* values[2];  // for bit 0 and bit 1
};
// Uniform list: ended by a record whose name is "".
struct SShaderUniform {
    const char* name;
    int32_t word;
};

struct SShaderVariantProgram {
    int32_t current;
    // The GL program; 0 when the combination is not built or failed to
    // compile or link (users skip drawing with it).
    int32_t program;
    int32_t* locations;  // M, -1 until looked up
};

struct SShaderVariantSet {
    int32_t defined;
    int32_t switchCount;
    int32_t uniformCount;
    int32_t programCount;
    const SShaderSwitch* switches;   // the caller's
    const SShaderUniform* uniforms;  // the caller's
    char* vertexFile;
    char* fragmentFile;
    SShaderVariantProgram* programs;  // programCount
    uint32_t* values;                 // uniformCount cells
};

namespace CShaderVariant {

constexpr int32_t kSets = 10;
// More switches than this are refused (2^N programs).
constexpr int32_t kMaxSwitches = 16;

int32_t Create();  // 1; every set undefined
// 0 when there is none, else 1. The sets' programs are deleted.
int32_t Destroy();
bool Exists();
SShaderVariantSet* GetSet(int32_t set);

// 1, or 0 for a bad set number, a missing list or too many switches. A
// defined set is freed first.
int32_t DefineSet(int32_t set, const char* vertexFile, const char* fragmentFile, const SShaderSwitch* switches,
                  const SShaderUniform* uniforms);
void FreeSet(int32_t set);
int32_t GetIndex(int32_t set, const int32_t* bits);
void SetCurrent(int32_t set, int32_t index);
void Select(int32_t set, const int32_t* bits);
void SetUniform(int32_t set, int32_t slot, uint32_t value);
// The current program of the set (null when none is current).
SShaderVariantProgram* GetCurrent(int32_t set);
// Compiles one combination from the files on "shader+" with its defines in
// front and looks its uniform slots up; the record becomes current. 1 on
// success; on failure 0 and the record keeps no program.
int32_t Build(int32_t set, const char* vertexFile, const char* fragmentFile, const SShaderSwitch* switches,
              const SShaderUniform* uniforms, const int32_t* bits);
// Every combination 0 to 2^N - 1 from the set's own files and uniform
// names; the number that built.
int32_t BuildAll(int32_t set);
// "#define name value\n" per switch in list order; "" for an empty list.
std::string MakeDefines(const SShaderSwitch* switches, const int32_t* bits);

}  // namespace CShaderVariant
