// FrameDocumentAdapter: the planning document (CRZBasicFrameworkDoc) as the
// application shell sees it (FrameDocument): its case and render-turn flags,
// the frame rate, the automatic search, the analysis worker, the shell's
// open of a named file and the document's commands.
//
// Owned by the application object next to the document, which it does not
// own; both live until the frame and its views are gone.
#pragma once

#include "app/FrameDocument.h"

class CRZBasicFrameworkDoc;

class FrameDocumentAdapter final : public FrameDocument {
public:
  explicit FrameDocumentAdapter(CRZBasicFrameworkDoc& document) : m_doc(document) {}

  CRZBasicFrameworkDoc& Document() { return m_doc; }

  bool IsCaseReady() const override;
  void SetCaseReady(bool ready) override;
  bool IsCaseLoaded() const override;
  int RenderTurn() const override;
  void SetRenderTurn(int turn) override;
  void SetFrameRate(float framesPerSecond) override;
  uint64_t ViewChangeCount() const override;
  bool IsRefreshPending() const override;

  bool IsShapeErrorEnabled() const override;
  bool IsAutoSearchRunning() const override;
  // The search step comes with the analysis; until then a step changes
  // nothing and asks for the redraw.
  void StepAutoSearch(bool& redraw) override;

  void RefreshPerfFrequency() override;
  bool HasWorker() const override;
  void StartWorker() override;
  void StopWorker() override;

  // Loads the case of the file. A document that holds a case already, or a
  // case that does not load, is reported in a message; false then.
  bool OpenDocument(const std::string& path) override;
  bool SaveBeforeClose(std::string& failureText) override;
  bool OnCommand(int commandId) override;

private:
  CRZBasicFrameworkDoc& m_doc;
};
