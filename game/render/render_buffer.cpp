/*
 * Builds textures and shader programs from a text file of definitions and registers them by id in
 * the scene library's id table. Initialize reads the file, Parse turns its lines into definitions,
 * and CreateTexture or CreateShader makes the object for each one. An object the table refuses is
 * deleted at once, so the table holds the reference to what remains. ReleaseAll later walks the
 * ids and destroys what it finds. Creating and releasing both issue OpenGL calls and need a
 * current context.
 */
#include "game/render/render_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_base.h"
#include "scene/scn_system.h"

// GL last: it brings in the X11 headers.
#include "graphics/xg_gl.h"

namespace {

// The values index kKeywords, so both lists must keep the same order. kTexture to kShader must
// also stay 1 to 4, because ApplyLine stores them as the definition's kind and Initialize and
// ReleaseAll compare against those numbers.
enum Keyword {
    kEnd,
    kTexture,
    kRenderTexture,
    kFramebuffer,
    kShader,
    kName,
    kColorFormat,
    kDepthFormat,
    kSizeW,
    kSizeH,
    kVertex,
    kFlagment,
    kPixel,
    kFx,
    kKeywordCount
};

const char* const kKeywords[kKeywordCount] = {
    "#end",         "#texture", "#render_texture", "#framebuffer", "#shader",  "name",  "color_format",
    "depth_format", "size_w",   "size_h",          "vertex",       "flagment", "pixel", "fx"};

constexpr size_t kLineLimit = 1023;

// Reads leading decimal digits and ignores what follows them; text without a number gives 0.
int32_t ParseInt(const std::string& value) { return static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)); }

// A leading '%' multiplies the number by second and a leading '&' by first; anything else is a
// plain integer. "%0.5" with a second of 720 gives 360.
int32_t ParseSize(const std::string& value, int32_t first, int32_t second) {
    if (!value.empty() && (value[0] == '%' || value[0] == '&')) {
        const double factor = std::strtod(value.c_str() + 1, nullptr);
        const double product = factor * static_cast<double>(value[0] == '%' ? second : first);
        // Truncated toward zero; values outside the integer range are refused as 0.
        if (!(product > -2147483648.0 && product < 2147483648.0)) return 0;
        return static_cast<int32_t>(product);
    }
    return ParseInt(value);
}

// Returns the keyword the line matched, or -1 for none.
int ApplyLine(const std::string& line, BufferDefinition* current, std::vector<BufferDefinition>* out, int32_t w1,
              int32_t h1, int32_t w2, int32_t h2, int32_t* rejected) {
    int keyword = -1;
    for (int k = 0; k < kKeywordCount; ++k) {
        // Matches the start of the line only, so an indented keyword is not recognised, while
        // trailing text, such as the carriage return in "#end\r", does no harm. The first match in
        // table order wins.
        if (line.compare(0, std::strlen(kKeywords[k]), kKeywords[k]) == 0) {
            keyword = k;
            break;
        }
    }
    if (keyword < 0) return keyword;
    if (keyword == kEnd) {
        // A definition without a kind line is dropped. current is not cleared here, so a field the
        // next definition leaves out keeps its earlier value.
        if (current->kind != 0) out->push_back(*current);
        return keyword;
    }
    std::string value;
    // The line changes nothing but is counted, and its keyword is still returned, so Parse treats
    // a definition as open.
    if (!Buffer::GetQuoted(line.c_str(), &value)) {
        if (rejected != nullptr) ++*rejected;
        return keyword;
    }
    switch (keyword) {
        case kTexture:
        case kRenderTexture:
        case kFramebuffer:
        case kShader:
            current->kind = keyword;  // 1 to 4 in keyword order
            current->id = ParseInt(value);
            break;
        case kSizeW:
            current->width = ParseSize(value, w1, w2);
            break;
        case kSizeH:
            current->height = ParseSize(value, h1, h2);
            break;
        case kVertex:
            current->vertex = value;
            break;
        // Both keywords name the fragment shader file. fx below uses one file name for the vertex
        // and the fragment shader.
        case kFlagment:
        case kPixel:
            current->fragment = value;
            break;
        case kFx:
            current->vertex = value;
            current->fragment = value;
            break;
        // name, color_format and depth_format need a quoted value like the others, but the value
        // is not stored.
        default:
            break;
    }
    return keyword;
}

