#include "app/PanelLayout.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace {

using K = PanelControlKind;

int MulDivRound(int value, int numerator, int denominator) {
  const long long p = static_cast<long long>(value) * numerator;
  return static_cast<int>(p >= 0 ? (p + denominator / 2) / denominator : -((-p + denominator / 2) / denominator));
}

bool SideBySide(const PanelControl& a, const PanelControl& b) { return a.y < b.y + b.height && b.y < a.y + a.height; }

bool Encloses(const PanelControl& box, const PanelControl& c) {
  const int cx = c.x + c.width / 2;
  const int cy = c.y + c.height / 2;
  return cx > box.x && cx < box.x + box.width && cy > box.y && cy < box.y + box.height;
}

// The gap a grown control keeps to the one it pushes: the template's, up to
// this many dialog units.
constexpr int kPushGapDu = 3;

} // namespace

int DialogXToPixels(int du, DialogBase base) { return MulDivRound(du, base.x, 4); }

int DialogYToPixels(int du, DialogBase base) { return MulDivRound(du, base.y, 8); }

int LineStepPosition(int position, int lines, int step, int last) {
  const long long to = static_cast<long long>(position) + static_cast<long long>(lines) * step;
  return static_cast<int>(std::clamp<long long>(to, 0, std::max(last, 0)));
}

PanelPixelLayout LayOutPanel(const std::vector<PanelControl>& table, DialogBase base,
                             const std::vector<PanelSize>& needed) {
  const std::size_t n = table.size();
  PanelPixelLayout layout;
  layout.rects.resize(n);
  // The template rectangles, edges converted so that adjoining controls
  // still adjoin.
  for (std::size_t i = 0; i < n; ++i) {
    const PanelControl& c = table[i];
    const int x = DialogXToPixels(c.x, base);
    const int y = DialogYToPixels(c.y, base);
    layout.rects[i] = {x, y, DialogXToPixels(c.x + c.width, base) - x, DialogYToPixels(c.y + c.height, base) - y};
  }
  auto grows = [&](std::size_t i) { return table[i].kind != K::GroupBox && table[i].kind != K::EditMultiLine; };

  // A control that needs more height keeps its own, centred on its row.
  for (std::size_t i = 0; i < n; ++i) {
    PanelRect& r = layout.rects[i];
    const int extra = i < needed.size() ? needed[i].height - r.height : 0;
    if (grows(i) && extra > 0) {
      r.y -= extra / 2;
      r.height += extra;
    }
  }

  // Widths, left to right, so that a pushed control pushes on in turn.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return table[a].x < table[b].x; });
  std::vector<bool> placed(n, false);
  for (std::size_t i : order) {
    if (!grows(i)) continue;
    const PanelControl& c = table[i];
    PanelRect& r = layout.rects[i];
    const int extra = i < needed.size() ? needed[i].width - r.width : 0;
    if (extra > 0) {
      if (c.kind == K::LabelRight)
        r.x -= extra;
      else if (c.kind == K::LabelCentre)
        r.x -= extra / 2;
      r.width += extra;
    }
    for (std::size_t j = 0; j < n; ++j) {
      if (!placed[j] || !SideBySide(table[j], c) || table[j].x >= c.x) continue;
      // Template overlaps stay as they are while the left control keeps its
      // place; one that has grown or moved keeps clear of this one.
      // Pixel offsets go through the edges in dialog units, so that
      // rounding alone moves nothing.
      const PanelRect& left = layout.rects[j];
      const int leftRightDu = table[j].x + table[j].width;
      const int grown = left.x + left.width - DialogXToPixels(leftRightDu, base);
      int gap = std::min(c.x - leftRightDu, kPushGapDu);
      if (grown > 0) gap = std::max(gap, 1);
      const int at = DialogXToPixels(leftRightDu + gap, base) + grown;
      if (at > r.x) r.x = at;
    }
    placed[i] = true;
  }

  // Each group box encloses its controls with the template's margin.
  int columnRightDu = 0;
  for (const PanelControl& c : table)
    if (c.kind == K::GroupBox) columnRightDu = std::max(columnRightDu, c.x + c.width);
  int columnRight = DialogXToPixels(columnRightDu, base);
  for (std::size_t b = 0; b < n; ++b) {
    if (table[b].kind != K::GroupBox) continue;
    const int boxRightDu = table[b].x + table[b].width;
    PanelRect& box = layout.rects[b];
    for (std::size_t i = 0; i < n; ++i) {
      if (!grows(i) || !Encloses(table[b], table[i])) continue;
      const PanelRect& r = layout.rects[i];
      const int rightDu = table[i].x + table[i].width;
      const int grown = r.x + r.width - DialogXToPixels(rightDu, base);
      box.width = std::max(box.width, DialogXToPixels(std::max(boxRightDu, rightDu), base) + grown - box.x);
    }
    columnRight = std::max(columnRight, box.x + box.width - DialogXToPixels(boxRightDu, base) +
                                            DialogXToPixels(columnRightDu, base));
  }
  // The boxes and the report field form one column: all end where the
  // widest does, and a control outside the boxes that ends at the column's
  // edge (the copy button) moves with it.
  const int shift = columnRight - DialogXToPixels(columnRightDu, base);
  for (std::size_t i = 0; i < n; ++i) {
    const PanelControl& c = table[i];
    const int rightDu = c.x + c.width;
    if (columnRightDu - rightDu > 1) continue;
    PanelRect& r = layout.rects[i];
    const int right = DialogXToPixels(rightDu, base) + shift;
    if (c.kind == K::GroupBox || c.kind == K::EditMultiLine) {
      r.width = std::max(r.width, right - r.x);
    } else {
      bool boxed = false;
      for (const PanelControl& box : table) boxed = boxed || (box.kind == K::GroupBox && Encloses(box, c));
      if (!boxed) r.x = std::max(r.x, r.x + shift);
    }
  }

  layout.form = {DialogXToPixels(CONTROL_PANEL_WIDTH_DU, base) + shift, DialogYToPixels(CONTROL_PANEL_HEIGHT_DU, base)};
  for (const PanelRect& r : layout.rects) {
    layout.form.width = std::max(layout.form.width, r.x + r.width);
    layout.form.height = std::max(layout.form.height, r.y + r.height);
  }
  return layout;
}
