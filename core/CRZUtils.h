// CRZUtils: stateless general helpers (blank-string test, the installation's
// root folder, folder copy and check, affine point transform, yaw-roll-pitch
// rotation, HSV colour ramp). Everything is static and re-entrant and runs on
// the caller's thread. Strings are UTF-8; folders end with '/'.
#pragma once

#include <string>

#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/Vector3f.h"

class CRZUtils {
public:
  CRZUtils() = default;
  ~CRZUtils() = default;
  CRZUtils(const CRZUtils&) = default;
  CRZUtils& operator=(const CRZUtils&) = default;

  // True when nothing but ASCII spaces and full-width spaces (U+3000) is in
  // the string; tabs and line breaks count as content. "" is blank.
  static bool isBlankString(const std::string& text);

  // Folder of the settings file (g_strSettingsIni) up to and including its
  // last '/': the parent of the program folder. Empty when the path has no '/'.
  static std::string GetRZRootDir();

  // Copies the folder source into the folder destination (created when
  // missing), with every subfolder including empty ones, overwriting files
  // and going on after a file or folder that cannot be copied. One trailing
  // '/' of either path is ignored.
  // Returns 0 when the copy ran (individual failures are not reported) and
  // -1 when it could not be started: source is not a folder, destination
  // cannot be made a folder, or destination lies inside source.
  // Throws std::invalid_argument when either path is empty.
  static int CopyDir(const std::string& source, const std::string& destination);

  // True when path is a folder, or was just created as one (one level: the
  // parent must exist). False for an existing file.
  static bool CheckDir(const std::string& path);

  // out = m applied to in by the row-major affine rule (translation in
  // elements 3, 7, 11). in and out may be the same vector. The flag has no
  // effect. Always true.
  static bool VectorConvert(const Matrix4x4& m, const Vector3f& in, Vector3f& out, bool unused = false);

  // Rz(a) * Ry(b) * Rx(c), angles in degrees, the usual right-handed
  // rotations read row by row (not the transposed layout of
  // Matrix3x3::SetRotation), pi taken as 3.1415927.
  static Matrix3x3 YawRollPitchMatrix(float a, float b, float c);

  // Colour i of an n-step hue ramp from hue0 towards hue1 (degrees), full
  // saturation and value.
  static Vector3f GetColorValue(float hue0, float hue1, int n, int i);

  // HSV to RGB: hue in degrees (any value, reduced into [0, 360)),
  // saturation and value clamped into [0, 1]. Components are 8-bit levels
  // divided by 256, so full intensity is 0.99609375. A non-finite hue counts
  // as 0 and a NaN saturation or value as 0.
  static Vector3f ChangeHSVToColor(float hue, float saturation, float value);
};
