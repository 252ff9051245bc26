// LengthLabel: one length measurement on the mandible: its end points, the
// text anchor, the anchor's last window projection and the text ("%.2fmm").
// Held by value in MeasureTool::m_lengthLabels. Mandible model units.
#pragma once

#include <string>

#include "core/Vector3f.h"

struct LengthLabel {
  Vector3f m_p0;
  Vector3f m_p1;
  Vector3f m_mid;                            // (m_p0 + m_p1) / 2
  float m_projected[3] = {0.0f, 0.0f, 0.0f}; // window x, y (from the bottom), depth
  Vector3f m_lineColour;
  Vector3f m_textColour;
  std::string m_text;
};
