#include "game/render/shader_setup.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "game/render/shader_flag_tbl.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xggld_shader_warm.h"
#include "graphics/xgld_prim.h"
#include "scene/scn_registry.h"
#include "scene/scn_system.h"

// GL last: it brings in the X11 headers.
#include "graphics/xg_gl.h"

namespace {

constexpr const char* kStdDataName = "STD_SHADER_DATA_BUFF";

const XgShaderFlagPair kSceneTable[] = {
    {0x10000, 0}, {0x20000, 0}, {0x10000, 2},
    {0x20000, 2}, {0x50000, 0}, {0x60000, 0},
    {0x50000, 2}, {0x60000, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu},
};

// Untextured texture coordinates in every stage (3 = "none" after the bias).
constexpr uint32_t kNoTexCoords = 0x36db6d8u;
// Stage 0 with coordinate set 1.
constexpr uint32_t kTexCoord0 = (kNoTexCoords & ~0x38u) | (4u << 3);

struct InitialList {
    XggldShaderKey keys[SHADER_INITIAL_COUNT];
    InitialList();
};

// The list: the six rows the game starts with, then lighting and texture
// combinations under each profile (no vertex blending, blending of 1 to 4
// matrices, the object-draw profile), and the full-featured row last.
InitialList::InitialList() {
    static const uint32_t kFirst[6][4] = {
        {0, kNoTexCoords, 0, 0},     {0, kNoTexCoords, 0x100, 0}, {0, kNoTexCoords, 0x200, 0},
        {0, kNoTexCoords, 0x300, 0}, {0, kNoTexCoords, 0x400, 0}, {0, kNoTexCoords, 0x2, 0},
    };
    int32_t n = 0;
    for (const auto& row : kFirst) keys[n++] = XggldShaderKey{{row[0], row[1], row[2], row[3]}};
    // Lighting 0x1, specular 0x2, parallel fragment lights 0x8, point
    // fragment lights 0x20, normal map 0x80, base texture 0x200, decal 0x400.
    static const uint32_t kBits[7] = {0x1, 0x2, 0x8, 0x20, 0x80, 0x200, 0x400};
    static const uint32_t kProfiles[6] = {0, 0x100, 0x200, 0x300, 0x400, 0x2};
    for (uint32_t combo = 1; combo < 128 && n < SHADER_INITIAL_COUNT - 1; ++combo) {
        uint32_t word0 = 0;
        for (int b = 0; b < 7; ++b)
            if (combo & (1u << b)) word0 |= kBits[b];
        const uint32_t word1 = (word0 & 0x680) != 0 ? kTexCoord0 : kNoTexCoords;
        for (uint32_t profile : kProfiles) {
            if (n >= SHADER_INITIAL_COUNT - 1) break;
            keys[n++] = XggldShaderKey{{word0, word1, profile, 0}};
        }
    }
    keys[SHADER_INITIAL_COUNT - 1] = XggldShaderKey{{0x96ab, 0xb6db4d8, 0, 0}};
}

const InitialList& Initial() {
    static const InitialList list;
    return list;
}

struct BuildState {
    int32_t count = 0;
    int32_t slice = SHADER_INITIAL_SLICE;
    int32_t toggle = 0;
    bool complete = false;  // the completing call has drawn every row
    bool linking = false;   // the last slice's programs are not all built yet
};
BuildState g_Build;

// The build workers' part: each row's program texts are handed to them at
// start (job numbers per row, 0 for none). Once every job is done and the
// workers are gone, the main context draws each registered row once
// ("catches up"), taking the code from the driver's cache a few rows a
// frame, so that the completing call's draws find it in the main context.
// Without workers (none allowed, none started, or given up) the main
// context catches up the same way and compiles each row itself, a frame's
// share at a time.
struct WorkerRows {
    std::vector<int32_t> job;  // empty: no catch-up (the completing call draws everything)
    int32_t lastJob = 0;
    int32_t caughtUp = 0;
    bool stopping = false;     // every job done: the workers are told to end
    bool allFinished = false;  // the workers are gone (or there were none): the main context catches up
    // Time without a job finished, counted in frames of at most 50 ms: on
    // a machine so busy that a frame takes seconds the workers are slow,
    // not stuck. Not counted while any worker still makes its context
    // (seconds on such a machine): the workers are starting, not stuck.
    double stall = 0.0;
    // The same count while a worker makes its context: a driver that never
    // gives the context back must not hold power-on for ever.
    double preparing = 0.0;
    double lastLook = 0.0;
    int32_t lastDone = 0;
    bool cacheJudged = false;  // the first jobs' times have been looked at
};
WorkerRows g_Rows;

// Workers wanted: below 0 as many as the cores allow, 0 none.
int32_t g_WorkerSetting = -1;

// Workers that finish nothing for this long (see WorkerRows::stall) are
// taken as stuck: the longest program takes a few hundred milliseconds on
// one slow core.
constexpr double kDefaultWorkerStallSeconds = 5.0;
double g_WorkerStallSeconds = kDefaultWorkerStallSeconds;
// Making a context takes far longer than a stall at worst (seconds on a
// busy machine); this many stall times of it mean a driver that hangs.
constexpr double kPreparingStalls = 12.0;
// How long the exit waits for a worker given up while it makes its context
// (which can take seconds on a busy machine).
constexpr int32_t kExitWaitForPreparingMs = 10000;
// How long a stop waits for the workers' draws in progress before it gives
// those still drawing up.
constexpr int32_t kStopWaitMs = 3000;
constexpr double kLongestCountedFrame = 0.05;
// A warm start: when the driver's cache already holds the programs, each
// job is a cache hit of a few milliseconds and the workers add nothing; the
// main context takes the code from the cache again anyway, and the
// workers' loads only contend with it (each maps code, and every mapping
// stalls all the process's running threads). Judged by the mean time of
// the first jobs drawn: a cache hit takes milliseconds (some tens on a
// busy machine), a compile hundreds (more than a second on a busy one).
constexpr int32_t kWarmSampleJobs = 16;
constexpr double kDefaultWarmJobSeconds = 0.1;
double g_WarmJobSeconds = kDefaultWarmJobSeconds;

double Seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int32_t FinishedJobs() { return g_Rows.allFinished ? g_Rows.lastJob : xggldShaderWarmFinished(); }

void StopWorkers() {
    xggldShaderWarmShutdown(kStopWaitMs, false);
    g_Rows = WorkerRows{};
}

// Power-on goes on without the workers: what they have not finished, the
// main context compiles at its catch-up draws.
void GiveUpWorkers(const char* why) {
    KoPrintWarning("SHADER BUILD: %s; the workers are stopped and the main context builds the rest\n", why);
    xggldShaderWarmShutdown(0, false);
    g_Rows.stopping = false;
    g_Rows.allFinished = true;
}

// Follows the workers every frame: told to end once every job is done,
// gone once they all have; given up when no job finishes (or, told to end,
// they do not) for g_WorkerStallSeconds.
void FollowWorkers() {
    if (g_Rows.job.empty() || g_Rows.allFinished) return;
    if (!g_Rows.stopping && xggldShaderWarmFinished() >= g_Rows.lastJob) {
        // The workers' contexts go as soon as they are done: the code they
        // compiled stays in the driver's cache, where the main context's
        // draws find it (and keep it for themselves). Their teardown is
        // theirs: no frame waits for it.
        xggldShaderWarmRequestStop();
        g_Rows.stopping = true;
    }
    const double now = Seconds();
    const int32_t done = xggldShaderWarmFinishedAny();
    if (g_Rows.lastLook == 0.0 || done != g_Rows.lastDone) {
        g_Rows.stall = 0.0;
        g_Rows.preparing = 0.0;
        g_Rows.lastDone = done;
    } else if (xggldShaderWarmPreparing() == 0) {
        g_Rows.stall += std::min(now - g_Rows.lastLook, kLongestCountedFrame);
    } else {
        g_Rows.preparing += std::min(now - g_Rows.lastLook, kLongestCountedFrame);
    }
    g_Rows.lastLook = now;
    if (!g_Rows.stopping && !g_Rows.cacheJudged) {
        int32_t drawn = 0;
        const double mean = xggldShaderWarmMeanDrawnJobSeconds(&drawn);
        if (drawn >= kWarmSampleJobs) {
            g_Rows.cacheJudged = true;
            if (mean < g_WarmJobSeconds) {
                KoPrint("SHADER BUILD: the driver's cache holds the programs (%.1f ms each); the workers stop and the "
                        "main context loads the rest\n",
                        mean * 1000.0);
                xggldShaderWarmShutdown(0, false);
                g_Rows.allFinished = true;
                return;
            }
        }
    }
    if (g_Rows.stopping) {
        if (xggldShaderWarmStopped()) {
            g_Rows.allFinished = true;
        } else if (g_Rows.stall > 2.0 * g_WorkerStallSeconds) {
            GiveUpWorkers("the build workers did not end when told to");
        }
        return;
    }
    if (g_Rows.stall > g_WorkerStallSeconds) {
        char why[96];
        std::snprintf(why, sizeof why, "no build worker finished a program for %d s", int(g_WorkerStallSeconds));
        GiveUpWorkers(why);
    } else if (g_Rows.preparing > kPreparingStalls * g_WorkerStallSeconds) {
        char why[96];
        std::snprintf(why, sizeof why, "a build worker has been making its context for %d s",
                      int(kPreparingStalls * g_WorkerStallSeconds));
        GiveUpWorkers(why);
    }
}

// A slice's programs are linked (their code taken from the driver's cache,
// or compiled) in the main context a frame's share at a time: a whole slice
// in one frame took up to half a second on a cold start.
constexpr double kLinkBudgetSeconds = 0.1;

// Builds the registered programs still unbuilt, in their order, one at a
// time until `budget` seconds have passed (at least one each call); true
// when none is left, or when a build takes nothing off the list (no
// sources): the rest then gets the one pass a slice had before, whatever
// it leaves.
bool LinkPendingWithin(double budget) {
    const double start = Seconds();
    while (xggldShaderPendingCount() > 0) {
        const int32_t before = xggldShaderPendingCount();
        xgBuildStdShaderVariants();
        if (xggldShaderPendingCount() >= before) {
            xgLoadStdShader();
            return true;
        }
        if (Seconds() - start >= budget) return xggldShaderPendingCount() <= 0;
    }
    return true;
}

bool HaveVariantTexts() {
    const XggldShaderFeatures features = xggldShaderFeaturesFromKey(&Initial().keys[0]);
    std::string vertex, fragment;
    return xggldShaderVariantTexts(&features, &vertex, &fragment) == 0;
}

// While it lives no 2D texture is bound on any unit the programs can
// sample, as in the workers' contexts: the driver's code keys hold the
// bound textures' formats. Restores the bindings and the active unit.
class NoTexturesBound {
public:
    NoTexturesBound() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_Active);
        GLint units = 0;
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        m_Units = std::clamp<GLint>(units, 0, kMaxUnits);
        for (GLint unit = 0; unit < m_Units; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_Bound[unit]);
            if (m_Bound[unit] != 0) glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GLenum(m_Active));
    }
    ~NoTexturesBound() {
        for (GLint unit = 0; unit < m_Units; ++unit) {
            if (m_Bound[unit] == 0) continue;
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, GLuint(m_Bound[unit]));
        }
        glActiveTexture(GLenum(m_Active));
    }
    NoTexturesBound(const NoTexturesBound&) = delete;
    NoTexturesBound& operator=(const NoTexturesBound&) = delete;

