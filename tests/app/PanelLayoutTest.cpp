#include "app/PanelLayout.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ControlPanelTable.h"

namespace {

using K = PanelControlKind;

// An 8-point template font: 7 pixels of average letter width, 13 of line.
constexpr DialogBase kBase{7, 13};

bool Overlap(const PanelRect& a, const PanelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool OverlapDu(const PanelControl& a, const PanelControl& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const PanelControl& box, const PanelControl& c) {
  const int cx = c.x + c.width / 2;
  const int cy = c.y + c.height / 2;
  return cx > box.x && cx < box.x + box.width && cy > box.y && cy < box.y + box.height;
}

bool Inside(const PanelRect& outer, const PanelRect& r) {
  return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
         r.y + r.height <= outer.y + outer.height;
}

std::string Name(const PanelControl& c) { return std::to_string(c.id) + " \"" + c.text + "\""; }

TEST(PanelLayout, ControlsWhoseContentFitsKeepTheirTemplateRectangles) {
  const std::vector<PanelControl>& table = ControlPanelTable();
  const PanelPixelLayout layout = LayOutPanel(table, kBase, std::vector<PanelSize>(table.size(), PanelSize{0, 0}));
  ASSERT_EQ(layout.rects.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const PanelControl& c = table[i];
    const PanelRect& r = layout.rects[i];
    SCOPED_TRACE(Name(c));
    EXPECT_EQ(r.x, DialogXToPixels(c.x, kBase));
    EXPECT_EQ(r.y, DialogYToPixels(c.y, kBase));
    EXPECT_EQ(r.x + r.width, DialogXToPixels(c.x + c.width, kBase));
    EXPECT_EQ(r.y + r.height, DialogYToPixels(c.y + c.height, kBase));
  }
  // 196 x 508 dialog units at 8 points: about 343 x 826 pixels, which a
  // maximised window on a 1080-line screen shows whole.
  EXPECT_EQ(layout.form.width, 343);
  EXPECT_EQ(layout.form.height, 826);
}

TEST(PanelLayout, DialogUnitsRoundToTheNearestPixel) {
  EXPECT_EQ(DialogXToPixels(2, kBase), 4);     // 3.5
  EXPECT_EQ(DialogXToPixels(1, kBase), 2);     // 1.75
  EXPECT_EQ(DialogYToPixels(508, kBase), 826); // 825.5
  EXPECT_EQ(DialogYToPixels(3, kBase), 5);     // 4.875
}

// A form of 826 pixels in a pane of 518 scrolls 308; a row is 33 pixels.
TEST(PanelLayout, LineStepsMoveARowAndStayWithinTheScrollRange) {
  struct Case {
    const char* what;
    int position, lines, step, last, expected;
  };
  const Case cases[] = {
      {"a step down from the start", 0, 1, 33, 308, 33},
      {"a step up", 66, -1, 33, 308, 33},
      {"two steps at once", 33, 2, 33, 308, 99},
      {"the last step down ends where the form's end meets the pane's", 297, 1, 33, 308, 308},
      {"a step down at the end stays there", 308, 1, 33, 308, 308},
      {"the last step up ends at the form's start", 20, -1, 33, 308, 0},
      {"a step up at the start stays there", 0, -1, 33, 308, 0},
      {"a form that fits its pane does not scroll", 0, 1, 33, 0, 0},
      {"nor does one whose pane is larger", 0, 1, 33, -40, 0},
      {"a range that shrank below the position takes it back to its end", 400, -1, 33, 308, 308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LineStepPosition(c.position, c.lines, c.step, c.last), c.expected);
  }
}

// Contents wider and taller than the template allowed for, as GTK's
// controls and longer captions need: every control gets what it needs, no
// two controls that lay apart in the template overlap, each control stays
// inside its group box and the form holds them all.
TEST(PanelLayout, ControlsThatNeedMoreRoomGrowWithoutOverlapping) {
  const std::vector<PanelControl>& table = ControlPanelTable();
  struct Case {
    const char* what;
    double widthFactor; // needed width per template width
    int extraHeight;    // pixels beyond the template height
    int onlyId;         // 0: every control needs more
  };
  const Case cases[] = {
      {"every text a third wider", 1.34, 4, 0},
      {"every text nearly twice as wide", 1.9, 6, 0},
      {"one check box twice as wide (a long Japanese caption)", 2.0, 0, IDC_CHECK_VECTORS},
      {"the stretch field twice as wide (a value of five characters)", 2.0, 4, IDC_EDIT_STRETCH},
      {"a right-aligned label twice as wide", 2.0, 0, 1064},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<PanelSize> needed(table.size(), PanelSize{0, 0});
    for (std::size_t i = 0; i < table.size(); ++i) {
      const PanelControl& c = table[i];
      if (c.kind == K::GroupBox || c.kind == K::EditMultiLine || c.kind == K::Slider) continue;
      if (k.onlyId != 0 && c.id != k.onlyId) continue;
      needed[i] = {static_cast<int>(DialogXToPixels(c.width, kBase) * k.widthFactor),
                   DialogYToPixels(c.height, kBase) + k.extraHeight};
    }
    const PanelPixelLayout layout = LayOutPanel(table, kBase, needed);
    const PanelRect form{0, 0, layout.form.width, layout.form.height};
    for (std::size_t i = 0; i < table.size(); ++i) {
      const PanelControl& c = table[i];
      const PanelRect& r = layout.rects[i];
      SCOPED_TRACE(Name(c));
      EXPECT_GE(r.width, needed[i].width);
      EXPECT_GE(r.height, needed[i].height);
      EXPECT_TRUE(Inside(form, r));
      for (std::size_t j = 0; j < table.size(); ++j) {
        const PanelControl& d = table[j];
        if (c.kind == K::GroupBox && Inside(c, d)) {
          EXPECT_TRUE(Inside(layout.rects[i], layout.rects[j])) << Name(d) << " leaves its box";
        }
        // Side by side only: rows that are taller than the template's were
        // already allowed to reach into the next (centred on their own).
        const bool sideBySide = c.y < d.y + d.height && d.y < c.y + c.height;
        if (j > i && c.kind != K::GroupBox && d.kind != K::GroupBox && sideBySide && !OverlapDu(c, d)) {
          EXPECT_FALSE(Overlap(r, layout.rects[j])) << "overlaps " << Name(d);
        }
      }
    }
  }
}

} // namespace
