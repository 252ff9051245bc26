// The program's entry: wxWidgets creates the application object and runs it.
#include <cstdlib>

#include "app/AssertRecorder.h"
#include "app/CRZBasicFrameworkApp.h"
#include "platform/ProcessSignals.h"

wxIMPLEMENT_APP_NO_MAIN(CRZBasicFrameworkApp);

int main(int argc, char** argv) {
  // A file-size limit then fails a save or an export with "File too large"
  // instead of ending the program in the middle of it.
  platform::IgnoreFileSizeSignal();
  // The 3-D views' contexts come from GLX, which needs the X11 backend of
  // GTK; on a Wayland desktop that is XWayland. A backend the user chose
  // stays.
  setenv("GDK_BACKEND", "x11", 0);
  // The window tests record the toolkit's assertions instead of showing them.
  RecordToolkitAssertionsIfAsked();
  return wxEntry(argc, argv);
}
