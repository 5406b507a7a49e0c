#include "tools/sample_tree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/buffer_ini_writer.h"
#include "tools/chunk_file_writer.h"
#include "tools/install_volume_writer.h"
#include "tools/os_fixture_writer.h"
#include "tools/dds_writer.h"
#include "tools/sample_placements.h"
#include "tools/post_effect_shader_writer.h"
#include "tools/std_shader_writer.h"
#include "tools/tga_writer.h"
#include "tools/xgld_sample_model.h"

namespace fs = std::filesystem;

namespace {

// Writes the file unless it exists.
bool WriteNew(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "sample tree: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ToolMakeSampleTree(const std::string& parent) {
    for (const char* sub : {"fs", "fs/test", "fs/model", "nvram", "run"}) {
        std::error_code ec;
        fs::create_directories(fs::path(parent) / sub, ec);
        if (ec) {
            std::fprintf(stderr, "sample tree: cannot make %s/%s: %s\n", parent.c_str(), sub, ec.message().c_str());
            return false;
        }
    }
    // The box figure, its motion (NL files) and its checker texture.
    const fs::path models = fs::path(parent) / "fs/model";
    if (!WriteNew(fs::path(parent) / TOOL_SAMPLE_CHECKER_PATH, ToolSampleCheckerTexture())) return false;
    if (!WriteNew(models / "box_figure.nl", XggldWriteModelFile(XggldMakeBoxFigure()))) return false;
    if (!WriteNew(models / "box_figure_motion.nl", XggldWriteMotionFile(XggldMakeBoxFigureMotion()))) return false;
    // The stage placement files the play scenes name, as static models.
    if (!ToolMakeSampleMxe((fs::path(parent) / "fs").string())) return false;
    // The standard shader's and the post effects' sources beside the data
    // the game reads; the render buffers in the run folder, with the shader
    // pair they name.
    const std::string shaders = (fs::path(parent) / "fs" / "shader").string();
    return ToolWriteStdShader(shaders) && ToolWritePostEffectShaders(shaders) &&
           ToolWriteSampleBuffers((fs::path(parent) / "run").string(), shaders);
}

bool ToolMakeSampleSystemTree(const std::string& parent) {
    const std::string root = parent + "/sysroot";
    ToolOsFixture fixture;
    fixture.route = ToolRouteTable({{"eth0", ToolIpv4(192, 168, 0, 0), 0, 1, ToolIpv4(255, 255, 255, 0)},
                                    {"eth0", 0, ToolIpv4(192, 168, 0, 1), 3, 0}});
    fixture.resolver = "nameserver 192.168.0.1\n";
    if (!ToolWriteOsFixture(root, fixture)) return false;
    // The names GAME COST SETTING shows for COST1 to COST4, by what the game
    // charges for them: COST1 is the whole price of versus and COST2 its
    // continue, COST3 the price of story and COST4 its continue.
    const std::vector<std::string> costs = {"VERSUS", "VERSUS CONTINUE", "STORY", "STORY CONTINUE", "", "", "", ""};
    if (!ToolWriteChunkFile(root + "/tmp/dizereve/dizereve", {{"GBID", ToolMakeGbid("SAMPLE GAME", costs)}})) {
        return false;
    }
    // The test program's font (cells of 16 x 32, the 1280 x 768 screen's),
    // its logo and, beside the game's data, its gun cursor.
    const std::string boot = root + "/usr/lib/boot/";
    if (!ToolWriteBinaryFile(boot + "TAMO_KakuGothic-DB-Roman_12.tga", ToolTgaBytes(ToolSampleFontImage(16, 32))) ||
        !ToolWriteBinaryFile(boot + "TAMO_KakuGothic-DB-Roman_12.abc", ToolAbcBytes(ToolSampleFontGlyphs())) ||
        !ToolWriteBinaryFile(boot + "logo.tga", ToolTgaBytes(ToolSampleLogoImage())) ||
        !ToolWriteBinaryFile(parent + "/fs/texture/cursor.tga", ToolTgaBytes(ToolSampleCursorImage()))) {
        return false;
    }
    return ToolWriteSampleInstallVolume(parent + "/nvram/install.img");
}
