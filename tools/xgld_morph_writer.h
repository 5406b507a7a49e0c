#pragma once

#include <cstdint>
#include <vector>

#include "graphics/xgld_model_data.h"
#include "tools/xgld_model_writer.h"

// Writers of morph target sets, morph motions and material motions, the
// mirror of graphics/xgld_morph.h and graphics/xgld_material_motion.h. Each
// payload goes into an NL file as its first chunk, with every pointer word
// listed for relocation.
//
// Morph target set payload, in this order, every block on a multiple of 4:
//   header (8: target count, pointer to the entries)
//   entries (8 a target: 0, pointer to the target's list table)
//   per target: list table (8 a vertex list of the model: flag word 0x2 and
//     record, or {0, 0} for a list the target leaves alone), then per list
//     with data: record (36: format, vertex count, attribute count,
//     descriptors, data bytes, data, then zeros), descriptors (20 each),
//     data
// Morph motions and material motions share the node motion's layout
// (XggldMotionWriter): header (20), channels (40 each), keys.
//
// Material channels: the channel's target word holds the material index in
// its low 16 bits and the stage index in its high 16 bits
// (XggldMaterialChannelTarget). The channel kind word carries the target
// bits (0x200 .. 0x20000FF) above its low byte.

class XggldMorphTargetWriter {
public:
    // The model's vertex-list count: every target's table has that many entries.
    explicit XggldMorphTargetWriter(uint32_t listCount) : m_ListCount(listCount) {}

    // A new target; returns its index.
    int AddTarget();
    // Target data for one vertex list: descriptors' `data` fields are byte
    // offsets into `data`; a kind with bit 31 holds deltas.
    void SetList(int target, uint32_t list, uint32_t format, uint32_t vertexCount,
                 const std::vector<XggldVertexAttrib>& attribs, const std::vector<uint8_t>& data);

    XggldPayload Build() const;

private:
    struct List {
        bool present = false;
        uint32_t format = 0, vertexCount = 0;
        std::vector<XggldVertexAttrib> attribs;
        std::vector<uint8_t> data;
    };
    uint32_t m_ListCount;
    std::vector<std::vector<List>> m_Targets;
};

// The target word of a material channel.
inline uint32_t XggldMaterialChannelTarget(uint32_t material, uint32_t stage) {
    return (material & 0xFFFF) | (stage << 16);
}

// NL files: a morph target set ("NLMT"), a morph motion ("NLMM", flag 0x8
// expected in the motion), a material motion ("NLMA", kind 16 in the low
// five flag bits expected).
std::vector<uint8_t> XggldWriteMorphTargetFile(const XggldMorphTargetWriter& targets);
// A model file whose "NLOB" is followed by the model's morph target set
// ("NLMT"): the scene library's model holder takes the set as its
// material list.
std::vector<uint8_t> XggldWriteModelFileWithTargets(const XggldModelWriter& model,
                                                    const XggldMorphTargetWriter& targets);
std::vector<uint8_t> XggldWriteMorphMotionFile(const XggldMotionWriter& motion);
std::vector<uint8_t> XggldWriteMaterialMotionFile(const XggldMotionWriter& motion);
