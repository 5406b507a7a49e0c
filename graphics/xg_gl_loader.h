#pragma once

// The GL entry-point table. Every GL and GLX function the program calls goes
// through one slot of xgGLTable, so a test can put a recorder into any slot.
// Code includes graphics/xg_gl.h and calls entry points by their own names;
// this header declares the table without those name macros (the loader needs
// the real library symbols).
//
// Slots of GL 1.1 and GLX 1.3 start at the functions libGL exports (valid
// before any load). Every later entry point is null until xgLoadGLExtensions
// resolves it by name. Main thread only.
//
// The GLX declarations bring in the X11 headers, whose macros (None, Bool,
// Status, Success ...) clash with other libraries' names: include this
// header after the others.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include "graphics/xg_gl_entries.h"

struct XgGLEntryTable {
#define XG_GL_LINKED_SLOT(name, family) decltype(&::name) name;
#define XG_GL_LOADED_SLOT(type, name, family, use) type name;
    XG_GL_LINKED_ENTRIES(XG_GL_LINKED_SLOT)
    XG_GL_LOADED_ENTRIES(XG_GL_LOADED_SLOT)
#undef XG_GL_LINKED_SLOT
#undef XG_GL_LOADED_SLOT
};

extern XgGLEntryTable xgGLTable;

using XgGLProc = void (*)();

// Stores the verbose flag, then resolves every loaded entry point in table
// order with xgGetProcAddress and stores each result in its slot; never stops
// at a missing one. Needs no current context (the game calls it first, before
// its window exists). Returns the last slot's value (glXSwapIntervalSGI).
XgGLProc xgLoadGLExtensions(int verbose);

// Asks the table's glXGetProcAddressARB for the name. When the answer is null
// and the verbose flag is set, writes "WARNING: %s: 0 address.\n" with the
// name to standard error. Mesa answers non-null even for names it does not
// know, so a non-null address does not mean the entry point exists: see
// xgCheckGLEntryPoints.
XgGLProc xgGetProcAddress(const char* name);

// Decides which loaded entry points exist, with a GL context current: an
// entry point of a GL version exists when the context's GL_VERSION is at
// least that version, one of an extension when the extension is named in
// GL_EXTENSIONS (GL) or in glXQueryExtensionsString (GLX). Slots of absent
// entry points are set to null. Returns 1 when every entry point the library
// requires is present; otherwise prints each missing name through
// KoPrintError and returns 0, and the graphics system must not start.
// glXSwapIntervalSGI is not required: callers test its slot for null and
// skip the call when the extension is absent.
int xgCheckGLEntryPoints();

// 1 when the extension name appears as a whole word in the space-separated
// list (null list: 0).
int xgGLExtensionListHas(const char* list, const char* name);
