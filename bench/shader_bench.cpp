// Cost of the per-mesh shader selection steps (feature record, key pack,
// search in a 512-variant table) and of one variant build on Mesa (the
// game builds one a frame behind its start-up screen). The build needs a
// display: run under an X server (DISPLAY set), else it is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xgld_view.h"
#include "graphics/xggld_shader.h"
#include "tools/std_shader_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// The texture unit count of a typical board, without a context.
void SetUnits() {
    // The table is saved, two stubs answer the capability query (16 for any integer, null for any
    // string), and the table is put back. The capabilities stay as queried, while later benchmarks
    // get the real entry points again.
    const auto saved = xgGLTable;
    glGetIntegerv = [](GLenum, GLint* value) { *value = 16; };
    glGetString = [](GLenum) -> const GLubyte* { return nullptr; };
    xggldQueryCaps();
    xgGLTable = saved;
}

// A lit shader material with base, decal, normal map and environment mask,
// in the low region as loaded data is.
struct Material {
    // One allocation holds three parts back to back: the material, its colour record and four
    // stages. The pointers are found by stepping past each part, so the size sum has to list the
    // same parts.
    XggldListEntry entry{};
    void* block = nullptr;
    Material() {
        const size_t size = sizeof(XggldShaderMaterial) + sizeof(XggldColorRecord) + 4 * sizeof(XggldShaderStage);
        block = KoHeapAlloc(uint32_t(size), 0);
        // Fields not set below must read as zero.
        std::memset(block, 0, size);
        auto* m = static_cast<XggldShaderMaterial*>(block);
        auto* color = reinterpret_cast<XggldColorRecord*>(m + 1);
        auto* stages = reinterpret_cast<XggldShaderStage*>(color + 1);
        // One bit for each stage. Together they give the stageKinds mask set below: 0x1 + 0x2 +
        // 0x4 + 0x800 = 0x807. A change here needs the same change there.
        const uint32_t kinds[4] = {0x1, 0x2, 0x4, 0x800};
        for (int i = 0; i < 4; ++i) {
            stages[i].flags = kinds[i];
            stages[i].coordSet = i & 1;
        }
        color->specular[0] = 1.0f;
        const float level = 1.0f;
        // Copies the bits of 1.0f unchanged, so no numeric conversion can take place whatever the
        // field's declared type.
        std::memcpy(&color->modeOrLevel, &level, 4);
        m->color.Set(color);
        m->stageKinds = 0x807;
        m->stageCount = 4;
        m->stages.Set(stages);
        entry.flags = XGGLD_MAT_SHADER;
        entry.record.Set(m);
    }
    // Frees the colour record and the stages as well, since they lie in the same block.
    ~Material() { KoHeapFree(block, 0); }
};

