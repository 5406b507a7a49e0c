/*
 * Samples keyframed channels and works out how many bytes of keys each sampling reads. Every
 * evaluator has a size function that makes the same choices from mode and kind, and the two must
 * change together, or a chunk check would bound the wrong number of bytes. Evaluators trust the
 * key array they are given, so xggldValueCheckMotion has to run over a loaded motion first. It
 * goes from header to channel array to keys and learns each key array's size through a callback
 * that the camera or light code supplies.
 */
#include "graphics/xgld_anim_value.h"

#include "framework/ko_print.h"
#include "graphics/xgld_model_check.h"

namespace {

uint32_t Interp(const XggldChannel* channel) { return channel->mode & XGGLD_MODE_INTERP_MASK; }

// The key array is untyped, so the caller must name the key struct that fits both the
// interpolation and the kind bits; nothing here can detect a mismatch.
template <class Key>
const Key* Keys(const XggldChannel* channel) {
    return static_cast<const Key*>(channel->keys.Get());
}

// The count is widened before the multiplication. With 0x10000000 keys of 16 bytes the 64-bit
// product is 0x100000000, where 32 bits would wrap to 0 and let the array pass a bounds check.
uint64_t Bytes(const XggldChannel* channel, uint32_t keySize) {
    return keySize == 0 ? 0 : uint64_t{channel->keyCount} * keySize;
}

// Must pair interpolations with key structs exactly as xggldValueEvalFloat does. Linear and
// constant share one struct because they differ in how keys are blended, not in what is stored. An
// interpolation without an evaluator gives 0, as no key is read for it.
uint32_t FloatKeySize(const XggldChannel* channel) {
    switch (Interp(channel)) {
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

uint32_t IntKeySize(const XggldChannel* channel) {
    const uint32_t interp = Interp(channel);
    // Bit 0x8 is tested before 0x10 here and in xggldValueEvalInt, so a kind with both bits is
    // sized and read as 32-bit keys.
    if (channel->kind & 0x8) {
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
            case XGGLD_INTERP_CONSTANT:
                return sizeof(XggldKeyI1);
            case XGGLD_INTERP_BEZIER:
                return sizeof(XggldKeyIB);
            case XGGLD_INTERP_HERMITE:
                return sizeof(XggldKeyIH);
            default:
                return 0;
        }
    }
    // Bezier is absent from the 16-bit layout and therefore sizes to 0, in step with the
    // evaluator's refusal.
    if (channel->kind & 0x10) {
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
            case XGGLD_INTERP_CONSTANT:
                return sizeof(XggldKeyS1);
            case XGGLD_INTERP_HERMITE:
                return sizeof(XggldKeySH);
            default:
                return 0;
        }
    }
    return 0;
}

uint32_t Vec3KeySize(const XggldChannel* channel) {
    const uint32_t interp = Interp(channel);
    return interp == XGGLD_INTERP_LINEAR || interp == XGGLD_INTERP_CONSTANT ? sizeof(XggldKeyF3) : 0;
}

// With masks 0x100, 0x200 and 0x400 a kind of 0x700 passes, while 0x300 does not and is left to
// Component.
bool AllBits(uint32_t kind, uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t all = x | y | z;
    return (kind & all) == all;
}

// Index of the lowest of the three bits set in kind, or -1.
int Component(uint32_t kind, uint32_t x, uint32_t y, uint32_t z) {
    int best = -1;
    uint32_t bestBit = 0;
    const uint32_t bits[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const uint32_t bit = kind & bits[i];
        if (bit == 0) continue;
        // Isolates the lowest set bit, since adding 1 to the complement gives the two's complement
        // negative. Comparing these bits, not argument positions, decides the winner: kind 0x600
        // with masks 0x100, 0x200, 0x400 yields 0x200 and so index 1.
        const uint32_t lowest = bit & (~bit + 1);
        if (best < 0 || lowest < bestBit) {
            best = i;
            bestBit = lowest;
        }
    }
    return best;
}

}  // namespace

