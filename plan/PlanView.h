// PlanView: what the document and the planning objects need of the main 3-D
// view, without naming the toolkit or OpenGL. The main view implements it and
// registers itself in the document (m_pMainView) on its first update; the
// cutting planes keep it to project their handles into the client area.
// Not owned by anyone here: the view outlives every object that points at it.
#pragma once

#include "plan/WindowGeometry.h"

class PlanView {
public:
  virtual ~PlanView() = default;

  // The client rectangle of the view window in pixels (left, top = 0).
  virtual WindowRect GetClientRect() const = 0;
};