private:
    static constexpr GLint kMaxUnits = 32;
    GLint m_Active = GL_TEXTURE0;
    GLint m_Units = 0;
    GLint m_Bound[kMaxUnits] = {};
};

// Draws each of rows [from, to) that has a GLSL program once, with the 2D
// primitive path's untextured state (the workers' state too), no texture
// bound and a dummy triangle that covers no pixel; stops after the row that
// passes `budget` seconds (no limit when 0). Returns the row after the last
// one looked at.
int32_t DrawRowsOnce(int32_t from, int32_t to, double budget) {
    struct Vertex {
        float x, y;
        uint32_t color;
    };
    static const Vertex kTriangle[3] = {
        {-1.0f, -1.0f, 0xFFFFFFFFu}, {-2.0f, -2.0f, 0xFFFFFFFFu}, {-1.0f, 0.0f, 0xFFFFFFFFu}};
    const double start = Seconds();
    std::optional<NoTexturesBound> unbound;
    int32_t row = from;
    while (row < to) {
        const XggldShaderProgram* program = xggldFindShaderProgram(&Initial().keys[row++]);
        if (program == nullptr || program->glslProgram == 0) continue;
        if (!unbound) {
            unbound.emplace();
            xggldShaderWarmResetCurrentAttributes();
        }
        xggldPrimBegin(1, 0);
        glUseProgramObjectARB(program->glslProgram);
        xggldPrimDrawTriangles(0, kTriangle, 3, -1.0f);
        xggldPrimEnd();
        if (budget > 0.0 && Seconds() - start > budget) break;
    }
    if (unbound) glUseProgramObjectARB(0);
    return row;
}

