// Per-draw program selection and the parameter uploads of the standard
// shader's variants.
#include <algorithm>
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_view.h"
#include "graphics/xggld_shader.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// This sizes the value table and also caps MaxUserUniforms and the index checks of the setter and
// getter, so the three stay in step.
constexpr int kUserUniforms = 256;
// Sixteen matrices fill the vertex locals exactly: positions take 31 to 94 (31 + 4 * 16 - 1),
// normals 95 to 142, and user uniforms start at 143. A larger palette would overwrite the user
// block unless those bases move too.
constexpr int kPalette = 16;

// State carried from draw to draw. lastKey lets an unchanged variant skip the lookup, the bind and
// the program uploads, while current is the record that the upload functions write to.
struct Selection {
    // All ones stands for "no key selected", the same pattern the memset calls write back later.
    XggldShaderKey lastKey{{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    // Null while drawing is fixed-function. The record comes from xggldFindShaderProgram and is
    // only pointed to here.
    XggldShaderProgram* current = nullptr;
    int32_t recordMissing = 0;
    float user[kUserUniforms][4] = {};
};
Selection g_Sel;

// The light counts and fall-off values that the last light apply left,
// and the mesh draw state's dual-paraboloid matrix and shadow colours.
const XggldShaderLights& Lights() { return *xggldLightGetShaderData(); }
const float* DualParaboloid() { return xggldGetDualParaboloidMatrix(); }
const float* ShadowColor(int slot) { return xggldGetProjectorColor(slot); }

bool SameKey(const XggldShaderKey& a, const XggldShaderKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Local parameters go to the program bound to the target at the time of the call, so Bind has to
// run first.
void Local4(GLenum target, int index, float x, float y = 0, float z = 0, float w = 0) {
    glProgramLocalParameter4fARB(target, GLuint(index), x, y, z, w);
}

// A negative location means the linked program does not use that uniform. The value goes to the
// program in use, so p must already be bound.
void Uniform1i(const XggldShaderProgram* p, int u, int value) {
    if (p->uniform[u] >= 0) glUniform1iARB(p->uniform[u], value);
}
void Uniform1f(const XggldShaderProgram* p, int u, float value) {
    if (p->uniform[u] >= 0) glUniform1fARB(p->uniform[u], value);
}

// The clamp keeps reads inside g_Sel.user: a configured 300 gives 256, and a negative count gives
// 0.
int32_t MaxUserUniforms() {
    return std::clamp(xggldShaderGetConfig()->word[XGGLD_CFG_MAX_USER_UNIFORM], 0, kUserUniforms);
}

// Leaves g_Sel.current alone; callers clear it themselves so that later uploads find no record.
void ProgramsOff() {
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

// Makes the record current and binds it.
void Bind(XggldShaderProgram* p) {
    g_Sel.current = p;
    if (p->kind == XGGLD_PROGRAM_ARB) {
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, p->arbVertex);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, p->arbFragment);
        // A GLSL program in use takes precedence over the ARB programs, so it has to be released
        // for them to run.
        glUseProgramObjectARB(0);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glUseProgramObjectARB(GLhandleARB(p->glslProgram));
    }
}

void UploadLightCounts(const XggldShaderProgram* p) {
    const XggldShaderConfig& c = *xggldShaderGetConfig();
    const XggldShaderLights& lights = Lights();
    // The light data keeps four lights of each kind.
    const int32_t a = std::clamp(std::min(c.word[XGGLD_CFG_MAX_PARALLEL_LIGHT], lights.parallelLightCount), 0, 4);
    // The smaller of the configured limit and the active count, held to 0..4. With a limit of 8
    // and 6 active lights the result is 4, which also keeps the loops below inside the four-entry
    // arrays.
    const int32_t pt = std::clamp(std::min(c.word[XGGLD_CFG_MAX_POINT_LIGHT], lights.pointLightCount), 0, 4);
    const int32_t s = std::clamp(std::min(c.word[XGGLD_CFG_MAX_SPOT_LIGHT], lights.spotLightCount), 0, 4);
    // Vertex locals hold the counts at 0 to 2, then blocks of four: point end 3, point scale 7,
    // spot end 11, spot scale 15, spot angle 19. Fragment locals hold point end from 0 and point
    // scale from 4. A fifth light would run into the next block.
    if (p->kind == XGGLD_PROGRAM_ARB) {
        Local4(GL_VERTEX_PROGRAM_ARB, 0, float(a));
        Local4(GL_VERTEX_PROGRAM_ARB, 1, float(pt));
        Local4(GL_VERTEX_PROGRAM_ARB, 2, float(s));
        for (int32_t i = 0; i < pt; ++i) {
            Local4(GL_VERTEX_PROGRAM_ARB, 3 + i, lights.pointFallOffEnd[i]);
            Local4(GL_VERTEX_PROGRAM_ARB, 7 + i, lights.pointFallOffScale[i]);
            Local4(GL_FRAGMENT_PROGRAM_ARB, i, lights.pointFallOffEnd[i]);
            Local4(GL_FRAGMENT_PROGRAM_ARB, 4 + i, lights.pointFallOffScale[i]);
        }
        for (int32_t i = 0; i < s; ++i) {
            Local4(GL_VERTEX_PROGRAM_ARB, 11 + i, lights.spotFallOffEnd[i]);
            Local4(GL_VERTEX_PROGRAM_ARB, 15 + i, lights.spotFallOffScale[i]);
            Local4(GL_VERTEX_PROGRAM_ARB, 19 + i, lights.spotAngleScale[i]);
        }
        return;
    }
    Uniform1i(p, XGGLD_U_NUM_PARALLEL_LIGHT, a);
    Uniform1i(p, XGGLD_U_NUM_POINT_LIGHT, pt);
    Uniform1i(p, XGGLD_U_NUM_SPOT_LIGHT, s);
    // A count of zero skips the call, leaving old array values in place; the shader is told the
    // count separately through the three integers above.
    auto floats = [p](int u, const float* values, int32_t n) {
        if (n > 0 && p->uniform[u] >= 0) glUniform1fvARB(p->uniform[u], n, values);
    };
    floats(XGGLD_U_POINT_FALLOFF_END, lights.pointFallOffEnd, pt);
    floats(XGGLD_U_POINT_FALLOFF_SCALE, lights.pointFallOffScale, pt);
    floats(XGGLD_U_SPOT_FALLOFF_END, lights.spotFallOffEnd, s);
    floats(XGGLD_U_SPOT_FALLOFF_SCALE, lights.spotFallOffScale, s);
    floats(XGGLD_U_SPOT_ANGLE_SCALE, lights.spotAngleScale, s);
}

void UploadUserUniforms(const XggldShaderProgram* p) {
    const int32_t n = MaxUserUniforms();
    if (p->kind == XGGLD_PROGRAM_ARB) {
        // The fragment block starts at 28, just after the dual-paraboloid rows at 25 to 27.
        for (int32_t i = 0; i < n; ++i) {
            glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(143 + i), g_Sel.user[i]);
            glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(28 + i), g_Sel.user[i]);
        }
    } else if (n != 0 && p->uniform[XGGLD_U_USER_UNIFORM] >= 0) {
        // The rows of user are contiguous, so one call sends n vectors from the first element.
        glUniform4fvARB(p->uniform[XGGLD_U_USER_UNIFORM], n, &g_Sel.user[0][0]);
    }
}

