/*
 * Collects the parts of a model or a node motion and lays them out as one run of bytes plus a list
 * of the words that hold offsets into it. The Add calls return indices, by which later parts refer
 * to earlier ones. Build is const and starts from an empty payload, so it can run again after more
 * parts are added. It reserves space for tables as zeros and fills them once the blocks they point
 * to have offsets. AddTo hands bytes and pointers to the chunk writer, and the functions at the
 * end wrap that into a file.
 */
#include "tools/xgld_model_writer.h"

#include <cstddef>
#include <cstring>

namespace {

// Rounds up to the next multiple of 4: 5 gives (5 + 3) with the low two bits cleared, 8, while 8
// and 0 stay as they are. The result is cut to 32 bits, the width of the payload offsets.
uint32_t Pad4(size_t size) { return static_cast<uint32_t>((size + 3) & ~size_t{3}); }

// Growing payload: blocks appended on multiples of 4, pointer words noted.
class Layout {
public:
    // Holds no bytes of its own: Build also writes into the same payload directly, so the payload
    // must outlive the layout.
    explicit Layout(XggldPayload* out) : m_Out(out) {}

    // The block starts at the current end, which stays a multiple of 4 because the payload starts
    // empty and grows only by padded sizes. New bytes are zero, so padding and pointer words left
    // unfilled read 0. Growing can move the vector, which is why blocks are known by offset and
    // not by address. A size of 0 adds nothing and returns the offset the next block will get.
    uint32_t Reserve(size_t size) {
        const uint32_t at = static_cast<uint32_t>(m_Out->bytes.size());
        m_Out->bytes.resize(at + Pad4(size), 0);
        return at;
    }
    // The source must not lie inside the payload, since Reserve may move those bytes before the
    // copy. The size test matters because an empty vector may give a null data pointer, which
    // memcpy must not get.
    uint32_t Append(const void* data, size_t size) {
        const uint32_t at = Reserve(size);
        if (size != 0) std::memcpy(m_Out->bytes.data() + at, data, size);
        return at;
    }
    template <class T>
    uint32_t AppendRecord(const T& record) {
        // Copies the record as it lies in memory, so its struct layout and the host's byte order
        // become the file format. T has to be a plain struct without owning members.
        return Append(&record, sizeof(T));
    }
    void Word(uint32_t at, uint32_t value) { std::memcpy(m_Out->bytes.data() + at, &value, 4); }
    // Stores the offset and also lists the word, and only listed words reach the chunk writer as
    // pointers. An absent block is therefore left as a plain 0 word with no call here, which keeps
    // it apart from a pointer to offset 0.
    void Pointer(uint32_t at, uint32_t targetAt) {
        Word(at, targetAt);
        m_Out->pointers.push_back({at, targetAt});
    }
    uint32_t Size() const { return static_cast<uint32_t>(m_Out->bytes.size()); }

private:
    XggldPayload* m_Out;
};

// Appends a 4-byte-word table of `count` entries; returns its offset.
uint32_t Table(Layout* layout, size_t count) { return layout->Reserve(8 * count); }

}  // namespace

int XggldPayload::AddTo(NlChunkWriter* writer, const char* tag4) const {
    const int chunk = writer->AddChunk(tag4, bytes);
    // Both ends name the same chunk, because each offset counts from the start of this payload.
    for (const Pointer& pointer : pointers) writer->AddPointer(chunk, pointer.at, chunk, pointer.targetAt);
    return chunk;
}

void XggldModelWriter::SetBound(float x, float y, float z, float radius) {
    m_Bound[0] = x;
    m_Bound[1] = y;
    m_Bound[2] = z;
    m_Bound[3] = radius;
}

void XggldModelWriter::SetMatrixCount(uint32_t count) {
    // The separate flag lets an explicit count of 0 differ from no count set, where Build takes
    // the node count.
    m_MatrixCountSet = true;
    m_MatrixCount = count;
}

// The id is the position in m_Colors. Build writes a colour only when a material uses it, so an
// unused one takes no space in the payload.
int XggldModelWriter::AddColor(const XggldColorRecord& color) {
    m_Colors.push_back(color);
    return static_cast<int>(m_Colors.size()) - 1;
}

int XggldModelWriter::AddBlend(const XggldBlendRecord& blend) {
    m_Blends.push_back(blend);
    return static_cast<int>(m_Blends.size()) - 1;
}

