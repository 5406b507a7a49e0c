// Writers of morph target sets, morph motions and material motions.
#include "tools/xgld_morph_writer.h"

#include <cstring>

namespace {

// Stores v low byte first whatever the host's byte order. It overwrites bytes that already exist,
// so the block must have been reserved with Grow first.
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends n zero bytes rounded up to a multiple of 4 (5 becomes 8, 0 adds nothing) and returns
// where the block starts. Callers keep offsets rather than addresses because a later resize may
// move the storage.
size_t Grow(std::vector<uint8_t>* b, size_t n) {
    const size_t at = b->size();
    b->resize(at + ((n + 3) & ~size_t{3}), 0);
    return at;
}

}  // namespace

int XggldMorphTargetWriter::AddTarget() {
    m_Targets.emplace_back(m_ListCount);
    return static_cast<int>(m_Targets.size() - 1);
}

void XggldMorphTargetWriter::SetList(int target, uint32_t list, uint32_t format, uint32_t vertexCount,
                                     const std::vector<XggldVertexAttrib>& attribs, const std::vector<uint8_t>& data) {
    // Both lookups are checked: an unknown target or list index throws std::out_of_range. Setting
    // the same list again replaces its earlier contents.
    List& l = m_Targets.at(static_cast<size_t>(target)).at(list);
    l.present = true;
    l.format = format;
    l.vertexCount = vertexCount;
    l.attribs = attribs;
    l.data = data;
}

XggldPayload XggldMorphTargetWriter::Build() const {
    XggldPayload p;
    auto& b = p.bytes;
    // Notes that the word at `at` refers to the payload offset `target`. The word itself stays
    // zero in the bytes; only the pointer list carries the link.
    auto pointer = [&](size_t at, size_t target) {
        p.pointers.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(target)});
    };
    const uint32_t count = static_cast<uint32_t>(m_Targets.size());
    Grow(&b, 8);
    Put32(&b, 0, count);
    const size_t entries = Grow(&b, 8ull * count);
    if (count != 0) pointer(4, entries);
    for (uint32_t t = 0; t < count; ++t) {
        // With one target, one list and two attributes, the entries start at 8, this table at 16,
        // the record at 24, the descriptors at 60 and the data at 100.
        const size_t table = Grow(&b, 8ull * m_ListCount);
        pointer(entries + 8 * t + 4, table);
        for (uint32_t i = 0; i < m_ListCount; ++i) {
            const List& l = m_Targets[t][i];
            // An absent list keeps its zeroed table entry and takes no further space.
            if (!l.present) continue;
            const size_t record = Grow(&b, 36);
            const size_t descriptors = Grow(&b, 20 * l.attribs.size());
            const size_t data = Grow(&b, l.data.size());
            if (!l.data.empty()) std::memcpy(&b[data], l.data.data(), l.data.size());
            Put32(&b, table + 8 * i, 0x2u);
            pointer(table + 8 * i + 4, record);
            Put32(&b, record + 0, l.format);
            Put32(&b, record + 4, l.vertexCount);
            Put32(&b, record + 8, static_cast<uint32_t>(l.attribs.size()));
            if (!l.attribs.empty()) pointer(record + 12, descriptors);
            Put32(&b, record + 16, static_cast<uint32_t>(l.data.size()));
            pointer(record + 20, data);
            for (size_t a = 0; a < l.attribs.size(); ++a) {
                const XggldVertexAttrib& d = l.attribs[a];
                const size_t at = descriptors + 20 * a;
                Put32(&b, at + 0, d.kind);
                Put32(&b, at + 4, d.components);
                Put32(&b, at + 8, d.type);
                Put32(&b, at + 12, d.stride);
                // Turns the attribute's offset within the list's data into a payload offset: with
                // data at 100, a word of 48 points to 148.
                pointer(at + 16, data + d.data.word);
            }
        }
    }
    return p;
}

std::vector<uint8_t> XggldWriteMorphTargetFile(const XggldMorphTargetWriter& targets) {
    NlChunkWriter writer;
    targets.Build().AddTo(&writer, "NLMT");
    return writer.Build();
}

std::vector<uint8_t> XggldWriteModelFileWithTargets(const XggldModelWriter& model,
                                                    const XggldMorphTargetWriter& targets) {
    NlChunkWriter writer;
    model.Build().AddTo(&writer, "NLOB");
    targets.Build().AddTo(&writer, "NLMT");
    return writer.Build();
}

std::vector<uint8_t> XggldWriteMorphMotionFile(const XggldMotionWriter& motion) {
    NlChunkWriter writer;
    motion.Build().AddTo(&writer, "NLMM");
    return writer.Build();
}

std::vector<uint8_t> XggldWriteMaterialMotionFile(const XggldMotionWriter& motion) {
    NlChunkWriter writer;
    motion.Build().AddTo(&writer, "NLMA");
    return writer.Build();
}
