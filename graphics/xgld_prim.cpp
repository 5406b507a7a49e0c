/*
 * Draws small runs of points, lines and triangles through fixed-function GL, in a 2D path that
 * takes screen coordinates and a 3D path that takes vertices under a settable matrix. The setters
 * merely store values in g_Prim; a begin call sends them to GL and records the vertex layout, the
 * draw calls read memory by that layout, and the end call opens the colour mask again. A setter
 * called between begin and draw therefore waits for the next begin. Blend mode and texture are
 * shared by both paths, while depth, alpha and mask settings are held separately.
 */
#include "graphics/xgld_prim.h"

#include <cstring>
#include <initializer_list>

#include "graphics/xggld_shader.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

// Depth, alpha test and write mask settings, held once for the 2D path and once for the 3D path.
// The default alpha test passes values above 0, so fully transparent fragments are dropped.
struct PathSettings {
    uint32_t alphaFunc = GL_GREATER;
    float alphaRef = 0.0f;
    uint32_t depthFunc = GL_LEQUAL;
    int32_t depthMask = 1;
    int32_t alphaWrite = 1;
};

// The values here are what xggldPrimReset goes back to. kind2 and format3 are not settings: the
// begin calls write them and the draw calls use them to find the vertex layout.
struct PrimState {
    int32_t blendMode = 1;
    uint32_t texture = 0;
    int32_t textured = 0;
    int32_t texEnv = GL_MODULATE;
    int32_t mapped = 0;
    int32_t wrapS = GL_REPEAT;
    int32_t wrapT = GL_REPEAT;
    PathSettings s2;
    PathSettings s3;
    int32_t kind2 = 0;
    int32_t format3 = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 16.0f;
};

