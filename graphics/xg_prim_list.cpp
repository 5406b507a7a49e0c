/*
 * Draws a caller's vertex array as a deferred list on the current env. The add call repacks the
 * vertices into the scratch area, records the env's state in a list held in the frame area, and
 * hangs that list on a new draw entry. The entry's callback later sets blend, matrix, texture and
 * line width and hands the vertices to the back end one primitive at a time. Half the type code
 * picks a layout row that adding, converting and drawing all read, so the three must agree on it.
 * Some env state is pointed to rather than copied, and a list draws once.
 */
#include "graphics/xg_prim_list.h"

#include <cstring>

#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_view.h"
#include "graphics/xgld_prim.h"

#include "graphics/xg_gl.h"

namespace {

enum Shape { kNone, kTriangles, kLines };

// One layout row. The input and stored sizes differ where a type drops z, its colour or a trailing
// word; for 2D types z survives once per list, as its depth.
struct CodeInfo {
    int32_t input;   // input vertex bytes
    int32_t stored;  // stored vertex bytes
    Shape shape;
    bool twoD;
    bool textured;  // takes the env texture
    int8_t colour;  // 0 per vertex or none, 1 attribute colour, 2 first vertex's colour
    bool lit;
};

// The low bit of type is ignored: types 2 and 3 both give code 1. A stored size of 0 marks a type
// without a vertex layout, which the converter refuses and the draw skips. The stored size must
// equal the bytes the converter writes per vertex, because it is also the draw's stride.
CodeInfo Info(int32_t type) {
    switch (type >> 1) {
        case 0:
            return {16, 16, kTriangles, false, false, 0, false};
        case 1:
            return {24, 24, kTriangles, false, true, 0, false};
        case 2:
            return {0, 0, kNone, false, true, 0, false};
        case 3:
            return {16, 12, kTriangles, true, false, 0, false};
        case 4:
            return {24, 20, kTriangles, true, true, 0, false};
        case 5:
            return {16, 12, kLines, false, false, 1, false};
        case 6:
            return {16, 12, kLines, false, false, 2, false};
        case 7:
            return {0, 0, kNone, false, true, 0, false};
        case 8:
            return {16, 8, kLines, true, false, 1, false};
        case 9:
            return {16, 12, kLines, true, false, 2, false};
        case 10:
            return {0, 0, kNone, true, true, 1, false};
        case 11:
            return {28, 24, kTriangles, false, false, 0, true};
        case 12:
            return {36, 32, kTriangles, false, true, 0, true};
        case 17:
            return {0, 0, kNone, false, true, 0, false};
        case 18:
            return {16, 8, kLines, true, false, 1, false};
        case 19:
            return {16, 12, kLines, true, false, 2, false};
        case 20:
            return {0, 0, kNone, true, true, 1, false};
        default:
            return {0, 0, kNone, false, false, 0, false};
    }
}

// The back end takes its primitive texture from a texture list: one entry
// of the library's own, holding the unit's GL name.
void SetPrimTexture(XgTextureUnit* unit) {
    alignas(8) static uint8_t s_Memory[8 + 16];
    static XggldTexList* s_List = nullptr;
    if (s_List == nullptr) xggldTexListInit(&s_List, 1, s_Memory);
    const XgTextureNameRecord* record = unit != nullptr ? xgTextureGetGLNamePtr(unit) : nullptr;
    const uint32_t name = record != nullptr ? record->words[0] : 0;
    // The one static entry is rewritten on each call, so it holds just the latest unit's name. A
    // missing unit or a name of 0 passes a null list with index -1, which keeps an earlier list's
    // texture from staying selected.
    s_List->Entries()[0].name = name;
    xggldPrimSetTexture(name != 0 ? s_List : nullptr, name != 0 ? 0 : -1);
}

// Moves alpha from the top byte to the bottom: 0xFF804020 becomes 0x804020FF.
uint32_t Rgba(uint32_t argb) { return (argb << 8) | (argb >> 24); }

// Expects ARGB that has not been through Rgba, since a list's single colour is kept as given.
// 0xFF804020 yields about 0.50, 0.25, 0.13 and 1.0.
void ListColour(uint32_t argb, float* out) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

}  // namespace

int32_t xgPrimListStoredSize(int32_t type) { return type >= 0 && type <= 41 ? Info(type).stored : 0; }
int32_t xgPrimListInputSize(int32_t type) { return type >= 0 && type <= 41 ? Info(type).input : 0; }

