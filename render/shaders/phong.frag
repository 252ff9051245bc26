// phong.frag
#extension GL_EXT_gpu_shader4 : enable

// Two modes, chosen by `flag`: surface shading (flag 0) of meshes, planes and
// markers, lit by light 0 with the current colour as ambient and diffuse
// material; and volume shading (any other flag) of the slice polygons from
// the CT textures, coloured by `state`.
//
// The program is also compiled as volume-only variants for the slice rows:
// the slicer defines VARIANT_STATE (the row's state) and switches USE_* off
// where the current uniforms (or a volume without voxels below its lookup
// table) make that code inert, so a variant writes the
// same colour as this whole program for the rows it is used for. The
// software rasteriser runs every branch for every fragment, so code that
// cannot contribute is removed rather than skipped.

#define MAX_CUT_PLANE_NUM 32
#define MAX_SEG_NUM 6
#define MAX_SEG_PLANE_NUM 12

#define MAIN_NORMAL 0
#define MAIN_PLAN1 1
#define MAIN_PLAN2 2
#define MAIN_PLAN3 3
#define MAIN_CUT_SEG2 5
#define MAIN_CUT_SEG3 6
#define SUB_NORMAL 10
#define SUB_PLAN_SEG2 15
#define SUB_PLAN_SEG3 16

#ifdef VARIANT_STATE
#define STATE VARIANT_STATE
#define USE_SURFACE 0
#else
#define STATE state
#define USE_SURFACE 1
#define USE_CUT_PLANES 1
#define USE_BAND 1
#define USE_ERROR 1
#define USE_BELOW 1
#endif

#define IS_MAIN_STATE (STATE == MAIN_NORMAL || STATE == MAIN_CUT_SEG2 || STATE == MAIN_CUT_SEG3)

uniform int flag;
uniform int state;
uniform vec3 eye_vec;

uniform sampler3D gray;
uniform sampler2D lut;
uniform sampler3D grad_all;
uniform sampler3D fib_mask;
uniform sampler3D fib_error;
uniform sampler2D lut_error;
// Luminance: the intensity again; alpha: 1 where the intensity volume holds
// a voxel below its lookup table.
uniform sampler3D gray_below_man;
uniform sampler3D gray_below_fib;

uniform int render_error;
uniform int use_error_mask;
uniform float alpha;
uniform float alphaFib;

uniform int seg_num;
uniform vec3 pos_c[MAX_SEG_PLANE_NUM];
uniform vec3 norm_c[MAX_SEG_PLANE_NUM];
uniform vec3 pos_r0;
uniform vec3 pos_r1;
uniform vec3 pos_r2;
uniform vec3 pos_r3;
uniform vec3 pos_r4;
uniform vec3 pos_r5;
uniform vec3 norm_r0;
uniform vec3 norm_r1;
uniform vec3 norm_r2;
uniform vec3 norm_r3;
uniform vec3 norm_r4;
uniform vec3 norm_r5;

uniform int cut_plane_num;
uniform vec3 cut_plane_pt[MAX_CUT_PLANE_NUM];
uniform vec3 cut_plane_norm[MAX_CUT_PLANE_NUM];

uniform vec3 man_plane_pt;
uniform vec3 man_plane_norm;
uniform float near_surf_range;
uniform int is_ajust_man_surf;

varying vec3 position;
varying vec3 normal;
varying vec4 color;

const float alpha_man = 0.125;
const float alpha_fib = 0.125;
const float band_half = 1.0 / 1024.0;
const vec3 seg_color = vec3(0.8, 0.6, 0.85);

// Colours a segment row by the shape error at T (e: the error value there).
vec4 getSurfColor(vec4 c, float e, vec3 T) {
#if USE_ERROR
  if (render_error == 0) return c;
  float m = texture3D(fib_mask, T).a;
  if (e != 0.0) {
    if (use_error_mask != 0 && m < 0.5) return c;
    c.rgb = texture2D(lut_error, vec2(e, 0.0)).rgb;
  }
#endif
  return c;
}

vec4 surfaceShade() {
  vec4 L = gl_LightSource[0].position;
  vec3 P = position;
  vec3 N = normal;
  vec3 l = normalize(L.xyz - P);
  float diffuse = clamp(dot(l, N), 0.0, 1.0);
  float specular = clamp(pow(max(dot(N, l), 0.0), gl_FrontMaterial.shininess), 0.0, 1.0);
  // Colour material tracks ambient and diffuse: the material is the current
  // colour of this vertex, so the products are formed here rather than
  // taken from the built-in products, which may hold an earlier colour.
  vec4 ambientProduct = color * gl_LightSource[0].ambient;
  vec4 diffuseProduct = color * gl_LightSource[0].diffuse;
  return ambientProduct + diffuseProduct * diffuse + gl_LightSource[0].specular * specular;
}

