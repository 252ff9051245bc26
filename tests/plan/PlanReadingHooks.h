// Worker turns that read what the placement writes (segment matrices, end
// points, cut points) under the analysis lock, as a shape-error pass does,
// then publish a result the main view reads without the lock. Installed for
// the object's lifetime; counts the turns.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>

#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"

class PlanReadingHooks : public AnalysisHooks {
public:
  PlanReadingHooks() { m_previous = SetAnalysisHooks(this); }
  ~PlanReadingHooks() override { SetAnalysisHooks(m_previous); }
  PlanReadingHooks(const PlanReadingHooks&) = delete;
  PlanReadingHooks& operator=(const PlanReadingHooks&) = delete;

  void WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t&) override {
    {
      std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);
      float sum = 0.0f;
      for (const Matrix4x4& m : doc.m_segmentMatrices) sum += m.m_val[3];
      for (const FibulaSegment& s : doc.m_segments) sum += s.m_endPlanes[1].m_point.x;
      for (const Vector3f& c : doc.m_cutPoints) sum += c.z;
      if (std::isfinite(sum)) ++turns;
    }
    doc.m_bErrorVolumeChanged = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc&) override {}
  void ComputePreopSurface(CRZBasicFrameworkDoc&) override {}

  std::atomic<int> turns{0};

private:
  AnalysisHooks* m_previous = nullptr;
};
