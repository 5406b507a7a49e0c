#pragma once

#include <string>

// The standard shader's sources, our own GLSL: "xgstdshader.vert" and
// "xgstdshader.frag" in the sample tree's shader folder. They carry no
// #version line (the library puts a block of XGGLD_ defines in front) and
// use the attribute and uniform names of graphics/xggld_shader.h.
//
// What the variants do: fixed-function lighting by the GL light state
// (parallel lights first, then point, then spot lights, counts from the
// light-count uniforms), per-fragment lights and normal maps, texture roles
// combined in role order (base modulates, decals blend by their alpha,
// modulate and additive maps, opacity, dual-paraboloid reflection behind
// the environment mask, shadow maps towards their colour), and vertex
// blending by a palette of up to 16 matrices. The user profiles have no
// meaning in these sources.

const std::string& ToolStdShaderVertexSource();
const std::string& ToolStdShaderFragmentSource();

// Writes both files into the folder (made when missing). False with a
// message on standard error when a file cannot be written.
bool ToolWriteStdShader(const std::string& folder);
