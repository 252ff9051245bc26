// CaseGraphics: what case loading needs of the two OpenGL contexts of the
// views, without naming OpenGL: joining the contexts and setting up the
// shader program in both, the texture sink of the two volumes, copying the
// main context's lighting and texture state to the fibula context, and a new
// volume slicer. The rendering and application modules implement it with the
// real contexts and register it in the document (SetCaseGraphics); tests use
// NullCaseGraphics or a recorder.
//
// Every call runs on the user-interface thread.
#pragma once

#include <memory>

class VolumeGraphics;
class VolumeSlicer;

// An owned object whose type stays incomplete here: the deleter comes with
// the pointer from whoever made it.
template <class T> using ForeignPtr = std::unique_ptr<T, void (*)(T*)>;
template <class T> ForeignPtr<T> NullForeignPtr() {
  return ForeignPtr<T>(nullptr, [](T*) {});
}

class CaseGraphics {
public:
  virtual ~CaseGraphics() = default;

  // Makes the main context current, shares its display lists and textures
  // with the fibula context, sets up the shader program in the main context,
  // generates the 20 shared texture names, sets up the shader program in the
  // fibula context and makes the main context current again.
  virtual void ShareContexts() = 0;

  // Receives the textures of both volumes and answers their picks; must stay
  // valid while the document holds a case. Null: the volumes build no
  // texture data (their voxels, extents and tables are read all the same).
  virtual VolumeGraphics* TextureSink() = 0;

  // Makes the main context current and copies its lighting and texture
  // state into the fibula context.
  virtual void CopyMainStateToFibulaContext() = 0;

  // A new view-aligned volume slicer for the case, or null where none is
  // drawn (tests).
  virtual ForeignPtr<VolumeSlicer> CreateSlicer() = 0;
};
