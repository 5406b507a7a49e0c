// The shader program table, the feature record and its 128-bit key.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_view.h"
#include "graphics/xggld_shader.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

// Draw state becomes a feature record, the record is packed into a 128-bit key, and a table keeps
// one program record per key. Registration appends keys as pending. The build loop takes the first
// pending key, and xggldShaderProgramSetup moves the built record into a sorted front part, the
// only part that lookups search. A failed build leaves through xggldShaderMarkFailed instead. All
// of this shares one global table, which xggldShaderInitTable must set up over the caller's memory
// before anything can be registered.
const XggldShaderKeyLayoutRow xggldShaderKeyLayout[XGGLD_SHADER_FIELD_COUNT] = {
    {0, 0, 1},   {1, 0, 1},   {2, 0, 1},  {3, 0, 2},   {4, 0, 2},   {5, 0, 2},   {6, 0, 1},   {7, 0, 2},   {8, 0, 1},
    {9, 0, 1},   {10, 0, 1},  {11, 0, 1}, {12, 0, 1},  {13, 0, 1},  {14, 0, 1},  {15, 0, 1},  {16, 0, 1},  {17, 0, 1},
    {18, 0, 1},  {19, 0, 1},  {20, 0, 1}, {21, 0, 1},  {22, 0, 1},  {23, 0, 2},  {24, 0, 1},  {25, 0, 1},  {26, 0, 1},
    {27, 0, 1},  {28, 0, 1},  {29, 0, 1}, {30, -3, 3}, {31, -3, 3}, {32, -3, 3}, {33, -3, 3}, {34, -3, 3}, {35, -3, 3},
    {36, -3, 3}, {37, -3, 3}, {38, 0, 6}, {39, 0, 7},  {40, 0, 3},
};

// The order is the contract here: LookUpUniforms stores the location of name i in uniform[i], so
// moving a name without its matching index makes callers set the wrong uniform.
const char* const xggldShaderUniformNames[XGGLD_SHADER_UNIFORM_COUNT] = {
    "xggluNumParallelLight",
    "xggluNumPointLight",
    "xggluNumSpotLight",
    "xggluPointLightFallOffEnd",
    "xggluPointLightFallOffScale",
    "xggluSpotLightFallOffEnd",
    "xggluSpotLightFallOffScale",
    "xggluSpotLightAngleScale",
    "xggluTexBaseAlpha",
    "xggluTexDecalAlpha",
    "xggluTexDecal2Alpha",
    "xggluTexDecal3Alpha",
    "xggluTexShininessLevel",
    "xggluTexDualParaboloidLevel",
    "xggluTexAddLevel",
    "xggluTexShadowColor",
    "xggluTexShadow2Color",
    "xggluTexUser1Param",
    "xggluTexUser2Param",
    "xggluTexUser3Param",
    "xggluTexUser4Param",
    "xggluTexUser5Param",
    "xggluTexUser6Param",
    "xggluTexUser7Param",
    "xggluTexUser8Param",
    "xggltexNormal",
    "xggltexBase",
    "xggltexDecal",
    "xggltexDecal2",
    "xggltexDecal3",
    "xggltexSpecular",
    "xggltexShininess",
    "xggltexDualParaboloid",
    "xggltexEnvMask",
    "xggltexModulate",
    "xggltexAdd",
    "xggltexOpacity",
    "xggltexUser1",
    "xggltexUser2",
    "xggltexUser3",
    "xggltexUser4",
    "xggltexUser5",
    "xggltexUser6",
    "xggltexUser7",
    "xggltexUser8",
    "xggltexShadow",
    "xggltexShadow2",
    "xggltexUserSampler2D1",
    "xggltexUserSampler2D2",
    "xggltexUserSampler3D1",
    "xggltexUserSampler3D2",
    "xggltexUserSamplerCube1",
    "xggltexUserSamplerCube2",
    "xggluDualParaboloidMatrix",
    "xggluUserUniform",
    "xggluPositionMatrix",
    "xggluNormalMatrix",
};

