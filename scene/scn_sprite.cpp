/*
 * Draws sprites, strips, screen quads and lines with immediate GL, and keeps the sprite state they
 * share. The usual order is to set kind, blend type and texture, call scnSpriteBegin, draw, then
 * call scnSpriteEnd. Blend type and texture reach GL as soon as they change, while the kind waits
 * for scnSpriteBegin. Vertices of the 3D calls go through the current scene's matrix, billboards
 * are laid out in eye space, and the screen calls that emit their own vertices map pixels through
 * scnScreenToEye. The state is a single set of file-level variables, so Begin and End pairs cannot
 * be nested.
 */
#include "scene/scn_sprite.h"

#include <cmath>

#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_prim.h"
#include "graphics/scn_base.h"
#include "scene/scn_holder.h"
#include "graphics/scn_scene.h"
#include "graphics/scn_util.h"

// GL last: it brings in the X11 headers.
#include "graphics/xg_gl.h"

namespace {

ScnSpriteState g_Sprite = {SCN_SPRITE_NONE, 0, 0, 0, 0, nullptr, -1, 3};
// Goes up on each ApplyKindSetup, so a scnSpriteBegin that also has to restore counts twice.
uint32_t g_SetupCount = 0;

const float kMaterialDiffuse[4] = {1.0f, 1.0f, 1.0f, 0.7f};
const float kMaterialAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};

void SelectTexture() {
    auto* holder = dynamic_cast<ScnTextureHolder*>(g_Sprite.texture);
    // A null holder, one of another type or one without a list leaves the previously selected
    // texture in place.
    if (holder == nullptr || holder->GetTextureList() == nullptr) return;
    xggldPrimSetTexture(holder->GetTextureList(), g_Sprite.textureIndex);
    xggldPrimSetTextureMode(0, 0, 0, 0);
}

void ApplyBlendType() {
    switch (g_Sprite.blendType) {
        case 4:
            xggldPrimSetBlendMode(0);
            break;
        case 5:
            xggldPrimSetBlendMode(2);
            break;
        case 3:
            xggldPrimSetBlendMode(1);
            break;
        // Other types, including the 0 that scnSpriteReset stores, keep the blend mode that is
        // already set.
        default:
            break;
    }
}

void ApplyKindSetup() {
    ++g_SetupCount;
    switch (g_Sprite.kind) {
        case SCN_SPRITE_3D:
        case SCN_SPRITE_BILLBOARD:
            xggldPrim3DSetMaterial(kMaterialDiffuse, kMaterialAmbient, 0.5f);
            xggldPrim3DBegin(4, 1, 0, 0);
            break;
        case SCN_SPRITE_SCREEN:
            xggldPrimBegin(2, 1);
            break;
        case SCN_SPRITE_SCREEN_UNTEXTURED:
            xggldPrimBegin(1, 1);
            break;
        case SCN_SPRITE_LIT:
            xggldPrim3DSetMaterial(kMaterialDiffuse, kMaterialAmbient, 0.5f);
            xggldPrim3DBegin(3, 1, 1, 0);
            break;
        default:
            break;
    }
    g_Sprite.dirty = 0;
}

// The 3D draws pass true and vanish during a shadow pass or while sprites are suppressed. The
// screen draws and scnDrawLineList test just for a current scene, so those two flags do not stop
// them.
ScnScene* DrawableScene(bool checkSuppress) {
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr) return nullptr;
    if (checkSuppress && (scene->m_ShadowPass != 0 || scene->m_SpriteSuppress != 0)) return nullptr;
    return scene;
}

// Red is the top byte: 0xFF800040 is red 255, green 128, blue 0, alpha 64. The scene-file player's
// quads hold red in the low byte instead, so the two colour words are not interchangeable.
void ColorOf(uint32_t c) { glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c)); }

// Scene matrix x model (the scene matrix alone without a model).
void ModelView(ScnScene* scene, const float* model, float* out) {
    // The model acts on a point first and the scene matrix second. A scene without a current
    // matrix counts as identity, so out is filled either way.
    const float* top = scene->GetCurrentMatrix();
    float identity[16];
    if (top == nullptr) {
        xggldMatIdentity(identity);
        top = identity;
    }
    if (model != nullptr) {
        xggldMatMultiply(out, top, model);
    } else {
        xggldMatCopy(out, top);
    }
}

float AxisLength(const float* m, int axis) {
    return std::sqrt(m[axis] * m[axis] + m[axis + 4] * m[axis + 4] + m[axis + 8] * m[axis + 8]);
}

void EyeVertex(float x, float y) {
    float eye[3];
    // Called between glBegin and glEnd, so a point that cannot be mapped is simply left out.
    if (!scnScreenToEye(x, y, eye)) return;
    glVertex3f(eye[0], eye[1], eye[2]);
}