// The published record and the buffers behind it.
struct Published {
    XgStdShaderData record{};
    std::string vertex;
    std::string fragment;
    std::vector<char> work;
    bool active = false;
};
Published g_Published;

XggldShaderConfig g_Config;

// A whole file of "shader+"; false when it cannot be read.
bool ReadShaderFile(const char* name, std::string* out) {
    KoFile* file = new KoFile("shader+", name);
    bool ok = !file->IsError() && file->Load(nullptr, 0, 0) && !file->IsError() && file->GetBuffer() != nullptr;
    if (ok) {
        // Devices that read whole sectors pad the text with zeros: it ends at
        // the first zero byte.
        const char* text = static_cast<const char*>(file->GetBuffer());
        out->assign(text, strnlen(text, static_cast<size_t>(file->GetSize())));
    }
    delete file;
    return ok;
}

uint32_t CompileObject(uint32_t kind, const char* text, bool* compiled) {
    const GLhandleARB object = glCreateShaderObjectARB(kind);
    const GLcharARB* sources[1] = {text};
    const GLint lengths[1] = {static_cast<GLint>(std::strlen(text))};
    glShaderSourceARB(object, 1, sources, lengths);
    glCompileShaderARB(object);
    GLint status = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    *compiled = status != 0;
    return object;
}

}  // namespace

