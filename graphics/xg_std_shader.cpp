// The graphics library's drivers of the standard shader's program table.
#include "graphics/xg_std_shader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

#include "framework/ko_print.h"
#include "graphics/xg_system.h"
#include "platform/process_run.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// The driver's whole state. The source copies, the work buffer, the table block and the published
// record are library heap blocks owned here and given back with xgHeapFree; program and flagTable
// are only borrowed. The lengths do not count the terminating zero.
struct StdShader {
    char shaderDir[XG_SHADER_PATH_SIZE] = "../shader";
    char compiledDir[XG_SHADER_PATH_SIZE] = "../compiledshader";
    char baseName[XG_SHADER_PATH_SIZE] = "xgstdshader";
    char vertexExt[XG_SHADER_PATH_SIZE] = ".vert";
    char fragmentExt[XG_SHADER_PATH_SIZE] = ".frag";
    void* program = nullptr;
    // Nonzero takes variants from the cache of ARB programs instead of building them from the GLSL
    // sources.
    int32_t compiledMode = 0;
    int32_t compileAllowed = 0;
    // Kept as a pointer, so the caller's table has to stay alive while it is set here.
    const XgShaderFlagPair* flagTable = nullptr;
    void* tableBlock = nullptr;
    char* vertexCopy = nullptr;
    uint32_t vertexLength = 0;
    char* fragmentCopy = nullptr;
    uint32_t fragmentLength = 0;
    char* buffer = nullptr;
    XgStdShaderData* published = nullptr;
    int32_t samplerMode[2] = {0, 0};
};
StdShader g_Std;

const char* const kRegistryName = "STD_SHADER_DATA_BUFF";
const char* const kCompiler = "cgc";

// A null source keeps the present text, which lets xgSetShaderPaths change one part alone. Longer
// text is cut to XG_SHADER_PATH_SIZE - 1 characters and still terminated.
void CopyPath(char* to, const char* from) {
    if (from == nullptr) return;
    std::snprintf(to, XG_SHADER_PATH_SIZE, "%s", from);
}

int32_t BuildNextAsGlsl() {
    return xggldCompileNextShader(g_Std.buffer, g_Std.vertexCopy, g_Std.vertexLength, g_Std.fragmentCopy,
                                  g_Std.fragmentLength);
}

// The read buffer of the compiled-mode build, from the library heap; freed
// on every way out.
struct ReadBuffer {
    char* data = nullptr;
    uint32_t size = 0;
    ReadBuffer() {
        data = static_cast<char*>(xgHeapAlloc(XG_SHADER_READ_BUFFER_SIZE));
        size = data != nullptr ? XG_SHADER_READ_BUFFER_SIZE : 0;
    }
    ~ReadBuffer() {
        if (data != nullptr) xgHeapFree(data);
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    // Old contents are not carried over: the block is freed before the new one is taken. After a
    // failure data is null and size 0, which the destructor and a later call both accept.
    bool Reserve(uint32_t n) {
        if (n <= size) return true;
        if (data != nullptr) xgHeapFree(data);
        data = static_cast<char*>(xgHeapAlloc(n));
        size = data != nullptr ? n : 0;
        return data != nullptr;
    }
};

// Reads a whole file; its length, or -1.
long ReadFile(std::FILE* file, ReadBuffer* buffer) {
    // Takes over the file: it is closed on success and on failure, so the caller must not use it
    // again.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // The limit is 128 MiB - 1. The extra byte reserved is not written, so readers must go by the
    // returned length and not look for a terminator.
    if (length < 0 || length > 0x7FFFFFF || std::fseek(file, 0, SEEK_SET) != 0 ||
        !buffer->Reserve(uint32_t(length) + 1) || std::fread(buffer->data, 1, size_t(length), file) != size_t(length))
        length = -1;
    std::fclose(file);
    return length;
}

// Loads an ARB program text; the new id (0 when GL refused it, with the
// error string printed). *badPosition tells whether GL reported an error.
GLuint LoadArbProgram(GLenum target, const char* text, long length, const char* path, bool* bad) {
    // The id is returned even when the text has an error, so the caller owns it and has to delete
    // it when it drops the program.
    GLuint id = 0;
    glGenProgramsARB(1, &id);
    glBindProgramARB(target, id);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(length), text);
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    *bad = position != -1;
    if (*bad) {
        const GLubyte* error = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        KoPrintError("%s: ARB program error at %d: %s\n", path, int(position),
                     error != nullptr ? reinterpret_cast<const char*>(error) : "");
    }
    return id;
}