// Step 4 of the selection: what a newly selected program reads.
void UploadProgramData(const XggldShaderProgram* p, const XggldShaderFeatures& f, bool shaderMaterial) {
    // Runs only when the key has changed. While the key stays the same, new light values, shadow
    // colours or paraboloid matrices are not resent until xggldShaderResetSelection forces a fresh
    // selection.
    UploadLightCounts(p);
    const int32_t shadows = f.field[XGGLD_SF_SHADOW];
    if (p->kind == XGGLD_PROGRAM_ARB) {
        // The matrix is stored by columns and each local takes one row, so local 26 (r = 1)
        // receives elements 1, 4 and 7. The GLSL path passes the same array untransposed.
        if (shaderMaterial)
            for (int r = 0; r < 3; ++r)
                Local4(GL_FRAGMENT_PROGRAM_ARB, 25 + r, DualParaboloid()[r], DualParaboloid()[3 + r],
                       DualParaboloid()[6 + r]);
        for (int k = 0; k < std::min(shadows, 2); ++k)
            Local4(GL_FRAGMENT_PROGRAM_ARB, 15 + k, ShadowColor(k)[0], ShadowColor(k)[1], ShadowColor(k)[2]);
        UploadUserUniforms(p);
        return;
    }
    // Units are numbered in the same role order that xggldAppendShaderDefines uses for its TEX_
    // rows, so the two lists must be changed together. Normal, base and two decals give units 0,
    // 1, 2 and 3.
    int unit = 0;
    // A present role uses up a unit even if the program has no such uniform, because unit++ is
    // evaluated before Uniform1i tests the location. That keeps later roles on their proper units.
    auto sampler = [&](bool present, int u) {
        if (present) Uniform1i(p, u, unit++);
    };
    sampler(f.field[XGGLD_SF_NORMAL] != 0, XGGLD_U_TEX_NORMAL);
    sampler(f.field[XGGLD_SF_BASE] != 0, XGGLD_U_TEX_BASE);
    for (int d = 0; d < 3; ++d) sampler(f.field[XGGLD_SF_DECAL] > d, XGGLD_U_TEX_DECAL + d);
    sampler(f.field[XGGLD_SF_SPECULAR_MAP] != 0, XGGLD_U_TEX_SPECULAR);
    sampler(f.field[XGGLD_SF_SHININESS] != 0, XGGLD_U_TEX_SHININESS);
    sampler(f.field[XGGLD_SF_DUAL_PARABOLOID] != 0, XGGLD_U_TEX_DUAL_PARABOLOID);
    sampler(f.field[XGGLD_SF_ENVMASK] != 0, XGGLD_U_TEX_ENVMASK);
    sampler(f.field[XGGLD_SF_MODULATE] != 0, XGGLD_U_TEX_MODULATE);
    sampler(f.field[XGGLD_SF_ADD] != 0, XGGLD_U_TEX_ADD);
    sampler(f.field[XGGLD_SF_OPACITY] != 0, XGGLD_U_TEX_OPACITY);
    for (int k = 0; k < 8; ++k) sampler(f.field[XGGLD_SF_USER1 + k] != 0, XGGLD_U_TEX_USER1 + k);
    if (p->uniform[XGGLD_U_DUAL_PARABOLOID_MATRIX] >= 0)
        glUniformMatrix3fvARB(p->uniform[XGGLD_U_DUAL_PARABOLOID_MATRIX], 1, GL_FALSE, DualParaboloid());
    // Shadow maps come after the user textures and before the extra samplers, and at most two are
    // handled.
    for (int k = 0; k < std::min(shadows, 2); ++k) {
        Uniform1i(p, XGGLD_U_TEX_SHADOW + k, unit++);
        if (p->uniform[XGGLD_U_SHADOW_COLOR + k] >= 0)
            glUniform3fvARB(p->uniform[XGGLD_U_SHADOW_COLOR + k], 1, ShadowColor(k));
    }
    for (int k = 0; k < 6; ++k) sampler(f.field[XGGLD_SF_SAMPLER + k] != 0, XGGLD_U_TEX_SAMPLER + k);
    UploadUserUniforms(p);
}

