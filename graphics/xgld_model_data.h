#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"
#include "graphics/xgld_keyframe.h"

// Laid-out records of model data (the relocated "NLOB" payload) and node
// motions (the relocated "NLMO" payload), used in place as loaded. All fields
// are 32-bit little-endian unless stated; pointer fields are 32-bit words
// (framework/ko_ptr32.h) that hold addresses once the file is opened.
// The back end reads these records; tools/xgld_model_writer.h writes them.

// ---------------------------------------------------------------- model ---

// XggldModel flag word.
inline constexpr uint32_t XGGLD_MODEL_KIND_MASK = 0x7;              // mesh-set kinds present
inline constexpr uint32_t XGGLD_MODEL_HW_BLEND = 0x10;              // wants hardware vertex blending
inline constexpr uint32_t XGGLD_MODEL_SEPARATE_ARRAYS = 0x40;       // attribute arrays not one block
inline constexpr uint32_t XGGLD_MODEL_COPY = 0x80;                  // the record is a copy
inline constexpr uint32_t XGGLD_MODEL_MORPH_COPY = 0x100;           // morph work copy
inline constexpr uint32_t XGGLD_MODEL_CLIENT_MEMORY = 0x10000;      // no GL buffers
inline constexpr uint32_t XGGLD_MODEL_BUFFERS_CREATED = 0x1000000;  // GL buffers made

// List entry (8 bytes): flag word and the record it describes.
struct XggldListEntry {
    uint32_t flags;
    KoPtr32<void> record;
};
static_assert(sizeof(XggldListEntry) == 8);

// Vertex-list entry flags.
inline constexpr uint32_t XGGLD_VLIST_ARRAY = 0x1;             // array-form XggldVertexList
inline constexpr uint32_t XGGLD_VLIST_OWN_BUFFER = 0x10;       // the library made its array buffer
inline constexpr uint32_t XGGLD_VLIST_STREAM_MASK = 0xFF0000;  // stream-form kinds
// Index-list entry flags.
inline constexpr uint32_t XGGLD_ILIST_ARRAY = 0x1;       // array-form XggldIndexList
inline constexpr uint32_t XGGLD_ILIST_OWN_BUFFER = 0x2;  // the library made its element buffer
inline constexpr uint32_t XGGLD_ILIST_STRIPS = 0x10000;  // stream forms (whole flag word)
inline constexpr uint32_t XGGLD_ILIST_STRIPS2 = 0x20000;
inline constexpr uint32_t XGGLD_ILIST_TRIANGLES = 0x40000;
inline constexpr uint32_t XGGLD_ILIST_QUADS = 0x80000;
inline constexpr uint32_t XGGLD_ILIST_TRIS_QUADS = 0x100000;

struct XggldNode;
struct XggldMeshSet;

// Model header (88 bytes). The first four words are the bounding sphere
// (centre x, y, z, radius), read by model culling.
struct XggldModel {
    float bound[4];
    uint32_t materialCount;
    KoPtr32<XggldListEntry> materials;
    uint32_t vertexListCount;
    KoPtr32<XggldListEntry> vertexLists;
    uint32_t indexListCount;
    KoPtr32<XggldListEntry> indexLists;
    uint32_t nodeCount;
    uint32_t unused44;
    KoPtr32<XggldNode> nodes;
    uint32_t matrixCount;  // node-matrix (palette) count
    uint32_t meshSetCount;
    KoPtr32<XggldMeshSet> meshSets;
    uint32_t textureCount;
    uint32_t flags;
    uint32_t version;
    uint32_t unused76[3];
};
static_assert(sizeof(XggldModel) == 88);

// Mesh-set flag word.
inline constexpr uint32_t XGGLD_SET_KIND_MASK = 0x7;
inline constexpr uint32_t XGGLD_SET_NODE_BOUND = 0x100;  // each mesh under its node matrix
inline constexpr uint32_t XGGLD_SET_BLENDED = 0x200;     // vertices blended by a palette
inline constexpr uint32_t XGGLD_SET_FORM_MASK = 0x300;
// Kind mask value that stands for every kind of both set forms.
inline constexpr uint32_t XGGLD_MASK_ALL = 0x80000000;
inline constexpr uint32_t XGGLD_MASK_ALL_VALUE = 0x307;

