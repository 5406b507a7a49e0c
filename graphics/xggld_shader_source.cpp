// Define blocks of the standard shader's variants and the GLSL compile pass.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xggld_shader.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Four positions inside one buffer supplied by the caller: vertex define area, vertex text,
// fragment define area, fragment text. Nothing here owns memory, so the buffer must outlive the
// pointers.
struct Sources {
    char* vertexBuffer = nullptr;
    char* vertexSource = nullptr;
    char* fragmentBuffer = nullptr;
    char* fragmentSource = nullptr;
};
// Sources set in advance; while present, they take precedence over those passed to a compile call.
Sources g_Stored;
// Both are non-null only while a compile pass is running, so code called from within it can ask
// for the text being compiled.
const char* g_CurrentVertex = nullptr;
const char* g_CurrentFragment = nullptr;

const char* const kProf = "XGGLD_PROF_";
const char* const kOpt = "XGGLD_OPT_";

// Bounded row writer: stops (and remembers it) when a row would not fit.
struct RowWriter {
    // Points at the terminator of the text so far, where the next row begins.
    char* at;
    const char* end;
    bool command;
    bool overflow = false;

    // Writes one row and advances only if the row and its terminator fit. After the first failure
    // every later row is dropped, so a short row cannot slip in behind a missing one.
    void Put(const char* prefix, const char* name, int32_t value, bool signedForm) {
        if (overflow) return;
        const size_t room = size_t(end - at);
        int n;
        // The signed form keeps a blank where a minus would go: 3 prints as "( 3)" and -1 as
        // "(-1)". To the preprocessor the spacing makes no difference.
        if (command)
            n = std::snprintf(at, room, "-D%s%s=%d ", prefix, name, int(value));
        else if (signedForm)
            n = std::snprintf(at, room, "#define %s%s (% d)\n", prefix, name, int(value));
        else
            n = std::snprintf(at, room, "#define %s%s (%d)\n", prefix, name, int(value));
        // snprintf returns the length it needed without the terminator, so n equal to room already
        // means the row was cut.
        if (n < 0 || size_t(n) >= room) {
            overflow = true;
            return;
        }
        at += n;
    }
    void Plain(const char* prefix, const char* name, int32_t value) { Put(prefix, name, value, false); }
    void Signed(const char* prefix, const char* name, int32_t value) { Put(prefix, name, value, true); }
};

// The buffer must hold at least xggldShaderSourceBufferSize bytes for the same lengths. Lengths
// exclude the terminators, which are added here, so the inputs need not be null-terminated.
void LayOut(Sources* s, char* buffer, const char* vertexSource, const char* fragmentSource, uint32_t vertexLength,
            uint32_t fragmentLength) {
    // The define area sits directly before its source. xggldShaderDefines fills it without a null,
    // so a string read from vertexBuffer runs through the defines into the shader text.
    s->vertexBuffer = buffer;
    s->vertexSource = buffer + XGGLD_DEFINE_AREA_SIZE;
    std::memcpy(s->vertexSource, vertexSource, vertexLength);
    s->vertexSource[vertexLength] = 0;
    s->fragmentBuffer = s->vertexSource + vertexLength + 1;
    s->fragmentSource = s->fragmentBuffer + XGGLD_DEFINE_AREA_SIZE;
    std::memcpy(s->fragmentSource, fragmentSource, fragmentLength);
    s->fragmentSource[fragmentLength] = 0;
}

void PrintInfoLog(GLhandleARB object) {
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // The extra zeroed byte keeps the log terminated even when it is empty.
    std::vector<char> log(size_t(length > 0 ? length : 0) + 1, 0);
    if (length > 0) glGetInfoLogARB(object, length, nullptr, log.data());
    KoPutDebugString(log.data());
    KoPutDebugString("\n");
}

// Null lengths tell GL that the text is null-terminated. The handle is returned whether or not
// compilation worked; the caller checks the status.
GLhandleARB CompileShader(GLenum type, const char* text) {
    const GLhandleARB shader = glCreateShaderObjectARB(type);
    const GLcharARB* strings[] = {text};
    glShaderSourceARB(shader, 1, strings, nullptr);
    glCompileShaderARB(shader);
    return shader;
}

GLint ObjectStatus(GLhandleARB object, GLenum which) {
    // Starting from 0 means a query that writes nothing reads as a failure.
    GLint status = 0;
    glGetObjectParameterivARB(object, which, &status);
    return status;
}