// Step 5: the per-stage levels of the material.
void UploadStageLevels(const XggldShaderProgram* p, const XggldListEntry* material) {
    const bool arb = p->kind == XGGLD_PROGRAM_ARB;
    // Such a material has no stage list, so base and decal go back to full level; otherwise values
    // from the previous material would persist in the same program.
    if ((material->flags & XGGLD_MAT_SHADER) == 0) {
        if (arb) {
            Local4(GL_FRAGMENT_PROGRAM_ARB, 8, 1.0f);
            Local4(GL_FRAGMENT_PROGRAM_ARB, 9, 1.0f);
        } else {
            Uniform1f(p, XGGLD_U_BASE_ALPHA, 1.0f);
            Uniform1f(p, XGGLD_U_DECAL_ALPHA, 1.0f);
        }
        return;
    }
    // The cast is valid only because XGGLD_MAT_SHADER was tested above.
    const auto* m = static_cast<const XggldShaderMaterial*>(material->record.Get());
    const uint32_t w = m->stageKinds;
    const XggldShaderStage* stages = m->stages.Get();
    // Stages are packed: only kinds whose bit is set in w have an entry, in the fixed order walked
    // below. For w = 0x20B, kind 0x1 uses entry 0, base reads entry 1, kind 0x8 skips entry 2 and
    // shininess reads entry 3. Reordering these steps would pair levels with the wrong stages.
    uint32_t index = (w & 0x1) ? 1 : 0;
    auto level = [&](uint32_t kind, int uniform, int fragmentLocal) {
        if ((w & kind) == 0) return;
        // A missing list or an index past stageCount yields level 0 instead of an out-of-range
        // read.
        const float value = (stages != nullptr && index < m->stageCount) ? stages[index].level : 0.0f;
        ++index;
        if (arb)
            Local4(GL_FRAGMENT_PROGRAM_ARB, fragmentLocal, value);
        else
            Uniform1f(p, uniform, value);
    };
    level(0x2, XGGLD_U_BASE_ALPHA, 8);
    level(0x4, XGGLD_U_DECAL_ALPHA, 9);
    level(0x80, XGGLD_U_DECAL2_ALPHA, 10);
    level(0x100, XGGLD_U_DECAL3_ALPHA, 11);
    // This kind sends no level but still occupies an entry, so the index must step over it.
    if (w & 0x8) ++index;
    level(0x200, XGGLD_U_SHININESS_LEVEL, 12);
    level(0x400, XGGLD_U_DUAL_PARABOLOID_LEVEL, 13);
    if (w & 0x800) ++index;
    if (w & 0x10) ++index;
    level(0x20, XGGLD_U_ADD_LEVEL, 14);
    if (w & 0x40) ++index;
    // User kinds use bits 0x1000 to 0x80000. For k = 2 the bit is 0x4000, and the ARB path writes
    // vertex local 25 and fragment local 19, since both programs take the parameter.
    for (uint32_t k = 0; k < 8; ++k) {
        if ((w & (0x1000u << k)) == 0) continue;
        const float value = (stages != nullptr && index < m->stageCount) ? stages[index].level : 0.0f;
        ++index;
        if (arb) {
            Local4(GL_VERTEX_PROGRAM_ARB, int(23 + k), value);
            Local4(GL_FRAGMENT_PROGRAM_ARB, int(17 + k), value);
        } else {
            Uniform1f(p, XGGLD_U_USER1_PARAM + int(k), value);
        }
    }
}