PrimState g_Prim;

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void BindBuffersZero() {
    // With a buffer bound, GL reads array pointers as offsets into it, and DrawRun3D passes plain
    // memory addresses. The entry point is null when the driver does not offer it, and then no
    // buffer can be bound.
    if (glBindBuffer == nullptr) return;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TexCoordArraysOff() {
    xggldDisableTexCoordArrays();
    // The texture coordinate array switch belongs to the active client unit, so unit 0 is selected
    // first.
    if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// A blend value of 1 turns blending on and other values turn it off; the stored blend mode then
// picks the formula. The equation is set in each mode because the subtracting one of mode 2 would
// otherwise stay in force.
void ApplyBlend(int32_t blend) {
    if (blend != 1) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (g_Prim.blendMode == 0) {
        // Additive: the source colour times its alpha is added to the target.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        if (glBlendEquation != nullptr) glBlendEquation(GL_FUNC_ADD);
    } else if (g_Prim.blendMode == 2) {
        if (glBlendFuncSeparate != nullptr) {
            // Subtractive, with the equation below: target 0.8, source 0.5 and alpha 0.4 give 0.6.
            // The separate factors keep the target's alpha as it is; the fallback without this
            // entry point subtracts from alpha too.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
        if (glBlendEquation != nullptr) glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (glBlendEquation != nullptr) glBlendEquation(GL_FUNC_ADD);
    }
}

void TextureMatrix(const float* m) {
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    // Goes back to the modelview stack so that later matrix calls do not change the texture matrix
    // by mistake.
    glMatrixMode(GL_MODELVIEW);
}

void Common2D(int32_t blend) {
    XggldPrim2DSettings settings{};
    xggldPrimGet2DSettings(&settings);
    xggldPrimApply2DFixedState(&settings);
    BindBuffersZero();
    ApplyBlend(blend);
    xggldFogApply(xggldFogIsEnabled());
    // Replaces the diffuse material a 3D begin may have left behind.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
}

void ModelviewIdentity() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool DepthInRange(float depth) {
    float nearZ = 0.0f;
    float farZ = 0.0f;
    xggldGetClipRange(&nearZ, &farZ);
    // Depth is a view-space z, negative ahead of the eye. With near 1 and far 100, -50 passes
    // while -0.5 and -150 are refused; the limits themselves pass.
    return !(depth > -nearZ || depth < -farZ);
}

void DrawRun2D(GLenum mode, const void* vertices, int32_t count, float depth) {
    if (vertices == nullptr || count <= 0 || !DepthInRange(depth)) return;
    const int32_t kind = g_Prim.kind2;
    if (kind < 0 || kind > 2) return;
    // Bytes a vertex: two position floats make 8, a packed colour makes it 12 and two texture
    // coordinates make it 20.
    static const int32_t kStride[3] = {8, 12, 20};
    const uint8_t* p = static_cast<const uint8_t*>(vertices);
    glBegin(mode);
    for (int32_t i = 0; i < count; ++i, p += kStride[kind]) {
        float xy[2];
        // Copied out bytewise, so the caller's vertices need no alignment.
        std::memcpy(xy, p, sizeof xy);
        if (kind >= 1) {
            uint32_t c;
            std::memcpy(&c, p + 8, 4);
            // Red is in the top byte and alpha in the lowest: 0xFF8000FF is red 255, green 128,
            // blue 0, alpha 255.
            glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c));
        }
        if (kind == 2) {
            float uv[2];
            std::memcpy(uv, p + 12, sizeof uv);
            glTexCoord2f(uv[0], uv[1]);
        }
        float v[3];
        // Colour and texture coordinate are sent before this point because glVertex takes the
        // current values with it. The whole run shares one depth.
        xggldPrimScreenToView(v, xy[0], xy[1], depth);
        glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
}

void DrawRun3D(GLenum mode, const void* vertices, int32_t count) {
    if (vertices == nullptr || count <= 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(vertices);
    switch (g_Prim.format3) {
        case 0:
        case 1:
        case 3: {
            // Layouts of floats alone: position (12 bytes), position and normal (24), and
            // position, normal and texture coordinate (32). The zero fills the slot of format 2,
            // which is drawn by the other branch.
            static const int32_t kStride[4] = {12, 24, 0, 32};
            const GLsizei stride = kStride[g_Prim.format3];
            glVertexPointer(3, GL_FLOAT, stride, p);
            if (g_Prim.format3 != 0) glNormalPointer(GL_FLOAT, stride, p + 12);
            if (g_Prim.format3 == 3) {
                if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
                glTexCoordPointer(2, GL_FLOAT, stride, p + 24);
            }
            // The arrays are read from the caller's memory during this call. Which arrays are
            // enabled was settled by xggldPrim3DBeginState for the same format.
            glDrawArrays(mode, 0, count);
            break;
        }
        case 2:
        case 4: {
            // Position and packed colour take 16 bytes, two texture coordinates make it 24. These
            // go out vertex by vertex so the colour can be unpacked by shifts, whatever the byte
            // order of the machine.
            const int32_t stride = g_Prim.format3 == 2 ? 16 : 24;
            glBegin(mode);
            for (int32_t i = 0; i < count; ++i, p += stride) {
                uint32_t c;
                std::memcpy(&c, p + 12, 4);
                glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c));
                float f[3];
                if (g_Prim.format3 == 4) {
                    // f is borrowed for the two texture coordinates here and filled again with the
                    // position below.
                    std::memcpy(f, p + 16, 8);
                    glTexCoord2fv(f);
                }
                std::memcpy(f, p, 12);
                glVertex3fv(f);
            }
            glEnd();
            break;
        }
        default:
            break;
    }
}

}  // namespace

// --- Settings -----------------------------------------------------------------------

void xggldPrimReset() { g_Prim = PrimState{}; }

void xggldPrimSetBlendMode(int32_t mode) { g_Prim.blendMode = mode; }
int32_t xggldPrimGetBlendMode() { return g_Prim.blendMode; }

// Takes the GL name out of the list at the time of the call, so a later change in the list is not
// seen. The index is checked for being negative but not against the list's length, which the
// caller has to respect.
void xggldPrimSetTexture(XggldTexList* list, int32_t index) {
    if (list != nullptr && index >= 0) {
        g_Prim.texture = list->Entries()[index].name;
        g_Prim.textured = 1;
    } else {
        g_Prim.texture = 0;
        g_Prim.textured = 0;
    }
}

uint32_t xggldPrimGetTexture() { return g_Prim.textured ? g_Prim.texture : 0; }

