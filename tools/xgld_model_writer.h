#pragma once

#include <cstdint>
#include <vector>

#include "graphics/xgld_model_data.h"
#include "tools/nl_chunk_writer.h"

// Writers of model data ("NLOB") and node motions ("NLMO"), the mirror of
// graphics/xgld_model_data.h. Each builds one payload whose pointer words are
// offsets inside that payload; AddTo puts it into an NL file as one chunk and
// lists every pointer word for relocation, so that the opened file holds
// addresses into its own chunk.
//
// Payload layout of a model, in this order, every block on a multiple of 4:
//   header (88)
//   material table (8 a material), then per material: its record (28, or 32
//     for a shader material with a profile word), then per material the
//     blocks it is first to use (colour records 76, blend records 40), its
//     stages (80 or 64 each) and each stage's combine (28), border (16),
//     filter (8) and LOD (20) blocks
//   vertex-list table (8 a list), then per list: record (36), descriptors
//     (20 each), data, palette (2 an entry, padded to 4)
//   index-list table (8 a list), then per list: record (32), strip counts
//     (4 each), strip pointers (4 each), index data (2 an index, padded to 4)
//   nodes (144 each)
//   mesh-set array (20 a set), then per set: meshes (48 each), second array
// A colour or blend record shared by several materials is written once.

// Payload bytes and the pointer words inside it.
struct XggldPayload {
    std::vector<uint8_t> bytes;
    struct Pointer {
        uint32_t at;        // byte offset of the word
        uint32_t targetAt;  // byte offset it points to
    };
    std::vector<Pointer> pointers;

    // Appends the payload as a chunk with its pointers; returns the chunk index.
    int AddTo(NlChunkWriter* writer, const char* tag4) const;
};

class XggldModelWriter {
public:
    // Header words. The kinds present (flag bits 0-2) are added by Build from
    // the mesh sets.
    void SetBound(float x, float y, float z, float radius);
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void SetVersion(uint32_t version) { m_Version = version; }
    void SetTextureCount(uint32_t count) { m_TextureCount = count; }
    // Node-matrix count; by default the node count.
    void SetMatrixCount(uint32_t count);

    // Shared blocks; the results are ids for the materials below.
    int AddColor(const XggldColorRecord& color);
    int AddBlend(const XggldBlendRecord& blend);

    // A stage with its optional blocks (pointer fields of `stage` are ignored).
    struct FixedStage {
        XggldFixedStage stage{};
        bool hasCombine = false;
        XggldCombineRecord combine{};
        bool hasBorder = false;
        float border[4] = {};
        bool hasFilter = false;
        XggldFilterRecord filter{};
        bool hasLod = false;
        XggldLodRecord lod{};
    };
    struct ShaderStage {
        XggldShaderStage stage{};
        bool hasBorder = false;
        float border[4] = {};
        bool hasFilter = false;
        XggldFilterRecord filter{};
        bool hasLod = false;
        XggldLodRecord lod{};
    };

    // Materials (entry flags 1, 2 or 6); back colour -1 for none. Return the index.
    int AddFixedMaterial(uint32_t state, uint32_t flags2, int color, int backColor, int blend,
                         const std::vector<FixedStage>& stages = {});
    int AddShaderMaterial(uint32_t state, uint32_t flags2, int color, int blend, uint32_t stageKinds,
                          const std::vector<ShaderStage>& stages = {}, bool hasProfile = false, uint32_t profile = 0);
    // A material entry of another kind: flag word and a raw record.
    int AddRawMaterial(uint32_t entryFlags, const std::vector<uint8_t>& record);

    // Array-form vertex list. Attribute `data` fields are byte offsets into
    // `data`. Returns the index.
    int AddVertexList(uint32_t format, uint32_t vertexCount, const std::vector<XggldVertexAttrib>& attribs,
                      const std::vector<uint8_t>& data, const std::vector<uint16_t>& palette = {});
    // Array-form index list of 16-bit indices, one strip per vector.
    int AddIndexList(uint32_t mode, const std::vector<std::vector<uint16_t>>& strips);

