/*
 * Opens a document file, chosen by path or through the open-file dialog, after checking the path.
 */
#include "app/DocumentOpener.h"

#include <fstream>

#include "app/FrameDocument.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

bool DocumentOpener::OpenDocumentFile(FrameDocument& document, const std::string& path) {
  // A directory or an unreadable file is reported here and never reaches OpenDocument.
  const bool readable = platform::PathIsRegularFile(path) && std::ifstream(path, std::ios::binary).good();
  if (!readable) {
    platform::UI().ShowMessage("Failed to open the file : " + path);
    return false;
  }
  return document.OpenDocument(path);
}

bool DocumentOpener::OnFileOpen(FrameDocument& document) {
  std::string path;
  // A cancelled dialog returns false without a message.
  if (!platform::UI().ChooseFileToOpen("", "All Files (*.*)|*||", path)) return false;
  return OpenDocumentFile(document, path);
}
