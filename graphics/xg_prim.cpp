/*
 * Records primitives for later drawing and keeps a small registry of callbacks. Between
 * xgPrimBegin and xgPrimEnd the setters change the open primitive's settings, and adding vertices
 * copies those settings, the matrix and the converted vertices into a batch in frame memory. The
 * environment's draw entry later calls xgDrawPrimEntry, which picks the batches belonging to the
 * pass and hands them to xgDrawPrimBatch, where the type chooses the GL path. g_Sys holds the one
 * primitive under construction. The registry is separate: a fixed pool of slots moves between a
 * free list and two run lists, and needs xgCallbackSysInit first.
 */
#include "graphics/xg_prim.h"

#include <cstring>
#include <initializer_list>

#include "framework/ko_heap.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

// The primitive under construction. Resetting this does not lose a finished primitive, which stays
// reachable through its draw entry. The batch is the tail of the primitive's chain, null until the
// first one is made.
struct PrimSys {
    int32_t open = 0;
    XgPrim* prim = nullptr;
    XgPrimBatch* batch = nullptr;
    XgDrawEntry* entry = nullptr;
};
PrimSys g_Sys;

constexpr int32_t kSlots = 32;
// A slot sits on one list at a time, and its state is that list's index in g_Heads. Ids are array
// index plus one, which leaves 0 free to mean failure.
struct CallbackSlot {
    uint16_t id;
    uint16_t state;  // 0 free, 1 first list, 2 second list
    XgCallbackFunction function;
    CallbackSlot* previous;
    CallbackSlot* next;
};
CallbackSlot g_Slots[kSlots];
XgFirstCallbackFunction g_FirstCallback = nullptr;
// Null until xgCallbackSysInit runs, so adding a callback before that fails as if the pool were
// full.
CallbackSlot* g_Heads[3];  // free, first, second

// Gives 0 for a missing unit or record. GL takes name 0 as the default texture, so binding the
// result then unbinds.
uint32_t UnitName(XgTextureUnit* unit) {
    const XgTextureNameRecord* record = unit != nullptr ? xgTextureGetGLNamePtr(unit) : nullptr;
    return record != nullptr ? record->words[0] : 0;
}

// The back end takes its primitive texture from a texture list: one entry
// of the library's own, holding the unit's GL name.
void SetPrimTexture(XgTextureUnit* unit) {
    alignas(8) static uint8_t s_Memory[8 + 16];
    static XggldTexList* s_List = nullptr;
    // The list is set up on first use; later calls just overwrite its single entry, so a new
    // texture replaces the previous one.
    if (s_List == nullptr) xggldTexListInit(&s_List, 1, s_Memory);
    const uint32_t name = UnitName(unit);
    s_List->Entries()[0].name = name;
    // Without a GL name the back end gets a null list and index -1, not an entry naming texture 0.
    xggldPrimSetTexture(name != 0 ? s_List : nullptr, name != 0 ? 0 : -1);
}

// Stage k lives on texture unit 4 + k, clear of unit 0, which carries the base texture. The
// stage's unit stays active afterwards, so callers must switch back to unit 0.
void BindStage(int32_t k, XgTextureUnit* unit) {
    if (glActiveTexture != nullptr) glActiveTexture(GLenum(GL_TEXTURE4 + k));
    if (glClientActiveTexture != nullptr) glClientActiveTexture(GLenum(GL_TEXTURE4 + k));
    glBindTexture(GL_TEXTURE_2D, UnitName(unit));
}

// The guard at the head of the building functions: it reports the error itself, so they just
// return.
bool Open() {
    if (g_Sys.open && g_Sys.prim != nullptr) return true;
    xgReportError(3, 104);
    return false;
}

// Example: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128 / 255, about 0.502.
void ArgbToFloats(uint32_t argb, float* out) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Recorded vertices hold red in the top byte and alpha in the lowest: 0xFF000080 is red at alpha
// 128.
void RgbaColor(uint32_t c) { glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c)); }

XgAttr* EntryAttr() { return g_Sys.entry != nullptr ? g_Sys.entry->attr : nullptr; }