// Appends to out, so callers pass an empty string. An empty file counts as success; false means
// the file could not be opened.
bool ReadWhole(const std::string& path, std::string* out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out->append(chunk, n);
    std::fclose(file);
    return true;
}

// Compiles one shader object; false with the object deleted when it fails.
uint32_t CompileShader(uint32_t kind, const std::string& text, bool* ok) {
    // The object is returned whether or not it compiled, so the caller can read its log and has to
    // delete it in both cases.
    const GLhandleARB object = glCreateShaderObjectARB(kind);
    const GLcharARB* sources[1] = {text.c_str()};
    const GLint lengths[1] = {static_cast<GLint>(text.size())};
    glShaderSourceARB(object, 1, sources, lengths);
    glCompileShaderARB(object);
    GLint status = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    *ok = status != 0;
    return object;
}

}  // namespace

namespace Buffer {

// Takes the text between the first two double quotes, so size_w = "640" yields 640. An empty pair
// is accepted, and out stays untouched on failure.
bool GetQuoted(const char* line, std::string* out) {
    if (line == nullptr) return false;
    const char* first = std::strchr(line, '"');
    if (first == nullptr) return false;
    const char* second = std::strchr(first + 1, '"');
    if (second == nullptr) return false;
    out->assign(first + 1, second);
    return true;
}

// Splits the text into lines and feeds them to ApplyLine with one shared current definition. Whole
// definitions are returned even when other lines were rejected or the last one has no "#end"; both
// conditions are reported through the optional pointers.
std::vector<BufferDefinition> Parse(const char* text, size_t size, int32_t w1, int32_t h1, int32_t w2, int32_t h2,
                                    int32_t* rejected, bool* unfinished) {
    std::vector<BufferDefinition> out;
    BufferDefinition current;
    if (rejected != nullptr) *rejected = 0;
    bool open = false;  // a definition's lines seen since the last "#end"
    size_t position = 0;
    while (text != nullptr && position < size) {
        // One line, or the first 1023 characters of a longer one (the rest
        // is read as the next line).
        size_t end = position;
        while (end < size && end - position < kLineLimit && text[end] != '\n') ++end;
        const bool newline = end < size && text[end] == '\n';
        std::string line(text + position, end - position);
        // Text after a zero byte is not part of the line.
        line.resize(std::strlen(line.c_str()));
        const int keyword = ApplyLine(line, &current, &out, w1, h1, w2, h2, rejected);
        // Lines without a keyword, such as blank ones, leave the flag as it was.
        if (keyword >= 0) open = keyword != kEnd;
        // Steps over the newline if there was one. Otherwise at least one character was consumed,
        // so the loop moves forward and ends.
        position = newline ? end + 1 : end;
    }
    if (unfinished != nullptr) *unfinished = open;
    return out;
}

// Returns a one-entry texture list on the scene heap that owns a new RGBA texture, or null for a
// size of zero or less or when the heap is full. DeleteTexture releases both parts.
XggldTexList* CreateTexture(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    void* memory = scnHeapAlloc(xggldTexListSize(1), 0);
    if (memory == nullptr) return nullptr;
    XggldTexList* list = nullptr;
    xggldTexListInit(&list, 1, memory);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The null pointer reserves storage without filling it, so the contents are undefined until
    // something is drawn or copied in.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // OpenGL's default minifying filter expects mipmaps. With level 0 alone the texture would be
    // incomplete, so a filter without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    list->Entries()[0].name = name;
    KoPrintWarning("Buffer::Create Texture\n");
    return list;
}

// Deletes the texture names, then the list itself. Pass records from CreateTexture, since the
// memory goes back to the scene heap.
void DeleteTexture(XggldTexList* record) {
    if (record == nullptr) return;
    for (int32_t i = 0; i < record->count; ++i) {
        GLuint name = record->Entries()[i].name;
        if (name != 0) glDeleteTextures(1, &name);
    }
    scnHeapFree(record, 0);
}

// Reads, compiles and links a pair of files, and returns the program or 0 after a warning. The
// directory and file name are joined as they are, so the directory has to bring its own separator.
uint32_t CreateShader(const char* vertexName, const char* fragmentName) {
    const std::string dir = scnGetShaderDirectory();
    std::string vertex, fragment;
    const bool haveVertex = ReadWhole(dir + vertexName, &vertex);
    const bool haveFragment = ReadWhole(dir + fragmentName, &fragment);
    if (!haveFragment) {
        KoPrintWarning("Buffer::ShaderFile No Exist:%s.\n", fragmentName);
        return 0;
    }
    if (!haveVertex) {
        KoPrintWarning("Buffer::ShaderFile No Exist:%s.\n", vertexName);
        return 0;
    }
    bool vertexOk = false, fragmentOk = false;
    const uint32_t vs = CompileShader(GL_VERTEX_SHADER_ARB, vertex, &vertexOk);
    const uint32_t fs = CompileShader(GL_FRAGMENT_SHADER_ARB, fragment, &fragmentOk);
    if (!vertexOk) {
        char log[4096] = {};
        GLsizei length = 0;
        // The buffer starts zeroed and its last byte is kept out of the size passed, so the log
        // stays terminated.
        glGetInfoLogARB(vs, sizeof log - 1, &length, log);
        KoPrintWarning("%s\n", log);
    }
    if (vertexOk && fragmentOk) {
        const uint32_t program = glCreateProgramObjectARB();
        glAttachObjectARB(program, vs);
        glAttachObjectARB(program, fs);
        // Attached objects are only marked for deletion here. OpenGL frees them together with the
        // program, so deleting the program later, as after a failed link, is enough.
        glDeleteObjectARB(vs);
        glDeleteObjectARB(fs);
        glLinkProgramARB(program);
        GLint linked = 0;
        glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        if (linked != 0) {
            KoPrintWarning("Buffer::Create Shader \n");
            return program;
        }
        KoPrintWarning("Buffer::Shader Linker Faild.\n");
        glDeleteObjectARB(program);
        return 0;
    }
    // Neither object is used: both go.
    glDeleteObjectARB(vs);
    glDeleteObjectARB(fs);
    if (!fragmentOk) KoPrintWarning("Buffer::FShader Compile Faild.\n");
    KoPrintWarning("Buffer::Shader Compile Faild.\n");
    return 0;
}

void Initialize(const char* fileName, int32_t width, int32_t height) {
    std::string text;
    if (fileName == nullptr || !ReadWhole(fileName, &text)) {
        KoPrintWarning("Buffer::Not Find Buffer Initialize file.\n");
        return;
    }
    int32_t rejected = 0;
    bool unfinished = false;
    // The same size is passed for both pairs, so '%' and '&' give equal results for files read
    // here.
    const std::vector<BufferDefinition> definitions =
        Parse(text.data(), text.size(), width, height, width, height, &rejected, &unfinished);
    if (rejected != 0 || unfinished) {
        std::string reasons;
        if (rejected != 0) reasons = std::to_string(rejected) + " lines without a quoted value";
        if (unfinished) reasons += std::string(reasons.empty() ? "" : ", ") + "its last definition has no \"#end\"";
        KoPrintWarning("Buffer::%s does not parse (%s); only its whole definitions are made.\n", fileName,
                       reasons.c_str());
    }
    for (const BufferDefinition& d : definitions) {
        if (d.kind >= 1 && d.kind <= 3) {
            XggldTexList* record = CreateTexture(d.width, d.height);
            // A texture the id table refuses would be lost: it goes at once.
            if (record != nullptr && scnIdTableAdd(record, d.id, d.kind) == 0) DeleteTexture(record);
        } else if (d.kind == 4) {
            const uint32_t program = CreateShader(d.vertex.c_str(), d.fragment.c_str());
            // The program number itself travels in the table's pointer and must not be
            // dereferenced; ReleaseAll casts it back. A program of 0 means creation failed and is
            // not registered.
            if (program != 0 && scnIdTableAdd(reinterpret_cast<void*>(uintptr_t(program)), d.id, 4) == 0) {
                glDeleteObjectARB(program);
            }
        }
    }
}

// Covers ids 0 to 255 and destroys each object by its kind: texture lists for 1 to 3, programs for
// 4. The entry is removed after its object is gone, so a second call finds nothing left to delete
// twice.
void ReleaseAll() {
    for (int32_t id = 0; id < 256; ++id) {
        int32_t kind = 0;
        void* object = scnIdTableFind(id, &kind);
        if (object == nullptr) continue;
        if (kind >= 1 && kind <= 3) {
            DeleteTexture(static_cast<XggldTexList*>(object));
        } else if (kind == 4) {
            glDeleteObjectARB(static_cast<GLhandleARB>(reinterpret_cast<uintptr_t>(object)));
        }
        scnIdTableRemove(id);
    }
}

}  // namespace Buffer