void DeleteArb(GLuint id) {
    if (id != 0) glDeleteProgramsARB(1, &id);
}

// Opens the cache file of one program kind, running the compiler first when
// the file is missing (or rebuild is set) and compiling is allowed. Null with
// *mustCompile false: missing and not allowed (the variant goes GLSL); null
// with *failed: the compiler or the file failed.
std::FILE* OpenCacheFile(const XggldShaderFeatures& features, bool vertex, int32_t rebuild, const char* cachePath,
                         const char* sourcePath, bool* failed) {
    *failed = false;
    // With rebuild set the present file is not opened, so the compiler writes it anew. If
    // compiling is not allowed either, the result is null without a failure and the variant is
    // built from GLSL.
    std::FILE* file = rebuild ? nullptr : std::fopen(cachePath, "rb");
    if (file != nullptr || !g_Std.compileAllowed) return file;
    XggldCgCommand command;
    const int32_t built =
        vertex ? xggldBuildCgVertexCommand(&command, &features, cachePath, sourcePath, g_Std.shaderDir, kCompiler)
               : xggldBuildCgFragmentCommand(&command, &features, cachePath, sourcePath, g_Std.shaderDir, kCompiler);
    if (built < 0) {
        KoPrintError("xgLoadCachedShaderPrograms: the compiler command for %s does not fit.\n", cachePath);
        *failed = true;
        return nullptr;
    }
    const int status = PlatformRunProgram(command.argv);
    if (status != 0) {
        KoPrintError("xgLoadCachedShaderPrograms: %s failed (status %d) for %s.\n", kCompiler, status, cachePath);
        *failed = true;
        return nullptr;
    }
    // A zero status alone is not enough: the output file has to open as well.
    file = std::fopen(cachePath, "rb");
    if (file == nullptr) {
        KoPrintError("xgLoadCachedShaderPrograms: %s left no %s.\n", kCompiler, cachePath);
        *failed = true;
    }
    return file;
}

// Builds the first pending variant from the cache. 0 built (as ARB or
// GLSL), negative on failure.
int32_t BuildCachedVariant(int32_t rebuild, ReadBuffer* buffer, const char* vertexSource, const char* fragmentSource) {
    XggldShaderFeatures features;
    if (xggldShaderNextPending(&features) <= 0) return 0;
    char path[1024];
    bool failed = false;

    if (xgCompiledShaderPath(path, sizeof path, &features, g_Std.compiledDir, g_Std.baseName, g_Std.vertexExt) < 0)
        return -1;
    std::FILE* file = OpenCacheFile(features, true, rebuild, path, vertexSource, &failed);
    // Null without a failure sends the whole variant, both stages, to the GLSL build.
    if (file == nullptr) return failed ? -1 : BuildNextAsGlsl();
    long length = ReadFile(file, buffer);
    if (length < 0) {
        KoPrintError("xgLoadCachedShaderPrograms: cannot read %s.\n", path);
        return -1;
    }
    bool bad = false;
    // GL has its own copy of the text after this call, so the same buffer can serve the fragment
    // program.
    const GLuint vertexId = LoadArbProgram(GL_VERTEX_PROGRAM_ARB, buffer->data, length, path, &bad);
    if (bad) {
        DeleteArb(vertexId);
        return -1;
    }

    if (xgCompiledShaderPath(path, sizeof path, &features, g_Std.compiledDir, g_Std.baseName, g_Std.fragmentExt) < 0) {
        DeleteArb(vertexId);
        return -1;
    }
    file = OpenCacheFile(features, false, rebuild, path, fragmentSource, &failed);
    if (file == nullptr) {
        // Both stages of a variant are of one kind, so the ARB vertex program is dropped before
        // the GLSL build takes over.
        DeleteArb(vertexId);
        return failed ? -1 : BuildNextAsGlsl();
    }
    length = ReadFile(file, buffer);
    if (length < 0) {
        KoPrintError("xgLoadCachedShaderPrograms: cannot read %s.\n", path);
        DeleteArb(vertexId);
        return -1;
    }
    // A fragment program error does not stop the build: the pair is entered.
    const GLuint fragmentId = LoadArbProgram(GL_FRAGMENT_PROGRAM_ARB, buffer->data, length, path, &bad);

    const XggldShaderBuilt entry{XGGLD_PROGRAM_ARB, 0, vertexId, fragmentId};
    // On success the table entry carries both ids; on null they still belong to this function and
    // are deleted.
    if (xggldShaderProgramSetup(&entry, &features) == nullptr) {
        DeleteArb(vertexId);
        DeleteArb(fragmentId);
        return -1;
    }
    // Drawn once with an empty primitive so the first real draw does not
    // pay for the programs' set-up.
    glUseProgramObjectARB(0);
    // A GLSL program object in use would take precedence over ARB programs, hence the zero just
    // before. Both enables are undone after the empty primitive, so later code does not start with
    // ARB programs on.
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glBegin(GL_POLYGON);
    glEnd();
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    return 0;
}