// Copies the vertices, so the caller's array is free again on return. A count of zero passes the
// checks but still returns 0 and leaves the batch empty.
int32_t AddBatch(const void* input, int32_t count, int32_t perPrimitive, const float* matrix, bool wide) {
    if (!Open()) return 0;
    // A primitive of no vertices would divide the count by zero at draw.
    if (perPrimitive <= 0 || count < 0 || (count > 0 && input == nullptr)) {
        xgReportError(3, 106);
        return 0;
    }
    // This may be the previous batch again if that one got no vertices, so the fields below are
    // set afresh.
    XgPrimBatch* batch = xgPrimNewBatch();
    if (batch == nullptr) return 0;
    batch->count = count;
    batch->perPrimitive = perPrimitive;
    if (matrix != nullptr) {
        std::memcpy(batch->matrix, matrix, sizeof batch->matrix);
    } else {
        xggldMatIdentity(batch->matrix);
    }
    // Four vertices take 96 bytes in the wide form with texture coordinates and 64 in the narrow
    // one.
    const uint32_t size = uint32_t(count) * (wide ? 24u : 16u);
    void* out = xgScratchBegin(size);
    if (out == nullptr || count == 0) {
        // A scratch block that was begun must also be ended; ending it at its own start takes no
        // space.
        if (out != nullptr) xgScratchEnd(out);
        // Null vertices mark the batch as empty: drawing passes over it and xgPrimNewBatch uses it
        // again.
        batch->vertices = nullptr;
        batch->count = 0;
        batch->perPrimitive = 0;
        return 0;
    }
    if (wide) {
        const XgPrimInputVertex* in = static_cast<const XgPrimInputVertex*>(input);
        XgPrimVertex* o = static_cast<XgPrimVertex*>(out);
        for (int32_t i = 0; i < count; ++i) {
            // Colours are converted once while recording, so the drawing code can read the stored
            // word as RGBA.
            o[i] = XgPrimVertex{in[i].x, in[i].y, in[i].z, xgPrimColorToRGBA(in[i].color), in[i].u, in[i].v};
        }
    } else {
        const XgPrimVertexEx* in = static_cast<const XgPrimVertexEx*>(input);
        XgPrimVertexEx* o = static_cast<XgPrimVertexEx*>(out);
        for (int32_t i = 0; i < count; ++i) {
            o[i] = XgPrimVertexEx{in[i].x, in[i].y, in[i].z, xgPrimColorToRGBA(in[i].color)};
        }
    }
    // The end call takes the address just past the last byte written.
    xgScratchEnd(static_cast<uint8_t*>(out) + size);
    // From here the batch counts as filled, and the next vertices get a batch of their own.
    batch->vertices = out;
    return 1;
}

// Batch state: modulate, wraps from the wrap bits, blend from the code.
void ApplyBatchState(const XgPrimBatch* b) {
    // Bit 1 of the wrap mode goes to the third argument and bit 0 to the fourth: mode 2 passes 1,
    // 0.
    xggldPrimSetTextureMode(0, 0, (b->settings.wrapMode >> 1) & 1, b->settings.wrapMode & 1);
    const int32_t blend = b->settings.blend;
    // Blend code 4 becomes mode 0, code 5 becomes mode 2, and other codes fall back to mode 1.
    xggldPrimSetBlendMode(blend == 4 ? 0 : blend == 5 ? 2 : 1);
    if (b->settings.texture != nullptr) {
        static const int32_t kCodes[5][2] = {{0, 0}, {4, 1}, {3, 0}, {5, 1}, {8, 1}};
        const int32_t f = b->settings.filterMode;
        // The range check protects the table lookup; filter codes outside 0 to 4 pass 0xFFFF for
        // both values.
        if (f >= 0 && f <= 4) {
            xgTextureUnitSetFilter(b->settings.texture, kCodes[f][0], kCodes[f][1]);
        } else {
            xgTextureUnitSetFilter(b->settings.texture, 0xFFFF, 0xFFFF);
        }
    }
}

const float kWhite[4] = {1, 1, 1, 1};

// One 2D primitive of a batch of 24- or 16-byte vertices, placed by the
// screen mapping whatever its depth.
void Draw2DPrimitive(const uint8_t* p, int32_t n, int32_t stride, bool textured) {
    // The first vertex's depth serves the whole primitive, so the depths of the later vertices are
    // ignored.
    float depth;
    std::memcpy(&depth, p + 8, 4);
    // Quads arrive in strip order, with the last two corners crossed for GL_QUADS. Drawing 0, 1,
    // 3, 2 walks around the edge; taking them as given would fold the quad into a bow tie.
    static const int32_t kQuadOrder[4] = {0, 1, 3, 2};
    glBegin(n == 4 ? GL_QUADS : GL_TRIANGLE_STRIP);
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* v = p + size_t(n == 4 ? kQuadOrder[k] : k) * size_t(stride);
        float xy[2];
        uint32_t c;
        // Both vertex forms share x, y, depth and colour in the first 16 bytes; the wide form adds
        // u, v at byte 16. The stride alone tells them apart here.
        std::memcpy(xy, v, 8);
        std::memcpy(&c, v + 12, 4);
        RgbaColor(c);
        if (textured) {
            float uv[2];
            std::memcpy(uv, v + 16, 8);
            glTexCoord2f(uv[0], uv[1]);
        }
        float out[3];
        xggldPrimScreenToView(out, xy[0], xy[1], depth);
        glVertex3f(out[0], out[1], out[2]);
    }
    glEnd();
}

