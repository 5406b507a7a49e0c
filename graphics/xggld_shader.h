#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/xgld_model_data.h"

// Shader variants of the back end's standard shader.
//
// Every mesh is shaded by one variant, chosen by a feature record built from
// its material, its vertex format and the two draw-flag words. The record
// packs into a 128-bit key; the keys live in a program table held in caller
// memory: built records first, sorted by the key's bytes, then the pending
// (registered, not yet built) records in registration order. A draw whose
// key is not built uses the default program.
//
// Compile passes turn pending keys into GLSL programs: the standard sources
// behind a block of defines that states the variant's features. The ARB
// pairs of the compiled-shader cache are entered by graphics/xg_std_shader.h.
//
// Main thread only; everything that touches GL needs the context current.

// ------------------------------------------------------------- features ---

inline constexpr int XGGLD_SHADER_FIELD_COUNT = 41;

enum : int {
    XGGLD_SF_LIGHTING = 0,
    XGGLD_SF_SPECULAR = 1,
    XGGLD_SF_TWOSIDED = 2,
    XGGLD_SF_FRAG_PARALLEL = 3,
    XGGLD_SF_FRAG_POINT = 4,
    XGGLD_SF_NORMAL = 5,
    XGGLD_SF_BASE = 6,
    XGGLD_SF_DECAL = 7,
    XGGLD_SF_SPECULAR_MAP = 8,
    XGGLD_SF_SHININESS = 9,
    XGGLD_SF_DUAL_PARABOLOID = 10,
    XGGLD_SF_ENVMASK = 11,
    XGGLD_SF_MODULATE = 12,
    XGGLD_SF_ADD = 13,
    XGGLD_SF_OPACITY = 14,
    XGGLD_SF_USER1 = 15,  // .. 22
    XGGLD_SF_SHADOW = 23,
    XGGLD_SF_SAMPLER = 24,   // .. 29: 2D 1, 2D 2, 3D 1, 3D 2, cube 1, cube 2
    XGGLD_SF_TEXCOORD = 30,  // .. 37: set of the recorded stages
    XGGLD_SF_PROFILE = 38,
    XGGLD_SF_PROFILE_DRAWOBJ = 39,
    XGGLD_SF_VERTEX_BLEND = 40,
};

struct XggldShaderFeatures {
    int32_t field[XGGLD_SHADER_FIELD_COUNT];
};

// 128 bits, word 0 holding bits 0 to 31. Compared as 16 bytes in memory.
struct XggldShaderKey {
    uint32_t word[4];
};
static_assert(sizeof(XggldShaderKey) == 16);

struct XggldShaderKeyLayoutRow {
    int32_t field;
    int32_t bias;
    int32_t width;
};
// One row per field, field 0 in the lowest bits. The key is part of the
// cache file names, so this layout is a file format.
extern const XggldShaderKeyLayoutRow xggldShaderKeyLayout[XGGLD_SHADER_FIELD_COUNT];

// The 16 profile words, in this order.
enum : int {
    XGGLD_CFG_NORMALIZE_VTX_NORMAL,
    XGGLD_CFG_RESCALE_NORMAL,
    XGGLD_CFG_MAX_PARALLEL_LIGHT,
    XGGLD_CFG_MAX_POINT_LIGHT,
    XGGLD_CFG_MAX_SPOT_LIGHT,
    XGGLD_CFG_LIGHT_AMBIENT,
    XGGLD_CFG_POINTLIGHT_DISTATTEN,
    XGGLD_CFG_SPOTLIGHT_DISTATTEN,
    XGGLD_CFG_FOG_MODEL,
    XGGLD_CFG_DISTANCE_FOG,
    XGGLD_CFG_FRAG_FOG,
    XGGLD_CFG_MAX_USER_UNIFORM,
    XGGLD_CFG_HALF_FLOAT,
    XGGLD_CFG_NO_SCALE_ENVELOPE,
    XGGLD_CFG_VTX_SPECULAR,
    XGGLD_CFG_CALC_VTX_BINORMAL,
    XGGLD_CFG_COUNT
};
struct XggldShaderConfig {
    int32_t word[XGGLD_CFG_COUNT];
};
// All 0 but HALF_FLOAT (1).
void xggldShaderConfigDefaults(XggldShaderConfig* config);

