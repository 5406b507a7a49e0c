/*
 * Builds the GLSL source of a configurable shader, vertex and fragment part, and writes both to a
 * folder. Compose joins the shared lighting text, generated varyings and one of the two main
 * templates, then fills the template's @ marks with generated code for the texture roles. No
 * variant is chosen in C++: each one stays in the text behind #if tests on XGGLD_ macros, which
 * the GLSL preprocessor settles. The templates and the generators must therefore agree on macro,
 * sampler and varying names, since a mismatch shows up only when a shader is compiled.
 */
#include "tools/std_shader_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Lighting shared by both parts: light i of the GL light state added to
// the diffuse and specular sums at eye-space point p with normal n.
const char* const kLighting = R"(
#ifndef XGGLD_PROF_MAX_PARALLEL_LIGHT
#define XGGLD_PROF_MAX_PARALLEL_LIGHT 0
#endif
uniform int xggluNumParallelLight;
uniform int xggluNumPointLight;
uniform int xggluNumSpotLight;
#if XGGLD_PROF_MAX_POINT_LIGHT > 0
uniform float xggluPointLightFallOffEnd[XGGLD_PROF_MAX_POINT_LIGHT];
uniform float xggluPointLightFallOffScale[XGGLD_PROF_MAX_POINT_LIGHT];
#endif
#if XGGLD_PROF_MAX_SPOT_LIGHT > 0
uniform float xggluSpotLightFallOffEnd[XGGLD_PROF_MAX_SPOT_LIGHT];
uniform float xggluSpotLightFallOffScale[XGGLD_PROF_MAX_SPOT_LIGHT];
uniform float xggluSpotLightAngleScale[XGGLD_PROF_MAX_SPOT_LIGHT];
#endif

// kind 0 parallel, 1 point, 2 spot; k the light's index within its kind.
void xgAddLight(int i, int kind, int k, vec3 p, vec3 n, inout vec4 diffuse, inout vec4 specular)
{
    vec3 l;
    float att = 1.0;
    if (kind == 0) {
        l = normalize(gl_LightSource[i].position.xyz);
    } else {
        vec3 d = gl_LightSource[i].position.xyz - p;
        float dist = length(d);
        l = d / max(dist, 0.000001);
#if XGGLD_PROF_MAX_POINT_LIGHT > 0 && XGGLD_PROF_POINTLIGHT_DISTATTEN > 0
        if (kind == 1)
            att = clamp((xggluPointLightFallOffEnd[k] - dist) * xggluPointLightFallOffScale[k], 0.0, 1.0);
#endif
#if XGGLD_PROF_MAX_SPOT_LIGHT > 0
        if (kind == 2) {
            float c = dot(-l, normalize(gl_LightSource[i].spotDirection));
            att = clamp((c - gl_LightSource[i].spotCosCutoff) * xggluSpotLightAngleScale[k], 0.0, 1.0);
#if XGGLD_PROF_SPOTLIGHT_DISTATTEN > 0
            att *= clamp((xggluSpotLightFallOffEnd[k] - dist) * xggluSpotLightFallOffScale[k], 0.0, 1.0);
#endif
        }
#endif
    }
    float nl = dot(n, l);
    diffuse += att * (gl_FrontLightProduct[i].ambient + max(nl, 0.0) * gl_FrontLightProduct[i].diffuse);
#if XGGLD_OPT_SPECULAR
    if (nl > 0.0) {
        vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));
        specular += att * pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess) * gl_FrontLightProduct[i].specular;
    }
#endif
}

// The lights of each kind from 'first' on (the ones before it are lit
// elsewhere).
void xgAddLights(int firstParallel, int firstPoint, vec3 p, vec3 n, inout vec4 diffuse, inout vec4 specular)
{
    for (int i = 0; i < 8; ++i) {
        if (i >= xggluNumParallelLight) break;
        if (i >= firstParallel) xgAddLight(i, 0, i, p, n, diffuse, specular);
    }
    for (int i = 0; i < 8; ++i) {
        if (i >= xggluNumPointLight) break;
        if (i >= firstPoint) xgAddLight(xggluNumParallelLight + i, 1, i, p, n, diffuse, specular);
    }
    for (int i = 0; i < 8; ++i) {
        if (i >= xggluNumSpotLight) break;
        xgAddLight(xggluNumParallelLight + xggluNumPointLight + i, 2, i, p, n, diffuse, specular);
    }
}
)";