// Draws through a GLSL program with extra texture stages. Where the shader entry points are
// missing, the same geometry is drawn without a program.
void DrawType21(const XgPrimBatch* b, int32_t primitives) {
    ApplyBatchState(b);
    xggldPrimBegin(2, 1);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    const XgPrimParams& q = b->params;
    const bool programs = glUseProgramObjectARB != nullptr && glUniform1iARB != nullptr && glUniform1fARB != nullptr;
    if (programs) {
        // Uniform calls act on the program in use, so it must be made current before they run.
        glUseProgramObjectARB(GLhandleARB(q.program));
        glUniform1iARB(q.baseSampler, 0);
        // The limits of 4 and 32 match the parameter arrays, so a larger count from the caller
        // cannot read beyond them.
        for (int32_t i = 0; i < q.samplerCount && i < 4; ++i) glUniform1iARB(q.samplerLocations[i], q.samplerUnits[i]);
        for (int32_t i = 0; i < q.floatCount && i < 32; ++i) glUniform1fARB(q.floatLocations[i], q.floatValues[i]);
    }
    glShadeModel(GL_FLAT);
    const int32_t n = b->perPrimitive;
    // One primitive repacked to 20 bytes a vertex: x, y, colour, u, v. Depth is left out and
    // passed once for the whole primitive in the draw call. A quad needs 80 bytes, and the block
    // is reused for each primitive.
    uint8_t* temp = static_cast<uint8_t*>(KoHeapAlloc(size_t(n) * 20, 0));
    if (temp != nullptr) {
        const XgPrimVertex* v = static_cast<const XgPrimVertex*>(b->vertices);
        for (int32_t p = 0; p < primitives; ++p) {
            const XgPrimVertex* first = v + size_t(p) * size_t(n);
            for (int32_t k = 0; k < n; ++k) {
                uint8_t* o = temp + size_t(k) * 20;
                std::memcpy(o, &first[k].x, 8);
                std::memcpy(o + 8, &first[k].color, 4);
                std::memcpy(o + 12, &first[k].u, 8);
            }
            if (b->settings.stageCount > 0) {
                for (int32_t k = 0; k < b->settings.stageCount && k < XG_PRIM_STAGES; ++k) {
                    BindStage(k, b->settings.stageTextures[k]);
                    glEnable(GL_TEXTURE_2D);
                    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                }
                // BindStage left a stage's unit active; the base texture belongs to unit 0.
                if (glActiveTexture != nullptr) glActiveTexture(GL_TEXTURE0);
                if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
            }
            xggldPrimDrawTriangles(1, temp, n, first->z);
        }
        KoHeapFree(temp, 0);
    }
    // The extra stages are the pass's own: left enabled in replace mode they
    // would override every later fixed-function textured draw.
    for (int32_t k = 0; k < b->settings.stageCount && k < XG_PRIM_STAGES; ++k) {
        BindStage(k, nullptr);
        glDisable(GL_TEXTURE_2D);
    }
    if (b->settings.stageCount > 0) {
        if (glActiveTexture != nullptr) glActiveTexture(GL_TEXTURE0);
        if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
    }
    xggldPrimEnd();
    // Program 0 returns GL to its fixed-function path for whatever is drawn next.
    if (programs) glUseProgramObjectARB(0);
}

// Shows the current primitive texture as a cube map, unfolded over each quad. It sets the GL state
// it needs by hand, so that leftovers from earlier draws do not alter the picture.
void DrawType23(const XgPrimBatch* b) {
    if (glUseProgramObjectARB != nullptr) glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    // Unit 0 is active here, since the type is odd and xgDrawPrimBatch selected it. An identity
    // texture matrix lets the cube directions reach the lookup unchanged.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    // Source times one plus target times zero: blending is enabled, yet the pixels simply replace
    // what was there.
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_MODELVIEW);
    // The corners come out of the screen mapping in view space already, so a model transform would
    // move them a second time.
    glLoadIdentity();
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
    // Generated coordinates would replace the directions given with each corner.
    for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(g);
    xggldDisableTexCoordArrays();
    if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (glActiveTexture != nullptr) glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_CUBE_MAP);
    // The name was set through SetPrimTexture earlier in the same xgDrawPrimBatch call.
    glBindTexture(GL_TEXTURE_CUBE_MAP, xggldPrimGetTexture());
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    xgPrimDrawCubeCross(b);
    glDisable(GL_TEXTURE_CUBE_MAP);
    xggldPrimEnd();
}

}  // namespace

