#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Reading a picture's words back, as a person would: the region is handed to
// the `tesseract` program (Debian tesseract-ocr) and its text returned, so a
// test can prove that a screen reads, not only that it has the right colours.
struct OcrOptions {
    // Nearest-pixel enlargement first: tesseract reads text under about
    // twenty pixels poorly.
    int scale = 3;
    // tesseract's page segmentation: 6 a block of lines, 7 one line, 11
    // scattered words.
    int pageMode = 6;
    // Only these characters may be read (empty: any).
    std::string allowed;
    // Above 0: the pixels at least this bright (grey 0-255) are the text and
    // everything else ground, so that outlined glyphs on a mottled ground
    // go out as plain black on white.
    int threshold = 0;
};

// A region (x, y, width x height; clipped to the image) of an image of
// `imageWidth` pixels a row, each 0xRRGGBB (the form CabinetInput::Snapshot
// gives; the top byte is ignored). The region goes out as grey, turned dark
// on light when it is mostly dark (or cut at the threshold). False (with the reason in *text) when
// tesseract cannot be run or the region is empty.
bool OcrRegion(const std::vector<uint32_t>& rgb, int imageWidth, int x, int y, int width, int height,
               const OcrOptions& options, std::string* text);

// Text as tests compare it: upper case, every run of white space one
// blank, none at either end.
std::string OcrNormalize(const std::string& text);

}  // namespace testkit
