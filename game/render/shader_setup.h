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

// Registers the next slice of the initial list and builds it; the
// completing call draws each program once off screen. True when all are
// registered and drawn.
//
// With build workers running (ShaderStartBuildWorkers) the driver compiles
// the programs' code on the other cores: once they are done (or given up)
// the main context catches up (ShaderBuildCatchUp), and the completing call
// comes once every row is caught up.
bool BuildInitialShaders();
// Build workers wanted (board.def SHADER_BUILD_WORKERS): below 0 as many as
// the cores the process may use allow (one left to the main thread), 0
// none, else that many (at most 8).
void ShaderSetBuildWorkers(int32_t count);
int32_t ShaderGetBuildWorkers();
// How long the workers may finish nothing, once none is still making its
// context, before they are given up (5 s; 0 or less sets that back).
void ShaderSetWorkerStallSeconds(double seconds);
// The mean time of the workers' first jobs under which the driver's cache
// is taken to hold the programs already, and the workers stop (0.1 s;
// below 0 sets that back, 0 never stops them for it).
void ShaderSetWarmJobSeconds(double seconds);
// Starts the build workers and hands them every row's program texts, in
// list order; the number started. Without workers (none wanted, none
// start) the main context catches up from the first slice on, compiling
// each row at its draw; without sources nothing is caught up (the
// completing call draws everything).
int32_t ShaderStartBuildWorkers();
// Follows the workers (told to end once every job is done; given up, with
// one log line, when none finishes a program for 5 s, counted in frames of
// at most 50 ms, so that a machine too busy to run a frame in time does
// not count as stuck workers) and, once they are
// gone, draws in the main context the registered rows not drawn yet, in
// list order, for at most about 40 ms.
void ShaderBuildCatchUp();
// True while the next call would wait for work not done: the workers have
// not finished the next slice's code (or, before the completing call, are
// not gone), or the main context has not caught up the registered rows.
// The power-on scene holds its next call until it is false, so that no
// frame waits for the compiler. Also follows the workers, so that a stuck
// one cannot hold power-on. Always false without catch-up.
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
// behind then). The callers (the post-effect chains, the movie's YUV
// composition) read 0 as "no program" and leave their pass out; an unlinked
// program handed out instead would pass for a usable one.
uint32_t LoadShaderProgram(const char* name);
// Compiles both texts and links them into the program: 1, else 0. A failed
// compile prints "--Error VERT COMPILE ---" or "--Error FLAG COMPILE ---"
// and deletes both shader objects; nothing is attached then.
int32_t CompileShaderProgram(uint32_t program, const char* vertex, const char* fragment);

// The scene library's flag table (8 pairs and the end pair).
const struct XgShaderFlagPair* GetSceneShaderFlagTbl();