// --- System -------------------------------------------------------------------------

void xgPrimSysInit() { g_Sys = PrimSys{}; }
void xgPrimSysFinal() { g_Sys = PrimSys{}; }
XgPrim* xgPrimGetOpen() { return g_Sys.open ? g_Sys.prim : nullptr; }
XgPrimBatch* xgPrimGetCurrentBatch() { return g_Sys.batch; }

// --- Open primitive -----------------------------------------------------------------

int32_t xgPrimBegin() {
    if (g_Sys.open) {
        xgReportError(3, 102);
        return 0;
    }
    XgEnv* env = xgCurrentEnv;
    if (env == nullptr) return 0;
    XgDrawEntry* entry = xgEnvAddPrimEntry(env);
    if (entry == nullptr) return 0;
    XgPrim* prim = static_cast<XgPrim*>(xgFrameAlloc(sizeof(XgPrim)));
    if (prim == nullptr) {
        // The entry is already in the environment at this point, so its callback is cleared to
        // keep it from drawing a primitive that does not exist.
        entry->callback = nullptr;
        entry->callbackData = nullptr;
        return 0;
    }
    // The entry is live from now on, but xgDrawPrimEntry ignores the primitive until xgPrimEnd
    // marks it ended.
    entry->callback = xgDrawPrimEntry;
    entry->callbackData = prim;
    std::memset(prim, 0, sizeof *prim);
    XgPrimSettings& s = prim->settings;
    // A count of -1 keeps the stage loops from running at all.
    s.stageCount = -1;
    // No drawing case exists for type 25, so a batch recorded before xgPrimSetType reports an
    // error when drawn.
    s.type = 25;
    const XgAttr* attr = entry->attr;
    s.blend = attr->blendMode;
    // The mode byte packs the filter code in bits 0 to 2 and the wrap bits in 3 to 5: 0x1A gives
    // wrap 3 and filter 2.
    s.wrapMode = (attr->primitiveMode >> 3) & 7;
    s.filterMode = attr->primitiveMode & 7;
    XgPrimParams& q = prim->params;
    // GL ignores uniform calls on location -1, so locations the caller leaves alone have no
    // effect.
    q.program = -1;
    q.baseSampler = -1;
    for (int32_t i = 0; i < 4; ++i) q.samplerLocations[i] = q.samplerUnits[i] = -1;
    for (int32_t i = 0; i < 32; ++i) {
        q.floatLocations[i] = -1;
        q.floatValues[i] = -1.0f;
    }
    g_Sys = PrimSys{1, prim, nullptr, entry};
    return 1;
}

// Marking the primitive ended is what lets it draw. The builder lets go of it, and the next
// xgPrimBegin may follow.
int32_t xgPrimEnd() {
    if (!Open()) return 0;
    g_Sys.prim->ended = 1;
    g_Sys = PrimSys{};
    return 1;
}

// Like the other setters this touches the primitive, not batches already filled, which keep the
// settings they were recorded with.
int32_t xgPrimSetType(int32_t type, int32_t translucent) {
    if (!Open()) return 0;
    g_Sys.prim->settings.type = type;
    g_Sys.prim->settings.translucent = translucent;
    return 1;
}

int32_t xgPrimSetTexture(XgTextureSurface* surface) {
    if (!Open()) return 0;
    // The unit's pointer is kept, not its contents, so the unit must still exist when the batch is
    // drawn.
    g_Sys.prim->settings.texture = surface != nullptr ? surface->unit : nullptr;
    return 1;
}

int32_t xgPrimSetTextureFromList(XgTexture* texture, int32_t index) {
    if (!Open()) return 0;
    // An index outside the set would read past its unit array.
    if (texture == nullptr || index < 0 || index >= texture->count || texture->units == nullptr) {
        xgReportError(3, 47);
        return 0;
    }
    g_Sys.prim->settings.texture = texture->units[index];
    return 1;
}

int32_t xgPrimSetStageTexture(XgTextureSurface* surface, int32_t stage) {
    if (!Open()) return 0;
    // A stage out of range is ignored, yet the result is still 1.
    if (stage < 0 || stage >= XG_PRIM_STAGES) return 1;
    g_Sys.prim->settings.stageTextures[stage] = surface != nullptr ? surface->unit : nullptr;
    return 1;
}