// A negative colour, back colour or blend id leaves that pointer word 0. Other ids must come from
// AddColor or AddBlend, as Build indexes with them unchecked; they are looked up only in Build.
int XggldModelWriter::AddFixedMaterial(uint32_t state, uint32_t flags2, int color, int backColor, int blend,
                                       const std::vector<FixedStage>& stages) {
    Material material;
    material.entryFlags = XGGLD_MAT_FIXED;
    material.state = state;
    material.flags2 = flags2;
    material.color = color;
    material.backColor = backColor;
    material.blend = blend;
    material.fixedStages = stages;
    m_Materials.push_back(std::move(material));
    return static_cast<int>(m_Materials.size()) - 1;
}

int XggldModelWriter::AddShaderMaterial(uint32_t state, uint32_t flags2, int color, int blend, uint32_t stageKinds,
                                        const std::vector<ShaderStage>& stages, bool hasProfile, uint32_t profile) {
    Material material;
    // The profile bit also decides the record length in Build: without it the record is written
    // short and the profile value is dropped.
    material.entryFlags = XGGLD_MAT_SHADER | (hasProfile ? XGGLD_MAT_PROFILE : 0);
    material.state = state;
    material.flags2 = flags2;
    material.color = color;
    material.blend = blend;
    material.stageKinds = stageKinds;
    material.profile = profile;
    material.shaderStages = stages;
    m_Materials.push_back(std::move(material));
    return static_cast<int>(m_Materials.size()) - 1;
}

// The flag word must have neither the fixed nor the shader bit, or Build takes that branch and
// leaves the raw bytes out. No word inside the record is listed as a pointer, and an empty record
// leaves the entry's pointer word 0.
int XggldModelWriter::AddRawMaterial(uint32_t entryFlags, const std::vector<uint8_t>& record) {
    Material material;
    material.entryFlags = entryFlags;
    material.raw = record;
    m_Materials.push_back(std::move(material));
    return static_cast<int>(m_Materials.size()) - 1;
}

int XggldModelWriter::AddVertexList(uint32_t format, uint32_t vertexCount,
                                    const std::vector<XggldVertexAttrib>& attribs, const std::vector<uint8_t>& data,
                                    const std::vector<uint16_t>& palette) {
    m_VertexLists.push_back({format, vertexCount, attribs, data, palette});
    return static_cast<int>(m_VertexLists.size()) - 1;
}

int XggldModelWriter::AddIndexList(uint32_t mode, const std::vector<std::vector<uint16_t>>& strips) {
    m_IndexLists.push_back({mode, strips});
    return static_cast<int>(m_IndexLists.size()) - 1;
}

int XggldModelWriter::AddNode(const XggldNode& node) {
    m_Nodes.push_back(node);
    return static_cast<int>(m_Nodes.size()) - 1;
}

XggldNode XggldModelWriter::MakeNode(uint32_t flags, int parent, const float translate[3], const int32_t rotate[3],
                                     const float scale[3], int palette) {
    XggldNode node{};
    // The flag goes with the identity matrix set below.
    node.flags = flags | XGGLD_NODE_NO_BIND;
    node.palette = static_cast<int16_t>(palette);
    node.parent = static_cast<int16_t>(parent);
    node.child = -1;
    node.sibling = -1;
    for (int i = 0; i < 3; ++i) {
        // A null array gives the rest value: no translation, no rotation, scale 1.
        node.translate[i] = translate != nullptr ? translate[i] : 0.0f;
        node.rotate[i] = rotate != nullptr ? rotate[i] : 0;
        node.scale[i] = scale != nullptr ? scale[i] : 1.0f;
    }
    // In a 4 x 4 matrix the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) node.inverseBind[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return node;
}

// Call it after the last AddNode and before Build, which copies the nodes as they stand. It clears
// the links first, so it can run again after more nodes are added, but it also overwrites links
// given by hand. With parents -1, 0, 1, 0, node 0 gets child 1, node 1 gets child 2 and sibling 3,
// and the other links stay -1.
void XggldModelWriter::LinkNodes() {
    const int count = static_cast<int>(m_Nodes.size());
    for (int i = 0; i < count; ++i) {
        m_Nodes[i].child = -1;
        m_Nodes[i].sibling = -1;
    }
    // Depth-first numbering: a node's next sibling is the next later node
    // with the same parent; its first child the first later node it parents.
    for (int i = 0; i < count; ++i) {
        // Only later nodes are searched, so a parent must be added before its children; a child
        // placed earlier would not be found here.
        for (int j = i + 1; j < count; ++j) {
            if (m_Nodes[j].parent == i) {
                m_Nodes[i].child = static_cast<int16_t>(j);
                break;
            }
        }
        // Roots all have parent -1, so several roots become a sibling chain as well.
        for (int j = i + 1; j < count; ++j) {
            if (m_Nodes[j].parent == m_Nodes[i].parent) {
                m_Nodes[i].sibling = static_cast<int16_t>(j);
                break;
            }
        }
    }
}