// With blending, the last matrix takes the remaining weight so that the sum is 1: for three
// matrices and weights 0.5 and 0.3, the third gets 0.2. Eye position and normal must be set before
// the @ROLES@ mark, because xgSetCoord reads them for sphere-map coordinates. Lights below the two
// NUM_FRAG limits are skipped here, as the fragment part adds them per pixel. Shadow coordinates
// come from the eye-space position, not from a vertex set.
const char* const kVertexMain = R"(
#if XGGLD_OPT_VERTEX_BLEND > 0
attribute vec4 xgglaWeight;
attribute vec4 xgglaMtxIdx;
uniform mat4 xggluPositionMatrix[16];
uniform mat3 xggluNormalMatrix[16];
#endif
#if XGGLD_OPT_TANGENT_SPACE
attribute vec3 xgglaTangent;
attribute vec3 xgglaBinormal;
varying vec3 xgvTangent;
varying vec3 xgvBinormal;
#endif
#if XGGLD_OPT_FRAG_LIGHTING || XGGLD_OPT_TEX_DUALPARABOLOID >= 0
varying vec3 xgvPosition;
varying vec3 xgvNormal;
#endif

vec3 xgEyePosition;
vec3 xgEyeNormal;

// Coordinates of a set: 0 to 3 the vertex's sets, -1 and -2 sphere-map
// environment coordinates (the stage's texture matrix flips V for -1).
vec4 xgSetCoord(int set)
{
    if (set == 0) return gl_MultiTexCoord0;
    if (set == 1) return gl_MultiTexCoord1;
    if (set == 2) return gl_MultiTexCoord2;
    if (set == 3) return gl_MultiTexCoord3;
    vec3 r = reflect(normalize(xgEyePosition), xgEyeNormal);
    r.z += 1.0;
    float m = 2.0 * length(r);
    return vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);
}

void main()
{
    vec4 position = gl_Vertex;
    vec3 normal = gl_Normal;
#if XGGLD_OPT_VERTEX_BLEND > 0
    {
        vec4 p = vec4(0.0);
        vec3 n = vec3(0.0);
        float rest = 1.0;
        for (int k = 0; k < 4; ++k) {
            if (k >= XGGLD_OPT_VERTEX_BLEND) break;
            float w = (k == XGGLD_OPT_VERTEX_BLEND - 1 || k == 3) ? rest : xgglaWeight[k];
            rest -= w;
            int m = int(xgglaMtxIdx[k] + 0.5);
            p += w * (xggluPositionMatrix[m] * gl_Vertex);
            n += w * (xggluNormalMatrix[m] * gl_Normal);
        }
        position = p;
        normal = n;
    }
    gl_Position = gl_ModelViewProjectionMatrix * position;
#else
    gl_Position = ftransform();
#endif
    vec4 eye = gl_ModelViewMatrix * position;
    gl_ClipVertex = eye;
    xgEyePosition = eye.xyz / eye.w;
    xgEyeNormal = normalize(gl_NormalMatrix * normal);
#if XGGLD_PROF_DISTANCE_FOG
    gl_FogFragCoord = length(xgEyePosition);
#else
    gl_FogFragCoord = abs(xgEyePosition.z);
#endif
#if XGGLD_OPT_FRAG_LIGHTING || XGGLD_OPT_TEX_DUALPARABOLOID >= 0
    xgvPosition = xgEyePosition;
    xgvNormal = xgEyeNormal;
#endif
#if XGGLD_OPT_TANGENT_SPACE
    xgvTangent = normalize(gl_NormalMatrix * xgglaTangent);
    xgvBinormal = normalize(gl_NormalMatrix * xgglaBinormal);
#endif

#if XGGLD_OPT_LIGHTING
    vec4 diffuse = gl_FrontLightModelProduct.sceneColor;
    vec4 specular = vec4(0.0);
    xgAddLights(XGGLD_OPT_NUM_FRAG_PARALLEL_LIGHT, XGGLD_OPT_NUM_FRAG_POINT_LIGHT, xgEyePosition, xgEyeNormal,
                diffuse, specular);
    diffuse.a = gl_FrontMaterial.diffuse.a;
    gl_FrontColor = clamp(diffuse, 0.0, 1.0);
    gl_FrontSecondaryColor = clamp(specular, 0.0, 1.0);
#if XGGLD_OPT_TWOSIDED_LIGHTING
    vec4 backDiffuse = gl_FrontLightModelProduct.sceneColor;
    vec4 backSpecular = vec4(0.0);
    xgAddLights(XGGLD_OPT_NUM_FRAG_PARALLEL_LIGHT, XGGLD_OPT_NUM_FRAG_POINT_LIGHT, xgEyePosition, -xgEyeNormal,
                backDiffuse, backSpecular);
    backDiffuse.a = gl_FrontMaterial.diffuse.a;
    gl_BackColor = clamp(backDiffuse, 0.0, 1.0);
    gl_BackSecondaryColor = clamp(backSpecular, 0.0, 1.0);
#endif
#else
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_FrontSecondaryColor = vec4(0.0);
    gl_BackSecondaryColor = vec4(0.0);
#endif

@ROLES@
#if XGGLD_OPT_TEX_SHADOW >= 0
#if XGGLD_OPT_TEX_SHADOW < 8
    xgvTcShadow = gl_TextureMatrix[XGGLD_OPT_TEX_SHADOW] * eye;
#else
    xgvTcShadow = eye;
#endif
#endif
#if XGGLD_OPT_TEX_SHADOW2 >= 0
#if XGGLD_OPT_TEX_SHADOW2 < 8
    xgvTcShadow2 = gl_TextureMatrix[XGGLD_OPT_TEX_SHADOW2] * eye;
#else
    xgvTcShadow2 = eye;
#endif
#endif
}
)";

