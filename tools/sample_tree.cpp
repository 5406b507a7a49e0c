#include "tools/sample_tree.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

bool ToolMakeSampleTree(const std::string& parent) {
    for (const char* sub : {"fs", "fs/test", "fs/sample", "nvram", "run"}) {
        std::error_code ec;
        fs::create_directories(fs::path(parent) / sub, ec);
        if (ec) {
            std::fprintf(stderr, "sample tree: cannot make %s/%s: %s\n", parent.c_str(), sub, ec.message().c_str());
            return false;
        }
    }
    return true;
}
