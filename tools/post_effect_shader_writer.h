#pragma once

#include <string>
#include <vector>

// The post-effect programs' sources, our own GLSL: "<name>.vert" and
// "<name>.frag" for the 13 programs the post effects load (Monochrome,
// Sepia, Solarization, Posterization, GaussH, GaussV, GaussH_Depth, DoF,
// Laplacian, Test0, Test1, GetBrightArea, GlareCompose), each with the
// sampler and float uniform names the post effects bind, and the variant
// test pair "test.vert" / "test.frag", which uses two switch macros
// (TEST_GAIN and TEST_BIAS, numbers) that a variant set defines in front. No
// #version line: variant defines go first.

struct ToolShaderPair {
    std::string name;
    std::string vertex;
    std::string fragment;
};

// The 13 post-effect pairs, in the order above.
const std::vector<ToolShaderPair>& ToolPostEffectShaders();
// The variant test pair (name "test").
const ToolShaderPair& ToolVariantTestShader();

// Writes every pair above into the folder (made when missing). False with a
// message on standard error when a file cannot be written.
bool ToolWritePostEffectShaders(const std::string& folder);
// Writes one pair as <name>.vert and <name>.frag.
bool ToolWriteShaderPair(const std::string& folder, const ToolShaderPair& pair);