// The order of the steps decides the picture. Specular light is kept apart and added after the
// textures and shadows, so neither decals nor shadow colour cover it; fog comes last and covers
// everything. Decals, the add map and the environment change only rgb, while base, modulate and
// opacity also change alpha. A shadow lookup of 1 keeps the colour and 0 gives the shadow colour.
// In the dual-paraboloid map, a reflection along +z reads (0.25, 0.5) and one along -z reads
// (0.75, 0.5), the centres of the two halves.
const char* const kFragmentMain = R"(
#if XGGLD_OPT_FRAG_LIGHTING || XGGLD_OPT_TEX_DUALPARABOLOID >= 0
varying vec3 xgvPosition;
varying vec3 xgvNormal;
#endif
#if XGGLD_OPT_TANGENT_SPACE
varying vec3 xgvTangent;
varying vec3 xgvBinormal;
#endif
#if XGGLD_OPT_TEX_NORMAL >= 0
uniform sampler2D xggltexNormal;
#endif
#if XGGLD_OPT_TEX_BASE >= 0
uniform sampler2D xggltexBase;
uniform float xggluTexBaseAlpha;
#endif
#if XGGLD_OPT_TEX_DECAL >= 0
uniform sampler2D xggltexDecal;
uniform float xggluTexDecalAlpha;
#endif
#if XGGLD_OPT_TEX_DECAL2 >= 0
uniform sampler2D xggltexDecal2;
uniform float xggluTexDecal2Alpha;
#endif
#if XGGLD_OPT_TEX_DECAL3 >= 0
uniform sampler2D xggltexDecal3;
uniform float xggluTexDecal3Alpha;
#endif
#if XGGLD_OPT_TEX_SPECULAR >= 0
uniform sampler2D xggltexSpecular;
#endif
#if XGGLD_OPT_TEX_DUALPARABOLOID >= 0
uniform sampler2D xggltexDualParaboloid;
uniform float xggluTexDualParaboloidLevel;
uniform mat3 xggluDualParaboloidMatrix;
#endif
#if XGGLD_OPT_TEX_ENVMASK >= 0
uniform sampler2D xggltexEnvMask;
#endif
#if XGGLD_OPT_TEX_MODULATE >= 0
uniform sampler2D xggltexModulate;
#endif
#if XGGLD_OPT_TEX_ADD >= 0
uniform sampler2D xggltexAdd;
uniform float xggluTexAddLevel;
#endif
#if XGGLD_OPT_TEX_OPACITY >= 0
uniform sampler2D xggltexOpacity;
#endif
@USERDECL@#if XGGLD_OPT_TEX_SHADOW >= 0
uniform sampler2DShadow xggltexShadow;
uniform vec3 xggluTexShadowColor;
#endif
#if XGGLD_OPT_TEX_SHADOW2 >= 0
uniform sampler2DShadow xggltexShadow2;
uniform vec3 xggluTexShadow2Color;
#endif