struct XggldMesh;

// Mesh set (20 bytes).
struct XggldMeshSet {
    uint32_t flags;
    uint32_t meshCount;
    KoPtr32<XggldMesh> meshes;
    uint32_t extraCount;
    KoPtr32<uint32_t> extra;  // copied with the set, not read by the draw
};
static_assert(sizeof(XggldMeshSet) == 20);

// Mesh (48 bytes).
struct XggldMesh {
    uint32_t unused0[4];
    uint32_t node;      // index into the node-state array
    uint32_t matrix;    // index into the node-matrix array
    uint32_t material;  // index into the material table
    uint32_t vertexList;
    uint32_t indexList;
    uint32_t unused36[3];
};
static_assert(sizeof(XggldMesh) == 48);

// Vertex format bits (and attribute kinds 0x1 to 0x800).
inline constexpr uint32_t XGGLD_VF_POSITION = 0x1;
inline constexpr uint32_t XGGLD_VF_WEIGHTS = 0x2;
inline constexpr uint32_t XGGLD_VF_INDICES = 0x4;
inline constexpr uint32_t XGGLD_VF_NORMAL = 0x8;
inline constexpr uint32_t XGGLD_VF_COLOR = 0x10;
inline constexpr uint32_t XGGLD_VF_COLOR2 = 0x20;
inline constexpr uint32_t XGGLD_VF_TANGENT = 0x40;
inline constexpr uint32_t XGGLD_VF_BINORMAL = 0x80;
inline constexpr uint32_t XGGLD_VF_TEXCOORD0 = 0x100;  // sets 0..3: 0x100 << set
inline constexpr uint32_t XGGLD_VF_TANGENT_NEG_X = 0x10000000;
inline constexpr uint32_t XGGLD_VF_DEFAULT_FRAME = 0x40000000;
inline constexpr uint32_t XGGLD_PALETTE_MAX = 16;

// Vertex attribute descriptor (20 bytes).
struct XggldVertexAttrib {
    uint32_t kind;  // one format bit 0x1 .. 0x800
    uint32_t components;
    uint32_t type;       // GL component type
    uint32_t stride;     // bytes
    KoPtr32<void> data;  // client address, or offset into the list's buffer
};
static_assert(sizeof(XggldVertexAttrib) == 20);

// Array-form vertex list (36 bytes).
struct XggldVertexList {
    uint32_t format;
    uint32_t vertexCount;
    uint32_t attribCount;
    KoPtr32<XggldVertexAttrib> attribs;
    uint32_t dataSize;
    KoPtr32<void> data;
    uint32_t paletteCount;
    KoPtr32<uint16_t> palette;  // indices into the node-matrix array
    uint32_t buffer;            // GL array buffer name, 0 for none
};
static_assert(sizeof(XggldVertexList) == 36);

// Array-form index list (32 bytes). Indices are 16-bit unsigned.
struct XggldIndexList {
    uint32_t mode;                  // GL primitive mode
    KoPtr32<int32_t> counts;        // per-strip index counts
    uint32_t type;                  // GL index type
    KoPtr32<KoPtr32<void>> strips;  // per-strip pointers (buffer offsets once built)
    uint32_t stripCount;
    uint32_t dataSize;
    KoPtr32<uint16_t> data;
    uint32_t buffer;  // GL element buffer name, 0 for none
};
static_assert(sizeof(XggldIndexList) == 32);

// Stream-form lists are read by the immediate paths; the copies only need
// their sizes and array words.
inline constexpr uint32_t XGGLD_RAW_VERTEX_LIST_SIZE = 64;

