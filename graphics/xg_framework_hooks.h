#pragma once

// Installs the graphics library's answers to the framework below it
// (framework/ko_graphics_hooks.h): the error table and random reset of
// KoInit, the print hook of KoDebugInit, the X display of the keyboard
// server and the angle functions of the pad server. Every XgApplication's
// construction runs it; so do tests that start the framework with the
// graphics library but without an application.
void xgInstallFrameworkHooks();