const XgShaderFlagPair* GetSceneShaderFlagTbl() { return kSceneTable; }

const XggldShaderKey* GetInitialShaderKey(int32_t i) {
    return i >= 0 && i < SHADER_INITIAL_COUNT ? &Initial().keys[i] : nullptr;
}

void ShaderCreate() {
    ShaderInit();
    scnSetShaderFlagTable(kSceneTable);
}

void ShaderInit() {
    // The workers read the sources this replaces.
    StopWorkers();
    xgSetStdShaderProgram(nullptr);
    xgSetCompiledShaderMode(1);
    xgSetShaderCompileAllowed(0);
    xgSetShaderPaths("../fs/shader", "../fs/compiledshader", "xgstdshader", ".vert", ".frag");
    LoadStdShaderSource();
    xgSetShaderFlagTable(GetDefaultShaderFlagTbl());
    xggldShaderConfigDefaults(&g_Config);
    xgSetShaderVariantTable(&g_Config, 512);
    xgLoadStdShader();
    ShaderResetBuild();
    WriteStdShaderData();
    xgSetSamplerMode(2, 1);
    xggldSetUserUniform(1, 1.0f, 1.0f, 1.0f, 1.0f);
    xggldSetUserUniform(2, 1.0f, 1.0f, 1.0f, 4.0f);
}

bool LoadStdShaderSource() {
    std::string vertex, fragment;
    if (!ReadShaderFile("xgstdshader.vert", &vertex) || !ReadShaderFile("xgstdshader.frag", &fragment)) {
        KoPrintWarning("STDSHADER: xgstdshader.vert or xgstdshader.frag missing\n");
        return false;
    }
    KoPrintWarning("STDSHADER SIZE %d\n", static_cast<int>(vertex.size()));
    KoPrintWarning("STDSHADER SIZE %d\n", static_cast<int>(fragment.size()));
    return xgSetStdShaderSource(vertex.data(), uint32_t(vertex.size()), fragment.data(), uint32_t(fragment.size())) ==
           0;
}

bool WriteStdShaderData() {
    if (g_Published.active) {
        scnRegistryRemoveByName(kStdDataName);
        g_Published.active = false;
    }
    Published& p = g_Published;
    if (!ReadShaderFile("xgstdshader.vert", &p.vertex) || !ReadShaderFile("xgstdshader.frag", &p.fragment))
        return false;
    const uint32_t vertexLength = uint32_t(p.vertex.size());
    const uint32_t fragmentLength = uint32_t(p.fragment.size());
    p.work.assign(xggldShaderSourceBufferSize(vertexLength, fragmentLength), 0);
    p.record = XgStdShaderData{p.work.data(), p.vertex.data(), p.fragment.data(), vertexLength, fragmentLength};
    scnRegistryAddByName(&p.record, kStdDataName, 0, 0);
    p.active = scnRegistryFindByName(kStdDataName) == &p.record;
    return p.active;
}

void ShaderUpdate() { xgBuildStdShaderVariants(); }