// Stream-form index lists (kind = the entry's whole flag word), 16-bit index
// tuples of `width` indices a vertex. Strips (0x10000, 0x20000): count
// strips of the given lengths (in vertices); triangles (0x40000) and quads
// (0x80000): count primitives; 0x100000: triangles, then quads.
struct XggldRawStrips {
    uint32_t unused;
    uint32_t width;
    uint32_t count;
    KoPtr32<uint16_t> lengths;
    KoPtr32<uint16_t> tuples;
};
struct XggldRawPrimitives {
    uint32_t unused;
    uint32_t width;
    uint32_t count;
    KoPtr32<uint16_t> tuples;
};
struct XggldRawTrianglesQuads {
    uint32_t unused;
    uint32_t width;
    uint32_t triangles;
    KoPtr32<uint16_t> triangleTuples;
    uint32_t quads;
    KoPtr32<uint16_t> quadTuples;
};
static_assert(sizeof(XggldRawStrips) == 20 && sizeof(XggldRawPrimitives) == 16);
static_assert(sizeof(XggldRawTrianglesQuads) == 24);

// Material entry flags.
inline constexpr uint32_t XGGLD_MAT_FIXED = 0x1;
inline constexpr uint32_t XGGLD_MAT_SHADER = 0x2;
inline constexpr uint32_t XGGLD_MAT_PROFILE = 0x4;

// Material state flags (first word of both material kinds).
inline constexpr uint32_t XGGLD_MS_TWO_SIDED = 0x1;
inline constexpr uint32_t XGGLD_MS_UNLIT = 0x2;
inline constexpr uint32_t XGGLD_MS_NO_FOG = 0x4;
inline constexpr uint32_t XGGLD_MS_TWO_SIDED_LIGHT = 0x8;
inline constexpr uint32_t XGGLD_MS_TWO_SIDED_COLORS = 0x10;
inline constexpr uint32_t XGGLD_MS_NO_DEPTH_WRITE = 0x100;
inline constexpr uint32_t XGGLD_MS_NO_RED = 0x200;  // green 0x400, blue 0x800, alpha 0x1000

// Colour record (76 bytes).
inline constexpr uint32_t XGGLD_COLOR_MATERIAL = 0x1;
inline constexpr uint32_t XGGLD_COLOR_SPECULAR_LEVEL = 0x2;
struct XggldColorRecord {
    uint32_t flags;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
    uint32_t modeOrLevel;  // GL colour-material mode (flag 0x1) or float level (0x2)
};
static_assert(sizeof(XggldColorRecord) == 76);

// Blend record (40 bytes).
inline constexpr uint32_t XGGLD_BLEND_ON = 0x1;
inline constexpr uint32_t XGGLD_BLEND_SEPARATE = 0x2;
inline constexpr uint32_t XGGLD_BLEND_LOGIC = 0x4;
inline constexpr uint32_t XGGLD_BLEND_ALPHA_TEST = 0x8;
inline constexpr uint32_t XGGLD_BLEND_DEPTH_TEST = 0x10;
struct XggldBlendRecord {
    uint32_t flags;
    uint16_t src, dst, srcAlpha, dstAlpha;
    float color[4];
    uint16_t equation, logicOp, alphaFunc, depthFunc;
    float alphaRef;
};
static_assert(sizeof(XggldBlendRecord) == 40);

// Combine record (28 bytes): 14 GL enums, RGB then alpha.
struct XggldCombineRecord {
    uint16_t value[14];
};
static_assert(sizeof(XggldCombineRecord) == 28);

struct XggldFilterRecord {
    uint16_t magFilter, minFilter;
    float maxAnisotropy;
};
static_assert(sizeof(XggldFilterRecord) == 8);

inline constexpr float XGGLD_LOD_LEVEL_UNSET = 1000.0f;
struct XggldLodRecord {
    float baseLevel, maxLevel, minLod, maxLod, lodBias;
};
static_assert(sizeof(XggldLodRecord) == 20);

// Texture object: the first word is the GL texture name.
struct XggldTextureObject {
    uint32_t name;
};

// Fixed-function stage (80 bytes).
inline constexpr uint32_t XGGLD_FS_ENV_MAP = 0x1;
inline constexpr uint32_t XGGLD_FS_COORD0 = 0x100;  // sets 0..3: 0x100 << set
inline constexpr uint32_t XGGLD_FS_SCALE = 0x10000;
inline constexpr uint32_t XGGLD_FS_NO_OFFSET = 0x40000000;
struct XggldFixedStage {
    uint32_t flags;
    int32_t texture;  // index in the current texture list
    uint32_t envMode;
    KoPtr32<XggldCombineRecord> combine;
    float envColor[4];
    float offset[2];
    float scale[2];
    uint32_t wrap[2];
    KoPtr32<float> border;  // 16 bytes
    KoPtr32<XggldFilterRecord> filter;
    KoPtr32<XggldLodRecord> lod;
    KoPtr32<XggldTextureObject> object;
    uint32_t unused72[2];
};
static_assert(sizeof(XggldFixedStage) == 80);