// A screen-space quad of four vertices rebuilt around its centre.
void ScreenQuad(const ScnStripVertex* v, const float* model) {
    // Vertex 2 gives the x extent and vertex 1 the y extent. With v0 (10, 20), v1 (10, 60) and v2
    // (30, 20) the centre is (20, 40) and the halves are 10 and 20. The other coordinates are not
    // read, so the result is always axis-aligned; vertex 3 adds just its colour and texture
    // position.
    float cx = v[0].x + (v[2].x - v[0].x) / 2.0f;
    float cy = v[0].y + (v[1].y - v[0].y) / 2.0f;
    float hx = (v[2].x - v[0].x) / 2.0f;
    float hy = (v[1].y - v[0].y) / 2.0f;
    if (model != nullptr) {
        cx += model[12];
        cy += model[13];
        // Scaling the half sizes and not the corners makes the quad grow around its own centre; a
        // model rotation has no effect.
        hx *= AxisLength(model, 0);
        hy *= AxisLength(model, 1);
    }
    // The corner order follows the input vertices 0 to 3, so v[k]'s colour and texture position
    // land on the right corner.
    const float xs[4] = {cx - hx, cx - hx, cx + hx, cx + hx};
    const float ys[4] = {cy - hy, cy + hy, cy - hy, cy + hy};
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k < 4; ++k) {
        ColorOf(v[k].color);
        glTexCoord2f(v[k].u, v[k].v);
        EyeVertex(xs[k], ys[k]);
    }
    glEnd();
}

// The caller must have loaded the modelview matrix, since the vertices go out in model space. The
// constant normal faces +z there.
void Strip3D(const ScnStripVertex* v, int32_t count) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int32_t i = 0; i < count; ++i) {
        ColorOf(v[i].color);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glMultiTexCoord2f(GL_TEXTURE0, v[i].u, v[i].v);
        glVertex3f(v[i].x, v[i].y, v[i].z);
    }
    glEnd();
}

// Serves both billboard calls: a non-null lit array wins, and sprites is then not read.
void Billboards(const ScnBillboard* sprites, int32_t count, const float* model, const ScnLitBillboard* lit) {
    ScnScene* scene = DrawableScene(true);
    if (scene == nullptr || count <= 0 || (sprites == nullptr && lit == nullptr)) return;
    float mv[16];
    ModelView(scene, model, mv);
    float identity[16];
    xggldMatIdentity(identity);
    // The corners below are worked out in eye space already, so a scene matrix left in place would
    // transform them twice.
    xggldGlLoadModelview(identity);
    if (lit != nullptr) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        // From here on glColor4ub sets the ambient and diffuse material, which is how each
        // sprite's colour reaches the lighting. It is switched off after the quads so that later
        // draws keep their own material.
        glEnable(GL_COLOR_MATERIAL);
    }
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < count; ++i) {
        const ScnBillboard& s = lit != nullptr ? lit[i].sprite : sprites[i];
        const float hw = s.width * 0.5f;
        const float hh = s.height * 0.5f;
        float sn = 0.0f, cs = 1.0f;
        scnSinCos(&sn, &cs, s.angle);
        float centre[3];
        // Only the centre passes through the matrix, so the sprite keeps facing the viewer and a
        // scale in the model does not change its width or height. x and the two floats after it
        // are read as one point.
        xggldMatTransformPoint(centre, mv, &s.x);
        const float ox[4] = {-hw, -hw, hw, hw};
        const float oy[4] = {hh, -hh, -hh, hh};
        const float us[4] = {s.uA, s.uA, s.uB, s.uB};
        const float vs[4] = {s.vA, s.vB, s.vB, s.vA};
        float normals[4][3] = {};
        if (lit != nullptr) {
            float s2 = 0.0f, c2 = 1.0f;
            scnSinCos(&s2, &c2, lit[i].tilt);
            // The normals lean outward towards the corners by the tilt and turn with the sprite.
            // At angle 0, p and q both equal s2, so corner 0 at the upper left gets (-s2, s2, c2);
            // at tilt 0 the four normals are (0, 0, 1).
            const float p = (sn + cs) * s2;
            const float q = (cs - sn) * s2;
            const float n[4][3] = {{-p, q, c2}, {-q, -p, c2}, {p, -q, c2}, {q, p, c2}};
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 3; ++j) normals[k][j] = n[k][j];
        }
        ColorOf(s.color);
        for (int k = 0; k < 4; ++k) {
            if (lit != nullptr) glNormal3f(normals[k][0], normals[k][1], normals[k][2]);
            glTexCoord2f(us[k], vs[k]);
            // Turns the corner offset by the sprite's angle within the view plane: for a quarter
            // turn (sn 1, cs 0) the corner (-hw, hh) moves to (-hh, -hw).
            glVertex3f(centre[0] + ox[k] * cs - oy[k] * sn, centre[1] + ox[k] * sn + oy[k] * cs, centre[2]);
        }
    }
    glEnd();
    if (lit != nullptr) glDisable(GL_COLOR_MATERIAL);
}

}  // namespace