int32_t xgPrimSetStageCount(int32_t n) {
    if (!Open()) return 0;
    // A count outside 0 to XG_PRIM_STAGES - 1 turns into 0, switching the extra stages off; it is
    // not clamped.
    g_Sys.prim->settings.stageCount = (n >= 0 && n < XG_PRIM_STAGES) ? n : 0;
    return 1;
}

int32_t xgPrimSetBlend(int32_t code) {
    if (!Open()) return 0;
    g_Sys.prim->settings.blend = code;
    // The entry's attribute is kept in step. There is one attribute for the whole entry, so it
    // shows the last code set, while batches hold their own.
    if (XgAttr* a = EntryAttr()) a->blendMode = uint8_t(code);
    return 1;
}

int32_t xgPrimSetModeHigh(int32_t wrapBits) {
    if (!Open()) return 0;
    g_Sys.prim->settings.wrapMode = wrapBits;
    // Replaces bits 3 to 5 and keeps the filter bits: mode 0x02 with wrap bits 5 becomes 0x2A.
    if (XgAttr* a = EntryAttr()) a->primitiveMode = uint8_t((a->primitiveMode & ~0x38u) | ((wrapBits & 7) << 3));
    return 1;
}

int32_t xgPrimSetModeLow(int32_t filterCode) {
    if (!Open()) return 0;
    g_Sys.prim->settings.filterMode = filterCode;
    if (XgAttr* a = EntryAttr()) a->primitiveMode = uint8_t((a->primitiveMode & ~0x7u) | (filterCode & 7));
    return 1;
}

int32_t xgPrimSetParams(const XgPrimParams* params) {
    if (!Open()) return 0;
    if (params != nullptr) g_Sys.prim->params = *params;
    return 1;
}

// Returns the batch that the next vertices go into, either the current one if it is still empty or
// a fresh one added to the chain.
XgPrimBatch* xgPrimNewBatch() {
    if (!Open()) return nullptr;
    XgPrimBatch* batch = g_Sys.batch;
    if (batch == nullptr || batch->vertices != nullptr) {
        XgPrimBatch* fresh = static_cast<XgPrimBatch*>(xgFrameAlloc(sizeof(XgPrimBatch)));
        if (fresh == nullptr) return nullptr;
        std::memset(fresh, 0, sizeof *fresh);
        if (batch != nullptr) {
            // Adding at the tail keeps batches drawing in the order they were recorded.
            batch->next = fresh;
        } else {
            g_Sys.prim->first = fresh;
        }
        batch = fresh;
        g_Sys.batch = batch;
    }
    // Refreshed for a reused batch too, so setters called since it was made still count.
    batch->settings = g_Sys.prim->settings;
    batch->params = g_Sys.prim->params;
    return batch;
}

int32_t xgPrimAddVertices(const XgPrimInputVertex* vertices, int32_t count, int32_t perPrimitive, const float* matrix) {
    return AddBatch(vertices, count, perPrimitive, matrix, true);
}

int32_t xgPrimAddVerticesEx(const XgPrimVertexEx* vertices, int32_t count, int32_t perPrimitive, const float* matrix) {
    return AddBatch(vertices, count, perPrimitive, matrix, false);
}

// --- Drawing ------------------------------------------------------------------------

int32_t xgDrawPrimEntry(XgDrawEntry* entry, XgEnv*, int32_t pass) {
    const XgPrim* prim = static_cast<const XgPrim*>(entry->callbackData);
    if (prim == nullptr || !prim->ended) return 0;
    const uint32_t flags = entry->attrFlags;
    const XgTextureUnit* previous = nullptr;
    for (const XgPrimBatch* b = prim->first; b != nullptr; b = b->next) {
        // Either the batch or the entry can ask for translucency, but the two flags on the next
        // line override both and make the batch opaque.
        bool translucent = b->settings.translucent != 0 || (flags & 8u) != 0;
        if (flags & (0x8000000u | 0x2000000u)) translucent = false;
        // Pass 1 takes opaque batches and pass 2 translucent ones; with another pass value both
        // kinds are drawn.
        if (pass == 1 && translucent) continue;
        if (pass == 2 && !translucent) continue;
        // Consecutive batches with the same texture make it resident once: textures A, A, B take
        // two calls.
        if (b->settings.texture != nullptr && b->settings.texture != previous) {
            xgTextureUnitMakeResident(b->settings.texture, 0);
            previous = b->settings.texture;
        }
        xgDrawPrimBatch(b, entry->ModelView());
    }
    return 1;
}