// A value of 1 picks replace or clamp and other values fall back to modulate or repeat. mapped
// matters just for format 1 of the 3D path.
void xggldPrimSetTextureMode(int32_t environment, int32_t mapped, int32_t wrapS, int32_t wrapT) {
    g_Prim.texEnv = environment == 1 ? GL_REPLACE : GL_MODULATE;
    g_Prim.mapped = mapped;
    g_Prim.wrapS = wrapS == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    g_Prim.wrapT = wrapT == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

void xggldPrimSetAlphaTest(uint32_t function, float reference) {
    g_Prim.s2.alphaFunc = function;
    g_Prim.s2.alphaRef = reference;
}
void xggldPrimSetDepthFunc(uint32_t function) { g_Prim.s2.depthFunc = function; }
void xggldPrimSetDepthMask(int32_t flag) { g_Prim.s2.depthMask = flag; }
void xggldPrimSetAlphaWrite(int32_t flag) { g_Prim.s2.alphaWrite = flag; }
// Works from the settings passed in, not from g_Prim, so a caller can apply values of its own.
void xggldPrimApply2DFixedState(const XggldPrim2DSettings* settings) {
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(settings->alphaFunc, settings->alphaRef);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(settings->depthFunc);
    glDepthMask(settings->depthMask ? GL_TRUE : GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, settings->alphaWrite ? GL_TRUE : GL_FALSE);
}

void xggldPrimGet2DSettings(XggldPrim2DSettings* out) {
    if (out == nullptr) return;
    *out = XggldPrim2DSettings{g_Prim.s2.alphaFunc, g_Prim.s2.alphaRef, g_Prim.s2.depthFunc, g_Prim.s2.depthMask,
                               g_Prim.s2.alphaWrite};
}

void xggldPrim3DSetAlphaTest(uint32_t function, float reference) {
    g_Prim.s3.alphaFunc = function;
    g_Prim.s3.alphaRef = reference;
}
void xggldPrim3DSetDepthFunc(uint32_t function) { g_Prim.s3.depthFunc = function; }
void xggldPrim3DSetDepthMask(int32_t flag) { g_Prim.s3.depthMask = flag; }
void xggldPrim3DSetAlphaWrite(int32_t flag) { g_Prim.s3.alphaWrite = flag; }

// Copies the 16 floats; they reach GL at the end of the next xggldPrim3DBeginState.
void xggldPrim3DSetMatrix(const float* matrix) { std::memcpy(g_Prim.matrix, matrix, sizeof g_Prim.matrix); }

void xggldGlLoadModelview(const float* matrix) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(matrix);
}

void xggldPrim3DSetMaterial(const float* diffuse, const float* ambient, float specular) {
    std::memcpy(g_Prim.diffuse, diffuse, 16);
    // Reads three floats of ambient, with alpha fixed at 1 below. Emission and shininess keep what
    // an earlier xggldPrim3DSetMaterialEx stored.
    std::memcpy(g_Prim.ambient, ambient, 12);
    g_Prim.ambient[3] = 1.0f;
    g_Prim.specular[0] = g_Prim.specular[1] = g_Prim.specular[2] = specular;
    g_Prim.specular[3] = 1.0f;
}

void xggldPrim3DSetMaterialEx(const float* diffuse, const float* ambient, const float* specular, float shininess,
                              const float* emission) {
    // Here each of the four vectors has to hold four floats.
    std::memcpy(g_Prim.diffuse, diffuse, 16);
    std::memcpy(g_Prim.ambient, ambient, 16);
    std::memcpy(g_Prim.specular, specular, 16);
    std::memcpy(g_Prim.emission, emission, 16);
    g_Prim.shininess = shininess;
}

void xggldPrimBindTexture() {
    xggldDisableTexCoordArrays();
    if (glActiveTexture != nullptr) glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g_Prim.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, g_Prim.texEnv);
    // Wrap modes belong to the bound texture object, not to the unit, so they stay with this
    // texture after the draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, g_Prim.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, g_Prim.wrapT);
}

// --- 2D path ------------------------------------------------------------------------

void xggldPrimScreenToView(float* out, float x, float y, float depth) {
    // Inverts the projection at a known depth: the screen position becomes a -1 to 1 value, is
    // multiplied by clip w, and the projection's offset and scale are taken out. With p[0] 1,
    // p[11] -1, the other terms 0, width 640 and centre 320, x 480 at depth -10 gives 0.5, then 5.
    // Screen size, p[0] and p[5] must not be zero.
    float cx = 0.0f, cy = 0.0f, w = 1.0f, h = 1.0f;
    xggldGetScreenCenter(&cx, &cy);
    xggldGetScreenSize(&w, &h);
    const float* p = xggldGetProjection();
    const float wClip = p[11] * depth + p[15];
    out[0] = (((x - cx) * 2.0f / w) * wClip - p[12] - p[8] * depth) / p[0];
    // cy - y instead of y - cy, since screen y grows downwards and view y upwards.
    out[1] = (((cy - y) * 2.0f / h) * wClip - p[13] - p[9] * depth) / p[5];
    out[2] = depth;
}

