#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of ".sfd" movies (platform/sfd_movie.h): the container header, then
// an MPEG program stream made with FFmpeg's mpeg1video and mp2 encoders and
// its MPEG muxer.
//
// Picture: frame number n shows as eight large blocks across the upper three
// quarters (four columns, two rows; block i white when bit i of n is set,
// black otherwise) over a red band in the lower quarter. A test card (a
// `card` name given) keeps the number at the blocks' centres, as squares
// over colour bars, and writes the name and the running frame count in
// white on a dark blue band instead of the red one. Sound: a sine tone.

struct ToolMovieOptions {
    int32_t width = 320;  // multiples of 16 keep the blocks on macroblocks
    int32_t height = 240;
    int32_t frames = 30;  // at 30 frames a second
    bool audio = true;
    int32_t audioRate = 44100;
    int32_t audioChannels = 2;
    double toneHz = 1000.0;
    double toneAmplitude = 0.5;  // of full scale
    bool frameCount = true;      // false writes 0 (no count) in the header
    int32_t firstFrame = 0;      // number shown by the first frame
    std::string card;            // a test card of this name (empty: the plain blocks)
};

// The block grid of the picture: column and row of bit i.
constexpr int32_t kToolMovieBits = 8;
inline int32_t ToolMovieBitColumn(int32_t bit) { return bit % 4; }
inline int32_t ToolMovieBitRow(int32_t bit) { return bit / 4; }

// Encodes a movie. False, with a message on standard error, when an encoder
// or the muxer fails or the options are out of range.
bool ToolWriteMovie(const ToolMovieOptions& options, std::vector<uint8_t>* out);

// The frame number the blocks of a picture show, from the luminance of each
// block's centre (threshold at mid grey); lum(x, y) in picture pixels.
template <class Lum>
int32_t ToolMovieReadNumber(int32_t width, int32_t height, Lum lum) {
    int32_t n = 0;
    for (int32_t bit = 0; bit < kToolMovieBits; ++bit) {
        const int32_t x = (2 * ToolMovieBitColumn(bit) + 1) * width / 8;
        const int32_t y = (2 * ToolMovieBitRow(bit) + 1) * (height * 3 / 4) / 4;
        if (lum(x, y) > 128) n |= 1 << bit;
    }
    return n;
}

// The "YUVCompose" shader pair: YTexture, CrTexture and CbTexture (one
// component each) composed into RGB with the vertex colour.
const char* ToolYuvComposeVertexSource();
const char* ToolYuvComposeFragmentSource();
// Writes "YUVCompose.vert" and "YUVCompose.frag" into a folder (made when
// missing). False with a message on standard error when a file fails.
bool ToolWriteYuvComposeShader(const std::string& folder);

// The movie table's nine files, in table order.
extern const char* const kToolMovieFiles[9];
// The sample movies' lengths in frames, in table order: the attract's
// advertisements and demonstrations 15 s, the staff roll 20 s, the ranking's
// loops 10 s (the scenes run as long as their movie).
extern const int32_t kToolSampleMovieFrames[9];
// The sample movies: <fsFolder>/sofdec/ with the nine files (test cards
// with their file name, a running frame count and a tone each; a file whose
// header already has the card's size and length is kept, since encoding
// costs), and the "YUVCompose" pair in <fsFolder>/shader/.
bool ToolMakeSampleMovies(const std::string& fsFolder);
