/*
 * Gives effects repeatable pseudo-random numbers from one fixed 256-entry table, along with range,
 * colour and angle helpers. An indexed lookup depends on its index alone, so the same index
 * repeats the same value. The sequential lookup moves a single file-wide cursor instead, so its
 * result depends on the calls made before it by every user.
 */
#include "effect/vq_util.h"

#include <cmath>

#include "graphics/scn_util.h"

namespace {

// The first sixteen values are the runtime's own; the rest one fixed order.
constexpr uint8_t kTable[256] = {
    6,   128, 80,  27,  174, 56,  0,   132, 28,  150, 163, 182, 148, 23,  60,  73,  4,   91,  2,   13,  14,  220,
    24,  11,  200, 41,  221, 18,  225, 49,  140, 36,  193, 164, 195, 113, 160, 64,  212, 38,  59,  153, 50,  244,
    76,  77,  15,  180, 19,  254, 68,  201, 196, 115, 42,  57,  206, 54,  100, 251, 166, 95,  90,  62,  143, 126,
    30,  114, 29,  102, 79,  249, 185, 224, 81,  107, 110, 133, 84,  82,  147, 106, 26,  86,  44,  152, 88,  112,
    130, 211, 71,  235, 53,  108, 242, 245, 34,  137, 46,  145, 234, 138, 52,  109, 204, 197, 149, 83,  85,  183,
    98,  131, 178, 177, 134, 116, 162, 139, 39,  118, 188, 146, 22,  136, 1,   169, 158, 198, 122, 121, 104, 213,
    248, 117, 217, 215, 157, 16,  216, 191, 78,  12,  37,  144, 141, 203, 89,  226, 171, 232, 65,  8,   33,  74,
    228, 31,  227, 173, 124, 35,  209, 10,  3,   187, 252, 167, 142, 250, 240, 229, 70,  176, 151, 241, 45,  119,
    7,   253, 129, 207, 32,  125, 243, 199, 190, 175, 161, 55,  230, 101, 61,  222, 179, 237, 123, 99,  92,  58,
    231, 247, 17,  170, 181, 255, 96,  184, 75,  155, 94,  67,  5,   127, 9,   159, 238, 25,  189, 194, 236, 69,
    21,  233, 219, 239, 214, 186, 218, 210, 20,  135, 208, 103, 223, 192, 156, 111, 165, 105, 154, 87,  246, 47,
    120, 168, 72,  93,  40,  172, 48,  97,  205, 202, 63,  43,  66,  51,
};

// Being 8 bits wide, the cursor wraps from 255 to 0 and can index the table without a mask.
uint8_t g_Cursor = 0;

}  // namespace

uint8_t VqTableRandomByte(uint32_t index) { return kTable[index & 255]; }

float VqTableRandom(uint32_t index) { return float(VqTableRandomByte(index)) / 256.0f; }

// The cursor moves before the read: the first call returns entry 1 (128 / 256 = 0.5), and entry 0
// is first reached on the 256th call.
float VqTableRandomNext() {
    ++g_Cursor;
    return float(kTable[g_Cursor]) / 256.0f;
}

float VqMapRange(float value, float minimum, float maximum, int32_t mode) {
    if (mode == 1) {
        if (value < minimum) return minimum;
        return value < maximum ? value : maximum;
    }
    if (mode == 2) {
        const float span = maximum - minimum;
        // An empty range has one value.
        if (!(span > 0.0f)) return minimum;
        // With a range of 0 to 10, 23 becomes 0 + fmod(23, 10) = 3, and -3 becomes 10 - fmod(3,
        // 10) = 7 on the next line.
        if (value > maximum) return minimum + std::fmod(value - minimum, span);
        if (value < minimum) return maximum - std::fmod(minimum - value, span);
        return value;
    }
    return value;
}

void VqClampColor(float* rgba) {
    for (int i = 0; i < 4; ++i) {
        if (rgba[i] < 0.0f) rgba[i] = 0.0f;
        if (rgba[i] > 1.0f) rgba[i] = 1.0f;
    }
}

void VqDirectionToAngles(int32_t* angles, float x, float y, float z) {
    // Only ratios of the components matter, so the direction need not have unit length.
    angles[1] = VqTruncate(std::atan2(x, z) * SCN_RAD_TO_ANGLE);
    angles[0] = VqTruncate(-std::atan2(y, std::sqrt(x * x + z * z)) * SCN_RAD_TO_ANGLE);
    angles[2] = 0;
}
