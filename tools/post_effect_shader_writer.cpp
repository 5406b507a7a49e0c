/*
 * Keeps the GLSL sources as string constants and writes them out as file pairs. Every pair shares
 * one vertex shader, and the blur fragments are assembled by Gauss from a common text. The pair
 * lists are built on first use and then handed out by reference. ToolWritePostEffectShaders makes
 * the folder before writing, whereas ToolWriteShaderPair needs it to exist already.
 */
#include "tools/post_effect_shader_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Every pass is a screen quad: the texture coordinates pass through.
const char* const kVertex = R"(void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";

// The three weights sum to 1, so white stays white. Rate 0 keeps the picture and 1 makes it fully
// grey: pure green at Rate 0.5 becomes (0.2935, 0.7935, 0.2935).
const char* const kMonochrome = R"(uniform sampler2D OrigPic;
uniform float Rate;
void main()
{
    vec4 c = texture2D(OrigPic, gl_TexCoord[0].xy);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(c.rgb, vec3(grey), clamp(Rate, 0.0, 1.0)), 1.0);
}
)";

const char* const kSepia = R"(uniform sampler2D OrigPic;
uniform float Rate;
uniform float R;
uniform float G;
uniform float B;
void main()
{
    vec4 c = texture2D(OrigPic, gl_TexCoord[0].xy);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 tone = clamp(grey * vec3(R, G, B), 0.0, 1.0);
    gl_FragColor = vec4(mix(c.rgb, tone, clamp(Rate, 0.0, 1.0)), 1.0);
}
)";

// Each channel is inverted on its own where it reaches its threshold, equality included. With
// thresholds of 0.5, 0.8 turns into 0.2 while 0.3 stays. A threshold of 0 inverts the whole
// channel.
const char* const kSolarization = R"(uniform sampler2D OrigPic;
uniform float ThresholdR;
uniform float ThresholdG;
uniform float ThresholdB;
void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].xy).rgb;
    vec3 t = vec3(ThresholdR, ThresholdG, ThresholdB);
    vec3 flipped = vec3(1.0) - c;
    gl_FragColor = vec4(mix(c, flipped, step(t, c)), 1.0);
}
)";

const char* const kPosterization = R"(uniform sampler2D OrigPic;
uniform float Divs;
void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].xy).rgb;
    float d = max(Divs, 1.0);
    gl_FragColor = vec4(floor(c * d + 0.5) / d, 1.0);
}
)";

// One side's eight taps sit half a texel apart from the centre outward; the
// weights of one side sum to half the intensity, so both sides give it all.
std::string Gauss(const char* axis, bool depth) {
    std::string s = R"(uniform sampler2D Texture0;
uniform float WIDTH;
uniform float HEIGHT;
uniform float WIDTH8;
uniform float HEIGHT8;
uniform float GaussFactor[8];
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
)";
    // The axis is pasted in as GLSL source, so it must be a vec2 expression over the uniforms
    // declared above. It is the only difference between the horizontal and vertical passes.
    s += std::string("    vec2 stepUv = ") + axis + ";\n";
    // Factor i weighs the two taps at i + 0.5 steps on either side, from 0.5 out to 7.5. If the
    // factors sum to 0.5, a flat area keeps its colour; any other sum brightens or darkens the
    // picture.
    s += R"(    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; i++) {
        vec2 o = stepUv * (float(i) + 0.5);
        sum += GaussFactor[i] * (texture2D(Texture0, uv + o) + texture2D(Texture0, uv - o));
    }
)";
    // The main picture carries no alpha of its own: the passes are opaque,
    // except that the depth-weighted form keeps the centre's alpha.
    s += depth ? "    sum.a = texture2D(Texture0, uv).a;\n" : "    sum.a = 1.0;\n";
    s += "    gl_FragColor = sum;\n}\n";
    return s;
}