void ShaderExit() {
    // The workers read the sources: they go first.
    StopWorkers();
    xgFreeStdShaderSource();
    if (g_Published.active) {
        scnRegistryRemoveByName(kStdDataName);
        g_Published.active = false;
    }
    g_Published.vertex.clear();
    g_Published.fragment.clear();
    std::vector<char>().swap(g_Published.work);
    // A worker given up (stuck in the driver) ends on its own when its draw
    // returns. One still making its context names the main context as the
    // one to share with, so the main context waits for that. The display
    // closes after this: a worker that ends later leaves its context as it
    // is.
    if (!xggldShaderWarmShutdown(kExitWaitForPreparingMs, true))
        KoPrintWarning("SHADER BUILD: a build worker still makes its context at exit\n");
    g_Rows = WorkerRows{};
    xgReleaseStdShaders();
    xgSetStdShaderProgram(nullptr);
}

int32_t GetShaderBuildCount() { return g_Build.count; }
void ShaderResetBuild() {
    StopWorkers();
    g_Build = BuildState{};
}

void ShaderSetWorkerStallSeconds(double seconds) {
    g_WorkerStallSeconds = seconds > 0.0 ? seconds : kDefaultWorkerStallSeconds;
}

void ShaderSetWarmJobSeconds(double seconds) {
    g_WarmJobSeconds = seconds < 0.0 ? kDefaultWarmJobSeconds : seconds;
}

void ShaderSetBuildWorkers(int32_t count) { g_WorkerSetting = count < 0 ? -1 : count; }
int32_t ShaderGetBuildWorkers() { return g_WorkerSetting; }

int32_t ShaderStartBuildWorkers() {
    if (xggldShaderWarmCount() > 0) return xggldShaderWarmCount();
    g_Rows = WorkerRows{};
    const int32_t wanted = g_WorkerSetting < 0 ? xggldShaderWarmDefaultWorkers() : g_WorkerSetting;
    const int32_t workers = wanted > 0 ? xggldShaderWarmStart(wanted) : 0;
    if (workers > 0) {
        g_Rows.job.assign(SHADER_INITIAL_COUNT, 0);
        // The workers make each row's texts themselves: the frame only
        // hands over the features.
        if (HaveVariantTexts()) {
            for (int32_t i = 0; i < SHADER_INITIAL_COUNT; ++i) {
                const XggldShaderFeatures features = xggldShaderFeaturesFromKey(&Initial().keys[i]);
                g_Rows.job[size_t(i)] = xggldShaderWarmQueueFeatures(&features);
                g_Rows.lastJob = std::max(g_Rows.lastJob, g_Rows.job[size_t(i)]);
            }
        }
        if (g_Rows.lastJob > 0) return workers;
        // Nothing to compile ahead (no sources).
        StopWorkers();
    }
    if (wanted == 0) KoPrintWarning("SHADER BUILD: no build workers; the main context builds every program\n");
    // Without workers the main context catches up a frame's share at a
    // time; without sources there is nothing to catch up.
    if (HaveVariantTexts()) {
        g_Rows.job.assign(SHADER_INITIAL_COUNT, 0);
        g_Rows.allFinished = true;
    }
    return 0;
}

void ShaderBuildCatchUp() {
    if (g_Rows.job.empty()) return;
    FollowWorkers();
    // Before the workers are gone a draw would find their code in memory
    // and take nothing for the main context.
    if (!g_Rows.allFinished) return;
    // A frame's share: the draws find the code in the driver's cache, a few
    // milliseconds each (without workers each draw compiles its row).
    constexpr double kBudgetSeconds = 0.04;
    g_Rows.caughtUp = DrawRowsOnce(g_Rows.caughtUp, g_Build.count, kBudgetSeconds);
}

bool ShaderBuildWaiting() {
    if (g_Rows.job.empty() || g_Build.complete) return false;
    // A slice still being linked goes on first: its rows have no program
    // for a catch-up draw yet.
    if (g_Build.linking) return false;
    FollowWorkers();
    // Once the main context catches up, the registered rows are drawn
    // before the next slice is registered.
    if (g_Rows.allFinished) return g_Rows.caughtUp < g_Build.count;
    // The next slice's code must be in the cache before it is linked and
    // caught up, and the completing call waits for the workers to be gone.
    const int32_t end = std::min(g_Build.count + g_Build.slice, SHADER_INITIAL_COUNT);
    return FinishedJobs() < g_Rows.job[size_t(end - 1)] || end == SHADER_INITIAL_COUNT;
}

