/*
 * Formats buffer entries as keyword blocks and writes a sample set of them to disk with the shader
 * pair it names. The sample list passes through the formatter and then the file helper, while the
 * shader texts go straight to the helper.
 */
#include "tools/buffer_ini_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code error;
    // The result is not checked: if the folder is still missing, the open below fails and that is
    // reported.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing before the test flushes the buffered bytes, so a late error such as a full disk is
    // seen too.
    out.close();
    if (!out) {
        std::fprintf(stderr, "buffer writer: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string ToolBufferIni(const std::vector<ToolBufferEntry>& entries) {
    std::string text;
    for (const ToolBufferEntry& e : entries) {
        // The sample entry with id 2 starts with #texture "2" and then name "half". Values are put
        // between the quotes unescaped, so they must contain no quote themselves.
        text += e.keyword + " \"" + std::to_string(e.id) + "\"\n";
        if (!e.name.empty()) text += "name \"" + e.name + "\"\n";
        if (!e.sizeW.empty()) text += "size_w \"" + e.sizeW + "\"\n";
        if (!e.sizeH.empty()) text += "size_h \"" + e.sizeH + "\"\n";
        if (!e.vertex.empty()) text += "vertex \"" + e.vertex + "\"\n";
        if (!e.fragment.empty()) text += "pixel \"" + e.fragment + "\"\n";
        text += "#end\n";
    }
    return text;
}

std::vector<ToolBufferEntry> ToolSampleBufferEntries() {
    std::vector<ToolBufferEntry> entries(4);
    entries[0] = {"#render_texture", 0, "screen", "%1.0", "%1.0", "", ""};
    entries[1] = {"#render_texture", 1, "screen2", "", "", "", ""};
    entries[2] = {"#texture", 2, "half", "%0.5", "%0.5", "", ""};
    // These two names must match the files that ToolWriteSampleBuffers writes.
    entries[3] = {"#shader", 3, "copy", "", "", "buffer_copy.vert", "buffer_copy.frag"};
    return entries;
}

const std::string& ToolBufferCopyVertex() {
    static const std::string text =
        "void main() {\n"
        "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
        "    gl_FrontColor = gl_Color;\n"
        "    gl_Position = ftransform();\n"
        "}\n";
    return text;
}

const std::string& ToolBufferCopyFragment() {
    static const std::string text =
        "uniform sampler2D source;\n"
        "void main() {\n"
        "    gl_FragColor = texture2D(source, gl_TexCoord[0].st) * gl_Color;\n"
        "}\n";
    return text;
}

bool ToolWriteSampleBuffers(const std::string& runFolder, const std::string& shaderFolder) {
    // The chain stops at the first failure, and files written before it stay on disk.
    return WriteText(fs::path(runFolder) / "buffer.ini", ToolBufferIni(ToolSampleBufferEntries())) &&
           WriteText(fs::path(shaderFolder) / "buffer_copy.vert", ToolBufferCopyVertex()) &&
           WriteText(fs::path(shaderFolder) / "buffer_copy.frag", ToolBufferCopyFragment());
}