const ScnSpriteState& scnSpriteGetState() {
    // The stale field is refreshed here and nowhere else in the sprite code, so read it through
    // this call.
    g_Sprite.stale = scnSpriteIsInvalid();
    return g_Sprite;
}

uint32_t scnSpriteSetupCount() { return g_SetupCount; }

// Just records the kind; the setup for it runs in scnSpriteBegin. As scnSpriteEnd puts the kind
// back to none, it has to be set again before each Begin.
void scnSpriteSetKind(int32_t kind) {
    if (kind == g_Sprite.kind) return;
    g_Sprite.dirty = 1;
    g_Sprite.kind = kind;
}

void scnSpriteSetBlendType(int32_t type) {
    // An unchanged type returns without touching the blend mode, so code that sets the mode
    // directly has to mark the sprite state invalid to get it reapplied.
    if (type == g_Sprite.blendType) return;
    g_Sprite.dirty = 1;
    g_Sprite.blendType = type;
    ApplyBlendType();
}

void scnSpriteSetTexture(ScnDataHolder* holder, int32_t index) {
    if (holder == g_Sprite.texture && index == g_Sprite.textureIndex) return;
    g_Sprite.dirty = 1;
    // The pointer is kept without taking ownership and is used again by scnSpriteRestore, so the
    // holder must live until another is set or scnSpriteReset runs.
    g_Sprite.texture = holder;
    g_Sprite.textureIndex = index;
    SelectTexture();
}

void scnSpriteRestore() {
    SelectTexture();
    ApplyBlendType();
    ApplyKindSetup();
    // Cleared last, once texture, blend mode and kind have been sent again from the stored values.
    scnSpriteClearInvalid();
}

void scnSpriteBegin(uint32_t flags) {
    g_Sprite.dirty = 1;
    g_Sprite.flags = flags;
    g_Sprite.savedFog = xggldFogIsEnabled();
    const int32_t kind = g_Sprite.kind;
    if (kind == SCN_SPRITE_SCREEN || kind == SCN_SPRITE_SCREEN_UNTEXTURED ||
        ((kind == SCN_SPRITE_3D || kind == SCN_SPRITE_BILLBOARD || kind == SCN_SPRITE_LIT) &&
         xggldPrimGetBlendMode() == 0)) {
        // Fog is off just while the kind setup and a possible restore run; the saved setting is
        // back before scnSpriteBegin returns.
        xggldFogEnable(0);
    }
    ApplyKindSetup();
    if (scnSpriteIsInvalid()) scnSpriteRestore();
    if (flags & SCN_SPRITE_NO_DEPTH_WRITE) glDepthMask(GL_FALSE);
    if (flags & SCN_SPRITE_NO_ALPHA_WRITE) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (flags & SCN_SPRITE_NO_DEPTH_TEST) glDisable(GL_DEPTH_TEST);
    xggldFogEnable(g_Sprite.savedFog);
}

void scnSpriteEnd() {
    // Undoes what the flags stored by scnSpriteBegin asked for. A scnSpriteReset between the two
    // would zero them and leave the masks and the depth test switched off.
    const uint32_t flags = g_Sprite.flags;
    if (flags & SCN_SPRITE_NO_DEPTH_WRITE) glDepthMask(GL_TRUE);
    if (flags & SCN_SPRITE_NO_ALPHA_WRITE) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (flags & SCN_SPRITE_NO_DEPTH_TEST) glEnable(GL_DEPTH_TEST);
    g_Sprite.kind = SCN_SPRITE_NONE;
    xggldFogEnable(g_Sprite.savedFog);
}

// Forgets the stored texture and blend type without changing GL, so the next real texture or type
// differs from the stored one and is sent. The kind stays.
void scnSpriteReset() {
    g_Sprite.textureIndex = -1;
    g_Sprite.dirty = 0;
    g_Sprite.flags = 0;
    g_Sprite.texture = nullptr;
    g_Sprite.blendType = 0;
}

void scnSetAlphaWrite(bool on) { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, on ? GL_TRUE : GL_FALSE); }

