// Model copies with private materials, and material motions.
#include "graphics/xgld_material_motion.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xgld_keyframe.h"

namespace {

// Masks over a channel's target bits, used once Target() has cleared the low byte: bits 21 to 24
// address a stage, bits 9 to 20 the colour record, bit 25 the material's flag word. The t <
// kFlagsTarget tests below keep values with bit 25 or higher out of the stage and colour groups.
constexpr uint32_t kStageTargets = 0x1E00000;
constexpr uint32_t kColorTargets = 0x1FFE00;
constexpr uint32_t kFlagsTarget = 0x2000000;
constexpr uint32_t kOffsetTargets = 0x1800000;

// A null motion yields false, so xggldModelApplyMaterialMotion needs no null test of its own.
bool IsMaterialMotion(const XggldMotionData* m) {
    return m != nullptr && (m->flags & XGGLD_MOTION_KIND_MASK) == XGGLD_MOTION_KIND_MATERIAL;
}

uint32_t Target(const XggldChannel& c) { return c.kind & ~0xFFu; }
// The channel's target word packs two numbers: 0x00020005 means material 5, stage 2.
uint32_t MaterialOf(const XggldChannel& c) { return c.target & 0xFFFF; }
uint32_t StageOf(const XggldChannel& c) { return c.target >> 16; }

bool Shader(uint32_t entryFlags) { return (entryFlags & XGGLD_MAT_SHADER) != 0; }
// The shader flag wins when an entry carries both flags, so an entry is read through just one of
// the two record layouts. Entries with neither flag are skipped throughout, because their record
// layout is not known here.
bool Fixed(uint32_t entryFlags) { return !Shader(entryFlags) && (entryFlags & XGGLD_MAT_FIXED) != 0; }

// Casts the record by the entry's flags, so call it only for an entry that passed Shader() or
// Fixed().
uint32_t StageCount(const XggldListEntry& e) {
    if (Shader(e.flags)) return static_cast<const XggldShaderMaterial*>(e.record.Get())->stageCount;
    return static_cast<const XggldFixedMaterial*>(e.record.Get())->stageCount;
}
// Bytes copied for the material record itself. Both sizes include the stage pointer at offset 24,
// which Layout rewrites.
uint32_t DataSize(const XggldListEntry& e) { return Shader(e.flags) && (e.flags & XGGLD_MAT_PROFILE) ? 32 : 28; }
uint32_t StageSize(const XggldListEntry& e) { return Shader(e.flags) ? 64 : 80; }

// Which parts of a material need private memory: its own record, its colour record and its stage
// array. Parts left false stay shared with the source model.
struct Animated {
    bool material = false, color = false, stages = false;
};

// What a material motion animates, per material (channels naming a
// material outside the table are ignored).
std::vector<Animated> AnimatedOf(const XggldModel* model, const XggldMotionData* motion) {
    std::vector<Animated> out(model->materialCount);
    const XggldChannel* channels = motion->channels.Get();
    for (uint32_t i = 0; i < motion->channelCount; ++i) {
        const XggldChannel& c = channels[i];
        const uint32_t m = MaterialOf(c);
        if (m >= model->materialCount) continue;
        const XggldListEntry& e = model->materials.Get()[m];
        if (!Shader(e.flags) && !Fixed(e.flags)) continue;
        const uint32_t t = Target(c);
        if (t == 0) continue;
        out[m].material = true;
        // Stage bits take precedence over colour bits, as in Write, so the reserved memory matches
        // what Write will touch. A flag-word channel sets neither and needs just the private
        // material record.
        if (t & kStageTargets && t < kFlagsTarget) out[m].stages = true;
        if ((t & kColorTargets) && t < kFlagsTarget && !(t & kStageTargets)) out[m].color = true;
    }
    return out;
}

// Walks the model once to lay out the copy: header, material table, then for each private material
// its record, colour record and stages. With a null destination it only adds up sizes, so
// measuring and copying cannot disagree. Two materials, of which one is a private shader material
// with a profile, colour and two stages, take 88 + 16 + 32 + 76 + 128 = 340 bytes. Geometry and
// other pointers in the header are not followed.
uint32_t Layout(void* destination, const XggldModel* model, const XggldMotionData* motion) {
    auto* base = static_cast<uint8_t*>(destination);
    size_t size = 88 + 8ull * model->materialCount;
    XggldModel* header = nullptr;
    XggldListEntry* table = nullptr;
    if (base != nullptr) {
        header = reinterpret_cast<XggldModel*>(base);
        *header = *model;
        table = reinterpret_cast<XggldListEntry*>(base + 88);
        // The table starts with the source's record pointers; the loop below replaces those of
        // private materials. An entry left as it is still points into the source model, so the
        // source must outlive the copy.
        if (model->materialCount != 0) std::memcpy(table, model->materials.Get(), 8ull * model->materialCount);
        header->materials.Set(model->materialCount != 0 ? table : nullptr);
    }
    // A motion of another kind changes no material, so the copy ends after the header and table
    // and shares each record.
    if (motion != nullptr && !IsMaterialMotion(motion)) return static_cast<uint32_t>(size);
    std::vector<Animated> animated;
    if (motion != nullptr) animated = AnimatedOf(model, motion);
    for (uint32_t m = 0; m < model->materialCount; ++m) {
        const XggldListEntry& e = model->materials.Get()[m];
        if (!Shader(e.flags) && !Fixed(e.flags)) continue;
        // Without a motion there is nothing to narrow the choice, so each shader or fixed material
        // gets private records in full.
        Animated a{true, true, true};
        if (motion != nullptr) a = animated[m];
        if (!a.material) continue;
        const uint32_t dataSize = DataSize(e);
        const uint32_t stagesSize = StageSize(e) * StageCount(e);
        uint8_t* data = base != nullptr ? base + size : nullptr;
        size += dataSize;
        uint8_t* color = base != nullptr && a.color ? base + size : nullptr;
        // The colour space is counted even if the source has no colour record, which keeps this
        // size independent of the pointer. In that case the space is zeroed and the copied pointer
        // stays null.
        if (a.color) size += 76;
        uint8_t* stages = base != nullptr && a.stages ? base + size : nullptr;
        if (a.stages) size += stagesSize;
        if (base == nullptr) continue;
        std::memcpy(data, e.record.Get(), dataSize);
        // From here on the copy's record word differs from the source's. That difference is the
        // mark by which the apply pass recognises a private material; colour and stage pointers
        // use the same test.
        table[m].record.Set(data);
        // Both material layouts keep the colour pointer at 8 and the stage
        // pointer at 24.
        auto* colorWord = reinterpret_cast<KoPtr32<XggldColorRecord>*>(data + 8);
        auto* stagesWord = reinterpret_cast<KoPtr32<uint8_t>*>(data + 24);
        if (color != nullptr) {
            if (colorWord->word != 0) {
                std::memcpy(color, colorWord->Get(), 76);
                colorWord->Set(reinterpret_cast<XggldColorRecord*>(color));
            } else {
                std::memset(color, 0, 76);
            }
        }
        if (stages != nullptr && stagesSize != 0 && stagesWord->word != 0) {
            std::memcpy(stages, stagesWord->Get(), stagesSize);
            stagesWord->Set(stages);
            // An animated offset must take effect on its stage.
            if (motion != nullptr) {
                for (uint32_t i = 0; i < motion->channelCount; ++i) {
                    const XggldChannel& c = motion->channels.Get()[i];
                    if (MaterialOf(c) != m || !(Target(c) & kOffsetTargets) || Target(c) >= kFlagsTarget) continue;
                    // Accepts the two single offset targets and their pair, and nothing mixed with
                    // other stage bits. The stage bound keeps the flag change inside the array
                    // just copied.
                    if ((Target(c) & ~kOffsetTargets) != 0 || StageOf(c) >= StageCount(e)) continue;
                    // The flag word is the first word of a stage in both layouts. ResetMaterial
                    // does not restore it, so the change lasts as long as the copy.
                    auto* flags = reinterpret_cast<uint32_t*>(stages + StageSize(e) * StageOf(c));
                    *flags &= ~XGGLD_FS_NO_OFFSET;
                }
            }
        }
    }
    return static_cast<uint32_t>(size);
}

}  // namespace