// Builds the program of the features; 0 with the program, or -1/-2/-3
// (nothing left behind; the log printed).
int32_t BuildProgram(const Sources& s, uint32_t* programOut) {
    const GLhandleARB program = glCreateProgramObjectARB();
    // Table order is compile order: entry 0 takes the vertex text and entry 1 the fragment text,
    // and the code is what BuildProgram returns when that stage fails.
    static const struct {
        GLenum type;
        int32_t code;
        const char* message;
    } kStages[] = {{GL_VERTEX_SHADER_ARB, -1, "Compile error in vertex shader.\n"},
                   {GL_FRAGMENT_SHADER_ARB, -2, "Compile error in fragment shader.\n"}};
    for (int i = 0; i < 2; ++i) {
        const GLhandleARB shader = CompileShader(kStages[i].type, i == 0 ? s.vertexBuffer : s.fragmentBuffer);
        if (ObjectStatus(shader, GL_OBJECT_COMPILE_STATUS_ARB) == 0) {
            KoPrintError("%s", kStages[i].message);
            PrintInfoLog(shader);
            glDeleteObjectARB(shader);
            // If the fragment stage fails, the vertex shader is already attached and flagged for
            // deletion, so deleting the program frees it as well.
            glDeleteObjectARB(program);
            return kStages[i].code;
        }
        glAttachObjectARB(program, shader);
        // Flagged for deletion: freed with the program.
        glDeleteObjectARB(shader);
    }
    // Attribute locations take effect at link time, so this has to come before glLinkProgramARB.
    xggldShaderBindAttributes(uint32_t(program));
    glLinkProgramARB(program);
    if (ObjectStatus(program, GL_OBJECT_LINK_STATUS_ARB) == 0) {
        KoPrintError("Link error in shader program.\n");
        PrintInfoLog(program);
        glDeleteObjectARB(program);
        return -3;
    }
    *programOut = uint32_t(program);
    return 0;
}

// The nearest built variant with fewer shadow maps, then without
// per-fragment lights; null when none is built.
XggldShaderProgram* FindFallback(const XggldShaderFeatures& failing) {
    // Works on a copy that is simplified before each lookup, so the failing key itself is not
    // tried. With two per-fragment parallel lights and one shadow map it tries two lights without
    // shadow, then no per-fragment lights, then gives up. Each turn lowers something, so the loop
    // ends.
    XggldShaderFeatures f = failing;
    for (;;) {
        if (f.field[XGGLD_SF_FRAG_PARALLEL] != 0 || f.field[XGGLD_SF_FRAG_POINT] != 0) {
            if (f.field[XGGLD_SF_SHADOW] > 0) {
                --f.field[XGGLD_SF_SHADOW];
            } else {
                f.field[XGGLD_SF_FRAG_PARALLEL] = 0;
                f.field[XGGLD_SF_FRAG_POINT] = 0;
            }
        } else if (f.field[XGGLD_SF_SHADOW] > 0) {
            --f.field[XGGLD_SF_SHADOW];
        } else {
            return nullptr;
        }
        const XggldShaderKey key = xggldShaderKeyFromFeatures(&f);
        XggldShaderProgram* hit = xggldFindShaderProgram(&key);
        // Only a GLSL record will do, because the caller reuses its program handle; a pending one
        // has none to share.
        if (hit != nullptr && hit->kind == XGGLD_PROGRAM_GLSL) return hit;
    }
}

}  // namespace

// Two define areas, both texts and one terminator for each. Lengths of 1000 and 2000 need 3002
// bytes plus the two areas.
uint32_t xggldShaderSourceBufferSize(uint32_t vertexLength, uint32_t fragmentLength) {
    return vertexLength + fragmentLength + 2 * XGGLD_DEFINE_AREA_SIZE + 2;
}

// Copies both texts into the buffer and keeps pointers to it, so the originals may go afterwards
// but the buffer must stay until the sources are cleared or replaced. A null argument clears them.
void xggldShaderSetSources(char* buffer, const char* vertexSource, const char* fragmentSource, uint32_t vertexLength,
                           uint32_t fragmentLength) {
    if (buffer == nullptr || vertexSource == nullptr || fragmentSource == nullptr) {
        xggldShaderClearSources();
        return;
    }
    LayOut(&g_Stored, buffer, vertexSource, fragmentSource, vertexLength, fragmentLength);
}