bool scnScreenToEye(float x, float y, float* out) {
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr) return false;
    const float w = static_cast<float>(scene->m_ViewportWidth);
    const float h = static_cast<float>(scene->m_ViewportHeight);
    const float* p = scene->m_Projection;
    // These four are divisors below; on failure out is left untouched.
    if (w <= 0.0f || h <= 0.0f || p[0] == 0.0f || p[5] == 0.0f) return false;
    const float xn = (x - w / 2.0f) * 2.0f / w;
    const float yn = (h / 2.0f - y) * 2.0f / h;
    // Solves the projection for the point at eye z = -1, where clip w is p[15] - p[11]: 1 for a
    // usual perspective matrix (0 and -1). In a 640 by 480 view, pixel (480, 120) gives xn = yn =
    // 0.5; with p[0] = 1, p[5] = 2 and no offsets the result is (0.5, 0.25, -1).
    const float ww = p[15] - p[11];
    out[0] = (xn * ww + p[8] - p[12]) / p[0];
    out[1] = (yn * ww + p[9] - p[13]) / p[5];
    out[2] = -1.0f;
    return true;
}

void scnDrawStrip(const ScnStripVertex* vertices, int32_t count, const float* model) {
    ScnScene* scene = DrawableScene(true);
    if (scene == nullptr || vertices == nullptr || count <= 0) return;
    float mv[16];
    ModelView(scene, model, mv);
    xggldGlLoadModelview(mv);
    Strip3D(vertices, count);
}

void scnDrawStrips(const ScnStripVertex* vertices, int32_t total, int32_t perStrip, const float* model) {
    ScnScene* scene = DrawableScene(true);
    if (scene == nullptr || vertices == nullptr || total <= 0 || perStrip <= 0) return;
    float mv[16];
    ModelView(scene, model, mv);
    xggldGlLoadModelview(mv);
    // Each strip gets its own glBegin, so neighbours are not joined. A short remainder is dropped:
    // 10 vertices at 4 per strip draw two strips and leave 2.
    for (int32_t i = 0; i + perStrip <= total; i += perStrip) Strip3D(vertices + i, perStrip);
}

void scnDrawBillboards(const ScnBillboard* sprites, int32_t count, const float* model) {
    Billboards(sprites, count, model, nullptr);
}

void scnDrawLitBillboards(const ScnLitBillboard* sprites, int32_t count, const float* model) {
    Billboards(nullptr, count, model, sprites);
}

void scnDrawScreenStrip(const ScnStripVertex* vertices, int32_t count, const float* model) {
    if (scnSceneGetCurrent() == nullptr || vertices == nullptr || count <= 0) return;
    // Four vertices are rebuilt as an upright quad that follows the model; other counts use their
    // positions as given.
    if (count == 4) {
        ScreenQuad(vertices, model);
        return;
    }
    glBegin(GL_TRIANGLE_STRIP);
    for (int32_t i = 0; i < count; ++i) {
        ColorOf(vertices[i].color);
        glTexCoord2f(vertices[i].u, vertices[i].v);
        EyeVertex(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

void scnDrawScreenQuads(const ScnStripVertex* vertices, int32_t count, int32_t perQuad, const float* model) {
    // ScreenQuad reads four vertices, hence the lower limit. In larger groups the vertices after
    // the fourth are skipped.
    if (scnSceneGetCurrent() == nullptr || vertices == nullptr || count <= 0 || perQuad < 4) return;
    for (int32_t i = 0; i + perQuad <= count; i += perQuad) ScreenQuad(vertices + i, model);
}

void scnDrawScreenStripUntextured(const ScnStripVertex* vertices, int32_t count, const float* model) {
    if (scnSceneGetCurrent() == nullptr || vertices == nullptr || count <= 0) return;
    struct Vertex2D {
        float x, y;
        uint32_t color;
    };
    // Scratch copy in the packed x, y, colour layout handed to the draw call; without memory
    // nothing is drawn. The model adds only its translation.
    auto* points = static_cast<Vertex2D*>(scnHeapAlloc(sizeof(Vertex2D) * size_t(count), 0));
    if (points == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = vertices[i].x + (model != nullptr ? model[12] : 0.0f);
        points[i].y = vertices[i].y + (model != nullptr ? model[13] : 0.0f);
        points[i].color = vertices[i].color;
    }
    // glDisable acts on the active texture unit, so unit 0 has to be selected first.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    xggldPrimDrawTriangles(1, points, count, -1.0f);
    scnHeapFree(points, 0);
}

void scnDrawLineList(const float* vertices, uint32_t color, int32_t count, const float* model) {
    if (scnSceneGetCurrent() == nullptr || vertices == nullptr || count <= 0) return;
    float identity[16];
    xggldMatIdentity(identity);
    xggldPrim3DSetMatrix(model != nullptr ? model : identity);
    xggldPrimSetBlendMode(1);
    // Unpacks the word with red on top, as ColorOf does, but to floats from 0 to 1: 0xFF0000FF
    // becomes (1, 0, 0, 1).
    const float rgba[4] = {float(color >> 24) / 255.0f, float((color >> 16) & 0xFF) / 255.0f,
                           float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f};
    xggldPrim3DBeginColor(rgba, 1);
    xggldPrim3DDrawLines(0, vertices, count);
    xggldPrim3DEnd();
}