// Depths from FocusDepthMin to FocusDepthMax stay sharp, and outside them the blur grows by the
// rate of that side. With the far limit at 0.9 and a far rate of 10, depth 0.95 is half blurred. A
// rate of 0 turns its side off.
const char* const kDoF = R"(uniform sampler2D OrigPic;
uniform sampler2D OrigDepth;
uniform sampler2D BlurPic;
uniform float FocusDepthMin;
uniform float FocusDepthMax;
uniform float BlurRateNear;
uniform float BlurRateFar;
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    float d = texture2D(OrigDepth, uv).r;
    float near = clamp((FocusDepthMin - d) * BlurRateNear, 0.0, 1.0);
    float far = clamp((d - FocusDepthMax) * BlurRateFar, 0.0, 1.0);
    float blur = max(near, far);
    vec3 c = mix(texture2D(OrigPic, uv).rgb, texture2D(BlurPic, uv).rgb, blur);
    gl_FragColor = vec4(c, 1.0);
}
)";

// Four times the centre less its four neighbours is zero on a flat area, so only edges show; abs
// keeps both sides of an edge visible. Width and Height are steps in texture coordinates here,
// unlike Test0, which takes sizes in pixels and inverts them.
const char* const kLaplacian = R"(uniform sampler2D OrigPic;
uniform float Width;
uniform float Height;
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec3 c = texture2D(OrigPic, uv).rgb * 4.0;
    c -= texture2D(OrigPic, uv + vec2(Width, 0.0)).rgb;
    c -= texture2D(OrigPic, uv - vec2(Width, 0.0)).rgb;
    c -= texture2D(OrigPic, uv + vec2(0.0, Height)).rgb;
    c -= texture2D(OrigPic, uv - vec2(0.0, Height)).rgb;
    gl_FragColor = vec4(abs(c), 1.0);
}
)";

// Depth edges: where a neighbour's depth differs by more than the threshold
// the edge colour replaces the picture.
const char* const kTest0 = R"(uniform sampler2D Texture0;
uniform sampler2D GameDepth;
uniform sampler2D GameDepth2;
uniform float EdgeR;
uniform float EdgeG;
uniform float EdgeB;
uniform float Threshold;
uniform float Width;
uniform float Height;
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec2 px = vec2(1.0 / max(Width, 1.0), 1.0 / max(Height, 1.0));
    float d = texture2D(GameDepth, uv).r;
    float e = abs(texture2D(GameDepth2, uv + vec2(px.x, 0.0)).r - d);
    e = max(e, abs(texture2D(GameDepth2, uv - vec2(px.x, 0.0)).r - d));
    e = max(e, abs(texture2D(GameDepth2, uv + vec2(0.0, px.y)).r - d));
    e = max(e, abs(texture2D(GameDepth2, uv - vec2(0.0, px.y)).r - d));
    vec3 c = texture2D(Texture0, uv).rgb;
    gl_FragColor = vec4(e > Threshold ? vec3(EdgeR, EdgeG, EdgeB) : c, 1.0);
}
)";

// Radial focus: sharp inside radius R around (X, Y), blurred beyond R2; the
// depth focus narrows the blur to depths past Focus.
const char* const kTest1 = R"(uniform sampler2D OrigPic;
uniform sampler2D OrigDepth;
uniform sampler2D BlurPic;
uniform float X;
uniform float Y;
uniform float R;
uniform float Focus;
uniform float R2;
uniform float Flat;
uniform float Focus2;
uniform float Aspect;
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec2 d = (uv - vec2(X, Y)) * vec2(Aspect, 1.0);
    float r = length(d);
    float radial = R2 > R ? clamp((r - R) / (R2 - R), 0.0, 1.0) : step(R, r);
    float depth = texture2D(OrigDepth, uv).r;
    float byDepth = Focus2 > Focus ? clamp((depth - Focus) / (Focus2 - Focus), 0.0, 1.0) : 1.0;
    float blur = clamp(mix(radial, radial * byDepth, Flat), 0.0, 1.0);
    vec3 c = mix(texture2D(OrigPic, uv).rgb, texture2D(BlurPic, uv).rgb, blur);
    gl_FragColor = vec4(c, 1.0);
}
)";

