// Fakes of the control panel's seams for tests: controls made from the
// panel's table (template texts, initial enabled and shown states), a
// clipboard that records, exports that answer from a preset result.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/ControlPanelController.h"
#include "app/ControlPanelTable.h"

// Keeps one State per control id in a map filled from ControlPanelTable. Every accessor goes
// through At, which uses map::at, so an id absent from the table throws std::out_of_range rather
// than creating an entry.
class FakePanelControls : public ControlPanelController::Controls {
public:
  // A default State is enabled and shown, with a slider range of 0 to 100 and position 0.
  struct State {
    std::string text;
    int check = 0;
    bool enabled = true;
    bool shown = true;
    int minimum = 0, maximum = 100, position = 0;
    int tickFrequency = 0, pageSize = 0, lineSize = 0; // 0: never set
  };

  FakePanelControls() {
    for (const PanelControl& c : ControlPanelTable()) {
      // IDC_STATIC_UNNAMED gets no State, so At throws for that id. Every other entry takes its
      // text from the table and has enabled or shown cleared when PANEL_DISABLED or PANEL_HIDDEN
      // is set in its flags.
      if (c.id == IDC_STATIC_UNNAMED) continue;
      State& s = controls[c.id];
      s.text = c.text;
      s.enabled = !(c.flags & PANEL_DISABLED);
      s.shown = !(c.flags & PANEL_HIDDEN);
    }
  }

  std::string GetText(int id) const override { return At(id).text; }
  // Each write logs the id, even when the text is unchanged; reads are not logged.
  void SetText(int id, const std::string& text) override {
    At(id).text = text;
    textWrites.push_back(id);
  }
  int GetCheck(int id) const override { return At(id).check; }
  void SetCheck(int id, int value) override { At(id).check = value; }
  void Enable(int id, bool enable) override { At(id).enabled = enable; }
  // The current position is not re-clamped to the new range; only SetSliderPos clamps.
  void SetSliderRange(int id, int minimum, int maximum) override {
    At(id).minimum = minimum;
    At(id).maximum = maximum;
  }
  void SetSliderSteps(int id, int tickFrequency, int pageSize, int lineSize) override {
    State& s = At(id);
    s.tickFrequency = tickFrequency;
    s.pageSize = pageSize;
    s.lineSize = lineSize;
  }
  int GetSliderPos(int id) const override { return At(id).position; }
  void SetSliderPos(int id, int position) override {
    State& s = At(id);
    // For example, with range 0 to 100, SetSliderPos(150) stores 100 and SetSliderPos(-5) stores
    // 0. std::clamp needs minimum not above maximum.
    s.position = std::clamp(position, s.minimum, s.maximum);
  }

  // Ticks a check box or selects a radio button (clearing its partner) as a
  // click would.
  void Click(int id) {
    State& s = At(id);
    const PanelControl* c = FindPanelControl(id);
    // A null result from FindPanelControl falls to the check-box branch. The final branch makes
    // IDC_RADIO_ADD_PLANE the partner of IDC_RADIO_ADJUST_PLANES.
    if (c && c->kind == PanelControlKind::Radio) {
      const int partner = (id == IDC_RADIO_TWO_SEGMENTS)     ? IDC_RADIO_THREE_SEGMENTS
                          : (id == IDC_RADIO_THREE_SEGMENTS) ? IDC_RADIO_TWO_SEGMENTS
                          : (id == IDC_RADIO_ADD_PLANE)      ? IDC_RADIO_ADJUST_PLANES
                                                             : IDC_RADIO_ADD_PLANE;
      // The partner is cleared before the clicked one is set, so clicking a selected radio leaves
      // it selected, unlike a check box.
      At(partner).check = 0;
      s.check = 1;
    } else {
      // Toggles with logical not: 0 becomes 1, and any nonzero value, 2 included, becomes 0.
      s.check = !s.check;
    }
  }

  State& At(int id) { return controls.at(id); }
  const State& At(int id) const { return controls.at(id); }

  std::map<int, State> controls;
  std::vector<int> textWrites;
};

// While available is false, SetText returns false and leaves text and writes unchanged.
class FakeClipboard : public ControlPanelController::Clipboard {
public:
  bool SetText(const std::string& t) override {
    if (!available) return false;
    text = t;
    ++writes;
    return true;
  }
  bool available = true;
  std::string text;
  int writes = 0;
};

// Each export logs a prefix plus its path, e.g. ExportFibulaGuide("/x.stl") logs "guide /x.stl",
// and all four return the same preset result.
class FakePanelServices : public ControlPanelController::Services {
public:
  ExportResult ExportFibulaSurface(const std::string& path) override { return Record("fib " + path); }
  ExportResult ExportMandibleSurface(const std::string& path) override { return Record("man " + path); }
  ExportResult ExportFibulaGuide(const std::string& path) override { return Record("guide " + path); }
  ExportResult ExportGuideWithFibula(const std::string& path) override { return Record("both " + path); }
  void ClearMeasurements() override { ++clears; }

  ExportResult Record(const std::string& call) {
    calls.push_back(call);
    return result;
  }
  ExportResult result;
  std::vector<std::string> calls;
  int clears = 0;
};
