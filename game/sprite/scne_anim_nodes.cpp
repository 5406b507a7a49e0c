// Node queries of a playing 2D scene: the matrix and colours of a layer's
// first part, as screens that place other things on a scene's nodes read
// them.
#include <cstring>

#include "game/sprite/scne_anim.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"

namespace {

// One part's values at one frame; the rotation is in degrees until Compose converts it.
struct NodeValues {
    float x, y, rotation, scaleX, scaleY;
};

// A curve without keys is not evaluated, so the part's own default comes back unchanged.
float Channel(const ScneCurve& curve, float frame, float fallback) {
    float value = fallback;
    if (curve.GetKeyCount() > 0) curve.Evaluate(&value, frame);
    return value;
}

NodeValues Evaluate(const ScnePart& part, const ScneTrack& track, float frame) {
    return NodeValues{Channel(track.x, frame, part.x), Channel(track.y, frame, part.y),
                      Channel(track.rotation, frame, part.rotation), Channel(track.scaleX, frame, part.scaleX),
                      Channel(track.scaleY, frame, part.scaleY)};
}

// out := out T R S.
void Compose(xgMatrix* out, const NodeValues& v) {
    const xgVec3 t{v.x, v.y, 0.0f, 0.0f};
    xgMatrixTranslate(out, out, &t);
    // The factor is pi / 180: 90 degrees become about 1.5708 radians.
    xgMatrixRotateZf(out, out, v.rotation * 0.01745328f);
    xggldMatScale(out->m, out->m, v.scaleX, v.scaleY, 1.0f);
}

// A node colour without keys counts as white. A corner with keys is modulated by the node colour;
// one without takes the node colour as it is, which equals a white corner.
void PartColors(uint32_t* out, const ScneTrack& track, float frame) {
    uint32_t node = 0xFFFFFFFFu;
    if (track.color.GetKeyCount() > 0) track.color.Evaluate(&node, frame);
    for (int k = 0; k < 4; ++k) {
        out[k] = node;
        if (track.corners[k].GetKeyCount() > 0) {
            uint32_t corner = 0xFFFFFFFFu;
            track.corners[k].Evaluate(&corner, frame);
            scneModulateColor(&out[k], corner, node);
        }
    }
}

}  // namespace

namespace {

// The layer's part list, part 0 and its track in the current animation.
struct NodeLookup {
    // The firstChild values index this list, while tracks are found by the part's id.
    const ScnePartList* parts = nullptr;
    const ScneAnimation* animation = nullptr;
    const ScnePart* part = nullptr;
    const ScneTrack* track = nullptr;
};

// On false some fields may already be filled, so callers must leave the result alone. The pointers
// lead into the scene and last no longer than it does.
bool Find(const ScneScene* scene, int32_t animationIndex, int32_t n, NodeLookup* out) {
    if (!scene || n < 0 || n >= scene->GetLayerCount()) return false;
    out->parts = &scene->GetLayer(n)->GetPartList();
    out->animation = scene->FindAnimation(animationIndex);
    out->part = out->parts->GetPart(0);
    if (!out->animation || !out->part) return false;
    out->track = out->animation->FindTrack(out->part->id);
    return out->track != nullptr;
}

}  // namespace

int32_t CScneAnim::GetNodeMatrix(xgMatrix* out, int32_t n) const {
    NodeLookup node;
    if (!out || !Find(GetScene(), GetAnimation(), n, &node)) return 0;
    xgMatrixIdentity(out);
    Compose(out, Evaluate(*node.part, *node.track, GetFrame()));
    return 1;
}

