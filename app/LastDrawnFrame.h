// LastDrawnFrame: what a 3-D view's last drawn frame showed, so that a render
// turn whose frame would be the same draws nothing and swaps no buffers.
//
// The skip rule: a turn draws when the document's view-change count
// (CRZBasicFrameworkDoc::MarkViewChanged) or the view's client size differs
// from those of the last drawn frame, when the view was exposed since
// (Forget), or while the document asks for refreshes. Everything that changes
// the picture (input, plan edits, analysis results, display switches, the
// opacity, camera and trackball) calls MarkViewChanged; there is no other
// path. Owned by the view's half of the frame protocol.
#pragma once

#include <cstdint>

class LastDrawnFrame {
public:
  // The view is about to draw with the given change count and client size
  // (pixels): true when that frame may differ from the last one drawn.
  bool IsStale(uint64_t changeCount, int width, int height) const {
    return !m_bValid || changeCount != m_changeCount || width != m_width || height != m_height;
  }
  // A frame was drawn with these; changeCount is the count read before the
  // drawing started, so that a change made meanwhile draws again.
  void Record(uint64_t changeCount, int width, int height) {
    m_bValid = true;
    m_changeCount = changeCount;
    m_width = width;
    m_height = height;
  }
  // The last drawn frame is still valid and has this size.
  bool HasSize(int width, int height) const { return m_bValid && width == m_width && height == m_height; }
  // The window lost its pixels (exposed): the next turn draws.
  void Forget() { m_bValid = false; }

private:
  bool m_bValid = false;
  uint64_t m_changeCount = 0;
  int m_width = 0;
  int m_height = 0;
};