// Needs no GL context, because SetUnits supplies the capabilities first.
void BM_ShaderFeatureBuild(benchmark::State& state) {
    SetUnits();
    Material material;
    XggldShaderFeatures f;
    for (auto _ : state) {
        xggldBuildShaderFeatures(&f, &material.entry, nullptr, 0x10000, 0);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ShaderFeatureBuild);

// The fields are filled by hand before the loop, so only the packing is timed.
void BM_ShaderKeyPack(benchmark::State& state) {
    XggldShaderFeatures f{};
    f.field[XGGLD_SF_LIGHTING] = 1;
    f.field[XGGLD_SF_BASE] = 1;
    f.field[XGGLD_SF_TEXCOORD + 1] = 1;
    f.field[XGGLD_SF_PROFILE_DRAWOBJ] = 33;
    for (auto _ : state) {
        const XggldShaderKey key = xggldShaderKeyFromFeatures(&f);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_ShaderKeyPack);

void BM_ShaderSearch512(benchmark::State& state) {
    // The table lives in this vector, so it must not be used after the vector is gone; the last
    // call of the function detaches it.
    std::vector<uint8_t> memory(xggldShaderTableSize(512));
    XggldShaderConfig config;
    xggldShaderConfigDefaults(&config);
    xggldShaderInitTable(&config, memory.data(), 512);
    std::vector<XggldShaderKey> keys;
    // A made-up build result that lets entries be completed without compiling, and so without a
    // display.
    const XggldShaderBuilt built{XGGLD_PROGRAM_ARB, 0, 0, 0};
    // Shared by two loops: the first completes entries that are pending right after set-up, the
    // second adds new ones and clears the record each time so that no field carries over.
    XggldShaderFeatures f;
    while (xggldShaderNextPending(&f) > 0) xggldShaderProgramSetup(&built, &f);
    // Splitting i gives each entry its own pair of fields: i = 130 becomes 130 & 63 = 2 and 130 >>
    // 6 = 2. The loop ends at 512 entries, or earlier if the table takes no more.
    for (int i = 1; xggldShaderRegisteredCount() < 512; ++i) {
        f = XggldShaderFeatures{};
        f.field[XGGLD_SF_PROFILE] = i & 63;
        f.field[XGGLD_SF_PROFILE_DRAWOBJ] = i >> 6;
        if (xggldShaderProgramSetup(&built, &f) == nullptr) break;
    }
    // The keys are copied out of the table itself, so every search below is a hit; misses are not
    // measured.
    for (int32_t k = 0; k < xggldShaderCompiledCount(); ++k) keys.push_back(xggldShaderProgramAt(k)->key);
    std::mt19937 random(512);
    // Shuffled so that searches do not follow the table's order. The fixed seed keeps the order
    // the same between runs of one build.
    std::shuffle(keys.begin(), keys.end(), random);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(xggldFindShaderProgram(&keys[i]));
        i = (i + 1) % keys.size();
    }
    xggldShaderInitTable(&config, nullptr, 0);
}
BENCHMARK(BM_ShaderSearch512);

// Opens a small window and context of its own and closes them at the end, so it depends on no
// other benchmark's GL state.
void BM_ShaderVariantBuildOnMesa(benchmark::State& state) {
    Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        state.SkipWithError("no X display (set DISPLAY, e.g. to an Xvfb)");
        for (auto _ : state) {
        }
        return;
    }
    xgLoadGLExtensions(0);
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, 0};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window =
        XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual, CWColormap, &set);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    glXMakeCurrent(display, window, context);
    xgCheckGLEntryPoints();
    xggldQueryCaps();

    const std::string& vertex = ToolStdShaderVertexSource();
    const std::string& fragment = ToolStdShaderFragmentSource();
    // One scratch buffer, sized from both source lengths, serves every build.
    std::vector<char> buffer(xggldShaderSourceBufferSize(vertex.size(), fragment.size()));
    std::vector<uint8_t> memory(xggldShaderTableSize(4096));
    XggldShaderConfig config;
    xggldShaderConfigDefaults(&config);
    xggldShaderInitTable(&config, memory.data(), 4096);
    // Builds what set-up left pending, so that the timed call in the loop meets the variant
    // registered just before it.
    xggldCompileShaders(buffer.data(), vertex.data(), vertex.size(), fragment.data(), fragment.size());
    int i = 0;
    for (auto _ : state) {
        // Registering the variant is kept out of the time; only its build and the wait for GL
        // count.
        state.PauseTiming();
        XggldShaderFeatures f{};
        f.field[XGGLD_SF_LIGHTING] = 1;
        f.field[XGGLD_SF_BASE] = 1;
        f.field[XGGLD_SF_TEXCOORD] = 0;
        // Every iteration needs a new combination, or there would be nothing to build. Over the 40
        // iterations this field runs from 0 to 39 and the next stays 0; it would first become 1 at
        // i = 64.
        f.field[XGGLD_SF_PROFILE] = i & 63;
        f.field[XGGLD_SF_PROFILE_DRAWOBJ] = (i >> 6) & 127;
        ++i;
        xggldRegisterFeatures(&f);
        state.ResumeTiming();
        xggldCompileNextShader(buffer.data(), vertex.data(), vertex.size(), fragment.data(), fragment.size());
        glFinish();
    }
    // Programs are deleted while the context is still current, and the table lets go of its memory
    // before the vector is destroyed.
    xggldShaderDeletePrograms();
    xggldShaderInitTable(&config, nullptr, 0);
    glXMakeCurrent(display, 0, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, set.colormap);
    XCloseDisplay(display);
}
BENCHMARK(BM_ShaderVariantBuildOnMesa)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