// Call this first and allocate that many bytes, then pass the same model and motion to
// xggldModelCopy; a different motion can change the size.
uint32_t xggldModelCopySize(const XggldModel* model, const XggldMotionData* motion) {
    return Layout(nullptr, model, motion);
}

// The destination must be memory that the 4-byte KoPtr32 fields can point to, since the copy's own
// table and records are linked through them. Returns the bytes used.
uint32_t xggldModelCopy(void* destination, const XggldModel* model, const XggldMotionData* motion) {
    return Layout(destination, model, motion);
}

// Size of one key for the channel's target and interpolation, or 0 for a pair that is not
// supported. Evaluate and xggldCheckMaterialMotion both rely on it, so the key type chosen here
// must match the cast in Evaluate; otherwise the check would cover fewer bytes than are read.
uint32_t xggldMaterialKeyBytes(const XggldChannel* c) {
    const uint32_t t = Target(*c);
    const uint32_t interp = c->mode & XGGLD_MODE_INTERP_MASK;
    if (t == kFlagsTarget) {
        return interp == XGGLD_INTERP_LINEAR || interp == XGGLD_INTERP_CONSTANT || interp == XGGLD_INTERP_EVENT
                   ? sizeof(XggldKeyI1)
                   : 0;
    }
    // This stage target takes whole numbers that are not blended, so constant keys are the sole
    // form accepted.
    if (t == 0x200000) return interp == XGGLD_INTERP_CONSTANT ? sizeof(XggldKeyI1) : 0;
    const bool linearOrConstant = interp == XGGLD_INTERP_LINEAR || interp == XGGLD_INTERP_CONSTANT;
    if (t == 0xE00 || t == 0xE000 || t == 0x1C0000) return linearOrConstant ? sizeof(XggldKeyF3) : 0;
    if (t == kOffsetTargets) return linearOrConstant ? sizeof(XggldKeyF2) : 0;
    // Remaining targets are read as single floats. A combination Write does not know, such as
    // 0x600, also lands here; its value is computed and then dropped by Write.
    switch (interp) {
        case XGGLD_INTERP_LINEAR:
        case XGGLD_INTERP_CONSTANT:
            return sizeof(XggldKeyF1);
        case XGGLD_INTERP_BEZIER:
            return sizeof(XggldKeyFB);
        case XGGLD_INTERP_HERMITE:
            return sizeof(XggldKeyFH);
        default:
            return 0;
    }
}