void* xgConvertPrimVertices(const void* vertices, int32_t count, int32_t type) {
    const CodeInfo info = Info(type);
    // An unusable type reports error 119, while null or empty input below returns null without a
    // report.
    if (type < 0 || type > 41 || info.stored == 0) {
        xgReportError(3, 119);
        return nullptr;
    }
    if (vertices == nullptr || count <= 0) return nullptr;
    const uint32_t size = uint32_t(count) * uint32_t(info.stored);
    uint8_t* out = static_cast<uint8_t*>(xgScratchBegin(size));
    if (out == nullptr) return nullptr;
    const uint8_t* in = static_cast<const uint8_t*>(vertices);
    for (int32_t i = 0; i < count; ++i, in += info.input) {
        uint8_t* o = out + size_t(i) * size_t(info.stored);
        uint32_t c = 0;
        switch (type >> 1) {
            case 0:  // P C -> P RGBA
                std::memcpy(o, in, 12);
                std::memcpy(&c, in + 12, 4);
                c = Rgba(c);
                std::memcpy(o + 12, &c, 4);
                break;
            case 1:  // P T C -> P RGBA T
                std::memcpy(o, in, 12);
                std::memcpy(&c, in + 20, 4);
                c = Rgba(c);
                std::memcpy(o + 12, &c, 4);
                std::memcpy(o + 16, in + 12, 8);
                break;
            case 3:
            case 9:
            case 19:  // P C -> x, y, RGBA
                std::memcpy(o, in, 8);
                std::memcpy(&c, in + 12, 4);
                c = Rgba(c);
                std::memcpy(o + 8, &c, 4);
                break;
            case 4:  // P T C -> x, y, RGBA, u, v
                std::memcpy(o, in, 8);
                std::memcpy(&c, in + 20, 4);
                c = Rgba(c);
                std::memcpy(o + 8, &c, 4);
                std::memcpy(o + 12, in + 12, 8);
                break;
            case 5:
            // The colour is left out here because the whole list is drawn in one colour, taken
            // from the env or from the first input vertex when the list is added.
            case 6:  // P C -> P
                std::memcpy(o, in, 12);
                break;
            case 8:
            case 18:  // P C -> x, y
                std::memcpy(o, in, 8);
                break;
            case 11:  // P N + word -> P N
                std::memcpy(o, in, 24);
                break;
            case 12:  // P N T + word -> P N T
                std::memcpy(o, in, 32);
                break;
            default:
                break;
        }
    }
    xgScratchEnd(out + size);
    return out;
}

int32_t xgDrawPrimListAdd(int32_t type, const void* vertices, int32_t count, int32_t perPrimitive,
                          int32_t translucent) {
    if (type < 0 || type > 41) return 0;
    const CodeInfo info = Info(type);
    const int32_t minimum = info.shape == kTriangles ? 3 : info.shape == kLines ? 2 : 1;
    if (vertices == nullptr) return 0;
    // Also keeps the draw's division by the vertices per primitive safe.
    if (count < minimum || perPrimitive < minimum) return 0;
    XgEnv* env = xgCurrentEnv;
    if (env == nullptr) return 0;
    XgPrimList* list = static_cast<XgPrimList*>(xgFrameAlloc(sizeof(XgPrimList)));
    if (list == nullptr) return 0;
    std::memset(list, 0, sizeof *list);
    // A type without a layout still gets its entry; with no vertices stored, the draw reports 119
    // again and returns 0.
    if (info.stored != 0) {
        list->vertices = xgConvertPrimVertices(vertices, count, type);
    } else {
        xgReportError(3, 119);
    }
    XgAttr* attr = env->attr;
    if (info.colour == 1) {
        // Colour and blend mode are copied now, so the draw uses the values in force at the add.
        // The line width is instead read through the attr pointer at draw time.
        list->color = uint32_t(attr->word);
    } else if (info.colour == 2 && vertices != nullptr) {
        std::memcpy(&list->color, static_cast<const uint8_t*>(vertices) + 12, 4);
    }
    // The 2D layouts store only x and y, so the first vertex's z becomes the depth of the entire
    // list.
    if (info.twoD && vertices != nullptr) std::memcpy(&list->depth, static_cast<const uint8_t*>(vertices) + 8, 4);
    list->blend = attr->blendMode;
    list->attr = attr;
    // The list now points at the env's attribute block, so the block is flagged as shared; lit
    // types do the same for lights and uniforms.
    env->attrShared = 1;
    list->texture = info.textured ? env->textureUnit : nullptr;
    if (info.lit) {
        list->lights = env->lights;
        list->lightState = env->uniforms;
        env->lightsShared = 1;
        env->uniformsShared = 1;
    }
    list->type = type;
    list->perPrimitive = perPrimitive;
    list->count = count;
    list->translucent = translucent;
    XgDrawEntry* entry = xgEnvAddPrimEntry(env);
    if (entry == nullptr) return 0;
    entry->callback = xgDrawPrimListEntry;
    entry->callbackData = list;
    if (info.twoD) entry->attrFlags = 0x800;
    return 1;
}

