// NullCaseGraphics: the case graphics of a document without views (tests,
// and any document before the views register theirs): does nothing, builds
// no texture and makes no slicer.
#pragma once

#include "plan/CaseGraphics.h"

class NullCaseGraphics : public CaseGraphics {
public:
  void ShareContexts() override {}
  VolumeGraphics* TextureSink() override { return nullptr; }
  void CopyMainStateToFibulaContext() override {}
  ForeignPtr<VolumeSlicer> CreateSlicer() override { return NullForeignPtr<VolumeSlicer>(); }
};
