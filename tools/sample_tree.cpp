#include "tools/sample_tree.h"

#include <cstdio>
#include <filesystem>

#include "tools/std_shader_writer.h"

namespace fs = std::filesystem;

bool ToolMakeSampleTree(const std::string& parent) {
    for (const char* sub : {"fs", "fs/test", "nvram", "run"}) {
        std::error_code ec;
        fs::create_directories(fs::path(parent) / sub, ec);
        if (ec) {
            std::fprintf(stderr, "sample tree: cannot make %s/%s: %s\n", parent.c_str(), sub, ec.message().c_str());
            return false;
        }
    }
    // The standard shader's sources beside the data the game reads.
    return ToolWriteStdShader((fs::path(parent) / "fs" / "shader").string());
}