namespace {

// The first `compiled` entries of keys and records run in parallel, sorted by key bytes. Records
// from `compiled` up to `registered` are pending and unsorted, and their keys entries are stale
// until xggldShaderCopyPendingKeys fills them. The order 0 <= compiled <= registered <= capacity
// must hold after every change.
struct Table {
    XggldShaderKey* keys = nullptr;
    XggldShaderProgram* records = nullptr;
    int32_t capacity = 0;
    int32_t registered = 0;
    int32_t compiled = 0;
    XggldShaderConfig config{};
    XggldShaderKey defaultKey{};
    XggldShaderKey texturedKey{};
    // Keys whose build failed without a fallback: kept out of the pending
    // part, so they neither block later variants nor fail every frame.
    std::vector<XggldShaderKey> failed;
};
Table g_Table;
int32_t g_UserProfileExtension = 0;

// A bytewise test, which agrees with the memcmp order used for sorting and searching.
bool SameKey(const XggldShaderKey& a, const XggldShaderKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool IsFailed(const XggldShaderKey& key) {
    for (const XggldShaderKey& k : g_Table.failed)
        if (SameKey(k, key)) return true;
    return false;
}

// Shader material stage kinds and their fields (dual paraboloid apart).
struct StageRole {
    // Compared for equality with the masked stage bits, so a stage with two role bits set matches
    // no row.
    uint32_t kind;
    int field;
    // More than a switch where several kinds share a field: 0x4, 0x80 and 0x100 store 1, 2 and 3
    // in the decal field.
    int32_t value;
};
constexpr StageRole kShaderRoles[] = {
    {0x1, XGGLD_SF_NORMAL, 1},        {0x2, XGGLD_SF_BASE, 1},          {0x4, XGGLD_SF_DECAL, 1},
    {0x80, XGGLD_SF_DECAL, 2},        {0x100, XGGLD_SF_DECAL, 3},       {0x8, XGGLD_SF_SPECULAR_MAP, 1},
    {0x200, XGGLD_SF_SHININESS, 1},   {0x800, XGGLD_SF_ENVMASK, 1},     {0x10, XGGLD_SF_MODULATE, 1},
    {0x20, XGGLD_SF_ADD, 1},          {0x40, XGGLD_SF_OPACITY, 1},      {0x1000, XGGLD_SF_USER1 + 0, 1},
    {0x2000, XGGLD_SF_USER1 + 1, 1},  {0x4000, XGGLD_SF_USER1 + 2, 1},  {0x8000, XGGLD_SF_USER1 + 3, 1},
    {0x10000, XGGLD_SF_USER1 + 4, 1}, {0x20000, XGGLD_SF_USER1 + 5, 1}, {0x40000, XGGLD_SF_USER1 + 6, 1},
    {0x80000, XGGLD_SF_USER1 + 7, 1},
};

bool AnyOf3(const float* v) { return v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f; }

// Needs a linked program in glslProgram. GL answers -1 for a name that is not an active uniform,
// and that -1 is stored as it comes.
void LookUpUniforms(XggldShaderProgram* record) {
    for (int i = 0; i < XGGLD_SHADER_UNIFORM_COUNT; ++i)
        record->uniform[i] = glGetUniformLocationARB(GLhandleARB(record->glslProgram), xggldShaderUniformNames[i]);
}

// Frees the GL objects but leaves the ids in the record, so the caller has to overwrite or zero
// them before the record is used again.
void DeleteObjects(const XggldShaderProgram* record) {
    if (record->kind == XGGLD_PROGRAM_ARB) {
        GLuint id = record->arbVertex;
        if (id != 0) glDeleteProgramsARB(1, &id);
        id = record->arbFragment;
        if (id != 0) glDeleteProgramsARB(1, &id);
    } else if (record->kind == XGGLD_PROGRAM_GLSL && record->glslProgram != 0) {
        glDeleteObjectARB(GLhandleARB(record->glslProgram));
    }
}

// Scans only behind the sorted part. The index it returns holds until the next setup or failure
// moves records.
int32_t FindPending(const XggldShaderKey& key) {
    for (int32_t i = g_Table.compiled; i < g_Table.registered; ++i)
        if (SameKey(g_Table.records[i].key, key)) return i;
    return -1;
}

}  // namespace

// Everything is zero except the half-float word, which starts at 1.
void xggldShaderConfigDefaults(XggldShaderConfig* config) {
    std::memset(config, 0, sizeof *config);
    config->word[XGGLD_CFG_HALF_FLOAT] = 1;
}

// Room for n keys followed by n records, the layout that xggldShaderInitTable lays over the block.
// Zero or a negative n gives 0.
uint32_t xggldShaderTableSize(int32_t n) {
    return n > 0 ? uint32_t(n) * uint32_t(sizeof(XggldShaderKey) + sizeof(XggldShaderProgram)) : 0;
}

// The table borrows the memory and never frees it; the block must hold
// xggldShaderTableSize(capacity) bytes and outlive the table's use. Programs from an earlier table
// are not deleted here, so call xggldShaderDeletePrograms first if there are some.
void xggldShaderInitTable(const XggldShaderConfig* config, void* memory, int32_t capacity) {
    if (config != nullptr)
        g_Table.config = *config;
    else
        xggldShaderConfigDefaults(&g_Table.config);
    // With capacity 0 each registration is refused before a record is touched, so a null block
    // needs no further checks there.
    if (memory == nullptr || capacity < 0) capacity = 0;
    g_Table.keys = static_cast<XggldShaderKey*>(memory);
    g_Table.records = memory != nullptr ? reinterpret_cast<XggldShaderProgram*>(g_Table.keys + capacity) : nullptr;
    g_Table.capacity = capacity;
    g_Table.registered = 0;
    g_Table.compiled = 0;
    g_Table.failed.clear();
    // Must come last, since registering reads the counts, the capacity and the failed list set
    // above.
    xggldShaderRegisterDefaults();
}

const XggldShaderConfig* xggldShaderGetConfig() { return &g_Table.config; }

// Returns -1 for environment mapping, otherwise the lowest coordinate set flagged, and 0 when none
// is. With the bits of sets 1 and 3 both on, the result is 1.
int32_t xggldTexCoordFromStageFlags(uint32_t flags) {
    if (flags & XGGLD_FS_ENV_MAP) return -1;
    for (int32_t set = 0; set < 4; ++set)
        if (flags & (XGGLD_FS_COORD0 << set)) return set;
    return 0;
}

void xggldSetUserProfileExtension(int32_t on) { g_UserProfileExtension = on; }
int32_t xggldGetUserProfileExtension() { return g_UserProfileExtension; }

// Works in numbered steps, and later steps read what earlier ones left: the shadow step needs the
// count of stages walked, and the profile step needs the lighting field. Returns -1 with all
// fields zero when the material is null, has no record or is of neither kind. The vertex list may
// be null, which only leaves vertex blending at 0.
int32_t xggldBuildShaderFeatures(XggldShaderFeatures* features, const XggldListEntry* material,
                                 const XggldListEntry* vertexList, uint32_t flagsA, uint32_t flagsB) {
    std::memset(features, 0, sizeof *features);
    int32_t* f = features->field;
    if (material == nullptr || (material->flags & (XGGLD_MAT_FIXED | XGGLD_MAT_SHADER)) == 0 || !material->record)
        return -1;
    // The shader flag wins when both kinds are flagged, and it decides which type the record is
    // cast to.
    const bool shader = (material->flags & XGGLD_MAT_SHADER) != 0;
    const XggldShaderMaterial* sm = shader ? static_cast<const XggldShaderMaterial*>(material->record.Get()) : nullptr;
    const XggldFixedMaterial* fm = shader ? nullptr : static_cast<const XggldFixedMaterial*>(material->record.Get());
    const uint32_t state = shader ? sm->state : fm->state;
    const uint32_t flags2 = shader ? sm->flags2 : fm->flags2;

    // 1. Lighting.
    if ((state & XGGLD_MS_UNLIT) == 0 && (flagsA & 0x80) == 0) {
        f[XGGLD_SF_LIGHTING] = 1;
        // Two draw flags override the material: 0x400 forces specular off and is tested first,
        // 0x400000 forces it on. Only without them does the color record decide.
        if (flagsA & 0x400) {
            f[XGGLD_SF_SPECULAR] = 0;
        } else if (flagsA & 0x400000) {
            f[XGGLD_SF_SPECULAR] = 1;
        } else {
            const XggldColorRecord* color = shader ? sm->color.Get() : fm->color.Get();
            if (color != nullptr) {
                if (shader) {
                    float level = 0.0f;
                    // The member's bits hold a float for shader materials, so they are copied as
                    // bytes rather than converted as a number.
                    std::memcpy(&level, &color->modeOrLevel, sizeof level);
                    f[XGGLD_SF_SPECULAR] = (level != 0.0f && AnyOf3(color->specular)) ? 1 : 0;
                } else {
                    f[XGGLD_SF_SPECULAR] = AnyOf3(color->specular) ? 1 : 0;
                }
            }
        }
        f[XGGLD_SF_TWOSIDED] = (state & XGGLD_MS_TWO_SIDED_LIGHT) ? 1 : 0;
        f[XGGLD_SF_FRAG_PARALLEL] = int32_t((flagsA >> 16) & 3);
        f[XGGLD_SF_FRAG_POINT] = int32_t((flagsA >> 18) & 3);
    }

    // 2. Texture stages.
    const int32_t units = xggldGetTextureUnitCount();
    // Counts each stage visited, even one that sets no field, because step 3 treats it as an
    // occupied texture unit.
    int32_t walked = 0;
    if ((flagsA & 0x800) == 0) {
        const uint32_t mask = xggldTextureStageMask(flagsB);
        const uint32_t stageCount = shader ? sm->stageCount : fm->stageCount;
        // A negative unit count is raised to 0 before the cast; otherwise it would turn into a
        // huge unsigned limit.
        const int32_t n = int32_t(std::min<uint32_t>(stageCount, uint32_t(std::max(units, 0))));
        // Next texture coordinate slot. It advances only for stages that set a role, so it can lag
        // behind s: normal, dual paraboloid, base gives normal slot 0 and base slot 1, while
        // walked reaches 3.
        int32_t r = 0;
        uint32_t previous = 0;  // fixed-function kind of the previous stage
        for (int32_t s = 0; s < n; ++s) {
            ++walked;
            if (shader) {
                const XggldShaderStage& stage = sm->stages.Get()[s];
                const uint32_t k = stage.flags & mask & XGGLD_SS_ROLE_MASK;
                if (k == XGGLD_SS_DUAL_PARABOLOID) {
                    f[XGGLD_SF_DUAL_PARABOLOID] = 1;
                    // Skips the slot code below, so this stage uses a unit but no coordinate slot.
                    continue;
                }
                const StageRole* role = nullptr;
                for (const StageRole& sr : kShaderRoles)
                    if (sr.kind == k) role = &sr;
                if (role == nullptr) continue;
                f[role->field] = role->value;
                // The same normal field takes 2 in place of 1, so the two normal map variants get
                // different keys.
                if (role->field == XGGLD_SF_NORMAL && (stage.flags & XGGLD_SS_NORMAL_AXIS2)) f[role->field] = 2;
                f[XGGLD_SF_TEXCOORD + r] = stage.coordSet;
                // There are eight coordinate slots, 0 to 7; going on would write into the fields
                // behind them.
                if (++r > 7) break;
            } else {
                const XggldFixedStage& stage = fm->stages.Get()[s];
                // An environment mode not listed below repeats the kind of the stage before it. On
                // the first stage that is 0, which sets no field.
                uint32_t kind = previous;
                switch (stage.envMode) {
                    case GL_REPLACE:
                        kind = 0x2;
                        break;
                    case GL_MODULATE:
                        // The first modulating stage acts as the base texture, later ones as
                        // modulate maps. Two GL_MODULATE stages therefore set both the base and
                        // the modulate field.
                        kind = s == 0 ? 0x2 : 0x10;
                        break;
                    case GL_DECAL:
                    case GL_COMBINE:
                        kind = 0x4;
                        break;
                    case GL_BLEND:
                        kind = 0x10;
                        break;
                    case GL_ADD:
                        kind = 0x20;
                        break;
                    default:
                        break;
                }
                // Stored before masking, so a stage that the draw flags mask out still passes its
                // kind on.
                previous = kind;
                const uint32_t k = kind & mask;
                int field = -1;
                if (k == 0x2) field = XGGLD_SF_BASE;
                if (k == 0x4) field = XGGLD_SF_DECAL;
                if (k == 0x10) field = XGGLD_SF_MODULATE;
                if (k == 0x20) field = XGGLD_SF_ADD;
                if (field < 0) continue;
                f[field] = 1;
                f[XGGLD_SF_TEXCOORD + r] = xggldTexCoordFromStageFlags(stage.flags);
                if (++r > 7) break;
            }
        }
    }

    // 3. Shadow maps and extra samplers, while units are free.
    int32_t c = walked;
    if ((flagsA & 0x800) == 0) {
        const uint32_t s = (flagsA >> 29) & 3;
        if (s == 2) {
            // Two shadow maps need two free units; with only one left the request drops to a
            // single map. With 8 units and 7 stages walked, c + 1 is 8, so one map is set and no
            // unit remains for the samplers.
            if (c + 1 < units) {
                f[XGGLD_SF_SHADOW] = 2;
                c += 2;
            } else if (c < units) {
                f[XGGLD_SF_SHADOW] = 1;
                c += 1;
            }
        } else if (s == 1 && c < units) {
            f[XGGLD_SF_SHADOW] = 1;
            c += 1;
        }
        for (int i = 0; i < 6; ++i) {
            // Bits 26 to 31 ask for the six samplers in order, so when units run short the later
            // ones are left out.
            if ((flagsB & (1u << (26 + i))) && c < units) {
                f[XGGLD_SF_SAMPLER + i] = 1;
                c += 1;
            }
        }
    }

    // 4. Profiles.
    if (shader) {
        if (material->flags & XGGLD_MAT_PROFILE) f[XGGLD_SF_PROFILE] = int32_t(sm->profile);
        if (g_UserProfileExtension) {
            // The extension adds to the profile instead of replacing it: a lit material with
            // profile 1 and both flags ends at 1 + 4 + 8 = 13.
            if ((flags2 & 0x200) && f[XGGLD_SF_LIGHTING]) f[XGGLD_SF_PROFILE] += 4;
            if (flags2 & 0x100) f[XGGLD_SF_PROFILE] += 8;
        }
    }
    f[XGGLD_SF_PROFILE_DRAWOBJ] = int32_t((flagsB >> 2) & 0x7F);

    // 5. Vertex blending: the influence count of the blend-index attribute.
    if ((flagsB & 0x2) && vertexList != nullptr && (vertexList->flags & XGGLD_VLIST_ARRAY) && vertexList->record) {
        const auto* list = static_cast<const XggldVertexList*>(vertexList->record.Get());
        if (list->format & XGGLD_VF_INDICES) {
            const XggldVertexAttrib* attribs = list->attribs.Get();
            for (uint32_t i = 0; attribs != nullptr && i < list->attribCount; ++i) {
                // The first attribute that carries blend indices decides; its component count is
                // the number of influences.
                if (attribs[i].kind & XGGLD_VF_INDICES) {
                    f[XGGLD_SF_VERTEX_BLEND] = int32_t(attribs[i].components);
                    break;
                }
            }
        }
    }
    return 0;
}

// Field 0 ends up in the lowest bit, and the 41 rows fill 75 of the 128 bits, leaving the rest
// zero. xggldShaderFeaturesFromKey reads the same layout, so a change to a row changes both
// directions.
XggldShaderKey xggldShaderKeyFromFeatures(const XggldShaderFeatures* features) {
    // Field 40 first, each next field shifted in below it.
    unsigned __int128 bits = 0;
    for (int i = XGGLD_SHADER_FIELD_COUNT - 1; i >= 0; --i) {
        const XggldShaderKeyLayoutRow& row = xggldShaderKeyLayout[i];
        // Subtracting the bias makes negative values storable: with bias -3 and 3 bits, -1 becomes
        // 2 and 0 becomes 3. A value outside -3 to 4 wraps, so 5 becomes 8, is cut to 0 and reads
        // back as -3.
        const uint32_t value = uint32_t(features->field[row.field] - row.bias) & ((1u << row.width) - 1u);
        bits = (bits << row.width) | value;
    }
    XggldShaderKey key;
    for (int w = 0; w < 4; ++w) key.word[w] = uint32_t(bits >> (32 * w));
    return key;
}

XggldShaderFeatures xggldShaderFeaturesFromKey(const XggldShaderKey* key) {
    XggldShaderFeatures features{};
    int bit = 0;
    for (const XggldShaderKeyLayoutRow& row : xggldShaderKeyLayout) {
        uint32_t value = 0;
        // Going bit by bit lets a field cross a word border. Row 38 covers bits 59 to 64, so its
        // last bit lies in word 2.
        for (int b = 0; b < row.width; ++b, ++bit)
            if (key->word[bit >> 5] & (1u << (bit & 31))) value |= 1u << b;
        features.field[row.field] = int32_t(value) + row.bias;
    }
    return features;
}

// Sorting and lookup both depend on this byte order, which is not numeric order: a word of 256 is
// stored as 00 01 and sorts before a word of 1.
int xggldShaderKeyCompare(const XggldShaderKey* a, const XggldShaderKey* b) {
    // The bytes as stored: word 0 first, each word little-endian.
    static_assert(std::endian::native == std::endian::little);
    return std::memcmp(a, b, sizeof *a);
}

// Returns the index of an equal key, compiled or pending, so each key is registered once. Returns
// -1 for a key that failed before or a full table. The index is short-lived, since setting up a
// program moves records.
int32_t xggldRegisterShaderKey(const XggldShaderKey* key) {
    for (int32_t i = 0; i < g_Table.registered; ++i)
        if (SameKey(g_Table.records[i].key, *key)) return i;
    if (IsFailed(*key) || g_Table.registered >= g_Table.capacity) return -1;
    XggldShaderProgram& record = g_Table.records[g_Table.registered];
    std::memset(&record, 0, sizeof record);
    record.key = *key;
    record.kind = XGGLD_PROGRAM_PENDING;
    return g_Table.registered++;
}

int32_t xggldRegisterFeatures(const XggldShaderFeatures* features) {
    const XggldShaderKey key = xggldShaderKeyFromFeatures(features);
    return xggldRegisterShaderKey(&key);
}

// Registers one key per mesh, duplicates merging on the way. Returns -1 at the first mesh without
// a usable material or when the table is full; keys registered up to then stay.
int32_t xggldModelCollectShaderKeys(const XggldModel* model, uint32_t flagsA, uint32_t flagsB) {
    if (model == nullptr) return g_Table.registered;
    const XggldMeshSet* sets = model->meshSets.Get();
    const XggldListEntry* materials = model->materials.Get();
    const XggldListEntry* lists = model->vertexLists.Get();
    for (uint32_t s = 0; sets != nullptr && s < model->meshSetCount; ++s) {
        const XggldMesh* meshes = sets[s].meshes.Get();
        for (uint32_t m = 0; meshes != nullptr && m < sets[s].meshCount; ++m) {
            const XggldMesh& mesh = meshes[m];
            const XggldListEntry* material =
                (materials != nullptr && mesh.material < model->materialCount) ? &materials[mesh.material] : nullptr;
            const XggldListEntry* list =
                (lists != nullptr && mesh.vertexList < model->vertexListCount) ? &lists[mesh.vertexList] : nullptr;
            XggldShaderFeatures features;
            if (xggldBuildShaderFeatures(&features, material, list, flagsA, flagsB) < 0) return -1;
            const XggldShaderKey key = xggldShaderKeyFromFeatures(&features);
            // A key that failed to build is no fault of the table.
            if (xggldRegisterShaderKey(&key) < 0 && !IsFailed(key)) return -1;
        }
    }
    return g_Table.registered;
}

XggldShaderKey xggldShaderDefaultKey(int32_t withTexture) {
    XggldShaderFeatures features{};
    if (withTexture) {
        features.field[XGGLD_SF_BASE] = 1;
        features.field[XGGLD_SF_TEXCOORD] = 0;
    }
    return xggldShaderKeyFromFeatures(&features);
}

XggldShaderKey xggldShaderDefaultKeyLit(int32_t lit, int32_t textured, int32_t texCoordMode) {
    XggldShaderFeatures features{};
    features.field[XGGLD_SF_LIGHTING] = lit ? 1 : 0;
    if (textured) {
        features.field[XGGLD_SF_BASE] = 1;
        features.field[XGGLD_SF_TEXCOORD] = texCoordMode < 0 ? -1 : 0;
    }
    return xggldShaderKeyFromFeatures(&features);
}

// The calls overlap on purpose-built keys: only six distinct ones result, and duplicates are
// absorbed by registration. Return values are ignored, so a table with fewer free slots simply
// lacks the later ones.
void xggldShaderRegisterDefaults() {
    XggldShaderFeatures features{};
    g_Table.defaultKey = xggldShaderKeyFromFeatures(&features);
    xggldRegisterShaderKey(&g_Table.defaultKey);
    features.field[XGGLD_SF_BASE] = 1;
    g_Table.texturedKey = xggldShaderKeyFromFeatures(&features);
    xggldRegisterShaderKey(&g_Table.texturedKey);
    for (int32_t textured = 0; textured < 2; ++textured) {
        const XggldShaderKey key = xggldShaderDefaultKey(textured);
        xggldRegisterShaderKey(&key);
    }
    static constexpr int32_t kLit[][3] = {{0, 0, 0}, {0, 1, 0}, {0, 1, -1}, {1, 0, 0}, {1, 1, 0}, {1, 1, -1}};
    for (const auto& v : kLit) {
        const XggldShaderKey key = xggldShaderDefaultKeyLit(v[0], v[1], v[2]);
        xggldRegisterShaderKey(&key);
    }
}

const XggldShaderKey* xggldShaderGetDefaultKey() { return &g_Table.defaultKey; }
const XggldShaderKey* xggldShaderGetTexturedDefaultKey() { return &g_Table.texturedKey; }

// Binary search over the sorted keys. Pending records are not found, and the pointer is good only
// until the next insertion shifts the records.
XggldShaderProgram* xggldFindShaderProgram(const XggldShaderKey* key) {
    if (g_Table.records == nullptr || g_Table.compiled == 0) return nullptr;
    int32_t lo = 0, hi = g_Table.compiled;
    while (lo + 1 < hi) {
        const int32_t mid = (lo + hi) / 2;
        // Keeps lo at the last key not above the wanted one, or at 0 when all are above, so one
        // equality test after the loop settles the result.
        if (std::memcmp(&g_Table.keys[mid], key, sizeof *key) <= 0)
            lo = mid;
        else
            hi = mid;
    }
    return SameKey(g_Table.records[lo].key, *key) ? &g_Table.records[lo] : nullptr;
}

// Stores a built program under its features and takes over its GL ids. A pending key moves into
// the sorted part, an already compiled key has its old objects replaced, and an unknown key is
// registered first. Returns null when there is no table or registration is refused.
XggldShaderProgram* xggldShaderProgramSetup(const XggldShaderBuilt* program, const XggldShaderFeatures* features) {
    if (g_Table.records == nullptr) return nullptr;
    const XggldShaderKey key = xggldShaderKeyFromFeatures(features);
    XggldShaderProgram* record = nullptr;
    int32_t pending = FindPending(key);
    if (pending < 0) {
        record = xggldFindShaderProgram(&key);
        if (record == nullptr) {
            pending = xggldRegisterShaderKey(&key);
            if (pending < 0) return nullptr;
        }
    }
    if (record != nullptr) {
        DeleteObjects(record);
    } else {
        // Into the sorted part: the pending slot takes the record at the
        // border, then the key slides down to its place.
        g_Table.records[pending] = g_Table.records[g_Table.compiled];
        // Slot `compiled` is free now. With 3 compiled, 6 registered and the key pending at 5,
        // record 3 went to slot 5, and larger keys among 0 to 2 shift up by one until the gap
        // fits.
        int32_t j = g_Table.compiled;
        while (j > 0 && xggldShaderKeyCompare(&g_Table.keys[j - 1], &key) >= 0) {
            g_Table.records[j] = g_Table.records[j - 1];
            g_Table.keys[j] = g_Table.keys[j - 1];
            --j;
        }
        g_Table.keys[j] = key;
        record = &g_Table.records[j];
        std::memset(record, 0, sizeof *record);
        record->key = key;
        ++g_Table.compiled;
    }
    record->kind = program->kind;
    record->glslProgram = 0;
    record->arbVertex = 0;
    record->arbFragment = 0;
    if (program->kind == XGGLD_PROGRAM_ARB) {
        record->arbVertex = program->arbVertex;
        record->arbFragment = program->arbFragment;
    } else if (program->kind == XGGLD_PROGRAM_GLSL) {
        record->glslProgram = program->glslProgram;
        LookUpUniforms(record);
    } else {
        // The record already counts as compiled, so a lookup can return one that still has the
        // pending kind.
        record->kind = XGGLD_PROGRAM_PENDING;
    }
    return record;
}

// Returns the pending count including the key handed out, and leaves features alone when it is 0.
// The key stays at the front until it is set up or marked failed; without one of these the next
// call yields it again.
int32_t xggldShaderNextPending(XggldShaderFeatures* features) {
    const int32_t pending = g_Table.registered - g_Table.compiled;
    if (pending > 0) *features = xggldShaderFeaturesFromKey(&g_Table.records[g_Table.compiled].key);
    return pending;
}

int32_t xggldShaderRegisteredCount() { return g_Table.registered; }
int32_t xggldShaderCompiledCount() { return g_Table.compiled; }
int32_t xggldShaderPendingCount() { return g_Table.registered - g_Table.compiled; }

int32_t xggldShaderCounts(int32_t* compiledOut, int32_t* registeredOut) {
    if (compiledOut != nullptr) *compiledOut = g_Table.compiled;
    if (registeredOut != nullptr) *registeredOut = g_Table.registered;
    return g_Table.registered - g_Table.compiled;
}

int32_t xggldShaderFeaturesOfProgram(XggldShaderFeatures* features, int32_t i) {
    if (i < 0 || i >= g_Table.registered) return -1;
    *features = xggldShaderFeaturesFromKey(&g_Table.records[i].key);
    return 0;
}

// Covers pending records too, so the kind tells whether there is a program behind the pointer.
XggldShaderProgram* xggldShaderProgramAt(int32_t i) {
    return (i >= 0 && i < g_Table.registered) ? &g_Table.records[i] : nullptr;
}

// Fills the keys behind the sorted part, making the first `registered` entries valid. Lookups stop
// at `compiled`, so the unsorted tail does not disturb them.
const XggldShaderKey* xggldShaderCopyPendingKeys() {
    for (int32_t i = g_Table.compiled; i < g_Table.registered; ++i) g_Table.keys[i] = g_Table.records[i].key;
    return g_Table.keys;
}

// Drops the pending keys but keeps compiled programs and the failed list. Defaults already
// compiled are recognized and not added twice.
void xggldShaderResetPending() {
    g_Table.registered = g_Table.compiled;
    if (g_Table.records != nullptr) xggldShaderRegisterDefaults();
}

// Needs the GL context that owns the programs. The registered count stays, so every compiled key
// turns pending again and can be rebuilt.
void xggldShaderDeletePrograms() {
    for (int32_t i = 0; i < g_Table.compiled; ++i) {
        XggldShaderProgram& record = g_Table.records[i];
        // A fallback record shares the program object of the record that
        // serves it: delete each object once.
        bool shared = false;
        if (record.kind == XGGLD_PROGRAM_GLSL)
            for (int32_t j = 0; j < i && !shared; ++j)
                shared = g_Table.records[j].kind == XGGLD_PROGRAM_GLSL &&
                         g_Table.records[j].glslProgram == record.glslProgram;
        if (!shared) DeleteObjects(&record);
    }
    // A separate pass, because the sharing test above compares with ids of earlier records, which
    // must still be intact.
    for (int32_t i = 0; i < g_Table.compiled; ++i) {
        g_Table.records[i].kind = XGGLD_PROGRAM_PENDING;
        g_Table.records[i].glslProgram = 0;
        g_Table.records[i].arbVertex = 0;
        g_Table.records[i].arbFragment = 0;
    }
    g_Table.compiled = 0;
}

// Acts on the first pending record, the one xggldShaderNextPending hands out, so call it before
// any setup changes the front. Closing the gap lowers the pending count by one, which lets a build
// loop end.
void xggldShaderMarkFailed() {
    if (g_Table.registered <= g_Table.compiled) return;
    const int32_t at = g_Table.compiled;
    g_Table.failed.push_back(g_Table.records[at].key);
    std::memmove(&g_Table.records[at], &g_Table.records[at + 1],
                 size_t(g_Table.registered - at - 1) * sizeof(XggldShaderProgram));
    --g_Table.registered;
}

// Never drops compiled records and never passes the capacity. Raising the count writes nothing to
// the added slots, so their records must already be filled.
void xggldShaderSetRegisteredCount(int32_t count) {
    g_Table.registered = std::clamp(count, g_Table.compiled, g_Table.capacity);
}
