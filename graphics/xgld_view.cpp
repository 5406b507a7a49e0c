/*
 * Keeps one screen mapping in a file-wide state object, tests spheres and boxes against the view
 * volume, and issues small GL calls for textures and debug drawing. Setting a projection stores
 * it, derives four side planes from it and uploads a depth-adjusted copy to GL. A culling test
 * moves the centre into view space, works out how far the volume reaches towards each plane, and
 * passes both to one shared classifier that also reads the clip range. The start-up call must come
 * first with a current GL context, because texture binding depends on the unit count it queries
 * and the sphere lines are zero until it builds them.
 */
#include "graphics/xgld_view.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xggld_shader.h"

#include "graphics/xg_gl.h"

namespace {

// In perspective the side planes pass through the eye, so two coefficients and no offset describe
// one: a multiplies x or y, b multiplies z.
struct Plane {
    float a, b;
};

struct ViewState {
    int32_t initialized = 0;
    int32_t capsQueried = 0;
    int32_t textureUnits = 0;
    float maxShininess = 128.0f;
    float screenWidth = 0.0f, screenHeight = 0.0f;
    float centerX = 0.0f, centerY = 0.0f;
    float viewport[4] = {};
    float relative[4] = {};
    float nearZ = 1.0f, farZ = 10000.0f;
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t kind = 0;
    // Perspective: (a, b) pairs; orthographic: the edge in a.
    Plane top{}, bottom{}, right{}, left{};
    // Borrowed pointer: the list's memory must stay valid for as long as it is current.
    XggldTexList* texList = nullptr;
};

ViewState g_View;

float g_SphereLines[120 * 3];
// Each run of six floats is one edge, given as its two end corners. Coordinates are -1 or 1, so
// scaling by half extents yields the box.
constexpr float kBoxLines[24 * 3] = {
    -1, 1,  1,  1,  1, 1,  1,  1,  1,  1,  -1, 1,  1, -1, 1,  -1, -1, 1,  -1, -1, 1,  -1, 1,  1,
    -1, 1,  1,  -1, 1, -1, -1, 1,  -1, 1,  1,  -1, 1, 1,  -1, 1,  -1, -1, 1,  -1, -1, -1, -1, -1,
    -1, -1, -1, -1, 1, -1, -1, -1, 1,  -1, -1, -1, 1, 1,  1,  1,  1,  -1, 1,  -1, 1,  1,  -1, -1,
};

constexpr float kTranslucent = 0.3f;
float g_ModelSphereColor[4] = {1, 1, 1, kTranslucent};
constexpr float kVolumeDefaults[8][4] = {
    {0, 1, 0, kTranslucent}, {1, 0, 1, kTranslucent}, {1, 1, 0, kTranslucent}, {1, 1, 1, kTranslucent},
    {0, 1, 1, kTranslucent}, {1, 0, 0, kTranslucent}, {0, 0, 0, kTranslucent}, {0, 0, 0, 0},
};
// Both tables stay zero until EnsureColors copies the defaults in, so access goes through the
// setter and getter, which call it first.
float g_VolumeColors[8][4];
float g_SphereListColors[8][4];
bool g_ColorsSet = false;

constexpr float kCountColors[8][3] = {
    {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1},
};

// Runs its copy once. The setter must call it before writing, otherwise a later first read would
// overwrite the caller's colour with the default.
void EnsureColors() {
    if (g_ColorsSet) return;
    std::memcpy(g_VolumeColors, kVolumeDefaults, sizeof g_VolumeColors);
    std::memcpy(g_SphereListColors, kVolumeDefaults, sizeof g_SphereListColors);
    g_ColorsSet = true;
}

// Scales (a, b) to unit length so that plane distances compare directly with radii. The length
// uses 1 in place of a * a, so a must be 1 or -1.
Plane Normalised(float a, float b) {
    const float n = std::sqrt(1.0f + b * b);
    return Plane{a / n, b / n};
}

// The distances of a view-space point to the four side planes, in the order
// right, left, top, bottom (positive: outside).
void SideDistances(const float* v, float* d) {
    const ViewState& s = g_View;
    if (s.kind == 1) {
        d[0] = v[0] - s.right.a;
        d[1] = s.left.a - v[0];
        d[2] = v[1] - s.top.a;
        d[3] = s.bottom.a - v[1];
    } else {
        // The view looks along negative z. With right = (0.707, 0.707), from p[0] = 1, the point x
        // = 2, z = -1 gives 1.414 - 0.707 = 0.707, which is outside; x = 1 gives 0, on the plane.
        d[0] = s.right.a * v[0] + s.right.b * v[2];
        d[1] = s.left.a * v[0] + s.left.b * v[2];
        d[2] = s.top.a * v[1] + s.top.b * v[2];
        d[3] = s.bottom.a * v[1] + s.bottom.b * v[2];
    }
}

// The common test: view-space centre, the near/far radius and one radius
// per side plane.
int32_t Classify(const float* v, float rz, const float* sideRadius) {
    const float nearZ = g_View.nearZ;
    const float farZ = g_View.farZ;
    // Near and far lie at z = -nearZ and z = -farZ. With nearZ 1 and rz 2, a centre at z = 1.5
    // exceeds 2 - 1 and is outside, while z = -2 passes here and then exceeds -1 - 2, so it
    // crosses the near plane.
    if (v[2] > rz - nearZ || v[2] < -farZ - rz) return XGGLD_CULL_OUTSIDE;
    int32_t crossing = 0;
    bool crossed = false;
    if (v[2] > -nearZ - rz) {
        crossing |= XGGLD_CULL_CROSS_NEAR;
        crossed = true;
    }
    if (v[2] < rz - farZ) {
        crossing |= XGGLD_CULL_CROSS_FAR;
        crossed = true;
    }
    float d[4];
    SideDistances(v, d);
    for (int i = 0; i < 4; ++i) {
        if (d[i] > sideRadius[i]) return XGGLD_CULL_OUTSIDE;
        // Crossing a side plane has no bit of its own, so a volume that only crosses sides returns
        // 0. The separate flag keeps that case apart from completely inside.
        if (d[i] > -sideRadius[i]) crossed = true;
    }
    return crossed ? crossing : XGGLD_CULL_INSIDE;
}

}  // namespace

