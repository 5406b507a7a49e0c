// The sample OS tree and install volume read back through the board
// library's own readers, and the sample board.def names the tree's root.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/am_chunk_data.h"
#include "board/am_disk.h"
#include "board/am_osinfo.h"
#include "game/app_board_settings.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"
#include "testmode/tcl_font_files.h"
#include "tests/support/temp_dirs.h"
#include "tools/board_def_writer.h"
#include "tools/os_fixture_writer.h"
#include "tools/sample_tree.h"
#include "tools/text_raster.h"
#include "tools/tga_writer.h"

namespace {

// Stands in for running a program: only lspci with somewhere to put its output is answered, with
// the fixture's listing and 0, and everything else gets -1. The argument list must not be empty,
// since its first entry is read unchecked.
int AnswerLspci(void*, const std::vector<std::string>& argv, std::string* output) {
    if (argv[0] != "lspci" || !output) return -1;
    *output = ToolOsFixture{}.lspci;
    return 0;
}

TEST(SampleSystemTreeTest, TheBoardLibraryReadsTheSampleTree) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleSystemTree(dirs.Base()));
    // The root and the program hook outlive this scope, so both are set just before the board
    // calls and put back right after them. The results wait in locals, and no assertion can leave
    // the test while the overrides are in force.
    PlatformSetSystemRoot(dirs.Base() + "/sysroot");
    PlatformSetProgramHook(AnswerLspci, nullptr);

    char gbid[512];
    // Passed by address: the call sees the room in the buffer, and the value afterwards must still
    // be the full 512 bytes.
    uint32_t size = sizeof gbid;
    const int chunk = amChunkDataGet("/tmp/dizereve/dizereve", "GBID", gbid, &size);
    AmOsinfoSystemInfo info{};
    const int infoResult = amOsinfoGetSystemInfo(&info);
    const int cpu = amOsinfoGetCpuType();
    PlatformSetProgramHook(nullptr, nullptr);
    PlatformSetSystemRoot("/");

    EXPECT_EQ(chunk, 0);
    EXPECT_EQ(size, 512u);
    EXPECT_STREQ(gbid + 96, "SAMPLE GAME");
    // The cost names say which mode each cost prices.
    EXPECT_STREQ(gbid + 256, "VERSUS");
    // Cost names lie 32 bytes apart from offset 256, so entry 2 is at 320, entry 3 at 352 and the
    // empty entry 4 at 384.
    EXPECT_STREQ(gbid + 256 + 2 * 32, "STORY");
    EXPECT_STREQ(gbid + 256 + 3 * 32, "STORY CONTINUE");
    EXPECT_STREQ(gbid + 256 + 4 * 32, "");
    // Success is 1 for this call, while the chunk and disk calls here report it as 0.
    EXPECT_EQ(infoResult, 1);
    EXPECT_STREQ(info.bootVersion, "1.02(BUILD 0003)");
    // The graphics card's field of the PCI listing names the card by its id.
    EXPECT_STREQ(info.graphicsCard, "10de:0141");
    EXPECT_EQ(cpu, 1);

    auto volume = std::make_unique<AmDiskVolume>();
    amDiskVolumeInit(volume.get());
    // Asserted, not just expected: the search and the checks below need the volume initialised and
    // then opened.
    ASSERT_EQ(amDiskSrcVolumeOpen(volume.get(), (dirs.Nvram() + "/install.img").c_str()), 0);
    EXPECT_EQ(amDiskVolumeSearch(volume.get(), 0), 0);
    EXPECT_EQ(volume->imageCount, 2);
    EXPECT_EQ(volume->skipCount, 1);
    for (int i = 0; i < volume->imageCount; ++i) {
        EXPECT_EQ(amDiskVolumeCheckDisk(volume.get(), i), 0);
        // Once an image has been checked, it must have no segments left to do.
        EXPECT_EQ(volume->images[i].segmentsToDo, 0u) << i;
    }
    amDiskDstVolumeClose(volume.get());
}

