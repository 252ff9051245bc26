#include "render/ShaderUniforms.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/GLEntryPoints.h"
#include "render/ShaderContract.h"
#include "render/ShaderProgram.h"

namespace {

enum class Kind { kInt, kFloat, kVec3 };

struct UniformDef {
  const char* name;
  Kind kind;
  int count;     // array size; 1 for a single value
  int initial;   // initial value of an int uniform (the unit of a sampler)
  int limit = 0; // when non-zero, the largest value an int uniform takes
};

// Every uniform of the contract.
const UniformDef kUniforms[] = {
    {"flag", Kind::kInt, 1, FLAG_SURFACE},
    {"state", Kind::kInt, 1, MAIN_NORMAL},
    {"eye_vec", Kind::kVec3, 1, 0},
    {"gray", Kind::kInt, 1, UNIT_MANDIBLE_GRAY},
    {"lut", Kind::kInt, 1, UNIT_MANDIBLE_LUT},
    {"grad_all", Kind::kInt, 1, UNIT_MANDIBLE_GRAD},
    {"fib_mask", Kind::kInt, 1, UNIT_FIBULA_MASK},
    {"fib_error", Kind::kInt, 1, UNIT_FIBULA_ERROR},
    {"lut_error", Kind::kInt, 1, UNIT_ERROR_LUT},
    {"gray_below_man", Kind::kInt, 1, UNIT_MANDIBLE_BELOW_LUT},
    {"gray_below_fib", Kind::kInt, 1, UNIT_FIBULA_BELOW_LUT},
    {"render_error", Kind::kInt, 1, 0},
    {"use_error_mask", Kind::kInt, 1, 0},
    {"alpha", Kind::kFloat, 1, 0},
    {"alphaFib", Kind::kFloat, 1, 0},
    {"seg_num", Kind::kInt, 1, 0},
    {"pos_c", Kind::kVec3, MAX_SEG_PLANE_NUM, 0},
    {"norm_c", Kind::kVec3, MAX_SEG_PLANE_NUM, 0},
    {"pos_r0", Kind::kVec3, 1, 0},
    {"pos_r1", Kind::kVec3, 1, 0},
    {"pos_r2", Kind::kVec3, 1, 0},
    {"pos_r3", Kind::kVec3, 1, 0},
    {"pos_r4", Kind::kVec3, 1, 0},
    {"pos_r5", Kind::kVec3, 1, 0},
    {"norm_r0", Kind::kVec3, 1, 0},
    {"norm_r1", Kind::kVec3, 1, 0},
    {"norm_r2", Kind::kVec3, 1, 0},
    {"norm_r3", Kind::kVec3, 1, 0},
    {"norm_r4", Kind::kVec3, 1, 0},
    {"norm_r5", Kind::kVec3, 1, 0},
    // The shader loops over this many planes of its arrays.
    {"cut_plane_num", Kind::kInt, 1, 0, MAX_CUT_PLANE_NUM},
    {"cut_plane_pt", Kind::kVec3, MAX_CUT_PLANE_NUM, 0},
    {"cut_plane_norm", Kind::kVec3, MAX_CUT_PLANE_NUM, 0},
    {"man_plane_pt", Kind::kVec3, 1, 0},
    {"man_plane_norm", Kind::kVec3, 1, 0},
    {"near_surf_range", Kind::kFloat, 1, 0},
    {"is_ajust_man_surf", Kind::kInt, 1, 0},
};
constexpr int kUniformCount = static_cast<int>(sizeof(kUniforms) / sizeof(kUniforms[0]));

struct Value {
  int i = 0;
  std::vector<float> f; // one float, or three per vector
  uint64_t version = 0;
};

struct Program {
  GLuint name = 0;
  std::vector<GLint> location;
  std::vector<uint64_t> pushed; // version of each value the program holds
};

struct Contract {
  std::vector<Value> values;
  uint64_t clock = 0;
  Program main;
  std::vector<Program> earlier;    // programs of earlier set-ups, still current in some context
  std::map<int, Program> variants; // by variant key
  bool useVariants = true;
  bool belowTable[2] = {true, true};
};

Contract& TheContract() {
  static Contract c = [] {
    Contract r;
    r.values.resize(kUniformCount);
    return r;
  }();
  return c;
}

int FindUniform(const char* name) {
  for (int i = 0; i < kUniformCount; ++i)
    if (std::strcmp(kUniforms[i].name, name) == 0) return i;
  return -1;
}

void ResetValues(Contract& c) {
  for (int i = 0; i < kUniformCount; ++i) {
    Value& v = c.values[static_cast<size_t>(i)];
    v.i = kUniforms[i].initial;
    const int floats = kUniforms[i].kind == Kind::kVec3 ? 3 * kUniforms[i].count : kUniforms[i].count;
    v.f.assign(static_cast<size_t>(floats), 0.0f);
    v.version = ++c.clock;
  }
}

Program MakeProgram(GLuint name) {
  Program p;
  p.name = name;
  p.location.resize(kUniformCount);
  p.pushed.assign(kUniformCount, 0);
  for (int i = 0; i < kUniformCount; ++i)
    p.location[static_cast<size_t>(i)] = glp::glGetUniformLocation(name, kUniforms[i].name);
  return p;
}

// Sets value id in program p, which must be current.
void Push(const Contract& c, Program& p, int id) {
  const Value& v = c.values[static_cast<size_t>(id)];
  const GLint loc = p.location[static_cast<size_t>(id)];
  if (loc >= 0) {
    switch (kUniforms[id].kind) {
    case Kind::kInt:
      glp::glUniform1i(loc, v.i);
      break;
    case Kind::kFloat:
      glp::glUniform1f(loc, v.f[0]);
      break;
    case Kind::kVec3:
      glp::glUniform3fv(loc, kUniforms[id].count, v.f.data());
      break;
    }
  }
  p.pushed[static_cast<size_t>(id)] = v.version;
}

void Flush(const Contract& c, Program& p) {
  for (int i = 0; i < kUniformCount; ++i)
    if (p.pushed[static_cast<size_t>(i)] != c.values[static_cast<size_t>(i)].version) Push(c, p, i);
}

// The program of ours that is current, or nullptr.
Program* CurrentProgram(Contract& c) {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  if (current == 0) return nullptr;
  if (c.main.name == static_cast<GLuint>(current)) return &c.main;
  for (auto& [key, p] : c.variants)
    if (p.name == static_cast<GLuint>(current)) return &p;
  for (Program& p : c.earlier)
    if (p.name == static_cast<GLuint>(current)) return &p;
  return nullptr;
}

// Stores a changed value and hands it to the current program when that is
// one of ours; the others receive it when they become current.
Value* BeginSet(Contract& c, const char* name, Kind kind, int* id) {
  *id = FindUniform(name);
  if (*id < 0 || kUniforms[*id].kind != kind) return nullptr;
  return &c.values[static_cast<size_t>(*id)];
}

void EndSet(Contract& c, int id) {
  c.values[static_cast<size_t>(id)].version = ++c.clock;
  if (Program* p = CurrentProgram(c)) Push(c, *p, id);
}

bool AnyNonZero(const std::vector<float>& f) {
  for (float x : f)
    if (x != 0.0f) return true;
  return false;
}

} // namespace