// Subtracts the threshold and stretches what is left back to the full range: with 0.8, a channel
// of 0.9 gives 0.1 / 0.2 = 0.5, and anything up to 0.8 goes black. The 0.999 limit keeps the
// divisor above zero. The coordinates are scaled before the lookup, so factors of 0.5 read only
// half of the usual extent each way.
const char* const kGetBrightArea = R"(uniform sampler2D OrigPic;
uniform float SpecThreshold;
uniform float adjustS;
uniform float adjustT;
void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].xy * vec2(adjustS, adjustT)).rgb;
    float t = clamp(SpecThreshold, 0.0, 0.999);
    gl_FragColor = vec4(max(c - vec3(t), 0.0) / (1.0 - t), 1.0);
}
)";

// R, G and B are gains on the glare alone. The sum is capped at 1: a picture value of 0.7 plus
// glare 0.5 at gain 0.8 would be 1.1 and comes out as 1.0.
const char* const kGlareCompose = R"(uniform sampler2D OrigPic;
uniform sampler2D Glare;
uniform float R;
uniform float G;
uniform float B;
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec3 c = texture2D(OrigPic, uv).rgb + texture2D(Glare, uv).rgb * vec3(R, G, B);
    gl_FragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

// Two switches: TEST_GAIN scales the picture, TEST_BIAS lifts it.
const char* const kTestFragment = R"(uniform sampler2D OrigPic;
void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].xy).rgb;
    gl_FragColor = vec4(c * float(TEST_GAIN) + vec3(float(TEST_BIAS)), 1.0);
}
)";

// Replaces an existing file. A failed open also ends in the message below, as writing to a failed
// stream does nothing and leaves it failed.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "post effect shaders: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

const std::vector<ToolShaderPair>& ToolPostEffectShaders() {
    // Built once, on the first call, so references to the list and its pairs stay valid until the
    // program ends. The blur entries differ only in the axis text and the alpha line.
    static const std::vector<ToolShaderPair> kPairs = {
        {"Monochrome", kVertex, kMonochrome},
        {"Sepia", kVertex, kSepia},
        {"Solarization", kVertex, kSolarization},
        {"Posterization", kVertex, kPosterization},
        {"GaussH", kVertex, Gauss("vec2(WIDTH, 0.0)", false)},
        {"GaussV", kVertex, Gauss("vec2(0.0, HEIGHT)", false)},
        {"GaussH_Depth", kVertex, Gauss("vec2(WIDTH, 0.0)", true)},
        {"DoF", kVertex, kDoF},
        {"Laplacian", kVertex, kLaplacian},
        {"Test0", kVertex, kTest0},
        {"Test1", kVertex, kTest1},
        {"GetBrightArea", kVertex, kGetBrightArea},
        {"GlareCompose", kVertex, kGlareCompose},
    };
    return kPairs;
}

// Kept apart from the list above because its fragment compiles only with both macros defined in
// front.
const ToolShaderPair& ToolVariantTestShader() {
    static const ToolShaderPair kPair = {"test", kVertex, kTestFragment};
    return kPair;
}

// The fragment file is not attempted when the vertex file fails.
bool ToolWriteShaderPair(const std::string& folder, const ToolShaderPair& pair) {
    const std::filesystem::path dir(folder);
    return WriteFile(dir / (pair.name + ".vert"), pair.vertex) && WriteFile(dir / (pair.name + ".frag"), pair.fragment);
}

bool ToolWritePostEffectShaders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that exists already is no error, so writing again into the same place works.
    if (ec) {
        std::fprintf(stderr, "post effect shaders: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    // The first failure ends the run, leaving the earlier pairs on disk and the test pair
    // unwritten.
    for (const ToolShaderPair& pair : ToolPostEffectShaders()) {
        if (!ToolWriteShaderPair(folder, pair)) return false;
    }
    return ToolWriteShaderPair(folder, ToolVariantTestShader());
}