int XggldModelWriter::AddMeshSet(uint32_t flags, const std::vector<XggldMesh>& meshes,
                                 const std::vector<uint32_t>& extra) {
    m_MeshSets.push_back({flags, meshes, extra});
    return static_cast<int>(m_MeshSets.size()) - 1;
}

// Fields not set here stay zero. The numbers are indices from the Add calls, and nothing checks
// them against what was added.
XggldMesh XggldModelWriter::MakeMesh(uint32_t node, uint32_t matrix, uint32_t material, uint32_t vertexList,
                                     uint32_t indexList) {
    XggldMesh mesh{};
    mesh.node = node;
    mesh.matrix = matrix;
    mesh.material = material;
    mesh.vertexList = vertexList;
    mesh.indexList = indexList;
    return mesh;
}

XggldPayload XggldModelWriter::Build() const {
    XggldPayload out;
    Layout layout(&out);

    XggldModel header{};
    std::memcpy(header.bound, m_Bound, sizeof m_Bound);
    header.materialCount = static_cast<uint32_t>(m_Materials.size());
    header.vertexListCount = static_cast<uint32_t>(m_VertexLists.size());
    header.indexListCount = static_cast<uint32_t>(m_IndexLists.size());
    header.nodeCount = static_cast<uint32_t>(m_Nodes.size());
    header.matrixCount = m_MatrixCountSet ? m_MatrixCount : header.nodeCount;
    header.meshSetCount = static_cast<uint32_t>(m_MeshSets.size());
    header.textureCount = m_TextureCount;
    header.flags = m_Flags;
    // Gathers the kind bits of all mesh sets into the header: sets with kind bits 1 and 4 give 5.
    // Other set flags stay out of it.
    for (const MeshSet& set : m_MeshSets) header.flags |= set.flags & XGGLD_SET_KIND_MASK;
    header.version = m_Version;
    // The header goes in first, at offset 0, with its pointer words still zero. Each section below
    // fills its own word, and a section with no entries leaves it 0.
    const uint32_t headerAt = layout.AppendRecord(header);

    // Materials.
    if (!m_Materials.empty()) {
        // An entry is two words, flags and then a pointer to the record. Reserving the whole table
        // first keeps the entries side by side while records of varying length follow.
        const uint32_t table = Table(&layout, m_Materials.size());
        layout.Pointer(headerAt + offsetof(XggldModel, materials), table);
        // Offsets are unsigned 32-bit values, so the 64-bit type leaves -1 free to mean not
        // written yet.
        std::vector<int64_t> colorAt(m_Colors.size(), -1), blendAt(m_Blends.size(), -1);
        // Appends the colour on first use and returns the remembered offset afterwards, so two
        // materials with colour 0 point to one block.
        auto colorBlock = [&](int id) -> uint32_t {
            if (colorAt[id] < 0) colorAt[id] = layout.AppendRecord(m_Colors[id]);
            return static_cast<uint32_t>(colorAt[id]);
        };
        auto blendBlock = [&](int id) -> uint32_t {
            if (blendAt[id] < 0) blendAt[id] = layout.AppendRecord(m_Blends[id]);
            return static_cast<uint32_t>(blendAt[id]);
        };
        for (size_t m = 0; m < m_Materials.size(); ++m) {
            const Material& material = m_Materials[m];
            const uint32_t entry = table + 8 * static_cast<uint32_t>(m);
            layout.Word(entry, material.entryFlags);
            // The fixed bit is tested first, so it wins if a raw entry carries both bits.
            if (material.entryFlags & XGGLD_MAT_FIXED) {
                XggldFixedMaterial record{};
                record.state = material.state;
                record.flags2 = material.flags2;
                record.stageCount = static_cast<uint32_t>(material.fixedStages.size());
                const uint32_t at = layout.AppendRecord(record);
                layout.Pointer(entry + 4, at);
                if (material.color >= 0) layout.Pointer(at + 8, colorBlock(material.color));
                if (material.backColor >= 0) layout.Pointer(at + 12, colorBlock(material.backColor));
                if (material.blend >= 0) layout.Pointer(at + 16, blendBlock(material.blend));
                if (!material.fixedStages.empty()) {
                    const uint32_t stages = layout.Reserve(80 * material.fixedStages.size());
                    layout.Pointer(at + 24, stages);
                    for (size_t s = 0; s < material.fixedStages.size(); ++s) {
                        const FixedStage& stage = material.fixedStages[s];
                        XggldFixedStage copy = stage.stage;
                        // Clears pointer words the caller may have left in the stage, since a
                        // stale value would reach the file without being listed. The object word
                        // stays 0; the others are filled below when their block exists.
                        copy.combine.word = copy.border.word = copy.filter.word = copy.lod.word = copy.object.word = 0;
                        const uint32_t sat = stages + 80 * static_cast<uint32_t>(s);
                        // The address is taken afresh for each write because the appends below can
                        // move the bytes.
                        std::memcpy(out.bytes.data() + sat, &copy, sizeof copy);
                        // Offsets count from the start of this stage. Stage 1 starts 80 bytes
                        // after the stage array, so its combine word is at byte 92 of the array.
                        if (stage.hasCombine) layout.Pointer(sat + 12, layout.AppendRecord(stage.combine));
                        if (stage.hasBorder) layout.Pointer(sat + 56, layout.Append(stage.border, 16));
                        if (stage.hasFilter) layout.Pointer(sat + 60, layout.AppendRecord(stage.filter));
                        if (stage.hasLod) layout.Pointer(sat + 64, layout.AppendRecord(stage.lod));
                    }
                }
            } else if (material.entryFlags & XGGLD_MAT_SHADER) {
                XggldShaderMaterial record{};
                record.state = material.state;
                record.flags2 = material.flags2;
                record.stageKinds = material.stageKinds;
                record.stageCount = static_cast<uint32_t>(material.shaderStages.size());
                record.profile = material.profile;
                const bool profile = (material.entryFlags & XGGLD_MAT_PROFILE) != 0;
                // Only the front part of the struct is copied when there is no profile word, which
                // works because profile is its last field.
                const uint32_t at = layout.Append(&record, profile ? 32 : XGGLD_SHADER_MATERIAL_SIZE);
                layout.Pointer(entry + 4, at);
                if (material.color >= 0) layout.Pointer(at + 8, colorBlock(material.color));
                if (material.blend >= 0) layout.Pointer(at + 12, blendBlock(material.blend));
                if (!material.shaderStages.empty()) {
                    const uint32_t stages = layout.Reserve(64 * material.shaderStages.size());
                    layout.Pointer(at + 24, stages);
                    for (size_t s = 0; s < material.shaderStages.size(); ++s) {
                        const ShaderStage& stage = material.shaderStages[s];
                        XggldShaderStage copy = stage.stage;
                        // As with fixed stages, caller values in pointer words are dropped, and
                        // the object word stays 0.
                        copy.border.word = copy.filter.word = copy.lod.word = copy.object.word = 0;
                        const uint32_t sat = stages + 64 * static_cast<uint32_t>(s);
                        std::memcpy(out.bytes.data() + sat, &copy, sizeof copy);
                        if (stage.hasBorder) layout.Pointer(sat + 40, layout.Append(stage.border, 16));
                        if (stage.hasFilter) layout.Pointer(sat + 44, layout.AppendRecord(stage.filter));
                        if (stage.hasLod) layout.Pointer(sat + 48, layout.AppendRecord(stage.lod));
                    }
                }
            } else if (!material.raw.empty()) {
                // Copied as given, padded to 4 with zeros.
                layout.Pointer(entry + 4, layout.Append(material.raw.data(), material.raw.size()));
            }
        }
    }

    // Vertex lists.
    if (!m_VertexLists.empty()) {
        const uint32_t table = Table(&layout, m_VertexLists.size());
        layout.Pointer(headerAt + offsetof(XggldModel, vertexLists), table);
        for (size_t v = 0; v < m_VertexLists.size(); ++v) {
            const VertexList& list = m_VertexLists[v];
            const uint32_t entry = table + 8 * static_cast<uint32_t>(v);
            layout.Word(entry, XGGLD_VLIST_ARRAY);
            XggldVertexList record{};
            record.format = list.format;
            record.vertexCount = list.vertexCount;
            record.attribCount = static_cast<uint32_t>(list.attribs.size());
            // This is the true byte count; the zero padding after the data is not included.
            record.dataSize = static_cast<uint32_t>(list.data.size());
            record.paletteCount = static_cast<uint32_t>(list.palette.size());
            const uint32_t at = layout.AppendRecord(record);
            layout.Pointer(entry + 4, at);
            // Descriptors come before the data, but their pointers need the data's offset. So
            // their space is reserved here and filled after the data is appended.
            const uint32_t attribs = layout.Reserve(20 * list.attribs.size());
            if (!list.attribs.empty()) layout.Pointer(at + 12, attribs);
            const uint32_t data = layout.Append(list.data.data(), list.data.size());
            if (!list.data.empty()) layout.Pointer(at + 20, data);
            for (size_t a = 0; a < list.attribs.size(); ++a) {
                XggldVertexAttrib attrib = list.attribs[a];
                // On input this word is an offset into the list's data. It is read out, then
                // cleared, and the pointer below replaces it.
                const uint32_t offset = attrib.data.word;
                attrib.data.word = 0;
                const uint32_t aat = attribs + 20 * static_cast<uint32_t>(a);
                std::memcpy(out.bytes.data() + aat, &attrib, sizeof attrib);
                // Turns the offset within the data into one within the payload: with the data at
                // 200, an attribute at byte 12 points to 212. The offset is not checked against
                // the data size.
                layout.Pointer(aat + 16, data + offset);
            }
            if (!list.palette.empty()) {
                // Entries are 16 bits wide, so three take 6 bytes and are padded to 8.
                layout.Pointer(at + 28, layout.Append(list.palette.data(), 2 * list.palette.size()));
            }
        }
    }

    // Index lists.
    if (!m_IndexLists.empty()) {
        const uint32_t table = Table(&layout, m_IndexLists.size());
        layout.Pointer(headerAt + offsetof(XggldModel, indexLists), table);
        for (size_t i = 0; i < m_IndexLists.size(); ++i) {
            const IndexList& list = m_IndexLists[i];
            const uint32_t entry = table + 8 * static_cast<uint32_t>(i);
            layout.Word(entry, XGGLD_ILIST_ARRAY);
            size_t total = 0;
            // The indices of all strips share one data block. Strips of 4 and 3 indices give a
            // total of 7, a data size of 14 and 16 reserved bytes.
            for (const auto& strip : list.strips) total += strip.size();
            XggldIndexList record{};
            record.mode = list.mode;
            record.type = 0x1403;  // GL_UNSIGNED_SHORT
            record.stripCount = static_cast<uint32_t>(list.strips.size());
            record.dataSize = static_cast<uint32_t>(2 * total);
            const uint32_t at = layout.AppendRecord(record);
            layout.Pointer(entry + 4, at);
            const uint32_t counts = layout.Reserve(4 * list.strips.size());
            const uint32_t pointers = layout.Reserve(4 * list.strips.size());
            const uint32_t data = layout.Reserve(2 * total);
            if (!list.strips.empty()) {
                layout.Pointer(at + 4, counts);
                layout.Pointer(at + 12, pointers);
            }
            if (total != 0) layout.Pointer(at + 24, data);
            // Walks through the shared block. Strips lie back to back without padding, so strips
            // of 4 and 3 start at data and data + 8.
            uint32_t position = data;
            for (size_t s = 0; s < list.strips.size(); ++s) {
                layout.Word(counts + 4 * static_cast<uint32_t>(s), static_cast<uint32_t>(list.strips[s].size()));
                // An empty strip still gets a pointer, to the place where the next strip would
                // start, so counts and pointers stay in step.
                layout.Pointer(pointers + 4 * static_cast<uint32_t>(s), position);
                if (!list.strips[s].empty()) {
                    std::memcpy(out.bytes.data() + position, list.strips[s].data(), 2 * list.strips[s].size());
                }
                position += static_cast<uint32_t>(2 * list.strips[s].size());
            }
        }
    }

    // Nodes.
    if (!m_Nodes.empty()) {
        // Nodes refer to each other by index, so they are copied in one piece with no pointer
        // words to list.
        const uint32_t nodes = layout.Append(m_Nodes.data(), sizeof(XggldNode) * m_Nodes.size());
        layout.Pointer(headerAt + offsetof(XggldModel, nodes), nodes);
    }

    // Mesh sets.
    if (!m_MeshSets.empty()) {
        const uint32_t sets = layout.Reserve(20 * m_MeshSets.size());
        layout.Pointer(headerAt + offsetof(XggldModel, meshSets), sets);
        for (size_t s = 0; s < m_MeshSets.size(); ++s) {
            const MeshSet& set = m_MeshSets[s];
            const uint32_t at = sets + 20 * static_cast<uint32_t>(s);
            // The words of a set are flags, mesh count, mesh pointer, second count and second
            // pointer. An empty array leaves its pointer word 0.
            layout.Word(at, set.flags);
            layout.Word(at + 4, static_cast<uint32_t>(set.meshes.size()));
            layout.Word(at + 12, static_cast<uint32_t>(set.extra.size()));
            if (!set.meshes.empty()) {
                layout.Pointer(at + 8, layout.Append(set.meshes.data(), sizeof(XggldMesh) * set.meshes.size()));
            }
            if (!set.extra.empty()) {
                layout.Pointer(at + 16, layout.Append(set.extra.data(), 4 * set.extra.size()));
            }
        }
    }
    return out;
}