// Fills argv with pointers into command->text, where the arguments lie one after another, each
// with its own zero; a plain copy of the struct would still point into the first one. The order
// for a vertex program is cgc -oglsl -profile vp40 -o output, then the defines, the include
// directory and the source last.
int32_t BuildCgCommand(XggldCgCommand* command, const char* profile, const XggldShaderFeatures* features,
                       const char* output, const char* source, const char* includeDir, const char* compiler) {
    command->argc = 0;
    command->argv[0] = nullptr;
    char* at = command->text;
    char* const end = command->text + sizeof command->text;
    constexpr int32_t kMaxArgs = int32_t(sizeof command->argv / sizeof command->argv[0]) - 1;
    auto add = [&](const char* a, const char* b) {
        const int n = std::snprintf(at, size_t(end - at), "%s%s", a, b);
        // snprintf returns the length the text needs, so n equal to the room left means the zero
        // did not fit: with 10 bytes left, 9 characters fit and 10 fail.
        if (n < 0 || n >= end - at || command->argc >= kMaxArgs) return false;
        command->argv[command->argc++] = at;
        at += n + 1;
        return true;
    };
    if (compiler == nullptr || output == nullptr || source == nullptr) return -1;
    if (!add(compiler, "") || !add("-oglsl", "") || !add("-profile", "") || !add(profile, "") || !add("-o", "") ||
        !add(output, ""))
        return -1;
    // The define list in command form: blank-separated items of our own
    // names and numbers, each one argument.
    char defines[4096];
    if (xggldAppendShaderDefines(defines, defines + sizeof defines, features, 1) == nullptr) return -1;
    // strtok cuts the local array in place, and add copies each item into command->text, so no
    // pointer into defines outlives the function.
    for (char* item = std::strtok(defines, " "); item != nullptr; item = std::strtok(nullptr, " "))
        if (!add(item, "")) return -1;
    // Prefix and directory form a single argument, such as -I../shader.
    if (includeDir != nullptr && includeDir[0] != 0 && !add("-I", includeDir)) return -1;
    if (!add(source, "")) return -1;
    // PlatformRunProgram is given argv without a count, so the null marks its end.
    command->argv[command->argc] = nullptr;
    return 0;
}

}  // namespace

void xgSetShaderPaths(const char* shaderDir, const char* compiledDir, const char* baseName, const char* vertexExt,
                      const char* fragmentExt) {
    CopyPath(g_Std.shaderDir, shaderDir);
    CopyPath(g_Std.compiledDir, compiledDir);
    CopyPath(g_Std.baseName, baseName);
    CopyPath(g_Std.vertexExt, vertexExt);
    CopyPath(g_Std.fragmentExt, fragmentExt);
}

const char* xgGetShaderDir() { return g_Std.shaderDir; }
const char* xgGetCompiledShaderDir() { return g_Std.compiledDir; }
const char* xgGetShaderBaseName() { return g_Std.baseName; }
const char* xgGetShaderVertexExt() { return g_Std.vertexExt; }
const char* xgGetShaderFragmentExt() { return g_Std.fragmentExt; }