// Forgets the pointers without freeing the buffer, which belongs to the caller.
void xggldShaderClearSources() { g_Stored = Sources{}; }
int32_t xggldShaderHasSources() { return g_Stored.vertexBuffer != nullptr ? 1 : 0; }
// The text starts with the define area, which each compile pass from the stored sources rewrites
// for every variant.
const char* xggldShaderStoredVertexBuffer() { return g_Stored.vertexBuffer; }
const char* xggldShaderStoredFragmentBuffer() { return g_Stored.fragmentBuffer; }

// Writes the configuration and feature rows as #define lines or, in command form, as -D options.
// Returns the position of the terminator, so a caller can go on appending there, or null if the
// text did not fit.
char* xggldAppendShaderDefines(char* text, const char* end, const XggldShaderFeatures* features, int32_t commandForm) {
    if (text == nullptr || end <= text) return nullptr;
    *text = 0;
    const XggldShaderConfig& c = *xggldShaderGetConfig();
    const int32_t* f = features->field;
    RowWriter w{text, end, commandForm != 0};
    if (w.command) {
        const int n = std::snprintf(w.at, size_t(end - w.at), "-D%s ", "XGGLD_PRECOMPILE_BY_CGC");
        if (n < 0 || n >= end - w.at) return nullptr;
        w.at += n;
    }
    w.Plain(kProf, "NORMALIZE_VTX_NORMAL", c.word[XGGLD_CFG_NORMALIZE_VTX_NORMAL]);
    w.Plain(kProf, "RESCALE_NORMAL", c.word[XGGLD_CFG_RESCALE_NORMAL]);
    w.Plain(kProf, "VTX_SPECULAR", c.word[XGGLD_CFG_VTX_SPECULAR]);
    w.Signed(kProf, "MAX_PARALLEL_LIGHT", c.word[XGGLD_CFG_MAX_PARALLEL_LIGHT]);
    w.Signed(kProf, "MAX_POINT_LIGHT", c.word[XGGLD_CFG_MAX_POINT_LIGHT]);
    w.Signed(kProf, "MAX_SPOT_LIGHT", c.word[XGGLD_CFG_MAX_SPOT_LIGHT]);
    w.Plain(kProf, "LIGHT_AMBIENT", c.word[XGGLD_CFG_LIGHT_AMBIENT]);
    w.Signed(kProf, "POINTLIGHT_DISTATTEN", c.word[XGGLD_CFG_POINTLIGHT_DISTATTEN]);
    w.Signed(kProf, "SPOTLIGHT_DISTATTEN", c.word[XGGLD_CFG_SPOTLIGHT_DISTATTEN]);
    w.Plain(kProf, "CALC_VTX_BINORMAL", c.word[XGGLD_CFG_CALC_VTX_BINORMAL]);
    w.Signed(kProf, "FOG_MODEL", c.word[XGGLD_CFG_FOG_MODEL]);
    w.Plain(kProf, "DISTANCE_FOG", c.word[XGGLD_CFG_DISTANCE_FOG]);
    w.Plain(kProf, "FRAG_FOG", c.word[XGGLD_CFG_FRAG_FOG]);
    w.Plain(kProf, "MAX_USER_UNIFORM", c.word[XGGLD_CFG_MAX_USER_UNIFORM]);
    w.Plain(kProf, "HALF_FLOAT", c.word[XGGLD_CFG_HALF_FLOAT]);
    w.Plain(kProf, "NO_SCALE_ENVELOPE", c.word[XGGLD_CFG_NO_SCALE_ENVELOPE]);

    w.Plain(kOpt, "LIGHTING", f[XGGLD_SF_LIGHTING]);
    w.Plain(kOpt, "SPECULAR", f[XGGLD_SF_SPECULAR]);
    w.Plain(kOpt, "TWOSIDED_LIGHTING", f[XGGLD_SF_TWOSIDED]);
    // The normal field has more than two states, but the shader only needs to know here whether a
    // map exists; the value 2 is reported separately as NORMALMAP_AXLY.
    w.Plain(kOpt, "TANGENT_SPACE", f[XGGLD_SF_NORMAL] != 0 ? 1 : 0);
    w.Plain(kOpt, "FRAG_LIGHTING", (f[XGGLD_SF_FRAG_PARALLEL] >= 1 || f[XGGLD_SF_FRAG_POINT] >= 1) ? 1 : 0);
    w.Signed(kOpt, "NUM_FRAG_PARALLEL_LIGHT", f[XGGLD_SF_FRAG_PARALLEL]);
    w.Signed(kOpt, "NUM_FRAG_POINT_LIGHT", f[XGGLD_SF_FRAG_POINT]);

    // Texture rows: units and coordinate sets handed out in role order.
    int32_t u = 0, t = 0;
    // Coordinate sets are looked up by their rank among the textures that use one; a rank beyond
    // the eight entries gives set 0.
    auto tc = [&](int32_t i) { return (i >= 0 && i < 8) ? f[XGGLD_SF_TEXCOORD + i] : 0; };
    if (f[XGGLD_SF_NORMAL] != 0) {
        w.Signed(kOpt, "TEX_NORMAL", 0);
        w.Signed(kOpt, "NORMALMAP_AXLY", f[XGGLD_SF_NORMAL] == 2 ? 1 : 0);
        w.Signed(kOpt, "TEXCOORD_NORMAL", tc(0));
        // The normal map holds unit 0 and the first coordinate entry, so the remaining roles count
        // from 1.
        u = t = 1;
    } else {
        w.Signed(kOpt, "TEX_NORMAL", -1);
        w.Signed(kOpt, "NORMALMAP_AXLY", 0);
        w.Signed(kOpt, "TEXCOORD_NORMAL", 0);
    }
    // A present role takes the next unit and the next coordinate entry; an absent one is written
    // as unit -1 and advances neither. Without a normal map, base and two decals get units 0 to 2
    // and entries 0 to 2.
    auto role = [&](bool present, const char* texName, const char* coordName) {
        if (present) {
            w.Signed(kOpt, texName, u++);
            w.Signed(kOpt, coordName, tc(t++));
        } else {
            w.Signed(kOpt, texName, -1);
            w.Signed(kOpt, coordName, 0);
        }
    };
    role(f[XGGLD_SF_BASE] != 0, "TEX_BASE", "TEXCOORD_BASE");
    role(f[XGGLD_SF_DECAL] >= 1, "TEX_DECAL", "TEXCOORD_DECAL");
    role(f[XGGLD_SF_DECAL] >= 2, "TEX_DECAL2", "TEXCOORD_DECAL2");
    role(f[XGGLD_SF_DECAL] >= 3, "TEX_DECAL3", "TEXCOORD_DECAL3");
    role(f[XGGLD_SF_SPECULAR_MAP] != 0, "TEX_SPECULAR", "TEXCOORD_SPECULAR");
    role(f[XGGLD_SF_SHININESS] != 0, "TEX_SHININESS", "TEXCOORD_SHININESS");
    // Takes a unit but no coordinate entry, so the two counters drift apart from here. With base,
    // dual paraboloid and envmask, the mask has unit 2 but coordinate entry 1.
    w.Signed(kOpt, "TEX_DUALPARABOLOID", f[XGGLD_SF_DUAL_PARABOLOID] != 0 ? u++ : -1);
    role(f[XGGLD_SF_ENVMASK] != 0, "TEX_ENVMASK", "TEXCOORD_ENVMASK");
    role(f[XGGLD_SF_MODULATE] != 0, "TEX_MODULATE", "TEXCOORD_MODULATE");
    role(f[XGGLD_SF_ADD] != 0, "TEX_ADD", "TEXCOORD_ADD");
    role(f[XGGLD_SF_OPACITY] != 0, "TEX_OPACITY", "TEXCOORD_OPACITY");
    static const char* const kUser[8][2] = {
        {"TEX_USER1", "TEXCOORD_USER1"}, {"TEX_USER2", "TEXCOORD_USER2"}, {"TEX_USER3", "TEXCOORD_USER3"},
        {"TEX_USER4", "TEXCOORD_USER4"}, {"TEX_USER5", "TEXCOORD_USER5"}, {"TEX_USER6", "TEXCOORD_USER6"},
        {"TEX_USER7", "TEXCOORD_USER7"}, {"TEX_USER8", "TEXCOORD_USER8"},
    };
    for (int k = 0; k < 8; ++k) role(f[XGGLD_SF_USER1 + k] != 0, kUser[k][0], kUser[k][1]);
    // Shadow units follow the user textures, in the order in which UploadProgramData assigns the
    // sampler uniforms.
    const int32_t shadows = f[XGGLD_SF_SHADOW];
    if (shadows == 0) {
        w.Signed(kOpt, "TEX_SHADOW", -1);
        w.Signed(kOpt, "TEX_SHADOW2", -1);
    } else if (shadows == 1) {
        w.Signed(kOpt, "TEX_SHADOW", u++);
        w.Signed(kOpt, "TEX_SHADOW2", -1);
    } else if (shadows == 2) {
        w.Signed(kOpt, "TEX_SHADOW", u);
        w.Signed(kOpt, "TEX_SHADOW2", u + 1);
        u += 2;
    }
    static const char* const kSamplers[6] = {"TEX_SAMPLER2D1", "TEX_SAMPLER2D2",   "TEX_SAMPLER3D1",
                                             "TEX_SAMPLER3D2", "TEX_SAMPLERCUBE1", "TEX_SAMPLERCUBE2"};
    // The extra samplers take the units that follow and have no coordinate rows.
    for (int k = 0; k < 6; ++k) w.Signed(kOpt, kSamplers[k], f[XGGLD_SF_SAMPLER + k] != 0 ? u++ : -1);
    w.Signed("", "XGGLD_USER_PROFILE", f[XGGLD_SF_PROFILE]);
    w.Signed("", "XGGLD_USER_PROFILE_DRAWOBJ", f[XGGLD_SF_PROFILE_DRAWOBJ]);
    w.Signed(kOpt, "VERTEX_BLEND", f[XGGLD_SF_VERTEX_BLEND]);
    // A partial list would compile as a different variant, so the text is emptied and the caller
    // gets null.
    if (w.overflow) {
        *text = 0;
        return nullptr;
    }
    return w.at;
}

