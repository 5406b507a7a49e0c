#pragma once

#include <cstdint>

struct XggldShaderKey;

// The game's shader set-up: the graphics library's standard shader system
// configured once at start-up (paths, sources, flag table, program table),
// the standard sources published for the scene library, the initial
// programs the power-on sequence builds in slices, and named GLSL pairs
// linked into programs for the post effects, variant sets and movies.
//
// Main thread; everything that builds programs needs the GL context.

constexpr int32_t SHADER_INITIAL_COUNT = 372;
constexpr int32_t SHADER_INITIAL_SLICE = 18;

// ShaderInit, then the scene flag table to the scene library.
void ShaderCreate();
void ShaderInit();
// Reads "xgstdshader.vert" and ".frag" on "shader+" and hands them to the
// graphics library ("STDSHADER SIZE %d" for each). false when one is missing.
bool LoadStdShaderSource();
// Reads both again and publishes them under "STD_SHADER_DATA_BUFF" with a
// work buffer; the record stays until ShaderExit withdraws it.
bool WriteStdShaderData();
// One build step of pending standard-shader variants (end of frame).
void ShaderUpdate();
// Frees the sources, withdraws the published record, releases the
// standard programs and clears the standard program.
void ShaderExit();

// Registers the next slice of the initial list and builds it; the call that
// completes the list draws each program once off screen. True when all are
// registered.
//
// With build workers running (ShaderStartBuildWorkers) the driver compiles
// the programs' code on the other cores: each call also catches up
// (ShaderBuildCatchUp), and the completing call stops the workers before
// it draws.
bool BuildInitialShaders();
// Starts the build workers (one core is left to the main thread) and hands
// them every row's program texts, in list order; the number started, 0 when
// the driver allows none or there are no sources (the build then compiles
// everything at its draws, as without workers).
int32_t ShaderStartBuildWorkers();
// Draws, in the main context, the registered rows whose code the workers
// have finished and the main context has not drawn yet, in list order, for
// at most about 40 ms. Nothing without workers.
void ShaderBuildCatchUp();
// True while the workers are behind: the next slice's code is not finished,
// or, before the completing call, a registered row is not caught up. The
// power-on scene holds its next call until it is false, so that no frame
// waits for the compiler. Always false without workers.
bool ShaderBuildWaiting();
struct ShaderBuildProgress {
    int32_t done;
    float fraction;  // registered / 372
};
int32_t GetShaderBuildProgress(ShaderBuildProgress* out);
bool IsShaderBuildDone();
int32_t GetShaderBuildCount();
// Starts the initial list again (ShaderInit does this).
void ShaderResetBuild();
// The key of row i of the initial list (null outside 0 to 371).
const XggldShaderKey* GetInitialShaderKey(int32_t i);

// A GL program from "<name>.vert" and "<name>.frag" on "shader+"; 0 when a
// file is missing or the pair does not compile or link (nothing is left
// behind then).
uint32_t LoadShaderProgram(const char* name);
// Compiles both texts and links them into the program: 1, else 0. A failed
// compile prints "--Error VERT COMPILE ---" or "--Error FLAG COMPILE ---"
// and deletes both shader objects; nothing is attached then.
int32_t CompileShaderProgram(uint32_t program, const char* vertex, const char* fragment);

// The scene library's flag table (8 pairs and the end pair).
const struct XgShaderFlagPair* GetSceneShaderFlagTbl();
