#include "plan/PlanGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/Matrix3x3.h"

namespace {

// Below this ratio of |a x b| to |a| |b| the cross product of two opposite
// directions is rounding noise and no longer perpendicular to them.
constexpr float kParallelRatio = 1e-6f;

// A unit vector perpendicular to a (a not zero): a crossed with the
// coordinate axis along a's smallest component.
Vector3f Perpendicular(const Vector3f& a) {
  const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
  Vector3f e(0.0f, 0.0f, 1.0f);
  if (ax <= ay && ax <= az)
    e = Vector3f(1.0f, 0.0f, 0.0f);
  else if (ay <= az)
    e = Vector3f(0.0f, 1.0f, 0.0f);
  return Normalized(a.Cross(e));
}

} // namespace

Vector3f Normalized(Vector3f v) {
  v.Normalize();
  return v;
}

float TurnAngleDeg(const Vector3f& a, const Vector3f& b) {
  const float dot = std::clamp(a.Dot(b), -1.0f, 1.0f);
  return std::acos(dot) * 180.0f / 3.1415f;
}

Vector3f TurnAxis(const Vector3f& a, const Vector3f& b) {
  const Vector3f axis = a.Cross(b);
  const float la = a.Length(), lb = b.Length();
  if (la == 0.0f || lb == 0.0f) return Vector3f();
  if (a.Dot(b) < 0.0f && axis.Length() <= kParallelRatio * la * lb) return Perpendicular(a);
  return axis;
}

Vector3f RotateFromTo(const Vector3f& a, const Vector3f& b, const Vector3f& v) {
  Matrix3x3 r;
  r.SetRotation(TurnAngleDeg(a, b), -TurnAxis(a, b));
  return r.Apply(v);
}

bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Matrix4x4& m) {
  for (float f : m.m_val)
    if (!std::isfinite(f)) return false;
  return true;
}

bool IsNearCase(const Vector3f& v) {
  return std::fabs(v.x) < FAR_OUTSIDE_CASE && std::fabs(v.y) < FAR_OUTSIDE_CASE && std::fabs(v.z) < FAR_OUTSIDE_CASE;
}

bool IsNearCase(const Matrix4x4& m) {
  for (float f : m.m_val)
    if (!(std::fabs(f) < FAR_OUTSIDE_CASE)) return false;
  return true;
}

bool HasRotationBlock(const Matrix4x4& m) {
  // Generous against rounding: a rotation stored with three decimals passes;
  // singular, near-singular, scaled and sheared blocks do not.
  constexpr float kTolerance = 1e-2f;
  const float* v = m.m_val;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      const float dot = v[4 * i] * v[4 * j] + v[4 * i + 1] * v[4 * j + 1] + v[4 * i + 2] * v[4 * j + 2];
      if (!(std::fabs(dot - (i == j ? 1.0f : 0.0f)) <= kTolerance)) return false;
    }
  return true;
}

bool IntersectLinePlane(const Vector3f& normal, const Vector3f& planePoint, const Vector3f& a, const Vector3f& b,
                        Vector3f& out) {
  const float m = normal.Dot(b - a);
  if (m == 0.0f) return false;
  const float t = normal.Dot(planePoint - a) / m;
  out = a * (1.0f - t) + b * t;
  return true;
}

bool IntersectPlanes(PointNormalPlane& a, PointNormalPlane& b, Vector3f& direction, Vector3f& point) {
  a.m_normal.Normalize();
  b.m_normal.Normalize();
  const Vector3f& na = a.m_normal;
  const Vector3f& nb = b.m_normal;
  direction = na.Cross(nb);
  const float da = na.Dot(a.m_point), db = nb.Dot(b.m_point);
  if (direction.z != 0.0f) {
    point = Vector3f((da * nb.y - db * na.y) / direction.z, (da * nb.x - db * na.x) / -direction.z, 0.0f);
  } else if (direction.y != 0.0f) {
    point = Vector3f((da * nb.z - db * na.z) / -direction.y, 0.0f, (da * nb.x - db * na.x) / direction.y);
  } else if (direction.x != 0.0f) {
    point = Vector3f(0.0f, (da * nb.z - db * na.z) / direction.x, (da * nb.y - db * na.y) / -direction.x);
  } else {
    return false;
  }
  return true;
}