void SetUniform1i(const char* name, int value) {
  Contract& c = TheContract();
  int id = 0;
  if (Value* v = BeginSet(c, name, Kind::kInt, &id)) {
    const int limit = kUniforms[id].limit;
    v->i = limit != 0 && value > limit ? limit : value;
    EndSet(c, id);
  }
}

void SetUniform1f(const char* name, float value) {
  Contract& c = TheContract();
  int id = 0;
  if (Value* v = BeginSet(c, name, Kind::kFloat, &id)) {
    v->f[0] = value;
    EndSet(c, id);
  }
}

void SetUniform3f(const char* name, const Vector3f& value) { SetUniform3fv(name, 1, &value); }

void SetUniform3fv(const char* name, int count, const Vector3f* values) {
  Contract& c = TheContract();
  int id = 0;
  Value* v = BeginSet(c, name, Kind::kVec3, &id);
  if (!v || count <= 0 || !values) return;
  const int n = count < kUniforms[id].count ? count : kUniforms[id].count;
  for (int k = 0; k < n; ++k) {
    v->f[static_cast<size_t>(3 * k)] = values[k].x;
    v->f[static_cast<size_t>(3 * k + 1)] = values[k].y;
    v->f[static_cast<size_t>(3 * k + 2)] = values[k].z;
  }
  EndSet(c, id);
}

