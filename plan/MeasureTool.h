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
// The measurements one tool holds at most; further ones are not added.
constexpr int MAX_LENGTH_LABELS = 65536;

class MeasureTool {
public:
  explicit MeasureTool(CRZBasicFrameworkDoc* doc) : m_pDoc(doc) {}

  // Adds the main view's current pick (nothing without a valid one); every
  // second point of a loaded case closes a measurement between the last
  // two. Requests an analysis refresh like every plan edit. The caller holds
  // the analysis lock once a worker may run.
  void AddPickedPoint();
  // Appends a measurement between m_points[i] and m_points[j], its text the
  // length in mm with the mandible volume's largest extent ("%.2fmm"; 0 mm
  // without a volume). Nothing when an index is out of range or the tool
  // holds MAX_LENGTH_LABELS measurements.
  void AddLengthLabel(size_t i, size_t j);
  // Removes every point and measurement.
  void Clear();

  std::vector<Vector3f> m_points;
  std::vector<LengthLabel> m_lengthLabels;
  int m_pairCount = 0; // points picked towards the next measurement
  int m_mode = MEASURE_TWO_POINT;
  Vector3f m_textColour{0.0f, 0.0f, 1.0f};
  Vector3f m_lineColour{1.0f, 0.0f, 0.0f};
  CRZBasicFrameworkDoc* m_pDoc;
};