void xggldPrimBegin(int32_t kind, int32_t blend) {
    Common2D(blend);
    g_Prim.kind2 = kind;
    // Kind 2 without a texture is drawn untextured, but kind2 stays 2, so the 20-byte layout is
    // still read correctly.
    if (kind == 2 && g_Prim.textured) {
        xggldPrimBindTexture();
        TextureMatrix(kIdentity);
        glEnable(GL_TEXTURE_2D);
        xggldBindUnlitDefaultProgram(1);
    } else {
        TexCoordArraysOff();
        glDisable(GL_TEXTURE_2D);
        xggldBindUnlitDefaultProgram(0);
    }
    // The vertices are already in view space when DrawRun2D sends them, so no further transform
    // may apply.
    ModelviewIdentity();
}

void xggldPrimBeginColor(const float* color, int32_t blend) {
    Common2D(blend);
    g_Prim.kind2 = 0;
    TexCoordArraysOff();
    glDisable(GL_TEXTURE_2D);
    xggldBindUnlitDefaultProgram(0);
    ModelviewIdentity();
    // The vertices of kind 0 carry no colour, so this current colour holds for the whole run. The
    // pointer has to be valid, unlike in xggldPrimBeginKindColor, which accepts null.
    glColor4fv(color);
}

void xggldPrimBeginKindColor(int32_t kind, const float* color, int32_t blend) {
    xggldPrimBegin(kind, blend);
    // Matters for kind 0; kinds 1 and 2 set a colour with each vertex and so replace it.
    if (color != nullptr) glColor4fv(color);
}

void xggldPrimDrawTriangles(int32_t strip, const void* vertices, int32_t count, float depth) {
    DrawRun2D(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, vertices, count, depth);
}
void xggldPrimDrawLines(int32_t strip, const void* vertices, int32_t count, float depth) {
    DrawRun2D(strip ? GL_LINE_STRIP : GL_LINES, vertices, count, depth);
}
void xggldPrimDrawPoints(const void* vertices, int32_t count, float depth) {
    DrawRun2D(GL_POINTS, vertices, count, depth);
}
// Hands a GL primitive mode straight through, for modes the other draw calls do not offer.
void xggldPrimDrawMode(uint32_t mode, const void* vertices, int32_t count, float depth) {
    DrawRun2D(mode, vertices, count, depth);
}

// Begin may have switched off alpha writes, and the colour mask would also hold for later draws
// and clears. The other states set by begin stay in force.
void xggldPrimEnd() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }
void xggldPrimEndColor() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }

// --- 3D path ------------------------------------------------------------------------