int xggldValueEvalFloat(const XggldChannel* channel, float frame, float* out) {
    const uint32_t count = channel->keyCount;
    switch (Interp(channel)) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyFloatLinear(Keys<XggldKeyF1>(channel), count, frame, out);
            return 1;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyFloatConstant(Keys<XggldKeyF1>(channel), count, frame, out);
            return 1;
        case XGGLD_INTERP_BEZIER:
            xggldKeyFloatBezier(Keys<XggldKeyFB>(channel), count, frame, out);
            return 1;
        case XGGLD_INTERP_HERMITE:
            xggldKeyFloatHermite(Keys<XggldKeyFH>(channel), count, frame, out);
            return 1;
        default:
            return 0;
    }
}

uint64_t xggldValueFloatKeyBytes(const XggldChannel* channel) { return Bytes(channel, FloatKeySize(channel)); }

int xggldValueEvalInt(const XggldChannel* channel, float frame, int32_t* out) {
    const uint32_t count = channel->keyCount;
    const uint32_t interp = Interp(channel);
    if (channel->kind & 0x8) {
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
                xggldKeyIntLinear(Keys<XggldKeyI1>(channel), count, frame, out);
                return 1;
            case XGGLD_INTERP_CONSTANT:
                xggldKeyIntConstant(Keys<XggldKeyI1>(channel), count, frame, out);
                return 1;
            case XGGLD_INTERP_BEZIER:
                xggldKeyIntBezier(Keys<XggldKeyIB>(channel), count, frame, out);
                return 1;
            case XGGLD_INTERP_HERMITE:
                xggldKeyIntHermite(Keys<XggldKeyIH>(channel), count, frame, out);
                return 1;
            default:
                return 0;
        }
    }
    if (channel->kind & 0x10) {
        // The 16-bit evaluators need an int16_t to write to. Going through this local also keeps
        // out untouched on the failure returns, and the later assignment widens with sign, so
        // stored bits 0xC000 arrive as -16384.
        int16_t value = 0;
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
                xggldKeyShortLinear(Keys<XggldKeyS1>(channel), count, frame, &value);
                break;
            case XGGLD_INTERP_CONSTANT:
                xggldKeyShortConstant(Keys<XggldKeyS1>(channel), count, frame, &value);
                break;
            case XGGLD_INTERP_HERMITE:
                xggldKeyShortHermite(Keys<XggldKeySH>(channel), count, frame, &value);
                break;
            default:
                return 0;
        }
        // Without keys there is no sampled value, so the zero in the local must not replace what
        // the caller already holds in out.
        if (count == 0) return 0;
        *out = value;
        return 1;
    }
    return 0;
}

uint64_t xggldValueIntKeyBytes(const XggldChannel* channel) { return Bytes(channel, IntKeySize(channel)); }

int xggldValueEvalVec3(const XggldChannel* channel, float frame, float* out) {
    switch (Interp(channel)) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyVec3Linear(Keys<XggldKeyF3>(channel), channel->keyCount, frame, out);
            return 1;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyVec3Constant(Keys<XggldKeyF3>(channel), channel->keyCount, frame, out);
            return 1;
        default:
            return 0;
    }
}

uint64_t xggldValueVec3KeyBytes(const XggldChannel* channel) { return Bytes(channel, Vec3KeySize(channel)); }

int xggldValueEvalComponents(const XggldChannel* channel, float frame, float* out, uint32_t xBit, uint32_t yBit,
                             uint32_t zBit) {
    // Three-float keys are used when all three bits are present. A kind with two of them, such as
    // 0x300, falls through to float keys and writes x alone; y keeps its earlier value.
    if (AllBits(channel->kind, xBit, yBit, zBit)) return xggldValueEvalVec3(channel, frame, out);
    const int component = Component(channel->kind, xBit, yBit, zBit);
    if (component < 0) return 0;
    return xggldValueEvalFloat(channel, frame, out + component);
}

