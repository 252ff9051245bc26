// TinyCaseViews: the generated tiny case loaded through a real document into
// the two views' sharing off-screen contexts with the views' case graphics,
// as the program holds it, for the views' suites that load it once. Owns
// everything it makes; destroyed document first, the contexts and the case
// tree last. Views made on it must go before it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FakeUserInterface.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseTree.h"
#include "render/GLCaseGraphics.h"
#include "support/GLHarness.h"
#include "support/OffscreenViewWindow.h"

struct TinyCaseViews {
  // Makes the size x size main context, the fibula context sharing it and
  // the document; setUpViews (may be empty) sets the views up on them before
  // the case is loaded, as the program's windows exist before any load.
  // False, with error set, when a context cannot be made; loaded says
  // whether the case loaded.
  bool Create(int size, const std::function<void(TinyCaseViews&)>& setUpViews) {
    main = OffscreenContext::Create(size, size, nullptr, &error);
    if (!main) return false;
    fibula = OffscreenContext::Create(size, size, main.get(), &error);
    if (!fibula) return false;
    mainWindow = std::make_unique<OffscreenViewWindow>(*main);
    fibulaWindow = std::make_unique<OffscreenViewWindow>(*fibula);
    graphics = std::make_unique<GLCaseGraphics>(*mainWindow, *fibulaWindow);
    doc->SetCaseGraphics(graphics.get());
    if (setUpViews) setUpViews(*this);
    loaded = doc->LoadCase(tree.RawPath(), false);
    return true;
  }

  TinyCaseTree tree;
  FakeUserInterface ui;
  std::unique_ptr<OffscreenContext> main, fibula;
  std::unique_ptr<OffscreenViewWindow> mainWindow, fibulaWindow;
  std::unique_ptr<GLCaseGraphics> graphics;
  std::unique_ptr<CRZBasicFrameworkDoc> doc = std::make_unique<CRZBasicFrameworkDoc>();
  std::string error;
  bool loaded = false;
};