// ---------------------------------------------------------------- table ---

inline constexpr int XGGLD_SHADER_UNIFORM_COUNT = 57;
enum : int {
    XGGLD_U_NUM_PARALLEL_LIGHT = 0,
    XGGLD_U_NUM_POINT_LIGHT,
    XGGLD_U_NUM_SPOT_LIGHT,
    XGGLD_U_POINT_FALLOFF_END,
    XGGLD_U_POINT_FALLOFF_SCALE,
    XGGLD_U_SPOT_FALLOFF_END,
    XGGLD_U_SPOT_FALLOFF_SCALE,
    XGGLD_U_SPOT_ANGLE_SCALE,
    XGGLD_U_BASE_ALPHA,
    XGGLD_U_DECAL_ALPHA,
    XGGLD_U_DECAL2_ALPHA,
    XGGLD_U_DECAL3_ALPHA,
    XGGLD_U_SHININESS_LEVEL,
    XGGLD_U_DUAL_PARABOLOID_LEVEL,
    XGGLD_U_ADD_LEVEL,
    XGGLD_U_SHADOW_COLOR,
    XGGLD_U_SHADOW2_COLOR,
    XGGLD_U_USER1_PARAM,  // .. +7
    XGGLD_U_TEX_NORMAL = 25,
    XGGLD_U_TEX_BASE,
    XGGLD_U_TEX_DECAL,
    XGGLD_U_TEX_DECAL2,
    XGGLD_U_TEX_DECAL3,
    XGGLD_U_TEX_SPECULAR,
    XGGLD_U_TEX_SHININESS,
    XGGLD_U_TEX_DUAL_PARABOLOID,
    XGGLD_U_TEX_ENVMASK,
    XGGLD_U_TEX_MODULATE,
    XGGLD_U_TEX_ADD,
    XGGLD_U_TEX_OPACITY,
    XGGLD_U_TEX_USER1,  // .. +7
    XGGLD_U_TEX_SHADOW = 45,
    XGGLD_U_TEX_SHADOW2,
    XGGLD_U_TEX_SAMPLER,  // .. +5
    XGGLD_U_DUAL_PARABOLOID_MATRIX = 53,
    XGGLD_U_USER_UNIFORM,
    XGGLD_U_POSITION_MATRIX,
    XGGLD_U_NORMAL_MATRIX,
};
// The uniform names, in location order.
extern const char* const xggldShaderUniformNames[XGGLD_SHADER_UNIFORM_COUNT];

enum : int32_t { XGGLD_PROGRAM_PENDING = 0, XGGLD_PROGRAM_GLSL = 1, XGGLD_PROGRAM_ARB = 2 };

struct XggldShaderProgram {
    XggldShaderKey key;
    int32_t kind;
    uint32_t glslProgram;
    uint32_t arbVertex;
    uint32_t arbFragment;
    int32_t uniform[XGGLD_SHADER_UNIFORM_COUNT];
};
static_assert(sizeof(XggldShaderProgram) + sizeof(XggldShaderKey) == 276);

// What a build hands to xggldShaderProgramSetup.
struct XggldShaderBuilt {
    int32_t kind;
    uint32_t glslProgram;
    uint32_t arbVertex;
    uint32_t arbFragment;
};

// Bytes of a table of n entries (276 each).
uint32_t xggldShaderTableSize(int32_t n);
// Copies the configuration, lays the key array and the records out in the
// memory (capacity entries, xggldShaderTableSize bytes), sets both counts to
// 0 and registers the six default keys. Memory and configuration must stay
// valid until the next init.
void xggldShaderInitTable(const XggldShaderConfig* config, void* memory, int32_t capacity);
const XggldShaderConfig* xggldShaderGetConfig();