#define XG_TEX(sampler, tc) texture2DProj(sampler, tc)

void main()
{
    vec4 color = gl_Color;
    vec4 specular = gl_SecondaryColor;
#if XGGLD_OPT_FRAG_LIGHTING && XGGLD_OPT_LIGHTING
    {
        vec3 n = normalize(xgvNormal);
        if (!gl_FrontFacing) n = -n;
#if XGGLD_OPT_TEX_NORMAL >= 0
        vec3 t = XG_TEX(xggltexNormal, xgvTcNormal).xyz * 2.0 - 1.0;
#if XGGLD_OPT_NORMALMAP_AXLY
        t = vec3(t.z, t.y, t.x);
#endif
        n = normalize(t.x * normalize(xgvTangent) + t.y * normalize(xgvBinormal) + t.z * n);
#endif
        vec4 d = vec4(0.0);
        vec4 s = vec4(0.0);
        for (int i = 0; i < XGGLD_OPT_NUM_FRAG_PARALLEL_LIGHT; ++i) {
            if (i >= xggluNumParallelLight) break;
            xgAddLight(i, 0, i, xgvPosition, n, d, s);
        }
        for (int i = 0; i < XGGLD_OPT_NUM_FRAG_POINT_LIGHT; ++i) {
            if (i >= xggluNumPointLight) break;
            xgAddLight(xggluNumParallelLight + i, 1, i, xgvPosition, n, d, s);
        }
        color = clamp(vec4(color.rgb + d.rgb, color.a), 0.0, 1.0);
        specular += s;
    }
#endif
#if XGGLD_OPT_TEX_BASE >= 0
    color *= mix(vec4(1.0), XG_TEX(xggltexBase, xgvTcBase), xggluTexBaseAlpha);
#endif
#if XGGLD_OPT_TEX_DECAL >= 0
    {
        vec4 t = XG_TEX(xggltexDecal, xgvTcDecal);
        color.rgb = mix(color.rgb, t.rgb, t.a * xggluTexDecalAlpha);
    }
#endif
#if XGGLD_OPT_TEX_DECAL2 >= 0
    {
        vec4 t = XG_TEX(xggltexDecal2, xgvTcDecal2);
        color.rgb = mix(color.rgb, t.rgb, t.a * xggluTexDecal2Alpha);
    }
#endif
#if XGGLD_OPT_TEX_DECAL3 >= 0
    {
        vec4 t = XG_TEX(xggltexDecal3, xgvTcDecal3);
        color.rgb = mix(color.rgb, t.rgb, t.a * xggluTexDecal3Alpha);
    }
#endif
#if XGGLD_OPT_TEX_SPECULAR >= 0
    specular.rgb *= XG_TEX(xggltexSpecular, xgvTcSpecular).rgb;
#endif
#if XGGLD_OPT_TEX_DUALPARABOLOID >= 0
    {
        // Front paraboloid in the left half of the map, back in the right.
        vec3 r = xggluDualParaboloidMatrix * reflect(normalize(xgvPosition), normalize(xgvNormal));
        vec2 uv;
        if (r.z >= 0.0)
            uv = vec2(0.25 + 0.25 * r.x / (1.0 + r.z), 0.5 + 0.5 * r.y / (1.0 + r.z));
        else
            uv = vec2(0.75 - 0.25 * r.x / (1.0 - r.z), 0.5 + 0.5 * r.y / (1.0 - r.z));
        vec3 env = texture2D(xggltexDualParaboloid, uv).rgb * xggluTexDualParaboloidLevel;
#if XGGLD_OPT_TEX_ENVMASK >= 0
        env *= XG_TEX(xggltexEnvMask, xgvTcEnvMask).rgb;
#endif
        color.rgb += env;
    }
#endif
#if XGGLD_OPT_TEX_MODULATE >= 0
    color *= XG_TEX(xggltexModulate, xgvTcModulate);
#endif
#if XGGLD_OPT_TEX_ADD >= 0
    color.rgb += XG_TEX(xggltexAdd, xgvTcAdd).rgb * xggluTexAddLevel;
#endif
#if XGGLD_OPT_TEX_OPACITY >= 0
    color.a *= XG_TEX(xggltexOpacity, xgvTcOpacity).a;
#endif
@USERMAPS@
#if XGGLD_OPT_TEX_SHADOW >= 0
    color.rgb = mix(xggluTexShadowColor, color.rgb,
                    shadow2DProj(xggltexShadow, xgvTcShadow).r);
#endif
#if XGGLD_OPT_TEX_SHADOW2 >= 0
    color.rgb = mix(xggluTexShadow2Color, color.rgb,
                    shadow2DProj(xggltexShadow2, xgvTcShadow2).r);
#endif
    color.rgb += specular.rgb;
#if XGGLD_PROF_FOG_MODEL > 0
    {
        float f = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
        color.rgb = mix(gl_Fog.color.rgb, color.rgb, f);
    }
#endif
    gl_FragColor = clamp(color, 0.0, 1.0);
}
)";