namespace {
// Null until set. Each function pointer is tested before use, so a table may leave entries null;
// the table is not copied and has to stay alive.
const XgScenePublication* g_ScenePublication = nullptr;
}  // namespace

void xgSetScenePublication(const XgScenePublication* table) { g_ScenePublication = table; }

// The scene table is told only at the moment of the call; a table installed later does not receive
// a program set before.
int32_t xgSetStdShaderProgram(void* program) {
    g_Std.program = program;
    if (g_ScenePublication != nullptr && g_ScenePublication->setStdShaderProgram != nullptr)
        g_ScenePublication->setStdShaderProgram(program);
    return 1;
}
void* xgGetStdShaderProgram() { return g_Std.program; }

int32_t xgSetCompiledShaderMode(int32_t mode) {
    g_Std.compiledMode = mode;
    return 1;
}
int32_t xgGetCompiledShaderMode() { return g_Std.compiledMode; }

int32_t xgSetShaderCompileAllowed(int32_t allowed) {
    g_Std.compileAllowed = allowed;
    return 1;
}
int32_t xgGetShaderCompileAllowed() { return g_Std.compileAllowed; }

void xgSetShaderRecordMissing(int32_t flag) { xggldShaderSetRecordMissing(flag != 0 ? 1 : 0); }

int32_t xgSetShaderFlagTable(const XgShaderFlagPair* table) {
    if (table == nullptr) return 0;
    g_Std.flagTable = table;
    return 1;
}
const XgShaderFlagPair* xgGetShaderFlagTable() { return g_Std.flagTable; }

int32_t xgSetShaderVariantTable(const XggldShaderConfig* config, int32_t n) {
    if (g_Std.tableBlock != nullptr) xgHeapFree(g_Std.tableBlock);
    g_Std.tableBlock = n > 0 ? xgHeapAlloc(xggldShaderTableSize(n)) : nullptr;
    if (n > 0 && g_Std.tableBlock == nullptr) {
        KoPrintError("xgSetShaderVariantTable: no memory for %d variants.\n", int(n));
        // The old block is already freed, so the back end is given an empty table before the error
        // returns.
        xggldShaderInitTable(config, nullptr, 0);
        return -1;
    }
    xggldShaderInitTable(config, g_Std.tableBlock, n > 0 ? n : 0);
    return 0;
}

int32_t xgFreeStdShaderSource() {
    // The back end was given these addresses by xggldShaderSetSources, so it is told to drop them
    // before the blocks are freed.
    xggldShaderClearSources();
    for (char** p : {&g_Std.vertexCopy, &g_Std.fragmentCopy, &g_Std.buffer}) {
        if (*p != nullptr) xgHeapFree(*p);
        *p = nullptr;
    }
    g_Std.vertexLength = g_Std.fragmentLength = 0;
    return 0;
}

int32_t xgSetStdShaderSource(const char* vertex, uint32_t vertexLength, const char* fragment, uint32_t fragmentLength) {
    // The old sources go before the arguments are tested, so a null argument leaves none at all.
    // The new text must not point into the old copies.
    xgFreeStdShaderSource();
    if (vertex == nullptr || fragment == nullptr) return -1;
    g_Std.vertexCopy = static_cast<char*>(xgHeapAlloc(vertexLength + 1));
    g_Std.fragmentCopy = static_cast<char*>(xgHeapAlloc(fragmentLength + 1));
    g_Std.buffer = static_cast<char*>(xgHeapAlloc(xggldShaderSourceBufferSize(vertexLength, fragmentLength)));
    if (g_Std.vertexCopy == nullptr || g_Std.fragmentCopy == nullptr || g_Std.buffer == nullptr) {
        KoPrintError("xgSetStdShaderSource: no memory for the shader sources.\n");
        xgFreeStdShaderSource();
        return -1;
    }
    std::memcpy(g_Std.vertexCopy, vertex, vertexLength);
    // The input need not be terminated; the zero goes into the extra byte allocated above.
    g_Std.vertexCopy[vertexLength] = 0;
    std::memcpy(g_Std.fragmentCopy, fragment, fragmentLength);
    g_Std.fragmentCopy[fragmentLength] = 0;
    g_Std.vertexLength = vertexLength;
    g_Std.fragmentLength = fragmentLength;
    xggldShaderSetSources(g_Std.buffer, g_Std.vertexCopy, g_Std.fragmentCopy, vertexLength, fragmentLength);
    return 0;
}