    // Node record as given (index fields included). Returns the index.
    int AddNode(const XggldNode& node);
    // A node with identity bind (flag 0x8), rest transform and flags; the
    // parent, child and sibling links are filled by Build from the parents.
    static XggldNode MakeNode(uint32_t flags, int parent, const float translate[3], const int32_t rotate[3],
                              const float scale[3], int palette = -1);

    // Mesh set; pointer fields of the meshes are not used. Returns the index.
    int AddMeshSet(uint32_t flags, const std::vector<XggldMesh>& meshes, const std::vector<uint32_t>& extra = {});
    static XggldMesh MakeMesh(uint32_t node, uint32_t matrix, uint32_t material, uint32_t vertexList,
                              uint32_t indexList);

    // Links child and sibling indices from the parent indices of the nodes
    // added with parent links only (child and sibling -1 on every node).
    void LinkNodes();

    XggldPayload Build() const;

private:
    struct Material {
        uint32_t entryFlags;
        std::vector<uint8_t> raw;  // raw materials only
        uint32_t state = 0, flags2 = 0, stageKinds = 0, profile = 0;
        int color = -1, backColor = -1, blend = -1;
        std::vector<FixedStage> fixedStages;
        std::vector<ShaderStage> shaderStages;
    };
    struct VertexList {
        uint32_t format, vertexCount;
        std::vector<XggldVertexAttrib> attribs;
        std::vector<uint8_t> data;
        std::vector<uint16_t> palette;
    };
    struct IndexList {
        uint32_t mode;
        std::vector<std::vector<uint16_t>> strips;
    };
    struct MeshSet {
        uint32_t flags;
        std::vector<XggldMesh> meshes;
        std::vector<uint32_t> extra;
    };

    float m_Bound[4] = {0, 0, 0, 0};
    uint32_t m_Flags = 0, m_Version = 3, m_TextureCount = 0;
    bool m_MatrixCountSet = false;
    uint32_t m_MatrixCount = 0;
    std::vector<XggldColorRecord> m_Colors;
    std::vector<XggldBlendRecord> m_Blends;
    std::vector<Material> m_Materials;
    std::vector<VertexList> m_VertexLists;
    std::vector<IndexList> m_IndexLists;
    std::vector<XggldNode> m_Nodes;
    std::vector<MeshSet> m_MeshSets;
};

class XggldMotionWriter {
public:
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void SetRange(float first, float last) {
        m_First = first;
        m_Last = last;
    }
    // A channel with its keys (`keys` is the raw key array, count keys).
    // Channels are written in the order added: add them sorted by node.
    int AddChannel(uint32_t kind, uint32_t mode, uint32_t target, float activeFirst, float activeLast, float keyFirst,
                   float keyLast, const void* keys, uint32_t keySize, uint32_t count);
    template <class Key>
    int AddChannel(uint32_t kind, uint32_t mode, uint32_t target, float activeFirst, float activeLast, float keyFirst,
                   float keyLast, const std::vector<Key>& keys) {
        return AddChannel(kind, mode, target, activeFirst, activeLast, keyFirst, keyLast, keys.data(),
                          static_cast<uint32_t>(keys.size() * sizeof(Key)), static_cast<uint32_t>(keys.size()));
    }

    // Layout: header (20), channels (40 each), then each channel's keys
    // (padded to 4).
    XggldPayload Build() const;

private:
    struct Channel {
        XggldChannel record;
        std::vector<uint8_t> keys;
    };
    uint32_t m_Flags = XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT;
    float m_First = 0, m_Last = 0;
    std::vector<Channel> m_Channels;
};

// An NL file holding the model ("NLOB") and, when given, a texture list
// ("NLTL", count words) before it.
std::vector<uint8_t> XggldWriteModelFile(const XggldModelWriter& model, int textureListCount = -1);
// The same with, when asked, an empty morph-target set ("NLMT") after it.
std::vector<uint8_t> XggldWriteModelFileEx(const XggldModelWriter& model, int textureListCount, bool morphTargets);
// An NL file holding one node motion ("NLMO").
std::vector<uint8_t> XggldWriteMotionFile(const XggldMotionWriter& motion);