// keySize is the byte size of the whole key array, not of one key, and nothing checks it against
// count. The keys are copied, so the caller's array may go afterwards. With keySize 0 the pointer
// is not read and may be null.
int XggldMotionWriter::AddChannel(uint32_t kind, uint32_t mode, uint32_t target, float activeFirst, float activeLast,
                                  float keyFirst, float keyLast, const void* keys, uint32_t keySize, uint32_t count) {
    Channel channel{};
    channel.record.kind = kind;
    channel.record.mode = mode;
    channel.record.target = target;
    channel.record.activeFirst = activeFirst;
    channel.record.activeLast = activeLast;
    channel.record.keyFirst = keyFirst;
    channel.record.keyLast = keyLast;
    channel.record.keyCount = count;
    const uint8_t* bytes = static_cast<const uint8_t*>(keys);
    if (keySize != 0) channel.keys.assign(bytes, bytes + keySize);
    m_Channels.push_back(std::move(channel));
    return static_cast<int>(m_Channels.size()) - 1;
}

// Puts the header first, then all channel records side by side, then the key blocks in channel
// order. The order of adding is kept and not sorted here.
XggldPayload XggldMotionWriter::Build() const {
    XggldPayload out;
    Layout layout(&out);
    XggldMotionData header{};
    header.flags = m_Flags;
    header.first = m_First;
    header.last = m_Last;
    header.channelCount = static_cast<uint32_t>(m_Channels.size());
    const uint32_t headerAt = layout.AppendRecord(header);
    if (!m_Channels.empty()) {
        const uint32_t channels = layout.Reserve(sizeof(XggldChannel) * m_Channels.size());
        layout.Pointer(headerAt + offsetof(XggldMotionData, channels), channels);
        for (size_t c = 0; c < m_Channels.size(); ++c) {
            const uint32_t at = channels + static_cast<uint32_t>(sizeof(XggldChannel) * c);
            XggldChannel record = m_Channels[c].record;
            // The keys word is filled below only when there are keys; otherwise it stays 0 and
            // unlisted.
            record.keys.word = 0;
            std::memcpy(out.bytes.data() + at, &record, sizeof record);
            if (!m_Channels[c].keys.empty()) {
                layout.Pointer(at + offsetof(XggldChannel, keys),
                               layout.Append(m_Channels[c].keys.data(), m_Channels[c].keys.size()));
            }
        }
    }
    return out;
}

std::vector<uint8_t> XggldWriteModelFile(const XggldModelWriter& model, int textureListCount) {
    return XggldWriteModelFileEx(model, textureListCount, false);
}

std::vector<uint8_t> XggldWriteModelFileEx(const XggldModelWriter& model, int textureListCount, bool morphTargets) {
    NlChunkWriter writer;
    // A negative count means no texture list chunk at all, while 0 still adds one with a count of
    // 0. The calls here set the order of the chunks: texture list, model, morph targets.
    if (textureListCount >= 0) NlAddTextureListChunk(&writer, static_cast<uint32_t>(textureListCount));
    model.Build().AddTo(&writer, "NLOB");
    if (morphTargets) NlAddMorphTargetChunk(&writer);
    return writer.Build();
}

std::vector<uint8_t> XggldWriteMotionFile(const XggldMotionWriter& motion) {
    NlChunkWriter writer;
    motion.Build().AddTo(&writer, "NLMO");
    return writer.Build();
}