// Texture roles that read a coordinate set: define suffix and the name of
// the role's coordinate varying.
struct Role {
    // Completes two macros: XGGLD_OPT_TEX_ for the texture unit and XGGLD_OPT_TEXCOORD_ for the
    // coordinate set.
    const char* define;
    // Appended to xgvTc; it must match the spelling in kFragmentMain, as GLSL names are
    // case-sensitive.
    const char* name;
};
// A new row brings a varying and its vertex assignment, but the sampler and its use must be added
// to kFragmentMain by hand. The shadow maps and the dual-paraboloid map are not listed because
// their coordinates are computed from position and normal, not read from a set.
constexpr Role kRoles[] = {
    {"NORMAL", "Normal"},     {"BASE", "Base"},         {"DECAL", "Decal"},         {"DECAL2", "Decal2"},
    {"DECAL3", "Decal3"},     {"SPECULAR", "Specular"}, {"SHININESS", "Shininess"}, {"ENVMASK", "EnvMask"},
    {"MODULATE", "Modulate"}, {"ADD", "Add"},           {"OPACITY", "Opacity"},     {"USER1", "User1"},
    {"USER2", "User2"},       {"USER3", "User3"},       {"USER4", "User4"},         {"USER5", "User5"},
    {"USER6", "User6"},       {"USER7", "User7"},       {"USER8", "User8"},
};

void Replace(std::string* text, const std::string& mark, const std::string& with) {
    // Only the first occurrence is replaced, and a mark that is not found is passed over silently,
    // so each mark must stand exactly once in its template.
    const size_t at = text->find(mark);
    if (at != std::string::npos) text->replace(at, mark.size(), with);
}

// One varying per present role (units may pass the eight coordinate slots
// of the fixed pipeline), plus the two shadow coordinates.
std::string Varyings() {
    // The same text goes into both parts, which keeps the declarations equal, as linking the two
    // needs.
    std::string text;
    // The test is >= 0 because unit 0 is a real texture unit, so a role that is off needs a
    // negative value. For BASE this gives xgvTcBase under XGGLD_OPT_TEX_BASE >= 0, and absent
    // roles use up no varying.
    for (const Role& r : kRoles)
        text += std::string("#if XGGLD_OPT_TEX_") + r.define + " >= 0\nvarying vec4 xgvTc" + r.name + ";\n#endif\n";
    // The shadow varyings stand outside the loop because kVertexMain assigns them itself.
    text += "#if XGGLD_OPT_TEX_SHADOW >= 0\nvarying vec4 xgvTcShadow;\n#endif\n";
    text += "#if XGGLD_OPT_TEX_SHADOW2 >= 0\nvarying vec4 xgvTcShadow2;\n#endif\n";
    return text;
}

// Each role's coordinates through its unit's texture matrix (units past the
// fixed pipeline's eight use none).
std::string VertexRoles() {
    std::string text;
    for (const Role& r : kRoles) {
        // The macro names are put into the text unresolved; their numbers are known only when the
        // shader is compiled.
        const std::string unit = std::string("XGGLD_OPT_TEX_") + r.define;
        const std::string set = std::string("XGGLD_OPT_TEXCOORD_") + r.define;
        const std::string var = std::string("xgvTc") + r.name;
        // The test against 8 is a preprocessor test, so an index past the end of gl_TextureMatrix
        // is never compiled. The set number picks the branch in xgSetCoord: a negative one gives
        // sphere-map coordinates, where a surface seen head-on reads the centre (0.5, 0.5).
        text += "#if " + unit + " >= 0\n#if " + unit + " < 8\n    " + var + " = gl_TextureMatrix[" + unit +
                "] * xgSetCoord(" + set + ");\n#else\n    " + var + " = xgSetCoord(" + set + ");\n#endif\n#endif\n";
    }
    return text;
}