namespace {

// A channel's value: up to three floats, or an integer. False when the
// channel yields nothing.
bool Evaluate(const XggldChannel& c, float frame, float* f, int32_t* i) {
    const uint32_t t = Target(c);
    const uint32_t interp = c.mode & XGGLD_MODE_INTERP_MASK;
    const void* keys = c.keys.Get();
    const uint32_t n = c.keyCount;
    // Rejects empty channels and unsupported interpolations before any key is read. This is why
    // the plain else branches below can assume constant keys.
    if (n == 0 || xggldMaterialKeyBytes(&c) == 0) return false;
    if (t == kFlagsTarget || t == 0x200000) {
        const auto* k = static_cast<const XggldKeyI1*>(keys);
        // An event channel may have nothing to report at this frame; false then leaves the reset
        // value in place.
        if (interp == XGGLD_INTERP_EVENT) return xggldKeyEvent(k, n, frame, i) != 0;
        if (interp == XGGLD_INTERP_LINEAR) {
            xggldKeyIntLinear(k, n, frame, i);
        } else {
            xggldKeyIntConstant(k, n, frame, i);
        }
        return true;
    }
    if (t == 0xE00 || t == 0xE000 || t == 0x1C0000) {
        const auto* k = static_cast<const XggldKeyF3*>(keys);
        if (interp == XGGLD_INTERP_LINEAR) {
            xggldKeyVec3Linear(k, n, frame, f);
        } else {
            xggldKeyVec3Constant(k, n, frame, f);
        }
        return true;
    }
    if (t == kOffsetTargets) {
        const auto* k = static_cast<const XggldKeyF2*>(keys);
        if (interp == XGGLD_INTERP_LINEAR) {
            xggldKeyVec2Linear(k, n, frame, f);
        } else {
            xggldKeyVec2Constant(k, n, frame, f);
        }
        return true;
    }
    switch (interp) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyFloatLinear(static_cast<const XggldKeyF1*>(keys), n, frame, f);
            return true;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyFloatConstant(static_cast<const XggldKeyF1*>(keys), n, frame, f);
            return true;
        case XGGLD_INTERP_BEZIER:
            xggldKeyFloatBezier(static_cast<const XggldKeyFB*>(keys), n, frame, f);
            return true;
        case XGGLD_INTERP_HERMITE:
            xggldKeyFloatHermite(static_cast<const XggldKeyFH*>(keys), n, frame, f);
            return true;
        default:
            return false;
    }
}