int GetUniform1i(const char* name) {
  const int id = FindUniform(name);
  if (id < 0 || kUniforms[id].kind != Kind::kInt) return 0;
  return TheContract().values[static_cast<size_t>(id)].i;
}

Vector3f GetUniform3f(const char* name) {
  const int id = FindUniform(name);
  if (id < 0 || kUniforms[id].kind != Kind::kVec3) return Vector3f();
  const std::vector<float>& f = TheContract().values[static_cast<size_t>(id)].f;
  return f.size() >= 3 ? Vector3f(f[0], f[1], f[2]) : Vector3f();
}

void UseShaderProgram() {
  Contract& c = TheContract();
  // Mesa keeps the derived state of a shared program per context: after the
  // other view's context has drawn with it, binding it again while it is
  // still bound here changes nothing, and the next immediate-mode draw
  // reads stale state and crashes in the driver. Unbinding first makes the
  // bind take effect.
  glp::glUseProgram(0);
  glp::glUseProgram(c.main.name);
  if (c.main.name) Flush(c, c.main);
}

void SetVolumeHasBelowTable(int slot, bool any) {
  if (slot == 0 || slot == 1) TheContract().belowTable[slot] = any;
}

void EnableSliceProgramVariants(bool enable) { TheContract().useVariants = enable; }

void UseSliceProgram(int state) {
  Contract& c = TheContract();
  const bool known = IsMandibleState(state) || state == MAIN_PLAN1 || state == MAIN_PLAN2 || state == MAIN_PLAN3 ||
                     state == SUB_NORMAL || state == SUB_PLAN_SEG2 || state == SUB_PLAN_SEG3;
  // Rows of any other state write no colour, as the whole program shows.
  if (!c.useVariants || !known) {
    UseShaderProgram();
    return;
  }
  const bool mandible = IsMandibleState(state);
  const bool segmentRow = state == MAIN_PLAN1 || state == MAIN_PLAN2 || state == MAIN_PLAN3;
  // The code a variant leaves out must be inert under the current values;
  // where in doubt (a plane normal of denormal size) the code stays in.
  const bool cutPlanes = mandible && GetUniform1i("cut_plane_num") > 0;
  const bool bands = mandible && GetUniform1i("is_ajust_man_surf") != 0 &&
                     AnyNonZero(c.values[static_cast<size_t>(FindUniform("man_plane_norm"))].f);
  const bool errors = segmentRow && GetUniform1i("render_error") != 0;
  // Mandible rows sample the mandible's textures, all others the fibula's.
  const bool below = c.belowTable[mandible ? 0 : 1];
  const int key = state * 16 + (below ? 8 : 0) + (cutPlanes ? 4 : 0) + (bands ? 2 : 0) + (errors ? 1 : 0);

  auto it = c.variants.find(key);
  if (it == c.variants.end()) {
    char defines[200];
    std::snprintf(defines, sizeof defines,
                  "#define VARIANT_STATE %d\n#define USE_CUT_PLANES %d\n#define USE_BAND %d\n#define USE_ERROR %d\n"
                  "#define USE_BELOW %d\n",
                  state, cutPlanes ? 1 : 0, bands ? 1 : 0, errors ? 1 : 0, below ? 1 : 0);
    const GLuint name = BuildProgramVariant(defines);
    // A variant that cannot be built leaves the whole program to draw.
    it = c.variants.emplace(key, name ? MakeProgram(name) : c.main).first;
  }
  glp::glUseProgram(it->second.name);
  Flush(c, it->second);
}

void AdoptShaderProgram(unsigned int program) {
  Contract& c = TheContract();
  ResetValues(c);
  c.variants.clear();
  // The program made for the other view's context stays current there until
  // that view makes g_shaderProgram current; it keeps receiving values.
  if (c.main.name != 0) c.earlier.push_back(c.main);
  c.main = MakeProgram(program);
  glp::glUseProgram(program);
  Flush(c, c.main);
}
