// A FrameDocument for tests: plain fields, and a record of the worker and
// search calls the frame protocol makes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/FrameDocument.h"

// Each override either returns a public field or writes one and counts the call, so a caller sets
// fields beforehand and reads the counters and logs afterwards.
class FakeFrameDocument : public FrameDocument {
public:
  bool IsCaseReady() const override { return caseReady; }
  void SetCaseReady(bool ready) override {
    caseReady = ready;
    // Every write is logged, including one that repeats the current value.
    caseReadyChanges.push_back(ready);
  }
  bool IsCaseLoaded() const override { return caseLoaded; }
  int RenderTurn() const override { return renderTurn; }
  void SetRenderTurn(int turn) override { renderTurn = turn; }
  void SetFrameRate(float fps) override {
    frameRate = fps;
    ++frameRateWrites;
  }
  uint64_t ViewChangeCount() const override { return viewChanges; }
  bool IsRefreshPending() const override { return refreshPending; }
  bool IsShapeErrorEnabled() const override { return shapeErrorEnabled; }
  bool IsAutoSearchRunning() const override { return autoSearchRunning; }
  // Each call counts a step and consumes at most one queued reply, in queue order.
  void StepAutoSearch(bool& redraw) override {
    ++searchSteps;
    if (!redrawReplies.empty()) {
      redraw = redrawReplies.front();
      redrawReplies.pop_front();
    }
  }
  void RefreshPerfFrequency() override { ++frequencyReads; }
  bool HasWorker() const override { return workerRunning; }
  // Counts every call, even one made while workerRunning is already true.
  void StartWorker() override {
    ++workerStarts;
    workerRunning = true;
  }
  void StopWorker() override {
    ++workerStops;
    workerRunning = false;
  }
  // Every path is logged, and openResult is returned whatever the path.
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return openResult;
  }
  // The worker is marked stopped whether the save fails or not. closingSaveFailure is copied into
  // failureText in both cases, and the result is true only when it is empty.
  bool SaveBeforeClose(std::string& failureText) override {
    ++closingSaves;
    workerRunning = false;
    failureText = closingSaveFailure;
    return closingSaveFailure.empty();
  }
  // Every id is logged and reported as handled, including ids no menu carries.
  bool OnCommand(int commandId) override {
    commands.push_back(commandId);
    return true;
  }

  bool caseReady = false;
  bool caseLoaded = false;
  int renderTurn = RENDER_TURN_MAIN;
  // Stays -1 until SetFrameRate is first called; frameRateWrites counts those calls.
  float frameRate = -1.0f;
  int frameRateWrites = 0;
  // No method here changes this count, so only a direct write to the field does.
  uint64_t viewChanges = 1;
  bool refreshPending = false;
  bool shapeErrorEnabled = false;
  bool autoSearchRunning = false;
  int searchSteps = 0;
  std::deque<bool> redrawReplies; // what each search step answers; true when empty
  int frequencyReads = 0;
  int closingSaves = 0;
  std::string closingSaveFailure; // what the closing save fails with; "" = it succeeds
  bool workerRunning = false;
  int workerStarts = 0;
  int workerStops = 0;
  std::vector<bool> caseReadyChanges;
  std::vector<std::string> opened;
  std::vector<int> commands;
  bool openResult = true;
};