// Puts back the source values of the fields Write can change, so that a frame never builds on the
// previous one and a channel that yields nothing shows the source value.
void ResetMaterial(const XggldListEntry& copy, const XggldListEntry& source) {
    auto* to = static_cast<uint8_t*>(copy.record.Get());
    const auto* from = static_cast<const uint8_t*>(source.record.Get());
    std::memcpy(to + 4, from + 4, 4);  // second flag word
    const auto* toColor = reinterpret_cast<const KoPtr32<XggldColorRecord>*>(to + 8);
    const auto* fromColor = reinterpret_cast<const KoPtr32<XggldColorRecord>*>(from + 8);
    // Equal words mean the record is still shared and needs no reset; a null on either side leaves
    // nothing to copy.
    if (toColor->word != fromColor->word && toColor->word != 0 && fromColor->word != 0) {
        XggldColorRecord* c = toColor->Get();
        const XggldColorRecord* s = fromColor->Get();
        std::memcpy(c->ambient, s->ambient, 16);
        std::memcpy(c->diffuse, s->diffuse, 16);
        std::memcpy(c->specular, s->specular, 16);
        c->shininess = s->shininess;
        // Restored for shader materials alone, since Write changes this field only for them.
        if (Shader(source.flags)) c->modeOrLevel = s->modeOrLevel;
    }
    const auto* toStages = reinterpret_cast<const KoPtr32<uint8_t>*>(to + 24);
    const auto* fromStages = reinterpret_cast<const KoPtr32<uint8_t>*>(from + 24);
    if (toStages->word == fromStages->word || toStages->word == 0 || fromStages->word == 0) return;
    const uint32_t count = StageCount(source);
    for (uint32_t k = 0; k < count; ++k) {
        if (Shader(source.flags)) {
            auto* d = reinterpret_cast<XggldShaderStage*>(toStages->Get()) + k;
            const auto* s = reinterpret_cast<const XggldShaderStage*>(fromStages->Get()) + k;
            d->texture = s->texture;
            std::memcpy(d->offset, s->offset, 8);
            d->level = s->level;
        } else {
            auto* d = reinterpret_cast<XggldFixedStage*>(toStages->Get()) + k;
            const auto* s = reinterpret_cast<const XggldFixedStage*>(fromStages->Get()) + k;
            d->texture = s->texture;
            std::memcpy(d->offset, s->offset, 8);
            std::memcpy(d->envColor, s->envColor, 16);
        }
    }
}