// Makes a default program sample its base texture from unit 0 at full level, undoing any level a
// material left in that program.
void BaseFullAlpha(const XggldShaderProgram* p) {
    if (p->kind == XGGLD_PROGRAM_ARB) {
        Local4(GL_FRAGMENT_PROGRAM_ARB, 8, 1.0f);
    } else {
        Uniform1i(p, XGGLD_U_TEX_BASE, 0);
        Uniform1f(p, XGGLD_U_BASE_ALPHA, 1.0f);
    }
}

// Binds the record of a default key; false (nothing bound) when the key is
// not built.
bool BindKey(const XggldShaderKey& key) {
    // A pending record has no GL program yet, so it counts as missing.
    XggldShaderProgram* p = xggldFindShaderProgram(&key);
    if (p == nullptr || p->kind == XGGLD_PROGRAM_PENDING) return false;
    Bind(p);
    return true;
}

}  // namespace

// When set, xggldSelectShaderProgram registers the keys it cannot draw with, so that a later
// compile pass can build them.
void xggldShaderSetRecordMissing(int32_t flag) { g_Sel.recordMissing = flag ? 1 : 0; }
int32_t xggldShaderGetRecordMissing() { return g_Sel.recordMissing; }

// Forces the next selection to look up, bind and upload afresh. It is needed after the xggldBind
// default functions, which replace the current record without touching lastKey. The GL state
// itself is not changed.
void xggldShaderResetSelection() {
    std::memset(&g_Sel.lastKey, 0xFF, sizeof g_Sel.lastKey);
    g_Sel.current = nullptr;
}

XggldShaderProgram* xggldShaderCurrentProgram() { return g_Sel.current; }

