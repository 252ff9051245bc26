// Mouse moves in the main view allocate nothing: a segment-end edit (each
// move turns or moves the end and places the whole plan again: end planes,
// cut points, the segment models re-read and moved, matrices), a camera turn
// and a plain hover. Its own program, because it replaces the global
// operator new to count.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include "AllocationCounter.h"
#include "NullMainViewHost.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "render/MainViewInput.h"

namespace {

TEST(MainViewInputAllocation, SegmentEndDragMovesAllocateNothing) {
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  // An installed model file is old; one written a moment ago is read again
  // on every placement, since a write within the same second could go unseen.
  std::filesystem::last_write_time(d.m_modelFilePath,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  NullMainViewHost host;
  MainViewInput input(d, host);
  // Two segments along x; a double click on the inner joint selects end 1 of
  // segment 0.
  for (float x : {0.0f, 0.1f, 0.2f, 0.1f}) {
    d.m_mainPickPoint = Vector3f(x, 0, 0);
    d.m_bMainPickValid = true;
    input.OnLButtonDblClk({10, 10});
  }
  ASSERT_TRUE(d.m_bSegmentsArranged);
  ASSERT_EQ(d.m_selectedSegmentEnd, 1);

  struct Drag {
    void (MainViewInput::*down)(const WindowPoint&);
    void (MainViewInput::*up)(const WindowPoint&);
    const char* name;
    bool edits;
  };
  const Drag drags[] = {{&MainViewInput::OnRButtonDown, &MainViewInput::OnRButtonUp, "turn", true},
                        {&MainViewInput::OnMButtonDown, &MainViewInput::OnMButtonUp, "move", true},
                        {&MainViewInput::OnLButtonDown, &MainViewInput::OnLButtonUp, "camera", false},
                        {nullptr, nullptr, "hover", false}};
  for (const Drag& drag : drags) {
    if (drag.down) (input.*drag.down)({100, 100});
    input.OnMouseMove({101, 100}); // the first move may start the worker
    const SegmentPlane& end = d.m_segments[0].m_endPlanes[1];
    const Vector3f point = end.m_point, normal = end.m_normal;
    uint64_t count = 0;
    {
      AllocationCounter counter;
      for (int i = 0; i < 20; ++i) input.OnMouseMove({102 + i, 100 + i % 3});
      count = counter.Count();
    }
    EXPECT_EQ(count, 0u) << drag.name;
    // The edits did change the plan.
    if (drag.edits) {
      EXPECT_FALSE(end.m_point == point && end.m_normal == normal) << drag.name;
    }
    if (drag.up) (input.*drag.up)({121, 102});
  }
  d.StopAnalysisWorker();
}

} // namespace