// Stores one evaluated value in the private copy: i for whole-number targets, f for the others.
// Run ResetMaterial on the material first. Targets whose colour record or stages are still shared
// are dropped, because writing them would change the source model.
void Write(const XggldListEntry& copy, const XggldListEntry& source, const XggldChannel& c, const float* f, int32_t i) {
    auto* data = static_cast<uint8_t*>(copy.record.Get());
    const auto* from = static_cast<const uint8_t*>(source.record.Get());
    const uint32_t t = Target(c);
    if (t == kFlagsTarget) {
        std::memcpy(data + 4, &i, 4);
        return;
    }
    if (t & kStageTargets) {
        const auto* stages = reinterpret_cast<const KoPtr32<uint8_t>*>(data + 24);
        const auto* sourceStages = reinterpret_cast<const KoPtr32<uint8_t>*>(from + 24);
        if (stages->word == sourceStages->word || stages->word == 0 || StageOf(c) >= StageCount(source)) return;
        uint8_t* stage = stages->Get() + StageSize(source) * StageOf(c);
        const bool shader = Shader(source.flags);
        float* offset = shader ? reinterpret_cast<XggldShaderStage*>(stage)->offset
                               : reinterpret_cast<XggldFixedStage*>(stage)->offset;
        switch (t) {
            case 0x200000:
                // The value replaces the stage's second word bit for bit, in either layout.
                std::memcpy(stage + 4, &i, 4);
                return;
            case 0x400000:
                if (shader) {
                    reinterpret_cast<XggldShaderStage*>(stage)->level = f[0];
                } else {
                    auto* s = reinterpret_cast<XggldFixedStage*>(stage);
                    // A fixed stage takes the single value as an equal r, g and b; the fourth
                    // component keeps its reset value.
                    s->envColor[0] = s->envColor[1] = s->envColor[2] = f[0];
                }
                return;
            case 0x800000:
                offset[0] = f[0];
                return;
            case 0x1000000:
                offset[1] = f[0];
                return;
            case 0x1800000:
                offset[0] = f[0];
                offset[1] = f[1];
                return;
            default:
                return;
        }
    }
    const auto* color = reinterpret_cast<const KoPtr32<XggldColorRecord>*>(data + 8);
    const auto* sourceColor = reinterpret_cast<const KoPtr32<XggldColorRecord>*>(from + 8);
    if (color->word == sourceColor->word || color->word == 0) return;
    XggldColorRecord* r = color->Get();
    switch (t) {
        case 0x200:
        case 0x400:
        case 0x800:
            // Maps the target bit to a component: 0x200 gives 0, 0x400 gives 1, 0x800 gives 2.
            r->diffuse[t == 0x200 ? 0 : (t == 0x400 ? 1 : 2)] = f[0];
            return;
        case 0xE00:
            std::memcpy(r->diffuse, f, 12);
            return;
        case 0x1000:
            r->diffuse[3] = f[0];
            return;
        case 0x2000:
        case 0x4000:
        case 0x8000:
            r->specular[t == 0x2000 ? 0 : (t == 0x4000 ? 1 : 2)] = f[0];
            return;
        case 0xE000:
            std::memcpy(r->specular, f, 12);
            return;
        case 0x10000:
            if (Shader(source.flags)) {
                std::memcpy(&r->modeOrLevel, f, 4);
            } else {
                // Scales what is already in the copy, so it needs the reset beforehand: specular
                // 0.8 with a value of 0.5 gives 0.4, and without the reset the next frame would
                // give 0.2. Channels run in array order, so a specular channel placed later
                // overwrites the scaled value.
                for (int k = 0; k < 3; ++k) r->specular[k] *= f[0];
            }
            return;
        case 0x20000:
            // Turns a linear value into an exponent on a power-of-two scale: 0 gives 4, 0.5 gives
            // 128 and 1 gives 4096.
            r->shininess = std::exp2(10.0f * f[0] + 2.0f);
            return;
        case 0x40000:
        case 0x80000:
        case 0x100000:
            r->ambient[t == 0x40000 ? 0 : (t == 0x80000 ? 1 : 2)] = f[0];
            return;
        case 0x1C0000:
            std::memcpy(r->ambient, f, 12);
            return;
        default:
            return;
    }
}

}  // namespace