int32_t xgPublishStdShaderData() {
    if (g_Std.buffer == nullptr || g_Std.vertexCopy == nullptr || g_Std.fragmentCopy == nullptr ||
        g_Std.vertexLength == 0 || g_Std.fragmentLength == 0)
        return 0;
    xgUnpublishStdShaderData();
    // The record holds the addresses of the copies, not the text, so it describes the sources set
    // at this moment; a later xgSetStdShaderSource needs another publish.
    auto* record = static_cast<XgStdShaderData*>(xgHeapAlloc(sizeof(XgStdShaderData)));
    if (record == nullptr) return 0;
    *record =
        XgStdShaderData{g_Std.buffer, g_Std.vertexCopy, g_Std.fragmentCopy, g_Std.vertexLength, g_Std.fragmentLength};
    g_Std.published = record;
    if (g_ScenePublication != nullptr && g_ScenePublication->addByName != nullptr)
        g_ScenePublication->addByName(record, kRegistryName, 0, 0);
    return 1;
}

void xgUnpublishStdShaderData() {
    if (g_Std.published == nullptr) return;
    const XgScenePublication* scene = g_ScenePublication;
    // The name is removed only while it still leads to our record; if another record has taken the
    // name, that one stays.
    if (scene != nullptr && scene->findByName != nullptr && scene->removeByName != nullptr &&
        scene->findByName(kRegistryName, nullptr, nullptr) == g_Std.published)
        scene->removeByName(kRegistryName);
    xgHeapFree(g_Std.published);
    g_Std.published = nullptr;
}

int32_t xgRegisterModelShaders(const XggldModel* model) {
    if (model == nullptr || g_Std.flagTable == nullptr) return 1;
    const int32_t before = xggldShaderRegisteredCount();
    // Both words have to be 0xFFFFFFFF to end the walk; a pair with only one of them is an
    // ordinary entry.
    for (const XgShaderFlagPair* pair = g_Std.flagTable; !(pair->flagsA == 0xFFFFFFFFu && pair->flagsB == 0xFFFFFFFFu);
         ++pair) {
        uint32_t b = pair->flagsB;
        // Models without XGGLD_MODEL_HW_BLEND lose bit 0x2 of the second word, so 0x3 becomes 0x1.
        if ((model->flags & XGGLD_MODEL_HW_BLEND) == 0) b &= ~0x2u;
        xggldModelCollectShaderKeys(model, pair->flagsA, b);
    }
    // A build starts only when this model brought new keys and no program is set. Its result is
    // not passed on: the function returns 1 either way.
    if (g_Std.program == nullptr && xggldShaderRegisteredCount() != before) xgLoadStdShader();
    return 1;
}

int32_t xgBuildStdShaderVariants() {
    if (xggldShaderPendingCount() <= 0) return 0;
    // Zero for all stops after one variant, so repeated calls work off the pending list step by
    // step; xgLoadStdShader passes 1 to go through it in one call.
    if (g_Std.compiledMode) return xgLoadCachedShaderPrograms(0, 0);
    return BuildNextAsGlsl();
}

int32_t xgLoadStdShader() {
    if (g_Std.compiledMode) return xgLoadCachedShaderPrograms(0, 1);
    return xggldCompileShaders(g_Std.buffer, g_Std.vertexCopy, g_Std.vertexLength, g_Std.fragmentCopy,
                               g_Std.fragmentLength);
}

