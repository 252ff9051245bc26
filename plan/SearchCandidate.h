// SearchCandidate: the scores of one position tried by the automatic search
// of a segment end: the base position and the four trial moves of a step.
// Held by value in the analysis engine.
#pragma once

#include "core/Vector3f.h"

struct SearchCandidate {
  float m_score = 0.0f;
  float m_meanError = 0.0f; // mm, whole-mandible mean error magnitude
  float m_exsert = 0.0f;    // mm, largest positive error of the searched segment, 0 below the limit
  float m_areaRatio = 0.0f; // reconstructed area / cut area
  Vector3f m_move;          // trial translation from the search base (model units); zero: none chosen yet
};