bool BuildInitialShaders() {
    if (g_Build.complete) return true;
    if (g_Build.linking) {
        // The slice registered last goes on linking.
        g_Build.linking = !LinkPendingWithin(kLinkBudgetSeconds);
        if (g_Build.linking) return false;
    } else if (g_Build.count < SHADER_INITIAL_COUNT) {
        const int32_t end = std::min(g_Build.count + g_Build.slice, SHADER_INITIAL_COUNT);
        for (int32_t i = g_Build.count; i < end; ++i) xggldRegisterShaderKey(&Initial().keys[i]);
        g_Build.count = end;
        g_Build.linking = !LinkPendingWithin(kLinkBudgetSeconds);
        if (g_Build.linking) return false;
    }
    // While the main context catches up, the last slice too is drawn a
    // frame's share at a time before the completing call.
    const bool catchingUp = !g_Rows.job.empty() && g_Rows.allFinished && g_Rows.caughtUp < g_Build.count;
    if (g_Build.count < SHADER_INITIAL_COUNT || catchingUp) {
        ShaderBuildCatchUp();
        return false;
    }
    // The workers' contexts go before play.
    StopWorkers();
    // Draw every program once off screen, so that the driver finishes
    // each before play. The workers' starting attributes and unbound
    // textures, so that these draws find the code they compiled.
    DrawRowsOnce(0, SHADER_INITIAL_COUNT, 0.0);
    // What the driver compiled here, it freed again; hand those pages back
    // so that a start with an empty shader cache ends up as small as one
    // with a full cache.
    malloc_trim(0);
    g_Build.complete = true;
    return true;
}

int32_t GetShaderBuildProgress(ShaderBuildProgress* out) {
    const int32_t done = IsShaderBuildDone() ? 1 : 0;
    if (out != nullptr) {
        out->done = done;
        out->fraction = static_cast<float>(g_Build.count) / static_cast<float>(SHADER_INITIAL_COUNT);
    }
    return done;
}

bool IsShaderBuildDone() { return g_Build.complete; }

int32_t CompileShaderProgram(uint32_t program, const char* vertex, const char* fragment) {
    if (program == 0 || vertex == nullptr || fragment == nullptr) return 0;
    bool vertexOk = false, fragmentOk = false;
    const uint32_t vs = CompileObject(GL_VERTEX_SHADER_ARB, vertex, &vertexOk);
    const uint32_t fs = CompileObject(GL_FRAGMENT_SHADER_ARB, fragment, &fragmentOk);
    if (!vertexOk) KoPrintWarning("--Error VERT COMPILE ---\n");
    if (!fragmentOk) KoPrintWarning("--Error FLAG COMPILE ---\n");
    if (!vertexOk || !fragmentOk) {
        // Failed objects are not kept: nothing refers to them any more.
        glDeleteObjectARB(vs);
        glDeleteObjectARB(fs);
        return 0;
    }
    glAttachObjectARB(program, vs);
    glAttachObjectARB(program, fs);
    glDeleteObjectARB(vs);
    glDeleteObjectARB(fs);
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    return linked != 0 ? 1 : 0;
}

uint32_t LoadShaderProgram(const char* name) {
    if (name == nullptr) return 0;
    char vertexName[4096], fragmentName[4096];
    const int nv = std::snprintf(vertexName, sizeof vertexName, "%s.vert", name);
    const int nf = std::snprintf(fragmentName, sizeof fragmentName, "%s.frag", name);
    if (nv < 0 || nv >= int(sizeof vertexName) || nf < 0 || nf >= int(sizeof fragmentName)) return 0;
    std::string vertex, fragment;
    if (!ReadShaderFile(vertexName, &vertex) || !ReadShaderFile(fragmentName, &fragment)) {
        KoPrintWarning("SHADER_FILE missing %s or %s\n", vertexName, fragmentName);
        return 0;
    }
    KoPrintWarning("SHADER_SIZE %s %d %s %d\n", vertexName, int(vertex.size()), fragmentName, int(fragment.size()));
    const uint32_t program = glCreateProgramObjectARB();
    if (CompileShaderProgram(program, vertex.c_str(), fragment.c_str()) != 1) {
        // An unusable program is not handed out.
        glDeleteObjectARB(program);
        return 0;
    }
    return program;
}
