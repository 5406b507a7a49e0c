#pragma once

#include <string>
#include <vector>

// Writer of "buffer.ini", the render-buffer file (the mirror of the
// game's reader in game/render/render_buffer.h): one block per buffer, a
// keyword line with the quoted id, then the optional lines, then "#end".

struct ToolBufferEntry {
    std::string keyword;  // "#texture", "#render_texture", "#framebuffer", "#shader"
    int id = 0;
    std::string name;   // "name" line when not empty
    std::string sizeW;  // "size_w" value ("%0.5", "&1.0", "256"); none when empty
    std::string sizeH;
    std::string vertex;    // "vertex" line
    std::string fragment;  // "pixel" line
};

std::string ToolBufferIni(const std::vector<ToolBufferEntry>& entries);

// The sample tree's file: two screen-sized render textures, a half-size
// texture and the copy program, whose shader pair it names.
std::vector<ToolBufferEntry> ToolSampleBufferEntries();
// The sample shader pair "buffer_copy.vert" and "buffer_copy.frag".
const std::string& ToolBufferCopyVertex();
const std::string& ToolBufferCopyFragment();
// "buffer.ini" into the run folder and the shader pair into the shader
// folder (both made when missing). False with a message on failure.
bool ToolWriteSampleBuffers(const std::string& runFolder, const std::string& shaderFolder);