vec4 volumeShade() {
  vec3 T = gl_TexCoord[0].xyz;
  vec3 P = position;
  bool mainState = IS_MAIN_STATE;

#if USE_BAND
  bool bandOn = mainState && is_ajust_man_surf != 0 && length(man_plane_norm) > 0.0;
  if (bandOn) {
    float d = abs(dot(man_plane_norm, P - man_plane_pt));
    if (d <= band_half) return vec4(0.0, 1.0, 0.0, 0.3);
  }
#endif

  // Intensity as a lookup-table position. Texels of voxels below the table
  // wrap to the top of the 16-bit range; the below-table texture marks them
  // (alpha), and subtracting its filtered mark gives the value the
  // neighbourhood really has, which is negative (transparent) in and
  // around such padding. Its luminance repeats the intensity, so a variant
  // reads both at once.
#if USE_BELOW && defined(VARIANT_STATE)
  vec4 withBelow = mainState ? texture3D(gray_below_man, T) : texture3D(gray_below_fib, T);
  float v = (withBelow.r - withBelow.a) * 65536.0;
#else
  float below = 0.0;
#if USE_BELOW
  if (mainState)
    below = texture3D(gray_below_man, T).a;
  else
    below = texture3D(gray_below_fib, T).a;
#endif
  float v = (texture3D(gray, T).a - below) * 65536.0;
#endif
  if (v < 10.0) return vec4(0.0);
  vec4 c = texture2D(lut, vec2(v / 4096.0, 0.0));
  if (c.a == 0.0) return vec4(0.0);
#if USE_ERROR
  float e = texture3D(fib_error, T).a;
#else
  float e = 0.0;
#endif

  bool outside = false;
#if USE_CUT_PLANES
  if (mainState && cut_plane_num > 0) {
    // The count alone bounds the loop (the uniform setter keeps it within
    // the array): a bound the compiler could see as 32 would unroll the
    // loop, and every fragment would run all 32 bodies.
    for (int i = 0; i < cut_plane_num; ++i) {
      float s = dot(P - cut_plane_pt[i], cut_plane_norm[i]);
      if (abs(s) <= band_half) c.rgb = vec3(0.0, 1.0, 1.0);
      if (s < 0.0) outside = true;
    }
  }
#endif

  vec3 g = texture3D(grad_all, T).rgb * 2.0 - 1.0;
  vec3 n = normalize(-g);
  if (dot(n, eye_vec) > 0.0) n = -n;

  vec4 L = gl_LightSource[0].position;
  vec3 l = normalize(L.xyz);
  vec3 view = normalize(P - L.xyz);
  vec3 h = normalize(view - l);
  float dotLight = clamp(dot(n, l), 0.0, 1.0);
  float specular = clamp(pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess), 0.0, 1.0);
  float speLight = specular * gl_LightSource[0].specular.x;
  vec3 light = gl_LightSource[0].ambient.rgb + gl_LightSource[0].diffuse.rgb * dotLight + vec3(speLight);

#if USE_BAND
  if (bandOn) {
    vec3 t = P - man_plane_pt;
    if (abs(dot(man_plane_norm, t)) < near_surf_range && dot(t, man_plane_norm) > 0.0) c.rgb = vec3(0.0, 1.0, 1.0);
  }
#endif

  if (STATE == MAIN_NORMAL || STATE == SUB_NORMAL) return vec4(light * c.rgb * color.rgb, c.a * color.a * alpha_man);

  if (STATE == MAIN_PLAN1 || STATE == MAIN_PLAN2 || STATE == MAIN_PLAN3) {
    int k = STATE;
    int i = 2 * (k - 1);
    float a1 = dot(P - pos_c[i], norm_c[i]);
    float a2 = dot(P - pos_c[i + 1], norm_c[i + 1]);
    if (a1 < 0.0 || a2 >= 0.0) return vec4(0.0);
    c.rgb = seg_color * (1.0 - 0.20 * float(k - 1));
    c = getSurfColor(c, e, T);
    float alpha_seg = 0.25 * alphaFib;
    return vec4(light * c.rgb * color.rgb, c.a * color.a * alpha_seg);
  }

  if (STATE == MAIN_CUT_SEG2 || STATE == MAIN_CUT_SEG3) {
    int j = 2 * (seg_num - 1) + 1;
    // Only 2 or 3 segments are ever arranged; keep any other count within
    // the plane arrays.
    if (j < 1) j = 1;
    if (j > MAX_SEG_PLANE_NUM - 1) j = MAX_SEG_PLANE_NUM - 1;
    float b1 = dot(P - pos_c[0], norm_c[0]);
    float b2 = dot(P - pos_c[j], norm_c[j]);
    float a;
    if (b1 > 0.0 && b2 < 0.0 && !outside)
      a = c.a * color.a * (alpha_man * alpha * 4.0);
    else
      a = c.a * color.a * alpha_man * 4.0;
    return vec4(light * c.rgb * color.rgb, a);
  }

  if (STATE == SUB_PLAN_SEG2 || STATE == SUB_PLAN_SEG3) {
    if (dot(P - pos_r0, norm_r0) > 0.0 && dot(P - pos_r1, norm_r1) < 0.0) c.rgb = seg_color;
    if (dot(P - pos_r2, norm_r2) > 0.0 && dot(P - pos_r3, norm_r3) < 0.0) c.rgb = seg_color * 0.8;
    if (STATE == SUB_PLAN_SEG3) {
      if (dot(P - pos_r4, norm_r4) > 0.0 && dot(P - pos_r5, norm_r5) < 0.0) c.rgb = seg_color * 0.6;
    }
    return vec4(light * c.rgb * color.rgb, c.a * color.a * alpha_fib);
  }

  // No other state is ever drawn: no colour at all.
  discard;
  return vec4(0.0);
}

void main() {
#if USE_SURFACE
  if (flag == 0) {
    gl_FragColor = surfaceShade();
    return;
  }
#endif
  gl_FragColor = volumeShade();
}