// --- Start-up and screen mapping ----------------------------------------------

void xggldQueryCaps() {
    // The variable starts at 0 because a failed query leaves it unchanged. With a count of 0,
    // xggldBindTextureUnit makes no GL calls.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &units);
    g_View.textureUnits = units;
    // Set before the extension test so that a repeated query without the extension falls back to
    // 128.
    g_View.maxShininess = 128.0f;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (xggldHasExtension(extensions, "GL_NV_light_max_exponent")) {
        GLint shininess = 0;
        glGetIntegerv(GL_MAX_SHININESS_NV, &shininess);
        if (shininess > 0) g_View.maxShininess = float(shininess);
    }
    g_View.capsQueried = 1;
}

int32_t xggldGetTextureUnitCount() { return g_View.textureUnits; }
float xggldGetMaxShininess() { return g_View.maxShininess; }
int32_t xggldIsInitialized() { return g_View.initialized; }

void xggldInit(int32_t width, int32_t height) {
    if (!g_View.initialized) {
        xggldQueryCaps();
        xggldBuildSphereLines();
        g_View.initialized = 1;
    }
    xggldFovScaleSet(1.0f);
    g_View.screenWidth = float(width);
    g_View.screenHeight = float(height);
    // The centre must be set before xggldSetViewport, which subtracts it. For 640 x 480 the centre
    // is (320, 240), the viewport (0, 0, 639, 479) and the relative edges (-320, -240, 319, 239).
    g_View.centerX = float(width) * 0.5f;
    g_View.centerY = float(height) * 0.5f;
    const float rect[4] = {0.0f, 0.0f, float(width - 1), float(height - 1)};
    xggldSetViewport(rect);
    xggldSetClipRange(1.0f, 10000.0f);
}

void xggldSetViewport(const float* rect) {
    for (int i = 0; i < 4; ++i) g_View.viewport[i] = rect[i];
    g_View.relative[0] = rect[0] - g_View.centerX;
    g_View.relative[1] = rect[1] - g_View.centerY;
    g_View.relative[2] = rect[2] - g_View.centerX;
    g_View.relative[3] = rect[3] - g_View.centerY;
    xggldUpdateCullPlanes();
}

void xggldGetViewport(float* rect) {
    for (int i = 0; i < 4; ++i) rect[i] = g_View.viewport[i];
}

void xggldGetViewportRelative(float* rect) {
    for (int i = 0; i < 4; ++i) rect[i] = g_View.relative[i];
}

// Changes neither the viewport nor its relative edges; those follow a new centre at the next
// xggldSetViewport.
void xggldSetScreenMapping(float centerX, float centerY, float width, float height) {
    g_View.centerX = centerX;
    g_View.centerY = centerY;
    g_View.screenWidth = width;
    g_View.screenHeight = height;
}

void xggldGetScreenSize(float* width, float* height) {
    *width = g_View.screenWidth;
    *height = g_View.screenHeight;
}

void xggldGetScreenCenter(float* x, float* y) {
    *x = g_View.centerX;
    *y = g_View.centerY;
}

// No plane update is needed, since Classify reads both distances directly. The projection matrix
// is not touched either, so the caller keeps the two in agreement.
void xggldSetClipRange(float nearZ, float farZ) {
    g_View.nearZ = nearZ;
    g_View.farZ = farZ;
}

void xggldGetClipRange(float* nearZ, float* farZ) {
    *nearZ = g_View.nearZ;
    *farZ = g_View.farZ;
}

// --- Projection ---------------------------------------------------------------

void xggldSetProjection(const float* matrix, int32_t kind) {
    // memmove allows the argument to be the stored matrix itself, as returned by
    // xggldGetProjection.
    std::memmove(g_View.projection, matrix, sizeof g_View.projection);
    g_View.kind = kind;
    xggldUpdateCullPlanes();
    xggldLoadProjection(g_View.projection);
}

const float* xggldGetProjection() { return g_View.projection; }
int32_t xggldGetProjectionKind() { return g_View.kind; }

void xggldLoadProjection(const float* matrix) {
    float m[16];
    std::memcpy(m, matrix, sizeof m);
    // Element 4 * c + 2 is the third row of column c. A clip depth of -w becomes -w and a depth of
    // 0 becomes w. Only the local copy changes, so the stored projection keeps the library's depth
    // range.
    for (int c = 0; c < 4; ++c) m[4 * c + 2] = 2.0f * matrix[4 * c + 2] + matrix[4 * c + 3];
    // GL_PROJECTION stays selected on return; a caller that goes on to load a model-view matrix
    // must switch the mode itself.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
}

// --- Culling ------------------------------------------------------------------

void xggldUpdateCullPlanes() {
    const float* p = g_View.projection;
    if (g_View.kind == 1) {
        // Solves p[5] * y + p[13] = 1 for the view-space edge. With p[5] = 0.5 and p[13] = 0 the
        // top is 2 and the bottom -2. The scale terms p[0] and p[5] must not be zero.
        g_View.top = Plane{(1.0f - p[13]) / p[5], 0.0f};
        g_View.bottom = Plane{(-1.0f - p[13]) / p[5], 0.0f};
        g_View.right = Plane{(1.0f - p[12]) / p[0], 0.0f};
        g_View.left = Plane{(-1.0f - p[12]) / p[0], 0.0f};
        return;
    }
    // The tangent of the half angle across: a point is on the right edge when x = tx * -z. Only
    // the two scale terms are read here, so the planes are symmetric about the view axis.
    const float tx = 1.0f / p[0];
    const float ty = 1.0f / p[5];
    g_View.top = Normalised(1.0f, ty);
    g_View.bottom = Normalised(-1.0f, ty);
    g_View.right = Normalised(1.0f, tx);
    g_View.left = Normalised(-1.0f, tx);
}

// The matrix moves the centre only. The radius is used as given, so any scale in the matrix must
// already be in it.
int32_t xggldCullSphereView(const float* center, const float* matrix, float radius) {
    float v[3];
    xggldMatTransformPoint(v, matrix, center);
    const float sides[4] = {radius, radius, radius, radius};
    return Classify(v, radius, sides);
}

int32_t xggldCullSphere(const float* center, const float* matrix, float radius, float factor) {
    if (radius == 0.0f) return 0;
    return xggldCullSphereView(center, matrix, radius * factor);
}

int32_t xggldCullSphereScaled(const float* center, const float* matrix, float radius) {
    if (radius == 0.0f) return 0;
    return xggldCullSphereView(center, matrix, radius * xggldMatrixScaleBound(matrix));
}

// Bounds how much the upper 3x3 can lengthen a vector, so the scaled sphere still encloses its
// contents under shear. Columns (1,0,0), (1,1,0), (0,0,1) give a largest squared length of 2 and a
// largest dot of 1, hence sqrt(4) = 2, above the true stretch of about 1.618.
float xggldMatrixScaleBound(const float* m) {
    const float* col[3] = {m, m + 4, m + 8};
    float largest = 0.0f;
    for (const float* c : col) largest = std::fmax(largest, c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    float dot = 0.0f;
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            const float d = col[i][0] * col[j][0] + col[i][1] * col[j][1] + col[i][2] * col[j][2];
            dot = std::fmax(dot, std::fabs(d));
        }
    }
    return std::sqrt(largest + 2.0f * dot);
}

int32_t xggldCullBox(const float* center, const float* m, float ex, float ey, float ez) {
    float v[3];
    xggldMatTransformPoint(v, m, center);
    // The box axes in view space: matrix column i times half extent i.
    const float e[3] = {ex, ey, ez};
    float axis[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) axis[i][k] = m[4 * i + k] * e[i];
    }
    // A box reaches along a direction by the sum of its half axes' absolute projections. With an
    // identity matrix and half extents (1, 2, 3), rz is 3.
    const float rz = std::fabs(axis[0][2]) + std::fabs(axis[1][2]) + std::fabs(axis[2][2]);
    float sides[4] = {};
    const ViewState& s = g_View;
    // The order must match SideDistances, because Classify compares sides[p] with distance p. The
    // first two planes use x, the last two y.
    const Plane planes[4] = {s.right, s.left, s.top, s.bottom};
    for (int p = 0; p < 4; ++p) {
        const int component = p < 2 ? 0 : 1;
        for (int i = 0; i < 3; ++i) {
            if (s.kind == 1) {
                sides[p] += std::fabs(axis[i][component]);
            } else {
                sides[p] += std::fabs(planes[p].a * axis[i][component] + planes[p].b * axis[i][2]);
            }
        }
    }
    return Classify(v, rz, sides);
}

// --- Extension names ----------------------------------------------------------

int32_t xggldHasExtension(const char* extensions, const char* name) {
    // Rejecting an empty name also keeps the loop below moving, as its step is the name's length.
    if (extensions == nullptr || name == nullptr || *name == '\0') return 0;
    const size_t length = std::strlen(name);
    // A match that is only the start of a longer name is skipped and the search goes on, so "GL_A"
    // is still found in "GL_AB GL_A".
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        if (at[length] == ' ' || at[length] == '\0') return 1;
    }
    return 0;
}

// --- Texture lists and units --------------------------------------------------

uint32_t xggldTexListSize(int32_t count) { return 16u * uint32_t(count) + 8u; }

// The caller supplies and keeps ownership of the memory, which must hold xggldTexListSize(count)
// bytes: 56 for three entries. The count must not be negative.
void xggldTexListInit(XggldTexList** list, int32_t count, void* memory) {
    auto* made = static_cast<XggldTexList*>(memory);
    made->count = count;
    made->entries = 8;
    std::memset(made->Entries(), 0, size_t(count) * sizeof(XggldTexEntry));
    *list = made;
}

int32_t xggldSetCurrentTexList(XggldTexList* list) {
    g_View.texList = list;
    return 1;
}

int32_t xggldGetCurrentTexList(XggldTexList** list) {
    // On -1 the caller's pointer is left unwritten.
    if (list == nullptr || g_View.texList == nullptr) return -1;
    *list = g_View.texList;
    return 1;
}

int32_t xggldBindTextureUnit(int32_t unit, const XggldTexEntry* entry) {
    // Returns 1 here too, so the result does not tell whether a unit was selected. The pointer
    // test covers contexts where the multitexture entry point was not loaded.
    if (unit < 0 || unit >= g_View.textureUnits || glActiveTexture == nullptr) return 1;
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    if (entry != nullptr) glBindTexture(GL_TEXTURE_2D, entry->name);
    return 1;
}