// Turns the draw's material, vertex list and flags into features, then into a key. A new key is
// looked up, bound and given its program data; stage levels follow if needed. A key without a
// built program draws with the default one, and fixed-function state is the last resort.
void xggldSelectShaderProgram(const XggldShaderDrawInput* input) {
    if (xggldShaderCompiledCount() == 0) {
        g_Sel.current = nullptr;
        ProgramsOff();
        return;
    }
    XggldShaderFeatures f;
    if (xggldBuildShaderFeatures(&f, input->material, input->vertexList, input->flagsA, input->flagsB) < 0) {
        // A material of no kind has no variant: fixed-function state.
        g_Sel.current = nullptr;
        std::memset(&g_Sel.lastKey, 0xFF, sizeof g_Sel.lastKey);
        ProgramsOff();
        return;
    }
    // Lowers the per-fragment light numbers to what is really active before the key is made. Bits
    // 16-17 and 18-19 of flagsA each ask for 0 to 3 lights; if 3 parallel lights are asked for and
    // 1 is active, the key is that of the one-light variant.
    if (f.field[XGGLD_SF_LIGHTING] && (f.field[XGGLD_SF_FRAG_PARALLEL] || f.field[XGGLD_SF_FRAG_POINT])) {
        const XggldShaderConfig& c = *xggldShaderGetConfig();
        const XggldShaderLights& lights = Lights();
        f.field[XGGLD_SF_FRAG_PARALLEL] = std::min<int32_t>(
            (input->flagsA >> 16) & 3, std::min(c.word[XGGLD_CFG_MAX_PARALLEL_LIGHT], lights.parallelLightCount));
        f.field[XGGLD_SF_FRAG_POINT] = std::min<int32_t>(
            (input->flagsA >> 18) & 3, std::min(c.word[XGGLD_CFG_MAX_POINT_LIGHT], lights.pointLightCount));
        // A negative limit or count must not reach the key.
        f.field[XGGLD_SF_FRAG_PARALLEL] = std::max(f.field[XGGLD_SF_FRAG_PARALLEL], 0);
        f.field[XGGLD_SF_FRAG_POINT] = std::max(f.field[XGGLD_SF_FRAG_POINT], 0);
    }
    const XggldShaderKey key = xggldShaderKeyFromFeatures(&f);
    const bool changed = !SameKey(key, g_Sel.lastKey);
    if (changed) {
        XggldShaderProgram* p = xggldFindShaderProgram(&key);
        if (p == nullptr || p->kind == XGGLD_PROGRAM_PENDING) {
            if (g_Sel.recordMissing) xggldRegisterShaderKey(&key);
            // Forgetting the key makes the next draw look it up again, so the variant is picked up
            // once it has been built.
            std::memset(&g_Sel.lastKey, 0xFF, sizeof g_Sel.lastKey);
            xggldBindDefaultShaderProgram();
            return;
        }
        Bind(p);
        UploadProgramData(p, f, (input->material->flags & XGGLD_MAT_SHADER) != 0);
    } else if (g_Sel.current == nullptr) {
        // The key matches but no record is current, so there is nothing to send stage levels to.
        return;
    }
    // Levels are stored per program, so a newly bound one needs them even when the material is the
    // same. The force field covers a material whose contents changed under the same index.
    if (changed || input->materialIndex != input->previousMaterialIndex || input->force != 0)
        UploadStageLevels(g_Sel.current, input->material);
    g_Sel.lastKey = key;
}

void xggldBindDefaultShaderProgram() {
    if (!BindKey(*xggldShaderGetDefaultKey())) {
        g_Sel.current = nullptr;
        ProgramsOff();
    }
}

void xggldBindTexturedDefaultProgram() {
    if (!BindKey(*xggldShaderGetTexturedDefaultKey())) {
        g_Sel.current = nullptr;
        ProgramsOff();
        return;
    }
    BaseFullAlpha(g_Sel.current);
}

// If the wanted key is not built, falls back to xggldBindDefaultShaderProgram, which may itself
// end in fixed-function state; no upload follows in that case.
void xggldBindUnlitDefaultProgram(int32_t withTexture) {
    if (!BindKey(xggldShaderDefaultKey(withTexture))) {
        xggldBindDefaultShaderProgram();
        return;
    }
    // The ARB program gets its base level with or without a texture, while the GLSL one needs it
    // only when there is a texture to sample.
    if (g_Sel.current->kind == XGGLD_PROGRAM_ARB)
        Local4(GL_FRAGMENT_PROGRAM_ARB, 8, 1.0f);
    else if (withTexture)
        BaseFullAlpha(g_Sel.current);
}

void xggldBindLitDefaultProgram(int32_t lit, int32_t textured, int32_t texCoordMode) {
    if (!BindKey(xggldShaderDefaultKeyLit(lit, textured, texCoordMode))) {
        xggldBindDefaultShaderProgram();
        return;
    }
    if (lit) UploadLightCounts(g_Sel.current);
    if (textured) BaseFullAlpha(g_Sel.current);
}

