// StandInDocument: the document the shell runs with until the planning
// document is wired in: no case is ever loaded, so the views only measure
// their ticks and the panel has nothing to show; it has no analysis worker,
// and the File commands do nothing. Owned by the application object.
#pragma once

#include "app/FrameDocument.h"

class StandInDocument final : public FrameDocument {
public:
  bool IsCaseReady() const override { return m_bCaseReady; }
  void SetCaseReady(bool ready) override { m_bCaseReady = ready; }
  int RenderTurn() const override { return m_renderTurn; }
  void SetRenderTurn(int turn) override { m_renderTurn = turn; }
  void SetFrameRate(float framesPerSecond) override { m_frameRate = framesPerSecond; }
  float FrameRate() const { return m_frameRate; }

  bool IsShapeErrorEnabled() const override { return false; }
  bool IsAutoSearchRunning() const override { return false; }
  void StepAutoSearch(bool& /*redraw*/) override {}

  void RefreshPerfFrequency() override {}
  bool HasWorker() const override { return false; }
  void StartWorker() override {}
  void StopWorker() override {}

  bool OpenDocument(const std::string& /*path*/) override { return false; }
  void OnOpenMandibleRawData() override {}
  void OnOpenProfile() override {}
  void OnSaveProfileAs() override {}

private:
  bool m_bCaseReady = false;
  int m_renderTurn = RENDER_TURN_MAIN;
  float m_frameRate = 0.0f;
};
