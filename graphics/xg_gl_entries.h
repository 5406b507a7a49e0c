#pragma once

// The entry points of the GL entry-point table (graphics/xg_gl_loader.h), as
// X-macro lists. Made from the Khronos headers of this system: every GL 1.1
// and GLX 1.3 function of <GL/gl.h> and <GL/glx.h>, then the later functions
// of the families the library uses, in <GL/glext.h> order.

// Exported by libGL and linked directly: X(name, family).
#define XG_GL_LINKED_ENTRIES(X)                     \
    X(glClearIndex, "GL_VERSION_1_1")               \
    X(glClearColor, "GL_VERSION_1_1")               \
    X(glClear, "GL_VERSION_1_1")                    \
    X(glIndexMask, "GL_VERSION_1_1")                \
    X(glColorMask, "GL_VERSION_1_1")                \
    X(glAlphaFunc, "GL_VERSION_1_1")                \
    X(glBlendFunc, "GL_VERSION_1_1")                \
    X(glLogicOp, "GL_VERSION_1_1")                  \
    X(glCullFace, "GL_VERSION_1_1")                 \
    X(glFrontFace, "GL_VERSION_1_1")                \
    X(glPointSize, "GL_VERSION_1_1")                \
    X(glLineWidth, "GL_VERSION_1_1")                \
    X(glLineStipple, "GL_VERSION_1_1")              \
    X(glPolygonMode, "GL_VERSION_1_1")              \
    X(glPolygonOffset, "GL_VERSION_1_1")            \
    X(glPolygonStipple, "GL_VERSION_1_1")           \
    X(glGetPolygonStipple, "GL_VERSION_1_1")        \
    X(glEdgeFlag, "GL_VERSION_1_1")                 \
    X(glEdgeFlagv, "GL_VERSION_1_1")                \
    X(glScissor, "GL_VERSION_1_1")                  \
    X(glClipPlane, "GL_VERSION_1_1")                \
    X(glGetClipPlane, "GL_VERSION_1_1")             \
    X(glDrawBuffer, "GL_VERSION_1_1")               \
    X(glReadBuffer, "GL_VERSION_1_1")               \
    X(glEnable, "GL_VERSION_1_1")                   \
    X(glDisable, "GL_VERSION_1_1")                  \
    X(glIsEnabled, "GL_VERSION_1_1")                \
    X(glEnableClientState, "GL_VERSION_1_1")        \
    X(glDisableClientState, "GL_VERSION_1_1")       \
    X(glGetBooleanv, "GL_VERSION_1_1")              \
    X(glGetDoublev, "GL_VERSION_1_1")               \
    X(glGetFloatv, "GL_VERSION_1_1")                \
    X(glGetIntegerv, "GL_VERSION_1_1")              \
    X(glPushAttrib, "GL_VERSION_1_1")               \
    X(glPopAttrib, "GL_VERSION_1_1")                \
    X(glPushClientAttrib, "GL_VERSION_1_1")         \
    X(glPopClientAttrib, "GL_VERSION_1_1")          \
    X(glRenderMode, "GL_VERSION_1_1")               \
    X(glGetError, "GL_VERSION_1_1")                 \
    X(glGetString, "GL_VERSION_1_1")                \
    X(glFinish, "GL_VERSION_1_1")                   \
    X(glFlush, "GL_VERSION_1_1")                    \
    X(glHint, "GL_VERSION_1_1")                     \
    X(glClearDepth, "GL_VERSION_1_1")               \
    X(glDepthFunc, "GL_VERSION_1_1")                \
    X(glDepthMask, "GL_VERSION_1_1")                \
    X(glDepthRange, "GL_VERSION_1_1")               \
    X(glClearAccum, "GL_VERSION_1_1")               \
    X(glAccum, "GL_VERSION_1_1")                    \
    X(glMatrixMode, "GL_VERSION_1_1")               \
    X(glOrtho, "GL_VERSION_1_1")                    \
    X(glFrustum, "GL_VERSION_1_1")                  \
    X(glViewport, "GL_VERSION_1_1")                 \
    X(glPushMatrix, "GL_VERSION_1_1")               \
    X(glPopMatrix, "GL_VERSION_1_1")                \
    X(glLoadIdentity, "GL_VERSION_1_1")             \
    X(glLoadMatrixd, "GL_VERSION_1_1")              \
    X(glLoadMatrixf, "GL_VERSION_1_1")              \
    X(glMultMatrixd, "GL_VERSION_1_1")              \
    X(glMultMatrixf, "GL_VERSION_1_1")              \
    X(glRotated, "GL_VERSION_1_1")                  \
    X(glRotatef, "GL_VERSION_1_1")                  \
    X(glScaled, "GL_VERSION_1_1")                   \
    X(glScalef, "GL_VERSION_1_1")                   \
    X(glTranslated, "GL_VERSION_1_1")               \
    X(glTranslatef, "GL_VERSION_1_1")               \
    X(glIsList, "GL_VERSION_1_1")                   \
    X(glDeleteLists, "GL_VERSION_1_1")              \
    X(glGenLists, "GL_VERSION_1_1")                 \
    X(glNewList, "GL_VERSION_1_1")                  \
    X(glEndList, "GL_VERSION_1_1")                  \
    X(glCallList, "GL_VERSION_1_1")                 \
    X(glCallLists, "GL_VERSION_1_1")                \
    X(glListBase, "GL_VERSION_1_1")                 \
    X(glBegin, "GL_VERSION_1_1")                    \
    X(glEnd, "GL_VERSION_1_1")                      \
    X(glVertex2d, "GL_VERSION_1_1")                 \
    X(glVertex2f, "GL_VERSION_1_1")                 \
    X(glVertex2i, "GL_VERSION_1_1")                 \
    X(glVertex2s, "GL_VERSION_1_1")                 \
    X(glVertex3d, "GL_VERSION_1_1")                 \
    X(glVertex3f, "GL_VERSION_1_1")                 \
    X(glVertex3i, "GL_VERSION_1_1")                 \
    X(glVertex3s, "GL_VERSION_1_1")                 \
    X(glVertex4d, "GL_VERSION_1_1")                 \
    X(glVertex4f, "GL_VERSION_1_1")                 \
    X(glVertex4i, "GL_VERSION_1_1")                 \
    X(glVertex4s, "GL_VERSION_1_1")                 \
    X(glVertex2dv, "GL_VERSION_1_1")                \
    X(glVertex2fv, "GL_VERSION_1_1")                \
    X(glVertex2iv, "GL_VERSION_1_1")                \
    X(glVertex2sv, "GL_VERSION_1_1")                \
    X(glVertex3dv, "GL_VERSION_1_1")                \
    X(glVertex3fv, "GL_VERSION_1_1")                \
    X(glVertex3iv, "GL_VERSION_1_1")                \
    X(glVertex3sv, "GL_VERSION_1_1")                \
    X(glVertex4dv, "GL_VERSION_1_1")                \
    X(glVertex4fv, "GL_VERSION_1_1")                \
    X(glVertex4iv, "GL_VERSION_1_1")                \
    X(glVertex4sv, "GL_VERSION_1_1")                \
    X(glNormal3b, "GL_VERSION_1_1")                 \
    X(glNormal3d, "GL_VERSION_1_1")                 \
    X(glNormal3f, "GL_VERSION_1_1")                 \
    X(glNormal3i, "GL_VERSION_1_1")                 \
    X(glNormal3s, "GL_VERSION_1_1")                 \
    X(glNormal3bv, "GL_VERSION_1_1")                \
    X(glNormal3dv, "GL_VERSION_1_1")                \
    X(glNormal3fv, "GL_VERSION_1_1")                \
    X(glNormal3iv, "GL_VERSION_1_1")                \
    X(glNormal3sv, "GL_VERSION_1_1")                \
    X(glIndexd, "GL_VERSION_1_1")                   \
    X(glIndexf, "GL_VERSION_1_1")                   \
    X(glIndexi, "GL_VERSION_1_1")                   \
    X(glIndexs, "GL_VERSION_1_1")                   \
    X(glIndexub, "GL_VERSION_1_1")                  \
    X(glIndexdv, "GL_VERSION_1_1")                  \
    X(glIndexfv, "GL_VERSION_1_1")                  \
    X(glIndexiv, "GL_VERSION_1_1")                  \
    X(glIndexsv, "GL_VERSION_1_1")                  \
    X(glIndexubv, "GL_VERSION_1_1")                 \
    X(glColor3b, "GL_VERSION_1_1")                  \
    X(glColor3d, "GL_VERSION_1_1")                  \
    X(glColor3f, "GL_VERSION_1_1")                  \
    X(glColor3i, "GL_VERSION_1_1")                  \
    X(glColor3s, "GL_VERSION_1_1")                  \
    X(glColor3ub, "GL_VERSION_1_1")                 \
    X(glColor3ui, "GL_VERSION_1_1")                 \
    X(glColor3us, "GL_VERSION_1_1")                 \
    X(glColor4b, "GL_VERSION_1_1")                  \
    X(glColor4d, "GL_VERSION_1_1")                  \
    X(glColor4f, "GL_VERSION_1_1")                  \
    X(glColor4i, "GL_VERSION_1_1")                  \
    X(glColor4s, "GL_VERSION_1_1")                  \
    X(glColor4ub, "GL_VERSION_1_1")                 \
    X(glColor4ui, "GL_VERSION_1_1")                 \
    X(glColor4us, "GL_VERSION_1_1")                 \
    X(glColor3bv, "GL_VERSION_1_1")                 \
    X(glColor3dv, "GL_VERSION_1_1")                 \
    X(glColor3fv, "GL_VERSION_1_1")                 \
    X(glColor3iv, "GL_VERSION_1_1")                 \
    X(glColor3sv, "GL_VERSION_1_1")                 \
    X(glColor3ubv, "GL_VERSION_1_1")                \
    X(glColor3uiv, "GL_VERSION_1_1")                \
    X(glColor3usv, "GL_VERSION_1_1")                \
    X(glColor4bv, "GL_VERSION_1_1")                 \
    X(glColor4dv, "GL_VERSION_1_1")                 \
    X(glColor4fv, "GL_VERSION_1_1")                 \
    X(glColor4iv, "GL_VERSION_1_1")                 \
    X(glColor4sv, "GL_VERSION_1_1")                 \
    X(glColor4ubv, "GL_VERSION_1_1")                \
    X(glColor4uiv, "GL_VERSION_1_1")                \
    X(glColor4usv, "GL_VERSION_1_1")                \
    X(glTexCoord1d, "GL_VERSION_1_1")               \
    X(glTexCoord1f, "GL_VERSION_1_1")               \
    X(glTexCoord1i, "GL_VERSION_1_1")               \
    X(glTexCoord1s, "GL_VERSION_1_1")               \
    X(glTexCoord2d, "GL_VERSION_1_1")               \
    X(glTexCoord2f, "GL_VERSION_1_1")               \
    X(glTexCoord2i, "GL_VERSION_1_1")               \
    X(glTexCoord2s, "GL_VERSION_1_1")               \
    X(glTexCoord3d, "GL_VERSION_1_1")               \
    X(glTexCoord3f, "GL_VERSION_1_1")               \
    X(glTexCoord3i, "GL_VERSION_1_1")               \
    X(glTexCoord3s, "GL_VERSION_1_1")               \
    X(glTexCoord4d, "GL_VERSION_1_1")               \
    X(glTexCoord4f, "GL_VERSION_1_1")               \
    X(glTexCoord4i, "GL_VERSION_1_1")               \
    X(glTexCoord4s, "GL_VERSION_1_1")               \
    X(glTexCoord1dv, "GL_VERSION_1_1")              \
    X(glTexCoord1fv, "GL_VERSION_1_1")              \
    X(glTexCoord1iv, "GL_VERSION_1_1")              \
    X(glTexCoord1sv, "GL_VERSION_1_1")              \
    X(glTexCoord2dv, "GL_VERSION_1_1")              \
    X(glTexCoord2fv, "GL_VERSION_1_1")              \
    X(glTexCoord2iv, "GL_VERSION_1_1")              \
    X(glTexCoord2sv, "GL_VERSION_1_1")              \
    X(glTexCoord3dv, "GL_VERSION_1_1")              \
    X(glTexCoord3fv, "GL_VERSION_1_1")              \
    X(glTexCoord3iv, "GL_VERSION_1_1")              \
    X(glTexCoord3sv, "GL_VERSION_1_1")              \
    X(glTexCoord4dv, "GL_VERSION_1_1")              \
    X(glTexCoord4fv, "GL_VERSION_1_1")              \
    X(glTexCoord4iv, "GL_VERSION_1_1")              \
    X(glTexCoord4sv, "GL_VERSION_1_1")              \
    X(glRasterPos2d, "GL_VERSION_1_1")              \
    X(glRasterPos2f, "GL_VERSION_1_1")              \
    X(glRasterPos2i, "GL_VERSION_1_1")              \
    X(glRasterPos2s, "GL_VERSION_1_1")              \
    X(glRasterPos3d, "GL_VERSION_1_1")              \
    X(glRasterPos3f, "GL_VERSION_1_1")              \
    X(glRasterPos3i, "GL_VERSION_1_1")              \
    X(glRasterPos3s, "GL_VERSION_1_1")              \
    X(glRasterPos4d, "GL_VERSION_1_1")              \
    X(glRasterPos4f, "GL_VERSION_1_1")              \
    X(glRasterPos4i, "GL_VERSION_1_1")              \
    X(glRasterPos4s, "GL_VERSION_1_1")              \
    X(glRasterPos2dv, "GL_VERSION_1_1")             \
    X(glRasterPos2fv, "GL_VERSION_1_1")             \
    X(glRasterPos2iv, "GL_VERSION_1_1")             \
    X(glRasterPos2sv, "GL_VERSION_1_1")             \
    X(glRasterPos3dv, "GL_VERSION_1_1")             \
    X(glRasterPos3fv, "GL_VERSION_1_1")             \
    X(glRasterPos3iv, "GL_VERSION_1_1")             \
    X(glRasterPos3sv, "GL_VERSION_1_1")             \
    X(glRasterPos4dv, "GL_VERSION_1_1")             \
    X(glRasterPos4fv, "GL_VERSION_1_1")             \
    X(glRasterPos4iv, "GL_VERSION_1_1")             \
    X(glRasterPos4sv, "GL_VERSION_1_1")             \
    X(glRectd, "GL_VERSION_1_1")                    \
    X(glRectf, "GL_VERSION_1_1")                    \
    X(glRecti, "GL_VERSION_1_1")                    \
    X(glRects, "GL_VERSION_1_1")                    \
    X(glRectdv, "GL_VERSION_1_1")                   \
    X(glRectfv, "GL_VERSION_1_1")                   \
    X(glRectiv, "GL_VERSION_1_1")                   \
    X(glRectsv, "GL_VERSION_1_1")                   \
    X(glVertexPointer, "GL_VERSION_1_1")            \
    X(glNormalPointer, "GL_VERSION_1_1")            \
    X(glColorPointer, "GL_VERSION_1_1")             \
    X(glIndexPointer, "GL_VERSION_1_1")             \
    X(glTexCoordPointer, "GL_VERSION_1_1")          \
    X(glEdgeFlagPointer, "GL_VERSION_1_1")          \
    X(glGetPointerv, "GL_VERSION_1_1")              \
    X(glArrayElement, "GL_VERSION_1_1")             \
    X(glDrawArrays, "GL_VERSION_1_1")               \
    X(glDrawElements, "GL_VERSION_1_1")             \
    X(glInterleavedArrays, "GL_VERSION_1_1")        \
    X(glShadeModel, "GL_VERSION_1_1")               \
    X(glLightf, "GL_VERSION_1_1")                   \
    X(glLighti, "GL_VERSION_1_1")                   \
    X(glLightfv, "GL_VERSION_1_1")                  \
    X(glLightiv, "GL_VERSION_1_1")                  \
    X(glGetLightfv, "GL_VERSION_1_1")               \
    X(glGetLightiv, "GL_VERSION_1_1")               \
    X(glLightModelf, "GL_VERSION_1_1")              \
    X(glLightModeli, "GL_VERSION_1_1")              \
    X(glLightModelfv, "GL_VERSION_1_1")             \
    X(glLightModeliv, "GL_VERSION_1_1")             \
    X(glMaterialf, "GL_VERSION_1_1")                \
    X(glMateriali, "GL_VERSION_1_1")                \
    X(glMaterialfv, "GL_VERSION_1_1")               \
    X(glMaterialiv, "GL_VERSION_1_1")               \
    X(glGetMaterialfv, "GL_VERSION_1_1")            \
    X(glGetMaterialiv, "GL_VERSION_1_1")            \
    X(glColorMaterial, "GL_VERSION_1_1")            \
    X(glPixelZoom, "GL_VERSION_1_1")                \
    X(glPixelStoref, "GL_VERSION_1_1")              \
    X(glPixelStorei, "GL_VERSION_1_1")              \
    X(glPixelTransferf, "GL_VERSION_1_1")           \
    X(glPixelTransferi, "GL_VERSION_1_1")           \
    X(glPixelMapfv, "GL_VERSION_1_1")               \
    X(glPixelMapuiv, "GL_VERSION_1_1")              \
    X(glPixelMapusv, "GL_VERSION_1_1")              \
    X(glGetPixelMapfv, "GL_VERSION_1_1")            \
    X(glGetPixelMapuiv, "GL_VERSION_1_1")           \
    X(glGetPixelMapusv, "GL_VERSION_1_1")           \
    X(glBitmap, "GL_VERSION_1_1")                   \
    X(glReadPixels, "GL_VERSION_1_1")               \
    X(glDrawPixels, "GL_VERSION_1_1")               \
    X(glCopyPixels, "GL_VERSION_1_1")               \
    X(glStencilFunc, "GL_VERSION_1_1")              \
    X(glStencilMask, "GL_VERSION_1_1")              \
    X(glStencilOp, "GL_VERSION_1_1")                \
    X(glClearStencil, "GL_VERSION_1_1")             \
    X(glTexGend, "GL_VERSION_1_1")                  \
    X(glTexGenf, "GL_VERSION_1_1")                  \
    X(glTexGeni, "GL_VERSION_1_1")                  \
    X(glTexGendv, "GL_VERSION_1_1")                 \
    X(glTexGenfv, "GL_VERSION_1_1")                 \
    X(glTexGeniv, "GL_VERSION_1_1")                 \
    X(glGetTexGendv, "GL_VERSION_1_1")              \
    X(glGetTexGenfv, "GL_VERSION_1_1")              \
    X(glGetTexGeniv, "GL_VERSION_1_1")              \
    X(glTexEnvf, "GL_VERSION_1_1")                  \
    X(glTexEnvi, "GL_VERSION_1_1")                  \
    X(glTexEnvfv, "GL_VERSION_1_1")                 \
    X(glTexEnviv, "GL_VERSION_1_1")                 \
    X(glGetTexEnvfv, "GL_VERSION_1_1")              \
    X(glGetTexEnviv, "GL_VERSION_1_1")              \
    X(glTexParameterf, "GL_VERSION_1_1")            \
    X(glTexParameteri, "GL_VERSION_1_1")            \
    X(glTexParameterfv, "GL_VERSION_1_1")           \
    X(glTexParameteriv, "GL_VERSION_1_1")           \
    X(glGetTexParameterfv, "GL_VERSION_1_1")        \
    X(glGetTexParameteriv, "GL_VERSION_1_1")        \
    X(glGetTexLevelParameterfv, "GL_VERSION_1_1")   \
    X(glGetTexLevelParameteriv, "GL_VERSION_1_1")   \
    X(glTexImage1D, "GL_VERSION_1_1")               \
    X(glTexImage2D, "GL_VERSION_1_1")               \
    X(glGetTexImage, "GL_VERSION_1_1")              \
    X(glGenTextures, "GL_VERSION_1_1")              \
    X(glDeleteTextures, "GL_VERSION_1_1")           \
    X(glBindTexture, "GL_VERSION_1_1")              \
    X(glPrioritizeTextures, "GL_VERSION_1_1")       \
    X(glAreTexturesResident, "GL_VERSION_1_1")      \
    X(glIsTexture, "GL_VERSION_1_1")                \
    X(glTexSubImage1D, "GL_VERSION_1_1")            \
    X(glTexSubImage2D, "GL_VERSION_1_1")            \
    X(glCopyTexImage1D, "GL_VERSION_1_1")           \
    X(glCopyTexImage2D, "GL_VERSION_1_1")           \
    X(glCopyTexSubImage1D, "GL_VERSION_1_1")        \
    X(glCopyTexSubImage2D, "GL_VERSION_1_1")        \
    X(glMap1d, "GL_VERSION_1_1")                    \
    X(glMap1f, "GL_VERSION_1_1")                    \
    X(glMap2d, "GL_VERSION_1_1")                    \
    X(glMap2f, "GL_VERSION_1_1")                    \
    X(glGetMapdv, "GL_VERSION_1_1")                 \
    X(glGetMapfv, "GL_VERSION_1_1")                 \
    X(glGetMapiv, "GL_VERSION_1_1")                 \
    X(glEvalCoord1d, "GL_VERSION_1_1")              \
    X(glEvalCoord1f, "GL_VERSION_1_1")              \
    X(glEvalCoord1dv, "GL_VERSION_1_1")             \
    X(glEvalCoord1fv, "GL_VERSION_1_1")             \
    X(glEvalCoord2d, "GL_VERSION_1_1")              \
    X(glEvalCoord2f, "GL_VERSION_1_1")              \
    X(glEvalCoord2dv, "GL_VERSION_1_1")             \
    X(glEvalCoord2fv, "GL_VERSION_1_1")             \
    X(glMapGrid1d, "GL_VERSION_1_1")                \
    X(glMapGrid1f, "GL_VERSION_1_1")                \
    X(glMapGrid2d, "GL_VERSION_1_1")                \
    X(glMapGrid2f, "GL_VERSION_1_1")                \
    X(glEvalPoint1, "GL_VERSION_1_1")               \
    X(glEvalPoint2, "GL_VERSION_1_1")               \
    X(glEvalMesh1, "GL_VERSION_1_1")                \
    X(glEvalMesh2, "GL_VERSION_1_1")                \
    X(glFogf, "GL_VERSION_1_1")                     \
    X(glFogi, "GL_VERSION_1_1")                     \
    X(glFogfv, "GL_VERSION_1_1")                    \
    X(glFogiv, "GL_VERSION_1_1")                    \
    X(glFeedbackBuffer, "GL_VERSION_1_1")           \
    X(glPassThrough, "GL_VERSION_1_1")              \
    X(glSelectBuffer, "GL_VERSION_1_1")             \
    X(glInitNames, "GL_VERSION_1_1")                \
    X(glLoadName, "GL_VERSION_1_1")                 \
    X(glPushName, "GL_VERSION_1_1")                 \
    X(glPopName, "GL_VERSION_1_1")                  \
    X(glXChooseVisual, "GLX_VERSION_1_3")           \
    X(glXCreateContext, "GLX_VERSION_1_3")          \
    X(glXDestroyContext, "GLX_VERSION_1_3")         \
    X(glXMakeCurrent, "GLX_VERSION_1_3")            \
    X(glXCopyContext, "GLX_VERSION_1_3")            \
    X(glXSwapBuffers, "GLX_VERSION_1_3")            \
    X(glXCreateGLXPixmap, "GLX_VERSION_1_3")        \
    X(glXDestroyGLXPixmap, "GLX_VERSION_1_3")       \
    X(glXQueryExtension, "GLX_VERSION_1_3")         \
    X(glXQueryVersion, "GLX_VERSION_1_3")           \
    X(glXIsDirect, "GLX_VERSION_1_3")               \
    X(glXGetConfig, "GLX_VERSION_1_3")              \
    X(glXGetCurrentContext, "GLX_VERSION_1_3")      \
    X(glXGetCurrentDrawable, "GLX_VERSION_1_3")     \
    X(glXWaitGL, "GLX_VERSION_1_3")                 \
    X(glXWaitX, "GLX_VERSION_1_3")                  \
    X(glXUseXFont, "GLX_VERSION_1_3")               \
    X(glXQueryExtensionsString, "GLX_VERSION_1_3")  \
    X(glXQueryServerString, "GLX_VERSION_1_3")      \
    X(glXGetClientString, "GLX_VERSION_1_3")        \
    X(glXGetCurrentDisplay, "GLX_VERSION_1_3")      \
    X(glXChooseFBConfig, "GLX_VERSION_1_3")         \
    X(glXGetFBConfigAttrib, "GLX_VERSION_1_3")      \
    X(glXGetFBConfigs, "GLX_VERSION_1_3")           \
    X(glXGetVisualFromFBConfig, "GLX_VERSION_1_3")  \
    X(glXCreateWindow, "GLX_VERSION_1_3")           \
    X(glXDestroyWindow, "GLX_VERSION_1_3")          \
    X(glXCreatePixmap, "GLX_VERSION_1_3")           \
    X(glXDestroyPixmap, "GLX_VERSION_1_3")          \
    X(glXCreatePbuffer, "GLX_VERSION_1_3")          \
    X(glXDestroyPbuffer, "GLX_VERSION_1_3")         \
    X(glXQueryDrawable, "GLX_VERSION_1_3")          \
    X(glXCreateNewContext, "GLX_VERSION_1_3")       \
    X(glXMakeContextCurrent, "GLX_VERSION_1_3")     \
    X(glXGetCurrentReadDrawable, "GLX_VERSION_1_3") \
    X(glXQueryContext, "GLX_VERSION_1_3")           \
    X(glXSelectEvent, "GLX_VERSION_1_3")            \
    X(glXGetSelectedEvent, "GLX_VERSION_1_3")       \
    X(glXGetProcAddressARB, "GLX_VERSION_1_3")

