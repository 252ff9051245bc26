#include "plan/StoredPrecision.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/CLocale.h"

namespace {

// Stored values are rounded to six decimals; recomputing them from stored
// inputs that were rounded too moves them by a few millionths (more for the
// directions of short segments). Within this a recomputed value is the
// stored one.
constexpr float kStoredAgreement = 1e-4f;
// Far from the origin a float step outgrows that: a value recomputed from
// stored inputs there may differ by a few steps and is the stored one too.
constexpr float kStoredSteps = 16.0f * 1.1920929e-7f;

// Normals are used as unit vectors. One shorter than this cannot be made
// unit with any trust in its direction (the stored six decimals of a
// component are a hundredth of it).
constexpr float kMinNormalLength = 1e-4f;

bool Agrees(float value, float stored) {
  return std::fabs(value - stored) <= kStoredAgreement + std::fabs(stored) * kStoredSteps;
}

// A float printed as the profile prints it and read back as the profile
// reader reads it, in a buffer of its own: the placement runs on every
// mouse move of an edit and allocates nothing.
float RoundTrip(float f, int decimals, bool asVector) {
  if (!std::isfinite(f)) return f;
  char text[64];
  const auto r =
      std::to_chars(text, text + sizeof text - 1, static_cast<double>(f), std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return f;
  *r.ptr = '\0';
  if (!asVector) return static_cast<float>(platform::AtofC(text));
  float v = f;
  platform::ScanFloatsC(text, '\\', &v, 1);
  return v;
}

} // namespace

Vector3f AsStoredVector(const Vector3f& v) {
  return Vector3f(RoundTrip(v.x, 6, true), RoundTrip(v.y, 6, true), RoundTrip(v.z, 6, true));
}

Matrix4x4 AsStoredMatrix(const Matrix4x4& m) {
  Matrix4x4 out = m;
  for (float& e : out.m_val) e = RoundTrip(e, 6, true);
  return out;
}

float AsStoredFloat3(float f) { return RoundTrip(f, 3, false); }

void KeepStored(Vector3f& value, const Vector3f& stored) {
  if (Agrees(value.x, stored.x) && Agrees(value.y, stored.y) && Agrees(value.z, stored.z)) value = stored;
}

bool MakeStoredUnit(Vector3f& n) {
  const float length = n.Length();
  if (!(length >= kMinNormalLength) || !std::isfinite(length)) return false;
  Vector3f unit = n / length;
  KeepStored(unit, n);
  n = unit;
  return true;
}

Vector3f AsStoredNormal(const Vector3f& n) {
  Vector3f stored = AsStoredVector(n);
  return MakeStoredUnit(stored) ? stored : n;
}
