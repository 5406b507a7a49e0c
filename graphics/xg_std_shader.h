#pragma once

#include <cstdint>

#include "graphics/xggld_shader.h"

// The graphics library's standard shader: its paths and sources, the
// program table sized for it, the variants that loaded models need, and the
// builds of pending variants, as GLSL programs or, in compiled mode, as ARB
// program pairs from the compiled-shader cache (one file per variant and
// program kind, named after the variant's key). A missing cache file is
// made by the external compiler "cgc" when compiling is allowed (run from an
// argument vector, never a shell line), else the variant is built as GLSL.
//
// Main thread; builds need the GL context current.

inline constexpr int XG_SHADER_PATH_SIZE = 260;
inline constexpr uint32_t XG_SHADER_READ_BUFFER_SIZE = 0x8000;

// A draw-flag pair of the flag table; the table ends with {-1, -1}.
struct XgShaderFlagPair {
    uint32_t flagsA;
    uint32_t flagsB;
};

// The record published as "STD_SHADER_DATA_BUFF" in the scene library's
// name registry.
struct XgStdShaderData {
    char* buffer;
    char* vertexSource;
    char* fragmentSource;
    uint32_t vertexLength;
    uint32_t fragmentLength;
};

// The scene library's name registry and standard-program slot
// (scene/scn_registry.h: scnRegistryAddByName, scnRegistryRemoveByName,
// scnRegistryFindByName, scnSetStdShaderProgram), through which the sources
// and the program reach the scene library's object nodes and model holders.
// The scene library installs the table when it starts (scnSystemInit); it
// must outlive its use. Not installed: no scene library reads them, so
// publishing and setting the program keep them here only.
struct XgScenePublication {
    int (*addByName)(void* object, const char* name, int32_t word0, int32_t word1);
    int (*removeByName)(const char* name);
    void* (*findByName)(const char* name, int32_t* word0, int32_t* word1);
    void (*setStdShaderProgram)(void* program);
};
// Installs the table (null removes it).
void xgSetScenePublication(const XgScenePublication* table);

// Each path at most 259 characters (longer ones are cut); null keeps one.
void xgSetShaderPaths(const char* shaderDir, const char* compiledDir, const char* baseName, const char* vertexExt,
                      const char* fragmentExt);
const char* xgGetShaderDir();
const char* xgGetCompiledShaderDir();
const char* xgGetShaderBaseName();
const char* xgGetShaderVertexExt();
const char* xgGetShaderFragmentExt();
// Stores the handle and hands it to the scene library. Returns 1.
int32_t xgSetStdShaderProgram(void* program);
void* xgGetStdShaderProgram();
int32_t xgSetCompiledShaderMode(int32_t mode);
int32_t xgGetCompiledShaderMode();
int32_t xgSetShaderCompileAllowed(int32_t allowed);
int32_t xgGetShaderCompileAllowed();
void xgSetShaderRecordMissing(int32_t flag);
// 1; 0 for null (the table is kept).
int32_t xgSetShaderFlagTable(const XgShaderFlagPair* table);
const XgShaderFlagPair* xgGetShaderFlagTable();
// Frees the previous table block, allocates n entries from the library heap
// and initialises the table. 0; -1 when the memory is not there.
int32_t xgSetShaderVariantTable(const XggldShaderConfig* config, int32_t n);
// Copies both sources to the library heap and lays out the combined buffer.
// 0; -1 when memory fails (no sources then).
int32_t xgSetStdShaderSource(const char* vertex, uint32_t vertexLength, const char* fragment, uint32_t fragmentLength);
int32_t xgFreeStdShaderSource();
// 1, or 0 when sources are missing or memory fails.
int32_t xgPublishStdShaderData();
void xgUnpublishStdShaderData();
// Registers the model's variants under every flag pair (without hardware
// blending unless the model asks for it); with no standard program set and
// new keys, builds them at once. Returns 1.
int32_t xgRegisterModelShaders(const XggldModel* model);
// One pending variant; 0 when none is pending, else the build's result.
int32_t xgBuildStdShaderVariants();
// Every pending variant.
int32_t xgLoadStdShader();
// The compiled-mode build: the first (or, with all, every) pending variant
// from the cache. 0, or -1 on a compiler, cache file or ARB vertex program
// failure (the variant is then marked failed and drawn with the default
// program).
int32_t xgLoadCachedShaderPrograms(int32_t rebuild, int32_t all);
// "<dir>/<base>_<32 hex digits of the key><ext>" into output (size bytes).
// The length, or -1 when it does not fit.
int32_t xgCompiledShaderPath(char* output, uint32_t size, const XggldShaderFeatures* features, const char* dir,
                             const char* baseName, const char* ext);
int32_t xgReleaseStdShaders();

// Argument vector of a compiler run: "<compiler> -oglsl -profile vp40|fp40
// -o <output> <defines> [-I<include>] <source>". argv is null-terminated.
struct XggldCgCommand {
    char text[8192];
    char* argv[128];
    int32_t argc;
};
// 0, or -1 when it does not fit.
int32_t xggldBuildCgVertexCommand(XggldCgCommand* command, const XggldShaderFeatures* features, const char* output,
                                  const char* source, const char* includeDir, const char* compiler);
int32_t xggldBuildCgFragmentCommand(XggldCgCommand* command, const XggldShaderFeatures* features, const char* output,
                                    const char* source, const char* includeDir, const char* compiler);

// Two 2-bit fields of sampler mode, stored masked; nothing reads them yet.
void xgSetSamplerMode(int32_t a, int32_t b);
void xgGetSamplerMode(int32_t* a, int32_t* b);