// Resolved by name at start: X(prototype type, name, family, use), use 1 for
// the entry points the library calls and requires, 2 for one it calls only
// when present, 0 for the rest.
#define XG_GL_LOADED_ENTRIES(X)                                                                                \
    X(decltype(&::glDrawRangeElements), glDrawRangeElements, "GL_VERSION_1_2", 0)                              \
    X(decltype(&::glTexImage3D), glTexImage3D, "GL_VERSION_1_2", 1)                                            \
    X(decltype(&::glTexSubImage3D), glTexSubImage3D, "GL_VERSION_1_2", 1)                                      \
    X(decltype(&::glCopyTexSubImage3D), glCopyTexSubImage3D, "GL_VERSION_1_2", 0)                              \
    X(decltype(&::glActiveTexture), glActiveTexture, "GL_VERSION_1_3", 1)                                      \
    X(decltype(&::glSampleCoverage), glSampleCoverage, "GL_VERSION_1_3", 0)                                    \
    X(decltype(&::glCompressedTexImage3D), glCompressedTexImage3D, "GL_VERSION_1_3", 1)                        \
    X(decltype(&::glCompressedTexImage2D), glCompressedTexImage2D, "GL_VERSION_1_3", 1)                        \
    X(decltype(&::glCompressedTexImage1D), glCompressedTexImage1D, "GL_VERSION_1_3", 0)                        \
    X(decltype(&::glCompressedTexSubImage3D), glCompressedTexSubImage3D, "GL_VERSION_1_3", 1)                  \
    X(decltype(&::glCompressedTexSubImage2D), glCompressedTexSubImage2D, "GL_VERSION_1_3", 1)                  \
    X(decltype(&::glCompressedTexSubImage1D), glCompressedTexSubImage1D, "GL_VERSION_1_3", 0)                  \
    X(decltype(&::glGetCompressedTexImage), glGetCompressedTexImage, "GL_VERSION_1_3", 0)                      \
    X(decltype(&::glClientActiveTexture), glClientActiveTexture, "GL_VERSION_1_3", 1)                          \
    X(decltype(&::glMultiTexCoord1d), glMultiTexCoord1d, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord1dv), glMultiTexCoord1dv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord1f), glMultiTexCoord1f, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord1fv), glMultiTexCoord1fv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord1i), glMultiTexCoord1i, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord1iv), glMultiTexCoord1iv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord1s), glMultiTexCoord1s, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord1sv), glMultiTexCoord1sv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord2d), glMultiTexCoord2d, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord2dv), glMultiTexCoord2dv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord2f), glMultiTexCoord2f, "GL_VERSION_1_3", 1)                                  \
    X(decltype(&::glMultiTexCoord2fv), glMultiTexCoord2fv, "GL_VERSION_1_3", 1)                                \
    X(decltype(&::glMultiTexCoord2i), glMultiTexCoord2i, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord2iv), glMultiTexCoord2iv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord2s), glMultiTexCoord2s, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord2sv), glMultiTexCoord2sv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord3d), glMultiTexCoord3d, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord3dv), glMultiTexCoord3dv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord3f), glMultiTexCoord3f, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord3fv), glMultiTexCoord3fv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord3i), glMultiTexCoord3i, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord3iv), glMultiTexCoord3iv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord3s), glMultiTexCoord3s, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord3sv), glMultiTexCoord3sv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord4d), glMultiTexCoord4d, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord4dv), glMultiTexCoord4dv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord4f), glMultiTexCoord4f, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord4fv), glMultiTexCoord4fv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord4i), glMultiTexCoord4i, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord4iv), glMultiTexCoord4iv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glMultiTexCoord4s), glMultiTexCoord4s, "GL_VERSION_1_3", 0)                                  \
    X(decltype(&::glMultiTexCoord4sv), glMultiTexCoord4sv, "GL_VERSION_1_3", 0)                                \
    X(decltype(&::glLoadTransposeMatrixf), glLoadTransposeMatrixf, "GL_VERSION_1_3", 0)                        \
    X(decltype(&::glLoadTransposeMatrixd), glLoadTransposeMatrixd, "GL_VERSION_1_3", 0)                        \
    X(decltype(&::glMultTransposeMatrixf), glMultTransposeMatrixf, "GL_VERSION_1_3", 0)                        \
    X(decltype(&::glMultTransposeMatrixd), glMultTransposeMatrixd, "GL_VERSION_1_3", 0)                        \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate, "GL_VERSION_1_4", 1)                                    \
    X(PFNGLMULTIDRAWARRAYSPROC, glMultiDrawArrays, "GL_VERSION_1_4", 0)                                        \
    X(PFNGLMULTIDRAWELEMENTSPROC, glMultiDrawElements, "GL_VERSION_1_4", 1)                                    \
    X(PFNGLPOINTPARAMETERFPROC, glPointParameterf, "GL_VERSION_1_4", 0)                                        \
    X(PFNGLPOINTPARAMETERFVPROC, glPointParameterfv, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLPOINTPARAMETERIPROC, glPointParameteri, "GL_VERSION_1_4", 0)                                        \
    X(PFNGLPOINTPARAMETERIVPROC, glPointParameteriv, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLFOGCOORDFPROC, glFogCoordf, "GL_VERSION_1_4", 0)                                                    \
    X(PFNGLFOGCOORDFVPROC, glFogCoordfv, "GL_VERSION_1_4", 0)                                                  \
    X(PFNGLFOGCOORDDPROC, glFogCoordd, "GL_VERSION_1_4", 0)                                                    \
    X(PFNGLFOGCOORDDVPROC, glFogCoorddv, "GL_VERSION_1_4", 0)                                                  \
    X(PFNGLFOGCOORDPOINTERPROC, glFogCoordPointer, "GL_VERSION_1_4", 0)                                        \
    X(PFNGLSECONDARYCOLOR3BPROC, glSecondaryColor3b, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLSECONDARYCOLOR3BVPROC, glSecondaryColor3bv, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3DPROC, glSecondaryColor3d, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLSECONDARYCOLOR3DVPROC, glSecondaryColor3dv, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3FPROC, glSecondaryColor3f, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLSECONDARYCOLOR3FVPROC, glSecondaryColor3fv, "GL_VERSION_1_4", 1)                                    \
    X(PFNGLSECONDARYCOLOR3IPROC, glSecondaryColor3i, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLSECONDARYCOLOR3IVPROC, glSecondaryColor3iv, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3SPROC, glSecondaryColor3s, "GL_VERSION_1_4", 0)                                      \
    X(PFNGLSECONDARYCOLOR3SVPROC, glSecondaryColor3sv, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3UBPROC, glSecondaryColor3ub, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3UBVPROC, glSecondaryColor3ubv, "GL_VERSION_1_4", 0)                                  \
    X(PFNGLSECONDARYCOLOR3UIPROC, glSecondaryColor3ui, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3UIVPROC, glSecondaryColor3uiv, "GL_VERSION_1_4", 0)                                  \
    X(PFNGLSECONDARYCOLOR3USPROC, glSecondaryColor3us, "GL_VERSION_1_4", 0)                                    \
    X(PFNGLSECONDARYCOLOR3USVPROC, glSecondaryColor3usv, "GL_VERSION_1_4", 0)                                  \
    X(PFNGLSECONDARYCOLORPOINTERPROC, glSecondaryColorPointer, "GL_VERSION_1_4", 1)                            \
    X(PFNGLWINDOWPOS2DPROC, glWindowPos2d, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS2DVPROC, glWindowPos2dv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS2FPROC, glWindowPos2f, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS2FVPROC, glWindowPos2fv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS2IPROC, glWindowPos2i, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS2IVPROC, glWindowPos2iv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS2SPROC, glWindowPos2s, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS2SVPROC, glWindowPos2sv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS3DPROC, glWindowPos3d, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS3DVPROC, glWindowPos3dv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS3FPROC, glWindowPos3f, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS3FVPROC, glWindowPos3fv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS3IPROC, glWindowPos3i, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS3IVPROC, glWindowPos3iv, "GL_VERSION_1_4", 0)                                              \
    X(PFNGLWINDOWPOS3SPROC, glWindowPos3s, "GL_VERSION_1_4", 0)                                                \
    X(PFNGLWINDOWPOS3SVPROC, glWindowPos3sv, "GL_VERSION_1_4", 0)                                              \
    X(decltype(&::glBlendColor), glBlendColor, "GL_VERSION_1_4", 1)                                            \
    X(decltype(&::glBlendEquation), glBlendEquation, "GL_VERSION_1_4", 1)                                      \
    X(PFNGLGENQUERIESPROC, glGenQueries, "GL_VERSION_1_5", 0)                                                  \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries, "GL_VERSION_1_5", 0)                                            \
    X(PFNGLISQUERYPROC, glIsQuery, "GL_VERSION_1_5", 0)                                                        \
    X(PFNGLBEGINQUERYPROC, glBeginQuery, "GL_VERSION_1_5", 0)                                                  \
    X(PFNGLENDQUERYPROC, glEndQuery, "GL_VERSION_1_5", 0)                                                      \
    X(PFNGLGETQUERYIVPROC, glGetQueryiv, "GL_VERSION_1_5", 0)                                                  \
    X(PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv, "GL_VERSION_1_5", 0)                                      \
    X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv, "GL_VERSION_1_5", 0)                                    \
    X(PFNGLBINDBUFFERPROC, glBindBuffer, "GL_VERSION_1_5", 1)                                                  \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers, "GL_VERSION_1_5", 1)                                            \
    X(PFNGLGENBUFFERSPROC, glGenBuffers, "GL_VERSION_1_5", 1)                                                  \
    X(PFNGLISBUFFERPROC, glIsBuffer, "GL_VERSION_1_5", 0)                                                      \
    X(PFNGLBUFFERDATAPROC, glBufferData, "GL_VERSION_1_5", 1)                                                  \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData, "GL_VERSION_1_5", 0)                                            \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData, "GL_VERSION_1_5", 0)                                      \
    X(PFNGLMAPBUFFERPROC, glMapBuffer, "GL_VERSION_1_5", 1)                                                    \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer, "GL_VERSION_1_5", 1)                                                \
    X(PFNGLGETBUFFERPARAMETERIVPROC, glGetBufferParameteriv, "GL_VERSION_1_5", 0)                              \
    X(PFNGLGETBUFFERPOINTERVPROC, glGetBufferPointerv, "GL_VERSION_1_5", 0)                                    \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate, "GL_VERSION_2_0", 0)                            \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers, "GL_VERSION_2_0", 1)                                                \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate, "GL_VERSION_2_0", 0)                                \
    X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate, "GL_VERSION_2_0", 0)                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation, "GL_VERSION_2_0", 0)                                  \
    X(PFNGLCOMPILESHADERPROC, glCompileShader, "GL_VERSION_2_0", 0)                                            \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram, "GL_VERSION_2_0", 0)                                            \
    X(PFNGLCREATESHADERPROC, glCreateShader, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram, "GL_VERSION_2_0", 0)                                            \
    X(PFNGLDELETESHADERPROC, glDeleteShader, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLDETACHSHADERPROC, glDetachShader, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray, "GL_VERSION_2_0", 0)                      \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray, "GL_VERSION_2_0", 0)                        \
    X(PFNGLGETACTIVEATTRIBPROC, glGetActiveAttrib, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLGETATTACHEDSHADERSPROC, glGetAttachedShaders, "GL_VERSION_2_0", 0)                                  \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv, "GL_VERSION_2_0", 0)                                                \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLGETSHADERSOURCEPROC, glGetShaderSource, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation, "GL_VERSION_2_0", 0)                                  \
    X(PFNGLGETUNIFORMFVPROC, glGetUniformfv, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLGETUNIFORMIVPROC, glGetUniformiv, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLGETVERTEXATTRIBDVPROC, glGetVertexAttribdv, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLGETVERTEXATTRIBFVPROC, glGetVertexAttribfv, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLGETVERTEXATTRIBIVPROC, glGetVertexAttribiv, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLGETVERTEXATTRIBPOINTERVPROC, glGetVertexAttribPointerv, "GL_VERSION_2_0", 0)                        \
    X(PFNGLISPROGRAMPROC, glIsProgram, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLISSHADERPROC, glIsShader, "GL_VERSION_2_0", 0)                                                      \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram, "GL_VERSION_2_0", 0)                                                \
    X(PFNGLSHADERSOURCEPROC, glShaderSource, "GL_VERSION_2_0", 0)                                              \
    X(PFNGLUSEPROGRAMPROC, glUseProgram, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM1FPROC, glUniform1f, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM2FPROC, glUniform2f, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM3FPROC, glUniform3f, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM4FPROC, glUniform4f, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM1IPROC, glUniform1i, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM2IPROC, glUniform2i, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM3IPROC, glUniform3i, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM4IPROC, glUniform4i, "GL_VERSION_2_0", 0)                                                    \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM2IVPROC, glUniform2iv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM3IVPROC, glUniform3iv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv, "GL_VERSION_2_0", 0)                                                  \
    X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVALIDATEPROGRAMPROC, glValidateProgram, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB1DPROC, glVertexAttrib1d, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB1DVPROC, glVertexAttrib1dv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB1FVPROC, glVertexAttrib1fv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB1SPROC, glVertexAttrib1s, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB1SVPROC, glVertexAttrib1sv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB2DPROC, glVertexAttrib2d, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB2DVPROC, glVertexAttrib2dv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB2FVPROC, glVertexAttrib2fv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB2SPROC, glVertexAttrib2s, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB2SVPROC, glVertexAttrib2sv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB3DPROC, glVertexAttrib3d, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB3DVPROC, glVertexAttrib3dv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB3FPROC, glVertexAttrib3f, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB3FVPROC, glVertexAttrib3fv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB3SPROC, glVertexAttrib3s, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB3SVPROC, glVertexAttrib3sv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB4NBVPROC, glVertexAttrib4Nbv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIB4NIVPROC, glVertexAttrib4Niv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIB4NSVPROC, glVertexAttrib4Nsv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIB4NUBPROC, glVertexAttrib4Nub, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIB4NUBVPROC, glVertexAttrib4Nubv, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLVERTEXATTRIB4NUIVPROC, glVertexAttrib4Nuiv, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLVERTEXATTRIB4NUSVPROC, glVertexAttrib4Nusv, "GL_VERSION_2_0", 0)                                    \
    X(PFNGLVERTEXATTRIB4BVPROC, glVertexAttrib4bv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB4DPROC, glVertexAttrib4d, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB4DVPROC, glVertexAttrib4dv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB4FVPROC, glVertexAttrib4fv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB4IVPROC, glVertexAttrib4iv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB4SPROC, glVertexAttrib4s, "GL_VERSION_2_0", 0)                                          \
    X(PFNGLVERTEXATTRIB4SVPROC, glVertexAttrib4sv, "GL_VERSION_2_0", 0)                                        \
    X(PFNGLVERTEXATTRIB4UBVPROC, glVertexAttrib4ubv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIB4UIVPROC, glVertexAttrib4uiv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIB4USVPROC, glVertexAttrib4usv, "GL_VERSION_2_0", 0)                                      \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer, "GL_VERSION_2_0", 0)                                \
    X(PFNGLDRAWBUFFERSARBPROC, glDrawBuffersARB, "GL_ARB_draw_buffers", 0)                                     \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB, "GL_ARB_fragment_program", 1)                             \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB, "GL_ARB_fragment_program", 1)                                 \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB, "GL_ARB_fragment_program", 1)                           \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB, "GL_ARB_fragment_program", 1)                                 \
    X(PFNGLPROGRAMENVPARAMETER4DARBPROC, glProgramEnvParameter4dARB, "GL_ARB_fragment_program", 0)             \
    X(PFNGLPROGRAMENVPARAMETER4DVARBPROC, glProgramEnvParameter4dvARB, "GL_ARB_fragment_program", 0)           \
    X(PFNGLPROGRAMENVPARAMETER4FARBPROC, glProgramEnvParameter4fARB, "GL_ARB_fragment_program", 0)             \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB, "GL_ARB_fragment_program", 0)           \
    X(PFNGLPROGRAMLOCALPARAMETER4DARBPROC, glProgramLocalParameter4dARB, "GL_ARB_fragment_program", 0)         \
    X(PFNGLPROGRAMLOCALPARAMETER4DVARBPROC, glProgramLocalParameter4dvARB, "GL_ARB_fragment_program", 0)       \
    X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB, "GL_ARB_fragment_program", 1)         \
    X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB, "GL_ARB_fragment_program", 1)       \
    X(PFNGLGETPROGRAMENVPARAMETERDVARBPROC, glGetProgramEnvParameterdvARB, "GL_ARB_fragment_program", 0)       \
    X(PFNGLGETPROGRAMENVPARAMETERFVARBPROC, glGetProgramEnvParameterfvARB, "GL_ARB_fragment_program", 0)       \
    X(PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC, glGetProgramLocalParameterdvARB, "GL_ARB_fragment_program", 0)   \
    X(PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC, glGetProgramLocalParameterfvARB, "GL_ARB_fragment_program", 0)   \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB, "GL_ARB_fragment_program", 0)                               \
    X(PFNGLGETPROGRAMSTRINGARBPROC, glGetProgramStringARB, "GL_ARB_fragment_program", 0)                       \
    X(PFNGLISPROGRAMARBPROC, glIsProgramARB, "GL_ARB_fragment_program", 0)                                     \
    X(decltype(&::glActiveTextureARB), glActiveTextureARB, "GL_ARB_multitexture", 0)                           \
    X(decltype(&::glClientActiveTextureARB), glClientActiveTextureARB, "GL_ARB_multitexture", 0)               \
    X(decltype(&::glMultiTexCoord1dARB), glMultiTexCoord1dARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord1dvARB), glMultiTexCoord1dvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord1fARB), glMultiTexCoord1fARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord1fvARB), glMultiTexCoord1fvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord1iARB), glMultiTexCoord1iARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord1ivARB), glMultiTexCoord1ivARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord1sARB), glMultiTexCoord1sARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord1svARB), glMultiTexCoord1svARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord2dARB), glMultiTexCoord2dARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord2dvARB), glMultiTexCoord2dvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord2fARB), glMultiTexCoord2fARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord2fvARB), glMultiTexCoord2fvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord2iARB), glMultiTexCoord2iARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord2ivARB), glMultiTexCoord2ivARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord2sARB), glMultiTexCoord2sARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord2svARB), glMultiTexCoord2svARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord3dARB), glMultiTexCoord3dARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord3dvARB), glMultiTexCoord3dvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord3fARB), glMultiTexCoord3fARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord3fvARB), glMultiTexCoord3fvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord3iARB), glMultiTexCoord3iARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord3ivARB), glMultiTexCoord3ivARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord3sARB), glMultiTexCoord3sARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord3svARB), glMultiTexCoord3svARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord4dARB), glMultiTexCoord4dARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord4dvARB), glMultiTexCoord4dvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord4fARB), glMultiTexCoord4fARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord4fvARB), glMultiTexCoord4fvARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord4iARB), glMultiTexCoord4iARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord4ivARB), glMultiTexCoord4ivARB, "GL_ARB_multitexture", 0)                     \
    X(decltype(&::glMultiTexCoord4sARB), glMultiTexCoord4sARB, "GL_ARB_multitexture", 0)                       \
    X(decltype(&::glMultiTexCoord4svARB), glMultiTexCoord4svARB, "GL_ARB_multitexture", 0)                     \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB, "GL_ARB_shader_objects", 1)                                 \
    X(PFNGLGETHANDLEARBPROC, glGetHandleARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLDETACHOBJECTARBPROC, glDetachObjectARB, "GL_ARB_shader_objects", 0)                                 \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB, "GL_ARB_shader_objects", 1)                     \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB, "GL_ARB_shader_objects", 1)                                 \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB, "GL_ARB_shader_objects", 1)                               \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB, "GL_ARB_shader_objects", 1)                   \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB, "GL_ARB_shader_objects", 1)                                 \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB, "GL_ARB_shader_objects", 1)                                   \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB, "GL_ARB_shader_objects", 1)                         \
    X(PFNGLVALIDATEPROGRAMARBPROC, glValidateProgramARB, "GL_ARB_shader_objects", 0)                           \
    X(PFNGLUNIFORM1FARBPROC, glUniform1fARB, "GL_ARB_shader_objects", 1)                                       \
    X(PFNGLUNIFORM2FARBPROC, glUniform2fARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLUNIFORM3FARBPROC, glUniform3fARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLUNIFORM4FARBPROC, glUniform4fARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLUNIFORM1IARBPROC, glUniform1iARB, "GL_ARB_shader_objects", 1)                                       \
    X(PFNGLUNIFORM2IARBPROC, glUniform2iARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLUNIFORM3IARBPROC, glUniform3iARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLUNIFORM4IARBPROC, glUniform4iARB, "GL_ARB_shader_objects", 0)                                       \
    X(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB, "GL_ARB_shader_objects", 1)                                     \
    X(PFNGLUNIFORM2FVARBPROC, glUniform2fvARB, "GL_ARB_shader_objects", 0)                                     \
    X(PFNGLUNIFORM3FVARBPROC, glUniform3fvARB, "GL_ARB_shader_objects", 1)                                     \
    X(PFNGLUNIFORM4FVARBPROC, glUniform4fvARB, "GL_ARB_shader_objects", 1)                                     \
    X(PFNGLUNIFORM1IVARBPROC, glUniform1ivARB, "GL_ARB_shader_objects", 0)                                     \
    X(PFNGLUNIFORM2IVARBPROC, glUniform2ivARB, "GL_ARB_shader_objects", 0)                                     \
    X(PFNGLUNIFORM3IVARBPROC, glUniform3ivARB, "GL_ARB_shader_objects", 0)                                     \
    X(PFNGLUNIFORM4IVARBPROC, glUniform4ivARB, "GL_ARB_shader_objects", 0)                                     \
    X(PFNGLUNIFORMMATRIX2FVARBPROC, glUniformMatrix2fvARB, "GL_ARB_shader_objects", 0)                         \
    X(PFNGLUNIFORMMATRIX3FVARBPROC, glUniformMatrix3fvARB, "GL_ARB_shader_objects", 1)                         \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB, "GL_ARB_shader_objects", 1)                         \
    X(PFNGLGETOBJECTPARAMETERFVARBPROC, glGetObjectParameterfvARB, "GL_ARB_shader_objects", 0)                 \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB, "GL_ARB_shader_objects", 1)                 \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB, "GL_ARB_shader_objects", 1)                                     \
    X(PFNGLGETATTACHEDOBJECTSARBPROC, glGetAttachedObjectsARB, "GL_ARB_shader_objects", 0)                     \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB, "GL_ARB_shader_objects", 1)                     \
    X(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB, "GL_ARB_shader_objects", 0)                         \
    X(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB, "GL_ARB_shader_objects", 0)                                 \
    X(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB, "GL_ARB_shader_objects", 0)                                 \
    X(PFNGLGETSHADERSOURCEARBPROC, glGetShaderSourceARB, "GL_ARB_shader_objects", 0)                           \
    X(PFNGLCOMPRESSEDTEXIMAGE3DARBPROC, glCompressedTexImage3DARB, "GL_ARB_texture_compression", 0)            \
    X(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB, "GL_ARB_texture_compression", 0)            \
    X(PFNGLCOMPRESSEDTEXIMAGE1DARBPROC, glCompressedTexImage1DARB, "GL_ARB_texture_compression", 0)            \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC, glCompressedTexSubImage3DARB, "GL_ARB_texture_compression", 0)      \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC, glCompressedTexSubImage2DARB, "GL_ARB_texture_compression", 0)      \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC, glCompressedTexSubImage1DARB, "GL_ARB_texture_compression", 0)      \
    X(PFNGLGETCOMPRESSEDTEXIMAGEARBPROC, glGetCompressedTexImageARB, "GL_ARB_texture_compression", 0)          \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB, "GL_ARB_vertex_buffer_object", 0)                               \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB, "GL_ARB_vertex_buffer_object", 0)                         \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB, "GL_ARB_vertex_buffer_object", 0)                               \
    X(PFNGLISBUFFERARBPROC, glIsBufferARB, "GL_ARB_vertex_buffer_object", 0)                                   \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB, "GL_ARB_vertex_buffer_object", 0)                               \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB, "GL_ARB_vertex_buffer_object", 0)                         \
    X(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB, "GL_ARB_vertex_buffer_object", 0)                   \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB, "GL_ARB_vertex_buffer_object", 0)                                 \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB, "GL_ARB_vertex_buffer_object", 0)                             \
    X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB, "GL_ARB_vertex_buffer_object", 0)           \
    X(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB, "GL_ARB_vertex_buffer_object", 0)                 \
    X(PFNGLVERTEXATTRIB1DARBPROC, glVertexAttrib1dARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB1DVARBPROC, glVertexAttrib1dvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB1FARBPROC, glVertexAttrib1fARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB1FVARBPROC, glVertexAttrib1fvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB1SARBPROC, glVertexAttrib1sARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB1SVARBPROC, glVertexAttrib1svARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB2DARBPROC, glVertexAttrib2dARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB2DVARBPROC, glVertexAttrib2dvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB2FARBPROC, glVertexAttrib2fARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB2FVARBPROC, glVertexAttrib2fvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB2SARBPROC, glVertexAttrib2sARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB2SVARBPROC, glVertexAttrib2svARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB3DARBPROC, glVertexAttrib3dARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB3DVARBPROC, glVertexAttrib3dvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB3FARBPROC, glVertexAttrib3fARB, "GL_ARB_vertex_program", 1)                             \
    X(PFNGLVERTEXATTRIB3FVARBPROC, glVertexAttrib3fvARB, "GL_ARB_vertex_program", 1)                           \
    X(PFNGLVERTEXATTRIB3SARBPROC, glVertexAttrib3sARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB3SVARBPROC, glVertexAttrib3svARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB4NBVARBPROC, glVertexAttrib4NbvARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIB4NIVARBPROC, glVertexAttrib4NivARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIB4NSVARBPROC, glVertexAttrib4NsvARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIB4NUBARBPROC, glVertexAttrib4NubARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIB4NUBVARBPROC, glVertexAttrib4NubvARB, "GL_ARB_vertex_program", 0)                       \
    X(PFNGLVERTEXATTRIB4NUIVARBPROC, glVertexAttrib4NuivARB, "GL_ARB_vertex_program", 0)                       \
    X(PFNGLVERTEXATTRIB4NUSVARBPROC, glVertexAttrib4NusvARB, "GL_ARB_vertex_program", 0)                       \
    X(PFNGLVERTEXATTRIB4BVARBPROC, glVertexAttrib4bvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB4DARBPROC, glVertexAttrib4dARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB4DVARBPROC, glVertexAttrib4dvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB4FVARBPROC, glVertexAttrib4fvARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB4IVARBPROC, glVertexAttrib4ivARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB4SARBPROC, glVertexAttrib4sARB, "GL_ARB_vertex_program", 0)                             \
    X(PFNGLVERTEXATTRIB4SVARBPROC, glVertexAttrib4svARB, "GL_ARB_vertex_program", 0)                           \
    X(PFNGLVERTEXATTRIB4UBVARBPROC, glVertexAttrib4ubvARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIB4UIVARBPROC, glVertexAttrib4uivARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIB4USVARBPROC, glVertexAttrib4usvARB, "GL_ARB_vertex_program", 0)                         \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB, "GL_ARB_vertex_program", 1)                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB, "GL_ARB_vertex_program", 1)           \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB, "GL_ARB_vertex_program", 1)         \
    X(PFNGLGETVERTEXATTRIBDVARBPROC, glGetVertexAttribdvARB, "GL_ARB_vertex_program", 0)                       \
    X(PFNGLGETVERTEXATTRIBFVARBPROC, glGetVertexAttribfvARB, "GL_ARB_vertex_program", 0)                       \
    X(PFNGLGETVERTEXATTRIBIVARBPROC, glGetVertexAttribivARB, "GL_ARB_vertex_program", 0)                       \
    X(PFNGLGETVERTEXATTRIBPOINTERVARBPROC, glGetVertexAttribPointervARB, "GL_ARB_vertex_program", 0)           \
    X(PFNGLBINDATTRIBLOCATIONARBPROC, glBindAttribLocationARB, "GL_ARB_vertex_shader", 1)                      \
    X(PFNGLGETACTIVEATTRIBARBPROC, glGetActiveAttribARB, "GL_ARB_vertex_shader", 0)                            \
    X(PFNGLGETATTRIBLOCATIONARBPROC, glGetAttribLocationARB, "GL_ARB_vertex_shader", 0)                        \
    X(PFNGLLOCKARRAYSEXTPROC, glLockArraysEXT, "GL_EXT_compiled_vertex_array", 1)                              \
    X(PFNGLUNLOCKARRAYSEXTPROC, glUnlockArraysEXT, "GL_EXT_compiled_vertex_array", 1)                          \
    X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT, "GL_EXT_framebuffer_object", 0)                         \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT, "GL_EXT_framebuffer_object", 0)                     \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT, "GL_EXT_framebuffer_object", 0)               \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT, "GL_EXT_framebuffer_object", 0)                     \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT, "GL_EXT_framebuffer_object", 0)               \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT, "GL_EXT_framebuffer_object", 0) \
    X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT, "GL_EXT_framebuffer_object", 0)                           \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT, "GL_EXT_framebuffer_object", 1)                       \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT, "GL_EXT_framebuffer_object", 1)                 \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT, "GL_EXT_framebuffer_object", 1)                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT, "GL_EXT_framebuffer_object", 0)         \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT, "GL_EXT_framebuffer_object", 0)             \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT, "GL_EXT_framebuffer_object", 1)             \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT, "GL_EXT_framebuffer_object", 0)             \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT, "GL_EXT_framebuffer_object", 0)       \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT,               \
      "GL_EXT_framebuffer_object", 0)                                                                          \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT, "GL_EXT_framebuffer_object", 0)                         \
    X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT, "GL_EXT_framebuffer_blit", 2)                         \
    X(PFNGLXSWAPINTERVALSGIPROC, glXSwapIntervalSGI, "GLX_SGI_swap_control", 2)