TEST(SampleSystemTreeTest, TheTestProgramReadsItsFontLogoAndCursor) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleSystemTree(dirs.Base()));
    const std::string boot = dirs.Base() + "/sysroot/usr/lib/boot/";
    struct Case {
        std::string path;
        int32_t width, height, bits;
        // A pixel (x, y) and its red, green, blue and alpha (alpha only with 32 bits).
        int32_t x, y;
        // Holds bits / 8 values, three for a 24-bit picture, because the comparison below also
        // compares lengths.
        std::vector<uint8_t> pixel;
    } cases[] = {
        {boot + "TAMO_KakuGothic-DB-Roman_12.tga", 256, 256, 32, 0, 0, {255, 255, 255, 0}},
        {boot + "logo.tga", 256, 64, 24, 100, 10, {40, 40, 255}},
        {boot + "logo.tga", 256, 64, 24, 0, 0, {32, 32, 32}},
        {dirs.Base() + "/fs/texture/cursor.tga", 32, 32, 32, 16, 16, {255, 0, 0, 255}},
        {dirs.Base() + "/fs/texture/cursor.tga", 32, 32, 32, 0, 0, {0, 0, 0, 0}},
        {dirs.Base() + "/fs/texture/cursor.tga", 32, 32, 32, 16, 2, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        TCL_TEXTURE texture;
        ASSERT_TRUE(TgaLoad(c.path.c_str(), &texture)) << c.path;
        EXPECT_EQ(texture.width, c.width) << c.path;
        EXPECT_EQ(texture.height, c.height) << c.path;
        EXPECT_EQ(texture.bitsPerPixel, c.bits) << c.path;
        const size_t bytes = static_cast<size_t>(c.bits / 8);
        // Pixels are stored row by row: (100, 10) of the 256-wide, 24-bit logo starts at byte (10
        // * 256 + 100) * 3 = 7980. The expected bytes run red first, although a TGA file stores
        // blue first.
        const uint8_t* p = texture.pixels + (static_cast<size_t>(c.y) * texture.width + c.x) * bytes;
        EXPECT_EQ(std::vector<uint8_t>(p, p + bytes), c.pixel) << c.path << " " << c.x << "," << c.y;
        TgaFree(&texture);
    }
    // Entry 0 is code 32, so 'A' is entry 33, which is 2 * 16 + 1. Its left and top are fractions
    // of the whole texture, not pixels.
    TCL_GLYPH glyphs[kTclGlyphCount];
    ASSERT_TRUE(TclLoadGlyphMetrics((boot + "TAMO_KakuGothic-DB-Roman_12.abc").c_str(), glyphs));
    // 'A' is code 65: column 1, row 2 of the 16 x 8 cells.
    EXPECT_FLOAT_EQ(glyphs[65 - 32].left, 1 / 16.0f);
    EXPECT_FLOAT_EQ(glyphs[65 - 32].top, 2 / 8.0f);
    EXPECT_EQ(glyphs[65 - 32].b, 1);
}

// The test program draws each code in one screen cell: every printable
// letter must be inked inside its cell with a clear column on both sides (so
// neighbours never run together), no two letters alike, and the codes
// without a letter blank.
TEST(SampleSystemTreeTest, TheTestFontHoldsOneLegibleLetterACell) {
    ASSERT_TRUE(ToolTextFontAvailable());
    constexpr int kW = 16, kH = 32;
    const ToolTgaImage image = ToolSampleFontImage(kW, kH);
    ASSERT_EQ(image.width, 16 * kW);
    ASSERT_EQ(image.height, 8 * kH);
    std::map<std::vector<uint8_t>, int> seen;
    // The 128 codes from 32 to 159 fill the 16 x 8 grid exactly.
    for (int code = 32; code < 160; ++code) {
        std::vector<uint8_t> cell;
        int inked = 0, edge = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // For 'A' in 16 x 32 cells this gives px = 16 + x and py = 64 + y.
                const int px = (code - 32) % 16 * kW + x, py = (code - 32) / 16 * kH + y;
                const uint8_t alpha = image.pixels[(static_cast<size_t>(py) * image.width + px) * 4 + 3];
                EXPECT_EQ(alpha, ToolSampleFontCoverage(code, x, y, kW, kH));
                cell.push_back(alpha);
                // Ink needs more than half coverage, but even the faintest alpha in the first or
                // last column counts as touching the edge.
                if (alpha > 128) ++inked;
                if (alpha > 0 && (x == 0 || x == kW - 1)) ++edge;
            }
        }
        // Blank codes skip the rest, as their identical cells would fail the uniqueness test.
        if (code == 32 || code >= 127) {
            EXPECT_EQ(inked, 0) << "code " << code;
            continue;
        }
        // Small marks need at least 3 inked pixels, other letters at least 7.
        EXPECT_GT(inked, code == '.' || code == '\'' || code == '`' || code == ',' ? 2 : 6) << "code " << code;
        EXPECT_EQ(edge, 0) << "code " << code;
        // The whole cell's alpha is the key, so a failed insert leaves the iterator on the earlier
        // code with the same picture.
        const auto [it, fresh] = seen.emplace(cell, code);
        EXPECT_TRUE(fresh) << "code " << code << " draws as code " << it->second;
    }
}

TEST(SampleSystemTreeTest, TheSampleBoardDefNamesTheRootAndTheInstallVolume) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Nvram() + "/board.def";
    ASSERT_TRUE(ToolWriteSampleBoardDef(path, dirs.Base() + "/sysroot"));
    PlatformBoardSettings settings;
    EXPECT_TRUE(AppReadBoardSettings(path.c_str(), &settings));
    EXPECT_EQ(settings.systemRoot, dirs.Base() + "/sysroot");
    // The writer is given no install path, so this relative one is the same whatever the temporary
    // directory.
    EXPECT_EQ(settings.installVolume, "../nvram/install.img");
}

}  // namespace
