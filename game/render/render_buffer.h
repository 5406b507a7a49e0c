#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct XggldTexList;

// Render buffers from "buffer.ini": numbered textures and GL programs that
// scene files and effect modules find by number in the scene library's id
// table. Kinds 1 "#texture", 2 "#render_texture" and 3 "#framebuffer" are
// texture records (a texture list of one entry); kind 4 "#shader" is a GL
// program object.
//
// The file is text, read line by line (at most 1023 characters a line).
// Each line is matched from its first character against the keywords in
// this order, the first match applies: "#end", "#texture",
// "#render_texture", "#framebuffer", "#shader", "name", "color_format",
// "depth_format", "size_w", "size_h", "vertex", "flagment", "pixel", "fx".
// Every keyword but "#end" takes the text between the line's first two
// double quotes; a line without them is refused. Sizes starting "%" are
// factors of the second reference size, "&" of the first. Values carry
// over from one definition to the next; the file's start sets 256 x 256.
//
// Main thread; creating buffers needs the GL context and the scene library.

struct BufferDefinition {
    int32_t kind = 0;  // 0 none
    int32_t id = 0;
    int32_t width = 256;
    int32_t height = 256;
    std::string vertex;
    std::string fragment;
};

namespace Buffer {

// The definitions the file's "#end" lines create, in order (refused lines
// counted in *rejected when given; *unfinished, when given, tells whether
// the text ends inside a definition, as a file cut short does). Pure text
// work: no GL.
std::vector<BufferDefinition> Parse(const char* text, size_t size, int32_t w1, int32_t h1, int32_t w2, int32_t h2,
                                    int32_t* rejected = nullptr, bool* unfinished = nullptr);
// Reads the file by its plain name from the working directory and creates
// and registers every definition. A missing file prints "Buffer::Not Find
// Buffer Initialize file.\n" and creates nothing; refused lines or an
// unfinished last definition give one warning naming the file, and the
// whole definitions are still made.
void Initialize(const char* fileName, int32_t width, int32_t height);
// A record with one RGBA texture of the size ("Buffer::Create Texture\n").
XggldTexList* CreateTexture(int32_t width, int32_t height);
// A program from the two files of the scene library's shader directory;
// 0 when a file is missing or the pair does not compile or link.
uint32_t CreateShader(const char* vertexName, const char* fragmentName);
// The text between the first two double quotes; false without them.
bool GetQuoted(const char* line, std::string* out);
void DeleteTexture(XggldTexList* record);
// Deletes every buffer of ids 0 to 255 found in the id table and removes
// it there. Call it before the scene library stops.
void ReleaseAll();

}  // namespace Buffer