int32_t xgDrawPrimListEntry(XgDrawEntry* entry, XgEnv* env, int32_t pass) {
    XgPrimList* list = static_cast<XgPrimList*>(entry->callbackData);
    if (list == nullptr) return 0;
    xgStateApply();
    // Pass 1 takes opaque lists and pass 2 translucent ones; with another pass value both kinds
    // are drawn.
    if ((pass == 1 && list->translucent) || (pass == 2 && !list->translucent)) return 0;
    const int32_t type = list->type;
    if (list->vertices == nullptr) {
        if (Info(type).stored == 0) xgReportError(3, 119);
        return 0;
    }
    if (list->texture != nullptr) xgTextureUnitMakeResident(list->texture, 0);
    // Blend 3 maps to mode 1, 4 to mode 0 and 5 to mode 2. Another value reports 119 and still
    // draws with mode 1.
    int32_t mode = 1;
    if (list->blend == 4) {
        mode = 0;
    } else if (list->blend == 5) {
        mode = 2;
    } else if (list->blend != 3) {
        xgReportError(3, 119);
    }
    xggldPrimSetBlendMode(mode);
    xggldPrim3DSetMatrix(entry->ModelView());
    const float white[4] = {1, 1, 1, 1};
    xggldPrim3DSetMaterial(white, white, 0.0f);
    const int32_t code = type >> 1;
    const bool widthCodes = type >= 36 && type <= 39;
    if (code == 1 || code == 2 || code == 4 || code == 10 || code == 12) {
        SetPrimTexture(list->texture);
    }
    if (widthCodes && list->attr != nullptr) glLineWidth(list->attr->lineWidth);
    const int32_t blend = list->translucent ? 1 : 0;
    const int32_t n = list->perPrimitive;
    // Leftover vertices are dropped: 10 vertices at 4 per primitive give 2 primitives, and 3 at 4
    // give none.
    const int32_t primitives = n > 0 ? list->count / n : 0;
    const uint8_t* v = static_cast<const uint8_t*>(list->vertices);
    const size_t step = size_t(n) * size_t(Info(type).stored);
    float depth = list->depth;
    {
        // Limits the depth to the near plane or beyond, on the negative z side. With near 1, a
        // depth of -0.5 becomes -1 and -5 stays. Without an env or camera the limit is -1.
        const float nearDepth = env != nullptr && env->camera != nullptr ? -xgCameraGetNear(env->camera) : -1.0f;
        if (nearDepth < depth) depth = nearDepth;
    }
    float colour[4];
    ListColour(list->color, colour);
    switch (code) {
        case 0:
        case 1:
        case 11:
        case 12:
            // Each of the four layouts has its own first argument, and the third is 1 for the two
            // that carry normals.
            xggldPrim3DBegin(code == 0 ? 2 : code == 1 ? 4 : code == 11 ? 1 : 3, blend, code >= 11 ? 1 : 0, 0);
            for (int32_t p = 0; p < primitives; ++p) xggldPrim3DDrawTriangles(1, v + size_t(p) * step, n);
            xggldPrim3DEnd();
            break;
        case 3:
        case 4:
            xggldPrimBegin(code == 3 ? 1 : 2, blend);
            for (int32_t p = 0; p < primitives; ++p) xggldPrimDrawTriangles(1, v + size_t(p) * step, n, depth);
            xggldPrimEnd();
            break;
        case 5:
        case 6:
            xggldPrim3DBeginColor(colour, blend);
            for (int32_t p = 0; p < primitives; ++p) xggldPrim3DDrawLines(1, v + size_t(p) * step, n);
            xggldPrim3DEnd();
            break;
        case 8:
        case 18:
            xggldPrimBeginColor(colour, blend);
            for (int32_t p = 0; p < primitives; ++p) xggldPrimDrawLines(1, v + size_t(p) * step, n, depth);
            xggldPrimEnd();
            break;
        case 9:
        case 19:
            // Unlike codes 8 and 18, these lines keep a colour in each stored vertex, so no list
            // colour is passed.
            xggldPrimBegin(1, blend);
            for (int32_t p = 0; p < primitives; ++p) xggldPrimDrawLines(1, v + size_t(p) * step, n, depth);
            xggldPrimEnd();
            break;
        default:
            xgReportError(3, 119);
            break;
    }
    // Restores the width for later draws, as other line types do not set their own.
    if (widthCodes) glLineWidth(1.0f);
    // Marks the list as drawn: a further call for this entry stops at the null test above and
    // returns 0.
    list->vertices = nullptr;
    return 1;
}
