#pragma once

#include <cstdint>
#include <vector>

#include "tools/nl_chunk_writer.h"

// Chunk writers of cameras, lights and their motions on the NL writer, the
// mirror of the back end's camera and light readers.
//   "NLCA"  type code, pointer to the parameters (right behind, 48 bytes for
//           codes 255 and 3135, else 56)
//   "NLLI"  kind, pointer to the parameter block (right behind; its size by
//           kind, the kind word repeated at its offset 0)
//   "NLMC", "NLML"  flags, start frame, end frame, channel count, pointer to
//           the channels (right behind the 20-byte header); each 40-byte
//           channel points to its keys, which follow all channels in
//           channel order
// All little-endian; the pointers are listed for relocation.

struct NlChannelSpec {
    uint32_t kind = 0;  // target bits (and key width bits)
    uint32_t mode = 0;  // interpolation kind and play mode
    float activeFirst = 0.0f;
    float activeLast = 0.0f;
    float keyFirst = 0.0f;
    float keyLast = 0.0f;
    uint32_t keyCount = 0;
    std::vector<uint8_t> keys;  // the key array in its layout
};

// Appends the chunk; returns its index, or -1 for a parameter block of the
// wrong size.
int NlAddCamera(NlChunkWriter* writer, uint32_t code, const std::vector<uint8_t>& params);
int NlAddLight(NlChunkWriter* writer, uint32_t kind, const std::vector<uint8_t>& params);
// tag "NLMC" or "NLML".
int NlAddMotion(NlChunkWriter* writer, const char* tag4, uint32_t flags, float startFrame, float endFrame,
                const std::vector<NlChannelSpec>& channels);

// Bytes of 32-bit values in order (floats by their bits).
class NlWords {
public:
    NlWords& F(float value);
    NlWords& I(int32_t value);
    NlWords& U(uint32_t value);
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// A camera file (NL file of an "NLCA" of code 255 and an "NLMC") whose
// camera looks from (0, 0, 10) at the origin with field of view `fov`, and
// whose motion moves the eye's x from 0 at frame 0 to `eyeX` at the end
// frame: a bank's camera motion ("HCAM" entry).
std::vector<uint8_t> NlSampleCameraMotion(float endFrame, float eyeX, int32_t fov = 0x2000);

// A free camera path: the eye and the target each move in a straight line
// from `from` at frame 0 to `to` at the end frame (one two-key channel a
// component), over a camera of field of view `fov`: a scene's camera motion
// ("HCAM" entry) that looks at something away from the origin.
struct NlCameraPose {
    float eye[3];
    float target[3];
};
std::vector<uint8_t> NlSampleCameraPath(float endFrame, const NlCameraPose& from, const NlCameraPose& to,
                                        int32_t fov = 0x2000);