void xgDrawPrimBatch(const XgPrimBatch* b, const float* modelview) {
    // Batches that received no vertices end here, and the last test protects the division by
    // perPrimitive below.
    if (b == nullptr || b->vertices == nullptr || b->perPrimitive <= 0) return;
    xgStateApply();
    const int32_t type = b->settings.type;
    // Odd types are the textured ones, so the texture units are set up just for them.
    if (type & 1) {
        for (int32_t k = 0; k < b->settings.stageCount && k < XG_PRIM_STAGES; ++k) {
            BindStage(k, b->settings.stageTextures[k]);
        }
        if (glActiveTexture != nullptr) glActiveTexture(GL_TEXTURE0);
        if (glClientActiveTexture != nullptr) glClientActiveTexture(GL_TEXTURE0);
        SetPrimTexture(b->settings.texture);
    }
    float m[16];
    if (modelview != nullptr) {
        // The batch's own matrix applies first, then the model view. The result is used by the 3D
        // types 1, 2 and 6; the screen-space types place their vertices without it.
        xggldMatMultiply(m, modelview, b->matrix);
    } else {
        xggldMatCopy(m, b->matrix);
    }
    const int32_t n = b->perPrimitive;
    // Whole primitives only: ten vertices at four each draw two, and the last two vertices are
    // dropped.
    const int32_t primitives = b->count / n;
    const uint8_t* v = static_cast<const uint8_t*>(b->vertices);
    switch (type) {
        case 1:
        // Types 1 and 2 are 3D triangles through the matrix, with 24-byte textured and 16-byte
        // plain vertices respectively.
        case 2: {
            ApplyBatchState(b);
            xggldPrim3DSetMatrix(m);
            const float diffuse[4] = {1.0f, 1.0f, 1.0f, 0.7f};
            const float ambient[3] = {0.2f, 0.2f, 0.2f};
            xggldPrim3DSetMaterial(diffuse, ambient, 0.5f);
            xggldPrim3DBegin(type == 1 ? 4 : 2, 1, 0, 0);
            const size_t stride = type == 1 ? 24 : 16;
            for (int32_t p = 0; p < primitives; ++p) xggldPrim3DDrawTriangles(1, v + size_t(p) * n * stride, n);
            xggldPrim3DEnd();
            break;
        }
        case 3:
        // The screen-space pair: type 3 is textured with a colour for each vertex, type 4 is plain
        // and filled with one colour.
        case 4: {
            ApplyBatchState(b);
            xggldPrimBegin(type == 3 ? 2 : 1, 1);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
            const int32_t stride = type == 3 ? 24 : 16;
            if (type == 4) glShadeModel(GL_FLAT);
            for (int32_t p = 0; p < primitives; ++p) {
                const uint8_t* first = v + size_t(p) * size_t(n) * size_t(stride);
                if (type == 4) {
                    // Each primitive in its first vertex's colour.
                    uint32_t c;
                    std::memcpy(&c, first + 12, 4);
                    glBegin(n == 4 ? GL_QUADS : GL_TRIANGLE_STRIP);
                    float depth;
                    std::memcpy(&depth, first + 8, 4);
                    static const int32_t kQuadOrder[4] = {0, 1, 3, 2};
                    for (int32_t k = 0; k < n; ++k) {
                        const uint8_t* q = first + size_t(n == 4 ? kQuadOrder[k] : k) * size_t(stride);
                        float xy[2];
                        std::memcpy(xy, q, 8);
                        RgbaColor(c);
                        float out[3];
                        xggldPrimScreenToView(out, xy[0], xy[1], depth);
                        glVertex3f(out[0], out[1], out[2]);
                    }
                    glEnd();
                } else {
                    Draw2DPrimitive(first, n, stride, true);
                }
            }
            xggldPrimEnd();
            break;
        }
        // Line strips in 3D, one strip for each primitive, in its first vertex's colour.
        case 6: {
            xggldPrim3DSetMatrix(m);
            uint32_t c0;
            std::memcpy(&c0, v + 12, 4);
            // Turns the stored RGBA into the ARGB order ArgbToFloats expects by moving alpha from
            // bottom to top: 0x11223344 becomes 0x44112233.
            const uint32_t argb = (c0 >> 8) | (c0 << 24);
            float color[4];
            ArgbToFloats(argb, color);
            xggldPrim3DBeginColor(color, 1);
            glShadeModel(GL_FLAT);
            for (int32_t p = 0; p < primitives; ++p) {
                const uint8_t* first = v + size_t(p) * size_t(n) * 16;
                uint32_t c;
                std::memcpy(&c, first + 12, 4);
                RgbaColor(c);
                glVertexPointer(3, GL_FLOAT, 16, first);
                glDrawArrays(GL_LINE_STRIP, 0, n);
            }
            xggldPrim3DEnd();
            break;
        }
        // Line strips on the screen. The first vertex supplies both colour and depth for its
        // strip.
        case 8: {
            uint32_t c0;
            std::memcpy(&c0, v + 12, 4);
            float color[4];
            ArgbToFloats((c0 >> 8) | (c0 << 24), color);
            xggldPrimBeginColor(color, 1);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
            glShadeModel(GL_FLAT);
            for (int32_t p = 0; p < primitives; ++p) {
                const uint8_t* first = v + size_t(p) * size_t(n) * 16;
                uint32_t c;
                float depth;
                std::memcpy(&c, first + 12, 4);
                std::memcpy(&depth, first + 8, 4);
                RgbaColor(c);
                glBegin(GL_LINE_STRIP);
                for (int32_t k = 0; k < n; ++k) {
                    float xy[2];
                    std::memcpy(xy, first + size_t(k) * 16, 8);
                    float out[3];
                    xggldPrimScreenToView(out, xy[0], xy[1], depth);
                    glVertex3f(out[0], out[1], out[2]);
                }
                glEnd();
            }
            xggldPrimEnd();
            break;
        }
        case 21:
            DrawType21(b, primitives);
            break;
        case 23:
            // The unfolded cube is laid over a quad's corners, so other vertex counts draw
            // nothing.
            if (n == 4) DrawType23(b);
            break;
        default:
            xgReportError(3, 119);
            break;
    }
}

