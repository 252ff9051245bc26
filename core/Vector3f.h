// Vector3f: the three-float value type of all geometry (model units unless a
// caller says mm). Plain value, copied freely between threads.
#pragma once

#include <cmath>

struct Vector3f {
  float x;
  float y;
  float z;

  Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
  Vector3f(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  // Normalises in place in single precision. A vector of length exactly 0
  // becomes (0, 0, 0) and the result is false.
  bool Normalize();

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  float Dot(const Vector3f& v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3f Cross(const Vector3f& v) const { return Vector3f(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }

  Vector3f operator+(const Vector3f& v) const { return Vector3f(x + v.x, y + v.y, z + v.z); }
  Vector3f operator-(const Vector3f& v) const { return Vector3f(x - v.x, y - v.y, z - v.z); }
  Vector3f operator-() const { return Vector3f(-x, -y, -z); }
  Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
  Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
  Vector3f& operator+=(const Vector3f& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Vector3f& operator-=(const Vector3f& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Vector3f& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const Vector3f& v) const { return !(*this == v); }
  // Component-wise product (scaling by per-axis extents).
  Vector3f Scaled(const Vector3f& s) const { return Vector3f(x * s.x, y * s.y, z * s.z); }
};