// Shader stage (64 bytes).
inline constexpr uint32_t XGGLD_SS_ROLE_MASK = 0xFFFFF;
inline constexpr uint32_t XGGLD_SS_DUAL_PARABOLOID = 0x400;
inline constexpr uint32_t XGGLD_SS_NORMAL_AXIS2 = 0x10000000;
inline constexpr uint32_t XGGLD_SS_SCALE = 0x20000000;
inline constexpr uint32_t XGGLD_SS_NO_OFFSET = 0x40000000;
struct XggldShaderStage {
    uint32_t flags;
    int32_t texture;
    int32_t coordSet;  // 0..3; -1 environment with V flip; -2 without
    float level;
    float offset[2];
    float scale[2];
    uint32_t wrap[2];
    KoPtr32<float> border;
    KoPtr32<XggldFilterRecord> filter;
    KoPtr32<XggldLodRecord> lod;
    KoPtr32<XggldTextureObject> object;
    uint32_t unused56[2];
};
static_assert(sizeof(XggldShaderStage) == 64);

// Fixed-function material (28 bytes).
struct XggldFixedMaterial {
    uint32_t state;
    uint32_t flags2;
    KoPtr32<XggldColorRecord> color;      // front, or both sides
    KoPtr32<XggldColorRecord> backColor;  // with state flag 0x10
    KoPtr32<XggldBlendRecord> blend;
    uint32_t stageCount;
    KoPtr32<XggldFixedStage> stages;
};
static_assert(sizeof(XggldFixedMaterial) == 28);

// Shader material (28 bytes, 32 with the profile word).
struct XggldShaderMaterial {
    uint32_t state;
    uint32_t flags2;
    KoPtr32<XggldColorRecord> color;
    KoPtr32<XggldBlendRecord> blend;
    uint32_t stageKinds;
    uint32_t stageCount;
    KoPtr32<XggldShaderStage> stages;
    uint32_t profile;  // only with entry flag 0x4
};
static_assert(sizeof(XggldShaderMaterial) == 32);
inline constexpr uint32_t XGGLD_SHADER_MATERIAL_SIZE = 28;

// ---------------------------------------------------------------- nodes ---

// Node flags.
inline constexpr uint32_t XGGLD_NODE_NO_TRANSLATE = 0x1;
inline constexpr uint32_t XGGLD_NODE_NO_ROTATE = 0x2;
inline constexpr uint32_t XGGLD_NODE_NO_SCALE = 0x4;
inline constexpr uint32_t XGGLD_NODE_NO_BIND = 0x8;
inline constexpr uint32_t XGGLD_NODE_HIDDEN = 0x10;
inline constexpr uint32_t XGGLD_NODE_HIDDEN_TREE = 0x20;
inline constexpr uint32_t XGGLD_NODE_BIND_TRANSLATE = 0x40;
inline constexpr uint32_t XGGLD_NODE_BIND_ORTHO = 0x80;
inline constexpr uint32_t XGGLD_NODE_ORDER_MASK = 0xF00;
inline constexpr uint32_t XGGLD_NODE_ORDER_XZY = 0x100;
inline constexpr uint32_t XGGLD_NODE_ORDER_ZXY = 0x400;
inline constexpr uint32_t XGGLD_NODE_BASE_ORIENT = 0x1000;
inline constexpr uint32_t XGGLD_NODE_CHAIN_END = 0x2000;
inline constexpr uint32_t XGGLD_NODE_CHAIN1_ROOT = 0x4000;
inline constexpr uint32_t XGGLD_NODE_CHAIN2_ROOT = 0x8000;
inline constexpr uint32_t XGGLD_NODE_CHAIN2_MIDDLE = 0x10000;
inline constexpr uint32_t XGGLD_NODE_CHAIN_BEND = 0x20000;
inline constexpr uint32_t XGGLD_NODE_CHAIN_MASK = 0x1E000;
inline constexpr uint32_t XGGLD_NODE_CHAIN_JOINT = 0x1C000;
inline constexpr uint32_t XGGLD_NODE_NORMALIZE_X = 0x40000;  // Y 0x80000, Z 0x100000
inline constexpr uint32_t XGGLD_NODE_NORMALIZE_MASK = 0x1C0000;
inline constexpr uint32_t XGGLD_NODE_HAS_BOX = 0x200000;
inline constexpr uint32_t XGGLD_NODE_TEST_SPHERE = 0x400000;