int32_t CScneAnim::GetNodeWorldMatrix(xgMatrix* out, int32_t n) const {
    const ScneScene* scene = GetScene();
    if (!out || !scene || n < 0 || n >= scene->GetLayerCount()) return 0;
    // Set before the lookup: a layer without a usable part, animation or track returns 0 with the
    // identity in out, while a bad scene or layer number leaves out untouched.
    xgMatrixIdentity(out);
    NodeLookup node;
    if (!Find(scene, GetAnimation(), n, &node)) return 0;
    Compose(out, Evaluate(*node.part, *node.track, GetFrame()));
    // A chain longer than the list loops back on itself: it ends as a fault.
    const ScnePart* part = node.part;
    // Each child is multiplied onto the product of the parts above it. In a list of 3 parts a
    // chain without repeats has at most two children, so steps reaching 3 proves a loop.
    for (int32_t steps = 0; part->firstChild >= 0; ++steps) {
        const ScnePart* child = node.parts->GetPart(part->firstChild);
        const ScneTrack* track = child ? node.animation->FindTrack(child->id) : nullptr;
        if (!track || steps >= node.parts->GetCount()) return 0;
        Compose(out, Evaluate(*child, *track, GetFrame()));
        part = child;
    }
    return 1;
}

int32_t CScneAnim::GetNodeColor(uint32_t* out, int32_t n) const {
    NodeLookup node;
    if (!out || !Find(GetScene(), GetAnimation(), n, &node)) return 0;
    // Writes four words, one for each corner, so out needs room for all of them.
    PartColors(out, *node.track, GetFrame());
    return 1;
}

int32_t CScneAnim::GetNodeColorInherited(uint32_t* out, int32_t n) const {
    NodeLookup node;
    if (!out || !Find(GetScene(), GetAnimation(), n, &node)) return 0;
    const int32_t count = node.parts->GetCount();
    // The chain's tracks, then the colours folded from its end, so each part
    // is modulated by what its child inherited.
    const ScneTrack* chain[ScneTransformStack::kDepth + 1];
    int32_t length = 0;
    chain[length++] = node.track;
    for (const ScnePart* part = node.part; part->firstChild >= 0;) {
        const ScnePart* child = node.parts->GetPart(part->firstChild);
        const ScneTrack* track = child ? node.animation->FindTrack(child->id) : nullptr;
        // Tested before the store: the last index written is kDepth, the array's final element,
        // and a chain can never hold more tracks than the list has parts, which also ends a
        // looping one.
        if (!track || length >= count || length > ScneTransformStack::kDepth) return 0;
        chain[length++] = track;
        part = child;
    }
    uint32_t below[4];
    PartColors(below, *chain[length - 1], GetFrame());
    // For a chain A, B, C the buffer starts as C, becomes B x C and ends as A x (B x C), corner by
    // corner.
    for (int32_t i = length - 2; i >= 0; --i) {
        uint32_t own[4];
        PartColors(own, *chain[i], GetFrame());
        for (int k = 0; k < 4; ++k) scneModulateColor(&below[k], own[k], below[k]);
    }
    // Copied only now, so every failure above leaves out untouched.
    std::memcpy(out, below, sizeof below);
    return 1;
}

// DrawParts reads the words written here, so a call has to fall between the evaluation by
// ScnePlayer::Draw and the draw itself, again for each evaluation.
int32_t CScneAnim::SetNodeColor(const uint32_t* colors, int32_t part) {
    const ScneScene* scene = GetScene();
    if (!colors || !scene || scene->GetLayerCount() <= 0 || !m_Quads || !m_CellSlots) return 0;
    if (part < 0 || part >= scene->GetLayer(0)->GetPartList().GetCount()) return 0;
    // Quads are stored by slot and not by list position, so the part number is translated first; a
    // slot outside the quads means there is nothing to colour.
    const int32_t slot = m_CellSlots[part];
    if (slot < 0 || slot >= m_PartCount) return 0;
    std::memcpy(m_Quads[slot].vertexColors, colors, sizeof m_Quads[slot].vertexColors);
    return 1;
}

int32_t CScneAnim::ClearNodeColor(int32_t part) {
    // With white corners DrawParts shows the instance colour alone: 255 x 0.5 gives 127.
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    return SetNodeColor(white, part);
}