// The stage kinds that draw flags B leave on: xggldTextureStageMask of the
// mesh draw state (graphics/xgld_mesh_state.h).
// Coordinate set of a fixed-function stage: -1 for environment mapping,
// else the set of its coordinate bits (0 when none).
int32_t xggldTexCoordFromStageFlags(uint32_t flags);
// Material profile bits 4 and 8 from the material's second flag word.
void xggldSetUserProfileExtension(int32_t on);
int32_t xggldGetUserProfileExtension();
// Fills the features of a mesh from its material entry, vertex-list entry
// (may be null) and draw flags. 0, or -1 (features all zero) when the
// material entry is of neither material kind.
int32_t xggldBuildShaderFeatures(XggldShaderFeatures* features, const XggldListEntry* material,
                                 const XggldListEntry* vertexList, uint32_t flagsA, uint32_t flagsB);

// Each field minus its bias, masked to its width: a value out of range
// cannot reach a neighbouring field.
XggldShaderKey xggldShaderKeyFromFeatures(const XggldShaderFeatures* features);
XggldShaderFeatures xggldShaderFeaturesFromKey(const XggldShaderKey* key);
// memcmp order of the 16 bytes.
int xggldShaderKeyCompare(const XggldShaderKey* a, const XggldShaderKey* b);

// Index of the key, registering it when new; -1 when the table is full (or
// there is no table).
int32_t xggldRegisterShaderKey(const XggldShaderKey* key);
int32_t xggldRegisterFeatures(const XggldShaderFeatures* features);
// Registers the key of every mesh of the model under the draw flags. The
// registered count, or -1 at the first mesh whose material is of no kind or
// when the table is full.
int32_t xggldModelCollectShaderKeys(const XggldModel* model, uint32_t flagsA, uint32_t flagsB);
// The default keys: all-zero record, textured default, then the unlit and
// lit variants (xggldShaderDefaultKey, xggldShaderDefaultKeyLit).
void xggldShaderRegisterDefaults();
XggldShaderKey xggldShaderDefaultKey(int32_t withTexture);
XggldShaderKey xggldShaderDefaultKeyLit(int32_t lit, int32_t textured, int32_t texCoordMode);
const XggldShaderKey* xggldShaderGetDefaultKey();
const XggldShaderKey* xggldShaderGetTexturedDefaultKey();

// The built record with this key, or null.
XggldShaderProgram* xggldFindShaderProgram(const XggldShaderKey* key);
// Enters a built program for the key of the features: moves its pending
// record into the sorted part (registering the key when it is absent) or
// refills a built one, deleting its old objects. Kind 1 looks up every
// uniform location. The record, or null when the key has no record and the
// table is full (the caller then still owns the objects).
XggldShaderProgram* xggldShaderProgramSetup(const XggldShaderBuilt* program, const XggldShaderFeatures* features);
// Decodes the first pending key into features; returns registered minus
// compiled (features untouched when 0 or less).
int32_t xggldShaderNextPending(XggldShaderFeatures* features);
int32_t xggldShaderRegisteredCount();
int32_t xggldShaderCompiledCount();
int32_t xggldShaderPendingCount();
int32_t xggldShaderCounts(int32_t* compiledOut, int32_t* registeredOut);
// 0, or -1 for an index outside the registered records.
int32_t xggldShaderFeaturesOfProgram(XggldShaderFeatures* features, int32_t i);
XggldShaderProgram* xggldShaderProgramAt(int32_t i);
// Copies the pending records' keys into the key array and returns it, so
// that every registered key can be read at its index.
const XggldShaderKey* xggldShaderCopyPendingKeys();
// Drops every pending record and registers the default keys again.
void xggldShaderResetPending();
// Deletes the GL objects of every built record (an object shared by a
// fallback record once), sets the compiled count to 0; keys stay.
void xggldShaderDeletePrograms();
// Marks the first pending key failed: it is taken out of the pending part
// so later variants can build; draws of it use the default program.
void xggldShaderMarkFailed();
// Sets the registered count within [compiled, capacity] (the one-variant
// pass limits what a pass sees).
void xggldShaderSetRegisteredCount(int32_t count);

// ------------------------------------------------------ GLSL generation ---

inline constexpr int XGGLD_DEFINE_AREA_SIZE = 3000;

uint32_t xggldShaderSourceBufferSize(uint32_t vertexLength, uint32_t fragmentLength);
// Lays the buffer out (define area, source, 0, define area, source, 0) and
// stores the four pointers; define areas are written by each pass.
void xggldShaderSetSources(char* buffer, const char* vertexSource, const char* fragmentSource, uint32_t vertexLength,
                           uint32_t fragmentLength);
