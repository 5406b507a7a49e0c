/*
 * Turns a region of a picture into text by running tesseract on an enlarged grey copy of it.
 * OcrRegion clips the region, picks the contrast, writes a PGM file, runs the program and reads
 * its result file back, so the picture passes through the test's temporary folder. On failure the
 * text output carries the reason instead. OcrNormalize is a separate step that callers apply
 * before comparing.
 */
#include "tests/support/ocr.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"

namespace testkit {

namespace {

int Grey(uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    // The weights add up to 1000, so the result stays within 0 to 255; 0xFFD000 gives 198.
    return (r * 299 + g * 587 + b * 114) / 1000;
}

}  // namespace

bool OcrRegion(const std::vector<uint32_t>& rgb, int imageWidth, int x, int y, int width, int height,
               const OcrOptions& options, std::string* text) {
    text->clear();
    const int imageHeight = imageWidth > 0 ? static_cast<int>(rgb.size()) / imageWidth : 0;
    const int left = std::max(x, 0), top = std::max(y, 0);
    // The right edge comes from the unclipped x, so x -20 with width 180 keeps columns 0 to 159
    // and does not slide the region along.
    const int right = std::min(x + width, imageWidth), bottom = std::min(y + height, imageHeight);
    if (right <= left || bottom <= top) {
        *text = "(empty region)";
        return false;
    }
    const int scale = std::clamp(options.scale, 1, 8);
    const int w = (right - left) * scale, h = (bottom - top) * scale;
    long sum = 0;
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col) sum += Grey(rgb[static_cast<size_t>(row * imageWidth + col)]);
    // Compares the region's mean grey with 128 without dividing: white words on black average
    // below it and are inverted. The sum covers source pixels, so the scale plays no part.
    const bool invert = sum < 128L * (right - left) * (bottom - top);

    // A white margin, as around text on paper: tesseract misses glyphs that
    // touch the picture's edge.
    const int pad = 8 * scale;
    std::string pgm = "P5\n" + std::to_string(w + 2 * pad) + " " + std::to_string(h + 2 * pad) + "\n255\n";
    const size_t head = pgm.size();
    // Filling with 255 first makes the margin white, and the loop below writes only inside it. A
    // 160x40 region at scale 3 becomes 480x120, or 528x168 with its 24-pixel margins.
    pgm.resize(head + static_cast<size_t>(w + 2 * pad) * static_cast<size_t>(h + 2 * pad), static_cast<char>(255));
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // Bilinear: small glyphs keep their shapes instead of growing
            // stairs.
            const float fx = std::clamp((static_cast<float>(px) + 0.5f) / static_cast<float>(scale) - 0.5f, 0.0f,
                                        static_cast<float>(right - left - 1));
            // Pixel centres are mapped back to source centres: at scale 3, py 0 gives -0.33,
            // clamped to 0, py 1 gives 0 and py 2 gives 0.33.
            const float fy = std::clamp((static_cast<float>(py) + 0.5f) / static_cast<float>(scale) - 0.5f, 0.0f,
                                        static_cast<float>(bottom - top - 1));
            const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            // At the last column or row the neighbour is the pixel itself, so blending reads
            // nothing from outside the region.
            const int x1 = std::min(x0 + 1, right - left - 1), y1 = std::min(y0 + 1, bottom - top - 1);
            const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
            const auto at = [&](int cx, int cy) {
                return static_cast<float>(Grey(rgb[static_cast<size_t>((top + cy) * imageWidth + left + cx)]));
            };
            int g = static_cast<int>((at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) +
                                     (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay + 0.5f);
            // A threshold overrides the contrast choice: bright pixels become black text whatever
            // the region's mean is.
            if (options.threshold > 0)
                g = g >= options.threshold ? 0 : 255;
            else if (invert)
                g = 255 - g;
            pgm[head + static_cast<size_t>((py + pad) * (w + 2 * pad) + px + pad)] = static_cast<char>(g);
        }

    // The process id separates test programs sharing the folder, and the counter separates calls
    // within one of them.
    static std::atomic<int> serial{0};
    const std::string base =
        std::string(TestTmpRoot()) + "/ocr-" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
    const std::string image = base + ".pgm", log = base + ".log", result = base + ".txt";
    if (!WriteFile(image, pgm)) {
        *text = "(cannot write " + image + ")";
        return false;
    }
    // tesseract takes an output base name and adds .txt itself, which is why the result is read
    // from base plus that ending.
    std::vector<std::string> args = {image, base, "--psm", std::to_string(options.pageMode)};
    if (!options.allowed.empty()) {
        args.push_back("-c");
        args.push_back("tessedit_char_whitelist=" + options.allowed);
    }
    // One thread: the tests run beside others on a shared machine.
    const int status = RunProgram("/usr/bin/tesseract", args, TestTmpRoot(), {"OMP_THREAD_LIMIT=1"}, log, 60000);
    // The text goes to its own file: tesseract's notes on standard error
    // are no part of it.
    std::string out, notes;
    const bool read = ReadFile(result, &out);
    ReadFile(log, &notes);
    // With the test folders kept, the picture stays for a look at it.
    if (!std::getenv("GAME_KEEP_TEST_DIRS")) std::remove(image.c_str());
    std::remove(log.c_str());
    std::remove(result.c_str());
    if (status != 0 || !read) {
        *text = "(tesseract failed: status " + std::to_string(status) + ") " + notes;
        return false;
    }
    *text = out;
    return true;
}

std::string OcrNormalize(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
            continue;
        }
        // A blank is written only once another character follows, which drops trailing white
        // space; leading white space is dropped because out is still empty. "  Credit\n 1/2 \n\n"
        // becomes "CREDIT 1/2".
        if (blank) out += ' ';
        blank = false;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace testkit