// Node (144 bytes), in node-index order, depth first; every node's index is
// greater than its parent's.
struct XggldNode {
    uint32_t flags;
    int16_t palette;  // slot in the palette, -1 for none
    int16_t parent;
    int16_t child;
    int16_t sibling;
    float translate[3];
    int32_t rotate[3];  // 65536 per turn
    float scale[3];
    float inverseBind[16];
    float boundCentre[3];
    float boundRadius;
    uint32_t unused128;
    float boxHalf[3];  // x: segment length of a chain root or middle
};
static_assert(sizeof(XggldNode) == 144);

// --------------------------------------------------------------- motion ---

// Motion flags (besides the play mode bits 0x40 and 16-20).
inline constexpr uint32_t XGGLD_MOTION_NODES = 0x1;
inline constexpr uint32_t XGGLD_MOTION_MORPH = 0x8;

// Node motion (the "NLMO" payload; 20 bytes).
struct XggldMotionData {
    uint32_t flags;
    float first;
    float last;
    uint32_t channelCount;
    KoPtr32<XggldChannel> channels;  // sorted by target node index
};
static_assert(sizeof(XggldMotionData) == 20);

// Node channel kind bits (channel word 0).
inline constexpr uint32_t XGGLD_CH_TRANSLATE_X = 0x100;
inline constexpr uint32_t XGGLD_CH_TRANSLATE_Y = 0x200;
inline constexpr uint32_t XGGLD_CH_TRANSLATE_Z = 0x400;
inline constexpr uint32_t XGGLD_CH_TRANSLATE = 0x700;
inline constexpr uint32_t XGGLD_CH_ROTATE_X = 0x800;
inline constexpr uint32_t XGGLD_CH_ROTATE_Y = 0x1000;
inline constexpr uint32_t XGGLD_CH_ROTATE_Z = 0x2000;
inline constexpr uint32_t XGGLD_CH_ROTATE = 0x3800;
inline constexpr uint32_t XGGLD_CH_QUATERNION = 0x4000;
inline constexpr uint32_t XGGLD_CH_ROTATION_MASK = 0x7800;
inline constexpr uint32_t XGGLD_CH_SCALE_X = 0x8000;
inline constexpr uint32_t XGGLD_CH_SCALE_Y = 0x10000;
inline constexpr uint32_t XGGLD_CH_SCALE_Z = 0x20000;
inline constexpr uint32_t XGGLD_CH_SCALE = 0x38000;
inline constexpr uint32_t XGGLD_CH_USER_INT = 0x40000;
inline constexpr uint32_t XGGLD_CH_USER_FLOAT = 0x80000;
inline constexpr uint32_t XGGLD_CH_USER_MASK = 0xC0000;
inline constexpr uint32_t XGGLD_CH_VISIBILITY = 0x100000;
inline constexpr uint32_t XGGLD_CH_KEY_SIZE_MASK = 0x1C;
inline constexpr uint32_t XGGLD_CH_KEY16 = 0x10;  // rotation keys are 16-bit

// User channel record (32 bytes) handed to the user-channel callback.
struct XggldUserChannel {
    int32_t node;
    float frame;  // motion-local
    union {
        int32_t i;
        float f;
    } value;
    KoPtr32<const XggldMotionData> motion;
    int32_t channel;
    uint32_t word0;
    uint32_t word1;
    KoPtr32<const XggldModel> model;
};
static_assert(sizeof(XggldUserChannel) == 32);
