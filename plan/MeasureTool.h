// MeasureTool: the straight-line length measurements on the mandible
// (document member m_measureTool): the picked points and the measurements
// made from every second one. Mandible model units; labels show mm.
// m_pDoc is a non-owning back pointer to the document.
#pragma once

#include <vector>

#include "core/Vector3f.h"
#include "plan/LengthLabel.h"

class CRZBasicFrameworkDoc;

// Every second picked point closes a measurement.
constexpr int MEASURE_TWO_POINT = 41201;

class MeasureTool {
public:
  explicit MeasureTool(CRZBasicFrameworkDoc* doc) : m_pDoc(doc) {}

  std::vector<Vector3f> m_points;
  std::vector<LengthLabel> m_lengthLabels;
  int m_pairCount = 0; // points picked towards the next measurement
  int m_mode = MEASURE_TWO_POINT;
  Vector3f m_textColour{0.0f, 0.0f, 1.0f};
  Vector3f m_lineColour{1.0f, 0.0f, 0.0f};
  CRZBasicFrameworkDoc* m_pDoc;
};