void xgPrimDrawCubeCross(const XgPrimBatch* b) {
    struct Corner {
        float fx, fy;
        float d[3];
    };
    // The six faces on a cross four columns wide and three rows high. Each corner has its place as
    // a fraction of the quad and its direction into the cube map. Neighbouring faces repeat the
    // same 0.333 and 0.666, so their edges meet without gaps.
    static const Corner kFaces[6][4] = {
        {{0.75f, 0.666f, {1, -1, -1}},
         {0.5f, 0.666f, {1, -1, 1}},
         {0.5f, 0.333f, {1, 1, 1}},
         {0.75f, 0.333f, {1, 1, -1}}},
        {{0.25f, 0.666f, {-1, -1, 1}},
         {0.0f, 0.666f, {-1, -1, -1}},
         {0.0f, 0.333f, {-1, 1, -1}},
         {0.25f, 0.333f, {-1, 1, 1}}},
        {{0.25f, 0.0f, {-1, 1, -1}}, {0.5f, 0.0f, {1, 1, -1}}, {0.5f, 0.333f, {1, 1, 1}}, {0.25f, 0.333f, {-1, 1, 1}}},
        {{0.25f, 0.666f, {-1, -1, 1}},
         {0.5f, 0.666f, {1, -1, 1}},
         {0.5f, 1.0f, {1, -1, -1}},
         {0.25f, 1.0f, {-1, -1, -1}}},
        {{0.5f, 0.666f, {1, -1, 1}},
         {0.25f, 0.666f, {-1, -1, 1}},
         {0.25f, 0.333f, {-1, 1, 1}},
         {0.5f, 0.333f, {1, 1, 1}}},
        {{1.0f, 0.666f, {-1, -1, -1}},
         {0.75f, 0.666f, {1, -1, -1}},
         {0.75f, 0.333f, {1, 1, -1}},
         {1.0f, 0.333f, {-1, 1, -1}}},
    };
    if (b->perPrimitive != 4) return;
    const XgPrimVertex* v = static_cast<const XgPrimVertex*>(b->vertices);
    const int32_t primitives = b->count / 4;
    glBegin(GL_QUADS);
    for (int32_t p = 0; p < primitives; ++p) {
        const XgPrimVertex* q = v + size_t(p) * 4;
        // Corners 0 and 1 give the horizontal span, 0 and 2 the vertical one. With x0 = 100 and x1
        // = 500, a fraction of 0.25 lands at 200.
        const float x0 = q[0].x, x1 = q[1].x, y0 = q[0].y, y1 = q[2].y, depth = q[0].z;
        for (const auto& face : kFaces) {
            for (int32_t k = 0; k < 4; ++k) {
                // The quad's four corner colours are repeated on each face, not spread across the
                // whole cross.
                RgbaColor(q[k].color);
                glTexCoord3fv(face[k].d);
                float out[3];
                xggldPrimScreenToView(out, x0 + (x1 - x0) * face[k].fx, y0 + (y1 - y0) * face[k].fy, depth);
                glVertex3f(out[0], out[1], out[2]);
            }
        }
    }
    glEnd();
}

