// A main view's host that does nothing but give the view's height: for tests
// that drive the main view's mouse and key rules without a window.
#pragma once

#include "render/MainViewInput.h"

class NullMainViewHost : public MainViewInput::Host {
public:
  explicit NullMainViewHost(int clientHeight = 400) : m_height(clientHeight) {}
  int ClientHeight() const override { return m_height; }
  void SetCrossCursor(bool) override {}
  void TakeFocus() override {}
  void ShowSegmentMenu(const WindowPoint&) override {}
  void OnCuttingPlaneAdjustStarted() override {}
  void TakePick() override {}

private:
  int m_height;
};