// Resets the private materials, maps the frame into the motion and then writes the channels in
// array order. The copy should come from xggldModelCopy with this source; parts it did not make
// private are skipped. A motion of another kind leaves the copy untouched.
void xggldModelApplyMaterialMotion(XggldModel* copy, const XggldModel* source, const XggldMotionData* motion,
                                   float frame) {
    if (!IsMaterialMotion(motion)) return;
    const XggldListEntry* copies = copy->materials.Get();
    const XggldListEntry* sources = source->materials.Get();
    // The smaller count keeps the index inside both tables, which are read side by side.
    const uint32_t count = source->materialCount < copy->materialCount ? source->materialCount : copy->materialCount;
    for (uint32_t m = 0; m < count; ++m) {
        if (copies[m].record.word == sources[m].record.word) continue;
        if (!Shader(sources[m].flags) && !Fixed(sources[m].flags)) continue;
        ResetMaterial(copies[m], sources[m]);
    }
    float local = 0;
    // The reset comes before this test on purpose: when the frame does not map into the motion,
    // the copy is left showing the source's values.
    if (!xggldMotionMapFrame(&local, motion->flags, motion->first, motion->last, frame)) return;
    const XggldChannel* channels = motion->channels.Get();
    for (uint32_t k = 0; k < motion->channelCount; ++k) {
        const XggldChannel& c = channels[k];
        const uint32_t m = MaterialOf(c);
        if (m >= count || copies[m].record.word == sources[m].record.word) continue;
        if (!Shader(sources[m].flags) && !Fixed(sources[m].flags)) continue;
        // The active window is measured in motion frames and includes both ends. Only then is the
        // frame mapped a second time, by the channel's own mode, into its key range.
        if (!(c.activeFirst <= local && local <= c.activeLast)) continue;
        float at = 0;
        if (!xggldMotionMapFrame(&at, c.mode, c.keyFirst, c.keyLast, local)) continue;
        float f[3] = {0, 0, 0};
        int32_t i = 0;
        if (Evaluate(c, at, f, &i)) Write(copies[m], sources[m], c, f, i);
    }
}

// Returns 0 when the motion is accepted and 1 after a message, the reverse of xggldLightCheckData.
// It looks at memory bounds only; material and stage numbers out of range are ignored later by
// AnimatedOf, Layout and the apply pass.
int32_t xggldCheckMaterialMotion(const XggldMotionData* motion, size_t size) {
    const auto* begin = reinterpret_cast<const uint8_t*>(motion);
    const auto* end = begin + size;
    auto inside = [&](const void* p, uint64_t n) {
        const auto* at = static_cast<const uint8_t*>(p);
        // Tests the start first, so end - at cannot be negative, and compares n with the bytes
        // left instead of forming at + n, which could wrap. The start must also be 4-byte aligned.
        return at >= begin && at <= end && (reinterpret_cast<uintptr_t>(at) & 3) == 0 &&
               n <= static_cast<uint64_t>(end - at);
    };
    auto refuse = [](const char* what) {
        KoPrintError("material motion: %s lies outside its chunk; refused.", what);
        return 1;
    };
    // The header has to pass before any of its fields is read.
    if (motion == nullptr || !inside(motion, sizeof(XggldMotionData))) return refuse("the header");
    // The channel word is read even when there are no channels.
    const XggldChannel* channels = motion->channels.Peek();
    if (channels != nullptr && !inside(channels, 0)) return refuse("the channel array");
    if (motion->channelCount == 0) return 0;
    // Bounds the count by the chunk size at 40 bytes per channel, before the loop indexes the
    // array.
    if (motion->channelCount > size / 40 || !inside(channels, 40ull * motion->channelCount)) {
        return refuse("the channel array");
    }
    for (uint32_t k = 0; k < motion->channelCount; ++k) {
        const XggldChannel& c = channels[k];
        // The product is formed in 64 bits: with 8-byte keys, a count of 0x20000000 would wrap to
        // 0 in 32 bits and pass.
        const uint64_t bytes = uint64_t{xggldMaterialKeyBytes(&c)} * c.keyCount;
        // A null key pointer is accepted when no key bytes would be read; a pointer that is set
        // must lie in the chunk even then.
        if ((bytes != 0 || c.keys) && !inside(c.keys.Peek(), bytes)) return refuse("a key array");
    }
    return 0;
}
