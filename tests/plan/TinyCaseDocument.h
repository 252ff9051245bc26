// The tiny case tree with one document that has loaded it, for test suites
// that load the case once and share it. Messages and titles of the load go
// to `ui`; the case graphics, when given, must outlive this object.
// Destroyed in reverse: the document first, then the fake user interface,
// then the tree's folder.
#pragma once

#include <memory>
#include <mutex>

#include "FakeUserInterface.h"
#include "TinyCaseTree.h"
#include "plan/CRZBasicFrameworkDoc.h"

class CaseGraphics;

class TinyCaseDocument {
public:
  explicit TinyCaseDocument(CaseGraphics* graphics = nullptr) : doc(std::make_unique<CRZBasicFrameworkDoc>()) {
    doc->SetCaseGraphics(graphics);
    loaded = doc->LoadCase(tree.RawPath(), false);
  }
  TinyCaseDocument(const TinyCaseDocument&) = delete;

  // Back to an empty plan with the default segment settings (two segments,
  // offsets 75, 25, 25 mm), no cutting planes and no messages.
  void ResetPlan() {
    {
      std::lock_guard<AnalysisMutex> lock(doc->m_analysisLock);
      doc->ResetSegments();
      doc->m_cuttingPlanes.clear();
      doc->m_segmentCount = 2;
      doc->m_firstSegmentOffset = 75.0f;
      doc->m_secondSegmentGap = 25.0f;
      doc->m_thirdSegmentGap = 25.0f;
    }
    ui.messages.clear();
  }
  TinyCaseDocument& operator=(const TinyCaseDocument&) = delete;

  TinyCaseTree tree;
  FakeUserInterface ui;
  std::unique_ptr<CRZBasicFrameworkDoc> doc;
  bool loaded = false; // what LoadCase returned
};
