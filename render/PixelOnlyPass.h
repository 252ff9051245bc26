// PixelOnlyPass: for as long as it lives, what the current context draws
// reaches only the depth of one window pixel: the scissor test keeps every
// drawing to that pixel, colour writes are off, and the volume slicer draws
// its slices there whole (VolumeSlicer::LimitToPixel). The views' pick pass
// draws under it, so that a pick costs the geometry of a frame but not its
// fragments, and the back buffer keeps the colours of the last frame.
// Constructed inactive it changes nothing.
//
// A stack object of one pass on the user-interface thread; holds the slicer
// without owning it.
#pragma once

class VolumeSlicer;

class PixelOnlyPass {
public:
  // x, y: the window pixel (y counted up from the bottom). slicer may be null.
  PixelOnlyPass(bool active, VolumeSlicer* slicer, int x, int y);
  ~PixelOnlyPass();
  PixelOnlyPass(const PixelOnlyPass&) = delete;
  PixelOnlyPass& operator=(const PixelOnlyPass&) = delete;

private:
  bool m_bActive;
  VolumeSlicer* m_pSlicer;
};