uint64_t xggldValueComponentsKeyBytes(const XggldChannel* channel, uint32_t xBit, uint32_t yBit, uint32_t zBit) {
    // The same tests in the same order as xggldValueEvalComponents, since the choice between
    // three-float and float keys changes the size per key.
    if (AllBits(channel->kind, xBit, yBit, zBit)) return xggldValueVec3KeyBytes(channel);
    if (Component(channel->kind, xBit, yBit, zBit) < 0) return 0;
    return xggldValueFloatKeyBytes(channel);
}

int xggldValueEvalTranslation(const XggldChannel* channel, float frame, float* xyz) {
    return xggldValueEvalComponents(channel, frame, xyz, 0x100, 0x200, 0x400);
}

uint64_t xggldValueTranslationKeyBytes(const XggldChannel* channel) {
    return xggldValueComponentsKeyBytes(channel, 0x100, 0x200, 0x400);
}

uint64_t xggldValueRotationKeyBytes(const XggldChannel* channel) {
    // Camera and light rotations run on the node channels' evaluator, so
    // their keys are sized as the node check sizes them (quaternion and
    // Euler keys under the sphere interpolations included).
    XggldChannel rotation = *channel;
    // Works on a copy so the loaded record stays as it is. Dropping the other kind bits leaves
    // just what selects a rotation key's layout.
    rotation.kind &= XGGLD_CH_ROTATION_MASK | XGGLD_CH_KEY_SIZE_MASK;
    if (!(rotation.kind & XGGLD_CH_ROTATION_MASK)) return 0;
    return uint64_t{channel->keyCount} * xggldChannelKeyBytes(&rotation);
}

namespace {

// The order of the tests matters: hi - s cannot wrap once s <= hi is known, and comparing bytes
// with the room left avoids forming s + bytes, which could overflow. With 20 bytes left, 20 passes
// and 21 fails. An empty range exactly at end is accepted.
bool InsideBlock(const void* start, uint64_t bytes, const void* lower, const uint8_t* end) {
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(lower);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(end);
    return s % 4 == 0 && s >= lo && s <= hi && bytes <= hi - s;
}

// The shared layout of camera and light motion headers.
struct MotionHeader {
    uint32_t flags;
    float startFrame;
    float endFrame;
    uint32_t channelCount;
    KoPtr32<XggldChannel> channels;
};
// Four 4-byte fields and a 4-byte channel reference fill 20 bytes, which lets the header be laid
// directly over the chunk's bytes.
static_assert(sizeof(MotionHeader) == 20);

}  // namespace

int xggldValueCheckMotion(const void* header, const uint8_t* end, uint64_t (*keyBytes)(const XggldChannel*),
                          const char* what) {
    const auto* motion = static_cast<const MotionHeader*>(header);
    // Must come first, because the channel count and reference used below are read from this
    // header.
    if (!InsideBlock(motion, sizeof *motion, motion, end)) {
        KoPrintError("%s: header runs outside its chunk\n", what);
        return 0;
    }
    const XggldChannel* channels = motion->channels.Peek();
    // A zero count with a null reference passes. A zero count with a non-null one is still tested
    // for alignment and range. Passing motion as the lower limit also refuses arrays placed before
    // their header.
    if ((motion->channelCount != 0 || channels != nullptr) &&
        !InsideBlock(channels, uint64_t{motion->channelCount} * sizeof(XggldChannel), motion, end)) {
        KoPrintError("%s: %u channels run outside their chunk\n", what, motion->channelCount);
        return 0;
    }
    for (uint32_t c = 0; c < motion->channelCount; ++c) {
        // The callback reads the channel record, which is allowed only after the whole channel
        // array has been bounded above.
        const uint64_t bytes = keyBytes(&channels[c]);
        // A null reference with a non-zero size fails, since address 0 lies below the header. Null
        // with size 0 is fine, as for a channel that has no keys to read.
        if ((bytes != 0 || channels[c].keys) && !InsideBlock(channels[c].keys.Peek(), bytes, motion, end)) {
            KoPrintError("%s: keys of channel %u run outside their chunk\n", what, c);
            return 0;
        }
    }
    return 1;
}
