// Fuzz target of the operator renderer's files: an arbitrary file is read as
// a TGA texture and as ".abc" glyph metrics; a loaded texture has the size
// it claims, and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "testmode/tcl_font_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return 0;
    const std::string path = std::string(folder) + "/font_files_fuzz." + std::to_string(getpid()) + ".bin";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        TCL_TEXTURE texture;
        if (TgaLoad(path.c_str(), &texture)) {
            if (texture.width <= 0 || texture.height <= 0 || !texture.pixels) std::abort();
            if (texture.bitsPerPixel != 24 && texture.bitsPerPixel != 32) std::abort();
            // Every pixel byte is readable.
            volatile uint8_t sum = 0;
            const size_t bytes = static_cast<size_t>(texture.width) * texture.height * (texture.bitsPerPixel / 8);
            for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + texture.pixels[i]);
        }
        TgaFree(&texture);
        TCL_GLYPH glyphs[kTclGlyphCount];
        if (!TclLoadGlyphMetrics(path.c_str(), glyphs)) std::abort();
    }
    unlink(path.c_str());
    return 0;
}