void xggldPrim3DBeginState(int32_t format, int32_t blend, int32_t lighting) {
    // Unlike the 2D begin, this leaves face culling and polygon mode alone. xggldPrim3DBegin sets
    // them afterwards, while the two colour variants draw with whatever is current.
    glShadeModel(GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(g_Prim.s3.alphaFunc, g_Prim.s3.alphaRef);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(g_Prim.s3.depthFunc);
    glDepthMask(g_Prim.s3.depthMask ? GL_TRUE : GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, g_Prim.s3.alphaWrite ? GL_TRUE : GL_FALSE);
    BindBuffersZero();
    if (glDisableVertexAttribArray != nullptr) {
        // Attribute arrays left enabled by other drawing would be read by glDrawArrays through
        // their old pointers.
        for (GLuint a : {1u, 5u, 6u, 7u}) glDisableVertexAttribArray(a);
    }
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    ApplyBlend(blend);
    xggldFogApply(xggldFogIsEnabled());
    if (lighting == 0) {
        glDisable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
        // Without lighting the stored diffuse colour becomes the current colour, which formats
        // without a vertex colour are drawn with.
        glColor4fv(g_Prim.diffuse);
    } else {
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, g_Prim.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, g_Prim.diffuse);
        // Mode 1 is ambient and diffuse light alone: specular and emission are sent as black.
        // Other non-zero modes send the stored values.
        if (lighting == 1) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
        } else {
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, g_Prim.specular);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, g_Prim.shininess);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, g_Prim.emission);
        }
        glColor4fv(kWhite);
        if (glSecondaryColor3f != nullptr) glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    g_Prim.format3 = format;
    const int32_t lit = lighting != 0 ? 1 : 0;
    switch (format) {
        case 1:
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            if (g_Prim.mapped == 1) {
                // v becomes 1 - v.
                static const float kFlip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
                // Format 1 has no texture coordinates in its vertices, so the coordinate arrays
                // stay off even though a texture is bound.
                TexCoordArraysOff();
                xggldPrimBindTexture();
                // A v of 0.25 becomes 0.75: the matrix is stored by columns, with -1 scaling v and
                // 1 added to it.
                TextureMatrix(kFlip);
                glEnable(GL_TEXTURE_2D);
                xggldBindLitDefaultProgram(lit, 1, 1);
            } else {
                TexCoordArraysOff();
                glDisable(GL_TEXTURE_2D);
                xggldBindLitDefaultProgram(lit, 0, 0);
            }
            break;
        case 2:
            TexCoordArraysOff();
            glDisable(GL_TEXTURE_2D);
            // This layout has no normals, so the unlit program is bound whatever lighting was
            // asked for.
            xggldBindLitDefaultProgram(0, 0, 0);
            break;
        case 3:
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            xggldPrimBindTexture();
            if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
            // Has to follow xggldPrimBindTexture, which starts by disabling the texture coordinate
            // arrays.
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            TextureMatrix(kIdentity);
            glEnable(GL_TEXTURE_2D);
            xggldBindLitDefaultProgram(lit, 1, 0);
            break;
        case 4:
            // No client arrays are enabled here, as DrawRun3D sends this layout vertex by vertex.
            xggldPrimBindTexture();
            TextureMatrix(kIdentity);
            glEnable(GL_TEXTURE_2D);
            xggldBindLitDefaultProgram(0, 1, 0);
            break;
        // Takes format 0 and unknown values alike; for an unknown one DrawRun3D then draws
        // nothing.
        default:
            glEnableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            TexCoordArraysOff();
            glDisable(GL_TEXTURE_2D);
            xggldBindLitDefaultProgram(0, 0, 0);
            break;
    }
    xggldGlLoadModelview(g_Prim.matrix);
}

void xggldPrim3DBegin(int32_t format, int32_t blend, int32_t lighting, int32_t cull) {
    xggldPrim3DBeginState(format, blend, lighting);
    // 0 shows both sides, 1 drops back faces and 2 drops front faces. Other values leave the
    // current culling as it is.
    if (cull == 0) {
        glDisable(GL_CULL_FACE);
    } else if (cull == 1) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else if (cull == 2) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void xggldPrim3DBeginColor(const float* color, int32_t blend) {
    xggldPrim3DBeginState(0, blend, 0);
    glDisable(GL_LIGHTING);
    // Has to come after the state call, which sets the current colour to the stored diffuse.
    glColor4fv(color);
}

void xggldPrim3DBeginColorKind(int32_t mode, const float* color, int32_t blend) {
    // Mode 1 reads a packed colour from each vertex (format 2); other modes read bare positions,
    // which take the colour given here or, with null, the stored diffuse.
    xggldPrim3DBeginState(mode == 1 ? 2 : 0, blend, 0);
    glDisable(GL_LIGHTING);
    if (color != nullptr) glColor4fv(color);
}

void xggldPrim3DDrawTriangles(int32_t strip, const void* vertices, int32_t count) {
    DrawRun3D(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, vertices, count);
}
void xggldPrim3DDrawLines(int32_t strip, const void* vertices, int32_t count) {
    DrawRun3D(strip ? GL_LINE_STRIP : GL_LINES, vertices, count);
}
void xggldPrim3DDrawPoints(const void* vertices, int32_t count) { DrawRun3D(GL_POINTS, vertices, count); }
void xggldPrim3DDrawMode(uint32_t mode, const void* vertices, int32_t count) { DrawRun3D(mode, vertices, count); }

// Undoes a switched-off alpha write; matrix, depth and blend state stay as begin set them.
void xggldPrim3DEnd() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }
