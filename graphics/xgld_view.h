#pragma once

#include <cstdint>

struct XggldListEntry;

// The back end's screen mapping, view culling and start-up, and its small
// GL utilities: extension test, projection upload, texture lists and unit
// binding, flat debug drawing state and debug colours.
//
// One screen mapping serves the whole program: screen size and centre, a
// viewport rectangle, the clip range and the current projection P with its
// kind (1 orthographic, anything else perspective). Four side planes are
// derived from P whenever P or the viewport changes; the culling tests
// classify spheres and boxes given in model space under a model-view
// matrix.
//
// Main thread only; the state is plain globals.

// Culling result codes (bit set): outside, completely inside, or crossing
// with the near and far bits (a crossing volume gives 0, 4, 8 or 12).
enum : int32_t {
    XGGLD_CULL_CROSS_NEAR = 4,
    XGGLD_CULL_CROSS_FAR = 8,
    XGGLD_CULL_INSIDE = 2,
    XGGLD_CULL_OUTSIDE = 16,
};

// --- Start-up and screen mapping ----------------------------------------------

// On the first call queries the capabilities and builds the debug sphere
// line table; every call then sets field-of-view scale 1.0, the screen size,
// centre = half of it, viewport (0, 0, width - 1, height - 1) and clip range
// (1.0, 10000.0).
void xggldInit(int32_t width, int32_t height);
// Texture unit count (GL_MAX_TEXTURE_IMAGE_UNITS_ARB) and maximum shininess
// (GL_MAX_SHININESS_NV with "GL_NV_light_max_exponent", else 128).
void xggldQueryCaps();
int32_t xggldGetTextureUnitCount();
float xggldGetMaxShininess();
// 1 once xggldInit ran.
int32_t xggldIsInitialized();

// Stores the rectangle {x0, y0, x1, y1}, its edges relative to the centre,
// and recomputes the planes.
void xggldSetViewport(const float* rect);
void xggldGetViewport(float* rect);
// The viewport's edges relative to the screen centre {x0, y0, x1, y1}.
void xggldGetViewportRelative(float* rect);
// The screen size and centre of the mapping (the screens set them).
void xggldSetScreenMapping(float centerX, float centerY, float width, float height);
void xggldGetScreenSize(float* width, float* height);
void xggldGetScreenCenter(float* x, float* y);
void xggldSetClipRange(float nearZ, float farZ);
void xggldGetClipRange(float* nearZ, float* farZ);

// --- Projection ---------------------------------------------------------------

// Stores P and its kind, recomputes the planes and uploads P
// (xggldLoadProjection).
void xggldSetProjection(const float* matrix, int32_t kind);
const float* xggldGetProjection();
int32_t xggldGetProjectionKind();
// Selects GL_PROJECTION and loads the matrix with its third row replaced by
// 2 x (third row) + (fourth row): the library's depth range -1 (near) to 0
// (far) becomes GL's -1 to 1.
void xggldLoadProjection(const float* matrix);

// --- Culling ------------------------------------------------------------------

// Recomputes the four side planes from P and its kind.
void xggldUpdateCullPlanes();
// The sphere test: centre (3 floats) under the model-view matrix.
int32_t xggldCullSphereView(const float* center, const float* matrix, float radius);
// 0 when the radius is 0, else the sphere test with radius x factor.
int32_t xggldCullSphere(const float* center, const float* matrix, float radius, float factor);
// 0 when the radius is 0, else the sphere test with the radius scaled by
// xggldMatrixScaleBound (matrix).
int32_t xggldCullSphereScaled(const float* center, const float* matrix, float radius);
// sqrt(m + 2 g): m the largest squared length of the upper 3x3's axis
// columns, g the largest absolute dot product between two of them.
float xggldMatrixScaleBound(const float* matrix);
// The box test: centre and half extents under the model-view matrix.
int32_t xggldCullBox(const float* center, const float* matrix, float ex, float ey, float ez);

// --- Extension names ----------------------------------------------------------

// 1 when the name occurs in the string followed by a space or the string's
// end (what comes before a match plays no part); 0 otherwise or for null.
int32_t xggldHasExtension(const char* extensions, const char* name);

// --- Texture lists and units --------------------------------------------------

// A texture list: a count and a pointer to its entries, which follow the
// 8-byte head in its memory; entry word 0 is the GL texture name.
struct XggldTexEntry {
    uint32_t name;
    uint32_t words[3];
};
struct XggldTexList {
    int32_t count;
    uint32_t entries;  // offset of the entries from the list (8)
    XggldTexEntry* Entries() { return reinterpret_cast<XggldTexEntry*>(reinterpret_cast<uint8_t*>(this) + 8); }
};
static_assert(sizeof(XggldTexEntry) == 16);
static_assert(sizeof(XggldTexList) == 8);

// 16 n + 8 bytes.
uint32_t xggldTexListSize(int32_t count);
// Lays out a list of count zeroed entries in the memory; *list := it.
void xggldTexListInit(XggldTexList** list, int32_t count, void* memory);
int32_t xggldSetCurrentTexList(XggldTexList* list);
// -1 for a null pointer or no current list; else *list := it and 1.
int32_t xggldGetCurrentTexList(XggldTexList** list);
// Index >= 0: makes the list current and binds its entry to the unit;
// index < 0: only selects the unit. 1.
int32_t xggldBindTexListIndex(int32_t unit, XggldTexList* list, int32_t index);
// When unit < the unit count: glActiveTexture (GL_TEXTURE0 + unit) and,
// with an entry, glBindTexture (GL_TEXTURE_2D, its name). 1.
int32_t xggldBindTextureUnit(int32_t unit, const XggldTexEntry* entry);
// xggldBindTexListIndex on the current list.
int32_t xggldBindTextureIndex(int32_t unit, int32_t index);

// --- Debug drawing --------------------------------------------------------------

// GL state for flat translucent debug lines, drawn with the default shader
// program (none while its key is not built).
void xggldDebugDrawState();
// glClientActiveTexture and GL_TEXTURE_COORD_ARRAY off for client units 1-3.
void xggldDisableTexCoordArrays();
void xggldColor4f(float r, float g, float b, float a);
// Colours hashed from ids through the C library's generator (reseeded).
void xggldDebugColorOfId(int32_t id);
void xggldDebugColorOf2Ids(int32_t a, int32_t b);
void xggldDebugColorOf3Ids(int32_t a, int32_t b, int32_t c);
void xggldDebugColorOfIds(int32_t count, const int32_t* ids);
// The 8-colour count table (black, blue, cyan, green, yellow, red, magenta,
// white), n clamped to 7.
void xggldDebugColorOfCount(int32_t n);
// The 5-colour table (blue, green, yellow, magenta, red) for a vertex-list
// table entry: array form by the component count of its last attribute of
// kind 4, stream form by bits 0x3E00 of the record's first word; no colour
// call for other entries or values.
void xggldDebugColorOfVertexList(const XggldListEntry* entry);
// which 0x100: the model sphere colour; 0x200: node-volume table entry;
// 0x400: sphere-list table entry; others: nothing.
void xggldSetDebugColor(int32_t which, int32_t index, const float* rgba);
const float* xggldGetDebugColor(int32_t which, int32_t index);
// Colour index of a culling result code: 0 -> 0, 1 -> 1, 17 -> 2, 2 and
// 34 -> 3, 32 -> 4, 4 -> 5, others 6.
int32_t xggldDebugColorIndexOfCode(int32_t code);
// The sphere line table: 120 points (three unit circles of 20 segments).
void xggldBuildSphereLines();
const float* xggldGetSphereLines();
// The unit box line table: 24 points (12 edges).
const float* xggldGetBoxLines();