// --- Callback registry ----------------------------------------------------------------

void xgClearDrawHook() {
    CallbackSlot& s = g_Slots[0];
    if (s.state == 0 && s.previous == nullptr && s.next == nullptr && g_Heads[0] != &s) {
        s.id = 0;
        s.state = 0;
    }
}

void xgSetFirstCallbackFunction(XgFirstCallbackFunction function) { g_FirstCallback = function; }

// The callback receives the address of slot 0's function pointer, not a copy, and its result is
// returned; without a callback the result is 0.
int32_t xgCallFirstCallback() { return g_FirstCallback != nullptr ? g_FirstCallback(1, &g_Slots[0].function) : 0; }

// Rebuilds the pool from nothing, so callbacks registered before are dropped and their ids no
// longer count as registered.
void xgCallbackSysInit() {
    g_Heads[0] = g_Heads[1] = g_Heads[2] = nullptr;
    // Chained so that the free list hands out 32 first.
    for (int32_t i = 0; i < kSlots; ++i) {
        CallbackSlot& s = g_Slots[i];
        s = CallbackSlot{uint16_t(i + 1), 0, nullptr, nullptr, g_Heads[0]};
        if (g_Heads[0] != nullptr) g_Heads[0]->previous = &s;
        g_Heads[0] = &s;
    }
}

// Clearing the slots zeroes their ids too, so a later remove is refused, and with an empty free
// list so is a later add.
void xgCallbackSysFinal() {
    std::memset(g_Slots, 0, sizeof g_Slots);
    g_Heads[0] = g_Heads[1] = g_Heads[2] = nullptr;
}

namespace {

// The slot must really be on the list named: a slot with no previous neighbour is taken for its
// head, and that head is moved on.
void Unlink(CallbackSlot* s, int32_t list) {
    if (s->previous != nullptr) {
        s->previous->next = s->next;
    } else {
        g_Heads[list] = s->next;
    }
    if (s->next != nullptr) s->next->previous = s->previous;
    s->previous = s->next = nullptr;
}

void PushFront(CallbackSlot* s, int32_t list) {
    s->previous = nullptr;
    s->next = g_Heads[list];
    if (g_Heads[list] != nullptr) g_Heads[list]->previous = s;
    g_Heads[list] = s;
    // Recording the list here keeps state and membership in step; xgCallbackRemove relies on it to
    // find the right list.
    s->state = uint16_t(list);
}

// Moves a slot from the free list to a run list and returns its id. The first calls after
// xgCallbackSysInit return 32, then 31; an exhausted pool returns 0.
int32_t AddTo(int32_t list, XgCallbackFunction function) {
    CallbackSlot* s = g_Heads[0];
    if (s == nullptr) {
        xgReportError(3, 15);
        return 0;
    }
    Unlink(s, 0);
    PushFront(s, list);
    s->function = function;
    return s->id;
}

void Run(int32_t list) {
    for (CallbackSlot* s = g_Heads[list]; s != nullptr;) {
        // Read before the call because a callback may remove itself. Its slot then moves to the
        // free list, and following its link would leave this list.
        CallbackSlot* next = s->next;
        if (s->function != nullptr) s->function();
        s = next;
    }
}

}  // namespace

// New callbacks go to the front, so the latest one added runs first.
int32_t xgCallbackAddFirst(XgCallbackFunction function) { return AddTo(1, function); }
int32_t xgCallbackAddSecond(XgCallbackFunction function) { return AddTo(2, function); }

int32_t xgCallbackRemove(int32_t id) {
    // Only an id on one of the two lists may go back to the free list: a
    // free slot put there twice would be handed out twice.
    if (id < 1 || id > kSlots) {
        xgReportError(3, 14);
        return 0;
    }
    CallbackSlot* s = &g_Slots[id - 1];
    if (s->id != id || (s->state != 1 && s->state != 2)) {
        xgReportError(3, 14);
        return 0;
    }
    // The state names the list to leave, so this must come before PushFront sets it to 0.
    Unlink(s, s->state);
    s->function = nullptr;
    // The slot is now first in line, so the next add gets the same id. Forget an id once removed,
    // or it may take out someone else's callback.
    PushFront(s, 0);
    return 1;
}

void xgCallbackRunFirst() { Run(1); }
void xgCallbackRunSecond() { Run(2); }