// Called twice by Compose: with true for the uniforms at global scope, with false for the
// statements inside main. Both come from one loop, so the names and guards can't drift apart.
std::string UserMaps(bool declarations) {
    std::string text;
    // Counts from 1 to match the USER1 to USER8 rows of kRoles, whose varyings the generated
    // statements read.
    for (int k = 1; k <= 8; ++k) {
        const std::string n = std::to_string(k);
        text += "#if XGGLD_OPT_TEX_USER" + n + " >= 0\n";
        // The Param uniform sets the strength of the map: 0 leaves the colour alone and 1
        // multiplies by the full texel. At 0.5 a texel of 0.2 gives a factor of 0.6.
        if (declarations)
            text += "uniform sampler2D xggltexUser" + n + ";\nuniform float xggluTexUser" + n + "Param;\n";
        else
            text += "    color.rgb *= mix(vec3(1.0), XG_TEX(xggltexUser" + n + ", xgvTcUser" + n +
                    ").rgb, xggluTexUser" + n + "Param);\n";
        // The line break at the end is needed: @USERDECL@ is followed directly by an #if, and a
        // directive must be the first thing on its line.
        text += "#endif\n";
    }
    return text;
}

std::string Compose(const char* title, const char* main, bool vertex) {
    // The text starts with comments and has no #version line. One could not be added here, because
    // the defines are put in front and GLSL accepts #version only before all other code.
    std::string text = "// ";
    text += title;
    text +=
        "\n// The library writes a block of XGGLD_ defines in front of this text:\n"
        "// the variant's profile options and features.\n";
    // Must come before the main text, which calls these functions. Lights share one index range in
    // the GL state, parallel first, then point, then spot: with 2 parallel lights and 1 point
    // light, the first spot is light 3. Distance falloff is (end - distance) x scale, clamped to
    // 0..1: with end 10 and scale 0.5 a light is full up to 8 and gone at 10.
    text += kLighting;
    // Also ahead of the main text, since both the generated statements and the templates use these
    // names.
    text += Varyings();
    text += main;
    if (vertex) {
        // The roles are filled in for the vertex part only; the fragment part reads the varyings
        // they set.
        Replace(&text, "@ROLES@", VertexRoles());
    } else {
        Replace(&text, "@USERDECL@", UserMaps(true));
        // This mark lies after the opacity map and before the shadows, so shadow colour also
        // covers the user maps.
        Replace(&text, "@USERMAPS@", UserMaps(false));
    }
    return text;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps the line ends as plain line feeds on every platform, and trunc replaces an
    // older file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // Closing before the test makes errors from the final flush count. The stream keeps its failed
    // state, so the one test covers opening, writing and closing.
    out.close();
    if (!out) {
        std::fprintf(stderr, "std shader: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

const std::string& ToolStdShaderVertexSource() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Initialisation of a local static is thread-safe in C++.
    static const std::string text = Compose("Standard shader, vertex part.", kVertexMain, true);
    return text;
}

const std::string& ToolStdShaderFragmentSource() {
    // The false selects the two user-map marks of the fragment template instead of @ROLES@.
    static const std::string text = Compose("Standard shader, fragment part.", kFragmentMain, false);
    return text;
}

bool ToolWriteStdShader(const std::string& folder) {
    std::error_code ec;
    // The return value is also false when the folder already exists, so only the error code tells
    // a real failure.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "std shader: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    const std::filesystem::path dir(folder);
    // The fragment file is written only after the vertex file succeeded. If the second write
    // fails, the new vertex file stays, so after a false return the two may not belong together.
    return WriteFile(dir / "xgstdshader.vert", ToolStdShaderVertexSource()) &&
           WriteFile(dir / "xgstdshader.frag", ToolStdShaderFragmentSource());
}
