// DocumentOpener: the shell's open of a named file, shared by the open
// command (Ctrl+O, after its file dialog) and a file named on the command
// line. The document is kept: the file goes to its open step, which refuses
// a second case itself. A file that cannot be read is reported, never handed
// on.
#pragma once

#include <string>

class FrameDocument;

class DocumentOpener {
public:
  // Checks that path is a readable file, then the document's open. False,
  // after a message, when the file cannot be read; else the open's result.
  static bool OpenDocumentFile(FrameDocument& document, const std::string& path);
  // The open command: the file dialog, then OpenDocumentFile. False when the
  // dialog was cancelled.
  static bool OnFileOpen(FrameDocument& document);
};
