/*
 * Turns each queued batch into one draw entry whose callback draws the quads with fixed-function
 * GL. Queueing moves the vertices into a list kept here and gives the entry a pointer into that
 * list. The order is therefore queue, render the env, then SpriteEndFrame.
 */
#include "game/render/sprite_draw.h"

#include <deque>

#include "graphics/xg_env.h"
#include "graphics/xg_screen.h"
#include "graphics/xg_system.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// A deque, because push_back leaves earlier elements in place; a growing vector would move them
// and break the pointers the draw entries hold.
std::deque<SpriteBatch> g_Batches;

int32_t DrawBatch(XgDrawEntry* entry, XgEnv* env, int32_t pass) {
    if (pass != 1) return 1;
    const SpriteBatch& b = *static_cast<const SpriteBatch*>(entry->callbackData);
    float w = xgGetDisplayWidth();
    float h = xgGetDisplayHeight();
    if (env && env->screen) xgScreenGetSize(env->screen, &w, &h);
    if (glUseProgram) glUseProgram(0);
    // Saves the matrix mode with the other state, so the pop at the end also brings back the mode
    // found here.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Screen depths run from -1.01 (priority 0) backwards.
    glOrtho(0.0, w, h, 0.0, 0.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    if (glActiveTexture) glActiveTexture(GL_TEXTURE0);
    if (b.texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        const GLint filter = b.linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (b.wrap & 1) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (b.wrap & 2) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // A tail of fewer than four vertices is not drawn: of 10 vertices, the quads at 0 and 4 are
    // drawn and the last two skipped.
    for (size_t q = 0; q + 4 <= b.vertices.size(); q += 4) {
        glBegin(GL_TRIANGLE_STRIP);
        for (size_t k = q; k < q + 4; ++k) {
            const SpriteVertex& v = b.vertices[k];
            glColor4ub(static_cast<GLubyte>(v.argb >> 16), static_cast<GLubyte>(v.argb >> 8),
                       static_cast<GLubyte>(v.argb), static_cast<GLubyte>(v.argb >> 24));
            glTexCoord2f(v.u, v.v);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    }
    if (b.texture != 0) glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return 1;
}

}  // namespace

void SpriteQueueBatch(XgEnv* env, SpriteBatch&& batch) {
    if (!env || batch.vertices.empty()) return;
    XgDrawEntry* entry = xgEnvAddPrimEntry(env);
    if (!entry) return;
    // Moved only once the env has given an entry, so a refusal leaves the caller's batch
    // untouched.
    g_Batches.push_back(std::move(batch));
    entry->callback = DrawBatch;
    entry->callbackData = &g_Batches.back();
}

// Entries queued this frame point into the list, so none of them may be drawn after this.
void SpriteEndFrame() { g_Batches.clear(); }

int32_t SpriteGetQueuedCount() { return static_cast<int32_t>(g_Batches.size()); }