int32_t xggldBindTexListIndex(int32_t unit, XggldTexList* list, int32_t index) {
    // Leaves the current list as it was; an index past the end, by contrast, still makes the list
    // current.
    if (index < 0 || list == nullptr) return xggldBindTextureUnit(unit, nullptr);
    xggldSetCurrentTexList(list);
    // An index past the list's end selects the unit without binding.
    return xggldBindTextureUnit(unit, index < list->count ? &list->Entries()[index] : nullptr);
}

int32_t xggldBindTextureIndex(int32_t unit, int32_t index) {
    return xggldBindTexListIndex(unit, g_View.texList, index);
}

// --- Debug drawing --------------------------------------------------------------

void xggldDebugDrawState() {
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    glDisable(GL_LIGHTING);
    xggldFogApply(0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Must precede the glMaterialfv call below: while colour material is enabled, a tracked
    // diffuse colour follows glColor and ignores glMaterial.
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (glBlendEquation != nullptr) glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    xggldBindDefaultShaderProgram();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
}

// Texture unit 0 keeps its array. Client unit 3 is left selected, so code that sets texture
// coordinate pointers afterwards must select its own unit.
void xggldDisableTexCoordArrays() {
    if (glClientActiveTexture == nullptr) return;
    for (GLenum unit = 1; unit <= 3; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void xggldColor4f(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

void xggldDebugColorOfId(int32_t id) {
    // Unsigned multiplication wraps without undefined behaviour, and equal ids give equal colours.
    // Reseeding affects every other user of std::rand in the program.
    std::srand(uint32_t(id) * 986956175u);
    // Separate statements fix the order of the draws; as function arguments their order would be
    // unspecified.
    const float r = float(std::rand());
    const float g = float(std::rand());
    const float b = float(std::rand());
    constexpr float kScale = 1.0f / 2147483648.0f;
    glColor3f(r * kScale, g * kScale, b * kScale);
}

// Different pairs can share a colour: (1, 0) and (0, 7) both hash as 7. The unsigned arithmetic
// avoids signed overflow.
void xggldDebugColorOf2Ids(int32_t a, int32_t b) { xggldDebugColorOfId(int32_t(uint32_t(b) + 7u * uint32_t(a))); }

void xggldDebugColorOf3Ids(int32_t a, int32_t b, int32_t c) {
    xggldDebugColorOfId(int32_t(10007u * uint32_t(a) + 7u * uint32_t(b) + uint32_t(c)));
}

// Folds the ids into a running seed, so their order matters. The draws must keep their sequence,
// since each takes the next value from the generator. A count of 0 gives black.
void xggldDebugColorOfIds(int32_t count, const int32_t* ids) {
    uint32_t seed = 0, c1 = 0, c2 = 0, c3 = 0;
    for (int32_t i = 0; i < count; ++i) {
        seed ^= uint32_t(ids[i]) * 986956175u;
        std::srand(seed);
        const uint32_t d1 = uint32_t(std::rand());
        const uint32_t d2 = uint32_t(std::rand());
        const uint32_t d3 = uint32_t(std::rand());
        const uint32_t d4 = uint32_t(std::rand());
        c2 ^= uint32_t(std::rand());
        seed ^= d1 ^ (d2 << 10) ^ (d3 << 20);
        c3 ^= uint32_t(std::rand());
        c1 ^= d4;
    }
    constexpr float kScale = 1.0f / 2147483648.0f;
    glColor3f(float(c1) * kScale, float(c2) * kScale, float(c3) * kScale);
}

void xggldDebugColorOfCount(int32_t n) {
    if (n > 7) n = 7;
    if (n < 0) n = 0;
    glColor3fv(kCountColors[n]);
}

void xggldDebugColorOfVertexList(const XggldListEntry* entry) {
    static const float kListColors[5][3] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0}};
    if (entry == nullptr || !entry->record) return;
    int32_t index = -1;
    if (entry->flags & XGGLD_VLIST_ARRAY) {
        const auto* list = static_cast<const XggldVertexList*>(entry->record.Get());
        uint32_t components = 0;
        const XggldVertexAttrib* attribs = list->attribs ? list->attribs.Get() : nullptr;
        for (uint32_t i = 0; attribs != nullptr && i < list->attribCount; ++i) {
            // No break, so the last match wins. Without a match, or without attributes, the count
            // stays 0 and selects blue.
            if (attribs[i].kind == 4) components = attribs[i].components;
        }
        index = int32_t(components);
    } else if (entry->flags & XGGLD_VLIST_STREAM_MASK) {
        // Compares the whole masked field, so a combination such as 0x600 matches no case and sets
        // no colour.
        switch (*static_cast<const uint32_t*>(entry->record.Get()) & 0x3E00u) {
            case 0x000:
                index = 0;
                break;
            case 0x200:
                index = 1;
                break;
            case 0x400:
                index = 2;
                break;
            case 0x800:
                index = 3;
                break;
            case 0x1000:
                index = 4;
                break;
            default:
                break;
        }
    }
    // A component count past the table has no colour of its own.
    if (index >= 0 && index < 5) glColor3fv(kListColors[index]);
}

void xggldSetDebugColor(int32_t which, int32_t index, const float* rgba) {
    EnsureColors();
    float* target = nullptr;
    if (which == 0x100) {
        target = g_ModelSphereColor;
    } else if ((which == 0x200 || which == 0x400) && index >= 0 && index < 8) {
        target = which == 0x200 ? g_VolumeColors[index] : g_SphereListColors[index];
    }
    if (target != nullptr) std::memcpy(target, rgba, 4 * sizeof(float));
}

// Returns a pointer into the live tables, so later xggldSetDebugColor calls show through it. An
// unknown selector or an index outside 0 to 7 gives null; the model sphere ignores the index.
const float* xggldGetDebugColor(int32_t which, int32_t index) {
    EnsureColors();
    if (which == 0x100) return g_ModelSphereColor;
    if (index < 0 || index >= 8) return nullptr;
    if (which == 0x200) return g_VolumeColors[index];
    if (which == 0x400) return g_SphereListColors[index];
    return nullptr;
}

// A completely inside result (2) gives 3, a near crossing (4) gives 5, and outside (16) falls to
// 6. Results stay within 0 to 6, so they fit the eight-entry colour tables.
int32_t xggldDebugColorIndexOfCode(int32_t code) {
    switch (code) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 17:
            return 2;
        case 2:
        case 34:
            return 3;
        case 32:
            return 4;
        case 4:
            return 5;
        default:
            return 6;
    }
}

void xggldBuildSphereLines() {
    // 65536 units make a full turn, so this is 65536 / 360. The conversion truncates: 18 degrees
    // is 3276.8 and becomes 3276.
    constexpr float kDegree = 182.04443f;
    auto angle = [](int degrees) { return int32_t(float(degrees) * kDegree); };
    float* out = g_SphereLines;
    // Angle 0 traces the circle in the xy plane and 90 degrees the one in the yz plane.
    const int32_t phis[2] = {angle(0), angle(90)};
    for (int32_t phi : phis) {
        const float cp = xggldCos(phi), sp = xggldSin(phi);
        for (int j = 1; j <= 20; ++j) {
            // Both ends of each segment are stored, so neighbours repeat a point. Three circles of
            // 20 segments with two ends fill the 120 points exactly; changing a count means
            // resizing the array.
            for (int end = 0; end < 2; ++end) {
                const int32_t theta = angle(18 * (j - 1 + end));
                const float ct = xggldCos(theta), st = xggldSin(theta);
                *out++ = ct * cp;
                *out++ = st;
                *out++ = ct * sp;
            }
        }
    }
    // Just under half a turn, so the cosine is about -1 and the sine about 0, which puts the third
    // circle in the xz plane.
    const int32_t psi = 0x7FFF;
    const float cs = xggldCos(psi), ss = xggldSin(psi);
    for (int j = 1; j <= 20; ++j) {
        for (int end = 0; end < 2; ++end) {
            const int32_t theta = angle(18 * (j - 1 + end));
            *out++ = xggldCos(theta) * cs;
            *out++ = ss;
            *out++ = xggldSin(theta) * cs;
        }
    }
}

const float* xggldGetSphereLines() { return g_SphereLines; }
const float* xggldGetBoxLines() { return kBoxLines; }