int32_t xggldShaderDefines(char* area, const XggldShaderFeatures* features) {
    // The rows may use 2999 bytes; the snprintf terminator needs one more,
    // which the newline then replaces.
    char* end = xggldAppendShaderDefines(area, area + XGGLD_DEFINE_AREA_SIZE, features, 0);
    // On failure the fill starts at the beginning, so the whole area becomes blank and no cut row
    // remains.
    char* from = end != nullptr ? end : area;
    // Spaces replace the terminator and the unused tail. The area therefore contains no null, and
    // the string continues into the source behind it.
    std::memset(from, ' ', size_t(area + XGGLD_DEFINE_AREA_SIZE - 1 - from));
    area[XGGLD_DEFINE_AREA_SIZE - 1] = '\n';
    return end != nullptr ? 0 : -1;
}

// Builds the complete texts of a variant from the stored sources. It formats the defines in a
// local area, so the shared buffer is left alone even during a compile pass.
int32_t xggldShaderVariantTexts(const XggldShaderFeatures* features, std::string* vertex, std::string* fragment) {
    if (features == nullptr || vertex == nullptr || fragment == nullptr || g_Stored.vertexSource == nullptr) return -1;
    char area[XGGLD_DEFINE_AREA_SIZE];
    if (xggldShaderDefines(area, features) < 0) return -1;
    // The length is given explicitly because the area has no terminator.
    vertex->assign(area, sizeof area).append(g_Stored.vertexSource);
    fragment->assign(area, sizeof area).append(g_Stored.fragmentSource);
    return 0;
}

// These numbers must agree with the attribute indices used when vertex data is supplied. GL
// accepts names a program does not use, so one list serves all variants.
void xggldShaderBindAttributes(uint32_t program) {
    const GLhandleARB p = GLhandleARB(program);
    glBindAttribLocationARB(p, 6, "xgglaTangent");
    glBindAttribLocationARB(p, 7, "xgglaBinormal");
    glBindAttribLocationARB(p, 5, "xgglaMtxIdx");
    glBindAttribLocationARB(p, 1, "xgglaWeight");
}

// Builds every pending variant: writes its defines into the buffer, compiles and links, then
// registers the program. A variant that fails borrows a simpler built one if possible and is
// otherwise marked failed. Returns 0, or the code of the first failure that had no fallback.
int32_t xggldCompileShaderPrograms(char* buffer, const char* vertexSource, uint32_t vertexLength,
                                   const char* fragmentSource, uint32_t fragmentLength) {
    // Copies only pointers, so a pass on stored sources still writes its defines into the stored
    // buffer.
    Sources s = g_Stored;
    if (s.vertexBuffer == nullptr) {
        if (buffer == nullptr || vertexSource == nullptr || fragmentSource == nullptr) {
            // Static, so the message appears once per run even if the function is called every
            // frame. Missing sources are not an error: the call returns 0.
            static bool told = false;
            if (xggldShaderPendingCount() > 0 && !told) {
                told = true;
                KoPrintError("xggldCompileShaderPrograms: no shader sources; variants stay pending.\n");
            }
            return 0;
        }
        LayOut(&s, buffer, vertexSource, fragmentSource, vertexLength, fragmentLength);
    }
    g_CurrentVertex = s.vertexBuffer;
    g_CurrentFragment = s.fragmentBuffer;
    int32_t result = 0;
    XggldShaderFeatures features;
    // Each turn must end by passing the key to xggldShaderProgramSetup or xggldShaderMarkFailed;
    // that is what moves the pass on to the next key.
    while (xggldShaderNextPending(&features) > 0) {
        if (xggldShaderDefines(s.vertexBuffer, &features) < 0) {
            KoPrintError("xggldCompileShaderPrograms: the defines do not fit; variant dropped.\n");
            xggldShaderMarkFailed();
            continue;
        }
        // Both stages get identical defines, so they agree on units, light numbers and options.
        // Only the area is copied; the fragment text behind it stays intact.
        std::memcpy(s.fragmentBuffer, s.vertexBuffer, XGGLD_DEFINE_AREA_SIZE);
        uint32_t program = 0;
        const int32_t built = BuildProgram(s, &program);
        if (built == 0) {
            const XggldShaderBuilt entry{XGGLD_PROGRAM_GLSL, program, 0, 0};
            // When setup returns null, no record holds the new program, so it is deleted here.
            if (xggldShaderProgramSetup(&entry, &features) == nullptr) glDeleteObjectARB(GLhandleARB(program));
            continue;
        }
        if (XggldShaderProgram* fallback = FindFallback(features)) {
            // The failed key gets a record naming the fallback's GL program, so two records then
            // share one handle. This counts as success and leaves result unchanged.
            const XggldShaderBuilt entry{XGGLD_PROGRAM_GLSL, fallback->glslProgram, 0, 0};
            xggldShaderProgramSetup(&entry, &features);
            continue;
        }
        // No fallback: the key is marked failed (drawn with the default
        // program) and the pass goes on with the next variant.
        xggldShaderMarkFailed();
        // Keeps the first code: a failure with -2 followed by one with -1 returns -2.
        if (result == 0) result = built;
    }
    g_CurrentVertex = nullptr;
    g_CurrentFragment = nullptr;
    return result;
}

int32_t xggldCompileShaders(char* buffer, const char* vertexSource, uint32_t vertexLength, const char* fragmentSource,
                            uint32_t fragmentLength) {
    return xggldCompileShaderPrograms(buffer, vertexSource, vertexLength, fragmentSource, fragmentLength);
}

// Limits the pass to a single variant, so that building can be spread over several calls, by
// temporarily lowering the registered count.
int32_t xggldCompileNextShader(char* buffer, const char* vertexSource, uint32_t vertexLength,
                               const char* fragmentSource, uint32_t fragmentLength) {
    int32_t compiled = 0, registered = 0;
    if (xggldShaderCounts(&compiled, &registered) <= 0) return 0;
    // The pass sees exactly one pending key; a key it marks failed leaves
    // the pending part, which the restored count follows.
    xggldShaderSetRegisteredCount(compiled + 1);
    const int32_t result =
        xggldCompileShaderPrograms(buffer, vertexSource, vertexLength, fragmentSource, fragmentLength);
    const int32_t removed = compiled + 1 - xggldShaderRegisteredCount();
    xggldShaderSetRegisteredCount(registered - removed);
    return result;
}

// Returns the text with its define area in front during a pass, and null outside one.
const char* xggldShaderCurrentVertexSource() { return g_CurrentVertex; }
const char* xggldShaderCurrentFragmentSource() { return g_CurrentFragment; }
// The pass prints a failed object's log and deletes it itself, so no failed
// object outlives a pass.
uint32_t xggldShaderFailedProgramObject() { return 0; }
uint32_t xggldShaderFailedVertexObject() { return 0; }
uint32_t xggldShaderFailedFragmentObject() { return 0; }