void xggldShaderClearSources();
int32_t xggldShaderHasSources();
const char* xggldShaderStoredVertexBuffer();
const char* xggldShaderStoredFragmentBuffer();

// Writes the define rows of the features between text and end (bounded:
// never past end, always terminated). commandForm 0: "#define" rows;
// 1: "-D" list opened by -DXGGLD_PRECOMPILE_BY_CGC. Returns the end of what
// was written, or null when the rows do not fit.
char* xggldAppendShaderDefines(char* text, const char* end, const XggldShaderFeatures* features, int32_t commandForm);
// The GLSL form into one 3000-byte area: rows, spaces, a newline last.
// 0, or -1 when the rows do not fit (the area then holds spaces only).
int32_t xggldShaderDefines(char* area, const XggldShaderFeatures* features);
// The vertex and fragment texts a compile pass gives the driver for the
// features (the define area, then the stored source) into the two strings,
// for another context to build the same program. 0, or -1 without stored
// sources or when the rows do not fit.
int32_t xggldShaderVariantTexts(const XggldShaderFeatures* features, std::string* vertex, std::string* fragment);

// Compile passes: with stored sources those are used, else the given
// buffer is laid out with the given sources. Build every pending key (or,
// for xggldCompileNextShader, the first one). A variant that fails is
// served by the nearest built variant with fewer shadow maps, then without
// per-fragment lights; when none is built the pass prints the failure with
// the info log, deletes the objects, marks the key failed and goes on; it
// then returns -1 (vertex compile), -2 (fragment compile) or -3 (link) for
// the first such failure. 0 otherwise.
int32_t xggldCompileShaderPrograms(char* buffer, const char* vertexSource, uint32_t vertexLength,
                                   const char* fragmentSource, uint32_t fragmentLength);
int32_t xggldCompileShaders(char* buffer, const char* vertexSource, uint32_t vertexLength, const char* fragmentSource,
                            uint32_t fragmentLength);
int32_t xggldCompileNextShader(char* buffer, const char* vertexSource, uint32_t vertexLength,
                               const char* fragmentSource, uint32_t fragmentLength);
void xggldShaderBindAttributes(uint32_t program);
const char* xggldShaderCurrentVertexSource();
const char* xggldShaderCurrentFragmentSource();
uint32_t xggldShaderFailedProgramObject();
uint32_t xggldShaderFailedVertexObject();
uint32_t xggldShaderFailedFragmentObject();

// -------------------------------------------------- per-draw selection ---

// What the selection reads of the draw record of the mesh draw.
struct XggldShaderDrawInput {
    const XggldListEntry* material;
    const XggldListEntry* vertexList;
    uint32_t flagsA;
    uint32_t flagsB;
    int32_t materialIndex;
    int32_t previousMaterialIndex;
    int32_t force;
};

void xggldShaderSetRecordMissing(int32_t flag);
int32_t xggldShaderGetRecordMissing();
// Binds the program of the mesh's key (or the default program) and uploads
// what it reads; see graphics/xggld_shader_select.cpp.
void xggldSelectShaderProgram(const XggldShaderDrawInput* input);
// The last selected key back to all ones (the mesh draw's cache reset).
void xggldShaderResetSelection();
XggldShaderProgram* xggldShaderCurrentProgram();
void xggldBindDefaultShaderProgram();
void xggldBindTexturedDefaultProgram();
void xggldBindUnlitDefaultProgram(int32_t withTexture);
void xggldBindLitDefaultProgram(int32_t lit, int32_t textured, int32_t texCoordMode);
// Palette of count (at most 16) matrices matrices[indices[i]] (16 floats
// each) with their normal matrices, to the current program.
void xggldUploadSkinMatrices(const float* matrices, const uint16_t* indices, int32_t count);
// Ignored unless 0 <= i <= 255.
void xggldSetUserUniform(int32_t i, float x, float y, float z, float w);
const float* xggldGetUserUniform(int32_t i);
void xggldUploadUserUniforms();
// Sets the mesh colour from its key (built: the debug hash colour of the
// key words; else black).
void xggldDrawMeshShaderKeyColor(const XggldShaderDrawInput* input);
