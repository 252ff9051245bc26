// FeatureViewFrameProtocol: the fibula view's half of the render-turn
// protocol: it draws only on its turn with a case loaded, keeps the worker
// from starting a pass meanwhile by clearing the case-loaded flag, and hands
// the turn back to the main view. Stateless; the document is not owned.
#pragma once

#include <functional>

class FrameDocument;

class FeatureViewFrameProtocol {
public:
  explicit FeatureViewFrameProtocol(FrameDocument& document) : m_doc(document) {}

  // One paint. draw makes the fibula context current, renders and swaps;
  // it runs only on this view's turn. True when it drew.
  bool OnDraw(const std::function<void()>& draw);

private:
  FrameDocument& m_doc;
};