int32_t xgLoadCachedShaderPrograms(int32_t rebuild, int32_t all) {
    ReadBuffer buffer;
    if (buffer.data == nullptr) {
        KoPrintError("xgLoadCachedShaderPrograms: no memory for the read buffer.\n");
        return -1;
    }
    // mkdir makes only the last level, so the parent directory has to exist. EEXIST is the normal
    // result once the directory is there.
    if (g_Std.compileAllowed && mkdir(g_Std.compiledDir, 0755) != 0 && errno != EEXIST) {
        KoPrintError("xgLoadCachedShaderPrograms: cannot make %s: %s\n", g_Std.compiledDir, std::strerror(errno));
        return -1;
    }
    char vertexSource[1024], fragmentSource[1024];
    const int nv =
        std::snprintf(vertexSource, sizeof vertexSource, "%s/%s%s", g_Std.shaderDir, g_Std.baseName, g_Std.vertexExt);
    const int nf = std::snprintf(fragmentSource, sizeof fragmentSource, "%s/%s%s", g_Std.shaderDir, g_Std.baseName,
                                 g_Std.fragmentExt);
    if (nv < 0 || nv >= int(sizeof vertexSource) || nf < 0 || nf >= int(sizeof fragmentSource)) return -1;
    int32_t result = 0;
    // With all set and 3 variants pending, the count goes 3, 2, 1, 0; with all 0 there is one
    // turn. The first failure ends the loop, and the variants behind it stay pending for a later
    // call.
    while (xggldShaderPendingCount() > 0) {
        const int32_t pendingBefore = xggldShaderPendingCount();
        const int32_t built = BuildCachedVariant(rebuild, &buffer, vertexSource, fragmentSource);
        if (built < 0) {
            // The GLSL build marks its own failures; a cache failure leaves
            // the key at the head of the pending part.
            if (xggldShaderPendingCount() == pendingBefore) xggldShaderMarkFailed();
            result = -1;
            break;
        }
        // A build that left the key pending (no sources) would repeat forever.
        if (!all || xggldShaderPendingCount() >= pendingBefore) break;
    }
    return result;
}

int32_t xgCompiledShaderPath(char* output, uint32_t size, const XggldShaderFeatures* features, const char* dir,
                             const char* baseName, const char* ext) {
    const XggldShaderKey key = xggldShaderKeyFromFeatures(features);
    // The four key words are written highest first, 8 hex digits each, so different keys get
    // different names. With the default parts, word[0] = 0x1 and the rest 0, the vertex file is
    // ../compiledshader/xgstdshader_00000000000000000000000000000001.vert. Changing this form
    // makes existing cache files unfindable.
    const int n = std::snprintf(output, size, "%s/%s_%08x%08x%08x%08x%s", dir, baseName, unsigned(key.word[3]),
                                unsigned(key.word[2]), unsigned(key.word[1]), unsigned(key.word[0]), ext);
    // A cut path would name some other file, so the output is emptied as well as the error
    // returned.
    if (n < 0 || uint32_t(n) >= size) {
        if (size > 0) output[0] = 0;
        return -1;
    }
    return n;
}

int32_t xgReleaseStdShaders() {
    // Programs are deleted while the table block still exists. After the free the back end gets an
    // empty table, so that it keeps no freed address; the configuration and the sources stay,
    // ready for a new xgSetShaderVariantTable.
    xggldShaderDeletePrograms();
    xggldShaderResetPending();
    xggldShaderResetSelection();
    if (g_Std.tableBlock != nullptr) xgHeapFree(g_Std.tableBlock);
    g_Std.tableBlock = nullptr;
    xggldShaderInitTable(xggldShaderGetConfig(), nullptr, 0);
    return 0;
}

// The two builders differ only in the Cg profile, vp40 for vertex and fp40 for fragment programs.
int32_t xggldBuildCgVertexCommand(XggldCgCommand* command, const XggldShaderFeatures* features, const char* output,
                                  const char* source, const char* includeDir, const char* compiler) {
    return BuildCgCommand(command, "vp40", features, output, source, includeDir, compiler);
}

int32_t xggldBuildCgFragmentCommand(XggldCgCommand* command, const XggldShaderFeatures* features, const char* output,
                                    const char* source, const char* includeDir, const char* compiler) {
    return BuildCgCommand(command, "fp40", features, output, source, includeDir, compiler);
}

// Only the low two bits of each value are kept: 5 is stored as 1.
void xgSetSamplerMode(int32_t a, int32_t b) {
    g_Std.samplerMode[0] = a & 3;
    g_Std.samplerMode[1] = b & 3;
}

void xgGetSamplerMode(int32_t* a, int32_t* b) {
    if (a != nullptr) *a = g_Std.samplerMode[0];
    if (b != nullptr) *b = g_Std.samplerMode[1];
}