// Gathers the matrices named by indices into a palette of at most 16, derives a normal matrix for
// each and uploads both to the current program. Entries beyond the sixteenth are ignored.
void xggldUploadSkinMatrices(const float* matrices, const uint16_t* indices, int32_t count) {
    const XggldShaderProgram* p = g_Sel.current;
    if (p == nullptr || matrices == nullptr || indices == nullptr || count <= 0) return;
    count = std::min(count, kPalette);
    float positions[kPalette][16];
    // One float of padding: each ARB parameter reads four floats from the
    // start of a three-float column.
    float normals[kPalette * 9 + 1] = {};
    for (int32_t i = 0; i < count; ++i) {
        // Each matrix is 16 floats stored by columns. Indices are not range-checked, so the caller
        // must keep them within the array.
        const float* m = matrices + size_t(indices[i]) * 16;
        std::memcpy(positions[i], m, sizeof positions[i]);
        // Transposed inverse of the upper 3x3: the cofactor columns (cross
        // products of the other two columns) over the determinant.
        const float* a0 = m;
        const float* a1 = m + 4;
        const float* a2 = m + 8;
        auto cross = [](const float* u, const float* v, float* out) {
            out[0] = u[1] * v[2] - u[2] * v[1];
            out[1] = u[2] * v[0] - u[0] * v[2];
            out[2] = u[0] * v[1] - u[1] * v[0];
        };
        float* n = normals + i * 9;
        cross(a1, a2, n);
        cross(a2, a0, n + 3);
        cross(a0, a1, n + 6);
        // The determinant is the first column dotted with its cofactor column. Scaling x by 2
        // gives n = (1, 0, 0) and det = 2, so the first normal column becomes (0.5, 0, 0).
        const float det = a0[0] * n[0] + a0[1] * n[1] + a0[2] * n[2];
        // A singular matrix gives a zero normal matrix rather than a division by zero.
        for (int k = 0; k < 9; ++k) n[k] = det != 0.0f ? n[k] / det : 0.0f;
    }
    if (p->kind == XGGLD_PROGRAM_ARB) {
        for (int32_t i = 0; i < count; ++i) {
            for (int c = 0; c < 4; ++c)
                glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(31 + 4 * i + c), positions[i] + 4 * c);
            for (int c = 0; c < 3; ++c)
                glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(95 + 3 * i + c), normals + i * 9 + 3 * c);
        }
    } else if (p->kind == XGGLD_PROGRAM_GLSL) {
        if (p->uniform[XGGLD_U_POSITION_MATRIX] >= 0)
            glUniformMatrix4fvARB(p->uniform[XGGLD_U_POSITION_MATRIX], count, GL_FALSE, &positions[0][0]);
        if (p->uniform[XGGLD_U_NORMAL_MATRIX] >= 0)
            glUniformMatrix3fvARB(p->uniform[XGGLD_U_NORMAL_MATRIX], count, GL_FALSE, normals);
    }
}

// Only stores the value. It reaches GL at the next program change or through
// xggldUploadUserUniforms; an index out of range is ignored.
void xggldSetUserUniform(int32_t i, float x, float y, float z, float w) {
    if (i < 0 || i >= kUserUniforms) return;
    g_Sel.user[i][0] = x;
    g_Sel.user[i][1] = y;
    g_Sel.user[i][2] = z;
    g_Sel.user[i][3] = w;
}

// Returns a pointer into the live table, so later sets show through it.
const float* xggldGetUserUniform(int32_t i) { return (i >= 0 && i < kUserUniforms) ? g_Sel.user[i] : nullptr; }

// Updates the current program only; others receive the table when they are next selected.
void xggldUploadUserUniforms() {
    if (g_Sel.current != nullptr) UploadUserUniforms(g_Sel.current);
}

// Chooses a colour from the key of the mesh's variant, with bits 12 to 14 of flagsA masked out,
// and black when the key has no record. Pending records count as found here, unlike in the
// selection.
void xggldDrawMeshShaderKeyColor(const XggldShaderDrawInput* input) {
    XggldShaderFeatures f;
    if (xggldShaderCompiledCount() > 0 && xggldBuildShaderFeatures(&f, input->material, input->vertexList,
                                                                   input->flagsA & ~0x7000u, input->flagsB) == 0) {
        const XggldShaderKey key = xggldShaderKeyFromFeatures(&f);
        if (xggldFindShaderProgram(&key) != nullptr) {
            const int32_t ids[4] = {int32_t(key.word[0]), int32_t(key.word[1]), int32_t(key.word[2]),
                                    int32_t(key.word[3])};
            xggldDebugColorOfIds(4, ids);
            return;
        }
    }
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
}
